/*
 * Turns the extension chunk into package records and lets the game call their functions by number.
 * Extension_LoadChunk fills ExtensionPackages, Extension_Prepare then binds each usable function
 * id in s_bindings, and ExtensionFunction_Call looks the id up there, so calls made before the
 * binding answer false. The initialisation and finalisation walks go through the same records and
 * may call through the same tables. Extension_RegisterModule connects these steps to the runner
 * through hooks, and Extension_FreeAll empties the records and the tables together.
 */
#include "Extension/Extension_Main.h"

#include "Platform/Console.h"
#include "Base/Error.h"
#include "Base/Error_Context.h"
#include "Code/Code_Constant.h"
#include "Code/Code_Function.h"
#include "Code/VM_Exec.h"
#include "Extension/Extension_Callbacks.h"
#include "Extension/Extension_Native.h"
#include "Object/Object_Instance.h"
#include "Option/Option_RunnerState.h"
#include "Run/Run_Room.h"
#include "Run/Run_Step.h"
#include "Script/Script_Main.h"
#include "Support/Support_ChunkRegistry.h"
#include "Support/Support_DataFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

// Owns the packages; a slot may be null, for a reference of 0 or after Extension_Prepare has
// dropped its package, so each walk tests for that.
ExtensionPackageTable ExtensionPackages;

namespace {

// The package a game may carry for a platform's own services; it is dropped
// and binds nothing.
constexpr const char* kDroppedPackage = "KiwaGames";

enum : int32_t { CALL_NATIVE = 0, CALL_SCRIPTS = 2 };

// What Extension_Prepare bound, by function id.
struct ExtensionBindings {
    // Both tables have ExtensionFunction_IdLimit() entries and are indexed by function id, not by
    // the position of the record.
    std::vector<int32_t> libraryIndex; // the native definition, or -1
    std::vector<int32_t> callKind;
};
ExtensionBindings s_bindings;

// Reads the chunk's records anywhere in the data file, checking each word,
// text and count before it is used; the first failure keeps its reason.
class ChunkReader {
public:
    // The smallest record, a package, takes four words, so a quarter of the size in bytes leaves
    // ample room for records that are not repeated: 4000 bytes allow 1000 records.
    ChunkReader(const uint8_t* block, uint32_t size) : m_block(block), m_size(size), m_budget(size / 4) {}

    const std::string& Failure() const { return m_failure; }

