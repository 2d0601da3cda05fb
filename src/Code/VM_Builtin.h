// The fast loop's call of a built-in: the common case inline, where the loop
// keeps its registers, and every other case through VM_CallBuiltin.
#pragma once

#include "Base/Error_Context.h"
#include "Base/ProfileMarkers.h"
#include "Code/Code_Function.h"
#include "Code/VM_Exec.h"
#include "Code/VM_Handlers.h"
#include "Code/VM_Stack.h"

#include <cstdint>

// The most arguments a direct entry is offered in place.
constexpr int32_t kDirectArguments = 4;

// Calls built-in `id` with the `count` arguments on top and puts its result
// in their place, as VM_CallBuiltin does. Inline are a known id, arguments on
// an 8-byte boundary (read in place), at least the registered count of them
// and the profiler off; the rest, and a routine that threw, go to
// VM_CallBuiltin's own path.
[[gnu::always_inline]] inline uint8_t* VM_CallBuiltinInline(int32_t id, int32_t count, uint8_t* top, VMState* state)
{
    const bool unusual = (reinterpret_cast<uintptr_t>(top) & 7) != 0 || ProfilerOn ||
                         static_cast<unsigned>(id) >= static_cast<unsigned>(g_builtinTable.count) ||
                         count < g_builtinTable.entries[id].argCount;
    if (__builtin_expect(unusual, 0)) return VM_CallBuiltin(id, count, top, state);
    const BuiltinRoutine* record = &g_builtinTable.entries[id];
    // A direct entry (arithmetic on a real, mostly) needs no frame: the
    // arguments are read in place and it reports nothing.
    if (record->direct != nullptr && count <= kDirectArguments) {
        RValue* args[kDirectArguments];
        for (int32_t i = 0; i < count; ++i) args[i] = reinterpret_cast<RValue*>(top) + i;
        RValue result;
        ValueMakeUndefined(result);
        if (record->direct(result, count, args)) {
            VM_ReleaseGivenUp(top, count);
            VMSlot::DetachOwner(result, &result);
            return VMSlot::Push(top + 16 * static_cast<ptrdiff_t>(count), result);
        }
    }
    g_vm.builtinTop = top;
    // The table may grow during the call; the routine and its name are taken first.
    const TRoutine routine = record->routine;
    StackTraceFrame frame{VM::TraceHead(), record->name, -1};
    VM::TraceHead() = &frame;
    const BuiltinRoutine* saved = g_currentBuiltin;
    g_currentBuiltin = record;
    RValue result;
    ValueMakeUndefined(result);
    if (routine != nullptr)
        routine(result, Builtin_Holder(record->anyHolder, reinterpret_cast<CInstance*>(state->self)),
                Builtin_Holder(record->anyHolder, reinterpret_cast<CInstance*>(state->other)), count,
                reinterpret_cast<RValue*>(top));
    g_currentBuiltin = saved;
    VM::TraceHead() = frame.previous;
    g_vm.current = state;
    if (__builtin_expect(g_vm.unwind.active, 0)) {
        // The routine threw: its arguments stay where they were for the unwind.
        ValueFree(result);
        return top;
    }
    VM_ReleaseGivenUp(top, count);
    top += 16 * static_cast<ptrdiff_t>(count);
    VMSlot::DetachOwner(result, &result);
    return VMSlot::Push(top, result);
}
