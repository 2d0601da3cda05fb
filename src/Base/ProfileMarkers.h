// Where the interpreter, code runs and the runner's phases open and close
// profiler markers. The profiler (src/Debug) fills the hooks at its Init and
// raises `ProfilerOn` only while it records a frame, so with the profiler off
// a marker site costs one test of the flag.
#pragma once

#include <cstdint>

// Marker kinds: the top 4 bits of a node's key.
enum : uint32_t { PROFILE_KIND_BUILTIN = 0, PROFILE_KIND_CODE = 1, PROFILE_KIND_PHASE = 6 };

// Runner phases (kind 6), by id.
enum ProfilePhaseId : uint32_t {
    PHASE_HANDLE_COLLISION = 0,
    PHASE_COLLISION_INSTANCE = 1,
    PHASE_COMPUTE_BOUNDING_BOX = 2,
    PHASE_PRECISE_COLLISION = 3,
    PHASE_HANDLE_STEP = 4,
    PHASE_HANDLE_INSTANCE_MOVEMENT = 5,
    PHASE_PHYSICS_WORLD_UPDATE = 6,
    PHASE_UPDATE_ACTIVE_LISTS = 7,
    PHASE_HANDLE_ALARM = 8,
    PHASE_HANDLE_MOUSE = 9,
    PHASE_HANDLE_OTHER = 10,
    PHASE_PARTICLE_UPDATE_ALL = 11,
    PHASE_DRAW_ROOM = 12,
    PHASE_DRAW_THE_ROOM = 13,
    PHASE_GRAPHICS_FLUSH = 14,
    PHASE_SPRITE_DRAW = 15,
    PHASE_SPRITE_DRAW_SIMPLE = 16,
    PHASE_SOUND_TICK = 17,
    PHASE_PROCESS_MESSAGES = 18,
    PHASE_MAINLOOP_PROCESS = 19,
    PHASE_ROOM_SPEED_SYNC = 20,
    PHASE_DO_A_STEP = 21,
    PHASE_ROUND_TRIP = 22,
    PHASE_PROFILE_CODE = 23,
    PHASE_TICK_DEBUGGER = 24,
    PHASE_START_FRAME = 25,
    PHASE_END_FRAME = 26,
    PHASE_COUNT = 27,
};

struct ProfilerHooks {
    void (*push)(uint32_t kind, uint32_t id);
    void (*pop)();
};
extern ProfilerHooks g_profilerHooks;
// True while the profiler records the current frame.
extern bool ProfilerOn;
// The previous frame's time inside the profiler, which the frame takes off
// its measured time while the profiler is on.
extern int64_t ProfilerLastOwnTime;

// Opens a marker; only while ProfilerOn (every caller tests it).
inline void Profiler_Push(uint32_t kind, uint32_t id) { g_profilerHooks.push(kind, id); }
// Closes the innermost marker.
inline void Profiler_Pop() { g_profilerHooks.pop(); }
// Closes the innermost marker while the profiler is on: the exit of a
// routine that opened one.
inline void Profiler_PopIfOn()
{
    if (ProfilerOn) Profiler_Pop();
}

// A marker around a scope, opened only while the profiler is on.
class ProfileMarker {
public:
    ProfileMarker(uint32_t kind, uint32_t id) : m_on(ProfilerOn)
    {
        if (m_on) Profiler_Push(kind, id);
    }
    ~ProfileMarker()
    {
        if (m_on) Profiler_Pop();
    }
    ProfileMarker(const ProfileMarker&) = delete;
    ProfileMarker& operator=(const ProfileMarker&) = delete;

private:
    bool m_on;
};

// A runner phase's marker around a scope.
class ProfilePhase : public ProfileMarker {
public:
    explicit ProfilePhase(ProfilePhaseId phase) : ProfileMarker(PROFILE_KIND_PHASE, phase) {}
};
