/*
 * Keeps the script table and the list of global initialisation code, and runs scripts by index.
 * The chunk readers fill both from the data file; Script_Prepare has to follow, since an unbound
 * script has neither code unit nor routine and Script_Execute fails on it. Other modules reach the
 * name lookup and the code units through function pointers set here. A run swaps the shared
 * argument base and count for its own and puts the old ones back, so scripts can call one another.
 */
#include "Script/Script_Main.h"

#include "Base/Error.h"
#include "Code/Code_Collector.h"
#include "Code/Code_Compiled.h"
#include "Code/Code_Constant.h"
#include "Code/Code_Function.h"
#include "Code/Code_Main.h"
#include "Code/Code_Object.h"
#include "Code/VM_Exec.h"
#include "Option/Option_Header.h"
#include "Script/Script_Class.h"
#include "Support/Support_ChunkRegistry.h"
#include "Support/Support_DataFile.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Owns the scripts. A null element keeps the place of an index without a script, so positions
// match the chunk's order.
std::vector<CScript*> g_scripts;
std::vector<int32_t> g_globalInitCodes;

// Calls with up to this many arguments build their pointer array without a heap allocation.
constexpr int CALL_STACK_ARGS = 16;

void DeleteScripts()
{
    for (CScript* s : g_scripts) CScript::Delete(s);
    // Swapping with an empty vector gives the storage back too, which clear() would not promise.
    std::vector<CScript*>().swap(g_scripts);
    ++g_vm.scriptGeneration; // calls forget the code units they cached
}

// The script's name, a text of the data file ("" when it has none).
const char* NameOf(const CScript* script)
{
    const char* name = script->GetName();
    return name != nullptr ? name : "";
}

// A count and that many words after it, all inside the chunk.
bool ReadCountedWords(const uint8_t* payload, uint32_t length, const char* what, uint32_t* count)
{
    if (payload == nullptr || length < 4) {
        DataFile_Damaged("%s is too short", what);
        return false;
    }
    *count = DataFile_LoadU32(payload);
    // Dividing the length avoids the 32-bit overflow that 4 * count could bring. A length of 20
    // has room for (20 - 4) / 4 = 4 words, so a count of 5 is refused.
    if (*count > (length - 4) / 4) {
        DataFile_Damaged("%s lists %u entries but holds %u bytes", what, *count, length);
        return false;
    }
    return true;
}

// The global object runs global initialisation code as self and other. A
// holder of globals is a script object, not an instance; compiled code reaches
// it only through the object base (slots, variables), which both share.
CInstance* GlobalAsSelf()
{
    return reinterpret_cast<CInstance*>(g_globalObject);
}

} // namespace

// The code unit the interpreter runs for a script call.
static CCode* ScriptCode(int32_t index)
{
    CScript* script = Script_Get(index);
    return script != nullptr ? script->GetCode() : nullptr;
}

void Script_Init()
{
    DeleteScripts();
    g_globalInitCodes.clear();
    g_builtinFindScript = Script_Find;
    g_vmHooks.scriptCode = ScriptCode;
}

void Script_Shutdown()
{
    DeleteScripts();
    std::vector<int32_t>().swap(g_globalInitCodes);
}

bool Script_LoadChunk(uint8_t* payload, uint32_t length, uint8_t*)
{
    DeleteScripts();
    g_builtinFindScript = Script_Find;
    uint32_t count = 0;
    if (!ReadCountedWords(payload, length, "script chunk", &count)) return false;
    // Filled with nulls first, so DeleteScripts can run over a half-built table when a later entry
    // fails.
    g_scripts.assign(count, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t entry = DataFile_LoadU32(payload + 4 + 4 * i);
        if (entry == 0) continue;
        auto* script = new CScript("");
        // Stored before Load, so the table already owns the script if loading fails.
        g_scripts[i] = script;
        if (!script->Load(entry)) {
            DeleteScripts();
            return false;
        }
    }
    return true;
}

bool Script_LoadGlobalInitChunk(uint8_t* payload, uint32_t length, uint8_t*)
{
    // Emptied before the check, so a damaged chunk leaves no old code indices for Script_Prepare
    // to run.
    g_globalInitCodes.clear();
    uint32_t count = 0;
    if (!ReadCountedWords(payload, length, "global initialisation chunk", &count)) return false;
    for (uint32_t i = 0; i < count; ++i) g_globalInitCodes.push_back(static_cast<int32_t>(DataFile_LoadU32(payload + 4 + 4 * i)));
    return true;
}

void Script_RegisterReaders()
{
    DataFile_RegisterChunkReader("SCPT", Script_LoadChunk);
    DataFile_RegisterChunkReader("GLOB", Script_LoadGlobalInitChunk);
    DataFile_RegisterTableReset(TableReset::Scripts, Script_Init);
    g_assetLookups[ASSET_SCRIPT] = Script_Find;
}

int32_t Script_Count()
{
    return static_cast<int32_t>(g_scripts.size());
}