    bool Word(uint64_t offset, uint32_t& value, const char* what)
    {
        // The offset has 64 bits, so the sum cannot wrap round to a small value. In a block of 100
        // bytes offset 96 is the last one accepted.
        if (offset + 4 > m_size) return Fail(what, "lies outside the data file", offset);
        value = DataFile_LoadU32(m_block + offset);
        return true;
    }
    // `words` words from `offset` lie inside the data file.
    bool Fits(uint32_t offset, uint64_t words, const char* what)
    {
        // The product is made in 64 bits, so even a count of 0xFFFFFFFF from the chunk is compared
        // at its true size. Offset 0 is refused here because a reference of 0 means that there is
        // no record.
        if (offset == 0 || offset + words * 4 > m_size) return Fail(what, "lies outside the data file", offset);
        return true;
    }
    // A record of `words` fixed words, counted against the budget of records,
    // which references that repeat one record cannot run past.
    bool Record(uint32_t offset, uint64_t words, const char* what)
    {
        if (!Fits(offset, words, what)) return false;
        if (m_budget == 0) return Fail(what, "makes more records than the data file could hold", offset);
        --m_budget;
        return true;
    }
    // The text a reference names; "" for reference 0.
    bool Text(uint32_t reference, std::string& text, const char* what)
    {
        text.clear();
        if (reference == 0) return true;
        if (reference >= m_size) return Fail(what, "lies outside the data file", reference);
        // The search stops at the end of the block, so a text without its closing zero is refused
        // instead of being read past the data.
        const void* end = std::memchr(m_block + reference, 0, m_size - reference);
        if (end == nullptr) return Fail(what, "does not end inside the data file", reference);
        text.assign(reinterpret_cast<const char*>(m_block + reference),
                    static_cast<const uint8_t*>(end) - (m_block + reference));
        return true;
    }
    bool Fail(const char* what, const char* why, uint64_t offset)
    {
        // Answers false in each case, so that checks can be chained and returned directly. A later
        // failure does not overwrite the first reason, which is the one Extension_LoadChunk
        // prints.
        if (m_failure.empty()) {
            char text[160];
            std::snprintf(text, sizeof text, "the %s at offset %llu %s", what,
                          static_cast<unsigned long long>(offset), why);
            m_failure = text;
        }
        return false;
    }

private:
    const uint8_t* m_block;
    uint32_t m_size;
    uint64_t m_budget;
    std::string m_failure;
};

// Fills a function from six fixed words followed by one word for each argument kind. The checks
// are chained with ||, so their order matters: the fixed words must lie inside the block before
// they are read, and the count must be known before the room for the kinds is tested. On failure
// the record may be partly filled; the caller gives up the whole chunk.
bool ReadFunction(ChunkReader& r, uint32_t at, CExtensionFunction& f)
{
    uint32_t name = 0, id = 0, convention = 0, result = 0, external = 0, count = 0;
    if (!r.Record(at, 6, "function record") || !r.Word(at, name, "function name") ||
        !r.Word(at + 4, id, "function id") || !r.Word(at + 8, convention, "calling convention") ||
        !r.Word(at + 12, result, "result kind") || !r.Word(at + 16, external, "external name") ||
        !r.Word(at + 20, count, "argument count") || !r.Fits(at, 6 + uint64_t(count), "argument kinds") ||
        !r.Text(name, f.name, "function name") || !r.Text(external, f.externalName, "external name"))
        return false;
    // The comparison is signed: 65535 passes and 65536 is refused, while 0xFFFFFFFF becomes -1 and
    // is kept as a function without an entry in the id tables.
    if (static_cast<int32_t>(id) > EXTENSION_MAX_FUNCTION_ID) return r.Fail("function id", "is too large", at + 4);
    uint32_t kind = 0;
    f.id = static_cast<int32_t>(id);
    f.convention = static_cast<int32_t>(convention);
    f.resultKind = static_cast<int32_t>(result);
    f.argumentCount = static_cast<int32_t>(count);
    // With a count of 20 the first 16 kinds are stored and the others skipped; with a count of 2
    // the remaining 14 keep their default, real.
    for (uint32_t l = 0; l < count && l < EXTENSION_MAX_ARGUMENT_KINDS; ++l) {
        // The kinds begin after the six fixed words, at byte 24. Fits has already covered them, so
        // the answer of Word needs no test.
        r.Word(at + 24 + uint64_t(l) * 4, kind, "argument kind");
        f.SetArgumentKind(static_cast<int32_t>(l), static_cast<int32_t>(kind));
    }
    return true;
}

bool ReadFile(ChunkReader& r, uint32_t at, CExtensionFile& file)
{
    uint32_t name = 0, finalName = 0, initName = 0, kind = 0, count = 0;
    if (!r.Record(at, 5, "file record") || !r.Word(at, name, "file name") ||
        !r.Word(at + 4, finalName, "finalisation name") || !r.Word(at + 8, initName, "initialisation name") ||
        !r.Word(at + 12, kind, "file kind") || !r.Word(at + 16, count, "function count") ||
        !r.Fits(at, 5 + uint64_t(count), "function list") || !r.Text(name, file.fileName, "file name") ||
        !r.Text(finalName, file.finalName, "finalisation name") ||
        !r.Text(initName, file.initName, "initialisation name"))
        return false;
    file.kind = static_cast<int32_t>(kind);
    // Makes the children before the loop, so At(k) is not null for any k below the count. The
    // count has passed Fits, which also keeps it small enough for the signed type.
    file.functions.SetCount(static_cast<int32_t>(count));
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t reference = 0;
        r.Word(at + 20 + uint64_t(k) * 4, reference, "function reference");
        // A reference of 0 leaves the function with its defaults.
        if (reference != 0 && !ReadFunction(r, reference, *file.functions.At(static_cast<int32_t>(k)))) return false;
    }
    return true;
}

