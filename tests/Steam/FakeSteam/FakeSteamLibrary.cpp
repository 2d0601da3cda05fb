// A Steam client library for the tests, loaded by the runner by name like
// the real one: the entry points and interfaces the runner calls, answering
// from a script of settings. Settings come from the file named by
// FAKE_STEAM_SCRIPT ("key=value" lines), read when the library starts, or
// from a test in the same process through FakeSteam_Set. Every call the
// runner makes is written to the standard error as "fake: <call>" and kept
// for FakeSteam_TakeLog. Results of asynchronous calls and callbacks are
// delivered at the next SteamAPI_RunCallbacks.
#include "Host_SteamApi.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Plays the client library from one Fake object, reached through F(), that holds the settings, the
// log, the tables and the registered callback objects. The interface classes look up their answers
// there at the time of each call. A call with a later answer goes through Result, which gives out
// a call number and queues the answer's bytes. SteamAPI_RunCallbacks empties that queue into the
// object waiting for the number or, for number 0, into the objects registered for the id.
// SteamAPI_InitSafe must run for the script file to count, while FakeSteam_Set works before or
// after it.
struct Board {
    SteamLeaderboard_t handle;
    std::string name;
    // user, score, rank, details
    struct Entry {
        uint64_t user;
        int32_t score, rank;
        std::vector<int32_t> details;
    };
    std::vector<Entry> entries;
};

// An answer waiting for the next pump. The result struct is kept as raw bytes so that one queue
// can hold every type. ioFailure reaches the target only for a call result, since callbacks are
// run with the data alone.
struct Pending {
    SteamAPICall_t call; // 0: a callback for every object registered for the id
    int32_t id;
    std::vector<uint8_t> data;
    bool ioFailure;
};

// The member defaults describe a fresh library, and FakeSteam_Reset relies on that by assigning a
// new object. State that must not outlast a reset belongs in here.
struct Fake {
    std::map<std::string, std::string> settings;
    std::string log;
    // Several objects may listen for the same id, hence the multimap; a call number has a single
    // waiting object, so callResults is a plain map.
    std::multimap<int32_t, SteamCallbackBase*> callbacks;
    std::map<SteamAPICall_t, SteamCallbackBase*> callResults;
    std::vector<Pending> pending;
    // Starts above 0 because 0 marks a callback in Pending and a failed call in Result.
    SteamAPICall_t nextCall = 100;
    std::map<std::string, int32_t> statInts;
    std::map<std::string, float> statFloats;
    std::map<std::string, bool> achievements;
    std::map<std::string, Board> boards;
    std::map<std::string, std::string> files;
    // Keeps the board's name, not its entries, so entries are looked up when they are asked for.
    // An unknown board is stored as an empty name.
    std::map<SteamLeaderboardEntries_t, std::string> downloads; // entries handle -> board
    int32_t storeCalls = 0;
    // Kept from SetWarningMessageHook until a pump finds a "warning" setting to pass to it.
    SteamWarningHook warningHook = nullptr;
    bool started = false;
};

// The object is built at the first call, so any entry point, FakeSteam_Set included, may be the
// first one used.
Fake& F()
{
    static Fake fake;
    return fake;
}

// Text beyond 2047 characters is cut by the buffer. Each call adds one line to the kept log and
// the same line, with its prefix, to the standard error.
void Log(const char* format, ...)
{
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    F().log += std::string(text) + "\n";
    std::fprintf(stderr, "fake: %s\n", text);
}

// The fallback is for a missing key only: a key set to nothing gives the empty string.
std::string Setting(const std::string& key, const std::string& fallback = "")
{
    const auto found = F().settings.find(key);
    return found == F().settings.end() ? fallback : found->second;
}

// Here an empty value does count as missing. Base 0 accepts other notations, so "0x10" is 16 and
// "010" is 8, and text that is no number gives 0.
long long Number(const std::string& key, long long fallback)
{
    const std::string text = Setting(key);
    return text.empty() ? fallback : std::strtoll(text.c_str(), nullptr, 0);
}

// A counted setting: true while it stays above 0, counting down.
bool Consume(const std::string& key)
{
    // With "2" the calls give true, true, false, and the setting goes to "1", then "0". The count
    // is written back to the settings, so setting the key again starts a new count.
    const long long left = Number(key, 0);
    if (left <= 0) return false;
    F().settings[key] = std::to_string(left - 1);
    return true;
}

// "\0" in a setting stands for a zero byte.
std::string Bytes(const std::string& text)
{
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '0') {
            bytes.push_back('\0');
            // Steps over the 0 as well, since both characters make one byte. A backslash before
            // anything else, or at the end, is copied as it is.
            ++i;
        } else {
            bytes.push_back(text[i]);
        }
    }
    return bytes;
}

// Empty text gives no parts at all, and a separator at the end adds none: "1,2," gives two parts.
// An empty part in the middle is kept.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
    return parts;
}

AppId_t AppId()
{
    return static_cast<AppId_t>(Number("app_id", 480));
}

uint64_t SteamId()
{
    return static_cast<uint64_t>(Number("steam_id", 76561197960287930LL));
}

// Copies the bytes of the struct, so the caller's object may go away before the pump. T must
// therefore be a plain struct that memcpy can copy. Without a call number the entry is a callback.
template <class T>
void Queue(int32_t id, const T& data, SteamAPICall_t call = 0, bool ioFailure = false)
{
    Pending p{call, id, std::vector<uint8_t>(sizeof(T)), ioFailure};
    std::memcpy(p.data.data(), &data, sizeof(T));
    F().pending.push_back(std::move(p));
}

