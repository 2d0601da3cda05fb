// Game saves end to end: a game whose object steps through bytecode, run by
// loomwright-runner in a window, saves into its save folder and into a buffer,
// spoils its state and loads it back at the next step; a second load in the
// same step, a missing file and a save of another format are reported and
// change nothing.
#include "Runner/BytecodeGame.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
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

// A game of three rooms in the shape a player meets: room_main, where the
// persistent controller (100001) starts, room_far (its dummy 100005 and one
// tile, 10000001) and the persistent room_keep (dummies 100003 and 100004).
// The header's last ids are the rooms' largest, as a compiler writes them.
// The controller goes main -> keep -> far; there a first run saves the game
// and ends, and a second run loads a damaged copy of that save. Each line
// the game prints is one value.
constexpr int32_t CONTROLLER = 100001, FAR_DUMMY = 100005, FAR_TILE = 10000001;

// Prints global.mark, the room, the instance count, and each instance's id
// and object.
std::string PrintState(const std::string& label)
{
    return Show("global.mark") + Show("self.room") + Show("self.instance_count") + " push.i.e -3\n pushenv " + label +
           "_end\n" + label + ":\n" + Show("self.id") + Show("self.object_index") + label + "_end:\n popenv " + label +
           "\n";
}

// Creates a dummy and keeps its id in the global.
std::string CreateDummy(const char* global)
{
    return Set(global, CallWith("instance_create", {0, 0, 1})) + Show(global);
}

Game ThreeRoomGame()
{
    Game game;
    game.code =
        ".builtin room instance_count id object_index\n.code ctl_step\n" + Phase(0) + Set("global.phase", Int(1)) +
        Dropped(CallWith("room_goto", {2})) + " exit.i\n" + Phase(1) + Set("global.phase", Int(2)) +
        Dropped(CallWith("room_goto", {1})) + " exit.i\n" +
        // In room_far: the first run saves; the second loads the damaged copy.
        Phase(2) + Set("global.phase", Int(3)) + CallWith("file_exists", {"good.sav"}) +
        " push.i 0\n set.i.v ne\n bt loading\n" + Set("global.mark", Text("saved")) +
        Dropped(CallWith("game_save", {"good.sav"})) + Dropped(CallWith("game_end", {})) + " exit.i\nloading:\n" +
        Set("global.mark", Text("running")) + Printed(Text("before")) + PrintState("before") +
        Dropped(CallWith("game_load", {"damaged.sav"})) + " exit.i\n" +
        // Loaded or refused: the game saves itself as it now is and loads that.
        Phase(3) + Printed(Text("after")) + PrintState("after") + Set("global.phase", Int(4)) +
        Set("global.mark", Text("resaved")) + Dropped(CallWith("game_save", {"again.sav"})) +
        Set("global.mark", Text("spoiled")) + Dropped(CallWith("game_load", {"again.sav"})) + " exit.i\n" +
        // Plays on: two new dummies, the first destroyed through its id, a
        // tile, then the persistent room.
        Phase(4) + Printed(Text("again")) + Show("global.mark") + CreateDummy("global.a") + CreateDummy("global.b") +
        " push.v global.a\n conv.v.i\n pushenv destroy_end\ndestroy:\n call.i instance_destroy 0\n popz.v\n"
        "destroy_end:\n popenv destroy\n" +
        Printed(CallWith("instance_exists", {CONTROLLER})) + Printed(CallWith("instance_number", {1})) +
        Set("global.t", CallWith("tile_add", {0, 0, 0, 16, 16, 0, 0, 0})) + Show("global.t") +
        Set("global.phase", Int(5)) + Dropped(CallWith("room_goto", {2})) + " exit.i\n" + Phase(5) +
        Printed(Text("kept")) + PrintState("kept") + CreateDummy("global.c") + Dropped(CallWith("game_end", {})) +
        "phase6:\n exit.i\n.code room_create\n" + Set("global.phase", Int(0)) + " exit.i\n";
    game.roomCreation = "room_create";
    DataFile::ObjectSpec controller, dummy;
    controller.name = "obj_ctl";
    controller.persistent = true;
    controller.events = {{3, 0, 0}};
    dummy.name = "obj_dummy";
    game.objects = {controller, dummy};
    game.instances = {{0, 0, 0, CONTROLLER}, {0, 0, 1, 100002}};
    DataFile::RoomSpec far, keep;
    far.name = "room_far";
    far.instances = {{0, 0, 1, FAR_DUMMY}};
    far.tiles = {{0, 0, 0, 0, 0, 16, 16, 0, FAR_TILE}};
    keep.name = "room_keep";
    keep.persistent = true;
    keep.instances = {{0, 0, 1, 100003}, {0, 0, 1, 100004}};
    game.moreRooms = {far, keep};
    DataFile::BackgroundSpec plain;
    plain.name = "bg_plain";
    game.backgrounds = {plain};
    game.lastInstanceId = FAR_DUMMY;
    game.lastTileId = FAR_TILE;
    return game;
}

