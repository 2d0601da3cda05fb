/*
 * Lets scripts reach Steam: each name in the table at the end leads to a small routine that turns
 * script arguments into a Steamworks call or a call to the Steam helpers. SteamBuiltin runs first
 * and checks the interface pointers, so the needs given in a table row must cover what its routine
 * dereferences. The state they share is g_bSteamInitialised and g_steam.context, looked at anew
 * when a script calls. Work that spans several calls, such as an item update or a workshop query,
 * is tied together by a 64-bit handle that the script carries from one call to the next.
 */
#include "Function/Function_Steam.h"

#include "Platform/Console.h"
#include "Code/Code_Function.h"
#include "Function/Function_Arguments.h"
#include "IO/IO_FileSystem.h"
#include "Support/Support_SaveArea.h"
#include "Steam/Steam_Cloud.h"
#include "Steam/Steam_Friends.h"
#include "Steam/Steam_Main.h"
#include "Steam/Steam_UserStats.h"
#include "Steam/Steam_Workshop.h"
#include "Support/Support_DsPool.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// The shape every Steam built-in shares: the neutral answer while Steam is
// not running or the interface the work calls was not given at start-up,
// then the argument count, then the work.

enum class Neutral { MinusOne, Zero, Empty, MinusOne64 };
// Names the interface that a routine dereferences without a test of its own. Routines registered
// with Nothing either use no interface directly or check the pointer themselves, as the overlay,
// persona name and reset routines do.
enum class Needs { Nothing, User, Friends, Apps, UserStats, RemoteStorage, Screenshots, UGC, UserAndUGC };

// Reads the pointers at call time, not at registration, so the table can be registered whether or
// not Steam supplied the interface.
bool Present(Needs needs)
{
    const SteamAPIContext& c = g_steam.context;
    switch (needs) {
    case Needs::Nothing: return true;
    case Needs::User: return c.user != nullptr;
    case Needs::Friends: return c.friends != nullptr;
    case Needs::Apps: return c.apps != nullptr;
    case Needs::UserStats: return c.userStats != nullptr;
    case Needs::RemoteStorage: return c.remoteStorage != nullptr;
    case Needs::Screenshots: return c.screenshots != nullptr;
    case Needs::UGC: return c.ugc != nullptr;
    // Needed by the user query, which takes the account id from the user interface before it calls
    // the UGC one.
    case Needs::UserAndUGC: return c.user != nullptr && c.ugc != nullptr;
    }
    // Reached only by a value outside the enumeration, since each enumerator returns above; such a
    // value counts as not present.
    return false;
}

// The template arguments are fixed at compile time, so each combination becomes a plain function
// that fits a table slot. Take steam_file_size, registered with -1, one argument and
// RemoteStorage: without that interface it answers -1, with it and no arguments it reports the
// count, and with one argument it runs the routine.
template <TRoutine routine, Neutral neutral, int reads, Needs needs>
BUILTIN_ROUTINE(SteamBuiltin)
{
    // Tested before the argument count, so without Steam even a call with too few arguments gets
    // the neutral answer and no error. g_bSteamInitialised comes first, so the interface pointers
    // are looked at only when Steam is up.
    if (!g_bSteamInitialised || !Present(needs)) {
        switch (neutral) {
        case Neutral::MinusOne: ValueMakeReal(result, -1); break;
        case Neutral::Zero: ValueMakeReal(result, 0); break;
        case Neutral::Empty: ValueMakeString(result, ""); break;
        // Used for routines that return 64-bit ids or handles, so that their result keeps the same
        // integer kind when Steam is absent.
        case Neutral::MinusOne64: ValueMakeInt64(result, -1); break;
        }
        return;
    }
    // A short call leaves the result unwritten by this wrapper. Routines may read arguments 0 to
    // reads - 1 without checking argc, so reads must be raised along with any new argument a
    // routine uses.
    if (argc < reads) {
        Builtin_ReportArgumentCount();
        return;
    }
    routine(result, self, other, argc, args);
}

// Never returns null, so callers can hand the text straight to strlen or to Steam. The pointer is
// borrowed from the argument and must not be freed or kept.
const char* Text(RValue* args, int i)
{
    const char* text = GetArgString(args, i);
    return text ? text : "";
}

// Scripts hold ids and handles as signed 64-bit integers. The cast keeps the bits, so a value with
// the top bit set survives the trip out and back: -1 becomes 0xFFFFFFFFFFFFFFFF.
uint64_t Id64(RValue* args, int i)
{
    return static_cast<uint64_t>(GetArgInt64(args, i));
}

void Flag(RValue& result, bool on)
{
    ValueMakeReal(result, on ? 1 : 0);
}

// Returns null for a negative index, without a lookup, or when DsMap_Get finds no map; callers
// must test for it. Clearing here means that keys from an earlier call cannot be mistaken for
// fresh ones, even if the caller then adds nothing.
CDS_Map* ClearedMap(int32_t index)
{
    CDS_Map* map = index >= 0 ? DsMap_Get(index) : nullptr;
    if (map) map->Clear();
    return map;
}

// ---------------------------------------------------------------------------
// Overlay, screenshots, user and app.

