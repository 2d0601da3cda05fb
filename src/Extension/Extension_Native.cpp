/*
 * Keeps a table of functions found in native libraries and calls them with script values.
 * DLL_Define checks the signature, resolves the path, loads the library or reuses the one already
 * loaded, looks up the entry point and appends a record whose position is the index that scripts
 * use. External_Call takes that index, turns the values into doubles and text pointers by the
 * recorded kinds, and picks a template instantiation whose C signature matches. Records of one
 * path share a single library handle, so External_Free unloads it once and clears it in each of
 * them. A record stays in its place until External_FreeAll, which keeps the indices given out
 * valid.
 */
#include "Extension/Extension_Native.h"

#include "Platform/Console.h"
#include "Extension/Extension_Callbacks.h"
#include "Host_Crash.h"
#include "Host_DynamicLibrary.h"
#include "Support/Support_SaveArea.h"
#include "Option/Option_RunnerOptions.h"
#include "Option/Option_RunnerState.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

// One defined function. The decorated flag tells the entry was found under
// the standard-call name; on this platform both conventions are the one C
// convention, so it changes no call.
struct ExternalFunction {
    std::string libraryPath; // resolved
    // Shared by the records of the same path that are still loaded. External_Free sets it to null
    // while `entry` keeps its old address, so test this field before using the entry.
    HostLibrary* module = nullptr;
    std::string functionName;
    void* entry = nullptr;
    bool decorated = false;
    int32_t argumentCount = 0;
    int32_t kinds[EXTERNAL_MAX_ARGUMENTS] = {};
    int32_t resultKind = EXTERNAL_KIND_REAL;
};

// The position in the vector is the index DLL_Define returns, so records are appended and not
// removed one by one. Each record is allocated separately, so a reference to one stays valid when
// the vector grows.
struct ExternalFunctionTable {
    std::vector<std::unique_ptr<ExternalFunction>> functions;
};
ExternalFunctionTable s_external;

// The arguments of one call, laid out for the call shapes.
struct CallArguments {
    int32_t count = 0;
    const int32_t* kinds = nullptr;
    // Both arrays are indexed by parameter position, and the kind at that position tells which one
    // holds the value. The other keeps its zero or null.
    double numbers[EXTERNAL_MAX_ARGUMENTS] = {};
    const char* texts[EXTERNAL_MAX_ARGUMENTS] = {};
};

// Up to four arguments, each a double or a text pointer by its kind: the
// instantiations are the 62 signatures (31 argument shapes, two results).
template <class Result, class... Passed>
Result CallMixed(void* entry, const CallArguments& a, Passed... passed)
{
    // The number of arguments already in the pack is also the position of the next one to add. For
    // kinds {number, text} the pack grows from () to (double) to (double, const char*), and the
    // entry is then called as Result (*)(double, const char*).
    constexpr int done = sizeof...(Passed);
    // The compile-time bound ends the recursion. The runtime test on the count alone would let the
    // compiler instantiate ever longer packs.
    if constexpr (done < EXTERNAL_MAX_MIXED_ARGUMENTS) {
        if (done < a.count) {
            if (a.kinds[done] == EXTERNAL_KIND_STRING) return CallMixed<Result>(entry, a, passed..., a.texts[done]);
            return CallMixed<Result>(entry, a, passed..., a.numbers[done]);
        }
    }
    // The pointer is cast to exactly the types collected, because the C calling convention may
    // pass doubles and pointers in different registers.
    return reinterpret_cast<Result (*)(Passed...)>(entry)(passed...);
}

// Five to sixteen numbers.
template <class Result, class... Passed>
Result CallNumbers(void* entry, const CallArguments& a, Passed... passed)
{
    constexpr int done = sizeof...(Passed);
    // The pack only ever gains doubles here, so each length needs one instantiation per result
    // type. Branching on the kind up to sixteen arguments would double the shapes at every step.
    if constexpr (done < EXTERNAL_MAX_ARGUMENTS) {
        if (done < a.count) return CallNumbers<Result>(entry, a, passed..., a.numbers[done]);
    }
    return reinterpret_cast<Result (*)(Passed...)>(entry)(passed...);
}

template <class Result>
Result CallEntry(void* entry, const CallArguments& a)
{
    // CallNumbers does not look at the kinds. It depends on DLL_Define having refused text
    // parameters in definitions with more than four.
    return a.count <= EXTERNAL_MAX_MIXED_ARGUMENTS ? CallMixed<Result>(entry, a) : CallNumbers<Result>(entry, a);
}

