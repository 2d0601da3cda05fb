#include "Runner/Runner_Seams.h"

#include "Base/Console.h"
#include "Base/Error.h"
#include "Code/Code_Function.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Host_Dialogs.h"
#include "Host_Folders.h"
#include "Runner/Runner_Options.h"

#include <cstdio>
#include <cstdlib>

void Runner_ReportError(const char* text, bool fatal)
{
    Error_Report(text, fatal);
}

void Runner_SetShowErrors(bool show)
{
    g_RunnerOptions.showErrors = show;
    g_errorDialogEnabled = show;
}

int32_t Runner_FindBuiltin(const char* name)
{
    int id = -1;
    return name != nullptr && Builtin_Find(name, &id) ? id : -1;
}

int32_t Runner_SetVariableName(const char*, int32_t, int32_t id)
{
    return id;
}

int32_t Runner_VariableIdOfName(const char*)
{
    return -1;
}

void Runner_LoadLocalNames(uint8_t*, uint32_t) {}

int32_t Runner_CreateTexturePage(const uint8_t* png, uint32_t length, bool)
{
    return Texture_CreateFromImageData(png, length);
}

void Runner_ShowMessage(const std::string& text)
{
    g_runnerConsole->Output("%s\n", text.c_str());
    Host_MessageBox("Loomwright", text, !g_RunnerOptions.headless);
}

void Runner_ExitProcess(int code)
{
    Host_TempFolderRemove();
    std::fflush(nullptr);
    std::exit(code);
}

void Runner_TracePush(const char* name)
{
    ActivityTrace_Push(name);
}

void Runner_TracePop()
{
    ActivityTrace_Pop();
}

void Runner_SizeVariableTables(int32_t, int32_t, int32_t) {}

bool Runner_EmbeddedData(uint8_t*&, uint32_t&)
{
    return false;
}

void Runner_SeedRandom(uint32_t seed)
{
    std::srand(seed);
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