BUILTIN_ROUTINE(F_SteamActivateOverlay)
{
    const char* page = Steam_OverlayPage(GetArgInt32(args, 0));
    // Registered with Needs::Nothing, so the friends pointer is tested here. A missing interface
    // or a page number with no page gives 0, while -1 is left to mean that Steam is not running.
    if (page == nullptr || g_steam.context.friends == nullptr) return Flag(result, false);
    g_steam.context.friends->ActivateGameOverlay(page);
    Flag(result, true);
}
BUILTIN_ROUTINE(F_SteamIsOverlayEnabled)
{
    // The utils interface has no entry in Needs, so it is tested here and its absence reads as
    // overlay off.
    Flag(result, g_steam.context.utils && g_steam.context.utils->IsOverlayEnabled());
}
BUILTIN_ROUTINE(F_SteamIsOverlayActivated) { Flag(result, Steam_OverlayActive()); }
BUILTIN_ROUTINE(F_SteamGetPersonaName)
{
    // Three different answers are possible without a real name: the wrapper's empty text when
    // Steam is not running, "Unknown" when it runs without the friends interface, and empty text
    // when Steam returns null.
    const char* name = g_steam.context.friends ? g_steam.context.friends->GetPersonaName() : "Unknown";
    ValueMakeString(result, name ? name : "");
}
// Can answer 1 outright because the wrapper has already checked g_bSteamInitialised; when that is
// false the row's ZERO gives 0.
BUILTIN_ROUTINE(F_SteamInitialised) { Flag(result, true); }
BUILTIN_ROUTINE(F_SteamIsScreenshotRequested) { Flag(result, Steam_TakeScreenshotRequest()); }
BUILTIN_ROUTINE(F_SteamSendScreenshot)
{
    ValueMakeReal(result, Steam_SendScreenshot(Text(args, 0), GetArgInt32(args, 1), GetArgInt32(args, 2)));
}
BUILTIN_ROUTINE(F_SteamIsUserLoggedOn) { Flag(result, Steam_LoggedOn()); }
// Goes out as a 64-bit integer because a Steam ID is above 2^53, the limit up to which a double
// holds every whole number, and would lose its low digits as a real. The user pointer is covered
// by Needs::User.
BUILTIN_ROUTINE(F_SteamGetUserSteamId) { ValueMakeInt64(result, int64_t(g_steam.context.user->GetSteamID())); }
BUILTIN_ROUTINE(F_SteamGetUserAccountId)
{
    // The account id is the low 32 bits of the Steam ID, so the narrowing cast is the extraction:
    // 0x0110000100000005 gives 5. It fits a real exactly.
    ValueMakeReal(result, uint32_t(g_steam.context.user->GetSteamID()));
}
BUILTIN_ROUTINE(F_SteamGetAppId) { ValueMakeReal(result, Steam_AppId()); }
BUILTIN_ROUTINE(F_SteamCurrentGameLanguage)
{
    // Needs::Apps in the table row covers this dereference; the null test below is for the
    // returned text only.
    const char* text = g_steam.context.apps->GetCurrentGameLanguage();
    ValueMakeString(result, text ? text : "");
}
BUILTIN_ROUTINE(F_SteamAvailableLanguages)
{
    const char* text = g_steam.context.apps->GetAvailableGameLanguages();
    ValueMakeString(result, text ? text : "");
}
BUILTIN_ROUTINE(F_SteamActivateOverlayBrowser)
{
    g_steam.context.friends->ActivateGameOverlayToWebPage(Text(args, 0));
    // Steam returns nothing from this call, so the 1 says that the request was passed on, not that
    // a page opened. The user and store forms below work the same way.
    Flag(result, true);
}
BUILTIN_ROUTINE(F_SteamActivateOverlayUser)
{
    g_steam.context.friends->ActivateGameOverlayToUser(Text(args, 0), Id64(args, 1));
    Flag(result, true);
}
BUILTIN_ROUTINE(F_SteamActivateOverlayStore)
{
    g_steam.context.friends->ActivateGameOverlayToStore(static_cast<AppId_t>(GetArgInt32(args, 0)), 0);
    Flag(result, true);
}
// The result is the number that Steam_RequestPersonaName gives, not the name itself.
BUILTIN_ROUTINE(F_SteamGetUserPersonaName) { ValueMakeReal(result, Steam_RequestPersonaName(Id64(args, 0))); }

// ---------------------------------------------------------------------------
// Stats and achievements: 0 until the stats have arrived.

ISteamUserStats& Stats()
{
    // Must be called only after userStats is known to be set, by Needs::UserStats in the table or
    // by a test as in F_SteamResetAllStats.
    return *g_steam.context.userStats;
}

// Shared body for the setters below, each passed in as a template argument. The && keeps the
// change from running until the stats are ready, and the change's own success goes through
// Steam_StatsChanged, whose answer becomes the result.
template <bool (*change)(RValue* args)>
BUILTIN_ROUTINE(F_SteamStatsChange)
{
    Flag(result, Steam_StatsReady() && Steam_StatsChanged(change(args)));
}
bool SetAchievement(RValue* args) { return Stats().SetAchievement(Text(args, 0)); }
bool ClearAchievement(RValue* args) { return Stats().ClearAchievement(Text(args, 0)); }
bool SetStatInt(RValue* args) { return Stats().SetStat(Text(args, 0), GetArgInt32(args, 1)); }
// The cast selects Steam's float overload of SetStat; the int32 argument in SetStatInt selects the
// integer one. Passing the double unconverted would leave the choice ambiguous.
bool SetStatFloat(RValue* args) { return Stats().SetStat(Text(args, 0), static_cast<float>(GetArgReal(args, 1))); }
bool SetStatAvgRate(RValue* args)
{
    // Takes the count for the session as a float and the session length as a double, in the order
    // the script gives them.
    return Stats().UpdateAvgRateStat(Text(args, 0), static_cast<float>(GetArgReal(args, 1)), GetArgReal(args, 2));
}

