// The system side of the platform services: the timer, the platform and
// configuration queries, the operating system's language, region, adapters
// and network, and the player built-ins through which one game hands over
// to another game file.
#include "Function/Function_PlatformServices.h"

#include "Support/Support_SaveArea.h"
#include "Option/Option_Header.h"
#include "Option/Option_RunnerOptions.h"
#include "Option/Option_RunnerState.h"
#include "Platform/Platform_Timing.h"
#include "PlatformServices/PlatformServices_Main.h"
#include "PlatformServices/PlatformServices_System.h"

#include <string>

namespace {

const char* TextOrEmpty(const char* text)
{
    return text != nullptr ? text : "";
}

// The game file of a player run: the game folder's file first, then the save
// area's; a name found in neither is taken in the save area.
std::string PlayerGamePath(const char* name)
{
    if (Bundle_FileExists(name)) return Bundle_ResolveName(name);
    return SaveArea_ResolveName(name);
}

} // namespace

BUILTIN_ROUTINE(F_GetTimer) { ValueMakeReal(result, double(Timing_Microseconds())); }
BUILTIN_ROUTINE(F_GetPlatform) { ValueMakeReal(result, OS_TYPE_THIS_PLATFORM); }
BUILTIN_ROUTINE(F_GetDevice) { ValueMakeReal(result, -1); }
BUILTIN_ROUTINE(F_GetCPUDetails) { ValueMakeReal(result, 0); }
BUILTIN_ROUTINE(F_OsGetConfig) { ValueMakeString(result, g_GameHeader.configName.c_str()); }
BUILTIN_ROUTINE(F_OsGetInfo) { ValueMakeReal(result, OS_GetInfoMap()); }
BUILTIN_ROUTINE(F_OsGetLanguage) { ValueMakeString(result, OS_GetLanguage().c_str()); }
BUILTIN_ROUTINE(F_OsGetRegion) { ValueMakeString(result, OS_GetRegion().c_str()); }
BUILTIN_ROUTINE(F_CodeIsCompiled) { ValueMakeReal(result, 1); }
BUILTIN_ROUTINE(F_OsIsNetworkConnected) { ValueMakeReal(result, OS_IsNetworkConnected() ? 1 : 0); }

// kwg_player_run (game file, save folder, ...): the game change happens after
// this pass; a name that resolves nowhere changes nothing.
BUILTIN_ROUTINE(F_PlayerRun)
{
    const char* name = TextOrEmpty(GetArgString(args, 0));
    const std::string game = PlayerGamePath(name);
    std::string saveFolder = SaveArea_ResolveName(TextOrEmpty(GetArgString(args, 1)));
    if (game.empty() || g_platformServiceHooks.requestGameChange == nullptr) return;
    if (!saveFolder.empty() && saveFolder.back() != '/') saveFolder += '/'; // folders end in '/'

    g_platformServiceHooks.requestGameChange(game, saveFolder);
}

BUILTIN_ROUTINE(F_PlayerRestarted) { ValueMakeReal(result, g_Runner.firstPass ? 0 : 1); }
BUILTIN_ROUTINE(F_PlayerLaunchArgs) { ValueMakeString(result, g_RunnerOptions.playerLaunchArgs.c_str()); }
