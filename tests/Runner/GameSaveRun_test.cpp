// Game saves end to end: a game whose object steps through bytecode, run by
// loomwright-runner in a window, saves into its save folder and into a buffer,
// spoils its state and loads it back at the next step; a second load in the
// same step, a missing file and a save of another format are reported and
// change nothing.
#include "Runner/BytecodeGame.h"

#include <png.h>

#include <cstdlib>
#include <filesystem>

namespace GameSaveRunTests {

using BytecodeGame::CallWith;
using BytecodeGame::Dropped;
using BytecodeGame::Game;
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

// The pixel at (x, y) of a PNG file as 0xAARRGGBB; 0 when it cannot be read.
uint32_t PixelOf(const std::string& path, uint32_t x, uint32_t y)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return 0;
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint32_t> words(PNG_IMAGE_SIZE(image) / 4);
    if (!png_image_finish_read(&image, nullptr, words.data(), 0, nullptr) || x >= image.width || y >= image.height)
        return 0;
    return words[size_t(y) * image.width + x];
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
                             "WARNING: Game load failed, missing.sav not found\n",
                             "WARNING: Game load failed, save format 850 is not 851\n"})
        EXPECT_NE(run.log.find(line), std::string::npos) << line << run.log;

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

} // namespace GameSaveRunTests
