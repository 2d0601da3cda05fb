// A small compiled "game" for the main-loop tests: every routine records the
// call (self, event context, code index) and then runs the action a test gave
// its code index, if any. The routines reach the runtime through the same
// link-record path the real game uses.
#pragma once

#include "Base/Error_Context.h"
#include "Code/Code_Compiled.h"
#include "Code/Code_Function.h"
#include "Object/Object_Instance.h"

#include <array>
#include <functional>
#include <utility>
#include <vector>

namespace LoopGame {

struct Call {
    int32_t id;     // self's id, -1 without self
    int32_t object; // event_object
    int32_t type;   // event_type
    int32_t number; // event_number
    int32_t code;   // code index of the routine
    bool operator==(const Call&) const = default;
};

constexpr int ROUTINE_COUNT = 16;
inline std::vector<Call> calls;
inline std::function<void(CInstance* self, CInstance* other)> actions[ROUTINE_COUNT];

template <int N>
void Routine(CInstance* self, CInstance* other)
{
    TraceFrame frame("lwl_Object_loop_routine");
    calls.push_back({self != nullptr ? self->id : -1, g_currentEvent.object, g_currentEvent.type,
                     g_currentEvent.number, N});
    if (actions[N]) actions[N](self, other);
}

template <int... N>
constexpr auto MakeRoutines(std::integer_sequence<int, N...>)
{
    return std::array<RoutineEntry, sizeof...(N)>{RoutineEntry{"lwl_Object_loop_routine", Routine<N>, nullptr}...};
}
inline const auto routines = MakeRoutines(std::make_integer_sequence<int, ROUTINE_COUNT>{});

inline NameRecord* noNames[] = {nullptr};

inline CompiledCodeLinkRecord* Fill(CompiledCodeLinkRecord* record)
{
    record->gameData = nullptr;
    record->gameDataLength = 0;
    record->globalCount = 0;
    record->instanceCount = 0;
    record->routineCount = ROUTINE_COUNT;
    record->variableNames = noNames;
    record->builtinNames = noNames;
    record->routines = routines.data();
    record->traceHead = &g_traceHead;
    return record;
}

inline void Reset()
{
    calls.clear();
    for (auto& action : actions) action = nullptr;
}

// The calls of one event type (and sub-event, when given).
inline std::vector<Call> Of(int32_t type, int32_t number = -1)
{
    std::vector<Call> out;
    for (const Call& c : calls)
        if (c.type == type && (number < 0 || c.number == number)) out.push_back(c);
    return out;
}

} // namespace LoopGame