// A new call whose result comes at the next pump; I/O failures as scripted.
template <class T>
SteamAPICall_t Result(int32_t id, const T& data)
{
    // zero_handle with the callback id makes the call fail at once: the caller gets 0 and nothing
    // is queued, so no result follows.
    if (Number("zero_handle." + std::to_string(id), 0)) return 0;
    const SteamAPICall_t call = F().nextCall++;
    // The failure is used up when the call is made, not when it is delivered, so it hits the first
    // call of this id after it was set. The data is sent along with the flag.
    Queue(id, data, call, Consume("io_failure." + std::to_string(id)));
    return call;
}

// snprintf cuts the text to size - 1 characters and ends it with a zero byte, so long text cannot
// run past the field.
void CopyText(char* field, size_t size, const std::string& text)
{
    std::snprintf(field, size, "%s", text.c_str());
}

// Creates the board at its first mention and reads its script only then; a later change of the
// "board." setting has no effect until a reset. The handle 0 of a new map entry is what tells it
// from a filled one.
Board& BoardNamed(const std::string& name)
{
    Board& board = F().boards[name];
    if (board.handle == 0) {
        // The lookup above has already added the entry, so the first board gets 5001. Boards are
        // not removed one at a time, so the growing size does not repeat a handle.
        board.handle = 5000 + F().boards.size();
        board.name = name;
        // "user:score:rank:detail,detail;..." entries of the scripted board.
        for (const std::string& entry : Split(Setting("board." + name), ';')) {
            // For example "7:100:1:5,6;8:90:2" gives user 7 with score 100, rank 1 and details 5
            // and 6, then user 8 with score 90, rank 2 and no details.
            const std::vector<std::string> fields = Split(entry, ':');
            // The three fields below are read without further checks, so a shorter entry is left
            // out.
            if (fields.size() < 3) continue;
            Board::Entry e{std::strtoull(fields[0].c_str(), nullptr, 0), std::atoi(fields[1].c_str()),
                           std::atoi(fields[2].c_str()), {}};
            if (fields.size() > 3)
                for (const std::string& d : Split(fields[3], ',')) e.details.push_back(std::atoi(d.c_str()));
            board.entries.push_back(e);
        }
    }
    return board;
}

// Searches through the boards, as they are keyed by name. The pointer leads into the map and holds
// until a reset; an unknown handle gives null.
const Board* BoardByHandle(SteamLeaderboard_t handle)
{
    for (const auto& [name, board] : F().boards)
        if (board.handle == handle) return &board;
    return nullptr;
}

// ---------------------------------------------------------------------------

class User final : public ISteamUser {
public:
    bool BLoggedOn() override { return Number("logged_on", 1) != 0; }
    uint64_t GetSteamID() override { return SteamId(); }
};

class Friends final : public ISteamFriends {
public:
    const char* GetPersonaName() override
    {
        // The text must outlive the call because only a pointer is returned. Both name methods
        // share m_text, so the next name asked for replaces this one.
        m_text = Setting("persona", "Player");
        return m_text.c_str();
    }
    const char* GetFriendPersonaName(uint64_t user) override
    {
        m_text = Setting("friend." + std::to_string(user), "Friend" + std::to_string(user));
        return m_text.c_str();
    }
    bool RequestUserInformation(uint64_t user, bool nameOnly) override
    {
        Log("RequestUserInformation(%llu, %d)", static_cast<unsigned long long>(user), nameOnly);
        // Only the answer is scripted and no callback is queued. A test that wants the name to
        // arrive later must raise the callback itself.
        return Number("name_pending", 0) != 0;
    }
    void ActivateGameOverlay(const char* dialog) override { Log("ActivateGameOverlay(%s)", dialog); }
    void ActivateGameOverlayToUser(const char* dialog, uint64_t user) override
    {
        Log("ActivateGameOverlayToUser(%s, %llu)", dialog, static_cast<unsigned long long>(user));
    }
    void ActivateGameOverlayToWebPage(const char* url) override { Log("ActivateGameOverlayToWebPage(%s)", url); }
    void ActivateGameOverlayToStore(AppId_t app, int32_t flag) override
    {
        Log("ActivateGameOverlayToStore(%u, %d)", app, flag);
    }

private:
    std::string m_text;
};

class Utils final : public ISteamUtils {
public:
    AppId_t GetAppID() override { return AppId(); }
    bool IsOverlayEnabled() override { return Number("overlay_enabled", 1) != 0; }
};

// Each answer has its own string, so the pointer to the language stays good while the list is
// asked for, and the other way round.
class Apps final : public ISteamApps {
public:
    const char* GetCurrentGameLanguage() override
    {
        m_language = Setting("language", "english");
        return m_language.c_str();
    }
    const char* GetAvailableGameLanguages() override
    {
        m_languages = Setting("languages", "english,german");
        return m_languages.c_str();
    }

private:
    std::string m_language, m_languages;
};

