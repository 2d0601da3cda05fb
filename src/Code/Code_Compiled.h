// What the compiled game and the runtime exchange: the link record through
// which the game introduces itself, the routine shapes and the routine table,
// the stack-trace head, and the bridge through which compiled code calls a
// built-in routine by its table index.
#pragma once

#include "Base/Error_Context.h"
#include "Code/Code_Function.h"
#include "Code/RValue.h"

#include <cstddef>
#include <cstdint>

class CInstance;

// An object event: (self, other), no result.
using EventRoutine = void (*)(CInstance* self, CInstance* other);
// A script: returns the result value it was given; arguments by pointer.
using ScriptRoutine = RValue* (*)(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);

// One entry per code index; exactly one of the two routines is set.
struct RoutineEntry {
    const char* name; // also the code unit's name and the name in stack traces
    EventRoutine event;
    ScriptRoutine script;
};

// A name the compiled code uses; the runtime writes the id at load: a
// variable id for variable names, a built-in table index (-1 unknown) for
// built-in names.
struct NameRecord {
    const char* name;
    int32_t id;
};

// Nine words, filled by the game (or a test) into a record the runtime made.
struct CompiledCodeLinkRecord {
    const uint8_t* gameData; // the embedded "FORM" container, or null
    size_t gameDataLength;
    intptr_t globalCount;     // global-variable slots the code declares
    intptr_t instanceCount;   // instance-variable slots of every instance
    intptr_t routineCount;
    NameRecord** variableNames; // null-terminated lists of pointers
    NameRecord** builtinNames;
    const RoutineEntry* routines; // indexed by code index
    StackTraceFrame** traceHead;  // address of the stack-trace head
};

using LinkRecordFill = CompiledCodeLinkRecord* (*)(CompiledCodeLinkRecord* record);

// The stack-trace head: the innermost running routine's frame, or null.
extern StackTraceFrame* g_traceHead;

// Makes the record and has `fill` fill it; keeps it for the run, takes the
// routine count as the initial code-unit count and the trace head for the
// error reporter. Returns the record.
const CompiledCodeLinkRecord* LinkRecord_Load(LinkRecordFill fill);
const CompiledCodeLinkRecord* LinkRecord_Get();
// After the chunks are read: each variable-name record gets the id of its name
// (Variable_IdOfName), each built-in-name record the table index of its name.
void LinkRecord_ResolveNames();
// The routine-table entry of a code index; null outside the table.
const RoutineEntry* LinkRecord_Routine(int32_t codeIndex);
// Drops the record (data unload).
void LinkRecord_Free();

// Calls the routine of built-in `index` for compiled code: the arguments are
// copied, the result released and set undefined before the call. An index
// outside the table calls nothing (the result stays undefined).
RValue* CallBuiltin_Routine(CInstance* self, CInstance* other, RValue* result, int argc, int index, RValue** args);

// Calls built-in `index` for compiled code: its direct entry first, when it
// has one, and the routine for whatever that leaves. Inline, so a declined
// direct entry costs the caller no saved registers.
inline RValue* CallBuiltin(CInstance* self, CInstance* other, RValue* result, int argc, int index, RValue** args)
{
    if (static_cast<unsigned>(index) < static_cast<unsigned>(g_builtinTable.count)) {
        const TDirectRoutine direct = g_builtinTable.entries[index].direct;
        if (direct != nullptr && direct(*result, argc, args)) return result;
    }
    return CallBuiltin_Routine(self, other, result, argc, index, args);
}

// A routine's stack-trace frame for native code: linked on construction,
// unlinked on every way out.
class TraceFrame : public StackTraceFrame {
public:
    explicit TraceFrame(const char* routineName)
    {
        previous = g_traceHead;
        name = routineName;
        line = -1;
        g_traceHead = this;
    }
    ~TraceFrame() { g_traceHead = previous; }
    TraceFrame(const TraceFrame&) = delete;
    TraceFrame& operator=(const TraceFrame&) = delete;
    void Line(int32_t l) { line = l; }
};
