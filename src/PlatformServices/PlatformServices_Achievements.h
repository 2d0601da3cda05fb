// The achievement queue: posts waiting for the platform's achievement
// service, kept across runs in a cache file of the save area and handed to
// the service one at a time by a per-step drain that retries failures. This
// platform has no such service, so the queue only travels from the file and
// back; and the cloud store, whose answers become event 67.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Kinds of queued posts: 1 achievement (the value passed unchanged), 2 and 3
// scores (the value's bits read as a 32-bit float).
struct AchievementCacheEntry {
    int32_t kind;
    std::string name;
    uint32_t value;
};

// More entries than this are not queued.
constexpr int32_t ACHIEVEMENT_QUEUE_LIMIT = 2048;
// Steps the drain waits after a failed post.
constexpr int32_t ACHIEVEMENT_RETRY_STEPS = 600;
// The cache file's name: the player's name and this.
constexpr const char* ACHIEVEMENT_CACHE_NAME = "playerachievementcache.dat";

// Empties the queue and the drain (registration, end of a pass).
void AchievementCache_Reset();
// Appends a copy at the tail and rewrites the file; ignored while the queue
// holds more than the limit.
void AchievementCache_Add(int32_t kind, const char* name, uint32_t value);
// Rewrites the file from the queue, head to tail; an empty queue leaves no
// file, so drained posts do not come back in the next run.
void AchievementCache_Save();
// Reads the file into an empty queue; an entry cut short by the file's end
// is dropped.
void AchievementCache_Load();
// The drain, once a step.
void AchievementCache_Process();
// The queue, head first (a copy).
std::vector<AchievementCacheEntry> AchievementCache_Entries();
// The file's bytes for the entries.
std::vector<uint8_t> AchievementCache_Encode(const std::vector<AchievementCacheEntry>& entries);

void Achievements_SetAvailable(bool available);
bool Achievements_Available();
// A platform back end's outcome of the post under way (any thread).
void Achievements_ReportPost(bool posted);

// This platform's cloud store: it has no service, so every save or
// synchronisation is one request that completes at the next asynchronous
// phase with status -1 and CLOUD_UNAVAILABLE_TEXT as its error. The
// request takes the id the built-in answered.
constexpr int32_t CLOUD_UNAVAILABLE_STATUS = -1;
constexpr const char* CLOUD_UNAVAILABLE_TEXT = "Cloud saves are not available on this platform";
void Cloud_RequestUnavailable();

// The map of a finished cloud request (event 67): "id", "errorString",
// "resultString", "status", "description". A status below 0 gives the data
// as the error, above 0 as the result, and 0 the description up to its first
// zero byte and the result after it. Stores the map's index and answers 67.
int32_t Cloud_OnResult(int32_t id, int32_t status, const uint8_t* data, int32_t length, int32_t* map);