BUILTIN_ROUTINE(F_SteamGetAchievement)
{
    bool achieved = false;
    // Gives 1 only if the stats are ready, Steam knows the achievement and it is unlocked. A
    // misspelt name therefore reads the same as a locked achievement.
    Flag(result, Steam_StatsReady() && Stats().GetAchievement(Text(args, 0), &achieved) && achieved);
}
BUILTIN_ROUTINE(F_SteamGetStatInt)
{
    int32_t value = 0;
    // The type of value picks the GetStat overload. The && binds tighter than the ?:, so a failed
    // read, like stats that are not ready, yields 0 and cannot be told from a stored 0.
    ValueMakeReal(result, Steam_StatsReady() && Stats().GetStat(Text(args, 0), &value) ? value : 0);
}
// Also serves steam_get_stat_avg_rate, as Steam returns an average-rate stat through the same
// float read.
BUILTIN_ROUTINE(F_SteamGetStatFloat)
{
    float value = 0;
    ValueMakeReal(result, Steam_StatsReady() && Stats().GetStat(Text(args, 0), &value) ? value : 0);
}
template <bool achievementsToo>
BUILTIN_ROUTINE(F_SteamResetAllStats)
{
    // Registered with Needs::Nothing, so the interface is tested here, before Stats() dereferences
    // it. A missing interface thus gives 0, where the other stat routines give -1.
    if (!Steam_StatsReady() || g_steam.context.userStats == nullptr) return Flag(result, false);
    Stats().ResetAllStats(achievementsToo);
    // The reset goes through Steam_StatsChanged just as a single changed stat does.
    Flag(result, Steam_StatsChanged(true));
}
BUILTIN_ROUTINE(F_SteamStatsReady) { Flag(result, Steam_StatsReady()); }

// ---------------------------------------------------------------------------
// Leaderboards.

BUILTIN_ROUTINE(F_SteamCreateLeaderboard)
{
    ValueMakeReal(result, Leaderboard_FindOrCreate(Text(args, 0), GetArgInt32(args, 1), GetArgInt32(args, 2)));
}
// Upload forms: (name, score [, buffer] [, force]).
template <bool withBuffer, bool withForce>
BUILTIN_ROUTINE(F_SteamUploadScore)
{
    // The template flags decide which arguments exist, so none past the registered count is read.
    // Without a buffer, -1 is passed in place of its index.
    const int32_t buffer = withBuffer ? GetArgInt32(args, 2) : -1;
    // The force flag comes after the buffer if there is one: (name, score, buffer, force) has it
    // at 3, (name, score, force) at 2. Forms without it short-circuit to false and never read the
    // argument.
    const bool force = withForce && GetArgBool(args, withBuffer ? 3 : 2);
    ValueMakeReal(result, Leaderboard_UploadScore(Text(args, 0), GetArgInt32(args, 1), buffer, force));
}
template <int32_t kind>
BUILTIN_ROUTINE(F_SteamDownloadScores)
{
    // The friends form is registered with one argument, so the range must not be read there; 0 and
    // 0 are passed instead. The other kinds read both ends of the range from arguments 1 and 2.
    const bool ranged = kind != LEADERBOARD_FRIENDS;
    ValueMakeReal(result, Leaderboard_DownloadScores(Text(args, 0), kind, ranged ? GetArgInt32(args, 1) : 0,
                                                     ranged ? GetArgInt32(args, 2) : 0));
}

// ---------------------------------------------------------------------------
// Cloud files and publishing.

ISteamRemoteStorage& Storage()
{
    // Relies on Needs::RemoteStorage in the row of each routine that calls it.
    return *g_steam.context.remoteStorage;
}

BUILTIN_ROUTINE(F_SteamIsCloudEnabledForApp) { Flag(result, Storage().IsCloudEnabledForApp()); }
BUILTIN_ROUTINE(F_SteamIsCloudEnabledForAccount) { Flag(result, Storage().IsCloudEnabledForAccount()); }
BUILTIN_ROUTINE(F_SteamFilePersisted) { Flag(result, Storage().FilePersisted(Text(args, 0))); }
template <bool total>
BUILTIN_ROUTINE(F_SteamGetQuota)
{
    // One Steam call fills both numbers and the template flag picks one. They start at 0, so a
    // failed call reports 0.
    int32_t all = 0, available = 0;
    Storage().GetQuota(&all, &available);
    ValueMakeReal(result, total ? all : available);
}
// The size is held to the text and its zero byte.
BUILTIN_ROUTINE(F_SteamFileWrite)
{
    const char* data = Text(args, 1);
    // Without the upper bound, a script could ask for bytes past the end of its text. For "abc"
    // the limit is 4: a size of 10 becomes 4, 2 stays 2 and -3 becomes 0. Text() guarantees that
    // strlen gets a real string.
    const int32_t size = std::clamp(GetArgInt32(args, 2), 0, static_cast<int32_t>(std::strlen(data) + 1));
    ValueMakeReal(result, Cloud_WriteFile(Text(args, 0), data, size));
}
BUILTIN_ROUTINE(F_SteamFileWriteFile) { ValueMakeReal(result, Cloud_WriteLocalFile(Text(args, 0), Text(args, 1))); }
// The temporary string lives to the end of the statement, which keeps the pointer valid during
// ValueMakeString. Being passed as a bare char pointer, the text carries no length of its own.
BUILTIN_ROUTINE(F_SteamFileRead) { ValueMakeString(result, Cloud_ReadFile(Text(args, 0)).c_str()); }
BUILTIN_ROUTINE(F_SteamFileDelete) { Flag(result, Storage().FileDelete(Text(args, 0))); }
BUILTIN_ROUTINE(F_SteamFileExists) { Flag(result, Storage().FileExists(Text(args, 0))); }
BUILTIN_ROUTINE(F_SteamFileSize) { ValueMakeReal(result, Storage().GetFileSize(Text(args, 0))); }
BUILTIN_ROUTINE(F_SteamFileShare) { ValueMakeReal(result, Cloud_ShareFile(Text(args, 0))); }
BUILTIN_ROUTINE(F_SteamPublishWorkshopFile)
{
    ValueMakeReal(result, Cloud_PublishWorkshopFile(Text(args, 0), Text(args, 1), Text(args, 2), Text(args, 3)));
}