class UserStats final : public ISteamUserStats {
public:
    bool RequestCurrentStats() override
    {
        Log("RequestCurrentStats()");
        // stats_game can name another app, which lets a script deliver the stats of a different
        // game; without it the struct carries this app's id.
        UserStatsReceived_t r{static_cast<uint64_t>(Number("stats_game", AppId())),
                              static_cast<int32_t>(Number("stats_result", STEAM_RESULT_OK)), SteamId()};
        // Queued without a call number, so it goes to every object registered for the id and not
        // to a single waiting one.
        Queue(STEAM_CALLBACK_STATS_RECEIVED, r);
        return true;
    }
    // Whole and fractional stats live in separate tables, so a name set as one kind is not found
    // as the other. When nothing is found, the caller's value stays untouched.
    bool GetStat(const char* name, int32_t* value) override
    {
        const auto found = F().statInts.find(name);
        if (found == F().statInts.end()) return false;
        *value = found->second;
        return true;
    }
    bool GetStat(const char* name, float* value) override
    {
        const auto found = F().statFloats.find(name);
        if (found == F().statFloats.end()) return false;
        *value = found->second;
        return true;
    }
    bool SetStat(const char* name, int32_t value) override
    {
        Log("SetStat(%s, int %d)", name, value);
        // A name missing from the script is accepted and created here, and GetStat sees the value
        // at once, without StoreStats.
        F().statInts[name] = value;
        return true;
    }
    bool SetStat(const char* name, float value) override
    {
        Log("SetStat(%s, float %g)", name, double(value));
        F().statFloats[name] = value;
        return true;
    }
    bool UpdateAvgRateStat(const char* name, float count, double length) override
    {
        Log("UpdateAvgRateStat(%s, %g, %g)", name, double(count), length);
        // The average replaces the stat rather than adding to it: a count of 10 over a length of 4
        // gives 2.5. A length of 0 or less gives 0 and avoids the division.
        F().statFloats[name] = length > 0 ? float(count / length) : 0.0f;
        return true;
    }
    bool GetAchievement(const char* name, bool* achieved) override
    {
        const auto found = F().achievements.find(name);
        if (found == F().achievements.end()) return false;
        *achieved = found->second;
        return true;
    }
    bool SetAchievement(const char* name) override
    {
        Log("SetAchievement(%s)", name);
        // Refused before the table changes, so the achievement stays as it was. While the setting
        // is missing it reads as empty text, which only an empty name matches.
        if (std::string(name) == Setting("unknown_achievement")) return false;
        F().achievements[name] = true;
        return true;
    }
    bool ClearAchievement(const char* name) override
    {
        Log("ClearAchievement(%s)", name);
        // Stores false instead of erasing, so GetAchievement still finds the name and reports it
        // as not achieved.
        F().achievements[name] = false;
        return true;
    }
    bool StoreStats() override
    {
        Log("StoreStats()");
        // Each refusal uses up one of store_refusals and queues nothing. With 2, the third call is
        // the first to be accepted and followed by a callback.
        if (Consume("store_refusals")) return false;
        Queue(STEAM_CALLBACK_STATS_STORED, UserStatsStored_t{AppId(), static_cast<int32_t>(Number("store_result", 1))});
        return true;
    }
    // Only the call is logged; the tables of stats and achievements keep their values.
    bool ResetAllStats(bool achievementsToo) override
    {
        Log("ResetAllStats(%d)", achievementsToo);
        return true;
    }
    SteamAPICall_t FindOrCreateLeaderboard(const char* name, int32_t sort, int32_t display) override
    {
        Log("FindOrCreateLeaderboard(%s, %d, %d)", name, sort, display);
        // The board is created while the argument is built, so this find succeeds for any name.
        // Sort and display show up only in the log.
        return Result(STEAM_CALLBACK_LEADERBOARD_FIND, LeaderboardFindResult_t{BoardNamed(name).handle, 1});
    }
    SteamAPICall_t FindLeaderboard(const char* name) override
    {
        Log("FindLeaderboard(%s)", name);
        // Must come before BoardNamed, which would create the board. A board counts as known if it
        // is scripted or was made earlier; otherwise the call still gets its result, with handle
        // 0.
        if (Setting("board." + std::string(name)).empty() && !F().boards.count(name))
            return Result(STEAM_CALLBACK_LEADERBOARD_FIND, LeaderboardFindResult_t{0, 0});
        return Result(STEAM_CALLBACK_LEADERBOARD_FIND, LeaderboardFindResult_t{BoardNamed(name).handle, 1});
    }
    const char* GetLeaderboardName(SteamLeaderboard_t handle) override
    {
        const Board* board = BoardByHandle(handle);
        return board ? board->name.c_str() : "";
    }
    SteamAPICall_t DownloadLeaderboardEntries(SteamLeaderboard_t handle, int32_t kind, int32_t start,
                                              int32_t end) override
    {
        Log("DownloadLeaderboardEntries(%s, %d, %d, %d)", GetLeaderboardName(handle), kind, start, end);
        const Board* board = BoardByHandle(handle);
        // Downloads are not erased one by one, so each gets a new handle: 9000, 9001 and so on.
        const SteamLeaderboardEntries_t entries = 9000 + F().downloads.size();
        F().downloads[entries] = board ? board->name : "";
        // entry_count can claim more or fewer entries than the board has. Kind, start and end are
        // only logged and do not narrow the entries.
        const int32_t count = static_cast<int32_t>(Number("entry_count", board ? long(board->entries.size()) : 0));
        return Result(STEAM_CALLBACK_LEADERBOARD_DOWNLOADED, LeaderboardScoresDownloaded_t{handle, entries, count});
    }
    bool GetDownloadedLeaderboardEntry(SteamLeaderboardEntries_t entries, int32_t index, LeaderboardEntry_t* entry,
                                       int32_t* details, int32_t max) override
    {
        const auto found = F().downloads.find(entries);
        if (found == F().downloads.end()) return false;
        const Board& board = F().boards[found->second];
        // Also protects the division by the number of entries below.
        if (board.entries.empty()) return false;
        // The index wraps round, so a count raised by entry_count still finds an entry for each
        // index: with 3 entries, index 4 gives entry 1.
        const Board::Entry& e = board.entries[size_t(index) % board.entries.size()];
        *entry = LeaderboardEntry_t{e.user, e.rank, e.score, static_cast<int32_t>(e.details.size()), 0};
        // Copies at most max details while the entry reports the full number: with 5 details and a
        // max of 2, two are written and 5 is reported.
        for (int32_t i = 0; i < max && i < static_cast<int32_t>(e.details.size()); ++i) details[i] = e.details[size_t(i)];
        return true;
    }
    SteamAPICall_t UploadLeaderboardScore(SteamLeaderboard_t handle, int32_t method, int32_t score,
                                          const int32_t* details, int32_t count) override
    {
        std::string text;
        for (int32_t i = 0; i < count; ++i) {
            char word[16];
            // Details are logged as eight hex digits each, so 1 and -1 appear as [00000001
            // ffffffff] and negative values show their exact bits.
            std::snprintf(word, sizeof word, "%s%08x", i ? " " : "", uint32_t(details[i]));
            text += word;
        }
        Log("UploadLeaderboardScore(%s, %d, %d, [%s])", GetLeaderboardName(handle), method, score, text.c_str());
        // The score is only echoed back; the board's entries do not change, so a later download
        // still gives the scripted ones.
        return Result(STEAM_CALLBACK_LEADERBOARD_UPLOADED,
                      LeaderboardScoreUploaded_t{1, handle, score, uint8_t(Number("score_changed", 1)), 1, 2});
    }
};

