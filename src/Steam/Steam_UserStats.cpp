/*
 * Stores stats and handles leaderboard uploads and downloads by board name, although Steam works
 * with handles. A request looks its board up in s_stats.slots through GetHandle; if the handle is
 * not known yet, a find is started and the request waits in s_stats.queue until OnFindResult sends
 * or drops it. An upload's result raises an event straight away, while a download fills the buffer
 * of its asynchronous request, from which DownloadComplete builds the map. Results arrive on the
 * main thread while Steam_Process runs the callbacks, so the shared state has no lock.
 */
#include "Steam/Steam_UserStats.h"

#include "Base/Base64.h"
#include "Buffer/Buffer_Class.h"
#include "Buffer/Buffer_Manager.h"
#include "IO/IO_Async.h"
#include "Steam/Steam_Main.h"

#include <cstring>
#include <list>
#include <memory>
#include <vector>

namespace {

// Making the object registers its three callbacks and destroying it unregisters them, so it must
// live within the library's lifetime.
struct UserStatCallbacks {
    SteamCallback<UserStatsStored_t> stored;
    SteamCallback<UserAchievementStored_t> achievementStored;
    SteamCallback<UserStatsReceived_t> received;
    UserStatCallbacks();
};

// A slot is added when a find starts and removed when Steam answers that the board does not exist.
// The handle means something once found is true.
struct LeaderboardSlot {
    SteamLeaderboard_t handle = 0;
    std::string name;
    bool found = false;
    bool findOrCreateInProgress = false;
};

// One record for both directions: an upload uses score, method, postId and details, a download
// uses kind, start, end and requestId.
struct LeaderboardRequest {
    std::string name;
    bool upload = false;
    int32_t kind = 0;
    int32_t score = 0, method = LEADERBOARD_KEEP_BEST;
    int32_t start = 0, end = 0;
    int32_t requestId = -1; // a download's asynchronous request
    int32_t postId = 0;
    std::vector<int32_t> details;
};

struct UserStatsState {
    bool ready = false;
    bool storePending = false;
    std::unique_ptr<UserStatCallbacks> callbacks;
    std::vector<LeaderboardSlot> slots;
    std::list<LeaderboardRequest> queue; // newest first
    int32_t nextPostId = 1;
};

UserStatsState s_stats;

// The receive buffer of one download.
struct LeaderboardDownloadResult {
    SteamLeaderboard_t handle = 0;
    std::string name;
    int32_t count = 0;
    // Row i of details belongs to entries[i], and the first count rows hold data.
    LeaderboardEntry_t entries[LEADERBOARD_DOWNLOAD_MAX];
    int32_t details[LEADERBOARD_DOWNLOAD_MAX][STEAM_LEADERBOARD_DETAILS_MAX];
};

UserStatCallbacks::UserStatCallbacks()
    : stored(STEAM_CALLBACK_STATS_STORED,
             [](UserStatsStored_t& r) {
                 if (!Steam_IsThisGame(r.gameId)) return;
                 if (r.result == STEAM_RESULT_OK)
                     Steam_Log("StoreStats - success\n");
                 else if (r.result == STEAM_RESULT_INVALID_PARAM)
                     Steam_Log("StoreStats - some failed to validate\n");
                 else
                     Steam_Log("Error storing stats\n");
             }),
      achievementStored(STEAM_CALLBACK_ACHIEVEMENT_STORED,
                        [](UserAchievementStored_t& r) {
                            if (Steam_IsThisGame(r.gameId)) Steam_Log("achievement store SUCCESS\n");
                        }),
      received(STEAM_CALLBACK_STATS_RECEIVED, [](UserStatsReceived_t& r) {
          if (!Steam_IsThisGame(r.gameId)) return;
          if (r.result == STEAM_RESULT_OK) {
              Steam_Log("Received stats and achievements from Steam\n");
              s_stats.ready = true;
          } else {
              Steam_Log("RequestStats - failed: %d\n", r.result);
          }
      })
{
}

ISteamUserStats& Stats()
{
    return *g_steam.context.userStats;
}

// The pointer goes into the vector and is good until a slot is added or removed.
LeaderboardSlot* FindSlot(const std::string& name)
{
    for (LeaderboardSlot& slot : s_stats.slots)
        if (slot.name == name) return &slot;
    return nullptr;
}

const char* BoardName(SteamLeaderboard_t handle)
{
    // A std::string must not be built from null, so a missing name becomes empty text.
    const char* name = Stats().GetLeaderboardName(handle);
    return name ? name : "";
}

void BindUpload(SteamAPICall_t call, int32_t postId);
void BindDownload(SteamAPICall_t call, int32_t requestId);
void BindFind(SteamAPICall_t call, const std::string& name, bool findOrCreate, int32_t sort, int32_t display);

void SendQueued(const LeaderboardSlot& slot, const LeaderboardRequest& r)
{
    if (r.upload) {
        Steam_Log("Sending queued LB post: %s, %d \n", BoardName(slot.handle), r.score);
        BindUpload(Stats().UploadLeaderboardScore(slot.handle, r.method, r.score, r.details.data(),
                                                  static_cast<int32_t>(r.details.size())),
                   r.postId);
    } else {
        Steam_Log("Sending queued LB get: %s, %d, %d, %d, %d \n", r.name.c_str(), r.requestId, r.kind, r.start, r.end);
        BindDownload(Stats().DownloadLeaderboardEntries(slot.handle, r.kind, r.start, r.end), r.requestId);
    }
}

void FlushQueue()
{
    // Goes through the whole queue; requests for boards still being found are stepped over and
    // stay.
    for (auto r = s_stats.queue.begin(); r != s_stats.queue.end();) {
        const LeaderboardSlot* slot = FindSlot(r->name);
        if (slot == nullptr || !slot->found) {
            ++r;
            continue;
        }
        // Moved out before the erase, which destroys the element that r points to.
        const LeaderboardRequest request = std::move(*r);
        r = s_stats.queue.erase(r);
        SendQueued(*slot, request);
    }
}

// A download ends with status -1; an upload goes without an event.
void DropQueued(const std::string& name)
{
    for (auto r = s_stats.queue.begin(); r != s_stats.queue.end();) {
        if (r->name != name) {
            ++r;
            continue;
        }
        if (!r->upload)
            if (HTTP_REQ_CONTEXT* request = AsyncRequests_Find(r->requestId)) {
                // DownloadComplete reads the negative status and reports the failure under the id
                // the caller already holds.
                request->m_state = ASYNC_STATE_DONE;
                request->m_httpStatus = -1;
            }
        r = s_stats.queue.erase(r);
    }
}

SteamAPICall_t OnFindResult(const std::string& name, bool findOrCreate, int32_t sort, int32_t display,
                            LeaderboardFindResult_t& result, bool ioFailure)
{
    // Looked up by name again, because slots may have moved since the find began.
    LeaderboardSlot* slot = FindSlot(name);
    if (slot == nullptr) {
        Steam_Log("ERROR: failed to find entry for leaderboard: %s\n", name.c_str());
        return 0;
    }
    if (ioFailure) {
        Steam_Log("IO Error finding leaderboard \"%s\" - retrying\n", name.c_str());
        // The new call handle goes back through Finish, which keeps this handler alive for the
        // retry; the slot and its queued requests are left as they are.
        return findOrCreate ? Stats().FindOrCreateLeaderboard(name.c_str(), sort, display)
                            : Stats().FindLeaderboard(name.c_str());
    }
    slot->findOrCreateInProgress = false;
    if (result.found) {
        Steam_Log("found leaderboard: %s\n", name.c_str());
        slot->handle = result.leaderboard;
        slot->found = true;
        // Comes after handle and found are set, as the queue is sent with both.
        FlushQueue();
        return 0;
    }
    Steam_Log("Failed to find leaderboard \"%s\"\n", name.c_str());
    // The queue is emptied of this board, then the last slot takes the place of the failed one: A,
    // B, C with A missing becomes C, B. A later request for the name starts a new find.
    DropQueued(name);
    *slot = std::move(s_stats.slots.back());
    s_stats.slots.pop_back();
    return 0;
}

void BindFind(SteamAPICall_t call, const std::string& name, bool findOrCreate, int32_t sort, int32_t display)
{
    // Everything is captured by value, for the result comes after the caller has returned and a
    // retry needs the same arguments.
    SteamCallHandler<LeaderboardFindResult_t>::Start(
        call, [name, findOrCreate, sort, display](LeaderboardFindResult_t& r, bool io) {
            return OnFindResult(name, findOrCreate, sort, display, r, io);
        });
}

void BindUpload(SteamAPICall_t call, int32_t postId)
{
    SteamCallHandler<LeaderboardScoreUploaded_t>::Start(call, [postId](LeaderboardScoreUploaded_t& r, bool io) {
        const std::string name = BoardName(r.leaderboard);
        int32_t success = 0, updated = 0;
        if (io) {
            Steam_Log("IO Error uploading score %d to \"%s\"\n", r.score, name.c_str());
        } else if (r.success) {
            success = 1;
            updated = r.scoreChanged ? 1 : 0;
            Steam_Log(updated ? "uploaded score %d to lb %s - score was updated\n"
                              : "uploaded score %d to lb %s - score was not updated\n",
                      r.score, name.c_str());
        } else {
            Steam_Log("Failed to upload score %d to \"%s\"\n", r.score, name.c_str());
        }
        // Raised on failure too, so each result that arrives answers the post id given out by
        // Leaderboard_UploadScore.
        SteamEvent("leaderboard_upload")
            .Text("lb_name", name.c_str())
            .Real("success", success)
            .Real("updated", updated)
            .Real("post_id", postId)
            .Real("score", r.score)
            .Raise();
        return SteamAPICall_t(0);
    });
}

void BindDownload(SteamAPICall_t call, int32_t requestId)
{
    SteamCallHandler<LeaderboardScoresDownloaded_t>::Start(call, [requestId](LeaderboardScoresDownloaded_t& r,
                                                                              bool io) {
        // Found by id rather than by a kept pointer, as the request may be gone when the result
        // comes.
        HTTP_REQ_CONTEXT* request = AsyncRequests_Find(requestId);
        if (request == nullptr) {
            Steam_Log("ERROR: failed to identify context for leaderboard download result\n");
            return SteamAPICall_t(0);
        }
        request->m_state = ASYNC_STATE_DONE;
        request->m_httpStatus = 1;
        if (io) {
            request->m_httpStatus = -1;
            Steam_Log("Download leaderboard scores: IO Failure\n");
            return SteamAPICall_t(0);
        }
        auto& result = *static_cast<LeaderboardDownloadResult*>(request->m_userData);
        // Kept within the buffer's rows, whatever count is reported.
        result.count = std::min(std::max(r.entryCount, 0), LEADERBOARD_DOWNLOAD_MAX);
        result.handle = r.leaderboard;
        result.name = BoardName(r.leaderboard);
        Steam_Log("got scores for lb:%s %d entries\n", result.name.c_str(), result.count);
        for (int32_t i = 0; i < result.count; ++i) {
            LeaderboardEntry_t& entry = result.entries[i];
            // Zeroed first, so a row that Steam does not fill shows a score of 0 and no details.
            entry = LeaderboardEntry_t{};
            Stats().GetDownloadedLeaderboardEntry(r.entries, i, &entry, result.details[i],
                                                  STEAM_LEADERBOARD_DETAILS_MAX);
            // DownloadComplete reads this many values from the row, so it must not pass the row's
            // length.
            entry.details = std::min(std::max(entry.details, 0), STEAM_LEADERBOARD_DETAILS_MAX);
        }
        return SteamAPICall_t(0);
    });
}

int32_t DownloadComplete(HTTP_REQ_CONTEXT* request, void* userData, int32_t* map)
{
    const auto& result = *static_cast<LeaderboardDownloadResult*>(userData);
    // The event is not raised here: the map and the event number go back to the caller.
    SteamEvent event("leaderboard_download");
    event.Real("id", request->m_id);
    if (request->m_httpStatus < 0) {
        event.Real("status", -1).Real("lb_name", 0).Real("num_entries", 0).Real("entries", 0);
    } else {
        std::vector<LeaderboardTextEntry> entries(static_cast<size_t>(result.count));
        for (int32_t i = 0; i < result.count; ++i) {
            const LeaderboardEntry_t& e = result.entries[i];
            const char* persona =
                g_steam.context.friends ? g_steam.context.friends->GetFriendPersonaName(e.user) : nullptr;
            std::string bytes;
            // Each value gives four bytes, lowest first: 0x04030201 becomes 1, 2, 3, 4.
            // Leaderboard_UploadScore packs them in the same order, so uploaded bytes come back in
            // place.
            for (int32_t d = 0; d < e.details; ++d)
                for (int shift = 0; shift < 32; shift += 8)
                    bytes.push_back(static_cast<char>(uint32_t(result.details[i][d]) >> shift));
            entries[size_t(i)] = {persona ? persona : "", e.score, e.globalRank, bytes};
        }
        event.Real("status", 0)
            .Text("lb_name", result.name.c_str())
            .Real("num_entries", result.count)
            .Text("entries", Leaderboard_EntriesText(entries.data(), result.count).c_str());
    }
    *map = event.Map();
    return 69;
}

void FreeDownloadResult(HTTP_REQ_CONTEXT* request)
{
    delete static_cast<LeaderboardDownloadResult*>(request->m_userData);
}

// Pending: the leaderboard's handle is not known yet (a find may start).
const LeaderboardSlot* GetHandle(const std::string& name)
{
    // A board that is still being found also gives null, without starting a second find.
    if (const LeaderboardSlot* slot = FindSlot(name)) return slot->found ? slot : nullptr;
    // The slot goes in before the result can come, as OnFindResult looks for it by name.
    s_stats.slots.push_back({0, name, false, false});
    BindFind(Stats().FindLeaderboard(name.c_str()), name, false, 0, 0);
    return nullptr;
}

bool NameRefused(const char* name)
{
    // Counts bytes, so a letter outside ASCII uses up more than one in UTF-8. A name exactly as
    // long as the limit is refused.
    if (std::strlen(name) < LEADERBOARD_NAME_MAX) return false;
    Steam_Log("Leaderboard names must be shorter than %d bytes\n", int(LEADERBOARD_NAME_MAX));
    return true;
}

void AppendEscaped(std::string& text, const std::string& name)
{
    // Unsigned, so UTF-8 bytes from 0x80 up are not taken for control characters and pass
    // unchanged.
    for (unsigned char c : name) {
        if (c == '"' || c == '\\') {
            text += '\\';
            text += char(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            text += escaped;
        } else {
            text += char(c);
        }
    }
}

} // namespace

void Steam_UserStats_Init()
{
    // The callbacks must be registered before the request below, whose answer sets ready.
    s_stats.callbacks = std::make_unique<UserStatCallbacks>();
    s_stats.slots.clear();
    s_stats.slots.reserve(64);
    s_stats.ready = false;
    s_stats.storePending = false;
    s_stats.nextPostId = 1;
    if (g_steam.context.userStats) Stats().RequestCurrentStats();
}

void Steam_UserStats_Shutdown()
{
    s_stats.callbacks.reset();
    s_stats.slots.clear();
    s_stats.queue.clear();
}

void Steam_UserStats_StoreStep()
{
    // Changes made before the stats have arrived stay pending until then.
    if (!s_stats.ready || !s_stats.storePending) return;
    Steam_Log("StoreStats called\n");
    // A refused store stays pending and is tried again next step; several changes within one step
    // share one store.
    s_stats.storePending = !Stats().StoreStats();
}

bool Steam_StatsReady()
{
    return s_stats.ready;
}

bool Steam_StatsChanged(bool accepted)
{
    if (accepted) s_stats.storePending = true;
    return accepted;
}

int32_t Leaderboard_FindOrCreate(const char* name, int32_t sortMethod, int32_t displayType)
{
    if (!Steam_LoggedOn()) {
        Steam_Log("Create leaderboard failed: must be logged on\n");
        return 0;
    }
    if (NameRefused(name)) return 0;
    LeaderboardSlot* slot = FindSlot(name);
    // Also 1 when the board is known or already being created, so repeated calls start nothing
    // new. A plain find that is running does not count, because it would not create the board.
    if (slot && (slot->found || slot->findOrCreateInProgress)) return 1;
    if (slot == nullptr) {
        s_stats.slots.push_back({0, name, false, false});
        slot = &s_stats.slots.back();
    }
    slot->findOrCreateInProgress = true;
    BindFind(Stats().FindOrCreateLeaderboard(name, sortMethod, displayType), name, true, sortMethod, displayType);
    return 1;
}

int32_t Leaderboard_UploadScore(const char* name, int32_t score, int32_t bufferIndex, bool force)
{
    if (!Steam_LoggedOn()) {
        Steam_Log("Upload score failed: must be logged on\n");
        return -1;
    }
    if (NameRefused(name)) return -1;
    std::vector<int32_t> details;
    if (bufferIndex >= 0) {
        IBuffer* buffer = Buffer_ByIndex(bufferIndex);
        if (buffer == nullptr) {
            Steam_Log("buffer index %d does not exist - no data will be uploaded\n", bufferIndex);
        } else {
            // Takes the bytes from the buffer's start up to its position, and never past its size.
            int32_t n = std::min(std::max(buffer->m_Position, 0), buffer->m_Size);
            if (n > 256) {
                Steam_Log("steam_upload_score_buffer: requested upload of %d bytes was truncated to max of 256 bytes\n", n);
                n = 256;
            }
            // Zeros fill up the last value. The 5 bytes 1 to 5 need (5 + 3) / 4 = 2 values,
            // 0x04030201 and 0x00000005, and come back from a download as 8 bytes.
            uint8_t block[256] = {};
            if (n > 0) std::memcpy(block, buffer->m_pData, size_t(n));
            details.resize(size_t((n + 3) / 4));
            for (size_t i = 0; i < details.size(); ++i)
                details[i] = int32_t(uint32_t(block[4 * i]) | uint32_t(block[4 * i + 1]) << 8 |
                                     uint32_t(block[4 * i + 2]) << 16 | uint32_t(block[4 * i + 3]) << 24);
        }
    }
    const int32_t method = force ? LEADERBOARD_FORCE_UPDATE : LEADERBOARD_KEEP_BEST;
    // Taken before it is known whether the score is sent now or queued, so the later event matches
    // the returned id either way.
    const int32_t postId = s_stats.nextPostId++;
    if (const LeaderboardSlot* slot = GetHandle(name)) {
        BindUpload(Stats().UploadLeaderboardScore(slot->handle, method, score, details.data(),
                                                  static_cast<int32_t>(details.size())),
                   postId);
    } else {
        LeaderboardRequest r;
        r.name = name;
        r.upload = true;
        r.score = score;
        r.method = method;
        r.postId = postId;
        r.details = std::move(details);
        // Queued after the find was started, which is early enough: the result cannot come before
        // the next run of the callbacks.
        s_stats.queue.push_front(std::move(r));
    }
    return postId;
}

int32_t Leaderboard_DownloadScores(const char* name, int32_t kind, int32_t start, int32_t end)
{
    if (!Steam_LoggedOn()) {
        Steam_Log("Download scores failed: must be logged on\n");
        return -1;
    }
    if (NameRefused(name)) return -1;
    // Made before the handle is known, because its id is the return value and ties the result to
    // this call. The request carries the result buffer together with the routine that frees it.
    auto* request = new HTTP_REQ_CONTEXT(nullptr, 0, DownloadComplete, FreeDownloadResult,
                                         new LeaderboardDownloadResult(), false);
    const int32_t id = request->m_id;
    if (const LeaderboardSlot* slot = GetHandle(name)) {
        BindDownload(Stats().DownloadLeaderboardEntries(slot->handle, kind, start, end), id);
    } else {
        LeaderboardRequest r;
        r.name = name;
        r.kind = kind;
        r.start = start;
        r.end = end;
        r.requestId = id;
        s_stats.queue.push_front(std::move(r));
    }
    return id;
}

std::string Leaderboard_EntriesText(const LeaderboardTextEntry* entries, int32_t count)
{
    std::string text = "{\n\"entries\": [\n";
    for (int32_t i = 0; i < count; ++i) {
        const LeaderboardTextEntry& e = entries[i];
        text += "{ \"name\":\"";
        AppendEscaped(text, e.name);
        text += "\" , \"score\":" + std::to_string(e.score) + " , \"rank\":" + std::to_string(e.rank);
        if (!e.details.empty()) {
            // Base64 turns each 3 bytes, or a rest of 1 or 2, into 4 characters: 8 bytes need 4 *
            // ((8 + 2) / 3) = 12, and one more for the ending zero.
            std::string data(4 * ((e.details.size() + 2) / 3) + 1, '\0');
            Base64_Encode(e.details.data(), e.details.size(), data.data());
            text += ", \"data\":\"" + std::string(data.c_str()) + "\" }";
        } else {
            text += " }";
        }
        // JSON allows no comma after the last entry.
        text += i + 1 < count ? ",\n" : "\n";
    }
    return text + "]}";
}