// ---------------------------------------------------------------------------
// Workshop items.

ISteamUGC& UGC()
{
    // Covered by Needs::UGC or Needs::UserAndUGC in the table rows.
    return *g_steam.context.ugc;
}

// Registered with Needs::RemoteStorage, unlike the item and query routines below, whose rows ask
// for UGC.
BUILTIN_ROUTINE(F_SteamUgcDownload) { ValueMakeReal(result, Workshop_Download(Id64(args, 0), Text(args, 1))); }
BUILTIN_ROUTINE(F_SteamUgcCreateItem)
{
    ValueMakeReal(result, Workshop_CreateItem(static_cast<AppId_t>(GetArgInt32(args, 0)), GetArgInt32(args, 1)));
}
BUILTIN_ROUTINE(F_SteamUgcStartItemUpdate)
{
    // Opens an update and returns its handle, which the script passes as argument 0 to the title,
    // description, visibility, tags, content and preview setters, and last to the submit call.
    // Steam's invalid handle has all bits set and so comes out as -1, the same as the neutral
    // answer.
    ValueMakeInt64(result, int64_t(UGC().StartItemUpdate(static_cast<AppId_t>(GetArgInt32(args, 0)), Id64(args, 1))));
}
BUILTIN_ROUTINE(F_SteamUgcSetItemTitle) { Flag(result, UGC().SetItemTitle(Id64(args, 0), Text(args, 1))); }
BUILTIN_ROUTINE(F_SteamUgcSetItemDescription) { Flag(result, UGC().SetItemDescription(Id64(args, 0), Text(args, 1))); }
BUILTIN_ROUTINE(F_SteamUgcSetItemVisibility)
{
    Flag(result, UGC().SetItemVisibility(Id64(args, 0), GetArgInt32(args, 1)));
}
// The strings of the array's first row are the tags; anything else sets none.
BUILTIN_ROUTINE(F_SteamUgcSetItemTags)
{
    // Holds only pointers, with no copies of the text, so the script's array must stay unchanged
    // until SetItemTags has returned.
    std::vector<const char*> tags;
    if (ValueKind(args[1]) == VALUE_ARRAY && args[1].pArray && args[1].pArray->rowCount > 0) {
        const ArrayRow& row = args[1].pArray->rows[0];
        // Elements that are not strings, or have no text, are skipped and do not fail the call: a
        // row of "a", 5, "b" gives two tags.
        for (int32_t i = 0; i < row.length; ++i)
            if (ValueKind(row.elements[i]) == VALUE_STRING && ValueStringText(row.elements[i]))
                tags.push_back(ValueStringText(row.elements[i]));
    }
    // With no usable tag Steam is not called, so an empty array does not clear tags that were set
    // before.
    if (tags.empty()) return Flag(result, false);
    Flag(result, UGC().SetItemTags(Id64(args, 0), tags.data(), static_cast<int32_t>(tags.size())));
}
BUILTIN_ROUTINE(F_SteamUgcSetItemContent)
{
    const char* name = Text(args, 1);
    // The save area is tried first and the bundle only if that directory does not exist, so a
    // folder in the save area hides one of the same name in the bundle. The second test covers
    // whichever path was chosen last.
    std::string path = SaveArea_ResolveName(name);
    if (!Directory_Exists(path)) path = Bundle_ResolveName(name);
    if (!Directory_Exists(path)) {
        Steam_Log("ERROR:failed to find content directory %s\n", name);
        return Flag(result, false);
    }
    Steam_Log("Found content directory: %s\n", path.c_str());
    const bool set = UGC().SetItemContent(Id64(args, 0), path.c_str());
    Steam_Log("SetItemContent result=%d\n", set ? 1 : 0);
    Flag(result, set);
}
BUILTIN_ROUTINE(F_SteamUgcSetItemPreview)
{
    const char* name = Text(args, 1);
    const std::string path = Steam_FindLocalFile(name);
    // An empty path is how Steam_FindLocalFile says that nothing was found. Stopping here keeps an
    // empty path from reaching Steam.
    if (path.empty()) {
        Steam_Log("ERROR:failed to find preview file %s\n", name);
        return Flag(result, false);
    }
    Steam_Log("found preview file: %s\n", path.c_str());
    const bool set = UGC().SetItemPreview(Id64(args, 0), path.c_str());
    Steam_Log("SetItemPreview result=%d\n", set ? 1 : 0);
    Flag(result, set);
}
BUILTIN_ROUTINE(F_SteamUgcSubmitItemUpdate)
{
    ValueMakeReal(result, Workshop_SubmitItemUpdate(Id64(args, 0), Text(args, 1)));
}
BUILTIN_ROUTINE(F_SteamUgcGetItemUpdateProgress)
{
    // Both counters start at 0, so the map holds defined values if Steam leaves them alone.
    uint64_t processed = 0, total = 0;
    const int32_t code = UGC().GetItemUpdateProgress(Id64(args, 0), &processed, &total);
    // Without a valid map the progress is simply dropped. The result is 1 either way, so a script
    // has to read status_code to learn the state of the update.
    if (CDS_Map* map = ClearedMap(GetArgInt32(args, 1))) {
        map->AddPair("status_code", code, nullptr);
        // Text entries pass 0 and the string, number entries pass the number and nullptr.
        map->AddPair("status_string", 0, Workshop_UpdateStatusName(code));
        map->AddPair("bytes_processed", double(processed), nullptr);
        map->AddPair("bytes_total", double(total), nullptr);
    }
    Flag(result, true);
}
// One body for both names: true subscribes to the item, false unsubscribes.
template <bool subscribe>
BUILTIN_ROUTINE(F_SteamUgcSubscribe)
{
    ValueMakeReal(result, Workshop_SubscribeItem(Id64(args, 0), subscribe));
}
BUILTIN_ROUTINE(F_SteamUgcNumSubscribedItems) { ValueMakeReal(result, UGC().GetNumSubscribedItems()); }
BUILTIN_ROUTINE(F_SteamUgcGetSubscribedItems)
{
    // Set first so that each early return below, for a bad list index or no subscriptions, already
    // has its answer of 0.
    ValueMakeReal(result, 0);
    const uint32_t count = UGC().GetNumSubscribedItems();
    const int32_t index = GetArgInt32(args, 0);
    CDS_List* list = index >= 0 ? g_DsListPool.Get(index) : nullptr;
    if (list == nullptr) return;
    // Cleared before the count is looked at, so a user with no subscriptions ends with an empty
    // list and not the items of an earlier call.
    list->Clear();
    if (count == 0) return;
    std::vector<PublishedFileId_t> items(count);
    // The number Steam returns is held to the size of the buffer, so the loop cannot run past
    // items. With count 5, a return of 3 adds three ids and a return of 7 adds five.
    const uint32_t given = std::min(UGC().GetSubscribedItems(items.data(), count), count);
    for (uint32_t i = 0; i < given; ++i) {
        RValue id;
        // Item ids are stored as 64-bit integers so that they can be passed back through Id64
        // without rounding.
        ValueMakeInt64(id, int64_t(items[i]));
        list->Add(id);
    }
    ValueMakeReal(result, given);
}
BUILTIN_ROUTINE(F_SteamUgcGetItemInstallInfo)
{
    const PublishedFileId_t item = Id64(args, 0);
    const uint32_t state = UGC().GetItemState(item);
    uint64_t size = 0;
    uint32_t stamp = 0;
    char folder[512] = {};
    const bool ok = UGC().GetItemInstallInfo(item, &size, folder, sizeof folder, &stamp);
    // Guarantees an end to the text even if Steam fills all 512 bytes, before folder is used as a
    // string below.
    folder[sizeof folder - 1] = '\0';
    // ClearedMap runs in the initialiser, so the map is emptied even when the call failed; on
    // failure the script sees an empty map and a result of 0.
    if (CDS_Map* map = ClearedMap(GetArgInt32(args, 1)); map && ok) {
        map->AddPair("size_on_disk", double(size), nullptr);
        map->AddPair("legacy_item", (state & STEAM_ITEM_LEGACY) ? 1 : 0, nullptr);
        map->AddPair("folder", 0, folder);
    }
    // Kept outside the map test: the folder is passed on for an installed item even if the script
    // gave no valid map.
    if (ok) Workshop_AllowFolder(folder, state);
    Flag(result, ok);
}
BUILTIN_ROUTINE(F_SteamUgcGetItemUpdateInfo)
{
    const PublishedFileId_t item = Id64(args, 0);
    uint64_t downloaded = 0, total = 0;
    const bool ok = UGC().GetItemDownloadInfo(item, &downloaded, &total);
    const uint32_t state = UGC().GetItemState(item);
    // As with the install info, a failed download query still clears the map but adds no keys, so
    // an item's state flags are reported only when ok is true.
    if (CDS_Map* map = ClearedMap(GetArgInt32(args, 1)); map && ok) {
        map->AddPair("needs_update", (state & STEAM_ITEM_NEEDS_UPDATE) ? 1 : 0, nullptr);
        map->AddPair("is_downloading", (state & STEAM_ITEM_DOWNLOADING) ? 1 : 0, nullptr);
        map->AddPair("bytes_downloaded", double(downloaded), nullptr);
        map->AddPair("bytes_total", double(total), nullptr);
        map->AddPair("is_legacy", (state & STEAM_ITEM_LEGACY) ? 1 : 0, nullptr);
        map->AddPair("is_download_pending", (state & STEAM_ITEM_DOWNLOAD_PENDING) ? 1 : 0, nullptr);
        map->AddPair("is_installed", (state & STEAM_ITEM_INSTALLED) ? 1 : 0, nullptr);
    }
    Flag(result, ok);
}

