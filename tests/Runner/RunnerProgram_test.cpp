// The built loomwright-runner run on files made by the data-file writer.
#include "RunnerTestSupport.h"

#include "Audio/AudioFiles.h"
#include "DataFile/DataFileWriter.h"
#include "DataFile/DataFileWriter_Sounds.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace RunnerProgramTests {

// Each expected line must follow the previous one in the log.
void ExpectInOrder(const std::string& log, const std::vector<std::string>& lines)
{
    // The search resumes where the last match ended, so other output may stand between two entries
    // but one piece of text cannot serve twice. With the log "a b a", the entries "a", "b", "a"
    // are found, while "b", "a", "b" stops at the third.
    size_t at = 0;
    for (const std::string& line : lines) {
        const size_t found = log.find(line, at);
        // A missing entry ends only this helper, because ASSERT returns from the function it
        // stands in; the calling test goes on to its next check.
        ASSERT_NE(found, std::string::npos) << "missing or out of order: [" << line << "]\n" << log;
        at = found + line.size();
    }
}

// A fresh fixture object is built for each test, so each one starts with its own empty folder.
class RunnerProgramTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so an unbuilt program is reported
    // once with its path.
    void SetUp() override { ASSERT_TRUE(fs::exists(RunnerProgramPath())) << RunnerProgramPath(); }
    ScratchFolder m_folder;
    // Writes the small game into the test's folder and gives its path. The path comes back even if
    // the write failed, since EXPECT only records the failure.
    std::string Small()
    {
        const std::string path = m_folder.File("small.win");
        EXPECT_TRUE(DataFile::SmallGame().WriteFile(path));
        return path;
    }
};

TEST_F(RunnerProgramTest, StartUpIsAnnouncedInOrder)
{
    const std::string game = Small();
    const ProgramResult r = RunProgram(RunnerProgramPath(), {"-game", game});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Entries are pieces of text, not whole lines: "Loaded File ...(" and "HighScore..SavePrePend
    // = " stop where the output depends on the run. The paths are built from the same strings the
    // program was given, so they must match to the letter.
    ExpectInOrder(r.out, {
        "\n***************************************\n*     Kiwa Games Runner v1.0(999)[r32908]    *\n"
        "***************************************\t \n",
        "RunnerLoadGame: " + game + "\n",
        "####!!!!$$$$$$ pwd - " + m_folder.Path() + "/\n",
        "Checking if INIFile " + m_folder.File("options.ini") + " Exists\n",
        "!!!!No INI File " + m_folder.File("options.ini") + "\n",
        "Reading File " + game + "\n",
        "Loaded File " + game + "(",
        "IFF wad found\n",
        "Get Resolution\n",
        "Get Header Information\n",
        "InitLWLFunctions\n",
        // Reading the high scores names the save folder first.
        "HighScore..SavePrePend = ",
        "\nGame..Math..Graphic..Action..File..Resource..Interaction..3D..Particle..Misc..DS..Sound..Physics.."
        "Gamepad..Buffers..Networking..Shaders..InitPushFunctions...Kiwa..Fini\n",
        "ID_STRG\n",
        "Create Window\n",
        "Init Graphics\n",
        "GR_D3D_Init()\n",
        "Background_InitTextures()\n",
        "Sprite_InitTextures()\n",
        "Font_InitTextures()\n",
        "IO Init\n",
        "Process Messages\n",
        "Splash!\n",
        "Start Frame\n",
        "Part Create Textures\n",
        "Debug Init Remote Interface\n",
        "VM Init\n",
        "Create Score Form\n",
        "Create Load Form\n",
        "Create Error Form\n",
        "Do The Work\n",
        "LoadGameData()\n",
        "initialise everything!\n",
        "Process Chunk: GEN8   ",
        "Process Chunk: OPTN   ",
        "Process Chunk: LANG   ",
        "Process Chunk: CODE   0\n",
        "Process Chunk: VARI   0\n",
        "Process Chunk: FUNC   0\n",
        "Process Chunk: SCPT   ",
        "Process Chunk: GLOB   4\n",
        "Process Chunk: STRG   ",
        "PrepareGame()\n",
        "Extension_Prepare() \n",
        "Code_Constant_Prepare() \n",
        "Script_Prepare() \n",
        "TimeLine_Prepare() \n",
        "Object_Prepare() \n",
        "Room_Prepare() \n",
        "Sound_Prepare() \n",
        "InitGraphics() \n",
        "Finished PrepareGame() \n",
        "Run_Start\n",
    });
    // The ordered list lets unlisted text pass between its entries, so this line is needed to rule
    // out a chunk the program did not recognise.
    EXPECT_EQ(r.out.find("unknown Chunk"), std::string::npos);
}

