// The current user's stats and achievements of the game, kept in step with
// Steam, and the leaderboards: names to handles, uploads and downloads
// queued until their leaderboard is found, results as Steam events.
#pragma once

#include <cstdint>
#include <string>

// The stats have arrived (set by the first successful stats callback).
bool Steam_StatsReady();
// An accepted change (the library answered true) makes a store pending.
bool Steam_StatsChanged(bool accepted);

// Names of this many bytes or more are refused.
constexpr size_t LEADERBOARD_NAME_MAX = 128;
// Upload methods.
enum : int32_t { LEADERBOARD_KEEP_BEST = 1, LEADERBOARD_FORCE_UPDATE = 2 };
// Download kinds.
enum : int32_t { LEADERBOARD_GLOBAL = 0, LEADERBOARD_AROUND_USER = 1, LEADERBOARD_FRIENDS = 2 };
// A download reports at most this many entries, each with at most 64 details.
constexpr int32_t LEADERBOARD_DOWNLOAD_MAX = 100;

// steam_create_leaderboard: 1 when a find-or-create runs or is not needed,
// 0 when the user is not logged on.
int32_t Leaderboard_FindOrCreate(const char* name, int32_t sortMethod, int32_t displayType);
// An upload with the details of the buffer's first bytes (buffer -1: none);
// the post id, or -1 when the user is not logged on.
int32_t Leaderboard_UploadScore(const char* name, int32_t score, int32_t buffer, bool force);
// The request id of a download, or -1 when the user is not logged on.
int32_t Leaderboard_DownloadScores(const char* name, int32_t kind, int32_t start, int32_t end);

struct LeaderboardTextEntry {
    std::string name;
    int32_t score, rank;
    std::string details; // the details' bytes, little-endian
};
// The entries text of a download event: a JSON object with "entries".
std::string Leaderboard_EntriesText(const LeaderboardTextEntry* entries, int32_t count);