// ---------------------------------------------------------------------------
// Workshop queries.

uint32_t AccountId()
{
    // Low 32 bits of the Steam ID, the form in which Steam's user query expects an account. Needs
    // the user interface, hence Needs::UserAndUGC on the one row that uses it.
    return uint32_t(g_steam.context.user->GetSteamID());
}

BUILTIN_ROUTINE(F_SteamUgcRequestItemDetails)
{
    ValueMakeReal(result, Workshop_RequestItemDetails(Id64(args, 0), static_cast<uint32_t>(GetArgInt32(args, 1))));
}
BUILTIN_ROUTINE(F_SteamUgcCreateQueryUser)
{
    // Lists items for the logged-in user, with creator app 0 and the running app as consumer. The
    // script's argument 3 is the page, which Steam takes last.
    ValueMakeInt64(result, int64_t(UGC().CreateQueryUserUGCRequest(AccountId(), GetArgInt32(args, 0),
                                                                   GetArgInt32(args, 1), GetArgInt32(args, 2), 0,
                                                                   Steam_AppId(), uint32_t(GetArgInt32(args, 3)))));
}
BUILTIN_ROUTINE(F_SteamUgcCreateQueryUserEx)
{
    // The first four arguments mean the same as in the short form; the added ones, 4, 5 and 6, are
    // the account, creator app and consumer app. The account comes from the script, so this row
    // needs only UGC.
    ValueMakeInt64(result, int64_t(UGC().CreateQueryUserUGCRequest(
                               uint32_t(GetArgInt32(args, 4)), GetArgInt32(args, 0), GetArgInt32(args, 1),
                               GetArgInt32(args, 2), uint32_t(GetArgInt32(args, 5)), uint32_t(GetArgInt32(args, 6)),
                               uint32_t(GetArgInt32(args, 3)))));
}
BUILTIN_ROUTINE(F_SteamUgcCreateQueryAll)
{
    ValueMakeInt64(result, int64_t(UGC().CreateQueryAllUGCRequest(GetArgInt32(args, 0), GetArgInt32(args, 1), 0,
                                                                  Steam_AppId(), uint32_t(GetArgInt32(args, 2)))));
}
BUILTIN_ROUTINE(F_SteamUgcCreateQueryAllEx)
{
    // Arguments 0 to 2 match the short form, with the page at 2; 3 and 4 add the creator and
    // consumer apps that the short form fills in itself.
    ValueMakeInt64(result, int64_t(UGC().CreateQueryAllUGCRequest(GetArgInt32(args, 0), GetArgInt32(args, 1),
                                                                  uint32_t(GetArgInt32(args, 3)),
                                                                  uint32_t(GetArgInt32(args, 4)),
                                                                  uint32_t(GetArgInt32(args, 2)))));
}
// This and the query setters after it take the handle from a create call as argument 0. Steam
// accepts these options only before the query is sent.
BUILTIN_ROUTINE(F_SteamUgcQuerySetCloudFilenameFilter)
{
    Flag(result, UGC().SetCloudFileNameFilter(Id64(args, 0), Text(args, 1)));
}
BUILTIN_ROUTINE(F_SteamUgcQuerySetMatchAnyTag) { Flag(result, UGC().SetMatchAnyTag(Id64(args, 0), GetArgInt32(args, 1) != 0)); }
BUILTIN_ROUTINE(F_SteamUgcQuerySetSearchText) { Flag(result, UGC().SetSearchText(Id64(args, 0), Text(args, 1))); }
BUILTIN_ROUTINE(F_SteamUgcQuerySetRankedByTrendDays)
{
    Flag(result, UGC().SetRankedByTrendDays(Id64(args, 0), uint32_t(GetArgInt32(args, 1))));
}
BUILTIN_ROUTINE(F_SteamUgcQueryAddRequiredTag) { Flag(result, UGC().AddRequiredTag(Id64(args, 0), Text(args, 1))); }
BUILTIN_ROUTINE(F_SteamUgcQueryAddExcludedTag) { Flag(result, UGC().AddExcludedTag(Id64(args, 0), Text(args, 1))); }
BUILTIN_ROUTINE(F_SteamUgcQuerySetReturnLongDescription)
{
    Flag(result, UGC().SetReturnLongDescription(Id64(args, 0), GetArgInt32(args, 1) != 0));
}
BUILTIN_ROUTINE(F_SteamUgcQuerySetReturnTotalOnly)
{
    Flag(result, UGC().SetReturnTotalOnly(Id64(args, 0), GetArgInt32(args, 1) != 0));
}
BUILTIN_ROUTINE(F_SteamUgcQuerySetAllowCachedResponse)
{
    Flag(result, UGC().SetAllowCachedResponse(Id64(args, 0), uint32_t(GetArgInt32(args, 1))));
}
// Last step of a query: create, set options, send. The number returned is what Workshop_SendQuery
// gives, and the results themselves are not returned here.
BUILTIN_ROUTINE(F_SteamUgcSendQuery) { ValueMakeReal(result, Workshop_SendQuery(Id64(args, 0))); }