TEST_F(RunnerProgramTest, SoundChunksGoToTheSystemTheOptionsChoose)
{
    // The same sounds are written twice and only one option flag differs, so a change in the log
    // comes from that flag alone.
    for (const bool audioEngine : {true, false}) {
        SCOPED_TRACE(audioEngine);
        DataFile::Writer w;
        DataFile::HeaderSpec header;
        w.Gen8(header);
        DataFile::OptionsSpec options;
        // Or-ed in so that the default flags of the options stay set.
        if (audioEngine) options.flags |= 0x4;
        w.Optn(options);
        DataFile::Agrp(w, {"audiogroup_default"});
        DataFile::SoundSpec sound;
        sound.name = "sfx_tone";
        DataFile::Sond(w, {sound});
        DataFile::Audo(w, {{AudioFiles::WaveImage(AudioFiles::Tone(440, 0.1, 22050, 1, 0.5), 1, 22050)}});
        const std::string game = m_folder.File("sounds.win");
        ASSERT_TRUE(w.WriteFile(game));
        const ProgramResult r = RunProgram(RunnerProgramPath(), {"-game", game});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // "Sound_Prepare() " and "Finished PrepareGame() " appear in both lists; the lines before
        // them tell which sound system took the chunks.
        if (audioEngine)
            ExpectInOrder(r.out, {"AudioGroup_Load()\n", "Audio_Load()\n", "Audio_WAVs()\n", "Sound_Prepare() \n",
                                  "Finished PrepareGame() \n"});
        else
            ExpectInOrder(r.out, {"Sound_Init()\n", "Wave_Init()\n", "Sound_Prepare() \n", "Finished PrepareGame() \n"});
        EXPECT_EQ(r.out.find("AL Error"), std::string::npos) << r.out;
    }
}

TEST_F(RunnerProgramTest, HeadlessRunPrintsNothingAndEndsWithZero)
{
    const std::string log = m_folder.File("runner.log");
    // Small() writes the game while the argument list is being built, so the file exists before
    // the program starts.
    const ProgramResult r = RunProgram(RunnerProgramPath(), {"-headless", "-debugoutput", log, "-game", Small()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    // The log still goes to the "-debugoutput" file.
    std::ifstream in(log);
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration. The log can be read here because RunProgram returns only after the program has
    // ended.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ExpectInOrder(text, {"Kiwa Games Runner", "Get Resolution\n", "Do The Work\n", "Process Chunk: GEN8   ",
                         "Process Chunk: STRG   ", "Run_Start\n"});
}

