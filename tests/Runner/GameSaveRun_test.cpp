// Game saves end to end: a game whose object steps through bytecode, run by
// loomwright-runner in a window, saves into its save folder and into a buffer,
// spoils its state and loads it back at the next step; a second load in the
// same step, a missing file and a save of another format are reported and
// change nothing.
#include "Runner/BytecodeGame.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace GameSaveRunTests {

using BytecodeGame::CallWith;
using BytecodeGame::Dropped;
using BytecodeGame::Game;
using BytecodeGame::PixelOf;
using BytecodeGame::Printed;
using BytecodeGame::SaveHome;

std::string Set(const std::string& variable, const std::string& pushValue)
{
    return pushValue + " pop.v.v " + variable + "\n";
}
std::string Int(int value)
{
    return " push.i " + std::to_string(value) + "\n conv.i.v\n";
}
std::string Text(const char* text)
{
    return std::string(" push.s \"") + text + "\"\n conv.s.v\n";
}
std::string Show(const std::string& variable)
{
    return " push.v " + variable + "\n call.i show_debug_message 1\n popz.v\n";
}
// Jumps past the phase's code unless global.phase holds the number.
std::string Phase(int number)
{
    return "phase" + std::to_string(number) + ":\n push.v global.phase\n push.i " + std::to_string(number) +
           "\n set.i.v eq\n bf phase" + std::to_string(number + 1) + "\n";
}

// Loads the saved file `from` into a buffer, writes the 32-bit number at the
// offset and saves the buffer as the file `to`.
std::string PokedCopy(const char* from, int offset, int value, const char* to)
{
    return Set("global.buf", CallWith("buffer_load", {from})) + Int(value) + Int(6) + Int(offset) +
           " push.v global.buf\n call.i buffer_poke 4\n popz.v\n push.s \"" + to +
           "\"\n conv.s.v\n push.v global.buf\n call.i buffer_save 2\n popz.v\n";
}

// One phase a step; each phase moves global.phase on before it saves, so the
// loaded game goes on with the next phase.
Game SavingGame(uint32_t major)
{
    Game game;
    game.major = major;
    game.code = ".builtin score x y\n.code saver_step\n" +
                // The file: saved with score 42 and the square at x 100,
                // spoiled, loaded twice.
                Phase(0) + Set("global.phase", Int(1)) + Set("self.score", Int(42)) + Set("global.kept", Text("before")) +
                Set("self.x", Int(100)) + Dropped(CallWith("game_save", {"slot.sav"})) + Set("self.score", Int(7)) +
                Set("global.kept", Text("after")) + Set("self.x", Int(400)) +
                Dropped(CallWith("game_load", {"slot.sav"})) +
                Dropped(CallWith("game_load", {"slot.sav"})) + Show("self.score") + " exit.i\n" +
                // Loaded: the saved values; then a buffer save at score 5.
                Phase(1) + Show("self.score") + Show("global.kept") + Dropped(CallWith("screen_save", {"spoiled.png"})) +
                Set("global.phase", Int(2)) +
                Set("global.buf", CallWith("buffer_create", {1024, 1, 1})) + Set("self.score", Int(5)) +
                " push.v global.buf\n call.i game_save_buffer 1\n popz.v\n" + Set("self.score", Int(6)) +
                " push.i 0\n conv.i.v\n push.i 0\n conv.i.v\n push.v global.buf\n call.i buffer_seek 3\n popz.v\n"
                " push.v global.buf\n call.i game_load_buffer 1\n popz.v\n" +
                Dropped(CallWith("game_load", {"missing.sav"})) + " exit.i\n" +
                // Loaded from the buffer; then a save of format 850 is refused.
                Phase(2) + Show("self.score") + Dropped(CallWith("screen_save", {"loaded.png"})) +
                Set("global.phase", Int(3)) +
                Set("global.old", CallWith("buffer_create", {16, 1, 1})) +
                " push.i 850\n conv.i.v\n push.i 6\n conv.i.v\n push.v global.old\n call.i buffer_write 3\n popz.v\n"
                " push.s \"old.sav\"\n conv.s.v\n push.v global.old\n call.i buffer_save 2\n popz.v\n" +
                Dropped(CallWith("game_load", {"old.sav"})) + Set("self.score", Int(11)) + " exit.i\n" +
                Phase(3) + Show("self.score") + Dropped(CallWith("game_end", {})) + "phase4:\n exit.i\n" +
                // A white square of 40 pixels at the instance.
                ".code saver_draw\n" + Dropped(CallWith("draw_set_colour", {0xFFFFFF})) +
                " push.i 0\n conv.i.v\n push.v self.y\n push.i 40\n add.i.v\n push.v self.x\n push.i 40\n add.i.v\n"
                " push.v self.y\n push.v self.x\n call.i draw_rectangle 5\n popz.v\n exit.i\n" +
                ".code room_create\n" + Set("global.phase", Int(0)) + " exit.i\n";
    game.roomCreation = "room_create";
    DataFile::ObjectSpec saver;
    saver.name = "obj_saver";
    saver.events = {{3, 0, 0}, {8, 0, 1}};
    game.objects = {saver};
    game.instances = {{0, 0, 0, 100001}};
    return game;
}

