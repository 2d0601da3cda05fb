/*
 * Passes requests from the start-up and chunk-reading code on to the error, code, texture, console
 * and window modules. Many functions are a single call; others adapt the values on the way, such
 * as turning a failed lookup into -1 or an empty file name into a null pointer. The global object
 * is made and released here, through g_globalObject.
 */
#include "Runner/Runner_Seams.h"

#include "Base/Console.h"
#include "Base/CRand.h"
#include "Base/Error.h"
#include "Code/Code_Compiled.h"
#include "Code/Code_Function.h"
#include "Code/Code_Message.h"
#include "Code/Code_Object.h"
#include "Code/Code_Variable.h"
#include "Graphics/Graphics_Window.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Host_Dialogs.h"
#include "Host_Folders.h"
#include "Platform/MemoryManager.h"
#include "Runner/Runner_Options.h"
#include "Support/Support_DataFile.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

void Runner_ReportError(const char* text, bool fatal)
{
    Error_Report(text, fatal);
}

void Runner_SetShowErrors(bool show)
{
    // The switch is held twice, in the options and in the error reporter, so both are set
    // together.
    g_RunnerOptions.showErrors = show;
    g_errorDialogEnabled = show;
}

int32_t Runner_FindBuiltin(const char* name)
{
    int id = -1;
    // A null name is answered with -1 without a lookup.
    return name != nullptr && Builtin_Find(name, &id) ? id : -1;
}

int32_t Runner_SetVariableName(const char* name, int32_t kind, int32_t id)
{
    return Variable_SetName(name, kind, id);
}

int32_t Runner_VariableIdOfName(const char* name)
{
    return Variable_IdOfName(name);
}

void Runner_LoadLocalNames(uint8_t* tables, uint32_t length)
{
    Variable_LoadLocalNames(tables, length, [](uint32_t offset) { return DataFile_Text(offset, "local-name table"); });
}

int32_t Runner_CreateTexturePage(const uint8_t* png, uint32_t length, bool)
{
    return Texture_CreateFromImageData(png, length);
}

void Runner_ShowMessage(const std::string& text)
{
    Code_ShowMessageBox(text.c_str());
}

void Runner_TracePush(const char* name)
{
    ActivityTrace_Push(name);
}

void Runner_TracePop()
{
    ActivityTrace_Pop();
}

void Runner_SizeVariableTables(int32_t globals, int32_t instances, int32_t)
{
    Variable_InitNameTables(globals, instances);
}

void Runner_MakeGlobalObject(int32_t globals, int32_t instances)
{
    if (g_globalObject != nullptr) return;
    // Each count of the link record replaces its own argument only when above 0: with 40 and 25
    // passed in and 50 and 0 in the record, the object gets max(50, 25) = 50 slots.
    if (const CompiledCodeLinkRecord* link = LinkRecord_Get()) {
        if (link->globalCount > 0) globals = static_cast<int32_t>(link->globalCount);
        if (link->instanceCount > 0) instances = static_cast<int32_t>(link->instanceCount);
    }
    // Slots live in the sparse map, so a variable id past the counts still
    // finds a slot rather than reading past an array.
    g_globalObject = KWObjectBase_Alloc(std::max(globals, instances), VALUE_UNSET, false);
}

void Runner_FreeGlobalObject()
{
    KWObjectBase_Free(g_globalObject);
    // Clearing the pointer lets Runner_MakeGlobalObject make a new object, since it returns early
    // while one is set.
    g_globalObject = nullptr;
    KWObjectBase_PurgeFreeList();
}

void Runner_ResolveLinkNames()
{
    LinkRecord_ResolveNames();
}

bool Runner_EmbeddedData(const uint8_t*& data, uint32_t& size)
{
    const CompiledCodeLinkRecord* link = LinkRecord_Get();
    // Offsets inside the data are 32-bit: a larger block cannot be a game.
    if (link == nullptr || link->gameData == nullptr || link->gameDataLength == 0 ||
        link->gameDataLength > UINT32_MAX)
        return false;
    // The caller gets a pointer into the link record's own block, not a copy, and both outputs
    // stay untouched when the answer is false.
    data = link->gameData;
    size = static_cast<uint32_t>(link->gameDataLength);
    return true;
}

void Runner_SeedRandom(uint32_t seed)
{
    CRand_Seed(seed);
}

void Runner_SetConsoleFiles(const std::string& output, const std::string& debugOutput)
{
    Console_SetOutputFile(output.empty() ? nullptr : output.c_str());
    Console_SetDebugOutputFile(debugOutput.empty() ? nullptr : debugOutput.c_str());
}

void Runner_ClearFatalError()
{
    g_fatalErrorOccurred = false;
}

void Runner_SetWindowOptions(bool showCursor, bool altEnter, uint32_t colour)
{
    g_windowState.settings.showCursorOption = showCursor;
    g_windowState.settings.altEnterOption = altEnter;
    Window_SetColour(colour);
}