TEST_F(RunnerProgramTest, MissingGameEndsWithOne)
{
    const std::string missing = m_folder.File("missing.win");
    // Both modes must give the same exit code. The two streams are joined for the search, since
    // this test does not care which of them carries the message.
    for (bool headless : {true, false}) {
        std::vector<std::string> args = {"-game", missing};
        if (headless) args.push_back("-headless");
        const ProgramResult r = RunProgram(RunnerProgramPath(), args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE((r.out + r.err).find("Unable to find game!!: " + missing), std::string::npos) << r.out << r.err;
    }
}

TEST_F(RunnerProgramTest, NoDataFileAndNoDisplayEndsWithAClearMessage)
{
    // A copy of the program with nothing beside it; no display to ask on.
    const std::string program = m_folder.File("loomwright-runner");
    // copy_file also copies the permissions, so the copy can be run. Running it from the empty
    // folder shows that the default data.win is looked for beside the program: the message names
    // that folder's path.
    fs::copy_file(RunnerProgramPath(), program);
    // env removes both display variables and then becomes the program, so the exit code is the
    // program's own. The full path to env is needed because RunProgram does not search PATH.
    const ProgramResult r = RunProgram("/usr/bin/env", {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", program});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("Unable to find game!!: " + m_folder.File("data.win")), std::string::npos) << r.out;
}

TEST_F(RunnerProgramTest, DataFileBesideTheProgramAndItsOptions)
{
    const std::string program = m_folder.File("loomwright-runner");
    fs::copy_file(RunnerProgramPath(), program);
    ASSERT_TRUE(DataFile::SmallGame().WriteFile(m_folder.File("data.win")));
    // Must lie beside the copied program under this exact name. The check below for the absent "No
    // INI File" line shows that it was found.
    m_folder.Write("options.ini", "[DEFAULT]\nDebug=1\n");
    const ProgramResult r = RunProgram(program, {});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ExpectInOrder(r.out, {"RunnerLoadGame: " + m_folder.File("data.win") + "\n",
                          "Checking if INIFile " + m_folder.File("options.ini") + " Exists\n", "Run_Start\n"});
    EXPECT_EQ(r.out.find("!!!!No INI File"), std::string::npos);

    // "-game" wins over the file beside the program.
    ScratchFolder other;
    // The data.win beside the program is still there, so both files could be loaded. The different
    // file name lets the log show which was read.
    ASSERT_TRUE(DataFile::SmallGame().WriteFile(other.File("other.win")));
    const ProgramResult o = RunProgram(program, {"-game", other.File("other.win")});
    EXPECT_NE(o.out.find("Reading File " + other.File("other.win")), std::string::npos);
}

TEST_F(RunnerProgramTest, DamagedFilesAreRefusedWithExitOne)
{
    // One sound image serves the first three cases; each takes its own copy, so no damage carries
    // over into the next.
    const std::vector<uint8_t> good = DataFile::SmallGame().Build();
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    // Keeps the first third of the bytes, so the lengths stored at the front promise more than the
    // file holds.
    cases.push_back({"truncated", {good.begin(), good.begin() + good.size() / 3}});
    cases.push_back({"bad FORM length", good});
    // The file opens with a four-byte tag and a four-byte length, so offset 4 is the length of the
    // outer FORM.
    DataFile_StoreU32(cases.back().bytes.data() + 4, 12345);
    cases.push_back({"chunk past the end", good});
    // The first inner chunk starts at offset 8 with its tag, which puts its length at offset 12.
    // The value is the largest positive signed 32-bit number, far past the end of this file.
    DataFile_StoreU32(cases.back().bytes.data() + 12, 0x7FFFFFFF);
    {
        // A language table whose counts outrun its chunk (found by the second pass).
        DataFile::Writer w;
        w.Gen8({});
        // Built through the writer instead of patched, so the damage lies in the chunk's contents
        // and not in the lengths around it.
        w.Raw("LANG", {0, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0, 0});
        cases.push_back({"language counts", w.Build()});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool headless : {true, false}) {
            const std::string path = m_folder.File("damaged.win");
            // The same path is overwritten on each pass, so the write is checked: a failed one
            // would leave the previous case's bytes to be tested.
            ASSERT_TRUE(DataFile::WriteBytes(path, c.bytes));
            std::vector<std::string> args = {"-game", path};
            if (headless) args.push_back("-headless");
            const ProgramResult r = RunProgram(RunnerProgramPath(), args);
            EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
            // A headless run prints nothing to its output, so there the message must come through
            // the error stream; otherwise it is looked for in the output.
            EXPECT_NE((headless ? r.err : r.out).find("The game data file is damaged: "), std::string::npos)
                << r.out << r.err;
            // The refusal has to come before the game starts. This check has weight in the pass
            // with a window, as a headless run's output is empty anyway.
            EXPECT_EQ(r.out.find("Run_Start"), std::string::npos);
        }
    }
}

} // namespace RunnerProgramTests