class RemoteStorage final : public ISteamRemoteStorage {
public:
    bool FileWrite(const char* name, const void* data, int32_t size) override
    {
        Log("FileWrite(%s, %d)", name, size);
        // Stores exactly the given number of bytes, zero bytes included, so a final zero that the
        // caller counts becomes part of the file and its size.
        F().files[name].assign(static_cast<const char*>(data), size_t(size));
        return true;
    }
    int32_t FileRead(const char* name, void* data, int32_t size) override
    {
        Log("FileRead(%s, %d)", name, size);
        const std::string& bytes = F().files[name];
        // Held to both the buffer and the file. The return value is the number of bytes copied,
        // and no zero byte is added after them.
        const int32_t n = std::min(size, static_cast<int32_t>(bytes.size()));
        std::memcpy(data, bytes.data(), size_t(n));
        return n;
    }
    // Only logged: the file stays in the table and can still be read.
    bool FileForget(const char* name) override
    {
        Log("FileForget(%s)", name);
        return true;
    }
    bool FileDelete(const char* name) override
    {
        Log("FileDelete(%s)", name);
        return F().files.erase(name) > 0;
    }
    SteamAPICall_t FileShare(const char* name) override
    {
        Log("FileShare(%s)", name);
        RemoteStorageFileShareResult_t r{};
        // Looks for the file's own result first, then the general one, then 1. Whether the file
        // exists plays no part, so that check is left to the caller.
        r.result = static_cast<int32_t>(Number("share_result." + std::string(name), Number("share_result", 1)));
        r.file = 7000;
        CopyText(r.fileName, sizeof r.fileName, name);
        return Result(STEAM_CALLBACK_FILE_SHARED, r);
    }
    bool SetSyncPlatforms(const char* name, uint32_t platforms) override
    {
        Log("SetSyncPlatforms(%s, %08x)", name, platforms);
        return true;
    }
    bool FileExists(const char* name) override { return F().files.count(name) > 0; }
    bool FilePersisted(const char* name) override { return F().files.count(name) > 0; }
    int32_t GetFileSize(const char* name) override
    {
        const auto found = F().files.find(name);
        return found == F().files.end() ? 0 : static_cast<int32_t>(found->second.size());
    }
    // The numbers come from the settings alone; writing or deleting files does not move them.
    bool GetQuota(int32_t* total, int32_t* available) override
    {
        *total = static_cast<int32_t>(Number("quota_total", 1000000));
        *available = static_cast<int32_t>(Number("quota_free", 999000));
        return true;
    }
    bool IsCloudEnabledForAccount() override { return Number("cloud_account", 1) != 0; }
    bool IsCloudEnabledForApp() override { return Number("cloud_app", 1) != 0; }
    // Nothing is written at the location: the answer only reports result 1 and a fixed file name.
    SteamAPICall_t UGCDownloadToLocation(UGCHandle_t file, const char* location, uint32_t priority) override
    {
        Log("UGCDownloadToLocation(%llu, %s, %u)", static_cast<unsigned long long>(file), location, priority);
        RemoteStorageDownloadUGCResult_t r{};
        r.result = 1;
        r.file = file;
        r.app = AppId();
        CopyText(r.fileName, sizeof r.fileName, "original.dat");
        return Result(STEAM_CALLBACK_UGC_DOWNLOADED, r);
    }
    // Of the tags only their number is logged. The result is read from publish_result at this
    // moment, not at the pump that delivers it.
    SteamAPICall_t PublishWorkshopFile(const char* file, const char* preview, AppId_t app, const char* title,
                                       const char* description, int32_t visibility, const char* const*,
                                       int32_t tagCount, int32_t fileType) override
    {
        Log("PublishWorkshopFile(%s, %s, %u, %s, %s, %d, %d, %d)", file, preview, app, title, description, visibility,
            tagCount, fileType);
        return Result(STEAM_CALLBACK_FILE_PUBLISHED,
                      RemoteStoragePublishFileResult_t{static_cast<int32_t>(Number("publish_result", 1)), 8000, false});
    }
};

