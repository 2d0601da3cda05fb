/*
 * Keeps achievement and score posts in a list, mirrors the list in a save-area file and hands its
 * head to the platform one post at a time. AchievementCache_Add appends and rewrites the file;
 * AchievementCache_Load fills an empty list from it. AchievementCache_Process moves a small state
 * machine on by one step, while Achievements_ReportPost only changes the state and leaves the list
 * to the next step. The cloud half builds a request that is already finished, whose completion
 * turns its text into a ds_map.
 */
#include "PlatformServices/PlatformServices_Achievements.h"

#include "IO/IO_Async.h"
#include "Support/Support_SaveArea.h"
#include "Platform/Platform_Mutex.h"
#include "Platform/MemoryManager.h"
#include "Support/Support_DsPool.h"

#include <cstring>
#include <list>
#include <string>

namespace {

// A good post runs Idle, Posting, Posted, Idle; a bad one runs Idle, Posting, Failed, Waiting,
// Idle. Only Achievements_ReportPost leads out of Posting, short of a reset.
enum class DrainState { Idle, Posting, Posted, Failed, Waiting };

struct AchievementState {
    Mutex lock{"comsachievementcache"};
    std::list<AchievementCacheEntry> queue;
    DrainState state = DrainState::Idle;
    // Valid only while `posting` is true. A std::list keeps it valid when entries are appended or
    // moved during the post.
    std::list<AchievementCacheEntry>::iterator current;
    bool posting = false; // `current` names an entry
    // Steps left to wait; counted down in Waiting only.
    int32_t retry = 0;
    bool available = false;
};

AchievementState s_achievements;

// Lowest byte first whatever the machine's order: 0x01020304 is stored as 04 03 02 01. GetWord
// reads it back the same way.
void PutWord(std::vector<uint8_t>& bytes, uint32_t word)
{
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(word >> shift));
}

uint32_t GetWord(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Appends without rewriting the file.
bool Append(int32_t kind, const char* name, uint32_t value)
{
    // The test comes before the append, so with 2048 entries one more is still taken, and with
    // 2049 the next is refused.
    if (static_cast<int32_t>(s_achievements.queue.size()) > ACHIEVEMENT_QUEUE_LIMIT) return false;
    s_achievements.queue.push_back({kind, name ? name : "", value});
    return true;
}

// Clears `posting` because the iterator is dead after the erase, and saves at once so that the
// entry does not return from the file in the next run.
void Remove(std::list<AchievementCacheEntry>::iterator entry)
{
    s_achievements.queue.erase(entry);
    s_achievements.posting = false;
    AchievementCache_Save();
}

// The platform's post routines; this platform has no achievement service.
void PlatformPostAchievement(const AchievementCacheEntry&) {}
void PlatformPostScore(const AchievementCacheEntry&, float) {}

void StartPost()
{
    AchievementState& a = s_achievements;
    // The queue must not be empty here; AchievementCache_Process checks that first.
    a.current = a.queue.begin();
    a.posting = true;
    a.state = DrainState::Posting;
    const AchievementCacheEntry& entry = *a.current;
    if (entry.kind == 1) {
        PlatformPostAchievement(entry);
    } else if (entry.kind == 2 || entry.kind == 3) {
        float score;
        // The bits are reinterpreted, not converted: a value of 0x3F800000 posts the score 1.0.
        std::memcpy(&score, &entry.value, sizeof score);
        PlatformPostScore(entry, score);
    } else {
        // A kind the drain does not know can never be posted, so it is removed instead of blocking
        // the head, and the usual retry wait follows.
        Remove(a.current);
        a.retry = ACHIEVEMENT_RETRY_STEPS;
        a.state = DrainState::Waiting;
    }
}

} // namespace

// Clears memory only: the cache file stays and can be loaded again, and the availability flag
// keeps its value.
void AchievementCache_Reset()
{
    AchievementState& a = s_achievements;
    MutexHold hold(a.lock);
    a.queue.clear();
    a.state = DrainState::Idle;
    a.posting = false;
    a.retry = 0;
}

void AchievementCache_Add(int32_t kind, const char* name, uint32_t value)
{
    if (Append(kind, name, value)) AchievementCache_Save();
}

// An entry takes 4 + name + 1 + 4 bytes, so the name "abc" makes 12. The zero byte is the name's
// only end mark, so a name must not contain one.
std::vector<uint8_t> AchievementCache_Encode(const std::vector<AchievementCacheEntry>& entries)
{
    std::vector<uint8_t> bytes;
    for (const AchievementCacheEntry& e : entries) {
        PutWord(bytes, static_cast<uint32_t>(e.kind));
        bytes.insert(bytes.end(), e.name.begin(), e.name.end());
        bytes.push_back(0);
        PutWord(bytes, e.value);
    }
    return bytes;
}

void AchievementCache_Save()
{
    if (s_achievements.queue.empty()) {
        if (SaveArea_FileExists(ACHIEVEMENT_CACHE_NAME)) SaveArea_DeleteFile(ACHIEVEMENT_CACHE_NAME);
        return;
    }
    const std::vector<uint8_t> bytes = AchievementCache_Encode(AchievementCache_Entries());
    SaveArea_WriteFile(ACHIEVEMENT_CACHE_NAME, bytes.data(), static_cast<int64_t>(bytes.size()));
}

