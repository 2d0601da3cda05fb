// The game's bytecode: the code entries of "CODE" with what the debug side
// file says of them, the string table, and the check every entry passes
// before anything runs.
#include "Runner/Runner_Bytecode.h"

#include "Code/Code_Compiled.h"
#include "Code/Code_Function.h"
#include "Code/Code_Main.h"
#include "Code/Code_Variable.h"
#include "Code/VM_Buffer.h"
#include "Code/VM_Check.h"
#include "Code/VM_Exec.h"
#include "Extension/Extension_Main.h"
#include "Runner/Runner_Header.h"
#include "Runner/Runner_LoadGame.h"
#include "Script/Script_Main.h"
#include "Support/Support_DataFile.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// A word of the debug side file; false outside it.
bool DebugWord(uint64_t offset, uint32_t& value)
{
    if (g_DebugInfo.base == nullptr || offset + 4 > g_DebugInfo.size) return false;
    value = DataFile_LoadU32(g_DebugInfo.base + offset);
    return true;
}

// Entry `index` of a debug-file table kept just after its count word: an
// offset into the debug file, 0 when the table has no such entry.
uint32_t DebugTableEntry(const uint8_t* table, int32_t index)
{
    if (table == nullptr || index < 0) return 0;
    const uint64_t at = static_cast<uint64_t>(table - g_DebugInfo.base);
    uint32_t count = 0, offset = 0;
    if (!DebugWord(at - 4, count) || static_cast<uint32_t>(index) >= count) return 0;
    return DebugWord(at + 4 * uint64_t(index), offset) ? offset : 0;
}

// Entry `index` of a debug-file table of texts; null when the table has no
// such entry or its text does not end inside the file.
const char* DebugTableText(const uint8_t* table, int32_t index)
{
    const uint32_t offset = DebugTableEntry(table, index);
    if (offset == 0 || offset >= g_DebugInfo.size) return nullptr;
    const auto* text = reinterpret_cast<const char*>(g_DebugInfo.base + offset);
    return std::memchr(text, 0, g_DebugInfo.size - offset) != nullptr ? text : nullptr;
}

// The source text of a code entry, when the debug side file has it.
const char* DebugText(int32_t index)
{
    const char* text = DebugTableText(g_DebugInfo.sources, index);
    return text != nullptr ? text : "";
}

// The line table of a code entry: a word w, then 4 × w bytes of entries.
VMBuffer* DebugLineTable(int32_t index)
{
    const uint32_t offset = DebugTableEntry(g_DebugInfo.debugInfo, index);
    uint32_t words = 0;
    if (offset == 0 || !DebugWord(offset, words)) return nullptr;
    if (uint64_t(words) * 4 > g_DebugInfo.size - offset - 4) return nullptr;
    auto* table = new VMBuffer;
    table->code = g_DebugInfo.base + offset + 4;
    table->size = static_cast<int32_t>(words * 4);
    return table;
}

// Reads one code entry; false (file marked damaged) when it does not fit.
bool ReadEntry(uint32_t at, int32_t index, uint32_t codeStart, uint32_t codeEnd, CodeEntry& entry)
{
    const bool current = g_GameHeader.bytecodeVersion >= 15;
    if (!DataFile_CheckArray(at, 1, current ? 20 : 8, "code entry")) return false;
    const uint8_t* e = g_DataFile.base + at;
    entry.name = DataFile_Text(DataFile_LoadU32(e), "code entry name");
    if (DataFile_IsDamaged()) return false;
    const uint32_t length = DataFile_LoadU32(e + 4);
    int64_t code = int64_t(at) + 8;
    if (current) {
        entry.localsCount = e[8] | e[9] << 8;
        entry.argumentCount = e[10] | e[11] << 8;
        code = int64_t(at) + 12 + static_cast<int32_t>(DataFile_LoadU32(e + 12));
        entry.startOffset = static_cast<int32_t>(DataFile_LoadU32(e + 16));
    }
    const char* name = entry.name != nullptr ? entry.name : "";
    if (code < codeStart || code + int64_t(length) > codeEnd || length % 4 != 0) {
        DataFile_Damaged("the bytecode of code entry %d (\"%s\") lies outside the code chunk", index, name);
        return false;
    }
    entry.bytecode = new VMBuffer;
    entry.bytecode->code = g_DataFile.base + code;
    entry.bytecode->size = static_cast<int32_t>(length);
    entry.bytecode->localsCount = entry.localsCount;
    entry.bytecode->argumentCount = entry.argumentCount;
    entry.text = DebugText(index);
    entry.lineTable = DebugLineTable(index);
    return true;
}

} // namespace

