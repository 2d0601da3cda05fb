#include "Code/Code_Compiled.h"

#include "Code/Code_Function.h"
#include "Code/Code_Main.h"
#include "Code/Code_Variable.h"
#include "Code/VM_Stack.h"

#include <vector>

StackTraceFrame* g_traceHead = nullptr;

namespace {

CompiledCodeLinkRecord* g_linkRecord = nullptr;

constexpr int CALL_STACK_ARGS = 16;

} // namespace

const CompiledCodeLinkRecord* LinkRecord_Load(LinkRecordFill fill)
{
    LinkRecord_Free();
    g_linkRecord = new CompiledCodeLinkRecord{};
    if (fill != nullptr) fill(g_linkRecord);
    if (g_linkRecord->routineCount < 0) g_linkRecord->routineCount = 0;
    Code_SetEntryCount(static_cast<int32_t>(g_linkRecord->routineCount));
    g_traceHeadAddress = g_linkRecord->traceHead;
    return g_linkRecord;
}

const CompiledCodeLinkRecord* LinkRecord_Get()
{
    return g_linkRecord;
}

void LinkRecord_ResolveNames()
{
    if (g_linkRecord == nullptr) return;
    if (NameRecord** list = g_linkRecord->variableNames) {
        for (; *list != nullptr; ++list) (*list)->id = Variable_IdOfName((*list)->name);
    }
    if (NameRecord** list = g_linkRecord->builtinNames) {
        for (; *list != nullptr; ++list) {
            int id = -1;
            Builtin_Find((*list)->name, &id);
            (*list)->id = id;
        }
    }
}

const RoutineEntry* LinkRecord_Routine(int32_t codeIndex)
{
    if (g_linkRecord == nullptr || g_linkRecord->routines == nullptr) return nullptr;
    if (codeIndex < 0 || codeIndex >= g_linkRecord->routineCount) return nullptr;
    return &g_linkRecord->routines[codeIndex];
}

void LinkRecord_Free()
{
    if (g_linkRecord != nullptr && g_traceHeadAddress == g_linkRecord->traceHead) g_traceHeadAddress = nullptr;
    delete g_linkRecord;
    g_linkRecord = nullptr;
}

namespace {

// Arguments are copied as two 8-byte halves: compiled code has mostly just
// stored one half of each (a real's number).
inline void CopyArgument(RValue& to, const RValue* from)
{
    to = VMSlot::Get<RValue>(reinterpret_cast<const uint8_t*>(from));
}

// Calls with more arguments than fit on the stack copy them to the heap.
[[gnu::noinline]] void CallWithHeapArguments(CInstance* self, CInstance* other, RValue* result, int argc, int index,
                                             RValue** args)
{
    std::vector<RValue> copied(static_cast<size_t>(argc));
    for (int i = 0; i < argc; ++i) CopyArgument(copied[static_cast<size_t>(i)], args[i]);
    ValueFree(*result);
    Builtin_Call(index, *result, self, other, argc, copied.data());
}

} // namespace

// The arguments are copied before the result is released: compiled code may
// pass its result slot as an argument too.
RValue* CallBuiltin_Routine(CInstance* self, CInstance* other, RValue* result, int argc, int index, RValue** args)
{
    if (argc > CALL_STACK_ARGS) {
        CallWithHeapArguments(self, other, result, argc, index, args);
        return result;
    }
    RValue copied[CALL_STACK_ARGS];
    if (argc < 0) argc = 0;
    for (int i = 0; i < argc; ++i) CopyArgument(copied[i], args[i]);
    ValueFree(*result);
    Builtin_Call(index, *result, self, other, argc, copied);
    return result;
}
