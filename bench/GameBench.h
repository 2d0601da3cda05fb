// What the game's benchmarks share: a clock that moves only when it is read
// or slept, so that no frame sleeps; deep-drill-squad's link record with
// chosen event routines standing in for the game's own; and the process's
// resident memory.
#pragma once

#include "Game_LinkRecord.h"
#include "Game_Routines.h"

#include <cstdio>
#include <initializer_list>
#include <unistd.h>
#include <vector>

namespace GameBench {

inline int64_t g_now = 1000000;
inline int64_t Now() { return g_now += 100; }
inline void Sleep(int64_t microseconds) { g_now += microseconds; }

// A routine of the game (by code index) replaced by a stand-in, which calls
// the game's own through `original`.
struct StandIn {
    int32_t code;
    EventRoutine routine;
    EventRoutine* original;
};
inline std::vector<StandIn> g_standIns;
inline RoutineEntry g_routines[Game::ROUTINE_COUNT];

inline CompiledCodeLinkRecord* FillWithStandIns(CompiledCodeLinkRecord* record)
{
    CompiledCodeLinkRecord_Fill(record);
    for (int i = 0; i < Game::ROUTINE_COUNT; ++i) g_routines[i] = record->routines[i];
    for (const StandIn& s : g_standIns) {
        *s.original = g_routines[s.code].event;
        g_routines[s.code].event = s.routine;
    }
    record->routines = g_routines;
    return record;
}

inline long ResidentBytes()
{
    long pages = 0, resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

} // namespace GameBench
