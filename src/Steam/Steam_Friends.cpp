/*
 * Keeps two flags that Steam's callbacks set, the overlay being up and a screenshot being asked
 * for, and passes user names and screenshots between the game and Steam. Making a callback object
 * registers it with the library and destroying it unregisters it, so the Init functions need the
 * entry points loaded and the Shutdown functions must run before those are cleared. The flags
 * change while the library runs its callbacks and are read later by polling.
 */
#include "Steam/Steam_Friends.h"

#include "Steam/Steam_Cloud.h"
#include "Steam/Steam_Main.h"

#include <memory>

namespace {

// The callback captures this, so the object stays at one address behind s_friends.
struct CSteamFriendsCallbacks {
    bool overlayActive = false;
    SteamCallback<GameOverlayActivated_t> overlay{STEAM_CALLBACK_OVERLAY_ACTIVATED, [this](GameOverlayActivated_t& r) {
                                                      overlayActive = r.active != 0;
                                                      Steam_Log(overlayActive ? "Steam overlay now active\n"
                                                                              : "Steam overlay now inactive\n");
                                                  }};
};

struct ScreenshotCallbacks {
    bool requested = false;
    SteamCallback<ScreenshotRequested_t> request{STEAM_CALLBACK_SCREENSHOT_REQUESTED,
                                                 [this](ScreenshotRequested_t&) { requested = true; }};
};

std::unique_ptr<CSteamFriendsCallbacks> s_friends;
std::unique_ptr<ScreenshotCallbacks> s_screenshots;

} // namespace

void Steam_Friends_Init()
{
    s_friends = std::make_unique<CSteamFriendsCallbacks>();
}

void Steam_Friends_Shutdown()
{
    s_friends.reset();
}

void Steam_Screenshots_Init()
{
    s_screenshots = std::make_unique<ScreenshotCallbacks>();
    // Hooking makes Steam send a request instead of taking the shot itself, so the callback is
    // registered first.
    if (g_steam.context.screenshots) g_steam.context.screenshots->HookScreenshots(true);
}

void Steam_Screenshots_Shutdown()
{
    s_screenshots.reset();
}

bool Steam_OverlayActive()
{
    return s_friends && s_friends->overlayActive;
}

bool Steam_TakeScreenshotRequest()
{
    // Several requests since the last take count as one.
    if (!s_screenshots || !s_screenshots->requested) return false;
    s_screenshots->requested = false;
    return true;
}

const char* Steam_OverlayPage(int32_t kind)
{
    static const char* const kPages[] = {"Friends", "Community", "Players", "Settings", "OfficialGameGroup",
                                         "Achievements"};
    return kind >= 0 && kind < 6 ? kPages[kind] : nullptr;
}

int32_t Steam_RequestPersonaName(uint64_t user)
{
    ISteamFriends* friends = g_steam.context.friends;
    // True means Steam must still fetch the user; false means the name is at hand.
    if (friends->RequestUserInformation(user, true)) return Steam_TakeRequestId();
    const int32_t id = Steam_TakeRequestId();
    const char* name = friends->GetFriendPersonaName(user);
    // The user id goes in as an Int64, since a double holds just 53 bits exactly.
    SteamEvent("user_persona_name")
        .Real("id", id)
        .Text("persona_name", name)
        .Int64("steamid", int64_t(user))
        .Raise();
    return id;
}

double Steam_SendScreenshot(const char* name, int32_t width, int32_t height)
{
    const std::string path = Steam_FindLocalFile(name);
    if (path.empty()) {
        Steam_Log("steam_send_screenshot: failed to find file %s\n", name);
        return -1;
    }
    return g_steam.context.screenshots->AddScreenshotToLibrary(path.c_str(), nullptr, width, height);
}
