// The resource built-ins end to end: a bytecode game run by
// loomwright-runner asks for resources by index and by name, makes a path, a
// timeline and a room with an instance at run time and prints the answers;
// a sprite that is missing is answered with the neutral values.
#include "Runner/BytecodeGame.h"

#include <filesystem>
#include <sstream>

namespace ResourceRunTests {

using BytecodeGame::Game;

// One argument: an integer, or a text when it starts with a quote.
std::string Push(const std::string& arg)
{
    if (!arg.empty() && arg[0] == '"') return " push.s " + arg + "\n conv.s.v\n";
    return " push.i " + arg + "\n conv.i.v\n";
}

// Pushes the arguments (the last one first) and calls; texts are pushed as texts.
std::string Call(const std::string& routine, std::vector<std::string> args = {})
{
    std::string text;
    for (auto a = args.rbegin(); a != args.rend(); ++a) text += Push(*a);
    return text + " call.i " + routine + " " + std::to_string(args.size()) + "\n";
}

using BytecodeGame::Printed;
using BytecodeGame::Dropped;

TEST(ResourceRun, ResourceBuiltinsAnswerInAGameRunByTheRunner)
{
    ScratchFolder folder;
    Game game;
    game.objects = {DataFile::ObjectSpec{}};
    game.objects[0].name = "obj_thing";
    game.code = ".code room_create\n" +
                Printed(Call("sprite_exists", {"0"})) +                 // 0
                Printed(Call("sprite_get_width", {"5"})) +              // -1
                Printed(Call("sprite_get_name", {"5"})) +               // <undefined>
                Printed(Call("object_get_name", {"0"})) +               // obj_thing
                Printed(Call("asset_get_index", {"\"room_main\""})) +   // 0
                Printed(Call("asset_get_type", {"\"obj_thing\""})) +    // 0
                Printed(Call("path_add")) +                             // 0
                Dropped(Call("path_add_point", {"0", "0", "0", "100"})) +
                Dropped(Call("path_add_point", {"0", "30", "40", "100"})) +
                Dropped(Call("path_set_closed", {"0", "0"})) +
                Printed(Call("path_get_length", {"0"})) +               // 50
                Printed(Call("timeline_add")) +                         // 0
                Dropped(Call("timeline_moment_add_script", {"0", "12", "0"})) +
                Printed(Call("timeline_max_moment", {"0"})) +           // 12
                Printed(Call("room_add")) +                             // 1
                Printed(Call("room_instance_add", {"1", "10", "20", "0"})) + // 100001
                Printed(Call("room_exists", {"1"})) +                   // 1
                Printed(Call("font_exists", {"0"})) +                   // 0
                Dropped(Call("path_delete", {"3"})) + " exit.i\n";
    game.roomCreation = "room_create";
    const auto run = BytecodeGame::Play(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    const std::string printed = run.Printed();
    const std::string expected = "0\n-1\n<undefined>\nobj_thing\n0\n0\n0\n50\n0\n12\n1\n100001\n1\n0\n";
    EXPECT_EQ(printed.substr(0, expected.size()), expected) << printed;
    // The missing path's report does not end the game.
    EXPECT_NE(printed.find("Trying to delete non-existing path."), std::string::npos) << printed;
}

// A TrueType face beside the game, added at run time for the range 32 to
// 127: accented Latin-1 and Latin Extended-A letters measure as their base
// letters do in this face, and a character it lacks as U+25AF.
TEST(ResourceRun, AFontAddedAtRunTimeMeasuresEveryCharacterOfItsFace)
{
    ScratchFolder folder;
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", folder.File("DejaVuSans.ttf"));
    Game game;
    game.code = ".code room_create\n" +
                Printed(Call("font_add", {"\"DejaVuSans.ttf\"", "12", "0", "0", "32", "127"})) +
                Dropped(Call("draw_set_font", {"0"}));
    // e and é, C and Č, A and Ā; then U+4E00, which the face lacks, and U+25AF.
    for (const char* text : {"e", "\xC3\xA9", "C", "\xC4\x8C", "A", "\xC4\x80", "\xE4\xB8\x80", "\xE2\x96\xAF"})
        game.code += Printed(Call("string_width", {std::string("\"") + text + "\""}));
    game.code += " exit.i\n";
    game.roomCreation = "room_create";
    const auto run = BytecodeGame::Play(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    std::vector<std::string> lines;
    std::istringstream printed(run.Printed());
    for (std::string line; std::getline(printed, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 9u) << run.Printed() << run.log;
    EXPECT_EQ(lines[0], "0");
    for (size_t pair = 1; pair < 9; pair += 2) {
        EXPECT_NE(lines[pair], "0") << pair;
        EXPECT_EQ(lines[pair], lines[pair + 1]) << pair;
    }
}

} // namespace ResourceRunTests
