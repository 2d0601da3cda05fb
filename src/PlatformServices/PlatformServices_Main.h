// The platform services' own state and their work in the runner's step: the
// operating system's pause signal, the queue through which code on other
// threads asks the main thread to run a script, and the link from the player
// built-ins to the runner's game change. Main thread unless stated.
#pragma once

#include "Code/RValue.h"

#include <cstdint>
#include <string>

// What the platform services ask of the runner; each may be null.
struct PlatformServiceHooks {
    // Hands over to another game file after this pass (the player built-in).
    void (*requestGameChange)(const std::string& gamePath, const std::string& saveFolder);
    // Binds the checked (true) or unchecked forms of the hot built-ins.
    void (*setDebugChecks)(bool checked);
};
extern PlatformServiceHooks g_platformServiceHooks;

// Fills the step's and the window's hooks (module registration).
void PlatformServices_InstallHooks();
// Back to the state at program start: no pause, no callback queue.
void PlatformServices_Reset();
// Once a step: the pause signal moves on.
void PlatformServices_Step();
// At the end of a pass: what is still queued is dropped.
void PlatformServices_Shutdown();

// The window lost the activation to another program. The next step marks the
// game paused (os_is_paused) for that one step, logging both changes.
void PauseEvent_Signal();
void PauseEvent_Update();
bool PauseEvent_IsPaused();

// One request of the script-callback queue: the script's index, the argument
// count and the arguments, enqueued as one run of values under the queue's
// lock (any thread). The queue exists from the first post.
void ScriptCallbacks_Post(int32_t script, int32_t argc, const RValue* args);
// Raw values as a producer puts them, under the same lock (any thread).
void ScriptCallbacks_PostValues(int32_t count, const RValue* values);
// The values waiting; -1 while no queue exists.
int32_t ScriptCallbacks_Pending();
// Runs every queued request on the main thread, in queue order, with no self
// or other instance. A value where a script index belongs that is not a real
// of 0 or more is dropped and the next value read as a script index; a count
// that is not a number or exceeds the values left is reported and the rest of
// the queue dropped (a count below 1 gives no arguments); a request naming no
// script, or whose script fails, is reported and the drain goes on.
void ScriptCallbacks_Process();