bool ReadPackage(ChunkReader& r, uint32_t at, CExtensionPackage& package)
{
    uint32_t name = 0, second = 0, third = 0, count = 0;
    if (!r.Record(at, 4, "package record") || !r.Word(at, name, "package name") ||
        !r.Word(at + 4, second, "package text") || !r.Word(at + 8, third, "package text") ||
        !r.Word(at + 12, count, "file count") || !r.Fits(at, 4 + uint64_t(count), "file list") ||
        !r.Text(name, package.name, "package name") || !r.Text(second, package.secondText, "package text") ||
        !r.Text(third, package.thirdText, "package text"))
        return false;
    package.files.SetCount(static_cast<int32_t>(count));
    for (uint32_t j = 0; j < count; ++j) {
        uint32_t reference = 0;
        r.Word(at + 16 + uint64_t(j) * 4, reference, "file reference");
        // A reference of 0 leaves a file with kind 0 and no functions, which Extension_Prepare
        // binds to nothing.
        if (reference != 0 && !ReadFile(r, reference, *package.files.At(static_cast<int32_t>(j)))) return false;
    }
    return true;
}

// Visits functions in package, file and record order. When two functions share an id, the later
// visit therefore overwrites the binding of the earlier one.
template <class Visit>
void ForEachFunction(Visit visit)
{
    for (auto& package : ExtensionPackages.slots) {
        if (package == nullptr) continue;
        for (int32_t j = 0; j < package->files.Count(); ++j) {
            CExtensionFile* file = package->files.At(j);
            for (int32_t k = 0; k < file->functions.Count(); ++k) visit(*package, *file, *file->functions.At(k));
        }
    }
}

bool IsDropped(const CExtensionPackage& package) { return package.name == kDroppedPackage; }

// A fatal error ends the program with status 1 (a game started by another
// one ends only its run).
void FatalError(const char* text)
{
    Error_Report(text, true);
    // With a game change pending this returns to the caller, which is why RunFileFunctions also
    // sets ok to false to end its walk.
    if (g_errorHooks.gameChangePending && g_errorHooks.gameChangePending()) return;
    Error_ExitProcess(1);
}

// A script of that name, else a function of the package, for each file's
// initialisation (or finalisation) name; false after a fatal error.
bool RunFileFunctions(bool init)
{
    const char* const missing =
        init ? "Could not locate initialization function %s" : "Could not locate finalization function %s";
    RValue result;
    ValueMakeReal(result, 0.0);
    bool ok = true;
    for (auto& package : ExtensionPackages.slots) {
        if (package == nullptr || !ok) continue;
        for (int32_t j = 0; j < package->files.Count() && ok; ++j) {
            const CExtensionFile* file = package->files.At(j);
            const std::string& name = init ? file->initName : file->finalName;
            if (name.empty()) continue;
            if (!init) ValueFree(result);
            // A fresh instance serves as both self and other for the script, since no instance of
            // a room is involved. It is made anew for each name and released after the call.
            auto* temporary = new CInstance(0, 0, 0, 0, false);
            RValue arguments[EXTERNAL_MAX_ARGUMENTS];
            // The callee is told that it has 0 arguments, yet the array is filled with real zeros
            // so that no slot is left unset.
            for (RValue& a : arguments) ValueMakeReal(a, 0.0);
            // Scripts are asked first, so a script hides a package function of the same name. The
            // function may stand in another file of the package, but other packages are not
            // searched.
            const int32_t script = Script_Find(name.c_str());
            if (script >= 0) {
                if (!Script_Execute(script, temporary, temporary, 0, &result, arguments)) {
                    FatalError(g_error.pendingText);
                    ok = false;
                }
            } else if (const CExtensionFunction* function = package->FindFunction(name.c_str())) {
                ExtensionFunction_Call(function->id, 0, arguments, &result);
            } else {
                char text[1024];
                std::snprintf(text, sizeof text, missing, name.c_str());
                FatalError(text);
                ok = false;
            }
            Instance_Release(temporary);
        }
    }
    ValueFree(result);
    return ok;
}

