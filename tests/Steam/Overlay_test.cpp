// The overlay, the screenshot hook, the user's names and ids and the app's
// languages over the fake client library, and the persona-name event.
#include "SteamTestSupport.h"

#include <fstream>

namespace OverlayTests {

// Each test starts from empty logs, so the texts it compares hold only what its own calls caused.
class SteamOverlay : public SteamTest {
protected:
    void StartLogged()
    {
        Start(480);
        // This step delivers the callbacks that start-up left pending. Without it their output
        // would turn up in the first log a test compares.
        Step();
        Log();
        FakeLog();
    }
};

TEST_F(SteamOverlay, TheOverlayOpensOnItsSixPages)
{
    StartLogged();
    struct Case {
        std::vector<SteamArg> args;
        const char* answer;
        const char* call;
    };
    // 0 and 5 are the ends of the accepted range. 6 and -1 lie just outside it and must answer 0
    // without reaching the library.
    const Case cases[] = {
        {{0}, "1", "ActivateGameOverlay(Friends)\n"},
        {{5}, "1", "ActivateGameOverlay(Achievements)\n"},
        {{6}, "0", ""},
        {{-1}, "0", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Call("steam_activate_overlay", c.args), c.answer);
        EXPECT_EQ(FakeLog(), c.call);
    }
    EXPECT_EQ(Call("steam_activate_overlay_browser", {"https://example.org"}), "1");
    // The id goes in as a 64-bit integer because a real cannot hold it: the nearest double is
    // 76561197960287936, five too high.
    EXPECT_EQ(Call("steam_activate_overlay_user", {"steamid", SteamArg::Int64(76561197960287931LL)}), "1");
    EXPECT_EQ(Call("steam_activate_overlay_store", {480}), "1");
    EXPECT_EQ(FakeLog(), "ActivateGameOverlayToWebPage(https://example.org)\n"
                         "ActivateGameOverlayToUser(steamid, 76561197960287931)\nActivateGameOverlayToStore(480, 0)\n");
    EXPECT_EQ(Call("steam_is_overlay_enabled"), "1");
    EXPECT_EQ(Call("steam_is_overlay_activated"), "0");
    // Raising only queues the callback. The state changes when the next step delivers it.
    Raise(STEAM_CALLBACK_OVERLAY_ACTIVATED, GameOverlayActivated_t{1});
    Step();
    EXPECT_EQ(Call("steam_is_overlay_activated"), "1");
    Raise(STEAM_CALLBACK_OVERLAY_ACTIVATED, GameOverlayActivated_t{0});
    Step();
    EXPECT_EQ(Call("steam_is_overlay_activated"), "0");
    EXPECT_EQ(Log(), "Steam overlay now active\nSteam overlay now inactive\n");
}

TEST_F(SteamOverlay, ScreenshotRequestsAreSeenOnceAndScreenshotsSent)
{
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before the built-in looks for it under the save folder.
    std::ofstream(m_root + "/save/shot.png") << "png";
    StartLogged();
    Raise(STEAM_CALLBACK_SCREENSHOT_REQUESTED, ScreenshotRequested_t{});
    Raise(STEAM_CALLBACK_SCREENSHOT_REQUESTED, ScreenshotRequested_t{});
    // Both requests are still queued, so the flag is not set yet. After the step they count as
    // one, and reading the flag clears it.
    EXPECT_EQ(Call("steam_is_screenshot_requested"), "0");
    Step();
    EXPECT_EQ(Call("steam_is_screenshot_requested"), "1");
    EXPECT_EQ(Call("steam_is_screenshot_requested"), "0");
    // Read as a signed 32-bit number, this handle would come out as -1294967296.
    EXPECT_EQ(Call("steam_send_screenshot", {"shot.png", 640, 480}), "3000000000") << "an unsigned handle";
    EXPECT_EQ(FakeLog(), "AddScreenshotToLibrary(" + m_root + "/save/shot.png, 640, 480)\n");
    EXPECT_EQ(Call("steam_send_screenshot", {"none.png", 640, 480}), "-1");
    EXPECT_EQ(Log(), "steam_send_screenshot: failed to find file none.png\n");
}

TEST_F(SteamOverlay, TheUserAndTheAppAnswer)
{
    // The account id is the low 32 bits of this id: 0xABCDEF01 is 2882400001. A signed conversion
    // would give -1412567295.
    Set("steam_id", "0x01100001ABCDEF01");
    Set("persona", "Digger");
    StartLogged();
    EXPECT_EQ(Call("steam_get_persona_name"), "\"Digger\"");
    EXPECT_EQ(Call("steam_is_user_logged_on"), "1");
    EXPECT_EQ(Call("steam_get_user_steam_id"), "i64 76561200842665729");
    EXPECT_EQ(Call("steam_get_user_account_id"), "2882400001") << "above 2,147,483,647";
    EXPECT_EQ(Call("steam_get_app_id"), "480");
    EXPECT_EQ(Call("steam_current_game_language", {0}), "\"english\"");
    EXPECT_EQ(Call("steam_available_languages", {0}), "\"english,german\"");
}

TEST_F(SteamOverlay, APersonaNameAtHandRaisesItsEvent)
{
    Set("friend.5", "Ann");
    StartLogged();
    // Two requests for the same user are not merged: each gets its own id and its own event,
    // raised in call order at the next step, after the caller has the id.
    const std::string first = Call("steam_get_user_persona_name", {SteamArg::Int64(5)});
    const std::string second = Call("steam_get_user_persona_name", {SteamArg::Int64(5)});
    EXPECT_NE(first, second);
    const std::vector<std::string> events = Step();
    const std::vector<std::string> expected = {
        "69: event_type=\"user_persona_name\" id=" + first + " persona_name=\"Ann\" steamid=i64 5",
        "69: event_type=\"user_persona_name\" id=" + second + " persona_name=\"Ann\" steamid=i64 5",
    };
    EXPECT_EQ(events, expected);
    // A name being fetched answers an id and no event.
    Set("name_pending", "1");
    EXPECT_NE(Call("steam_get_user_persona_name", {SteamArg::Int64(6)}), second);
    EXPECT_TRUE(Step().empty());
}

} // namespace OverlayTests
