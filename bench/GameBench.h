// What the game's benchmarks share: a clock that moves only when it is read
// or slept, so that no frame sleeps; deep-drill-squad's link record with
// chosen event routines standing in for the game's own; and the process's
// resident memory.
#pragma once

#include "Base/Random.h"
#include "Code/Code_Function.h"
#include "DataFile/DataFileWriter.h"
#include "DataFile/DataFileWriter_Textures.h"
#include "Game_Code.h"
#include "Game_LinkRecord.h"
#include "Game_Routines.h"
#include "Graphics_API/Graphics_Readback.h"
#include "Platform/MemoryManager.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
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

using Clock = std::chrono::steady_clock;

// Runs a routine of the game, adding its time to `total` when measuring.
inline void Timed(EventRoutine routine, CInstance* self, CInstance* other, bool measuring, Clock::duration& total)
{
    const Clock::time_point before = Clock::now();
    routine(self, other);
    if (measuring) total += Clock::now() - before;
}

inline double SlotOf(CInstance* self, int32_t s) { return ValueToReal(*self->SlotAt(s)); }

// The same world on every run: randomize seeds the generator with a fixed
// number, so that runs and their pictures can be compared.
constexpr int32_t WORLD_SEED = 7;
inline BUILTIN_ROUTINE(PinnedRandomize)
{
    Random_Seed(WORLD_SEED);
    ValueMakeReal(result, WORLD_SEED);
}

// obj_main's create, with the helicopter of a play field starting over the
// middle: the ship is let go at once.
inline EventRoutine g_gameCreate;
inline void CreateOverTheMiddle(CInstance* self, CInstance* other)
{
    g_gameCreate(self, other);
    if (SlotOf(self, Game::slot::intro) == 0)
        Game::SetSelf(self, Game::slot::intro_x, Game::BuiltinReal(self, Game::var::room_width) / 2);
}

// The same, in a world pinned by PinnedRandomize.
inline void CreateInAPinnedWorld(CInstance* self, CInstance* other)
{
    Builtin_Replace("randomize", PinnedRandomize);
    CreateOverTheMiddle(self, other);
}

// One step of a field on its way into play: a title field restarts the room
// at once into a play field, whose ship is put past the dive on its second
// step. `playSteps` counts the play field's steps; `measuring` says, once it
// is counted, whether this step's event is timed. False for a title field.
template <class Measuring>
bool StepIntoPlay(CInstance* self, CInstance* other, EventRoutine gameStep, int& playSteps, Measuring measuring,
                  Clock::duration& total)
{
    const bool title = SlotOf(self, Game::slot::intro) == 1;
    if (!title) ++playSteps;
    Timed(gameStep, self, other, measuring(), total);
    if (title) {
        Game::SetBuiltin(self, Game::var::room, 0);
        return false;
    }
    if (playSteps == 2) Game::SetSelf(self, Game::slot::cha_y, 801);
    return true;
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

// Saves the 640 × 480 picture drawn so far on the current target (the
// application surface during the draw event) beside the benchmark program,
// for people to look at and to compare runs.
inline void SavePicture(const std::string& name)
{
    int32_t width = 640, height = 480;
    uint32_t* pixels = Graphics_ReadTargetPixels(640, 480, 0, 0, &width, &height);
    if (pixels == nullptr) return;
    const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    DataFile::WriteBytes((folder / name).string(), DataFile::EncodePNG(pixels, width, height));
    MemoryManager::Free(pixels);
}

} // namespace GameBench
