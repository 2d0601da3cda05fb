// loomwright-runner: the runner without an embedded game. It plays "data.win"
// beside the program or the data file named with "-game".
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
    // The program-wide tables are there before the runner starts and are
    // released, last made first, once it has returned.
    ProgramTablesScope tables;
    return Runner_Main(std::vector<std::string>(argv + 1, argv + argc));
}
