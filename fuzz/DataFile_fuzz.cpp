// libFuzzer target for the game data-file reader: the pre-scan and the chunk
// dispatch with this module's own readers, on a writable copy of the input.
// The modules around the reader are replaced by the small stand-ins below, so
// the target builds from the reader's sources alone.
#include "Base/Console.h"
#include "Runner/Runner_DataChunks.h"
#include "Support/Support_DataFile.h"
#include "Runner/Runner_Header.h"
#include "Runner/Runner_Options.h"
#include "Runner/Runner_Seams.h"
#include "Runner/Runner_Startup.h"
#include "Runner/Runner_State.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

class SilentConsole final : public tagIConsole {
public:
    bool Ready() override { return true; }
    void Output(const char*, ...) override {}
};
SilentConsole s_console;

} // namespace

tagIConsole* g_runnerConsole = &s_console;
tagIConsole* g_scriptConsole = &s_console;
bool g_headless = true;

void Runner_ReportError(const char*, bool) {}
void Runner_SetShowErrors(bool) {}
// Names starting with 'a' resolve, so the chain rewrites run too.
int32_t Runner_FindBuiltin(const char* name)
{
    return name != nullptr && name[0] == 'a' ? 1 : -1;
}
int32_t Runner_SetVariableName(const char*, int32_t, int32_t id)
{
    return id;
}
int32_t Runner_VariableIdOfName(const char* name)
{
    return name != nullptr && name[0] == 'a' ? 100000 : -1;
}
void Runner_LoadLocalNames(uint8_t*, uint32_t) {}
int32_t Runner_CreateTexturePage(const uint8_t* png, uint32_t length, bool)
{
    // Touch the whole bound the reader hands out, so a bad bound is caught.
    volatile uint8_t sum = 0;
    for (uint32_t i = 0; i < length; ++i) sum = sum + png[i];
    return 0;
}
void Runner_ShowMessage(const std::string&) {}
void Platform_ExitProcess(int)
{
    std::abort(); // the target runs as a launched game, which never exits
}
void Runner_TracePush(const char*) {}
void Runner_TracePop() {}
void Runner_SizeVariableTables(int32_t, int32_t, int32_t) {}
void Runner_MakeGlobalObject(int32_t, int32_t) {}
void Runner_FreeGlobalObject() {}
void Runner_ResolveLinkNames() {}
bool Runner_EmbeddedData(const uint8_t*&, uint32_t&)
{
    return false;
}
void Runner_SeedRandom(uint32_t) {}
void Runner_SetConsoleFiles(const std::string&, const std::string&) {}
void Runner_ClearFatalError() {}
void Runner_SetWindowOptions(bool, bool, uint32_t) {}
void BuiltinRunner_RegisterModule() {}
void IO_RegisterModule() {}
void Drawing_RegisterModule() {}
void Sound_RegisterModule() {}
void Sound_RegisterBuiltins() {}
void Script_RegisterReaders() {}
void Instances_RegisterModule() {}
void DS_RegisterBuiltins() {}
void InitMathFunctions() {}
void Misc_RegisterBuiltins() {}
void Url_RegisterBuiltins() {}
void Graphics_RegisterBuiltins() {}
void InitInteractionFunctions() {}
void InitLWLFunctions() {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 24) return 0;
    g_Runner.launchReturn = true; // an unresolved name ends the game, not the process
    g_GameHeader = GameHeader{};
    DataFile_ClearDamage();
    Runner_RegisterModules();
    std::vector<uint8_t> block(data, data + size);
    uint8_t* base = block.empty() ? nullptr : block.data();
    if (Data_PreScan(base, static_cast<uint32_t>(size))) GameDataChunks(base, static_cast<uint32_t>(size));
    return 0;
}
