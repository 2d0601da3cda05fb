/*
 * Holds the game's code units and runs them, together with the bytecode entries and string
 * constants they draw on. A unit copies its pointers out of a code entry or a link-record routine
 * once, when it is constructed, so entries must be set before units are added and must outlive the
 * runs of those units. Code_Execute then chooses between constant, compiled routine and bytecode,
 * and the two wrappers differ only in what they do when it returns false.
 */
#include "Code/Code_Main.h"

#include "Base/Error.h"
#include "Base/ProfileMarkers.h"
#include "Code/Code_Collector.h"
#include "Code/Code_Compiled.h"
#include "Code/Code_Function.h"
#include "Code/VM_Buffer.h"
#include "Code/VM_Exec.h"
#include "Option/Option_RunnerOptions.h"

#include <vector>

RValue* g_argumentBase = nullptr;
int32_t g_argumentCount = 0;

namespace {

CCode* g_liveList = nullptr;
int32_t g_liveCount = 0;

std::vector<CCode*> g_codeTable;
int32_t g_codeEntryCount = 0;

std::vector<CodeEntry> g_codeEntries;
std::vector<const char*> g_strings;
// One record per string constant, made on its first push and holding one
// reference of its own, so a push shares it instead of copying the text.
std::vector<StringRecord*> g_stringRecords;

void ReleaseStringRecords()
{
    for (StringRecord* record : g_stringRecords) StringRecordRelease(record);
    std::vector<StringRecord*>().swap(g_stringRecords);
}

void Unlink(CCode* code)
{
    // The walk holds the address of the pointer that leads to each unit, so removing the head
    // needs no separate case. A unit that is not on the list leaves list and count as they are.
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
    } else if (const CodeEntry* entry = Code_Entry(codeIndex)) {
        m_bytecode = entry->bytecode;
        m_lineTable = entry->lineTable;
        m_name = entry->name;
        m_text = entry->text != nullptr ? entry->text : "";
        m_startOffset = entry->startOffset;
        m_localsCount = entry->localsCount;
        m_argumentCount = entry->argumentCount;
    }
    // New units go to the front, so the list runs from newest to oldest. The destructor repeats
    // this index test before it unlinks.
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

namespace {

void FreeCodeEntries()
{
    for (CodeEntry& entry : g_codeEntries) {
        delete entry.bytecode;
        delete entry.lineTable;
    }
    std::vector<CodeEntry>().swap(g_codeEntries);
}

} // namespace

void Code_SetEntries(std::vector<CodeEntry> entries)
{
    // The string table stays: the file may bring it before its code.
    FreeCodeEntries();
    g_codeEntries = std::move(entries);
}

void Code_FreeEntries()
{
    FreeCodeEntries();
    std::vector<const char*>().swap(g_strings);
    ReleaseStringRecords();
}

int32_t Code_EntryCount()
{
    return static_cast<int32_t>(g_codeEntries.size());
}

const CodeEntry* Code_Entry(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= g_codeEntries.size()) return nullptr;
    return &g_codeEntries[static_cast<size_t>(index)];
}

void Code_SetStrings(std::vector<const char*> strings)
{
    // Both vectors are replaced together and kept the same length, because Code_StringRecord
    // checks an index against g_strings alone before using it in g_stringRecords. Null stands for
    // a record not made yet.
    ReleaseStringRecords();
    g_strings = std::move(strings);
    g_stringRecords.assign(g_strings.size(), nullptr);
}

const char* Code_String(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= g_strings.size()) return nullptr;
    return g_strings[static_cast<size_t>(index)];
}

StringRecord* Code_StringRecord(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= g_strings.size() || g_strings[static_cast<size_t>(index)] == nullptr)
        return nullptr;
    // Being a reference to the table's cell, this keeps a new record in the table. The increment
    // below is the caller's share, to be released by the caller; the table's own reference keeps
    // the record alive between pushes.
    StringRecord*& record = g_stringRecords[static_cast<size_t>(index)];
    if (record == nullptr) record = StringRecordFromText(g_strings[static_cast<size_t>(index)]);
    ++record->refCount;
    return record;
}

int32_t Code_StringCount()
{
    return static_cast<int32_t>(g_strings.size());
}

void Code_SetEntryCount(int32_t count)
{
    g_codeEntryCount = count > 0 ? count : 0;
}

int32_t Code_Add(int32_t codeIndex, bool flag)
{
    if (g_codeTable.size() == g_codeTable.capacity()) {
        // Capacity grows by half, rounded up: 1 becomes 2, 4 becomes 6, 5 becomes 8. From zero the
        // formula gives 0, so the entry count is reserved instead; if that is 0 too, push_back
        // does the growing.
        const size_t grown = (g_codeTable.capacity() * 3 + 1) / 2;
        g_codeTable.reserve(grown != 0 ? grown : static_cast<size_t>(g_codeEntryCount));
    }
    // Index -1 still takes up a position, with null in it, so Code_Get can return null inside the
    // table as well.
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
    // Without the new executor nothing runs, yet the call counts as a success and leaves the
    // result and the pending flag untouched.
    if (!g_RunnerOptions.newExecutor) return true;
    // Cleared first so that the final return speaks of this run and not of an earlier error.
    g_error.pending = false;
    if (code == nullptr || code->m_kind <= 0) return true;
    if (code->m_kind == CODE_KIND_CONSTANT) {
        if (result != nullptr) {
            ValueRelease(*result);
            ValueCopy(*result, code->m_constant);
        }
        return true;
    }
    CodeRunScope running(result, CodeRun::ENTRY);
    ProfileMarker marker(PROFILE_KIND_CODE, static_cast<uint32_t>(code->m_codeIndex));
    if (const RoutineEntry* entry = code->m_compiled) {
        CodeRunScope compiled(result, CodeRun::COMPILED);
        if (entry->event != nullptr) {
            entry->event(self, other);
        } else if (entry->script != nullptr) {
            // A script gets a place to write even when the caller wants no result: the value then
            // lands in scratch and is freed below. When result is used, scratch simply stays
            // undefined.
            RValue scratch;
            ValueMakeUndefined(scratch);
            RValue* target = result != nullptr ? result : &scratch;
            entry->script(self, other, target, 0, nullptr);
            ValueFree(scratch);
        }
    } else if (code->m_bytecode != nullptr && code->m_bytecode->size > 0) {
        // Scripts run with the argument registers their caller set.
        VM::Exec(code, reinterpret_cast<KWObjectBase*>(self), reinterpret_cast<KWObjectBase*>(other), result, nullptr,
                 g_argumentCount, g_argumentBase);
    }
    // A run whose error was caught (the debugger evaluating) has failed.
    return !g_error.pending;
}

bool Code_LacksRoutine(const CCode* code)
{
    // Null, constants and negative indexes name no routine, so none is missing. A routine record
    // with neither an event nor a script pointer does count as lacking one.
    if (code == nullptr || code->m_kind == CODE_KIND_CONSTANT || code->m_codeIndex < 0) return false;
    if (code->m_bytecode != nullptr) return false;
    return code->m_compiled == nullptr || (code->m_compiled->event == nullptr && code->m_compiled->script == nullptr);
}

bool Code_ExecuteAndReport(CInstance* self, CInstance* other, CCode* code, RValue* result, int argument)
{
    if (Code_Execute(self, other, code, result, argument)) return true;
    Error_ReportPending();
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
    // Types above 6 do not occur in code entries.
    return dataType <= VM_STRING ? VM_OperandSize(dataType) : 0;
}