// Fills the call's arguments by the definition's kinds; false (with the
// reason on the runner log) when a number parameter is given anything but a
// number: its bits are never passed as a double.
bool ReadArguments(const ExternalFunction& f, RValue* values, CallArguments& a)
{
    a.count = f.argumentCount;
    a.kinds = f.kinds;
    for (int32_t i = 0; i < f.argumentCount; ++i) {
        RValue& value = values[i];
        if (f.kinds[i] == EXTERNAL_KIND_STRING) {
            // A raw pointer value is handed over as it stands. A value that is neither a pointer
            // nor a string with text leaves the slot null, and the native function receives a null
            // pointer; only number parameters can refuse the call.
            if (value.kind == VALUE_PTR) a.texts[i] = static_cast<const char*>(value.ptr);
            else if (ValueKind(value) == VALUE_STRING && value.pString != nullptr) a.texts[i] = value.pString->text;
        } else if (ValueIsNumber(value)) {
            a.numbers[i] = ValueToReal(value);
        } else {
            g_runnerConsole->Output("External_Call :: argument %d of %s is not a number\n", i,
                                    f.functionName.c_str());
            return false;
        }
    }
    return true;
}

// The module already loaded for the path: that of the last definition of it.
HostLibrary* LoadedModule(const std::string& path)
{
    // The search runs from the newest record because older ones may have been unloaded. After a
    // define, a free and a second define of one path, the first record holds null and the last
    // holds the live library; searching forwards would return the null and load the library again.
    for (auto f = s_external.functions.rbegin(); f != s_external.functions.rend(); ++f)
        if ((*f)->libraryPath == path) return (*f)->module;
    return nullptr;
}

} // namespace

std::string External_DecoratedName(const char* name, int32_t argumentCount, const int32_t kinds[])
{
    // A function taking a number and a text gets 8 + 4 = 12 bytes, so the name "f" becomes
    // "_f@12".
    int32_t bytes = 0;
    for (int32_t i = 0; i < argumentCount && i < EXTERNAL_MAX_ARGUMENTS; ++i)
        bytes += kinds[i] == EXTERNAL_KIND_STRING ? 4 : 8;
    return "_" + std::string(name) + "@" + std::to_string(bytes);
}

std::string External_ResolveLibraryPath(const char* path)
{
    if (path == nullptr || *path == '\0') return "";
    std::string inside = path;
    const std::string& folder = Runner_GameFolder();
    // A path starting with a slash must begin with the game folder's text. That part is cut off,
    // so the remainder goes through the same name check as a relative path; with any other
    // beginning the name is emptied.
    if (inside[0] == '/') {
        if (folder.empty() || inside.compare(0, folder.size(), folder) != 0) inside.clear();
        else inside.erase(0, folder.size());
    }
    std::string resolved = File_IsNameInside(inside.c_str()) ? Bundle_ResolveName(inside.c_str()) : "";
    if (resolved.empty()) {
        g_runnerConsole->Output("DLL_Define :: library %s is not a file of the game folder\n", path);
        return "";
    }
    // The limit applies to the resolved path, not to the text the script gave. A path of exactly
    // 1023 bytes is still accepted.
    if (resolved.size() > EXTERNAL_MAX_PATH) {
        g_runnerConsole->Output("DLL_Define :: library path %s is longer than %d bytes\n", path,
                                static_cast<int>(EXTERNAL_MAX_PATH));
        return "";
    }
    return resolved;
}

