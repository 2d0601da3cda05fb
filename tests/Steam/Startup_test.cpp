// Steam's start-up over the fake client library: the app id file, the
// interfaces asked for in order, the sub-modules started, a start-up that
// fails, a second start-up, the library's warnings printed as text, and the
// shutdown that leaves nothing registered in the library.
#include "SteamTestSupport.h"

#include <fstream>
#include <sstream>

namespace StartupTests {

std::string ReadFile(const std::string& path)
{
    // A file that cannot be opened gives an empty text, so a missing file fails the comparison
    // instead of passing unnoticed.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(SteamTest, APositiveAppIdWritesItsFileAndStartsSteam)
{
    Start(480);
    EXPECT_TRUE(g_bSteamInitialised);
    EXPECT_EQ(ReadFile(m_root + "/game/steam_appid.txt"), "480");
    // The whole start-up log is compared, so a line added, removed or moved during start-up has to
    // be changed here too. The message ending in "true" prints no newline, which is why
    // "Steam_Init" follows it directly.
    EXPECT_EQ(Log(), "steamfile:" + m_root + "/game/steam_appid.txt\nSteam_Init\n"
                     "Steam - SteamAPI_InitSafe\n"
                     "Steam - SteamClient()->SetWarningMessageHook()\n"
                     "Steam - Steam_UserStats_Init()\nSteam - Steam_RemoteStorage_Init()\n"
                     "Steam - Steam_Screenshots_Init()\nSteam - Steam_Friends_Init()\nSteam - Steam_UGC_Init()\n"
                     "Logged in steam user id 22202\nFound 0 subscribed items\n"
                     "g_bSteamInitialised being set to trueSteam_Init\nLoadSteamLib and _steamInit both ok\n");
    // Reading the log empties it, so one copy is kept for all the searches below.
    const std::string calls = FakeLog();
    // Every interface, in order; the utils interface with the pipe alone.
    const char* const versions[] = {"1, 2, SteamUser018", "1, 2, SteamFriends015", "0, 2, SteamUtils007",
                                    "1, 2, STEAMUGC_INTERFACE_VERSION007", "1, 2, STEAMVIDEO_INTERFACE_V001"};
    size_t at = 0;
    for (const char* v : versions) {
        // Each search begins where the previous match was found, so an interface asked for too
        // early is not found. After one miss the position is npos and the remaining searches miss
        // as well.
        at = calls.find(std::string("GetInterface(") + v + ")", at);
        EXPECT_NE(at, std::string::npos) << v << "\n" << calls;
    }
    // The closing parentheses matter: "SteamAPI_InitSafe()", which is called, does not contain
    // this text.
    EXPECT_EQ(calls.find("SteamAPI_Init()"), std::string::npos) << "looked up, never called";
    EXPECT_NE(calls.find("RequestCurrentStats()"), std::string::npos);
    EXPECT_NE(calls.find("HookScreenshots(1)"), std::string::npos);
    EXPECT_EQ(Call("steam_initialised"), "1");

    // A second start does no more than print one line; none of the start-up messages appear again.
    Steam_Init();
    EXPECT_EQ(Log(), "Steam already initialised\n");
}

TEST_F(SteamTest, ANegativeAppIdWritesNoFile)
{
    // The sign only suppresses the file. Steam still starts, with the id 480.
    Start(-480);
    EXPECT_TRUE(g_bSteamInitialised);
    EXPECT_FALSE(std::filesystem::exists(m_root + "/game/steam_appid.txt"));
    // rfind with position 0 tests how the log begins; the rest of it is not compared.
    EXPECT_EQ(Log().rfind("Steam being initialised with appId 480\nSteam_Init\n", 0), 0u);
}

TEST_F(SteamTest, AppIdZeroLeavesSteamOffSilently)
{
    // With id 0 even the library's own log stays empty, so nothing is called in it.
    Start(0);
    EXPECT_FALSE(g_bSteamInitialised);
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(FakeLog(), "");
    EXPECT_FALSE(std::filesystem::exists(m_root + "/game/steam_appid.txt"));
    EXPECT_EQ(Call("steam_initialised"), "0");
}

TEST_F(SteamTest, ALibraryThatWillNotStartLeavesSteamOffForTheRun)
{
    Set("init", "0");
    Start(480);
    EXPECT_FALSE(g_bSteamInitialised);
    EXPECT_NE(Log().find("SteamInit failed: "), std::string::npos);
    EXPECT_EQ(g_steam.library, nullptr) << "the library is let go";
    // A failed start counts as the one attempt. The second call reports Steam as already
    // initialised although g_bSteamInitialised is still false.
    Steam_Init();
    EXPECT_EQ(Log(), "Steam already initialised\n");
    EXPECT_EQ(Call("steam_initialised"), "0");
    EXPECT_EQ(Call("steam_get_persona_name"), "\"\"");
}

TEST_F(SteamTest, TheFailureTextsOfAStartThatFails)
{
    Set("init", "0");
    // Steam_Init is called directly, without registering the built-ins, so the log holds its
    // messages alone. The negative id keeps the app id file's path out of the expected text.
    g_GameHeader.steamAppId = -480;
    Steam_Init();
    EXPECT_EQ(Log(), "Steam being initialised with appId 480\nSteam_Init\nSteam - SteamAPI_InitSafe\n"
                     "SteamAPI_InitSafe() failed\nSteam_Init\n"
                     "SteamInit failed: Steam must be running to play this game (SteamAPI_InitSafe() failed)\n");
}

// A missing interface does not stop the start-up.
TEST_F(SteamTest, AMissingInterfaceStopsOnlyTheInterfaceRequests)
{
    // Interfaces are requested in a fixed order and the requests end at the first one missing.
    // Utils comes before this one and is set; user stats and UGC come after it and stay null.
    Set("missing_interface", "SteamMatchMaking009");
    Start(480);
    EXPECT_TRUE(g_bSteamInitialised);
    EXPECT_NE(g_steam.context.utils, nullptr);
    EXPECT_EQ(g_steam.context.userStats, nullptr);
    EXPECT_EQ(g_steam.context.ugc, nullptr);
    EXPECT_NE(Log().find("SteamUGC is NULL, stopping init\n"), std::string::npos);
    // What needs a missing interface answers as without Steam.
    EXPECT_EQ(Call("steam_reset_all_stats"), "0");
    // The answer here is -1, while the same built-in answers 0 when the interface exists but the
    // stats have not arrived.
    EXPECT_EQ(Call("steam_set_achievement", {"WIN"}), "-1");
    EXPECT_EQ(Call("steam_ugc_num_subscribed_items"), "-1");
    EXPECT_EQ(Call("steam_ugc_create_query_all", {0, 0, 1}), "i64 -1");
    EXPECT_EQ(Call("steam_file_read", {"a"}), "\"\"");
    EXPECT_EQ(Call("steam_get_app_id"), "480");
    Raise(STEAM_CALLBACK_ITEM_INSTALLED, ItemInstalled_t{480, 21});
    EXPECT_EQ(Step().size(), 1u) << "the event, without a folder to add";
}

// The warning is printed as it stands: its % signs are not a format.
TEST_F(SteamTest, TheLibrarysWarningsArePrintedAsText)
{
    Set("warning", "100% of %s and %n\n");
    Start(480);
    // Start-up output is dropped first, so the warning has to come from the step that follows.
    Log();
    Step();
    EXPECT_EQ(Log().rfind("100% of %s and %n\n", 0), 0u);
}

TEST_F(SteamTest, ShutdownUnregistersEverythingAndUnloads)
{
    Start(480);
    // No step follows, so the search for this leaderboard is still waiting for its result when
    // shutdown begins. Shutdown must unregister that too.
    Call("steam_download_scores", {"never found", 0, 10});
    FakeLog();
    // TearDown shuts Steam down once more, so a second shutdown has to be harmless.
    Steam_Shutdown();
    EXPECT_FALSE(g_bSteamInitialised);
    const std::string calls = FakeLog();
    EXPECT_NE(calls.find("SteamAPI_Shutdown()"), std::string::npos);
    EXPECT_EQ(calls.find("still registered"), std::string::npos) << calls;
    EXPECT_EQ(g_steam.library, nullptr);
    EXPECT_EQ(Call("steam_initialised"), "0");
}

} // namespace StartupTests