bool CallFromInterpreter(int32_t id, int32_t count, RValue* arguments, RValue* result)
{
    return ExtensionFunction_Call(id, count, arguments, result);
}

} // namespace

bool Extension_LoadChunk(uint8_t* payload, uint32_t length, uint8_t* block)
{
    // The old packages go before the new chunk is looked at, so a chunk that is too short or
    // refused leaves the table empty.
    ExtensionPackages.slots.clear();
    if (length < 4) return true;
    const uint32_t count = DataFile_LoadU32(payload);
    // References count from the start of the block, not of the chunk. When the block is the loaded
    // data file, its whole size is the limit; otherwise the limit is the end of this chunk, so a
    // payload at 1000 with a length of 200 gives 1200.
    ChunkReader r(block, g_DataFile.base == block ? g_DataFile.size : static_cast<uint32_t>(payload - block) + length);
    std::vector<std::unique_ptr<CExtensionPackage>> slots;
    bool ok = true;
    // The first word is the count itself, so a chunk of 16 bytes holds at most 3 references. The
    // product has 64 bits because 0x40000000 * 4 would be 0 in 32 bits.
    if (uint64_t(count) * 4 > length - 4) ok = r.Fail("package list", "does not fit its chunk", payload - block);
    for (uint32_t i = 0; ok && i < count; ++i) {
        const uint32_t reference = DataFile_LoadU32(payload + 4 + uint64_t(i) * 4);
        // The slot is added before the reference is tested, so packages keep the positions they
        // have in the chunk.
        slots.emplace_back();
        if (reference == 0) continue;
        slots.back() = std::make_unique<CExtensionPackage>();
        ok = ReadPackage(r, reference, *slots.back());
    }
    // The packages were gathered in a local list, so a failure halfway discards them together and
    // nothing half read reaches ExtensionPackages.
    if (!ok) {
        g_runnerConsole->Output("The extension chunk is refused: %s\n", r.Failure().c_str());
        return true;
    }
    ExtensionPackages.slots = std::move(slots);
    return true;
}

int32_t ExtensionFunction_Find(const char* name)
{
    for (auto& package : ExtensionPackages.slots) {
        if (package == nullptr || IsDropped(*package)) continue;
        const CExtensionFunction* function = package->FindFunction(name);
        // A negative id sends the search on to the next package; a second function of that name in
        // the same package is not tried.
        if (function != nullptr && function->id >= 0) return function->id;
    }
    return -1;
}

int32_t ExtensionFunction_IdLimit()
{
    // Starting at -1 makes the answer 0 when there is no function or when the ids are all
    // negative. Ids 3 and 7 give 8, which leaves entries for the unused ids between them.
    int32_t largest = -1;
    ForEachFunction([&](CExtensionPackage& package, CExtensionFile&, CExtensionFunction& f) {
        if (!IsDropped(package)) largest = std::max(largest, f.id);
    });
    return largest + 1;
}

