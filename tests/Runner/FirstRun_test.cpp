// The built loomwright-runner as a newcomer meets it, with no display: help
// and version, arguments it does not know, data files that are missing,
// folders, unreadable, empty or damaged, and code that has no routine. Each
// case is a command line, the files it names, the line expected on the
// console and the exit code.
#include "RunnerTestSupport.h"

#include "DataFile/DataFileWriter.h"
#include "DataFile/DataFileWriter_Rooms.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace FirstRunTests {

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// A small game whose object events and room creation code name code indices;
// loomwright-runner has no compiled routines, so none of them has one.
std::vector<uint8_t> GameWithCodeButNoRoutines()
{
    DataFile::Writer w;
    DataFile::HeaderSpec header;
    header.gameName = "nocode";
    header.roomOrder = {0};
    w.Gen8(header);
    w.Optn(DataFile::OptionsSpec{});
    DataFile::ObjectSpec ship;
    ship.name = "obj_ship";
    ship.events = {{0, 0, 3}, {3, 0, 4}};
    DataFile::ObjectSpec plain;
    plain.name = "obj_plain";
    DataFile::Objt(w, {ship, plain});
    DataFile::RoomSpec room;
    room.name = "room_shaft";
    room.creationCode = 5;
    room.instances = {{10, 20, 0, 100001, 6}};
    DataFile::Room(w, {room});
    for (const char* tag : {"CODE", "VARI", "FUNC"}) w.EmptyChunk(tag);
    return w.Build();
}

// The small game with its header's room count set to `rooms`.
std::vector<uint8_t> SmallGameWithRoomCount(uint32_t rooms)
{
    std::vector<uint8_t> bytes = DataFile::SmallGame().Build();
    DataFile_StoreU32(bytes.data() + 16 + 128, rooms); // GEN8 is the first chunk
    return bytes;
}

// The small game with its header's window height replaced.
std::vector<uint8_t> SmallGameWithWindowHeight(uint32_t height)
{
    std::vector<uint8_t> bytes = DataFile::SmallGame().Build();
    DataFile_StoreU32(bytes.data() + 16 + 64, height);
    return bytes;
}

// The small game followed by a chunk whose tag is not text and whose length
// runs past the end.
std::vector<uint8_t> SmallGameWithBinaryTag()
{
    std::vector<uint8_t> bytes = DataFile::SmallGame().Build();
    for (uint8_t b : {0x01, 0x02, 0xFE, 0x41, 0xFF, 0xFF, 0x00, 0x00}) bytes.push_back(b);
    DataFile_StoreU32(bytes.data() + 4, static_cast<uint32_t>(bytes.size() - 8));
    return bytes;
}

class FirstRunTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fs::exists(RunnerProgramPath())) << RunnerProgramPath(); }
    // Runs the program with no display; "$F/" in an argument stands for the scratch folder.
    ProgramResult Run(std::vector<std::string> arguments)
    {
        for (std::string& a : arguments)
            if (a.rfind("$F/", 0) == 0) a = m_folder.File(a.substr(3));
        arguments.insert(arguments.begin(), {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", RunnerProgramPath()});
        return RunProgram("/usr/bin/env", arguments, m_folder.Path());
    }
    ScratchFolder m_folder;
};

TEST_F(FirstRunTest, CommandLinesAndFilesGiveTheirConsoleLineAndExitCode)
{
    const std::string F = m_folder.Path() + "/";
    ASSERT_TRUE(DataFile::SmallGame().WriteFile(F + "small.win"));
    ASSERT_TRUE(DataFile::WriteBytes(F + "empty.win", {}));
    ASSERT_TRUE(DataFile::WriteBytes(F + "rooms.win", SmallGameWithRoomCount(0xFFFFFFFFu)));
    ASSERT_TRUE(DataFile::WriteBytes(F + "tag.win", SmallGameWithBinaryTag()));
    ASSERT_TRUE(DataFile::WriteBytes(F + "window.win", SmallGameWithWindowHeight(0xBA0001E0u)));
    ASSERT_TRUE(DataFile::WriteBytes(F + "nocode.win", GameWithCodeButNoRoutines()));
    fs::create_directory(F + "folder.win");
    fs::create_symlink(F + "loop.win", F + "loop.win"); // unreadable even for root
    ASSERT_EQ(mkfifo((F + "pipe.win").c_str(), 0644), 0); // no writer: opening it plainly waits for ever
    const std::string tooLong(5000, 'a');

    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string expected; // on standard output
        int exitCode;
    } cases[] = {
        {"help", {"--help"}, "Usage: loomwright-runner [options]\n", 0},
        {"help anywhere", {"-game", "$F/small.win", "-h"}, "  -h, --help           this text\n", 0},
        {"help says what headless does", {"-h"}, "the unit-test mode", 0},
        {"version", {"--version"}, "loomwright-runner 1.0.999 (r32908)\n", 0},
        {"unknown option", {"-fullscreen", "-game", "$F/small.win"},
         "Command line: \"-fullscreen\" is not a runner option; it is left to the game\n", 0},
        {"bare file name", {"small.win", "-game", "$F/small.win"},
         "Command line: \"small.win\" is not a runner option; it is left to the game\n", 0},
        {"no display", {"-game", "$F/small.win"}, "No display: drawing offscreen, nothing is shown on screen\n", 0},
        {"missing", {"-game", "$F/missing.win"}, "Unable to find game!!: " + F + "missing.win\nThere is no such file.\n", 1},
        {"folder", {"-game", "$F/folder.win"}, "Unable to find game!!: " + F + "folder.win\nIt is a folder, not a file.\n",
         1},
        {"unreadable", {"-game", "$F/loop.win"},
         "Unable to find game!!: " + F + "loop.win\nIt cannot be read (Too many levels of symbolic links).\n", 1},
        {"named pipe", {"-game", "$F/pipe.win"}, "Unable to find game!!: " + F + "pipe.win\nIt is not a plain file.\n", 1},
        {"device", {"-game", "/dev/zero"}, "Unable to find game!!: /dev/zero\nIt is not a plain file.\n", 1},
        {"output into a folder", {"-output", "$F/folder.win", "-game", "$F/small.win"},
         "Command line: -output \"" + F + "folder.win\" is refused: it is a folder, not a file; the scripts' output "
         "goes to no file\n", 0},
        {"log into a missing folder", {"-debugoutput", "$F/none/log.txt", "-game", "$F/small.win"},
         "Command line: -debugoutput \"" + F + "none/log.txt\" is refused: its folder does not exist; the runner's log "
         "goes to no file\n", 0},
        {"output with no name", {"-output", "", "-game", "$F/small.win"},
         "Command line: -output \"\" is refused: the name is empty; the scripts' output goes to no file\n", 0},
        {"log with no name", {"-debugoutput", "", "-game", "$F/small.win"},
         "Command line: -debugoutput \"\" is refused: the name is empty; the runner's log goes to no file\n", 0},
        {"sleep margin that is no number", {"-sleepmargin", "abc", "-game", "$F/small.win"},
         "Command line: -sleepmargin \"abc\" is not a number of milliseconds (0 to 2147483647); the margin is left to "
         "options.ini (10 without it)\n",
         0},
        {"sleep margin below 0", {"-sleepmargin", "-99999", "-game", "$F/small.win"},
         "Command line: -sleepmargin \"-99999\" is below 0; the margin is 0\n", 0},
        {"profile interval that is no number", {"-profiledump", "prof.txt", "abc", "-game", "$F/small.win"},
         "Command line: -profiledump \"abc\" is not a number of seconds (1 to 2147483647); no profile is written\n", 0},
        {"profile with no name", {"-profiledump", "", "1", "-game", "$F/small.win"},
         "Command line: -profiledump \"\" is refused: the name is empty; no profile is written\n", 0},
        {"empty is read", {"-game", "$F/empty.win"}, "Loaded File " + F + "empty.win(0)\n", 1},
        {"empty is refused", {"-game", "$F/empty.win"},
         "The game data file is damaged: the file is too short to be a game data file (0 bytes)\n", 1},
        {"argument too long", {"-game", tooLong},
         "Command line: an argument of 5000 bytes is longer than the 4095 a runner argument may have (the game "
         "data path named with -game)\n",
         1},
        {"too long says so", {"-game", tooLong}, "The path named with -game is longer than 4095 bytes.\n", 1},
        {"room count", {"-game", "$F/rooms.win"},
         "The game data file is damaged: the header's room count 4294967295 (records of 4 bytes) does not fit the ",
         1},
        {"binary tag", {"-game", "$F/tag.win"}, "damaged: chunk 0x0102FE41 at offset ", 1},
        {"window size", {"-game", "$F/window.win"},
         "The game data file is damaged: the header's window size 640x-1174404640 is outside 1x1 to 16384x16384\n", 1},
        // A headless run ends after the room's creation code; its log goes to standard output here.
        {"object without routines", {"-headless", "-debugoutput", "/dev/stdout", "-game", "$F/nocode.win"},
         "Object obj_ship: an event names code 3, which has no routine; such events do nothing\n", 0},
        {"room without routines", {"-headless", "-debugoutput", "/dev/stdout", "-game", "$F/nocode.win"},
         "Room room_shaft: its creation code names code 5, which has no routine; it does nothing\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramResult r = Run(c.arguments);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
        EXPECT_NE(r.out.find(c.expected), std::string::npos) << r.out << r.err;
        // Said once, on the console; nothing doubled on standard error.
        EXPECT_EQ(r.err.find("Unable to"), std::string::npos) << r.err;
        EXPECT_LE(Count(r.out, "Unable to find game!!") + Count(r.out, "Unable to load game!!"), 1u) << r.out;
        EXPECT_EQ(Count(r.out, "which has no routine"), c.expected.find("no routine") != std::string::npos ? 2u : 0u);
        EXPECT_EQ(r.out.find("none was named with -game"), std::string::npos) << r.out;
    }
}

TEST_F(FirstRunTest, AHeadlessRunTellsItsErrorOnStandardErrorOnly)
{
    const ProgramResult r = Run({"-headless", "-game", "$F/missing.win", "-fullscreen"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Loomwright: Unable to find game!!: " + m_folder.File("missing.win") + "\nThere is no such file.\n");
}

// A headless run prints nothing on standard output and its log may be what
// the command line refused: the refusals go to standard error too (an
// argument left to the game is no refusal), and a log that cannot be
// written is said there once.
TEST_F(FirstRunTest, AHeadlessRunSaysOnStandardErrorWhatItsCommandLineRefuses)
{
    ASSERT_TRUE(DataFile::SmallGame().WriteFile(m_folder.File("small.win")));
    const std::string F = m_folder.Path() + "/";
    const ProgramResult refused = Run({"-headless", "-debugoutput", "$F/none/log.txt", "-output", "", "-sleepmargin", "x",
                                       "-profiledump", "prof.txt", "", "-fullscreen", "-game", "$F/small.win"});
    EXPECT_EQ(refused.exitCode, 0) << refused.err;
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err,
              "Loomwright: Command line: -debugoutput \"" + F +
                  "none/log.txt\" is refused: its folder does not exist; the runner's log goes to no file\n"
                  "Loomwright: Command line: -output \"\" is refused: the name is empty; the scripts' output goes to no "
                  "file\n"
                  "Loomwright: Command line: -sleepmargin \"x\" is not a number of milliseconds (0 to 2147483647); the "
                  "margin is left to options.ini (10 without it)\n"
                  "Loomwright: Command line: -profiledump \"\" is not a number of seconds (1 to 2147483647); no profile "
                  "is written\n");
    EXPECT_FALSE(fs::exists(F + "none"));

    const ProgramResult full = Run({"-headless", "-debugoutput", "/dev/full", "-game", "$F/small.win"});
    EXPECT_EQ(full.exitCode, 0) << full.err;
    EXPECT_EQ(full.out, "");
    EXPECT_EQ(full.err,
              "Loomwright: the runner's log cannot be written to \"/dev/full\" (No space left on device); its lines are "
              "lost\n");
}

} // namespace FirstRunTests
