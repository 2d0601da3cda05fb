/*
 * Turns Steam's workshop calls and notices into events for the game, and makes the folders of
 * installed items readable. Steam_UGC_Init registers the notices and whitelists the items already
 * subscribed; items installed later reach the same whitelisting through the installed notice. Each
 * asynchronous call takes a request id, hands Steam a lambda that captured it and returns at once,
 * so the event raised later can be matched by its "id". The workshop calls go through UGC(), which
 * needs the context's ugc pointer to be set.
 */
#include "Steam/Steam_Workshop.h"

#include "IO/IO_FileSystem.h"
#include "Support/Support_PathWhitelist.h"
#include "Support/Support_SaveArea.h"
#include "Steam/Steam_Main.h"
#include "Support/Support_DsPool.h"

#include <cstring>
#include <filesystem>
#include <memory>

namespace {

// The three notices are held together so that they start and end as one: building the object
// registers them, destroying it drops them.
struct CUGCCallbacks {
    SteamCallback<RemoteStoragePublishedFileSubscribed_t> subscribed;
    SteamCallback<RemoteStoragePublishedFileUnsubscribed_t> unsubscribed;
    SteamCallback<ItemInstalled_t> installed;
    CUGCCallbacks();
};

// Set from Steam_UGC_Init until Steam_UGC_Shutdown, null otherwise.
std::unique_ptr<CUGCCallbacks> s_ugcCallbacks;

CUGCCallbacks::CUGCCallbacks()
    : subscribed(STEAM_CALLBACK_ITEM_SUBSCRIBED,
                 [](RemoteStoragePublishedFileSubscribed_t& r) {
                     // Notices can concern items of other games, so those with a different app id
                     // are dropped.
                     if (r.app != Steam_AppId()) return;
                     // The log shows only the low 32 bits of the id, so 4294967301 prints as 5;
                     // the event below carries all 64.
                     Steam_Log("Steam UGC - an item was subscribed (%ld)\n", long(uint32_t(r.publishedFile)));
                     SteamEvent("ugc_item_subscribed").Int64("published_file_id", int64_t(r.publishedFile)).Raise();
                 }),
      unsubscribed(STEAM_CALLBACK_ITEM_UNSUBSCRIBED,
                   [](RemoteStoragePublishedFileUnsubscribed_t& r) {
                       if (r.app != Steam_AppId()) return;
                       Steam_Log("Steam UGC - an item was unsubscribed (%ld)\n", long(uint32_t(r.publishedFile)));
                       SteamEvent("ugc_item_unsubscribed").Int64("published_file_id", int64_t(r.publishedFile)).Raise();
                   }),
      installed(STEAM_CALLBACK_ITEM_INSTALLED, [](ItemInstalled_t& r) {
          if (r.app != Steam_AppId()) return;
          // Unlike the two notices above, this one logs the id in hexadecimal: 255 prints as ff.
          Steam_Log("SteamUGC - an item was installed (%x)\n", unsigned(uint32_t(r.publishedFile)));
          // Whitelisting comes before the event, so that a game reacting to it finds the folder
          // already readable.
          Workshop_WhitelistItem(r.publishedFile);
          SteamEvent("ugc_item_installed").Int64("published_file_id", int64_t(r.publishedFile)).Raise();
      })
{
}

ISteamUGC& UGC()
{
    // Dereferences without a test: the pointer must be non-null, which Steam_UGC_Init and
    // Workshop_WhitelistItem check before their first use.
    return *g_steam.context.ugc;
}

// "result" of an answer: 0 after an I/O failure.
int32_t ResultOf(int32_t result, bool ioFailure)
{
    // After an I/O failure the answer's own result says nothing reliable, so it is replaced by 0,
    // which differs from STEAM_RESULT_OK and so also keeps the callers from reading details.
    return ioFailure ? 0 : result;
}

// Judges the text of the path alone, without asking the file system. An empty path is not absolute
// and so fails.
bool PlainAbsolute(const std::string& path)
{
    const std::filesystem::path p(path);
    if (!p.is_absolute()) return false;
    // Compares whole components, so "/ws/a..b" passes while "/ws/../b" is refused.
    for (const auto& part : p)
        if (part == "..") return false;
    return true;
}

} // namespace

