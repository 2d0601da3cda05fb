// Set-up shared by the benchmarks that play rooms: the engine's tables made
// empty around a link record, and a data file made by the writer read.
#pragma once

#include "Platform/Console.h"
#include "Base/Error.h"
#include "Code/Code_Compiled.h"
#include "Code/Code_Object.h"
#include "DataFile/DataFileWriter.h"
#include "Object/Object_Main.h"
#include "Room/Room_Main.h"
#include "Run/Run_Module.h"
#include "Support/Support_DataFile.h"
#include "Runner/Runner_Header.h"
#include "Timeline/Timeline_Main.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace BenchFixtures {

// Headless and without error dialogs: the script-object registry, the link
// record `fill` makes with its names resolved, empty object, timeline and
// room tables, and the instance lookups.
inline void InitTables(LinkRecordFill fill)
{
    g_headless = true;
    g_error.dialogEnabled = false;
    ScriptObjectRegistry_Init();
    LinkRecord_Load(fill);
    LinkRecord_ResolveNames();
    Object_InitTable();
    TimeLine_InitTables();
    Room_ResetTables();
    Instances_InstallLookups();
}

// Builds the file, makes it the data file and hands its header, object and
// room chunks to their readers. The file is kept until the program ends.
inline void LoadFile(DataFile::Writer& writer)
{
    static std::vector<uint8_t> block;
    block = writer.Build();
    DataFile_SetBlock(block.data(), static_cast<uint32_t>(block.size()));
    DataFile_ForEachChunk(block.data(), static_cast<uint32_t>(block.size()), [](const DataChunk& c) {
        if (std::memcmp(c.tag, "GEN8", 4) == 0) Header_Load(c.payload, c.length, g_DataFile.base);
        if (std::memcmp(c.tag, "OBJT", 4) == 0) Object_LoadChunk(c.payload, c.length, g_DataFile.base);
        if (std::memcmp(c.tag, "ROOM", 4) == 0) Room_LoadChunk(c.payload, c.length, g_DataFile.base);
        return true;
    });
}

} // namespace BenchFixtures
