/*
 * Runs one step of the game: clean-up, a pending load, input, the event phases, drawing and
 * background scrolling. UpdateInstances first records previous positions and notes whether
 * timelines or paths are in use, and RunPhases hands those notes to the phases that need them.
 * Event code queues its changes to the instance lists, and UpdateActiveLists applies them between
 * phases rather than in the middle of a walk. A room request ends the step at the next phase
 * boundary, so the remaining phases, the drawing and the step count are skipped.
 */
#include "Run/Run_Step.h"

#include "Code/Code_Collector.h"
#include "IO/IO_Window.h"
#include "Graphics_API/Graphics_DebugOverlay.h"
#include "IO/IO_Joystick.h"
#include "IO/IO_Keyboard.h"
#include "IO/IO_Main.h"
#include "IO/IO_Mouse.h"
#include "IO/IO_VirtualButtons.h"
#include "Option/Option_Header.h"
#include "Option/Option_RunnerOptions.h"
#include "Option/Option_RunnerState.h"
#include "Particle/Particle_Main.h"
#include "Platform/Platform_Timing.h"
#include "Room/Room_Main.h"
#include "Run/Run_Collision.h"
#include "Run/Run_Dispatch.h"
#include "Run/Run_Frame.h"
#include "Run/Run_GameSave.h"
#include "Run/Run_Hooks.h"
#include "Run/Run_PhysicsSeam.h"
#include "Run/Run_RoomRequest.h"
#include "Sprite/Sprite_Main.h"
#include "Timeline/Timeline_Main.h"

#include <cmath>

StepServiceHooks g_stepServiceHooks;
int64_t g_StepDelta = 0;
int64_t g_StepPreviousStart = 0;

namespace {

// After a phase: the lists brought up to date; true when a room change is now
// pending and the step must end.
bool PhaseEnds()
{
    // Comes before the test, so the queues are emptied even when the step ends here.
    UpdateActiveLists();
    return RoomRequestCode != ROOM_REQUEST_NONE;
}

bool StepFrozen()
{
    return (g_RunnerOptions.flags & OPTION_FREEZE_WHEN_INACTIVE) != 0 && !g_windowFocus;
}

// Notes taken while the instances' previous positions and animations are updated.
struct UpdateNotes {
    bool timelines = false;
    bool paths = false;
};

UpdateNotes UpdateInstances()
{
    UpdateNotes notes;
    if (g_currentRoom.room == nullptr) return notes;
    for (CInstance* instance = g_currentRoom.room->m_active.head; instance != nullptr;) {
        // Read before the animation advances, since that can run event code.
        CInstance* next = instance->m_next;
        instance->xprevious = instance->x;
        instance->yprevious = instance->y;
        instance->path_positionprevious = instance->path_position;
        Instance_AdvanceAnimation(instance);
        // Looked at after the animation event, so a timeline or path started there still counts in
        // this step.
        if (instance->timeline_running) notes.timelines = true;
        if (instance->path_index >= 0) notes.paths = true;
        instance = next;
    }
    return notes;
}

// The event phases; false when a room change ended the step early.
bool RunPhases(const UpdateNotes& notes)
{
    HandleStep(1);
    if (PhaseEnds()) return false;
    if (g_stepServiceHooks.networkPoll) g_stepServiceHooks.networkPoll();
    if (g_stepServiceHooks.steamProcess) g_stepServiceHooks.steamProcess();
    if (PhaseEnds()) return false;
    // The note dates from before the begin-step events. If no timeline ran then, one started in
    // those events first advances in the next step.
    if (notes.timelines) Timelines_Step();
    if (PhaseEnds()) return false;
    HandleAlarm();
    if (PhaseEnds()) return false;
    HandleKeyboard();
    if (PhaseEnds()) return false;
    HandleJoystick();
    if (PhaseEnds()) return false;
    HandleMouse();
    if (PhaseEnds()) return false;
    HandleStep(0);
    if (PhaseEnds()) return false;
    const bool physicsStepped = HandleInstanceMovement(notes.paths);
    if (PhaseEnds()) return false;
    HandleOther();
    if (PhaseEnds()) return false;
    Async_Process();
    if (PhaseEnds()) return false;
    // A room with a physics world gets no separate collision pass.
    if (!physicsStepped) {
        Collision_Pass();
        if (PhaseEnds()) return false;
    }
    HandleStep(2);
    return !PhaseEnds();
}

void PerformIfLive(CInstance* instance, int32_t type, int32_t sub)
{
    if (Instance_IsLive(instance)) Event_Perform(instance, instance, type, sub);
}

} // namespace

