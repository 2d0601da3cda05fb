// loomwright-runner: the runner without an embedded game. It plays "data.win"
// beside the program or the data file named with "-game".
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
    if (Runner_PrintInformation("loomwright-runner", arguments, false)) return 0;
    Win32_RegisterProgramIcon();
    // The program-wide tables are there before the runner starts and are
    // released, last made first, once it has returned.
    ProgramTablesScope tables;
    return Runner_Main(arguments);
}