// The words of a save of the three-room game that the table changes, found
// by walking the save as the format lays it out: the run values, the
// globals, then the rooms section (count, last instance id, last tile id,
// one slot per room). room_main's slot is empty; room_far's holds its tile
// and, first of its active instances, its dummy.
struct SaveWords {
    size_t request = 12, steps = 0, lastInstanceId = 0, lastTileId = 0, farDummyId = 0, farDummyObject = 0,
           farTileId = 0;
};

class SaveWalk {
public:
    explicit SaveWalk(const std::string& bytes) : m_bytes(bytes) {}
    int32_t I32()
    {
        int32_t v = 0;
        if (m_at + 4 <= m_bytes.size()) std::memcpy(&v, m_bytes.data() + m_at, 4);
        m_at += 4;
        return v;
    }
    void Skip(size_t bytes) { m_at += bytes; }
    void Text() { m_at = m_bytes.find('\0', m_at) + 1; }
    // A value: its kind word, then a double (0) or a text (1); the other
    // kinds this game holds carry nothing more.
    void Value()
    {
        const int32_t kind = I32();
        EXPECT_NE(kind, 2) << "an array, which this game does not hold";
        if (kind == 0) Skip(8);
        if (kind == 1) Text();
    }
    size_t At() const { return m_at; }
    bool Ended() const { return m_at > m_bytes.size(); }

private:
    const std::string& m_bytes;
    size_t m_at = 0;
};

SaveWords FindWords(const std::string& bytes)
{
    SaveWords words;
    SaveWalk r(bytes);
    r.Skip(8 * 4); // format, game id, room, request, transition, score, two flags
    r.Text();      // score caption
    r.Skip(2 * 4);
    r.Text(); // lives caption
    r.Skip(8 + 4);
    r.Text(); // health caption
    r.Skip(4);
    words.steps = r.At();
    r.Skip(2 * 4);
    // The names made at run time (after their mark), the globals, the
    // globals' values of those names, the global flags.
    EXPECT_EQ(r.I32(), -1);
    for (int32_t names = r.I32(); names > 0; --names) r.Text();
    for (int32_t globals = r.I32(); globals > 0; --globals) r.Value();
    for (int32_t values = r.I32(); values > 0; --values) {
        r.Skip(4);
        r.Value();
    }
    r.Skip(4 * size_t(r.I32()));
    EXPECT_EQ(r.I32(), 3) << "three room slots";
    words.lastInstanceId = r.At();
    words.lastTileId = r.At() + 4;
    r.Skip(2 * 4);
    EXPECT_EQ(r.I32(), 0) << "room_main's slot is empty";
    EXPECT_EQ(r.I32(), 1) << "room_far's slot holds the room";
    r.Text();         // caption
    r.Skip(6 * 4);    // size, speed, persistent, colour, colour drawn
    r.Text();         // creation code
    r.Skip((8 * 13 + 1 + 8 * 16) * 4); // backgrounds, views enabled, views
    EXPECT_EQ(r.I32(), 1) << "room_far's one tile";
    words.farTileId = r.At() + 8 * 4;
    r.Skip(14 * 4);
    EXPECT_EQ(r.I32(), 2) << "room_far's dummy and the controller";
    words.farDummyId = r.At();
    words.farDummyObject = r.At() + 2 * 4;
    EXPECT_FALSE(r.Ended());
    return words;
}

enum class Word { None, Steps, Request, LastInstanceId, LastTileId, FarDummyId, FarDummyObject, FarTileId };

struct DamagedSave {
    const char* name;
    Word word;
    int32_t value;
    bool refused;
    // The id of the first dummy the game makes after the load, and of its tile.
    int32_t nextId = FAR_DUMMY + 1, nextTile = FAR_TILE + 1;
};

size_t OffsetOf(Word word, const SaveWords& at)
{
    switch (word) {
    case Word::None: return 0;
    case Word::Steps: return at.steps;
    case Word::Request: return at.request;
    case Word::LastInstanceId: return at.lastInstanceId;
    case Word::LastTileId: return at.lastTileId;
    case Word::FarDummyId: return at.farDummyId;
    case Word::FarDummyObject: return at.farDummyObject;
    case Word::FarTileId: return at.farTileId;
    }
    return 0;
}