class Screenshots final : public ISteamScreenshots {
public:
    ScreenshotHandle AddScreenshotToLibrary(const char* path, const char*, int32_t width, int32_t height) override
    {
        Log("AddScreenshotToLibrary(%s, %d, %d)", path, width, height);
        // The default lies above 2147483647, so a handle forced through a signed 32-bit number
        // would not come back unchanged.
        return static_cast<ScreenshotHandle>(Number("screenshot_handle", 3000000000LL));
    }
    void HookScreenshots(bool hook) override { Log("HookScreenshots(%d)", hook); }
};

class UGC final : public ISteamUGC {
public:
    UGCQueryHandle_t CreateQueryUserUGCRequest(uint32_t account, int32_t list, int32_t matching, int32_t sort,
                                               AppId_t creator, AppId_t consumer, uint32_t page) override
    {
        Log("CreateQueryUserUGCRequest(%u, %d, %d, %d, %u, %u, %u)", account, list, matching, sort, creator, consumer,
            page);
        // Larger than 32 bits can hold, so a handle cut short would show up as 1 in the log. The
        // other query kind ends in 2, which tells them apart.
        return 0x100000000ULL + 1;
    }
    UGCQueryHandle_t CreateQueryAllUGCRequest(int32_t query, int32_t matching, AppId_t creator, AppId_t consumer,
                                              uint32_t page) override
    {
        Log("CreateQueryAllUGCRequest(%d, %d, %u, %u, %u)", query, matching, creator, consumer, page);
        return 0x100000000ULL + 2;
    }
    SteamAPICall_t SendQueryUGCRequest(UGCQueryHandle_t query) override
    {
        Log("SendQueryUGCRequest(%llu)", static_cast<unsigned long long>(query));
        // Also the fallback for query_total, so a script sets the total only when there are more
        // matches than this page returns.
        const uint32_t results = static_cast<uint32_t>(Number("query_results", 0));
        return Result(STEAM_CALLBACK_QUERY_COMPLETED,
                      SteamUGCQueryCompleted_t{query, static_cast<int32_t>(Number("query_result", 1)), results,
                                               static_cast<uint32_t>(Number("query_total", results)), false});
    }
    bool GetQueryUGCResult(UGCQueryHandle_t, uint32_t index, SteamUGCDetails_t* details) override
    {
        // Names the one index that fails: query_unreadable=2 spoils the third result and leaves
        // its neighbours readable.
        if (long(index) == Number("query_unreadable", -1)) return false;
        // Result 0 is item 10, result 1 item 11 and so on, so an item number cannot be mistaken
        // for an index.
        Details(10 + index, details);
        return true;
    }
    bool ReleaseQueryUGCRequest(UGCQueryHandle_t query) override
    {
        Log("ReleaseQueryUGCRequest(%llu)", static_cast<unsigned long long>(query));
        return true;
    }
    // The handle is not checked in these setters. Each goes through Accept, which logs the value
    // and can be told to refuse by the method's name, as in refuse.AddRequiredTag=1.
    bool AddRequiredTag(UGCQueryHandle_t, const char* tag) override { return Accept("AddRequiredTag", tag); }
    bool AddExcludedTag(UGCQueryHandle_t, const char* tag) override { return Accept("AddExcludedTag", tag); }
    bool SetReturnLongDescription(UGCQueryHandle_t, bool on) override { return Accept("SetReturnLongDescription", on); }
    bool SetReturnTotalOnly(UGCQueryHandle_t, bool on) override { return Accept("SetReturnTotalOnly", on); }
    bool SetAllowCachedResponse(UGCQueryHandle_t, uint32_t age) override { return Accept("SetAllowCachedResponse", int(age)); }
    bool SetCloudFileNameFilter(UGCQueryHandle_t, const char* name) override { return Accept("SetCloudFileNameFilter", name); }
    bool SetMatchAnyTag(UGCQueryHandle_t, bool on) override { return Accept("SetMatchAnyTag", on); }
    bool SetSearchText(UGCQueryHandle_t, const char* text) override { return Accept("SetSearchText", text); }
    bool SetRankedByTrendDays(UGCQueryHandle_t, uint32_t days) override { return Accept("SetRankedByTrendDays", int(days)); }
    SteamAPICall_t RequestUGCDetails(PublishedFileId_t item, uint32_t age) override
    {
        Log("RequestUGCDetails(%llu, %u)", static_cast<unsigned long long>(item), age);
        // make_unique also zeroes the struct, so fields that are not filled read as 0. It may be
        // freed on return because Result has copied its bytes into the queue.
        auto r = std::make_unique<SteamUGCRequestUGCDetailsResult_t>();
        Details(item, &r->details);
        r->cachedData = Number("details_cached", 0) != 0;
        return Result(STEAM_CALLBACK_ITEM_DETAILS, *r);
    }
    SteamAPICall_t CreateItem(AppId_t app, int32_t type) override
    {
        Log("CreateItem(%u, %d)", app, type);
        // The new item's number needs more than 32 bits; cut to 32 it would read 0x23456789.
        return Result(STEAM_CALLBACK_ITEM_CREATED, CreateItemResult_t{1, 0x123456789ULL, true});
    }
    UGCUpdateHandle_t StartItemUpdate(AppId_t app, PublishedFileId_t item) override
    {
        Log("StartItemUpdate(%u, %llu)", app, static_cast<unsigned long long>(item));
        // The update handle carries the item number, so the log of SubmitItemUpdate shows which
        // item it belongs to. Item 0x123456789 gives 0x323456789.
        return 0x200000000ULL + item;
    }
    bool SetItemTitle(UGCUpdateHandle_t, const char* title) override { return Accept("SetItemTitle", title); }
    bool SetItemDescription(UGCUpdateHandle_t, const char* text) override { return Accept("SetItemDescription", text); }
    bool SetItemVisibility(UGCUpdateHandle_t, int32_t visibility) override { return Accept("SetItemVisibility", visibility); }
    bool SetItemTags(UGCUpdateHandle_t, const char* const* tags, int32_t count) override
    {
        std::string text;
        // Joined with commas and none at the front: "maps" and "fun" are logged as maps,fun.
        for (int32_t i = 0; i < count; ++i) text += (i ? "," : "") + std::string(tags[i]);
        return Accept("SetItemTags", text.c_str());
    }
    bool SetItemContent(UGCUpdateHandle_t, const char* folder) override { return Accept("SetItemContent", folder); }
    bool SetItemPreview(UGCUpdateHandle_t, const char* file) override { return Accept("SetItemPreview", file); }
    SteamAPICall_t SubmitItemUpdate(UGCUpdateHandle_t update, const char* note) override
    {
        Log("SubmitItemUpdate(%llu, %s)", static_cast<unsigned long long>(update), note);
        return Result(STEAM_CALLBACK_ITEM_UPDATE_SUBMITTED, SubmitItemUpdateResult_t{1, false});
    }
    // Both amounts are above what 32 bits hold and do not move between calls; only the status can
    // be scripted.
    int32_t GetItemUpdateProgress(UGCUpdateHandle_t, uint64_t* processed, uint64_t* total) override
    {
        *processed = 5000000000ULL;
        *total = 6000000000ULL;
        return static_cast<int32_t>(Number("update_status", 3));
    }
    SteamAPICall_t SubscribeItem(PublishedFileId_t item) override
    {
        Log("SubscribeItem(%llu)", static_cast<unsigned long long>(item));
        // The "subscribed" setting is not touched, so the list of items stays the same until a
        // test sets it anew.
        return Result(STEAM_CALLBACK_ITEM_SUBSCRIBE_RESULT, RemoteStorageSubscribePublishedFileResult_t{1, item});
    }
    SteamAPICall_t UnsubscribeItem(PublishedFileId_t item) override
    {
        Log("UnsubscribeItem(%llu)", static_cast<unsigned long long>(item));
        return Result(STEAM_CALLBACK_ITEM_UNSUBSCRIBE_RESULT, RemoteStorageSubscribePublishedFileResult_t{1, item});
    }
    uint32_t GetNumSubscribedItems() override { return static_cast<uint32_t>(Subscribed().size()); }
    uint32_t GetSubscribedItems(PublishedFileId_t* items, uint32_t max) override
    {
        const std::vector<std::string> ids = Subscribed();
        uint32_t n = 0;
        // Writes no more than max items and returns how many it wrote, which may be fewer than
        // GetNumSubscribedItems tells.
        for (; n < max && n < ids.size(); ++n) items[n] = std::strtoull(ids[n].c_str(), nullptr, 0);
        return n;
    }
    uint32_t GetItemState(PublishedFileId_t item) override
    {
        return static_cast<uint32_t>(Number("item_state." + std::to_string(item), 0));
    }
    bool GetItemInstallInfo(PublishedFileId_t item, uint64_t* size, char* folder, uint32_t folderSize,
                            uint32_t* stamp) override
    {
        const std::string path = Setting("item_folder." + std::to_string(item));
        if (path.empty()) return false;
        *size = 4096;
        *stamp = 1;
        std::snprintf(folder, folderSize, "%s", path.c_str());
        return true;
    }
    bool GetItemDownloadInfo(PublishedFileId_t item, uint64_t* downloaded, uint64_t* total) override
    {
        // The same setting serves GetItemState, but here its presence counts: a state of "0" still
        // gives download numbers, while a missing one gives false.
        if (Setting("item_state." + std::to_string(item)).empty()) return false;
        *downloaded = 10;
        *total = 20;
        return true;
    }

private:
    static std::vector<std::string> Subscribed() { return Split(Setting("subscribed"), ','); }
    // The call is logged even when it is refused, so a test can see that it was tried.
    static bool Accept(const char* call, const char* text)
    {
        Log("%s(%s)", call, text);
        return Number("refuse." + std::string(call), 0) == 0;
    }
    // The temporary string lives until the inner call returns, which is long enough because the
    // text is only logged there.
    static bool Accept(const char* call, int value) { return Accept(call, std::to_string(value).c_str()); }
    // Number, title, description and file handles all follow from the item, so a test can tell
    // items apart: item 12 is titled "Item 12" and its file is 0x30000000C.
    static void Details(PublishedFileId_t item, SteamUGCDetails_t* d)
    {
        *d = SteamUGCDetails_t{};
        d->publishedFile = item;
        d->result = static_cast<int32_t>(Number("details_result", 1));
        d->fileType = 0;
        d->creatorApp = AppId();
        d->consumerApp = AppId();
        CopyText(d->title, sizeof d->title, "Item " + std::to_string(item));
        CopyText(d->description, sizeof d->description, "About item " + std::to_string(item));
        d->owner = SteamId();
        d->timeCreated = 1000;
        d->timeUpdated = 2000;
        d->timeAddedToUserList = 3000;
        d->visibility = 0;
        d->acceptedForUse = true;
        CopyText(d->tags, sizeof d->tags, "maps,fun");
        d->file = 0x300000000ULL + item;
        d->previewFile = 0x400000000ULL + item;
        CopyText(d->fileName, sizeof d->fileName, "item.dat");
        d->fileSize = 1234;
        d->previewFileSize = 56;
        CopyText(d->url, sizeof d->url, "https://example.org/item");
        d->votesUp = 7;
        d->votesDown = 1;
        d->score = 0.75f;
        d->numChildren = 0;
    }
};

