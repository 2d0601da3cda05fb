/*
 * Goes over the chunks of the game data twice. Data_PreScan clears g_DataTables, takes in the
 * header, code positions, strings and variables, and leaves work that needs several chunks until
 * the walk is over. GameDataChunks then resets the resource tables, makes the global object from
 * the counts in g_DataTables and hands each chunk that has content to its registered reader,
 * before the bytecode check and the resolving of names. The first pass must therefore come first.
 * Both passes report failure through the file's shared damage mark.
 */
#include "Runner/Runner_DataChunks.h"

#include "Platform/Console.h"
#include "Base/Error.h"
#include "Code/Code_Compiled.h"
#include "Code/Code_Function.h"
#include "Code/Code_Main.h"
#include "Code/Code_Object.h"
#include "Background/Background_Main.h"
#include "Font/Font_Main.h"
#include "Graphics_API/Graphics_Shader.h"
#include "Javascript/JS_Environment.h"
#include "Object/Object_Main.h"
#include "Path/Path_Main.h"
#include "Room/Room_Main.h"
#include "Runner/Runner_Bytecode.h"
#include "Runner/Runner_Header.h"
#include "Runner/Runner_Options.h"
#include "Runner/Runner_Startup.h"
#include "Script/Script_Main.h"
#include "Sound/Audio_Sound.h"
#include "Sound/Sound_Main.h"
#include "Sprite/Sprite_Main.h"
#include "Support/Support_ChunkRegistry.h"
#include "Support/Support_DataFile.h"
#include "Timeline/Timeline_Main.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>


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
    // The product is taken in 64 bits: a count of 0x40000000 times 4 would wrap to 0 in 32 bits
    // and pass. The subtraction cannot wrap, since lengths below 4 have already been refused.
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
    // Stands for data without a filled CODE chunk: Runner_PreScanCode is then not called, and
    // Runner_ReadCodeEntries returns at once in this mode.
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
            // Only noted here, because the sounds and their audio data may come in either order
            // and decoding ahead needs both.
            sounds = chunk;
        } else if (IsTag(chunk, "AUDO")) {
            audio = chunk;
        } else if (IsTag(chunk, "VARI")) {
            g_runnerConsole->Output("VARI_Load()\n");
            Variables_LoadChunk(chunk.payload, chunk.length, g_DataFile.base);
        }
        return !DataFile_IsDamaged();
    });
    // Waits for the end of the walk because the entry layout depends on the header's bytecode
    // version. Reading entries can itself mark the file damaged, so the mark is tested again
    // before the sounds.
    if (!DataFile_IsDamaged()) Runner_ReadCodeEntries();
    if (!DataFile_IsDamaged() && sounds.payload != nullptr && audio.payload != nullptr)
        Audio_DecodeAheadAtLoad(sounds.payload, sounds.length, audio.payload, audio.length);
    return !DataFile_IsDamaged();
}

namespace {

// Every named resource with its index, kind by kind in the order the script
// objects' "resource" lists them.
std::vector<std::pair<std::string, int32_t>> NamedResources()
{
    // Indices start again at 0 for each kind, so an object and a sprite can both be paired with 3.
    // Resources without a name are left out, but they still use up their index.
    std::vector<std::pair<std::string, int32_t>> named;
    const auto add = [&named](int32_t count, auto nameOf) {
        for (int32_t i = 0; i < count; ++i) {
            const std::string name = nameOf(i);
            if (!name.empty()) named.emplace_back(name, i);
        }
    };
    // Turns a null name into an empty one, which add skips; building a std::string from a null
    // pointer would be undefined.
    const auto text = [](const char* name) { return std::string(name != nullptr ? name : ""); };
    add(Object_Count(), [&](int32_t i) { return Object_Exists(i) ? text(Object_GetName(i)) : std::string(); });
    add(Sprite_Count(), [&](int32_t i) { return Sprite_IsValid(i) ? text(Sprite_GetName(i)) : std::string(); });
    add(Sound_Count(), [&](int32_t i) { return Sound_IsValid(i) ? text(Sound_GetName(i)) : std::string(); });
    add(Audio_SoundCount(), [](int32_t i) { return AudioSoundExists(i) ? Audio_GetName(i) : std::string(); });
    add(Background_Count(), [&](int32_t i) { return text(Background_GetName(i)); });
    add(Path_Count(), [&](int32_t i) { return text(Path_GetName(i)); });
    add(Font_Count(), [&](int32_t i) { return text(Font_GetName(i)); });
    add(TimeLine_Count(), [&](int32_t i) { return text(TimeLine_GetName(i)); });
    add(Script_Count(), [&](int32_t i) { return text(Script_GetName(i)); });
    add(Room_Count(), [&](int32_t i) { return text(Room_GetName(i)); });
    add(Shader_Count(), [&](int32_t i) { return Shader_Exists(i) ? text(Shader_Get(i)->name) : std::string(); });
    return named;
}

} // namespace

bool LoadGameData()
{
    g_runnerConsole->Output("LoadGameData()\n");
    return GameDataChunks(g_DataFile.base, g_DataFile.size);
}

bool GameDataChunks(uint8_t* data, uint32_t size)
{
    g_runnerConsole->Output("initialise everything!\n");
    // Runs the resets numbered below CamerasAndRoomDrawing. That one is held back until the option
    // defaults are set, and runs only when the header's major version is above 1. A new reset
    // placed after it in the enumeration would not run here.
    for (int i = 0; i < static_cast<int>(TableReset::CamerasAndRoomDrawing); ++i)
        DataFile_RunTableReset(static_cast<TableReset>(i));
    Options_SetDefaults();
    if (g_GameHeader.major > 1) DataFile_RunTableReset(TableReset::CamerasAndRoomDrawing);
    // Uses the slot counts as they stand before the second pass; Runner_CheckBytecode may still
    // raise them when the code names more slots.
    GlobalObject_Make(g_DataTables.globalVariableCount, g_DataTables.instanceVariableCount);
    // Without data the call succeeds with the tables reset and the global object made, and no
    // chunk is read.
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
            // An unknown tag does not stop the walk: the later chunks are still read and the steps
            // after the walk still run, but the final result is false.
            result = false;
            return true;
        }
        ActivityTrace_Push(chunk.tag);
        // The reader's own result is dropped; a reader reports failure by marking the file
        // damaged, which is tested below. An empty chunk with a known tag is no error.
        if (chunk.length != 0 && reader != nullptr) reader(chunk.payload, chunk.length, data);
        ActivityTrace_Pop();
        return !DataFile_IsDamaged();
    });
    // Has to follow the walk, as the check takes its limits from the scripts, strings and
    // variables that are loaded by then.
    if (DataFile_IsDamaged() || !Runner_CheckBytecode()) return false;
    LinkRecord_ResolveNames();
    if (g_ScriptObjectsOn) JS_CreateResourceObject(NamedResources());
    return result;
}
