// Whole runs of the runner with a test's routines as the game's code: the
// link record that hands them over, and the build folder where the runs
// leave their pictures.
#pragma once

#include "Code/Code_Compiled.h"
#include "DataFile/DataFileWriter.h"
#include "DataFile/DataFileWriter_Textures.h"
#include "Fixtures/GameSettingsScope.h"
#include "Runner/Runner_Entry.h"
#include "Runner/Runner_ProgramTables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// Fills the link record with the routines (no variable or built-in names).
template <size_t N>
CompiledCodeLinkRecord* LinkRoutines(CompiledCodeLinkRecord* record, const RoutineEntry (&routines)[N])
{
    static NameRecord* noNames[] = {nullptr};
    record->routineCount = N;
    record->variableNames = noNames;
    record->builtinNames = noNames;
    record->routines = routines;
    record->traceHead = &g_traceHead;
    return record;
}

// Plays the game file as the runner does, in this process, with the routines
// the link record is filled with; the exit code, and what the run printed in
// `log`. The game's settings are put back afterwards.
inline int RunLinked(const std::string& game, LinkRecordFill fill, std::string& log)
{
    GameSettingsScope settings;
    ProgramTablesScope tables;
    testing::internal::CaptureStdout();
    const int code = Runner_Main({"-game", game}, fill);
    log = testing::internal::GetCapturedStdout();
    return code;
}

inline std::string BuildFolder()
{
    const char* dir = std::getenv("LW_TEST_BINARY_DIR");
    return dir != nullptr ? dir : std::filesystem::temp_directory_path().string();
}

// ARGB pixels, rows top first, written as a PNG file.
inline void SavePng(const std::string& path, const std::vector<uint32_t>& pixels, int32_t width, int32_t height)
{
    DataFile::WriteBytes(path, DataFile::EncodePNG(pixels.data(), width, height));
}