void Run_DoStep()
{
    const int64_t now = Timing_Microseconds();
    // Updated before the frozen test, so the first step after focus returns does not count the
    // whole pause as its delta.
    g_StepDelta = now - g_StepPreviousStart;
    g_StepPreviousStart = now;
    {
        TimingMarker marker(0xFF808080, "Garbage Collector");
        GC_MarkAndSweep();
    }
    GameLoad_ApplyPending();
    {
        TimingMarker marker(0xFF00FF00, "IO&Kiwa");
        Input_Update();
        if (g_stepServiceHooks.platformStep) g_stepServiceHooks.platformStep();
    }
    // Input and platform services have run by now; only game logic, drawing and the step count
    // stand still without focus.
    if (StepFrozen()) return;
    {
        TimingMarker marker(0xFF0000FF, "Update");
        const UpdateNotes notes = UpdateInstances();
        if (g_NewBehaviour && g_currentRoom.room != nullptr) g_currentRoom.room->UpdateLayers();
        if (!RunPhases(notes)) return;
        ParticleSystem_UpdateAll();
    }
    {
        TimingMarker marker(0xFF00FFFF, "Draw");
        // Done whether or not automatic drawing is on.
        if (g_currentRoom.room != nullptr) g_currentRoom.room->RemoveDestroyed();
        if (g_RunGlobals.automaticDraw) {
            if (g_roomDrawHooks.drawRoom) g_roomDrawHooks.drawRoom();
            UpdateActiveLists();
        }
    }
    TimingMarker marker(0xFF008080, "Scroll");
    if (g_currentRoom.room != nullptr) g_currentRoom.room->ScrollBackgrounds();
    UpdateActiveLists();
    ++g_RunGlobals.stepCount;
}

void UpdateActiveLists()
{
    ProfilePhase profile(PHASE_UPDATE_ACTIVE_LISTS);
    if (g_ObjectChangeQueue.count > 0) {
        // The count is read again on each turn, so an entry added while a change is applied is
        // handled too.
        for (int32_t i = 0; i < g_ObjectChangeQueue.count; ++i)
            static_cast<CInstance*>(g_ObjectChangeQueue.items[i])->ApplyObjectChange();
        PointerList_Clear(g_ObjectChangeQueue);
    }
    if (g_DepthChangeQueue.count > 0) {
        if (g_currentRoom.room != nullptr) {
            InstanceList& active = g_currentRoom.room->m_active;
            // All queued instances leave the list before one goes back. Otherwise an insertion
            // would search a list where another instance still sits at the place of its old depth,
            // and the order could come out wrong.
            for (int32_t i = 0; i < g_DepthChangeQueue.count; ++i) {
                auto* instance = static_cast<CInstance*>(g_DepthChangeQueue.items[i]);
                if (Instance_IsLive(instance)) InstanceList_Unlink(active, instance);
            }
            for (int32_t i = 0; i < g_DepthChangeQueue.count; ++i) {
                auto* instance = static_cast<CInstance*>(g_DepthChangeQueue.items[i]);
                if (Instance_IsLive(instance)) InstanceList_InsertByDepth(active, instance);
            }
        }
        // Emptied without a room as well, so no instance pointers are left for a later room.
        PointerList_Clear(g_DepthChangeQueue);
    }
    if (g_ActivationQueue.count > 0) {
        if (g_currentRoom.room != nullptr) g_currentRoom.room->ApplyActivation();
        PointerList_Clear(g_ActivationQueue);
    }
}

void HandleStep(int32_t sub)
{
    ProfilePhase profile(PHASE_HANDLE_STEP);
    Dispatch_Event(EVENT_STEP, sub);
}

