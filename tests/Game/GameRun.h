// Runs deep-drill-squad's runner in the test process: the game's own link
// record, with obj_main's step followed by a probe the test supplies, so a
// test can look at the game and steer it between steps.
#pragma once

#include "Game_LinkRecord.h"
#include "Game_Routines.h"
#include "Runner/Runner_Entry.h"
#include "Runner/Runner_ProgramTables.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace GameRun {

constexpr int32_t OBJ_MAIN_STEP = 26;

// Called after every step of every obj_main with that instance.
inline std::function<void(CInstance* self)> afterMainStep;

inline RoutineEntry probedRoutines[Game::ROUTINE_COUNT];

inline void ProbedMainStep(CInstance* self, CInstance* other)
{
    Game::lwl_Object_obj_main_Step_0(self, other);
    if (afterMainStep) afterMainStep(self);
}

inline CompiledCodeLinkRecord* Fill(CompiledCodeLinkRecord* record)
{
    CompiledCodeLinkRecord_Fill(record);
    std::copy(Game::routines, Game::routines + Game::ROUTINE_COUNT, probedRoutines);
    probedRoutines[OBJ_MAIN_STEP].event = ProbedMainStep;
    record->routines = probedRoutines;
    return record;
}

// The runner's exit code.
inline int Run(const std::vector<std::string>& arguments, LinkRecordFill fill = Fill)
{
    ProgramTablesScope tables;
    return Runner_Main(arguments, fill);
}

inline std::string BuildFolder()
{
    const char* dir = std::getenv("LW_TEST_BINARY_DIR");
    return dir != nullptr ? dir : ".";
}

} // namespace GameRun
