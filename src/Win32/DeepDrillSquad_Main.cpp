// deep-drill-squad: the runner with DEEP DRILL SQUAD linked in. The game's
// routines and its data file are part of the program; no data file is read.
#include "Game_LinkRecord.h"
#include "Runner/Runner_Entry.h"
#include "Runner/Runner_Options.h"
#include "Runner/Runner_ProgramTables.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(Runner_HelpText(), stdout);
        return 0;
    }
    ProgramTablesScope tables;
    return Runner_Main(std::vector<std::string>(argv + 1, argv + argc), CompiledCodeLinkRecord_Fill);
}