User s_user;
Friends s_friends;
Utils s_utils;
Apps s_apps;
UserStats s_userStats;
RemoteStorage s_remoteStorage;
Screenshots s_screenshots;
UGC s_ugc;

class Client final : public ISteamClient {
public:
    void* GetInterface(HSteamUser user, HSteamPipe pipe, const char* version) override
    {
        Log("GetInterface(%d, %d, %s)", user, pipe, version);
        // Compared with the whole version string, unlike the prefixes below, so the setting must
        // give the version exactly as it is asked for.
        if (Setting("missing_interface") == version) return nullptr;
        const std::string v = version;
        // rfind with position 0 matches only at the start, so the version number at the end does
        // not matter. Case does matter, which keeps "SteamUser" from catching "STEAMUSERSTATS".
        if (v.rfind("SteamUser", 0) == 0) return &s_user;
        if (v.rfind("SteamFriends", 0) == 0) return &s_friends;
        if (v.rfind("SteamUtils", 0) == 0) return &s_utils;
        if (v.rfind("STEAMUSERSTATS", 0) == 0) return &s_userStats;
        if (v.rfind("STEAMAPPS", 0) == 0) return &s_apps;
        if (v.rfind("STEAMREMOTESTORAGE", 0) == 0) return &s_remoteStorage;
        if (v.rfind("STEAMSCREENSHOTS", 0) == 0) return &s_screenshots;
        if (v.rfind("STEAMUGC", 0) == 0) return &s_ugc;
        // Any address but null will do, so that null is left to mean the interface named by
        // missing_interface.
        static char other;
        return &other; // interfaces the runner asks for and never calls
    }
    void SetWarningMessageHook(SteamWarningHook hook) override
    {
        Log("SetWarningMessageHook()");
        F().warningHook = hook;
    }
};

