#include "Code/Code_Main.h"

#include "Base/Error.h"
#include "Code/Code_Compiled.h"
#include "Code/Code_Function.h"
#include "Option/Option_RunnerOptions.h"

#include <vector>

RValue* g_argumentBase = nullptr;
int32_t g_argumentCount = 0;

namespace {

CCode* g_liveList = nullptr;
int32_t g_liveCount = 0;

std::vector<CCode*> g_codeTable;
int32_t g_codeEntryCount = 0;

void Unlink(CCode* code)
{
    for (CCode** link = &g_liveList; *link != nullptr; link = &(*link)->m_next) {
        if (*link == code) {
            *link = code->m_next;
            code->m_next = nullptr;
            --g_liveCount;
            return;
        }
    }
}

} // namespace

CCode::CCode(int32_t codeIndex, bool flag) : m_kind(flag ? CODE_KIND_CODE_FLAGGED : CODE_KIND_CODE), m_codeIndex(codeIndex)
{
    ValueMakeReal(m_constant, 0.0);
    if (g_compiledMode) {
        m_compiled = LinkRecord_Routine(codeIndex);
        if (m_compiled != nullptr) m_name = m_compiled->name;
    }
    if (codeIndex >= 0) {
        m_next = g_liveList;
        g_liveList = this;
        ++g_liveCount;
    }
}

CCode::~CCode()
{
    if (!m_static && m_codeIndex >= 0) Unlink(this);
    ValueFree(m_constant);
}

CCode* Code_LiveList()
{
    return g_liveList;
}

int32_t Code_LiveCount()
{
    return g_liveCount;
}

void Code_SetEntryCount(int32_t count)
{
    g_codeEntryCount = count > 0 ? count : 0;
}

int32_t Code_Add(int32_t codeIndex, bool flag)
{
    if (g_codeTable.size() == g_codeTable.capacity()) {
        const size_t grown = (g_codeTable.capacity() * 3 + 1) / 2;
        g_codeTable.reserve(grown != 0 ? grown : static_cast<size_t>(g_codeEntryCount));
    }
    g_codeTable.push_back(codeIndex != -1 ? new CCode(codeIndex, flag) : nullptr);
    return static_cast<int32_t>(g_codeTable.size() - 1);
}

CCode* Code_Get(int32_t position)
{
    if (position < 0 || static_cast<size_t>(position) >= g_codeTable.size()) return nullptr;
    return g_codeTable[static_cast<size_t>(position)];
}

int32_t Code_Count()
{
    return static_cast<int32_t>(g_codeTable.size());
}

void Code_Shutdown()
{
    for (CCode* code : g_codeTable) delete code;
    std::vector<CCode*>().swap(g_codeTable);
}

bool Code_Execute(CInstance* self, CInstance* other, CCode* code, RValue* result, int /*argument*/)
{
    if (!g_RunnerOptions.newExecutor) return true;
    g_error.pending = false;
    if (code == nullptr || code->m_kind <= 0) return true;
    if (code->m_kind == CODE_KIND_CONSTANT) {
        if (result != nullptr) {
            ValueRelease(*result);
            ValueCopy(*result, code->m_constant);
        }
        return true;
    }
    if (const RoutineEntry* entry = code->m_compiled) {
        if (entry->event != nullptr) {
            entry->event(self, other);
        } else if (entry->script != nullptr) {
            RValue scratch;
            ValueMakeUndefined(scratch);
            RValue* target = result != nullptr ? result : &scratch;
            entry->script(self, other, target, 0, nullptr);
            ValueFree(scratch);
        }
    }
    // A run whose error was caught (the debugger evaluating) has failed.
    return !g_error.pending;
}

bool Code_LacksRoutine(const CCode* code)
{
    if (code == nullptr || code->m_kind == CODE_KIND_CONSTANT || code->m_codeIndex < 0) return false;
    return code->m_compiled == nullptr || (code->m_compiled->event == nullptr && code->m_compiled->script == nullptr);
}

bool Code_ExecuteAndReport(CInstance* self, CInstance* other, CCode* code, RValue* result, int argument)
{
    if (Code_Execute(self, other, code, result, argument)) return true;
    Error_ReportRuntime(g_error.pendingText, false);
    g_error.pending = false;
    return false;
}

bool Code_ExecuteOrError(CInstance* self, CInstance* other, CCode* code, RValue* result, int argument)
{
    if (Code_Execute(self, other, code, result, argument)) return true;
    if (result != nullptr) ValueSetString(*result, "ERROR");
    return false;
}

int Code_OperandSize(int dataType)
{
    switch (dataType) {
    case 0:
    case 3: return 8;
    case 1:
    case 2:
    case 4:
    case 5:
    case 6: return 4;
    default: return 0;
    }
}