CScript* Script_Get(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= g_scripts.size()) return nullptr;
    return g_scripts[static_cast<size_t>(index)];
}

bool Script_Exists(int32_t index)
{
    return Script_Get(index) != nullptr;
}

const char* Script_GetName(int32_t index)
{
    const CScript* script = Script_Get(index);
    return script != nullptr ? NameOf(script) : "<undefined>";
}

int32_t Script_Find(const char* name)
{
    if (name == nullptr) return -1;
    // Counting down makes the later of two scripts with one name win. The test comes before the
    // decrement, so the unsigned i wraps only once the loop has ended.
    for (size_t i = g_scripts.size(); i-- > 0;) {
        if (g_scripts[i] != nullptr && std::strcmp(NameOf(g_scripts[i]), name) == 0) return static_cast<int32_t>(i);
    }
    return -1;
}

bool Script_Execute(int32_t index, CInstance* self, CInstance* other, int argc, RValue* result, RValue* args)
{
    CScript* script = Script_Get(index);
    if (script == nullptr) return false;
    // Without an argument array the count drops to 0, which keeps the loops below from touching
    // args.
    if (argc < 0 || args == nullptr) argc = 0;
    CCode* code = script->GetCode();
    if (code != nullptr && code->m_compiled != nullptr) return true;
    CodeRunScope running(result, CodeRun::ENTRY);

    // Saved because this call may come from inside another script, which still needs its own
    // arguments afterwards.
    RValue* savedBase = g_argumentBase;
    const int32_t savedCount = g_argumentCount;
    g_argumentBase = args;
    g_argumentCount = argc;

    bool ok = false;
    if (code != nullptr) {
        ok = Code_ExecuteOrError(self, other, code, result, self != nullptr);
    } else if (const RoutineEntry* entry = script->GetCompiled(); entry == nullptr) {
        std::snprintf(g_error.pendingText, sizeof g_error.pendingText, "no compiled routine for code index %d",
                      script->GetCodeIndex());
    } else {
        RValue* onStack[CALL_STACK_ARGS];
        std::vector<RValue*> onHeap;
        RValue** pointers = onStack;
        if (argc > CALL_STACK_ARGS) {
            onHeap.resize(static_cast<size_t>(argc));
            pointers = onHeap.data();
        }
        // Compiled routines take pointers to values rather than an array of values. These point
        // into args itself, so they are valid only for the length of the call.
        for (int i = 0; i < argc; ++i) pointers[i] = &args[i];
        // Cleared so that the test after the call reflects this run and not an earlier error.
        g_error.pending = false;
        CodeRunScope compiled(result, CodeRun::COMPILED);
        if (entry->script != nullptr) {
            entry->script(self, other, result, argc, pointers);
        } else if (entry->event != nullptr) {
            entry->event(self, other);
        }
        // As for code units, a run whose error was caught has failed.
        ok = !g_error.pending;
    }
    if (!ok) {
        // Copied first because snprintf must not read from the buffer it is writing to.
        const std::string previous = g_error.pendingText;
        std::snprintf(g_error.pendingText, sizeof g_error.pendingText, "In script %s:\n%s", Script_GetName(index), previous.c_str());
    }

    for (int i = 0; i < argc; ++i) ValueFree(args[i]);
    g_argumentBase = savedBase;
    g_argumentCount = savedCount;
    return ok;
}

bool Script_Prepare()
{
    for (size_t i = 0; i < g_scripts.size(); ++i) {
        CScript* script = g_scripts[i];
        // In compiled mode Bind succeeds even without a routine; such a script fails when it is
        // run, not here.
        if (script == nullptr || script->Bind()) continue;
        std::string text = std::string("COMPILATION ERROR in Script: ") + NameOf(script) + "\n" + g_error.pendingText;
        Error_Report(text.c_str(), true);
        return false;
    }
    // Runs after the binding loop has finished, because this code may call a script at any index.
    for (int32_t codeIndex : g_globalInitCodes) {
        CCode code(codeIndex, false);
        RValue scratch;
        ValueMakeUndefined(scratch);
        Code_ExecuteAndReport(GlobalAsSelf(), GlobalAsSelf(), &code, &scratch, 0);
        ValueFree(scratch);
    }
    // Runs the scripts whose code unit starts at offset 0, with the global object as self and no
    // arguments. Compiled scripts have no code unit and are passed over.
    if (g_ScriptObjectsOn) {
        for (size_t i = 0; i < g_scripts.size(); ++i) {
            CScript* script = g_scripts[i];
            if (script == nullptr || script->GetCode() == nullptr || script->GetCode()->m_startOffset != 0) continue;
            RValue scratch;
            ValueMakeUndefined(scratch);
            Script_Execute(static_cast<int32_t>(i), GlobalAsSelf(), GlobalAsSelf(), 0, &scratch, nullptr);
            ValueFree(scratch);
        }
    }
    return true;
}
