/*
 * Starts play and runs the main loop one frame at a time. Run_Start prepares the clock, the game
 * and the frame timers, which Run_Frame then reads and updates on each call. A frame waits for its
 * slot, updates the frame count, ticks the sound and, unless paused, runs RunStep. The room
 * request is carried out last, after the device's frame has ended, so a room is not replaced in
 * the middle of a step.
 */
#include "Run/Run_Frame.h"

#include "Platform/Console.h"
#include "Base/CRand.h"
#include "IO/IO_Window.h"
#include "Graphics_API/Graphics_Frame.h"
#include "IO/IO_Gamepad.h"
#include "IO/IO_Joystick.h"
#include "IO/IO_Keyboard.h"
#include "IO/IO_Main.h"
#include "IO/IO_Mouse.h"
#include "IO/IO_VirtualButtons.h"
#include "Option/Option_Header.h"
#include "Option/Option_RunnerOptions.h"
#include "Option/Option_RunnerState.h"
#include "Platform/MemoryManager.h"
#include "Platform/Platform_Timing.h"
#include "Room/Room_Main.h"
#include "Run/Run_Dispatch.h"
#include "Run/Run_Hooks.h"
#include "Run/Run_Room.h"
#include "Run/Run_RoomRequest.h"
#include "Run/Run_Step.h"
#include "Sound/Sound_Main.h"

#include <ctime>

bool DebugFrameWait = true;

namespace {

constexpr int32_t RATE_WITHOUT_ROOM = 60;
constexpr uint32_t RESTART_SEED = 2101988;

// The current room's speed, corrected to 1 in the room when 0 or below.
int32_t RoomSpeed()
{
    if (g_currentRoom.room == nullptr) return RATE_WITHOUT_ROOM;
    // Keeps the rate at 1 or more, since Run_FrameWait divides by it.
    if (g_currentRoom.room->m_speed <= 0) g_currentRoom.room->m_speed = 1;
    return g_currentRoom.room->m_speed;
}

void ProfilerStart(const char* dumpPath, int32_t interval)
{
    if (g_frameDebugHooks.profilerStart) g_frameDebugHooks.profilerStart(dumpPath, interval);
}

void ProfilerFinishFrame()
{
    if (g_frameDebugHooks.profilerFinishFrame) g_frameDebugHooks.profilerFinishFrame();
}

// The rate the frame returns.
int32_t ReturnedRate()
{
    return g_NewBehaviour ? static_cast<int32_t>(g_GameClock.GetFPS()) : RoomSpeed();
}

// Carries out the room request; false when the main loop is to end.
bool CarryOutRoomRequest()
{
    const int32_t request = RoomRequestCode;
    switch (request) {
    case ROOM_REQUEST_NONE:
        return true;
    case ROOM_REQUEST_END_GAME:
    case ROOM_REQUEST_ABORT:
        RunState = 0;
        return false;
    case ROOM_REQUEST_RESTART_GAME:
        Game_End();
        Gamepad_AnnounceConnected();
        Game_Start();
        // Seeded after Game_Start, so random numbers drawn while the game starts come before this
        // seed.
        CRand_Seed(RESTART_SEED);
        return true;
    case ROOM_REQUEST_LOAD_GAME:
        Run_LoadQueuedGame();
        return true;
    default:
        // A request of 0 or above is the index of the room to switch to.
        if (request >= 0) SwitchRoom(request);
        else RoomRequestCode = ROOM_REQUEST_NONE; // no such request: forget it
        return true;
    }
}

// The frame's begin, step and end on the device, then the room request.
bool RunStep()
{
    Graphics_ServiceResetCountdown();
    {
        ProfilePhase profile(PHASE_START_FRAME);
        Start_Frame();
    }
    // Held in a local so that the begin and end hooks stay paired even if the step changes
    // ProfilerOn.
    const bool profiling = ProfilerOn;
    if (profiling && g_frameDebugHooks.profilerBeginStep) g_frameDebugHooks.profilerBeginStep();
    Run_DoStep();
    if (profiling && g_frameDebugHooks.profilerEndStep) g_frameDebugHooks.profilerEndStep();
    VirtualButtons_Draw();
    {
        ProfilePhase profile(PHASE_END_FRAME);
        // The argument is false when the step asked for a room by index, or when automatic drawing
        // is off.
        End_Frame(RoomRequestCode < 0 && g_RunGlobals.automaticDraw);
    }
    // Overrides whatever the step requested, so the loop ends through the abort case.
    if (g_Runner.changePending) RoomRequestCode = ROOM_REQUEST_ABORT;
    return CarryOutRoomRequest();
}

} // namespace

int32_t Run_CurrentFrameRate()
{
    if (!g_NewBehaviour) return RoomSpeed();
    g_GameClock.Tick();
    return g_GameClock.m_targetFPS > 0 ? static_cast<int32_t>(g_GameClock.GetFPS()) : RATE_WITHOUT_ROOM;
}

