// deep-drill-squad: the runner with DEEP DRILL SQUAD linked in. The game's
// routines and its data file are part of the program; no data file is read.
#include "Game_LinkRecord.h"
#include "Host_Crash.h"
#include "Runner/Runner_Entry.h"
#include "Runner/Runner_ProgramTables.h"
#include "Win32/Win32_ProgramIcon.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // A crashed run shows its error box from a fresh start of the program.
    if (Host_ShowCrashBoxIfAsked(argc, argv)) return 1;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (Runner_PrintInformation("deep-drill-squad", arguments, true)) return 0;
    Win32_RegisterProgramIcon();
    ProgramTablesScope tables;
    return Runner_Main(arguments, CompiledCodeLinkRecord_Fill);
}