void AchievementCache_Load()
{
    // Loading on top of queued entries would duplicate those the file already holds.
    if (!s_achievements.queue.empty()) return;
    int64_t size = 0;
    uint8_t* bytes = SaveArea_ReadFile(ACHIEVEMENT_CACHE_NAME, &size);
    if (bytes == nullptr) return;
    int64_t at = 0;
    bool dropped = false;
    // Goes on only while at least one byte follows the kind word; shorter leftovers end the loop
    // and make `at` differ from `size`.
    while (at + 4 < size) {
        const uint8_t* name = bytes + at + 4;
        const void* end = std::memchr(name, 0, static_cast<size_t>(size - at - 4));
        const int64_t nameLength = end ? static_cast<const uint8_t*>(end) - name : 0;
        if (end == nullptr || at + 4 + nameLength + 1 + 4 > size) break; // cut short: dropped
        const std::string text(reinterpret_cast<const char*>(name), static_cast<size_t>(nameLength));
        // The |= does not short-circuit, so Append runs for later entries even after one was
        // refused.
        dropped |= !Append(static_cast<int32_t>(GetWord(bytes + at)), text.c_str(), GetWord(name + nameLength + 1));
        at += 4 + nameLength + 1 + 4;
    }
    // The file keeps what the queue holds: rewritten only when an entry was left out.
    if (dropped || at != size) AchievementCache_Save();
    MemoryManager::Free(bytes);
}

// One transition per step. While the service is unavailable or the queue is empty, the state and
// the retry count stand still.
void AchievementCache_Process()
{
    AchievementState& a = s_achievements;
    if (!a.available || a.queue.empty()) return;
    MutexHold hold(a.lock);
    switch (a.state) {
    case DrainState::Idle: StartPost(); break;
    case DrainState::Posting: break;
    case DrainState::Posted:
        if (a.posting) Remove(a.current);
        a.state = DrainState::Idle;
        break;
    case DrainState::Failed:
        // The count takes 600 steps to reach 0, the next step goes to Idle and the one after that
        // starts a post.
        a.retry = ACHIEVEMENT_RETRY_STEPS;
        a.state = DrainState::Waiting;
        if (a.posting) {
            // Moves the failed entry to the tail so that it does not hold up the others: A B C
            // becomes B C A. The save gives the file the same order.
            a.queue.splice(a.queue.end(), a.queue, a.current);
            a.posting = false;
            AchievementCache_Save();
        }
        break;
    case DrainState::Waiting:
        if (a.retry > 0)
            --a.retry;
        else
            a.state = DrainState::Idle;
        break;
    }
}

std::vector<AchievementCacheEntry> AchievementCache_Entries()
{
    return {s_achievements.queue.begin(), s_achievements.queue.end()};
}

void Achievements_SetAvailable(bool available)
{
    s_achievements.available = available;
}

bool Achievements_Available()
{
    return s_achievements.available;
}

void Achievements_ReportPost(bool posted)
{
    MutexHold hold(s_achievements.lock);
    // A report that comes when no post is under way, such as a second one for the same post, is
    // ignored.
    if (s_achievements.state == DrainState::Posting) s_achievements.state = posted ? DrainState::Posted : DrainState::Failed;
}

void Cloud_RequestUnavailable()
{
    auto complete = [](HTTP_REQ_CONTEXT* request, void*, int32_t* map) {
        return Cloud_OnResult(request->m_id, request->m_httpStatus, request->m_data, request->m_received, map);
    };
    const int32_t length = static_cast<int32_t>(std::strlen(CLOUD_UNAVAILABLE_TEXT));
    auto* request = new HTTP_REQ_CONTEXT(nullptr, length, complete, nullptr, nullptr, true);
    std::memcpy(request->m_data, CLOUD_UNAVAILABLE_TEXT, size_t(length));
    request->m_received = length;
    request->m_httpStatus = CLOUD_UNAVAILABLE_STATUS;
    // Set last, when the text, its length and the status are in place.
    request->m_state = ASYNC_STATE_DONE;
}

int32_t Cloud_OnResult(int32_t id, int32_t status, const uint8_t* data, int32_t length, int32_t* map)
{
    std::string copy(reinterpret_cast<const char*>(data), data ? static_cast<size_t>(std::max(length, 0)) : 0);
    // For status 0 the result starts one byte after the first zero. The extra zeros keep that
    // position inside the string when the data has no zero of its own, which gives an empty
    // result; "ab", zero, "cd" gives "ab" and "cd".
    copy.append(2, '\0');
    const char* whole = copy.c_str();
    const char* error = status < 0 ? whole : nullptr;
    const char* description = status == 0 ? whole : nullptr;
    const char* result = status > 0 ? whole : status == 0 ? whole + std::strlen(whole) + 1 : nullptr;
    *map = CreateDsMap({{"id", double(id), nullptr},
                        {"errorString", 0, error},
                        {"resultString", 0, result},
                        {"status", double(status), nullptr},
                        {"description", 0, description}});
    return 67;
}
