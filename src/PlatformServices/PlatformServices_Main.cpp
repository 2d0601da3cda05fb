/*
 * Holds two small pieces of state that the runner's step works off: a pause signal and a queue of
 * script requests. PlatformServices_InstallHooks connects them to the step and the window. A
 * signal only sets a flag, which PauseEvent_Update turns into one paused step. Posting threads put
 * flat runs of values in the queue under a lock, and ScriptCallbacks_Process takes them apart
 * again and runs the scripts. Since the queue has no separators, reader and writer must agree on
 * the order of script, count and arguments.
 */
#include "PlatformServices/PlatformServices_Main.h"

#include "Platform/Console.h"
#include "Base/Error.h"
#include "IO/IO_Window.h"
#include "PlatformServices/PlatformServices_Achievements.h"
#include "Run/Run_Step.h"
#include "Script/Script_Main.h"
#include "Support/Support_DsQueue.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

PlatformServiceHooks g_platformServiceHooks;

namespace {

// `pending` is a signal not yet seen by a step; `paused` is what the game sees.
struct PauseState {
    bool pending = false;
    bool paused = false;
};

struct ScriptCallbackState {
    // Recursive: a script run by the drain may post again from the main thread.
    std::recursive_mutex lock;
    // Null until the first post and again after a reset.
    std::unique_ptr<CDS_Queue> queue;
};

PauseState s_pause;
ScriptCallbackState s_callbacks;

// Takes the head value out of the queue (the caller releases it).
RValue TakeHead(CDS_Queue& queue)
{
    RValue value;
    ValueMakeUndefined(value);
    if (RValue* head = queue.Dequeue()) {
        // The copy comes before the release, so the returned value outlives the queue's own.
        ValueCopy(value, *head);
        ValueFree(*head);
    }
    return value;
}

void DropAll(CDS_Queue& queue)
{
    while (!queue.Empty()) {
        RValue value = TakeHead(queue);
        ValueFree(value);
    }
}

void ReportCallback(const char* format, int32_t number)
{
    char text[128];
    std::snprintf(text, sizeof text, format, number);
    Error_ReportRuntime(text, false);
}

// One request whose script index has been taken; false when the rest of the
// queue cannot be read as requests.
bool RunRequest(CDS_Queue& queue, int32_t script)
{
    RValue count = TakeHead(queue);
    const bool counted = ValueIsNumber(count) && std::isfinite(ValueToReal(count));
    // Fractions are cut, so 2.9 asks for two arguments. The comparison below stays in double, so a
    // huge count is refused before it is converted to an integer.
    const double wanted = counted ? std::trunc(ValueToReal(count)) : 0;
    ValueFree(count);
    // Script and count are already out of the queue, so its size is what is left for arguments.
    // With a wrong count the start of the next request is unknown, hence the rest is dropped.
    if (!counted || wanted > queue.Size()) {
        ReportCallback("Script callback for script %d: its argument count does not match the values queued", script);
        DropAll(queue);
        return false;
    }
    const int32_t argc = wanted < 1 ? 0 : static_cast<int32_t>(wanted);
    std::vector<RValue> args(static_cast<size_t>(argc));
    // Taken out before the script is looked up, so that a request for a missing script still
    // leaves the queue at the start of the next one.
    for (RValue& a : args) a = TakeHead(queue);
    if (!Script_Exists(script)) {
        for (RValue& a : args) ValueFree(a);
        ReportCallback("Script callback: there is no script %d", script);
        return true;
    }
    RValue result;
    ValueMakeUndefined(result);
    // An error the run raised was reported then; one it left pending is reported here.
    Script_Execute(script, nullptr, nullptr, argc, &result, args.empty() ? nullptr : args.data());
    Error_ReportPending();
    for (RValue& a : args) ValueFree(a);
    ValueFree(result);
    return true;
}

} // namespace

void PlatformServices_InstallHooks()
{
    g_stepServiceHooks.platformStep = PlatformServices_Step;
    g_stepServiceHooks.scriptCallbacks = ScriptCallbacks_Process;
    g_windowHooks.requestPause = PauseEvent_Signal;
}

void PlatformServices_Reset()
{
    s_pause = PauseState{};
    std::lock_guard<std::recursive_mutex> hold(s_callbacks.lock);
    s_callbacks.queue.reset();
}

void PlatformServices_Step()
{
    AchievementCache_Process();
    PauseEvent_Update();
}

// The achievement queue is written to its file and also stays in memory; the reset touches only
// the pause state and the script callbacks.
void PlatformServices_Shutdown()
{
    AchievementCache_Save();
    PlatformServices_Reset();
}

// Signals that arrive before the same step merge into one.
void PauseEvent_Signal()
{
    s_pause.pending = true;
}

void PauseEvent_Update()
{
    // Tested first, so a new signal during a paused step prolongs the pause by a step instead of
    // ending it.
    if (s_pause.pending) {
        g_runnerConsole->Output("Pause event has been registered for this frame\n");
        s_pause.paused = true;
        s_pause.pending = false;
    } else if (s_pause.paused) {
        g_runnerConsole->Output("Pause event has been unregistered\n");
        s_pause.paused = false;
    }
}

bool PauseEvent_IsPaused()
{
    return s_pause.paused;
}

// The lock is held over the whole run, so values from two threads cannot interleave within a
// request. A count of 0 still creates the queue.
void ScriptCallbacks_PostValues(int32_t count, const RValue* values)
{
    std::lock_guard<std::recursive_mutex> hold(s_callbacks.lock);
    if (!s_callbacks.queue) s_callbacks.queue = std::make_unique<CDS_Queue>();
    for (int32_t i = 0; i < count; ++i) s_callbacks.queue->Enqueue(values[i]);
}

// Script 5 with the arguments 7 and 8 is queued as 5, 2, 7, 8.
void ScriptCallbacks_Post(int32_t script, int32_t argc, const RValue* args)
{
    std::vector<RValue> values(2);
    ValueMakeReal(values[0], script);
    ValueMakeReal(values[1], argc);
    for (int32_t i = 0; i < argc; ++i) values.push_back(args[i]); // copied by the enqueue
    ScriptCallbacks_PostValues(static_cast<int32_t>(values.size()), values.data());
}

// Counts values, not requests: one request with two arguments counts as 4.
int32_t ScriptCallbacks_Pending()
{
    std::lock_guard<std::recursive_mutex> hold(s_callbacks.lock);
    return s_callbacks.queue ? s_callbacks.queue->Size() : -1;
}

void ScriptCallbacks_Process()
{
    std::lock_guard<std::recursive_mutex> hold(s_callbacks.lock);
    CDS_Queue* queue = s_callbacks.queue.get();
    if (queue == nullptr) return;
    // A request posted by a running script lands at the tail and is run in this same drain. Other
    // threads that post wait for the lock until the drain ends.
    while (!queue->Empty()) {
        RValue first = TakeHead(*queue);
        const bool isIndex = ValueKind(first) == VALUE_REAL && first.val >= 0;
        const double index = first.val;
        ValueFree(first);
        if (!isIndex) continue;
        // An index too large for 32 bits becomes -1, and the request's count and arguments are
        // still consumed.
        const int32_t script = index > INT32_MAX ? -1 : static_cast<int32_t>(index);
        if (!RunRequest(*queue, script)) break;
    }
}