void Steam_UGC_Init()
{
    // Registered before the early returns below, so a player with no subscribed items still gets
    // notices for items added while the game runs.
    s_ugcCallbacks = std::make_unique<CUGCCallbacks>();
    if (Steam_LoggedOn())
        Steam_Log("Logged in steam user id %ld\n", long(uint32_t(g_steam.context.user->GetSteamID())));
    if (g_steam.context.ugc == nullptr) {
        Steam_Log("SteamUGC is NULL, stopping init\n");
        return;
    }
    const uint32_t count = UGC().GetNumSubscribedItems();
    Steam_Log("Found %d subscribed items\n", int(count));
    if (count == 0) return;
    std::vector<PublishedFileId_t> items(count);
    // The library may give fewer ids than it counted, and the minimum also keeps the loop inside
    // the vector: with a count of 5, an answer of 3 visits 3 items and an answer of 7 visits 5.
    const uint32_t given = std::min(UGC().GetSubscribedItems(items.data(), count), count);
    for (uint32_t i = 0; i < given; ++i) Workshop_WhitelistItem(items[i]);
}

void Steam_UGC_Shutdown()
{
    s_ugcCallbacks.reset();
}

void Workshop_AllowFolder(const std::string& path, uint32_t state)
{
    // Trailing slashes are cut after this so that one folder has one spelling: "/ws/12/" becomes
    // "/ws/12".
    std::string folder = (state & STEAM_ITEM_LEGACY) ? File_GetPath(path) : path;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (!PlainAbsolute(folder)) {
        Steam_Log("Workshop item folder refused: %s\n", folder.c_str());
        return;
    }
    // An item can come by here more than once, at startup and again at each install; a folder the
    // list already covers is not added twice.
    if (Whitelist_Matches(PathWhitelist_Read, folder)) return;
    Steam_Log("Adding Workshop Item to whitelist: %s\n", folder.c_str());
    Whitelist_Add(PathWhitelist_Read, folder, true);
}

void Workshop_WhitelistItem(PublishedFileId_t item)
{
    if (g_steam.context.ugc == nullptr) return;
    const uint32_t state = UGC().GetItemState(item);
    uint64_t size = 0;
    uint32_t stamp = 0;
    char folder[1024] = {};
    // When Steam has no install information for the item, nothing is whitelisted; the installed
    // notice brings it back here later.
    if (UGC().GetItemInstallInfo(item, &size, folder, sizeof folder, &stamp)) {
        // Guarantees an end to the string even if the path filled all 1024 bytes.
        folder[sizeof folder - 1] = '\0';
        Workshop_AllowFolder(folder, state);
    }
}

void Workshop_DetailsToMap(const SteamUGCDetails_t& d, SteamEvent& map)
{
    // Reads at most the size of the array, so a field filled to its last byte without a terminator
    // is still copied correctly. The temporary strings live until the end of the whole chained
    // statement, which keeps each c_str() valid during its call.
    auto text = [](const char* field, size_t size) { return std::string(field, strnlen(field, size)); };
    // Ids and handles go in as Int64 because a double is exact only up to 2^53. The last key,
    // account_id_owner, is the low half of the owner's id: 0x0110000100000005 gives 5.
    map.Int64("published_file_id", int64_t(d.publishedFile))
        .Real("result", d.result)
        .Real("file_type", d.fileType)
        .Real("creator_app_id", d.creatorApp)
        .Real("consumer_app_id", d.consumerApp)
        .Text("title", text(d.title, sizeof d.title).c_str())
        .Text("description", text(d.description, sizeof d.description).c_str())
        .Int64("steam_id_owner", int64_t(d.owner))
        .Real("time_created", d.timeCreated)
        .Real("time_updated", d.timeUpdated)
        .Real("time_added_to_user_list", d.timeAddedToUserList)
        .Real("visibility", d.visibility)
        .Real("banned", d.banned ? 1 : 0)
        .Real("accepted_for_use", d.acceptedForUse ? 1 : 0)
        .Real("tags_truncated", d.tagsTruncated ? 1 : 0)
        .Text("tags", text(d.tags, sizeof d.tags).c_str())
        .Int64("handle_file", int64_t(d.file))
        .Int64("handle_preview_file", int64_t(d.previewFile))
        .Text("filename", text(d.fileName, sizeof d.fileName).c_str())
        .Real("file_size", d.fileSize)
        .Real("preview_file_size", d.previewFileSize)
        .Text("url", text(d.url, sizeof d.url).c_str())
        .Real("votes_up", d.votesUp)
        .Real("votes_down", d.votesDown)
        .Real("score", d.score)
        .Real("num_children", d.numChildren)
        .Real("account_id_owner", uint32_t(d.owner));
}

