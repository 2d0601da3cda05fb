#include "Runner/Runner_DataChunks.h"

#include "Base/Console.h"
#include "Base/Error.h"
#include "Code/Code_Compiled.h"
#include "Code/Code_Function.h"
#include "Code/Code_Main.h"
#include "Code/Code_Object.h"
#include "Runner/Runner_Bytecode.h"
#include "Runner/Runner_Header.h"
#include "Runner/Runner_Options.h"
#include "Runner/Runner_Startup.h"
#include "Sound/Audio_Sound.h"
#include "Support/Support_ChunkRegistry.h"
#include "Support/Support_DataFile.h"

#include <cstring>


namespace {

bool IsTag(const DataChunk& chunk, const char* tag)
{
    return std::memcmp(chunk.tag, tag, 4) == 0;
}

// A count followed by that many 32-bit words must fit the payload.
bool CountedList(const DataChunk& chunk, uint32_t& count, const char* what)
{
    if (chunk.length < 4) {
        DataFile_Damaged("the %s chunk is too short for its count", what);
        return false;
    }
    count = DataFile_LoadU32(chunk.payload);
    if (uint64_t(count) * 4 > chunk.length - 4) {
        DataFile_CountDoesNotFit((std::string(what) + " chunk's entry").c_str(), count, 4, chunk.length - 4);
        return false;
    }
    return true;
}

bool PreScanStrings(const DataChunk& chunk)
{
    uint32_t count;
    if (!CountedList(chunk, count, "string")) return false;
    g_DataTables.stringCount = count;
    g_DataTables.stringList = DataFile_OffsetOf(chunk.payload + 4);
    return Runner_PreScanStrings(count, g_DataTables.stringList);
}

} // namespace

bool Data_PreScan(uint8_t* data, uint32_t size)
{
    DataFile_SetBlock(data, size);
    g_DataTables = DataFileTables{};
    g_compiledMode = true;
    Code_FreeEntries();
    if (!DataFile_CheckContainer(data, size)) return false;
    DataChunk sounds{}, audio{};
    DataFile_ForEachChunk(data, size, [&sounds, &audio](const DataChunk& chunk) {
        if (chunk.length == 0) return true;
        if (IsTag(chunk, "GEN7") || IsTag(chunk, "GEN8") || IsTag(chunk, "GENL")) {
            g_runnerConsole->Output("Get Header Information\n");
            if (!Header_PreScan(chunk.payload, chunk.length)) return false;
            g_runnerConsole->Output("InitLWLFunctions\n");
            InitLWLFunctions();
        } else if (IsTag(chunk, "CODE")) {
            g_runnerConsole->Output("Code_Load()\n");
            return Runner_PreScanCode(chunk.payload, chunk.length);
        } else if (IsTag(chunk, "STRG")) {
            g_runnerConsole->Output("ID_STRG\n");
            return PreScanStrings(chunk);
        } else if (IsTag(chunk, "TXTR")) {
            Textures_DecodeAhead(chunk.payload, chunk.length);
        } else if (IsTag(chunk, "SOND")) {
            sounds = chunk;
        } else if (IsTag(chunk, "AUDO")) {
            audio = chunk;
        } else if (IsTag(chunk, "VARI")) {
            g_runnerConsole->Output("VARI_Load()\n");
            Variables_LoadChunk(chunk.payload, chunk.length, g_DataFile.base);
        }
        return !DataFile_IsDamaged();
    });
    if (!DataFile_IsDamaged() && sounds.payload != nullptr && audio.payload != nullptr)
        Audio_DecodeAheadAtLoad(sounds.payload, sounds.length, audio.payload, audio.length);
    return !DataFile_IsDamaged();
}

bool LoadGameData()
{
    g_runnerConsole->Output("LoadGameData()\n");
    return GameDataChunks(g_DataFile.base, g_DataFile.size);
}

bool GameDataChunks(uint8_t* data, uint32_t size)
{
    g_runnerConsole->Output("initialise everything!\n");
    for (int i = 0; i < static_cast<int>(TableReset::CamerasAndRoomDrawing); ++i)
        DataFile_RunTableReset(static_cast<TableReset>(i));
    Options_SetDefaults();
    if (g_GameHeader.major > 1) DataFile_RunTableReset(TableReset::CamerasAndRoomDrawing);
    GlobalObject_Make(g_DataTables.globalVariableCount, g_DataTables.instanceVariableCount);
    if (data == nullptr) return true;

    DataFile_SetBlock(data, size);
    if (!DataFile_CheckContainer(data, size)) return false;
    bool result = true;
    DataFile_ForEachChunk(data, size, [&result, data](const DataChunk& chunk) {
        g_runnerConsole->Output("Process Chunk: %s   %d\n", chunk.tag, static_cast<int>(chunk.length));
        bool known;
        ChunkReaderRoutine reader = DataFile_FindChunkReader(chunk.tag, known);
        if (!known) {
            g_runnerConsole->Output("unknown Chunk %s:%d\n", chunk.tag, static_cast<int>(chunk.tagValue));
            result = false;
            return true;
        }
        ActivityTrace_Push(chunk.tag);
        if (chunk.length != 0 && reader != nullptr) reader(chunk.payload, chunk.length, data);
        ActivityTrace_Pop();
        return !DataFile_IsDamaged();
    });
    if (DataFile_IsDamaged() || !Runner_CheckBytecode()) return false;
    LinkRecord_ResolveNames();
    return result;
}