Client s_client;

void ReadScript()
{
    const char* path = std::getenv("FAKE_STEAM_SCRIPT");
    if (path == nullptr) return;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find('=');
        // Cuts at the first equals sign, so a value may contain more: "a=b=c" sets a to "b=c".
        // Lines without one are skipped, and a later line for the same key wins.
        if (at != std::string::npos) F().settings[line.substr(0, at)] = line.substr(at + 1);
    }
}

// The scripted state that lives in the library's tables.
void ApplySettings()
{
    // Goes over all settings each time, so scripted values replace what has been stored under the
    // same names since. Entries without a setting are left alone.
    for (const auto& [key, value] : F().settings) {
        // The number given to substr is the length of the prefix: "stat_int.kills" becomes
        // "kills".
        if (key.rfind("stat_int.", 0) == 0) F().statInts[key.substr(9)] = std::atoi(value.c_str());
        if (key.rfind("stat_float.", 0) == 0) F().statFloats[key.substr(11)] = std::strtof(value.c_str(), nullptr);
        // Any value but "1" enters the achievement as known and not achieved; without a setting
        // GetAchievement does not find it at all.
        if (key.rfind("achievement.", 0) == 0) F().achievements[key.substr(12)] = value == "1";
        if (key.rfind("cloud.", 0) == 0) F().files[key.substr(6)] = Bytes(value);
    }
}

} // namespace