// Codes 0 to 5 index the table; anything else, such as -1 or 6, gives "unknown".
const char* Workshop_UpdateStatusName(int32_t code)
{
    static const char* const kNames[] = {"Invalid", "PreparingConfig", "PreparingContent", "UploadingContent",
                                         "UploadingPreviewFile", "CommittingChanges"};
    return code >= 0 && code < 6 ? kNames[code] : "unknown";
}

int32_t Workshop_CreateItem(AppId_t consumerApp, int32_t fileType)
{
    const int32_t id = Steam_TakeRequestId();
    SteamCallHandler<CreateItemResult_t>::Start(UGC().CreateItem(consumerApp, fileType),
                                                [id](CreateItemResult_t& r, bool io) {
                                                    SteamEvent("ugc_create_item")
                                                        .Real("id", id)
                                                        .Real("result", ResultOf(r.result, io))
                                                        .Real("legal_agreement_required", r.legalAgreementRequired)
                                                        .Int64("published_file_id", int64_t(r.publishedFile))
                                                        .Raise();
                                                    // Zero is Steam's invalid call handle: no further
                                                    // call follows this answer.
                                                    return SteamAPICall_t(0);
                                                });
    return id;
}

int32_t Workshop_SubmitItemUpdate(UGCUpdateHandle_t update, const char* changeNote)
{
    const int32_t id = Steam_TakeRequestId();
    SteamCallHandler<SubmitItemUpdateResult_t>::Start(UGC().SubmitItemUpdate(update, changeNote),
                                                      [id](SubmitItemUpdateResult_t& r, bool io) {
                                                          SteamEvent("ugc_update_item")
                                                              .Real("id", id)
                                                              .Real("result", ResultOf(r.result, io))
                                                              .Real("legal_agreement_required",
                                                                    r.legalAgreementRequired)
                                                              .Raise();
                                                          return SteamAPICall_t(0);
                                                      });
    return id;
}

int32_t Workshop_SubscribeItem(PublishedFileId_t item, bool subscribe)
{
    const int32_t id = Steam_TakeRequestId();
    // Both choices are string literals, so the captured pointer is still valid when the answer
    // arrives.
    const char* type = subscribe ? "ugc_subscribe_item" : "ugc_unsubscribe_item";
    const SteamAPICall_t call = subscribe ? UGC().SubscribeItem(item) : UGC().UnsubscribeItem(item);
    SteamCallHandler<RemoteStorageSubscribePublishedFileResult_t>::Start(
        call, [id, type](RemoteStorageSubscribePublishedFileResult_t& r, bool io) {
            SteamEvent(type)
                .Real("id", id)
                .Real("result", ResultOf(r.result, io))
                .Int64("published_file_id", int64_t(r.publishedFile))
                .Raise();
            return SteamAPICall_t(0);
        });
    return id;
}

