// One fuzz input through the data-file reader: the pre-scan and the dispatch
// of every chunk to the readers the runner registers, on a writable copy of
// the input, then the release of everything they made (the pass's shutdown
// and the program tables, as at the program's end). Shared by the libFuzzer
// target and the test that runs the same reading over mutated seeds.
#pragma once

#include "FuzzSupport.h"
#include "Option/Option_Header.h"
#include "Option/Option_RunnerState.h"
#include "Runner/Runner_DataChunks.h"
#include "Runner/Runner_ProgramTables.h"
#include "Runner/Runner_Startup.h"
#include "Runner/Runner_State.h"
#include "Support/Support_DataFile.h"

#include <cstdint>
#include <vector>

namespace FuzzRead {

inline void ReadOne(const uint8_t* data, size_t size)
{
    if (size > 1 << 24) return;
    FuzzSupport::Quiet quiet;
    ProgramTablesScope tables;
    g_headless = true;
    g_Runner.launchReturn = true; // an unresolved name ends the game, not the process
    g_GameHeader = GameHeader{};
    DataFile_ClearDamage();
    Runner_RegisterModules();
    std::vector<uint8_t> block(data, data + size);
    uint8_t* base = block.empty() ? nullptr : block.data();
    if (Data_PreScan(base, static_cast<uint32_t>(size))) GameDataChunks(base, static_cast<uint32_t>(size));
    Runner_Shutdown();
    Run_FreeGlobals();
    DataFile_ClearDamage();
}

} // namespace FuzzRead