// Played with the room drawn directly (major version 1) and through the
// layer runtime (major version 2).
class GameSaveRun : public ::testing::TestWithParam<uint32_t> {};

TEST_P(GameSaveRun, SavesAndLoadsInAGameRunByTheRunner)
{
    ScratchFolder folder;
    SaveHome home(folder.Path());
    DataFile::Assembler assembler;
    ASSERT_TRUE(BytecodeGame::Build(SavingGame(GetParam()), assembler).WriteFile(folder.File("game.win")));
    const std::string output = folder.File("output.txt"), log = folder.File("runner.txt");
    const ProgramResult r = RunProgram(
        RunnerProgramPath(), {"-output", output, "-debugoutput", log, "-game", folder.File("game.win")}, folder.Path());
    const BytecodeGame::Run run{r.exitCode, BytecodeGame::ReadText(output), BytecodeGame::ReadText(log), r.err, r.out};
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    // Still spoiled in the step of the call; the file's values at the next
    // step; the buffer's; and the score kept when the older save is refused.
    EXPECT_EQ(run.Printed(), "7\n42\nbefore\n5\n11\n") << run.log;
    EXPECT_TRUE(std::filesystem::exists(folder.File("bytecode/slot.sav")));
    for (const char* line : {"WARNING: Load game being ignored due to load game already queued\n",
                             "WARNING: Game load failed,  not found\n",
                             "WARNING: Game load failed, save format 850 is not 851\n"})
        EXPECT_NE(run.log.find(line), std::string::npos) << line << run.log;
    // The missing file's warning gives its resolved path, and it has none.
    EXPECT_EQ(run.log.find("missing.sav not found"), std::string::npos) << run.log;

    // What the player saw: the square where the spoiled state put it, then
    // back where it was saved.
    const std::string spoiled = folder.File("bytecode/spoiled.png"), loaded = folder.File("bytecode/loaded.png");
    EXPECT_EQ(PixelOf(spoiled, 420, 20), 0xFFFFFFFFu);
    EXPECT_EQ(PixelOf(spoiled, 120, 20), 0xFF000000u);
    EXPECT_EQ(PixelOf(loaded, 120, 20), 0xFFFFFFFFu);
    EXPECT_EQ(PixelOf(loaded, 420, 20), 0xFF000000u);
    if (const char* build = std::getenv("LW_TEST_BINARY_DIR"))
        std::filesystem::copy_file(loaded, std::filesystem::path(build) / ("game_load_major" + std::to_string(GetParam()) + ".png"),
                                   std::filesystem::copy_options::overwrite_existing);
}

INSTANTIATE_TEST_SUITE_P(Majors, GameSaveRun, ::testing::Values(1u, 2u));

