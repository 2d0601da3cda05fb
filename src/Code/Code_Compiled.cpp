#include "Code/Code_Compiled.h"

#include "Code/Code_Function.h"
#include "Code/Code_Main.h"
#include "Code/Code_Variable.h"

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

RValue* CallBuiltin(CInstance* self, CInstance* other, RValue* result, int argc, int index, RValue** args)
{
    RValue onStack[CALL_STACK_ARGS];
    std::vector<RValue> onHeap;
    RValue* copied = onStack;
    if (argc > CALL_STACK_ARGS) {
        onHeap.resize(static_cast<size_t>(argc));
        copied = onHeap.data();
    }
    if (argc < 0) argc = 0;
    for (int i = 0; i < argc; ++i) copied[i] = *args[i];
    ValueFree(*result);
    Builtin_Call(index, *result, self, other, argc, copied);
    return result;
}