int32_t Workshop_Download(UGCHandle_t file, const char* destination)
{
    // The destination is a name in the save area; one that would leave it
    // is refused before anything is asked of the library.
    const std::string path = SaveArea_ResolveName(destination);
    // Refused before a request id is taken, so no event follows a return of -1.
    if (path.empty()) {
        Steam_Log("steam_ugc_download: the destination %s is outside the save area\n", destination);
        return -1;
    }
    const int32_t id = Steam_TakeRequestId();
    // The lambda captures its own copy, since the caller's pointer need not outlive this function.
    // The event reports this name as the game gave it, not the resolved path.
    std::string name(destination);
    // Shortens only the name reported in the event; the download itself uses the full path.
    if (name.size() > 1023) name.resize(1023);
    SteamCallHandler<RemoteStorageDownloadUGCResult_t>::Start(
        g_steam.context.remoteStorage->UGCDownloadToLocation(file, path.c_str(), 0),
        [id, name](RemoteStorageDownloadUGCResult_t& r, bool io) {
            SteamEvent("ugc_download")
                .Real("id", id)
                .Real("result", ResultOf(r.result, io))
                .Text("original_filename", std::string(r.fileName, strnlen(r.fileName, sizeof r.fileName)).c_str())
                .Text("dest_filename", name.c_str())
                .Int64("ugc_handle", int64_t(r.file))
                .Raise();
            return SteamAPICall_t(0);
        });
    return id;
}

// A query handle is good for one send, because the answer releases it.
int32_t Workshop_SendQuery(UGCQueryHandle_t query)
{
    const int32_t id = Steam_TakeRequestId();
    SteamCallHandler<SteamUGCQueryCompleted_t>::Start(UGC().SendQueryUGCRequest(query), [id](SteamUGCQueryCompleted_t& r,
                                                                                            bool io) {
        const int32_t result = ResultOf(r.result, io);
        SteamEvent event("ugc_query");
        event.Real("id", id)
            .Real("result", result)
            .Real("num_results", r.numResultsReturned)
            .Real("total_matching", r.totalMatchingResults)
            .Int64("ugc_query_handle", int64_t(r.handle))
            .Real("cached_data", r.cachedData ? 1 : 0);
        if (result == STEAM_RESULT_OK && r.numResultsReturned > 0) {
            // The list exists only for a successful query with results; otherwise the event has no
            // "results_list" key. The pool stores the list and the event carries what Store
            // returns, while the raw pointer is used to fill it.
            CDS_List* list = new CDS_List();
            event.List("results_list", g_DsListPool.Store(list));
            // One heap buffer serves all entries and is cleared on each turn, so nothing carries
            // over from the previous item.
            auto details = std::make_unique<SteamUGCDetails_t>();
            for (uint32_t i = 0; i < r.numResultsReturned; ++i) {
                *details = SteamUGCDetails_t{};
                // An unreadable entry is skipped, so the list can be shorter than num_results: 50
                // returned with 2 unreadable gives 48 maps.
                if (!UGC().GetQueryUGCResult(r.handle, i, details.get())) continue;
                // Here SteamEvent only serves to fill a fresh map; it is not raised.
                SteamEvent item(CreateDsMap({}));
                Workshop_DetailsToMap(*details, item);
                RValue entry;
                ValueMakeReal(entry, item.Map());
                // Marks the number as a map, so that the entry is told apart from a plain real;
                // this must be set before Add.
                entry.kind |= VALUE_MARK_MAP;
                list->Add(entry);
            }
        }
        // Released only after the loop has read the results through this handle. The event still
        // reports its number, but the query behind it is gone.
        UGC().ReleaseQueryUGCRequest(r.handle);
        event.Raise();
        return SteamAPICall_t(0);
    });
    return id;
}

int32_t Workshop_RequestItemDetails(PublishedFileId_t item, uint32_t maxAgeSeconds)
{
    const int32_t id = Steam_TakeRequestId();
    SteamCallHandler<SteamUGCRequestUGCDetailsResult_t>::Start(
        UGC().RequestUGCDetails(item, maxAgeSeconds), [id](SteamUGCRequestUGCDetailsResult_t& r, bool io) {
            // This answer has its result inside the details, not beside them.
            const int32_t result = ResultOf(r.details.result, io);
            SteamEvent event("ugc_item_details");
            event.Real("id", id).Real("result", result).Real("cached_data", r.cachedData ? 1 : 0);
            // The details go straight into the event's own map, writing "result" again with the
            // same value. After a failure the event holds only id, result and cached_data.
            if (result == STEAM_RESULT_OK) Workshop_DetailsToMap(r.details, event);
            event.Raise();
            return SteamAPICall_t(0);
        });
    return id;
}