int64_t Run_FrameWait(int32_t rate, int64_t elapsed)
{
    // At rate 60 with 10,000 microseconds used, 16,666.67 - 10,000 leaves 6,666 once the fraction
    // is cut; with 20,000 used the result is below zero and becomes 0.
    double wait = 1000000.0 / rate - static_cast<double>(elapsed);
    if (wait < 0) wait = 0;
    const int64_t whole = static_cast<int64_t>(wait);
    return whole > 1000000 ? 1000000 : whole;
}

void Run_Start()
{
    // A call while play is already running skips the game start but still clears the pause and
    // resets the frame timers.
    if (RunState == 0) {
        RunState = 1;
        g_GameClock.m_targetFPS = 0;
        if (g_GameHeader.hasFramesPerSecond) g_GameClock.SetFPS(g_GameHeader.framesPerSecond);
        else g_GameClock.Reset();
        Game_Start();
    }
    g_RunGlobals.paused = false;
    Run_EnterMainLoop();
    const FrameDebugHooks& debug = g_frameDebugHooks;
    if (debug.waitingForDebugger && debug.waitingForDebugger()) {
        // While this is set, Run_Frame keeps waiting and ticking the sound but runs no step.
        g_RunGlobals.paused = true;
        ProfilerStart(nullptr, 0);
        if (debug.profilerSetPaused) debug.profilerSetPaused(true);
        g_runnerConsole->Output("...Waiting for debugger to connect...\n");
    } else if (!g_RunnerOptions.profileDumpFile.empty()) {
        ProfilerStart(g_RunnerOptions.profileDumpFile.c_str(), g_RunnerOptions.profileDumpCount);
    } else if (debug.linkOpen && debug.linkOpen()) {
        // A debugger that connects later may switch the recording on.
        ProfilerStart(nullptr, 0);
    }
}

void Run_EnterMainLoop()
{
    FrameTimers& t = g_FrameTimers;
    const int64_t now = Timing_Microseconds();
    t.previousFrameEnd = now;
    t.secondStart = now;
    t.framesPerSecond = 0;
    t.framesThisSecond = 0;
    Runner_PumpMessages();
    g_runnerConsole->Output("**********************************.\n");
    g_runnerConsole->Output("Entering main loop.\n");
    g_runnerConsole->Output("**********************************.\n");
    // Read again after the messages and output, so their time is not counted from the earlier
    // reading.
    g_StepPreviousStart = Timing_Microseconds();
}

int32_t Run_Frame()
{
    FrameTimers& t = g_FrameTimers;
    if (g_frameDebugHooks.profilerBeginFrame) g_frameDebugHooks.profilerBeginFrame();
    MemoryManager::CountFrame();
    int64_t now = Timing_Microseconds();
    // If the clock has gone back, the time used counts as 0 instead of negative.
    if (now < t.previousFrameEnd) t.previousFrameEnd = now;
    t.frameStart = now;
    const int32_t rate = Run_CurrentFrameRate();
    Runner_FrameRate = rate;
    t.currentTime = static_cast<int64_t>(std::time(nullptr));
    int64_t elapsed = now - t.previousFrameEnd;
    // The profiler's own time is not charged to the frame, so the wait grows by that amount.
    if (ProfilerOn) elapsed -= ProfilerLastOwnTime;
    int64_t wait = 0;
    t.lastWait = 0;
    // With the newer behaviour and no target rate the wait stays 0.
    if (!g_NewBehaviour || g_GameClock.m_targetFPS > 0) wait = Run_FrameWait(rate, elapsed);
    if (DebugFrameWait) {
        if (g_RunnerOptions.manualVsync) wait = 0;
        t.lastWait = wait;
        TimingMarker marker(0xFF804040, "TimingWait");
        ProfilePhase profile(PHASE_ROOM_SPEED_SYNC);
        Timing_Sleep(wait);
    }
    if (RunState == 0) {
        ProfilerFinishFrame();
        return RATE_WITHOUT_ROOM;
    }
    now = Timing_Microseconds();
    t.previousFrameEnd = now;
    if (now < t.secondStart) t.secondStart = now;
    // Compares whole clock seconds, not a full second of elapsed time: going from 1,999,999 to
    // 2,000,001 closes the count. This frame is added after the reset, so it belongs to the new
    // second.
    if (now / 1000000 > t.secondStart / 1000000) {
        t.framesPerSecond = t.framesThisSecond;
        t.framesThisSecond = 0;
        t.secondStart = now;
    }
    ++t.framesThisSecond;
    {
        ProfilePhase profile(PHASE_SOUND_TICK);
        SoundTick();
    }
    // A paused frame skips RunStep altogether, so a pending room request stays until play resumes.
    const bool goingOn = g_RunGlobals.paused || RunStep();
    ProfilerFinishFrame();
    if (!goingOn) return RATE_WITHOUT_ROOM;
    if (g_frameDebugHooks.tick) g_frameDebugHooks.tick();
    // Worked out again after the step, because the room and its speed may have changed since the
    // wait.
    return ReturnedRate();
}