// ---------------------------------------------------------------------------
// Registration, in order.

template <TRoutine routine, int reads, Neutral neutral = Neutral::MinusOne, Needs needs = Needs::Nothing>
constexpr TRoutine Steam = SteamBuiltin<routine, neutral, reads, needs>;
// Short names that keep the rows below readable; the Steam template defaults to -1 and no needed
// interface.
constexpr Neutral MINUS_ONE = Neutral::MinusOne;
constexpr Neutral ZERO = Neutral::Zero, EMPTY = Neutral::Empty, MINUS_ONE_64 = Neutral::MinusOne64;

// Each row gives the script name, the wrapped routine, an argument count for the registrar and a
// flag. The count inside Steam<> is the one SteamBuiltin checks. When adding a row, name every
// interface the routine dereferences untested, or a missing one will crash the call.
const BuiltinTableEntry kSteamBuiltins[] = {
    {"steam_activate_overlay", Steam<F_SteamActivateOverlay, 1>, 1, false},
    {"steam_is_overlay_enabled", Steam<F_SteamIsOverlayEnabled, 0>, 0, false},
    {"steam_is_overlay_activated", Steam<F_SteamIsOverlayActivated, 0>, 0, false},
    {"steam_get_persona_name", Steam<F_SteamGetPersonaName, 0, EMPTY>, 0, false},
    {"steam_initialised", Steam<F_SteamInitialised, 0, ZERO>, 0, false},
    {"steam_is_cloud_enabled_for_app", Steam<F_SteamIsCloudEnabledForApp, 0, MINUS_ONE, Needs::RemoteStorage>, 0, false},
    {"steam_is_cloud_enabled_for_account", Steam<F_SteamIsCloudEnabledForAccount, 0, MINUS_ONE, Needs::RemoteStorage>, 0, false},
    {"steam_file_persisted", Steam<F_SteamFilePersisted, 1, MINUS_ONE, Needs::RemoteStorage>, 1, false},
    {"steam_get_quota_total", Steam<F_SteamGetQuota<true>, 0, MINUS_ONE, Needs::RemoteStorage>, 0, false},
    {"steam_get_quota_free", Steam<F_SteamGetQuota<false>, 0, MINUS_ONE, Needs::RemoteStorage>, 0, false},
    {"steam_file_write", Steam<F_SteamFileWrite, 3, MINUS_ONE, Needs::RemoteStorage>, 3, false},
    {"steam_file_write_file", Steam<F_SteamFileWriteFile, 2, MINUS_ONE, Needs::RemoteStorage>, 2, false},
    {"steam_file_read", Steam<F_SteamFileRead, 1, EMPTY, Needs::RemoteStorage>, 1, false},
    {"steam_file_delete", Steam<F_SteamFileDelete, 1, MINUS_ONE, Needs::RemoteStorage>, 1, false},
    {"steam_file_exists", Steam<F_SteamFileExists, 1, MINUS_ONE, Needs::RemoteStorage>, 1, false},
    {"steam_file_size", Steam<F_SteamFileSize, 1, MINUS_ONE, Needs::RemoteStorage>, 1, false},
    {"steam_file_share", Steam<F_SteamFileShare, 1, MINUS_ONE, Needs::RemoteStorage>, 1, false},
    {"steam_publish_workshop_file", Steam<F_SteamPublishWorkshopFile, 4, MINUS_ONE, Needs::RemoteStorage>, 4, false},
    {"steam_is_screenshot_requested", Steam<F_SteamIsScreenshotRequested, 0>, 0, false},
    {"steam_send_screenshot", Steam<F_SteamSendScreenshot, 3, MINUS_ONE, Needs::Screenshots>, 3, false},
    {"steam_is_user_logged_on", Steam<F_SteamIsUserLoggedOn, 0>, 0, false},
    {"steam_get_user_steam_id", Steam<F_SteamGetUserSteamId, 0, MINUS_ONE_64, Needs::User>, 0, false},
    {"steam_current_game_language", Steam<F_SteamCurrentGameLanguage, 0, EMPTY, Needs::Apps>, 1, false},
    {"steam_available_languages", Steam<F_SteamAvailableLanguages, 0, EMPTY, Needs::Apps>, 1, false},
    {"steam_activate_overlay_browser", Steam<F_SteamActivateOverlayBrowser, 1, ZERO, Needs::Friends>, 1, false},
    {"steam_activate_overlay_user", Steam<F_SteamActivateOverlayUser, 2, ZERO, Needs::Friends>, 2, false},
    {"steam_activate_overlay_store", Steam<F_SteamActivateOverlayStore, 1, ZERO, Needs::Friends>, 1, false},
    {"steam_get_user_persona_name", Steam<F_SteamGetUserPersonaName, 1, ZERO, Needs::Friends>, 1, false},
    {"steam_set_achievement", Steam<F_SteamStatsChange<SetAchievement>, 1, MINUS_ONE, Needs::UserStats>, 1, false},
    {"steam_get_achievement", Steam<F_SteamGetAchievement, 1, MINUS_ONE, Needs::UserStats>, 1, false},
    {"steam_clear_achievement", Steam<F_SteamStatsChange<ClearAchievement>, 1, MINUS_ONE, Needs::UserStats>, 1, false},
    {"steam_set_stat_int", Steam<F_SteamStatsChange<SetStatInt>, 2, MINUS_ONE, Needs::UserStats>, 2, false},
    {"steam_set_stat_float", Steam<F_SteamStatsChange<SetStatFloat>, 2, MINUS_ONE, Needs::UserStats>, 2, false},
    {"steam_set_stat_avg_rate", Steam<F_SteamStatsChange<SetStatAvgRate>, 3, MINUS_ONE, Needs::UserStats>, 3, false},
    {"steam_get_stat_int", Steam<F_SteamGetStatInt, 1, MINUS_ONE, Needs::UserStats>, 1, false},
    {"steam_get_stat_float", Steam<F_SteamGetStatFloat, 1, MINUS_ONE, Needs::UserStats>, 1, false},
    {"steam_get_stat_avg_rate", Steam<F_SteamGetStatFloat, 1, MINUS_ONE, Needs::UserStats>, 1, false},
    {"steam_reset_all_stats", Steam<F_SteamResetAllStats<false>, 0>, 0, false},
    {"steam_reset_all_stats_achievements", Steam<F_SteamResetAllStats<true>, 0>, 0, false},
    {"steam_stats_ready", Steam<F_SteamStatsReady, 0>, 0, false},
    {"steam_create_leaderboard", Steam<F_SteamCreateLeaderboard, 3, MINUS_ONE, Needs::UserStats>, 3, false},
    {"steam_upload_score", Steam<F_SteamUploadScore<false, false>, 2, MINUS_ONE, Needs::UserStats>, 2, false},
    {"steam_download_scores_around_user", Steam<F_SteamDownloadScores<LEADERBOARD_AROUND_USER>, 3, MINUS_ONE, Needs::UserStats>, 3, false},
    {"steam_download_scores", Steam<F_SteamDownloadScores<LEADERBOARD_GLOBAL>, 3, MINUS_ONE, Needs::UserStats>, 3, false},
    {"steam_download_friends_scores", Steam<F_SteamDownloadScores<LEADERBOARD_FRIENDS>, 1, MINUS_ONE, Needs::UserStats>, 1, false},
    {"steam_upload_score_buffer", Steam<F_SteamUploadScore<true, false>, 3, MINUS_ONE, Needs::UserStats>, 3, false},
    {"steam_upload_score_ext", Steam<F_SteamUploadScore<false, true>, 3, MINUS_ONE, Needs::UserStats>, 3, false},
    {"steam_upload_score_buffer_ext", Steam<F_SteamUploadScore<true, true>, 4, MINUS_ONE, Needs::UserStats>, 4, false},
    {"steam_get_app_id", Steam<F_SteamGetAppId, 0>, 0, false},
    {"steam_get_user_account_id", Steam<F_SteamGetUserAccountId, 0, MINUS_ONE, Needs::User>, 0, false},
    {"steam_ugc_download", Steam<F_SteamUgcDownload, 2, MINUS_ONE, Needs::RemoteStorage>, 2, false},
    {"steam_ugc_create_item", Steam<F_SteamUgcCreateItem, 2, MINUS_ONE, Needs::UGC>, 2, false},
    {"steam_ugc_start_item_update", Steam<F_SteamUgcStartItemUpdate, 2, MINUS_ONE_64, Needs::UGC>, 2, false},
    {"steam_ugc_set_item_title", Steam<F_SteamUgcSetItemTitle, 2, MINUS_ONE, Needs::UGC>, 2, false},
    {"steam_ugc_set_item_description", Steam<F_SteamUgcSetItemDescription, 2, MINUS_ONE, Needs::UGC>, 2, false},
    {"steam_ugc_set_item_visibility", Steam<F_SteamUgcSetItemVisibility, 2, MINUS_ONE, Needs::UGC>, 2, false},
    {"steam_ugc_set_item_tags", Steam<F_SteamUgcSetItemTags, 2, MINUS_ONE, Needs::UGC>, 2, false},
    {"steam_ugc_set_item_content", Steam<F_SteamUgcSetItemContent, 2, MINUS_ONE, Needs::UGC>, 2, false},
    {"steam_ugc_set_item_preview", Steam<F_SteamUgcSetItemPreview, 2, MINUS_ONE, Needs::UGC>, 2, false},
    {"steam_ugc_submit_item_update", Steam<F_SteamUgcSubmitItemUpdate, 2, MINUS_ONE, Needs::UGC>, 2, false},
    {"steam_ugc_get_item_update_progress", Steam<F_SteamUgcGetItemUpdateProgress, 2, MINUS_ONE, Needs::UGC>, 2, false},
    {"steam_ugc_subscribe_item", Steam<F_SteamUgcSubscribe<true>, 1, MINUS_ONE, Needs::UGC>, 1, false},
    {"steam_ugc_unsubscribe_item", Steam<F_SteamUgcSubscribe<false>, 1, MINUS_ONE, Needs::UGC>, 1, false},
    {"steam_ugc_num_subscribed_items", Steam<F_SteamUgcNumSubscribedItems, 0, MINUS_ONE, Needs::UGC>, 0, false},
    {"steam_ugc_get_subscribed_items", Steam<F_SteamUgcGetSubscribedItems, 1, MINUS_ONE, Needs::UGC>, 1, false},
    {"steam_ugc_get_item_install_info", Steam<F_SteamUgcGetItemInstallInfo, 2, MINUS_ONE, Needs::UGC>, 2, false},
    {"steam_ugc_get_item_update_info", Steam<F_SteamUgcGetItemUpdateInfo, 2, MINUS_ONE, Needs::UGC>, 2, false},
    {"steam_ugc_request_item_details", Steam<F_SteamUgcRequestItemDetails, 2, MINUS_ONE, Needs::UGC>, 2, false},
    {"steam_ugc_create_query_user", Steam<F_SteamUgcCreateQueryUser, 4, MINUS_ONE_64, Needs::UserAndUGC>, 4, false},
    {"steam_ugc_create_query_user_ex", Steam<F_SteamUgcCreateQueryUserEx, 7, MINUS_ONE_64, Needs::UGC>, 7, false},
    {"steam_ugc_create_query_all", Steam<F_SteamUgcCreateQueryAll, 3, MINUS_ONE_64, Needs::UGC>, 3, false},
    {"steam_ugc_create_query_all_ex", Steam<F_SteamUgcCreateQueryAllEx, 5, MINUS_ONE_64, Needs::UGC>, 5, false},
    {"steam_ugc_query_set_cloud_filename_filter", Steam<F_SteamUgcQuerySetCloudFilenameFilter, 2, MINUS_ONE, Needs::UGC>, 2, false},
    {"steam_ugc_query_set_match_any_tag", Steam<F_SteamUgcQuerySetMatchAnyTag, 2, MINUS_ONE, Needs::UGC>, 2, false},
    {"steam_ugc_query_set_search_text", Steam<F_SteamUgcQuerySetSearchText, 2, MINUS_ONE, Needs::UGC>, 2, false},
    {"steam_ugc_query_set_ranked_by_trend_days", Steam<F_SteamUgcQuerySetRankedByTrendDays, 2, MINUS_ONE, Needs::UGC>, 2, false},
    {"steam_ugc_query_add_required_tag", Steam<F_SteamUgcQueryAddRequiredTag, 2, MINUS_ONE, Needs::UGC>, 2, false},
    {"steam_ugc_query_add_excluded_tag", Steam<F_SteamUgcQueryAddExcludedTag, 2, MINUS_ONE, Needs::UGC>, 2, false},
    {"steam_ugc_query_set_return_long_description", Steam<F_SteamUgcQuerySetReturnLongDescription, 2, MINUS_ONE, Needs::UGC>, 2, false},
    {"steam_ugc_query_set_return_total_only", Steam<F_SteamUgcQuerySetReturnTotalOnly, 2, MINUS_ONE, Needs::UGC>, 2, false},
    {"steam_ugc_query_set_allow_cached_response", Steam<F_SteamUgcQuerySetAllowCachedResponse, 2, MINUS_ONE, Needs::UGC>, 2, false},
    {"steam_ugc_send_query", Steam<F_SteamUgcSendQuery, 1, MINUS_ONE, Needs::UGC>, 1, false},
};
// Pins the number of rows, so adding or losing one stops the build until this figure is changed
// too.
static_assert(sizeof kSteamBuiltins / sizeof kSteamBuiltins[0] == 82);

} // namespace

void InitSteamFunctions()
{
    // The outcome of the start-up is not tested here: the names are registered regardless, so
    // scripts that use them still find them without Steam and get the neutral answers.
    Steam_Init();
    Builtin_RegisterTable(kSteamBuiltins);
}