int32_t DLL_Define(const char* path, const char* name, int32_t /*convention*/, int32_t argumentCount,
                   const int32_t kinds[EXTERNAL_MAX_ARGUMENTS], bool textResult)
{
    if (name == nullptr) name = "";
    if (argumentCount > EXTERNAL_MAX_ARGUMENTS) {
        g_runnerConsole->Output("ERROR :: DLL_Define :: function %s has too many parameters (limit 16) - has %d\n",
                                name, argumentCount);
        return -1;
    }
    if (argumentCount < 0) argumentCount = 0;
    if (argumentCount > EXTERNAL_MAX_MIXED_ARGUMENTS) {
        bool refused = false;
        // The loop runs on after the first mismatch, so the message is logged once for each
        // parameter that is not a number before the definition is refused.
        for (int32_t i = 0; i < argumentCount; ++i) {
            if (kinds[i] == EXTERNAL_KIND_REAL) continue;
            g_runnerConsole->Output(
                "ERROR :: DLL_Define :: function %s has more than 4 parameters and they are not all numbers\n", name);
            refused = true;
        }
        if (refused) return -1;
    }
    // The decorated form is the longer of the two names looked up, so one length check covers
    // both. It is made before the library is loaded, so a refusal here has nothing to unload. With
    // four numbers the suffix is "@32", which leaves 507 characters for the plain name.
    const std::string decoratedName = External_DecoratedName(name, argumentCount, kinds);
    if (decoratedName.size() > EXTERNAL_MAX_DECORATED_NAME) {
        g_runnerConsole->Output("DLL_Define :: function name %s is longer than %d characters\n", name,
                                static_cast<int>(EXTERNAL_MAX_DECORATED_NAME));
        return -1;
    }
    const std::string resolved = External_ResolveLibraryPath(path);
    if (resolved.empty()) return -1;
    HostLibrary* module = LoadedModule(resolved);
    // Remembered so that a failed lookup below unloads only a library this call loaded. One that
    // was already there still serves other definitions.
    const bool loadedNow = module == nullptr;
    if (loadedNow) {
        // The scope object lasts to the end of this block, so it spans the load and the reading of
        // its error. No function is involved yet, hence the null name.
        const HostExtensionCrashScope loading(resolved.c_str(), nullptr);
        module = Host_LoadLibrary(resolved);
        if (module == nullptr) {
            g_runnerConsole->Output("LoadLibraryA failed with error code %d\n", Host_LastLibraryErrorCode());
            g_runnerConsole->Output("%s\n", Host_LastLibraryError().c_str());
            return -1;
        }
    }
    auto f = std::make_unique<ExternalFunction>();
    f->libraryPath = resolved;
    f->module = module;
    f->functionName = name;
    // The plain name is tried first, and the decorated one only when the library does not export
    // it.
    f->entry = Host_GetProcAddress(module, name);
    if (f->entry == nullptr) {
        f->entry = Host_GetProcAddress(module, decoratedName.c_str());
        f->decorated = true;
    }
    if (f->entry == nullptr) {
        g_runnerConsole->Output("DLL_Define :: %s has no function %s\n", resolved.c_str(), name);
        // Nothing else holds a library loaded for this definition alone.
        if (loadedNow) Host_FreeLibrary(module);
        return -1;
    }
    f->argumentCount = argumentCount;
    // Kinds are reduced to the two known values, so with up to four parameters any value other
    // than text counts as a number.
    for (int32_t i = 0; i < argumentCount; ++i) f->kinds[i] = kinds[i] == EXTERNAL_KIND_STRING ? 1 : 0;
    f->resultKind = textResult ? EXTERNAL_KIND_STRING : EXTERNAL_KIND_REAL;
    const int32_t index = static_cast<int32_t>(s_external.functions.size());
    // Taken before the move, which leaves `f` null.
    void* entry = f->entry;
    s_external.functions.push_back(std::move(f));
    // Any name containing this text is called at once, during its definition, with four callback
    // pointers in a fixed order, whatever parameters were declared. The record is already in the
    // table by then, and the index is returned as usual.
    if (std::strstr(name, "RegisterCallbacks") != nullptr) {
        const ExternalFunction& defined = *s_external.functions.back();
        const HostExtensionCrashScope calling(defined.libraryPath.c_str(), defined.functionName.c_str());
        using Register = void (*)(void*, void*, void*, void*);
        reinterpret_cast<Register>(entry)(reinterpret_cast<void*>(ExtensionCallback_QueueAsyncResult),
                                          reinterpret_cast<void*>(ExtensionCallback_CreateDsMap),
                                          reinterpret_cast<void*>(ExtensionCallback_AddReal),
                                          reinterpret_cast<void*>(ExtensionCallback_AddString));
    }
    return index;
}

void External_Call(int32_t index, int32_t argumentCount, RValue* arguments, RValue* result)
{
    // Set first so that each early return below leaves the script with 0.
    ValueSetReal(*result, 0.0);
    if (index < 0 || static_cast<size_t>(index) >= s_external.functions.size()) return;
    const ExternalFunction& f = *s_external.functions[static_cast<size_t>(index)];
    // The count must match exactly, since the entry is called with a signature built from the
    // definition. The null module is how a record unloaded by External_Free is recognised.
    if (argumentCount != f.argumentCount || f.module == nullptr || f.entry == nullptr) return;
    if (g_RunnerOptions.extensionsWithheld) return;
    CallArguments a;
    if (!ReadArguments(f, arguments, a)) return;
    const HostExtensionCrashScope calling(f.libraryPath.c_str(), f.functionName.c_str());
    // The result type is part of the function pointer's type, so it has to be chosen before the
    // call and cannot be converted afterwards.
    if (f.resultKind == EXTERNAL_KIND_STRING) {
        const char* text = CallEntry<const char*>(f.entry, a);
        ValueSetString(*result, text);
    } else {
        ValueSetReal(*result, CallEntry<double>(f.entry, a));
    }
}

void External_Free(const char* path)
{
    if (path == nullptr) return;
    bool freed = false;
    for (auto& f : s_external.functions) {
        // The text given against the resolved path the definition stored.
        if (f->module == nullptr || f->libraryPath != path) continue;
        // The first live match unloads the library and the later ones only drop their copy of the
        // handle. With three definitions of one path, Host_FreeLibrary is called once.
        if (!freed) Host_FreeLibrary(f->module);
        freed = true;
        f->module = nullptr;
    }
}

// An index kept from before is out of range until new definitions reach it, and then names the new
// function.
void External_FreeAll() { s_external.functions.clear(); }