bool Runner_PreScanCode(const uint8_t* payload, uint32_t length)
{
    uint32_t count = 0;
    if (!DataFile_OffsetList(payload, length, count, "code")) return false;
    const uint32_t codeStart = DataFile_OffsetOf(payload);
    const uint32_t codeEnd = codeStart + length;
    g_DataTables.codePresent = true;
    g_DataTables.codeCount = count;
    g_DataTables.codeList = codeStart + 4;
    g_DataTables.codeStart = codeStart;
    g_DataTables.codeEnd = codeEnd;
    // The game's own routines run when it brings them; bytecode otherwise.
    const CompiledCodeLinkRecord* link = LinkRecord_Get();
    g_compiledMode = count == 0 || (link != nullptr && link->routines != nullptr);
    if (g_compiledMode) {
        for (uint32_t i = 0; i < count; ++i)
            if (!DataFile_CheckArray(DataFile_LoadU32(payload + 4 + 4 * i), 1, 8, "code entry")) return false;
    }
    return true;
}

bool Runner_ReadCodeEntries()
{
    if (!g_DataTables.codePresent || g_compiledMode) return true;
    const uint32_t count = g_DataTables.codeCount;
    std::vector<CodeEntry> entries(count);
    bool readable = true;
    for (uint32_t i = 0; i < count && readable; ++i)
        readable = ReadEntry(DataFile_LoadU32(g_DataFile.base + g_DataTables.codeList + 4 * i), static_cast<int32_t>(i),
                             g_DataTables.codeStart, g_DataTables.codeEnd, entries[i]);
    Code_SetEntries(std::move(entries));
    return readable;
}

bool Runner_PreScanStrings(uint32_t count, uint32_t list)
{
    std::vector<const char*> strings(count);
    for (uint32_t i = 0; i < count; ++i) {
        strings[i] = DataFile_StringEntry(DataFile_LoadU32(g_DataFile.base + list + 4 * i), "string table");
        if (DataFile_IsDamaged()) return false;
    }
    Code_SetStrings(std::move(strings));
    return true;
}

bool Runner_CheckBytecode()
{
    VMCheckLimits limits;
    limits.builtinCount = Builtin_Count();
    limits.scriptCount = Script_Count();
    limits.extensionCount = ExtensionFunction_IdLimit();
    limits.builtinVariableCount = BuiltinVariable_Count();
    limits.stringCount = Code_StringCount();
    limits.slotCount = std::max(g_DataTables.globalVariableCount, g_DataTables.instanceVariableCount);
    limits.localsCount = VM_LocalsCount();
    limits.scriptObjects = g_ScriptObjectsOn;
    if (!g_ScriptObjectsOn || !Builtin_Find("@@try_hook@@", &limits.tryHookId)) limits.tryHookId = -1;
    g_loadedCodeLimits = limits;
    if (g_compiledMode) return true;
    // The code may name slots its variable chunk does not count (a writer
    // may list no instance variables and number them in the code alone).
    // Such slots are accepted up to one per word of the file, as the
    // chunk's own counts are.
    VMCheckLimits named = limits;
    named.slotCount = std::max(limits.slotCount, static_cast<int32_t>(g_DataFile.size / 4));
    VMSlotsUsed used;
    for (int32_t i = 0; i < Code_EntryCount(); ++i) {
        const CodeEntry* entry = Code_Entry(i);
        std::string reason;
        if (!VM_CheckCode(*entry->bytecode, entry->startOffset, named, &reason, &used)) {
            DataFile_Damaged("the bytecode of code entry %d (\"%s\") is damaged: %s", i, entry->name ? entry->name : "",
                             reason.c_str());
            return false;
        }
    }
    // The counts then cover every slot the code names, so that instances and
    // the globals are made, saved and loaded with all of them, and names made
    // at run time are numbered past them.
    g_DataTables.globalVariableCount = std::max(g_DataTables.globalVariableCount, used.global);
    g_DataTables.instanceVariableCount = std::max(g_DataTables.instanceVariableCount, used.instance);
    Variable_GrowNameTables(g_DataTables.globalVariableCount, g_DataTables.instanceVariableCount);
    g_loadedCodeLimits.slotCount = std::max(g_DataTables.globalVariableCount, g_DataTables.instanceVariableCount);
    return true;
}

const char* Runner_InstanceCodeName(int32_t entry)
{
    return DebugTableText(g_DebugInfo.instances, entry);
}