// The legacy save and load actions reach the same saves: a score saved as
// 42, spoiled to 7 and loaded back by the action shows 42 at the next step.
TEST(GameSaveActions, TheLoadActionRestoresWhatTheSaveActionWrote)
{
    ScratchFolder folder;
    SaveHome home(folder.Path());
    Game game;
    game.code = ".builtin score\n.code saver_step\n" + Phase(0) + Set("global.phase", Int(1)) + Set("self.score", Int(42)) +
                Dropped(CallWith("action_save_game", {"action.sav"})) + Set("self.score", Int(7)) +
                Dropped(CallWith("action_load_game", {"action.sav"})) + Show("self.score") + " exit.i\n" + Phase(1) +
                Show("self.score") + Dropped(CallWith("action_end_game", {})) + "phase2:\n exit.i\n" +
                ".code room_create\n" + Set("global.phase", Int(0)) + " exit.i\n";
    game.roomCreation = "room_create";
    DataFile::ObjectSpec saver;
    saver.name = "obj_saver";
    saver.events = {{3, 0, 0}};
    game.objects = {saver};
    game.instances = {{0, 0, 0, 100001}};
    const auto run = BytecodeGame::PlayFrames(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    EXPECT_EQ(run.Printed(), "7\n42\n") << run.log;
    EXPECT_TRUE(std::filesystem::exists(folder.File("bytecode/action.sav")));
}

// Instance variables of three objects, one of the controller's own and a
// global, set in the first step, saved, lost to a room restart and loaded
// back. The game has no link record: how many instance variables a save
// carries comes from the data file's variable chunk.
std::string Real(double value)
{
    std::ostringstream text;
    text << " push.d " << value << "\n conv.d.v\n";
    return text.str();
}

// A variable (an array element when `index` is not -1), the value it is
// given (none: it is only printed) and how the game prints it once loaded.
struct Held {
    std::string variable;
    std::string push;
    std::string shown;
    int index = -1;
};

Game VariablesGame(const std::vector<Held>& held)
{
    std::string set, show;
    for (const Held& h : held) {
        const std::string index = h.index < 0 ? "" : " push.i " + std::to_string(h.index) + "\n";
        const std::string variable = h.variable + (h.index < 0 ? "" : "[]");
        if (!h.push.empty()) set += h.push + index + " pop.v.v " + variable + "\n";
        show += index + " push.v " + variable + "\n call.i show_debug_message 1\n popz.v\n";
    }
    Game game;
    game.code = ".code ctl_start\n" + Set("global.phase", Int(0)) + " exit.i\n" + ".code ctl_step\n" + Phase(0) + set +
                Set("global.phase", Int(2)) + Dropped(CallWith("game_save", {"vars.sav"})) +
                Set("global.phase", Int(1)) + Dropped(CallWith("room_restart", {})) + " exit.i\n" +
                // The restarted room's instances hold no variables. The load
                // brings back the saved ones (and phase 2) at the next step.
                Phase(1) + Dropped(CallWith("game_load", {"vars.sav"})) + " exit.i\n" + Phase(2) + show +
                Dropped(CallWith("game_end", {})) + "phase3:\n exit.i\n";
    DataFile::ObjectSpec controller, a, b;
    controller.name = "obj_ctl";
    controller.events = {{7, 2, 0}, {3, 0, 1}};
    a.name = "obj_a";
    b.name = "obj_b";
    game.objects = {controller, a, b};
    game.instances = {{0, 0, 0, 100001}, {0, 0, 1, 100002}, {0, 0, 1, 100003}, {0, 0, 2, 100004}};
    return game;
}

std::string Shown(const std::vector<Held>& held)
{
    std::string text;
    for (const Held& h : held) text += h.shown + "\n";
    return text;
}

std::string PlayVariables(const Game& game)
{
    ScratchFolder folder;
    SaveHome home(folder.Path());
    const auto run = BytecodeGame::PlayFrames(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    EXPECT_EQ(run.log.find("variable mismatch"), std::string::npos) << run.log;
    return run.Printed();
}

// Reals print as integers when whole, else with two decimals; an array grows
// with real 0.
TEST(GameSaveVariables, InstanceVariablesOfABytecodeGameComeBackAfterARoomRestart)
{
    const std::vector<Held> held = {{"100002.n", Real(11), "11"},
                                    {"100002.t", Text("alpha"), "alpha"},
                                    {"100002.arr", Real(1.5), "1.50", 0},
                                    {"100002.arr", Text("two"), "two", 1},
                                    {"100003.n", Real(22.25), "22.25"},
                                    {"100003.t", Text("beta"), "beta"},
                                    {"100004.hp", Real(33), "33"},
                                    {"100004.name", Text("gamma"), "gamma"},
                                    {"100004.list", Real(3.5), "3.50", 2},
                                    {"100004.list", "", "0", 0},
                                    {"self.mine", Text("ctl"), "ctl"},
                                    {"global.g", Real(44), "44"}};
    EXPECT_EQ(PlayVariables(VariablesGame(held)), Shown(held));
}

// A variable chunk that names no instance variable counts 0 of them, which
// the runner takes as 2: the two the code uses, in objects of both kinds,
// come back.
TEST(GameSaveVariables, TwoInstanceVariablesTheVariableChunkDoesNotNameComeBack)
{
    const std::vector<Held> held = {{"100002.n", Real(11), "11"},     {"100002.t", Text("alpha"), "alpha"},
                                    {"100003.n", Real(22.25), "22.25"}, {"100004.t", Text("gamma"), "gamma"},
                                    {"self.n", Real(5), "5"},          {"global.g", Real(44), "44"}};
    Game game = VariablesGame(held);
    game.listInstanceVariables = false;
    EXPECT_EQ(PlayVariables(game), Shown(held));
}

// Another writer may name no instance variable in the chunk and number them
// in the code alone: here slots 0 to 4. The game loads, and a save keeps
// every slot the code names, not only the two an empty count stands for.
TEST(GameSaveVariables, InstanceVariablesNumberedOnlyInTheCodeComeBack)
{
    const std::vector<Held> held = {{"100002.n", Real(11), "11"},        {"100002.t", Text("alpha"), "alpha"},
                                    {"100003.hp", Real(22.25), "22.25"}, {"100004.name", Text("gamma"), "gamma"},
                                    {"100004.list", Real(3.5), "3.50", 1}, {"100004.list", "", "0", 0},
                                    {"self.n", Real(5), "5"},            {"global.g", Real(44), "44"}};
    Game game = VariablesGame(held);
    game.listInstanceVariables = false;
    EXPECT_EQ(PlayVariables(game), Shown(held));
}

// A game of the older layout (bytecode version 14): its variable chunk has
// no counts, so the globals and instance variables it names are what a save
// carries. Those of two objects and the globals, phase among them, come back.
TEST(GameSaveVariables, VariablesOfAnOlderLayoutGameComeBack)
{
    const std::vector<Held> held = {{"100002.n", Real(11), "11"},       {"100002.t", Text("alpha"), "alpha"},
                                    {"100003.n", Real(22.25), "22.25"}, {"100004.hp", Real(33), "33"},
                                    {"100004.name", Text("gamma"), "gamma"}, {"self.mine", Text("ctl"), "ctl"},
                                    {"global.g", Real(44), "44"},       {"global.label", Text("kept"), "kept"}};
    Game game = VariablesGame(held);
    game.bytecodeVersion = 14;
    EXPECT_EQ(PlayVariables(game), Shown(held));
}

// One instance of obj_ctl, whose room-start event is code entry 0 and whose
// step event is code entry 1.
void AddController(Game& game)
{
    DataFile::ObjectSpec controller;
    controller.name = "obj_ctl";
    controller.events = {{7, 2, 0}, {3, 0, 1}};
    game.objects = {controller};
    game.instances = {{0, 0, 0, 100001}};
}

// Variables named while the game runs (variable_global_set,
// variable_local_set) are kept by a save and brought back by a load: in the
// game that saved, and in a second run of it that names variables of its own
// before it loads, so that the saved names find other slots than they had.
Game RunTimeNamesGame(uint8_t bytecodeVersion)
{
    Game game;
    game.bytecodeVersion = bytecodeVersion;
    game.code = ".code ctl_start\n" + Set("global.phase", Int(5)) + CallWith("file_exists", {"names.sav"}) +
                " push.i 0\n set.i.v ne\n bt second\n" + Set("global.phase", Int(0)) + " exit.i\nsecond:\n" +
                Dropped(CallWith("variable_global_set", {"other", 1})) +
                Dropped(CallWith("variable_local_set", {"mine", 2})) +
                Dropped(CallWith("game_load", {"names.sav"})) + " exit.i\n" +
                ".code ctl_step\n" + Phase(0) + Set("global.phase", Int(1)) +
                Dropped(CallWith("variable_global_set", {"gdyn", 66})) +
                Dropped(CallWith("variable_local_set", {"dyn", 55})) + Dropped(CallWith("game_save", {"names.sav"})) +
                Dropped(CallWith("variable_global_set", {"gdyn", -6})) +
                Dropped(CallWith("variable_local_set", {"dyn", -5})) +
                Dropped(CallWith("game_load", {"names.sav"})) + " exit.i\n" + Phase(1) +
                Printed(CallWith("variable_global_get", {"gdyn"})) +
                Printed(CallWith("variable_local_exists", {"dyn"})) +
                Printed(CallWith("variable_local_get", {"dyn"})) + Dropped(CallWith("game_end", {})) +
                "phase2:\n exit.i\n";
    AddController(game);
    return game;
}

class GameSaveRunTimeNames : public ::testing::TestWithParam<uint8_t> {};

TEST_P(GameSaveRunTimeNames, VariablesNamedWhileTheGameRunsComeBackByName)
{
    ScratchFolder folder;
    SaveHome home(folder.Path());
    const Game game = RunTimeNamesGame(GetParam());
    for (const char* run : {"saving run", "second run"}) {
        std::filesystem::remove(folder.File("output.txt"));
        const auto played = BytecodeGame::PlayFrames(folder, game);
        EXPECT_EQ(played.exitCode, 0) << run << played.err << played.log;
        EXPECT_EQ(played.Printed(), "66\n1\n55\n") << run << played.log;
        EXPECT_EQ(played.log.find("variable mismatch"), std::string::npos) << run << played.log;
        EXPECT_TRUE(std::filesystem::exists(folder.File("bytecode/names.sav"))) << run;
    }
}

// The current layout, and the older one whose declared names share the table
// that names made at run time are added to.
INSTANTIATE_TEST_SUITE_P(Layouts, GameSaveRunTimeNames, ::testing::Values(uint8_t(16), uint8_t(14)));

// The save's header carries the game id of the data file's header. A save
// that names another game id loads all the same, and its id takes the place
// of the running game's.
TEST(GameSaveHeader, CarriesTheHeadersGameIdAndLoadsASaveOfAnotherId)
{
    ScratchFolder folder;
    SaveHome home(folder.Path());
    Game game;
    game.gameId = 424242;
    game.code = ".builtin game_id\n.code ctl_start\n" + Set("global.phase", Int(0)) + " exit.i\n.code ctl_step\n" +
                Phase(0) + Show("self.game_id") + Set("global.marker", Text("saved")) + Set("global.phase", Int(1)) +
                Dropped(CallWith("game_save", {"id.sav"})) +
                // The same save with game id 777 in its header.
                PokedCopy("id.sav", 4, 777, "other.sav") + Set("global.marker", Text("spoiled")) +
                Dropped(CallWith("game_load", {"other.sav"})) + " exit.i\n" +
                Phase(1) + Show("global.marker") + Show("self.game_id") + Dropped(CallWith("game_end", {})) +
                "phase2:\n exit.i\n";
    AddController(game);
    const auto run = BytecodeGame::PlayFrames(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    EXPECT_EQ(run.Printed(), "424242\nsaved\n777\n") << run.log;

    // The format number 851, then the game id, as little-endian 32-bit words.
    const std::string bytes = BytecodeGame::ReadText(folder.File("bytecode/id.sav"));
    ASSERT_GE(bytes.size(), 8u);
    const std::string header = bytes.substr(0, 8);
    EXPECT_EQ(header, std::string("\x53\x03\x00\x00\x32\x79\x06\x00", 8));
}

// A save whose current room index or pending room request names no room of
// the game (it has one room), loaded with game_load: the runner refuses it
// as a damaged save, and the game plays on in the phase it set after saving
// and ends with game_end.
struct DamagedNumber {
    const char* name;
    int offset;
    int value;
};

class GameSaveDamagedNumbers : public ::testing::TestWithParam<DamagedNumber> {};

TEST_P(GameSaveDamagedNumbers, TheRunnerRefusesTheSaveAndTheGamePlaysOn)
{
    ScratchFolder folder;
    SaveHome home(folder.Path());
    Game game;
    game.code = ".code ctl_start\n" + Set("global.phase", Int(0)) + " exit.i\n.code ctl_step\n" + Phase(0) +
                Set("global.phase", Int(1)) + Dropped(CallWith("game_save", {"good.sav"})) +
                PokedCopy("good.sav", GetParam().offset, GetParam().value, "damaged.sav") +
                Set("global.phase", Int(2)) + Dropped(CallWith("game_load", {"damaged.sav"})) + " exit.i\n" +
                Phase(1) + Printed(Text("loaded")) + Dropped(CallWith("game_end", {})) + " exit.i\n" + Phase(2) +
                Printed(Text("refused")) + Dropped(CallWith("game_end", {})) + "phase3:\n exit.i\n";
    AddController(game);
    const auto run = BytecodeGame::PlayFrames(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    EXPECT_EQ(run.Printed(), "refused\n") << run.log;
    EXPECT_NE(run.log.find("WARNING: Game load failed, the saved game is damaged or cut short\n"), std::string::npos)
        << run.log;
}

// The room index is the save's third 32-bit word, the room request its fourth.
INSTANTIATE_TEST_SUITE_P(Rows, GameSaveDamagedNumbers,
                         ::testing::Values(DamagedNumber{"RoomIndexOfNoRoom", 8, 9},
                                           DamagedNumber{"RequestOfNoRoom", 12, 7}),
                         [](const ::testing::TestParamInfo<DamagedNumber>& info) { return info.param.name; });

} // namespace GameSaveRunTests