void HandleAlarm()
{
    ProfilePhase profile(PHASE_HANDLE_ALARM);
    // One stamp serves the walks of all alarms, so they share the same cut-off for new instances.
    const int64_t stamp = EventStamp_Take();
    for (int32_t alarm = 0; alarm < INSTANCE_ALARM_COUNT; ++alarm) {
        Dispatch_Walk(EVENT_ALARM, alarm, stamp, [alarm](CInstance* instance) {
            int32_t& counter = instance->alarm[alarm];
            if (counter < 0) return;
            // The event runs when the counter reaches 0: an alarm set to 2 goes to 1, then to 0
            // and fires. The next pass takes it to -1, where it rests. Counting down before the
            // event lets the event set the alarm again.
            if (--counter == 0) Event_Perform(instance, instance, EVENT_ALARM, alarm);
        });
    }
}

void Instance_AdvanceAnimation(CInstance* instance)
{
    double index = instance->image_index;
    if (!g_NewBehaviour) {
        index += instance->image_speed;
    } else {
        float playbackSpeed = 0;
        const float rate = static_cast<float>(g_GameClock.GetFPS());
        // With an image speed of 1, a playback speed of 15 and a rate of 60, the index grows by
        // 0.25 a step. A rate of 0 leaves it unchanged rather than dividing by zero.
        if (Sprite_GetPlaybackSpeed(instance->sprite_index, &playbackSpeed) && rate != 0.0f)
            index += static_cast<double>(instance->image_speed) * (static_cast<double>(playbackSpeed) / rate);
    }
    // An instance without frames has no animation to end.
    const int32_t frames = instance->GetImageNumber();
    bool ended = false;
    if (frames > 0) {
        // With 4 frames, 3.9 stays, 4.25 becomes 0.25 and -0.5 becomes 3.5; the last two count as
        // an end of the animation.
        if (std::trunc(index) >= frames) {
            index -= frames;
            ended = true;
        } else if (index < 0) {
            index += frames;
            ended = true;
        }
    }
    // Stored before the event, which therefore sees the wrapped index and may replace it.
    instance->image_index = static_cast<float>(index);
    if (ended) PerformIfLive(instance, EVENT_OTHER, 7);
}

bool HandleInstanceMovement(bool pathsPresent)
{
    ProfilePhase profile(PHASE_HANDLE_INSTANCE_MOVEMENT);
    if (g_currentRoom.room == nullptr) return false;
    // A physics world takes over movement entirely: the friction, path and speed steps below are
    // not run. The result is true even when no update hook is installed.
    if (g_currentRoom.room->m_physicsWorld != nullptr) {
        const int32_t rate = g_NewBehaviour ? static_cast<int32_t>(g_GameClock.GetFPS()) : g_currentRoom.room->m_speed;
        ProfilePhase physics(PHASE_PHYSICS_WORLD_UPDATE);
        if (g_physicsSeamHooks.worldUpdate)
            g_physicsSeamHooks.worldUpdate(g_currentRoom.room->m_physicsWorld, rate, pathsPresent);
        return true;
    }
    const int64_t stamp = EventStamp_Take();
    const InstanceHooks& motion = g_instanceHooks;
    for (CInstance* instance = g_currentRoom.room->m_active.head; instance != nullptr;) {
        CInstance* next = instance->m_next;
        if (motion.motionApplyFrictionGravity) motion.motionApplyFrictionGravity(instance);
        // The stamp was taken before the loop, so an instance created by an event during it may
        // still move but gets no path event.
        if (motion.motionPathStep && motion.motionPathStep(instance) && instance->m_creationStamp <= stamp)
            PerformIfLive(instance, EVENT_OTHER, 8);
        // Comes after both hooks and the event, so speeds or positions they set take effect in
        // this same step.
        instance->SetPosition(instance->x + instance->hspeed, instance->y + instance->vspeed);
        instance = next;
    }
    return false;
}

void Timelines_Step()
{
    if (g_currentRoom.room == nullptr) return;
    const int64_t stamp = EventStamp_Take();
    for (CInstance* instance = g_currentRoom.room->m_active.head; instance != nullptr;) {
        CInstance* next = instance->m_next;
        // An earlier moment in this walk may have destroyed the instance, created it or stopped
        // its timeline, so all three are tested at its turn.
        if (Instance_IsLive(instance) && instance->m_creationStamp <= stamp && instance->timeline_running) {
            TimeLine_StepInstance(instance, [](CInstance* self, int32_t timeline, int32_t moment) {
                TimeLine_PerformMoment(self, self, timeline, moment);
            });
        }
        instance = next;
    }
}