// What the second run printed: each section's lines after its name.
std::map<std::string, std::vector<std::string>> Sections(const std::string& printed)
{
    std::map<std::string, std::vector<std::string>> sections;
    std::vector<std::string>* current = nullptr;
    std::istringstream lines(printed);
    for (std::string line; std::getline(lines, line);) {
        if (line == "before" || line == "after" || line == "again" || line == "kept") current = &sections[line];
        else if (current != nullptr) current->push_back(line);
    }
    return sections;
}

// The instance ids of a state printed by PrintState: mark, room, count, then
// id and object for each instance.
std::vector<int64_t> IdsOf(const std::vector<std::string>& state)
{
    std::vector<int64_t> ids;
    for (size_t at = 3; at + 1 < state.size(); at += 2) ids.push_back(std::stoll(state[at]));
    return ids;
}

class GameSaveDamagedWords : public ::testing::TestWithParam<DamagedSave> {};

TEST_P(GameSaveDamagedWords, ARefusedSaveChangesNothingAndAMendedOnePlaysOnWithNewIds)
{
    const DamagedSave& row = GetParam();
    ScratchFolder folder;
    SaveHome home(folder.Path());
    const Game game = ThreeRoomGame();
    const auto saving = BytecodeGame::PlayFrames(folder, game);
    ASSERT_EQ(saving.exitCode, 0) << saving.err << saving.log;
    std::string bytes = BytecodeGame::ReadText(folder.File("bytecode/good.sav"));
    ASSERT_FALSE(bytes.empty()) << saving.log;
    const SaveWords words = FindWords(bytes);
    if (row.word != Word::None) std::memcpy(bytes.data() + OffsetOf(row.word, words), &row.value, 4);
    ASSERT_TRUE(DataFile::WriteBytes(folder.File("bytecode/damaged.sav"), std::vector<uint8_t>(bytes.begin(), bytes.end())));

    const auto run = BytecodeGame::PlayFrames(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    const std::string refusal = "WARNING: Game load failed, the saved game is damaged or cut short\n";
    EXPECT_EQ(run.log.find("Game load failed") != std::string::npos, row.refused) << run.log;
    if (row.refused) {
        EXPECT_NE(run.log.find(refusal), std::string::npos) << run.log;
        EXPECT_EQ(run.log.find(refusal), run.log.rfind(refusal)) << "the game's own save loads: " << run.log;
    }
    auto sections = Sections(run.Printed());
    const std::vector<std::string> &before = sections["before"], &after = sections["after"];
    const std::vector<std::string> &again = sections["again"], &kept = sections["kept"];
    ASSERT_EQ(before.size(), 3u + 2 * 2) << run.Printed() << run.log;
    ASSERT_EQ(after.size(), 3u + 2 * 2) << run.Printed() << run.log;
    // A refused save leaves the game as it ran; a loaded one brings its mark.
    if (row.refused) EXPECT_EQ(after, before);
    else EXPECT_EQ(after[0], "saved");
    EXPECT_EQ(after[1], "1") << "room_far";

    // The game's own save of the loaded state loads, also at the limits.
    ASSERT_EQ(again.size(), 6u) << run.Printed();
    EXPECT_EQ(again[0], "resaved");
    const int64_t first = std::stoll(again[1]), second = std::stoll(again[2]);
    EXPECT_EQ(first, row.nextId);
    EXPECT_EQ(second, row.nextId + 1);
    EXPECT_EQ(again[3], "1") << "the controller outlives the first dummy's destruction";
    EXPECT_EQ(again[4], "2") << "room_far's dummy and the second new one";
    EXPECT_EQ(std::stoll(again[5]), row.nextTile);
    EXPECT_NE(std::stoll(again[5]), FAR_TILE);

    // In the persistent room: the controller and the room's own dummies.
    ASSERT_EQ(kept.size(), 3u + 3 * 2 + 1) << run.Printed();
    EXPECT_EQ(kept[1], "2") << "room_keep";
    const std::vector<int64_t> keptIds = IdsOf(std::vector<std::string>(kept.begin(), kept.end() - 1));
    EXPECT_EQ(std::set<int64_t>(keptIds.begin(), keptIds.end()), (std::set<int64_t>{CONTROLLER, 100003, 100004}));
    const int64_t third = std::stoll(kept.back());
    EXPECT_EQ(third, row.nextId + 2);

    // Every id the game held and made is an instance id that fits; the
    // instances of each room have ids of their own, and the new ones are
    // new (room_far, left, may have shared an id with room_keep).
    const std::vector<int64_t> farIds = IdsOf(after);
    const std::vector<int64_t> made = {first, second, third};
    for (const std::vector<int64_t>* held : {&farIds, &keptIds, &made}) {
        EXPECT_EQ(std::set<int64_t>(held->begin(), held->end()).size(), held->size()) << "a repeated id";
        for (int64_t id : *held) {
            EXPECT_GE(id, 100000);
            EXPECT_LE(id, 2147483647);
        }
    }
    for (int64_t id : made) {
        EXPECT_EQ(std::count(farIds.begin(), farIds.end(), id), 0) << id;
        EXPECT_EQ(std::count(keptIds.begin(), keptIds.end(), id), 0) << id;
    }
}

// The header's last instance id is 100005 and its last tile id 10000001:
// a loaded counter may come half the way from there to 2^31-1, to
// 100005 + (2147483647 - 100005) / 2 = 1073791826 for instances and
// 10000001 + (2147483647 - 10000001) / 2 = 1078741824 for tiles (the step
// counter from 0 to 1073741823). The lowest instance counter taken is
// 99999; a lower counter than the saved ids is raised to the largest.
INSTANTIATE_TEST_SUITE_P(
    Rows, GameSaveDamagedWords,
    ::testing::Values(
        DamagedSave{"TheGamesOwnSave", Word::None, 0, false},
        DamagedSave{"LastInstanceIdAtTheHeadroom", Word::LastInstanceId, 1073791826, false, 1073791827},
        DamagedSave{"LastInstanceIdPastTheHeadroom", Word::LastInstanceId, 1073791827, true},
        DamagedSave{"LastInstanceIdTwoBelowTheLargest", Word::LastInstanceId, 2147483645, true},
        DamagedSave{"LastInstanceIdOneBelowTheLargest", Word::LastInstanceId, 2147483646, true},
        DamagedSave{"LargestLastInstanceId", Word::LastInstanceId, 2147483647, true},
        DamagedSave{"LastInstanceIdBelowTheSavedIds", Word::LastInstanceId, 100000, false},
        DamagedSave{"LowestLastInstanceId", Word::LastInstanceId, 99999, false},
        DamagedSave{"LastInstanceIdBelowTheLowest", Word::LastInstanceId, 99998, true},
        DamagedSave{"NegativeLastInstanceId", Word::LastInstanceId, -5, true},
        DamagedSave{"LastTileIdAtTheHeadroom", Word::LastTileId, 1078741824, false, FAR_DUMMY + 1, 1078741825},
        DamagedSave{"LastTileIdPastTheHeadroom", Word::LastTileId, 1078741825, true},
        DamagedSave{"LastTileIdOneBelowTheLargest", Word::LastTileId, 2147483646, true},
        DamagedSave{"LastTileIdBelowTheSavedTile", Word::LastTileId, 10000000, false},
        DamagedSave{"NegativeLastTileId", Word::LastTileId, -1, true},
        // The game's own save a step later is at the headroom.
        DamagedSave{"StepsBelowTheHeadroom", Word::Steps, 1073741822, false},
        DamagedSave{"StepsPastTheHeadroom", Word::Steps, 1073741824, true},
        DamagedSave{"RequestToLoadAGame", Word::Request, -300, true},
        DamagedSave{"RequestToAbort", Word::Request, -400, true},
        DamagedSave{"InstanceIdOfAnObject", Word::FarDummyId, 1, true},
        DamagedSave{"InstanceIdBelowTheFirst", Word::FarDummyId, 99999, true},
        DamagedSave{"LowestInstanceId", Word::FarDummyId, 100000, false},
        DamagedSave{"InstanceIdOfTheControllerInTheSameRoom", Word::FarDummyId, CONTROLLER, true},
        DamagedSave{"InstanceIdOfAnotherRoomsInstance", Word::FarDummyId, 100003, false},
        DamagedSave{"InstanceIdOfNoone", Word::FarDummyId, -4, true},
        DamagedSave{"InstanceIdAtTheHeadroom", Word::FarDummyId, 1073791826, false, 1073791827},
        DamagedSave{"InstanceIdPastTheHeadroom", Word::FarDummyId, 1073791827, true},
        DamagedSave{"LargestInstanceId", Word::FarDummyId, 2147483647, true},
        DamagedSave{"InstanceOfNoObject", Word::FarDummyObject, 2, true},
        DamagedSave{"InstanceOfObjectMinusOne", Word::FarDummyObject, -1, true},
        DamagedSave{"TileIdAtTheHeadroom", Word::FarTileId, 1078741824, false, FAR_DUMMY + 1, 1078741825},
        DamagedSave{"LargestTileId", Word::FarTileId, 2147483647, true}),
    [](const ::testing::TestParamInfo<DamagedSave>& info) { return info.param.name; });

} // namespace GameSaveRunTests
