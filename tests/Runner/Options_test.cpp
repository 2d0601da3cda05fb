// Command-line tokens and options, "options.ini", and both layouts of the
// options chunk.
#include "Base/Error.h"
#include "DataFile/DataFileWriter.h"
#include "IO/IO_Window.h"
#include "Runner/Runner_Header.h"
#include "RunnerTestSupport.h"
#include "IO/IO_IniFile.h"

#include <gtest/gtest.h>

namespace OptionsTests {

// Drives the runner's three sources of options and checks what they leave in g_RunnerOptions:
// token lists through Runner_ParseCommandLine, ini text through Options_ReadIni, and an options
// chunk that LoadOptions builds in memory and feeds to the loader. The chunk tests also look at
// the window settings and the error reporter, which take values from the options. All of this is
// global state, so the fixture resets it before each test, and a test that runs several cases in
// its body resets it again between them. Order matters where sources meet: the command line is
// parsed before the ini text is read.
class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetRunnerState();
        g_headless = true;
    }
};

using Tokens = std::vector<std::string>;

TEST_F(OptionsTest, TokenRules)
{
    struct Case {
        const char* line;
        Tokens tokens;
    };
    // Quotes are dropped and hold blanks together without ending a token, so a"b c"d is the one
    // token "ab cd". A quoted nothing is still a token, while an empty line gives none. Tab and
    // byte 1 separate tokens as a space does, and the bytes of UTF-8 characters pass through
    // unchanged.
    const Case cases[] = {
        {"-game data.win", {"-game", "data.win"}},
        {"  -game   \"My Games/a b.win\"  ", {"-game", "My Games/a b.win"}},
        {"\"\"", {""}},
        {"a\"b c\"d e", {"ab cd", "e"}},
        {"x\ty\x01z", {"x", "y", "z"}},
        {"\xe6\x8e\x98 \"\xe5\x89\x8a\"", {"\xe6\x8e\x98", "\xe5\x89\x8a"}},
        {"", {}},
        {"-a \"unterminated quote", {"-a", "unterminated quote"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Runner_SplitCommandLine(c.line), c.tokens) << c.line;

    std::string token;
    const std::string longLine(5000, 'x');
    // The returned position is past all 5000 characters although the token is cut to the limit.
    // Were it the place of the cut, the rest of the word would come back as further tokens.
    EXPECT_EQ(Runner_NextToken(longLine, 0, token), longLine.size());
    EXPECT_EQ(token.size(), RUNNER_MAX_TOKEN_LENGTH);

    std::string many;
    for (int i = 0; i < 150; ++i) many += "t ";
    EXPECT_EQ(Runner_SplitCommandLine(many).size(), RUNNER_MAX_TOKENS);
}

TEST_F(OptionsTest, CommandLineOptions)
{
    std::string path;
    // The 20 tokens include the values options take: one after "-game" or "-sleepmargin", two
    // after "-profiledump". The values and the unrecognised last word are all kept in o.tokens,
    // which is why its size is 20.
    Runner_ParseCommandLine({"-trace", "-noaudio", "-inawindow", "-game", "g.win", "-exit", "back.win", "-record",
                             "in.rec", "-profiledump", "prof.txt", "25", "-sleepmargin", "4", "-multivb",
                             "-audiodebug", "-headless", "-manualvsync", "lwplayer://level/3/", "unknown"},
                            path);
    // A reference to the global, not a copy, so the checks after the second parse below see the
    // new values through it.
    const RunnerOptions& o = g_RunnerOptions;
    EXPECT_EQ(path, "g.win");
    EXPECT_TRUE(o.trace);
    EXPECT_FALSE(o.audio);
    EXPECT_TRUE(o.inAWindow);
    EXPECT_EQ(o.exitPath, "back.win");
    EXPECT_TRUE(o.recordInput);
    EXPECT_EQ(o.inputFile, "in.rec");
    EXPECT_EQ(o.profileDumpFile, "prof.txt");
    EXPECT_EQ(o.profileDumpCount, 25);
    EXPECT_EQ(o.sleepMargin, 4);
    EXPECT_TRUE(o.sleepMarginGiven);
    EXPECT_EQ(o.vertexBufferMethod, 1);
    EXPECT_EQ(o.consoleDebugBits, 0x10);
    EXPECT_TRUE(o.headless);
    EXPECT_TRUE(o.manualVsync);
    EXPECT_EQ(o.playerLaunchArgs, "level/3");
    EXPECT_EQ(o.tokens.size(), 20u);
    EXPECT_EQ(o.tokens.back(), "unknown");

    // A second parse resets the per-pass switches.
    Runner_ParseCommandLine({"-playback", "in.rec"}, path);
    // The first parse had "-noaudio", "-inawindow" and "-record"; this one names none of them, so
    // each goes back to its starting value instead of adding up over parses.
    EXPECT_TRUE(o.audio);
    EXPECT_FALSE(o.inAWindow);
    EXPECT_FALSE(o.recordInput);
    EXPECT_TRUE(o.playbackInput);
}

// Values an option cannot take are refused and leave the option as it was;
// a sleep margin below 0 counts as 0.
TEST_F(OptionsTest, RefusedValuesLeaveTheirOptionsAsTheyWere)
{
    // A refused sleep margin leaves 10 and sleepMarginGiven false, while -99999 is accepted,
    // stored as 0 and marked as given. The two profile fields stand or fall together: a count that
    // is not a number of at least 1 discards the file name too.
    const struct {
        Tokens tokens;
        int32_t sleepMargin;
        bool sleepMarginGiven;
        const char* profileDumpFile;
        int32_t profileDumpCount;
    } kCases[] = {
        {{"-sleepmargin", "abc"}, 10, false, "", 0},
        {{"-sleepmargin", "4ms"}, 10, false, "", 0},
        {{"-sleepmargin", "99999999999"}, 10, false, "", 0},
        {{"-sleepmargin", "-99999"}, 0, true, "", 0},
        {{"-sleepmargin", "0"}, 0, true, "", 0},
        {{"-profiledump", "prof.txt", "abc"}, 10, false, "", 0},
        {{"-profiledump", "prof.txt", "0"}, 10, false, "", 0},
        {{"-profiledump", "prof.txt", "-5"}, 10, false, "", 0},
        {{"-profiledump", "prof.txt", "1"}, 10, false, "prof.txt", 1},
    };
    for (const auto& c : kCases) {
        // Without this, the 0 and the given mark left by "-99999" would still be there when the
        // later rows expect 10 and false.
        ResetRunnerState();
        std::string path;
        Runner_ParseCommandLine(c.tokens, path);
        const RunnerOptions& o = g_RunnerOptions;
        const std::string line = c.tokens[0] + " " + c.tokens.back();
        EXPECT_EQ(o.sleepMargin, c.sleepMargin) << line;
        EXPECT_EQ(o.sleepMarginGiven, c.sleepMarginGiven) << line;
        EXPECT_EQ(o.profileDumpFile, c.profileDumpFile) << line;
        EXPECT_EQ(o.profileDumpCount, c.profileDumpCount) << line;
    }
}

TEST_F(OptionsTest, DebugOnlyWithoutAKnownDataPath)
{
    std::string path;
    // The path is read as well as written: "-debug" counts while it is still empty. The cases
    // below fill it by an earlier "-game" on the same line, and by the caller before the parse.
    Runner_ParseCommandLine({"-debug"}, path);
    EXPECT_TRUE(g_RunnerOptions.debugMode);
    EXPECT_EQ(g_RunnerOptions.consoleDebugBits, 2);

    path.clear();
    Runner_ParseCommandLine({"-game", "x.win", "-debug"}, path);
    // The previous parse left debugMode true, so false here also shows that a parse starts it
    // afresh.
    EXPECT_FALSE(g_RunnerOptions.debugMode);

    path = "/opt/game/data.win"; // found beside the program
    Runner_ParseCommandLine({"-debug"}, path);
    EXPECT_FALSE(g_RunnerOptions.debugMode);
}

TEST_F(OptionsTest, ValueAtTheEndIsEmptyAndLaunchArgsShortForm)
{
    std::string path = "kept.win";
    Runner_ParseCommandLine({"lwplayer:abc", "-game"}, path);
    // An option whose value is missing takes an empty one. The path the caller had is overwritten,
    // not kept.
    EXPECT_EQ(path, "");
    EXPECT_EQ(g_RunnerOptions.playerLaunchArgs, "abc");
}

TEST_F(OptionsTest, NoErrorsLastsUntilTheOptionDefaults)
{
    std::string path;
    Runner_ParseCommandLine({"-noerrors"}, path);
    EXPECT_FALSE(g_RunnerOptions.showErrors);
    Options_SetDefaults();
    EXPECT_TRUE(g_RunnerOptions.showErrors);
}

TEST_F(OptionsTest, OptionsIni)
{
    // Quoted values and comments after a value read as the games' ini files read them.
    IniFile ini;
    // Both kinds of quote are stripped, and text after ";" or "#" is not part of the value.
    // SleepMargin=-5 becomes 0, as a negative margin does on the command line.
    ini.OpenFromString("; comment\n[Windows]\nSleepMargin=-5\nVertexBufferMethod=\"2\"\nAlternateSyncMethod=1 ; on\n"
                       "CreateTexturesOnDemand='1'\n[DEFAULT]\nOrientPortrait=\"0\" # off\nDebug=1\nTrace=0\n");
    Options_ReadIni(ini);
    const RunnerOptions& o = g_RunnerOptions;
    EXPECT_EQ(o.sleepMargin, 0);
    EXPECT_EQ(o.vertexBufferMethod, 2);
    EXPECT_TRUE(o.manualVsync);
    EXPECT_TRUE(o.createTexturesOnDemand);
    EXPECT_FALSE(o.orientPortrait);
    // OrientLandscape is not in the text, so it stays true while its neighbour is turned off.
    EXPECT_TRUE(o.orientLandscape);
    EXPECT_TRUE(o.debugMode);
    EXPECT_EQ(o.consoleDebugBits, 2);
    EXPECT_FALSE(o.trace);
}

TEST_F(OptionsTest, CommandLineWinsOverOptionsIni)
{
    std::string path;
    // The two options given here must survive the read below: 3 against the file's 20, and method
    // 1 from "-multivb" against the file's 2.
    Runner_ParseCommandLine({"-sleepmargin", "3", "-multivb"}, path);
    IniFile ini;
    ini.OpenFromString("[Windows]\nSleepMargin=20\nVertexBufferMethod=2\nVertexBufferMethod2=0\n");
    Options_ReadIni(ini);
    EXPECT_EQ(g_RunnerOptions.sleepMargin, 3);
    EXPECT_EQ(g_RunnerOptions.vertexBufferMethod, 1);

    // Values outside 0..2 change nothing; text that is not a number reads as 0.
    ResetRunnerState();
    // Set by hand so that the result can be told apart: a 7 clamped to the range would give 2, and
    // one read as nothing would give 0.
    g_RunnerOptions.vertexBufferMethod = 1;
    ini = IniFile{};
    ini.OpenFromString("[Windows]\nVertexBufferMethod=7\nSleepMargin=abc\n");
    Options_ReadIni(ini);
    EXPECT_EQ(g_RunnerOptions.vertexBufferMethod, 1);
    // The ini reader differs from the command line here, which refuses "abc" and keeps the margin
    // it had.
    EXPECT_EQ(g_RunnerOptions.sleepMargin, 0);
}

// Reads a file holding one options chunk.
bool LoadOptions(const DataFile::OptionsSpec& spec, std::vector<uint8_t>& block, uint8_t bytecode = 16)
{
    // The header chunk carries the bytecode version, on which the reading of the old options
    // layout depends. The finished bytes go into the caller's vector, so they outlive this call.
    DataFile::Writer w;
    DataFile::HeaderSpec h;
    h.bytecodeVersion = bytecode;
    w.Gen8(h);
    w.Optn(spec);
    block = w.Build();
    // The block is scanned first and its chunks are loaded only when the scan passes; a false from
    // either step is reported alike.
    if (!PreScanBlock(block)) return false;
    return GameDataChunks(block.data(), uint32_t(block.size()));
}

TEST_F(OptionsTest, OptionsChunkInBothLayouts)
{
    for (bool newLayout : {true, false}) {
        SCOPED_TRACE(newLayout ? "new layout" : "old layout");
        ResetRunnerState();
        DataFile::OptionsSpec spec;
        spec.newLayout = newLayout;
        spec.flags = OPTION_FULLSCREEN | OPTION_USE_AUDIO_ENGINE | OPTION_CHANGE_DISPLAY_MODE | 0x800000;
        spec.scale = 50;
        spec.windowColour = 0x123456;
        spec.colourDepth = 2;
        spec.resolution = 3;
        spec.frequency = 4;
        spec.value36 = 7;
        spec.value40 = 8;
        spec.storedText = "stored";
        // 9 has to come out as 1: a value other than 0 is reduced to 1. A field that was never
        // loaded would show its default, 255.
        spec.zeroOrOne = 9;
        // The constants keep their order in both lists, and the first two also set the game's
        // version to 3 and 14.
        spec.constants = {{"VersionMajor", "3"}, {"VersionMinor", "14"}, {"Speed", "2.5"}};
        std::vector<uint8_t> block;
        ASSERT_TRUE(LoadOptions(spec, block)) << DataFile_DamageReason();
        const RunnerOptions& o = g_RunnerOptions;
        // Bits not given are cleared (including the ones whose default is 1).
        EXPECT_EQ(o.flags & 0xFFFFFF, uint32_t(OPTION_FULLSCREEN | OPTION_USE_AUDIO_ENGINE |
                                               OPTION_CHANGE_DISPLAY_MODE | 0x800000));
        EXPECT_EQ(o.scale, 50u);
        EXPECT_EQ(o.windowColour, 0x123456u);
        EXPECT_EQ(o.colourDepth, 2);
        EXPECT_EQ(o.resolution, 3);
        EXPECT_EQ(o.frequency, 4);
        EXPECT_EQ(o.storedValue1, 7);
        EXPECT_EQ(o.storedValue2, 8);
        EXPECT_EQ(o.storedText, "stored");
        EXPECT_EQ(o.zeroOrOne, 1);
        EXPECT_EQ(o.constantNames, (std::vector<std::string>{"VersionMajor", "VersionMinor", "Speed"}));
        EXPECT_EQ(o.constantValues, (std::vector<std::string>{"3", "14", "2.5"}));
        EXPECT_EQ(o.gameVersionMajor, 3);
        EXPECT_EQ(o.gameVersionMinor, 14);
        // The window takes the cursor and Alt+Enter options (both off here) and the colour.
        EXPECT_FALSE(g_windowState.settings.showCursorOption);
        EXPECT_FALSE(g_windowState.settings.altEnterOption);
        EXPECT_EQ(Window_GetColour(), 0x123456u);
    }
}

// Option 0x200000 (either layout) makes every reported error fatal.
TEST_F(OptionsTest, EveryErrorFatalReachesTheErrorReporter)
{
    for (bool newLayout : {true, false}) {
        for (uint32_t flags : {uint32_t(OPTION_EVERY_ERROR_FATAL), 0u}) {
            SCOPED_TRACE(newLayout ? "new layout" : "old layout");
            // The fatal case runs first, so without a reset its true could leak into the case with
            // flags 0.
            ResetRunnerState();
            DataFile::OptionsSpec spec;
            spec.newLayout = newLayout;
            spec.flags = flags;
            std::vector<uint8_t> block;
            ASSERT_TRUE(LoadOptions(spec, block)) << DataFile_DamageReason();
            EXPECT_EQ(g_error.everyErrorFatal, flags != 0);
        }
    }
}

TEST_F(OptionsTest, OptionsChunkDefaultsAndRefusal)
{
    // Version 3 of the new layout is refused: everything keeps its default.
    DataFile::OptionsSpec spec;
    // The refusal covers the options alone: the load as a whole still succeeds. Flags 0 and scale
    // 1 differ from the defaults, so reading them by mistake would show.
    spec.layoutVersion = 3;
    spec.flags = 0;
    spec.scale = 1;
    std::vector<uint8_t> block;
    // Put to the opposite of the defaults first, so that the checks below pass only if the load
    // itself hands the defaults to the window.
    g_windowState.settings.showCursorOption = g_windowState.settings.altEnterOption = false;
    Window_SetColour(0);
    ASSERT_TRUE(LoadOptions(spec, block));
    const RunnerOptions& o = g_RunnerOptions;
    EXPECT_EQ(o.scale, 100u);
    EXPECT_EQ(o.windowColour, 0xFFFFFFu);
    EXPECT_EQ(o.zeroOrOne, 255);
    EXPECT_TRUE(o.flags & OPTION_SHOW_CURSOR);
    EXPECT_TRUE(o.flags & OPTION_ALT_ENTER_FULLSCREEN);
    EXPECT_FALSE(o.flags & OPTION_FREEZE_WHEN_INACTIVE);
    EXPECT_TRUE(g_windowState.settings.showCursorOption);
    EXPECT_TRUE(g_windowState.settings.altEnterOption);
    EXPECT_EQ(Window_GetColour(), 0xFFFFFFu);

    // The old layout reads the version-5 word only from bytecode 5 on, and
    // never changes the R-tree switch.
    ResetRunnerState();
    // Turned on beforehand because the chunk does not give this bit, and bits not given are
    // otherwise cleared.
    g_RunnerOptions.flags |= OPTION_COLLISION_RTREE;
    DataFile::OptionsSpec old;
    old.newLayout = false;
    old.flags = 0x800000;
    ASSERT_TRUE(LoadOptions(old, block, 4));
    EXPECT_FALSE(g_RunnerOptions.flags & OPTION_VERSION5_VALUE);
    EXPECT_TRUE(g_RunnerOptions.flags & OPTION_COLLISION_RTREE);

    // "-inawindow" forces the full-screen value off.
    ResetRunnerState();
    g_RunnerOptions.inAWindow = true;
    DataFile::OptionsSpec full;
    full.flags |= OPTION_FULLSCREEN;
    ASSERT_TRUE(LoadOptions(full, block));
    EXPECT_FALSE(g_RunnerOptions.flags & OPTION_FULLSCREEN);
}

} // namespace OptionsTests