bool Extension_Prepare()
{
    for (auto& package : ExtensionPackages.slots) {
        // Dropped packages must go before the tables are sized and the functions visited, or their
        // libraries would be defined too. The slot stays, as null.
        if (package != nullptr && IsDropped(*package)) package.reset();
        if (package == nullptr) continue;
        for (int32_t j = 0; j < package->files.Count(); ++j) {
            const CExtensionFile* file = package->files.At(j);
            for (int32_t c = 0; c < file->constants.Count(); ++c)
                Constant_AddUser(file->constants.At(c)->name.c_str(), file->constants.At(c)->value.c_str());
        }
    }
    const auto ids = static_cast<size_t>(ExtensionFunction_IdLimit());
    // Entries start as native with index -1, so an id that no function uses still reaches
    // External_Call, with an index that names no definition. Assigning also clears the bindings of
    // an earlier game.
    s_bindings.libraryIndex.assign(ids, -1);
    s_bindings.callKind.assign(ids, CALL_NATIVE);
    const std::string& folder = Runner_GameFolder();
    ForEachFunction([&](CExtensionPackage& package, CExtensionFile& file, CExtensionFunction& f) {
        f.package = &package;
        // A library function with a negative id is still defined below but gets no table entry, as
        // the id could not index one.
        const bool bound = f.id >= 0;
        if (file.kind == EXTENSION_FILE_LIBRARY) {
            const std::string path = folder + file.fileName;
            int32_t kinds[EXTERNAL_MAX_ARGUMENTS] = {};
            // Translates between two numberings: in the records text is 1 and real is 2, while
            // native definitions use 1 for text and 0 for numbers. Kinds other than text become
            // numbers.
            for (int32_t i = 0; i < EXTERNAL_MAX_ARGUMENTS; ++i)
                kinds[i] = f.ArgumentKind(i) == EXTENSION_KIND_STRING ? EXTERNAL_KIND_STRING : EXTERNAL_KIND_REAL;
            // Stays -1 when the path is too long; the message is logged and the walk goes on with
            // the next function.
            int32_t index = -1;
            if (path.size() > EXTERNAL_MAX_PATH)
                g_runnerConsole->Output("DLL_Define :: library path %s is longer than %d bytes\n", path.c_str(),
                                        static_cast<int>(EXTERNAL_MAX_PATH));
            else
                index = DLL_Define(path.c_str(), f.externalName.c_str(), f.convention == EXTENSION_CONVENTION_C ? 0 : 1,
                                   f.argumentCount, kinds, f.resultKind == EXTENSION_KIND_STRING);
            if (bound) {
                s_bindings.libraryIndex[static_cast<size_t>(f.id)] = index;
                s_bindings.callKind[static_cast<size_t>(f.id)] = CALL_NATIVE;
            }
        } else if (file.kind == EXTENSION_FILE_SCRIPTS) {
            if (bound) s_bindings.callKind[static_cast<size_t>(f.id)] = CALL_SCRIPTS;
            f.spareText.clear();
        }
    });
    return true;
}

bool ExtensionFunction_Call(int32_t id, int32_t argumentCount, RValue* arguments, RValue* result)
{
    // The range is tested before either table is read. The tables are empty before
    // Extension_Prepare and after Extension_FreeAll, so each id is refused then.
    if (id < 0 || static_cast<size_t>(id) >= s_bindings.callKind.size()) return false;
    switch (s_bindings.callKind[static_cast<size_t>(id)]) {
    case CALL_NATIVE:
        External_Call(s_bindings.libraryIndex[static_cast<size_t>(id)], argumentCount, arguments, result);
        return true;
    case CALL_SCRIPTS:
        return true;
    default:
        return false;
    }
}

bool ExtensionFunction_CallById(int32_t routineId, int32_t argumentCount, RValue* arguments, RValue* result)
{
    // A routine id just below the base becomes negative here and is refused by the range test of
    // ExtensionFunction_Call.
    return ExtensionFunction_Call(routineId - ROUTINE_ID_EXTENSION_BASE, argumentCount, arguments, result);
}

bool Extension_RunInitFunctions() { return RunFileFunctions(true); }

bool Extension_RunFinalFunctions() { return RunFileFunctions(false); }

void Extension_RegisterModule()
{
    // The reader has to be registered before the data file is read, or the chunk would not reach
    // Extension_LoadChunk. Extension_Prepare is not among the hooks installed here.
    DataFile_RegisterChunkReader("EXTN", Extension_LoadChunk);
    g_builtinFindExtension = ExtensionFunction_Find;
    g_vmHooks.callExtension = CallFromInterpreter;
    g_stepServiceHooks.extensionCallbacks = ExtensionCallbacks_Process;
    g_gameExtensionHooks.runInitFunctions = Extension_RunInitFunctions;
    g_gameExtensionHooks.runFinalFunctions = Extension_RunFinalFunctions;
}

void Extension_FreeAll()
{
    ExtensionPackages.slots.clear();
    // The indices kept here refer to the native definitions released on the next line, so the two
    // are cleared together; a kept index could otherwise name a definition of the next game.
    s_bindings = {};
    External_FreeAll();
    // Drops work that threads of a library left waiting, so that it is not done on the maps of a
    // later game.
    ExtensionCallbacks_Reset();
}