extern "C" {

// The partial build lacks two entry points, as a damaged library would.
#ifndef FAKE_STEAM_PARTIAL
__attribute__((visibility("default"))) bool SteamAPI_Init()
{
    // Only logs; the script is read and the first callbacks are queued in SteamAPI_InitSafe.
    Log("SteamAPI_Init()");
    return true;
}
#endif

__attribute__((visibility("default"))) bool SteamAPI_InitSafe()
{
    // The script must be read before the tables are filled and before the first Number below. It
    // also overrides keys that a test has already set.
    ReadScript();
    ApplySettings();
    Log("SteamAPI_InitSafe()");
    F().started = Number("init", 1) != 0;
    // Callbacks the script asks for, delivered at the first pump.
    if (Number("raise_overlay", 0)) Queue(STEAM_CALLBACK_OVERLAY_ACTIVATED, GameOverlayActivated_t{1});
    // The value is a count here: 3 queues three requests. For the two item settings below it is
    // the item's number, and 0 queues nothing.
    for (long long i = Number("raise_screenshot", 0); i > 0; --i)
        Queue(STEAM_CALLBACK_SCREENSHOT_REQUESTED, ScreenshotRequested_t{0});
    if (const long long item = Number("raise_installed", 0))
        Queue(STEAM_CALLBACK_ITEM_INSTALLED, ItemInstalled_t{AppId(), static_cast<PublishedFileId_t>(item)});
    if (const long long item = Number("raise_subscribed", 0))
        Queue(STEAM_CALLBACK_ITEM_SUBSCRIBED,
              RemoteStoragePublishedFileSubscribed_t{static_cast<PublishedFileId_t>(item), AppId()});
    return F().started;
}

__attribute__((visibility("default"))) ISteamClient* SteamClient()
{
    return &s_client;
}

__attribute__((visibility("default"))) HSteamUser SteamAPI_GetHSteamUser()
{
    // Differs from the pipe's 2, so the GetInterface line in the log shows if the two were
    // swapped.
    return 1;
}

__attribute__((visibility("default"))) HSteamPipe SteamAPI_GetHSteamPipe()
{
    return 2;
}

__attribute__((visibility("default"))) void SteamAPI_RunCallbacks()
{
    Fake& f = F();
    // Without a hook the setting stays and waits for a later pump.
    if (f.warningHook && !Setting("warning").empty()) {
        f.warningHook(1, Setting("warning").c_str());
        // Makes the warning come once; otherwise it would be repeated at each pump.
        f.settings.erase("warning");
    }
    std::vector<Pending> due;
    // Empties the queue before anything runs. What a target queues while it runs waits for the
    // next pump, and the list being walked does not change underneath.
    due.swap(f.pending);
    for (Pending& p : due) {
        if (p.call == 0) {
            // Copied first because a target may register or unregister while it runs, which would
            // upset a walk over the map itself.
            std::vector<SteamCallbackBase*> targets;
            for (auto [it, end] = f.callbacks.equal_range(p.id); it != end; ++it) targets.push_back(it->second);
            for (SteamCallbackBase* target : targets) target->Run(p.data.data());
            continue;
        }
        const auto found = f.callResults.find(p.call);
        if (found == f.callResults.end()) continue; // nobody waits: dropped
        SteamCallbackBase* target = found->second;
        // A result is delivered once. Removing the entry before Run lets the target register for a
        // further call without that being erased afterwards.
        f.callResults.erase(found);
        target->Run(p.data.data(), p.ioFailure, p.call);
    }
}

__attribute__((visibility("default"))) void SteamAPI_RegisterCallback(SteamCallbackBase* callback, int32_t id)
{
    // The id is also written into the object. Nothing looks for an earlier entry, so registering
    // twice for an id means being run twice.
    callback->m_callbackId = id;
    F().callbacks.emplace(id, callback);
}

__attribute__((visibility("default"))) void SteamAPI_UnregisterCallback(SteamCallbackBase* callback)
{
    for (auto it = F().callbacks.begin(); it != F().callbacks.end();)
        it = it->second == callback ? F().callbacks.erase(it) : std::next(it);
}

__attribute__((visibility("default"))) void SteamAPI_RegisterCallResult(SteamCallbackBase* callback, SteamAPICall_t call)
{
    // Registering a second object for the same call replaces the first.
    F().callResults[call] = callback;
}

__attribute__((visibility("default"))) void SteamAPI_UnregisterCallResult(SteamCallbackBase* callback, SteamAPICall_t call)
{
    const auto found = F().callResults.find(call);
    // An object can remove only its own entry. After delivery the entry is already gone, and the
    // call then does nothing.
    if (found != F().callResults.end() && found->second == callback) F().callResults.erase(found);
}

#ifndef FAKE_STEAM_PARTIAL
__attribute__((visibility("default"))) void SteamAPI_Shutdown()
{
    Log("SteamAPI_Shutdown()");
    Fake& f = F();
    // Queued answers are dropped, not delivered.
    f.pending.clear();
    // Objects left over are counted in the log, not removed, so a test can see that something was
    // not unregistered before the shutdown.
    if (!f.callbacks.empty() || !f.callResults.empty())
        Log("still registered: %zu callbacks, %zu call results", f.callbacks.size(), f.callResults.size());
}
#endif

// ---------------------------------------------------------------------------
// For tests in the same process.

__attribute__((visibility("default"))) void FakeSteam_Set(const char* key, const char* value)
{
    F().settings[key] = value;
    // Most settings are read when they are needed; those that fill the tables take effect only
    // through this call.
    ApplySettings();
}

__attribute__((visibility("default"))) const char* FakeSteam_TakeLog()
{
    static std::string taken;
    // Swaps the new text in and the old text out; the clear then removes the old text from the
    // log. The returned pointer is good until the next call.
    taken.swap(F().log);
    F().log.clear();
    return taken.c_str();
}

// A callback of that id delivered at the next pump.
__attribute__((visibility("default"))) void FakeSteam_Raise(int32_t id, const void* data, int32_t size)
{
    // Copies size bytes, so the caller's data may go away at once. They must form the struct that
    // listeners for this id expect, as nothing here checks it.
    Pending p{0, id, std::vector<uint8_t>(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size),
              false};
    F().pending.push_back(std::move(p));
}

// Everything back to a fresh library.
__attribute__((visibility("default"))) void FakeSteam_Reset()
{
    // Also drops registered objects, queued answers and the warning hook without running or
    // telling them, and call numbers start at 100 again.
    F() = Fake{};
}

} // extern "C"
