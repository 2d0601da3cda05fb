// Set-up and clean-up shared by the test fixtures that load a game: the empty
// game tables, the chunk readers of a data file, and freeing every table the
// code and the game made.
#pragma once

#include "Platform/Console.h"
#include "Base/Error.h"
#include "Code/Code_Compiled.h"
#include "Code/Code_Function.h"
#include "Code/Code_Main.h"
#include "Code/Code_Object.h"
#include "Code/Code_Variable.h"
#include "Object/Object_InstanceMap.h"
#include "Object/Object_Lists.h"
#include "Object/Object_Main.h"
#include "Object/Object_StepQueues.h"
#include "Path/Path_Main.h"
#include "Room/Room_Main.h"
#include "Run/Run_Module.h"
#include "Runner/Runner_DataChunks.h"
#include "Runner/Runner_Header.h"
#include "Runner/Runner_Options.h"
#include "Support/Support_DataFile.h"
#include "Timeline/Timeline_Main.h"

#include <cstring>
#include <vector>

namespace GameTables {

// Frees the code units, the link record, the built-ins, the variable tables
// and the pooled script objects, with the script-object registry.
inline void FreeCode()
{
    Code_Shutdown();
    LinkRecord_Free();
    Builtin_FreeAll();
    BuiltinVariable_FreeAll();
    Variable_Shutdown();
    KWObjectBase_PurgeFreeList();
    ScriptObjectRegistry_Release();
}

// Headless, errors reported without dialogs, and an empty script-object
// registry: what every game fixture starts from.
inline void StartHeadless()
{
    g_headless = true;
    g_error.dialogEnabled = false;
    Error_Init();
    ScriptObjectRegistry_Init();
}

// Empty object, timeline and room tables, with the instance lookups installed.
inline void Init()
{
    Object_InitTable();
    TimeLine_InitTables();
    Room_ResetTables();
    Instances_InstallLookups();
}

// Frees the rooms, instances, objects, timelines, paths, step queues and code, ends
// error reporting, and puts the data file, the header, the options and what
// StartHeadless switched back as at start. The live rooms the test made are
// its own to delete first.
inline void Free()
{
    g_currentRoom.room = nullptr;
    Room_FreeAll();
    Instance_FreeAll();
    InstanceMap::Release();
    ObjectLists_Free();
    Object_FreeAll();
    TimeLine_FreeAll();
    Path_FreeAll();
    StepQueues_Free();
    FreeCode();
    Error_Shutdown();
    DataFile_SetBlock(nullptr, 0);
    DataFile_ClearDamage();
    g_GameHeader = GameHeader{};
    g_RunnerOptions = RunnerOptions{};
    g_headless = false;
    g_error.dialogEnabled = true;
}

// Makes the block the data file and hands its header, object, room and
// timeline chunks to their readers, as the chunk dispatcher does; false when a
// reader refused the file. The block must outlive the reads.
inline bool LoadChunks(std::vector<uint8_t>& block)
{
    DataFile_SetBlock(block.data(), static_cast<uint32_t>(block.size()));
    bool ok = true;
    DataFile_ForEachChunk(block.data(), static_cast<uint32_t>(block.size()), [&ok](const DataChunk& c) {
        if (std::memcmp(c.tag, "GEN8", 4) == 0) ok &= Header_Load(c.payload, c.length, g_DataFile.base);
        if (std::memcmp(c.tag, "OBJT", 4) == 0) ok &= Object_LoadChunk(c.payload, c.length, g_DataFile.base);
        if (std::memcmp(c.tag, "ROOM", 4) == 0) ok &= Room_LoadChunk(c.payload, c.length, g_DataFile.base);
        if (std::memcmp(c.tag, "TMLN", 4) == 0) ok &= TimeLine_Load(c.payload, c.length, g_DataFile.base);
        return ok;
    });
    return ok && !DataFile_IsDamaged();
}

} // namespace GameTables
