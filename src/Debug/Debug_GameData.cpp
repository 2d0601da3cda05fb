// The game-structure reply: every code unit with its bytecode, the objects
// with their events, the scripts, the names the debugger's expression
// compiler needs, the rooms' creation code and the timelines' moments.
#include "Platform/Console.h"
#include "Code/Code_Function.h"
#include "Code/Code_Main.h"
#include "Code/Code_Variable.h"
#include "Code/VM_Buffer.h"
#include "Code/VM_Debug.h"
#include "Debug/Debug_Link.h"
#include "Debug/Debug_Wire.h"
#include "Object/Object_Class.h"
#include "Object/Object_Main.h"
#include "Room/Room_Main.h"
#include "Script/Script_Class.h"
#include "Script/Script_Main.h"
#include "Timeline/Timeline_Main.h"

namespace {

// Each section of the reply opens with its tag, and Debug_WriteGameStructure writes the sections
// in this order.
enum : uint32_t {
    TAG_VERSION = 0x5645525F, // 'VER_'
    TAG_CODE = 0x434F4445,    // 'CODE'
    TAG_OBJECTS = 0x4F424A5F, // 'OBJ_'
    TAG_SCRIPTS = 0x53435254, // 'SCRT'
    TAG_NAMES = 0x46554E43,   // 'FUNC'
    TAG_ROOMS = 0x43434F44,   // 'CCOD'
    TAG_TIMELINES = 0x544D4C4E, // 'TMLN'
};
// Every object writes one list per event type, empty ones included, so a list's position tells its
// type.
constexpr int32_t kEventTypes = 11;
constexpr int32_t kPlatform = 0;
// Added to an instance variable's index to form the id sent. Global names are looked up with the
// base too, but sent with the bare index.
constexpr int32_t kSlotBase = 100000;
// Likewise for locals: the third name of a group is sent as 200002.
constexpr int32_t kLocalsBase = 200000;

// u32 n, the bytes, zeros up to a multiple of 4.
void WriteByteArray(IBuffer* reply, const uint8_t* bytes, int32_t count)
{
    Debug_PutU32(reply, static_cast<uint32_t>(count));
    Debug_PutBytes(reply, bytes, count);
    const uint8_t zeros[3] = {};
    // The outer remainder matters when the count is already a multiple of 4: 5 bytes get 3 zeros,
    // 8 bytes get (4 - 0) % 4 = 0. The count written above leaves the padding out.
    Debug_PutBytes(reply, zeros, (4 - count % 4) % 4);
}

// A zero handle stands for no code.
uint64_t HandleOf(const CCode* code)
{
    return code != nullptr ? VM_BytecodeHandle(code->m_bytecode) : 0;
}

void WriteCode(IBuffer* reply)
{
    Debug_PutU32(reply, TAG_CODE);
    Debug_PutU32(reply, static_cast<uint32_t>(Code_EntryCount()));
    for (int32_t i = 0; i < Code_EntryCount(); ++i) {
        const CodeEntry* entry = Code_Entry(i);
        Debug_PutU32(reply, static_cast<uint32_t>(i));
        Debug_WriteString(reply, entry->name);
        const VMBuffer* bytecode = entry->bytecode;
        // The code's own words, not the break words of armed breakpoints.
        std::vector<uint8_t> bytes;
        // An entry without bytecode is sent as an empty array. It can't be skipped, because the
        // number of entries has already been written.
        if (bytecode != nullptr && bytecode->code != nullptr && bytecode->size > 0)
            bytes.assign(bytecode->code, bytecode->code + bytecode->size);
        const uint64_t start = VM_BytecodeHandle(bytecode);
        // The saved words go into the copy only, so the breakpoints in the running code stay
        // armed.
        for (const VMBreakpoint& breakpoint : g_vmDebug.breakpoints) {
            // The address must be compared with the start before the subtraction, which is
            // unsigned and would wrap. With start 4096, address 4104 and 16 bytes, the offset is 8
            // and bytes 8 to 11 are restored; at address 4112 the word would lie past the end and
            // is skipped.
            if (!g_vmDebug.armed || breakpoint.address == UINT64_MAX || breakpoint.address < start ||
                breakpoint.address - start + 4 > bytes.size())
                continue;
            std::memcpy(bytes.data() + (breakpoint.address - start), &breakpoint.savedWord, 4);
        }
        WriteByteArray(reply, bytes.data(), static_cast<int32_t>(bytes.size()));
    }
}

// Empty object slots are left out, so each record carries its own index and the section counts the
// records as they are added.
void WriteObjects(IBuffer* reply)
{
    Debug_PutU32(reply, TAG_OBJECTS);
    DebugCountedSection objects(reply);
    for (int32_t i = 0; i < Object_Count(); ++i) {
        const ObjectRecord* object = Object_Get(i);
        if (object == nullptr) continue;
        Debug_PutU32(reply, static_cast<uint32_t>(i));
        // A solid, persistent but invisible object is sent as 1 + 4 = 5.
        Debug_PutU32(reply, (object->IsSolid() ? 1u : 0u) | (object->IsVisible() ? 2u : 0u) |
                                (object->IsPersistent() ? 4u : 0u));
        for (int32_t field : {object->m_spriteIndex, object->m_maskIndex, object->m_depth, object->m_parentIndex})
            Debug_PutU32(reply, static_cast<uint32_t>(field));
        Debug_WriteString(reply, object->m_name);
        for (int32_t type = 0; type < kEventTypes; ++type) {
            const ObjectEventList& list = object->m_events[type];
            DebugCountedSection events(reply);
            for (int32_t sub = 0; sub < list.count; ++sub) {
                const CEvent* event = list.events != nullptr ? list.events[sub] : nullptr;
                if (event == nullptr || event->m_code == nullptr) continue;
                // The sub-event number has to be sent, as events without code are skipped and
                // leave gaps.
                Debug_PutU32(reply, static_cast<uint32_t>(sub));
                Debug_PutU32(reply, static_cast<uint32_t>(event->m_code->m_codeIndex));
                Debug_PutU64(reply, HandleOf(event->m_code));
                Debug_WriteString(reply, event->m_code->m_name);
                events.Add();
            }
            events.Close();
        }
        objects.Add();
    }
    objects.Close();
}

void WriteScripts(IBuffer* reply)
{
    Debug_PutU32(reply, TAG_SCRIPTS);
    DebugCountedSection scripts(reply);
    for (int32_t i = 0; i < Script_Count(); ++i) {
        const CScript* script = Script_Get(i);
        if (script == nullptr) continue;
        const CCode* code = script->GetCode();
        const int32_t codeIndex = code != nullptr ? code->m_codeIndex : -1;
        Debug_PutU32(reply, static_cast<uint32_t>(codeIndex));
        // The handle is present only with a valid code index. A script without code sends -1 and
        // then its name directly, so a reader must test the index first.
        if (codeIndex >= 0) Debug_PutU64(reply, HandleOf(code));
        Debug_WriteString(reply, script->GetName());
        scripts.Add();
    }
    scripts.Close();
}

// Lists written with a plain count have no gaps, so position serves as index; lists that may skip
// a nameless slot use a counted section and send the index with each name.
void WriteNames(IBuffer* reply)
{
    Debug_PutU32(reply, TAG_NAMES);
    Debug_PutU32(reply, static_cast<uint32_t>(g_builtinTable.count));
    for (int32_t i = 0; i < g_builtinTable.count; ++i) Debug_WriteString(reply, g_builtinTable.entries[i].name);
    DebugCountedSection builtins(reply);
    // Ends at the first missing name, even if the count goes further.
    for (int32_t i = 0; i < BuiltinVariable_Count() && BuiltinVariable_Name(i) != nullptr; ++i) {
        Debug_WriteString(reply, BuiltinVariable_Name(i));
        builtins.Add();
    }
    builtins.Close();
    DebugCountedSection globals(reply);
    for (int32_t j = 0; j < Variable_GlobalCount(); ++j) {
        const char* name = Variable_GlobalNameOf(kSlotBase + j);
        if (name == nullptr) continue;
        Debug_PutS32(reply, j);
        Debug_WriteString(reply, name);
        globals.Add();
    }
    globals.Close();
    DebugCountedSection instances(reply);
    // No count is asked for here: the first null name ends the list.
    for (int32_t j = 0; const char* name = Variable_InstanceNameOf(kSlotBase + j); ++j) {
        Debug_PutS32(reply, kSlotBase + j);
        Debug_WriteString(reply, name);
        instances.Add();
    }
    instances.Close();
    Debug_PutU32(reply, static_cast<uint32_t>(Variable_LocalGroupCount()));
    for (int32_t group = 0; group < Variable_LocalGroupCount(); ++group) {
        Debug_WriteString(reply, Variable_LocalGroupUnit(group));
        DebugCountedSection locals(reply);
        for (int32_t k = 0; k < Variable_LocalGroupSize(group); ++k) {
            const char* name = Variable_LocalGroupName(group, k);
            if (name == nullptr) continue;
            Debug_PutS32(reply, kLocalsBase + k);
            Debug_WriteString(reply, name);
            locals.Add();
        }
        locals.Close();
    }
    Debug_PutU64(reply, 0); // the string table has no handle of its own
    Debug_PutU32(reply, static_cast<uint32_t>(Code_StringCount()));
    for (int32_t i = 0; i < Code_StringCount(); ++i) Debug_WriteString(reply, Code_String(i));
}

void WriteRooms(IBuffer* reply)
{
    Debug_PutU32(reply, TAG_ROOMS);
    // The count is written up front, so a null room must still produce a full record: no name, no
    // creation code and an empty instance list.
    Debug_PutU32(reply, static_cast<uint32_t>(Room_Count()));
    int32_t instanceEntry = 0; // the side file names the entries across all rooms
    for (int32_t i = 0; i < Room_Count(); ++i) {
        const RoomObject* room = Room_Get(i);
        Debug_WriteString(reply, room != nullptr ? room->m_name : nullptr);
        const CCode* creation = room != nullptr ? room->m_creationCode : nullptr;
        if (creation != nullptr && creation->m_codeIndex >= 0) {
            Debug_PutU32(reply, static_cast<uint32_t>(creation->m_codeIndex));
            Debug_PutU64(reply, HandleOf(creation));
        } else {
            // No handle follows this marker, unlike the branch above.
            Debug_PutU32(reply, 0xFFFFFFFFu);
        }
        DebugCountedSection entries(reply);
        const RoomRecordData* data = room != nullptr ? room->Data() : nullptr;
        if (data != nullptr) {
            for (const RoomInstanceRecord& record : data->instances) {
                const CCode* code = Code_Get(record.codePosition);
                // Skipped records don't advance instanceEntry, which numbers only the entries
                // written. If the first room writes 3, the next room's first entry is number 3,
                // and this must match the numbering that g_debugInstanceCodeName expects.
                if (record.id < 0 || code == nullptr || code->m_codeIndex == -1) continue;
                Debug_PutU32(reply, static_cast<uint32_t>(code->m_codeIndex));
                Debug_PutU64(reply, HandleOf(code));
                Debug_WriteString(reply, g_debugInstanceCodeName != nullptr ? g_debugInstanceCodeName(instanceEntry) : nullptr);
                ++instanceEntry;
                Debug_PutU32(reply, static_cast<uint32_t>(record.id));
                entries.Add();
            }
        }
        entries.Close();
    }
}

void WriteTimelines(IBuffer* reply)
{
    Debug_PutU32(reply, TAG_TIMELINES);
    Debug_PutU32(reply, static_cast<uint32_t>(TimeLine_Count()));
    for (int32_t i = 0; i < TimeLine_Count(); ++i) {
        const CTimeLine* timeline = TimeLine_Exists(i) ? TimeLine_Get(i) : nullptr;
        // An empty slot is written as a timeline without moments.
        Debug_WriteString(reply, timeline != nullptr ? TimeLine_GetName(i) : nullptr);
        DebugCountedSection moments(reply);
        // The null test is part of the loop condition, so an empty slot closes its section with no
        // moments.
        for (int32_t m = 0; timeline != nullptr && m < timeline->GetMomentCount(); ++m) {
            const CEvent* event = timeline->GetMomentEventUnit(m);
            const CCode* code = event != nullptr ? event->m_code : nullptr;
            Debug_PutU32(reply, static_cast<uint32_t>(timeline->GetMomentTime(m)));
            // A moment without code keeps its time and sends index -1 with handle 0; here the
            // handle is always present.
            Debug_PutU32(reply, static_cast<uint32_t>(code != nullptr ? code->m_codeIndex : -1));
            Debug_PutU64(reply, HandleOf(code));
            moments.Add();
        }
        moments.Close();
    }
}

} // namespace

// The reply must be empty on entry, because the size is taken from the final position and patched
// at a fixed offset.
void Debug_WriteGameStructure(IBuffer* reply)
{
    Debug_PutU32(reply, DEBUG_MAGIC);
    // Holds the place of the packet size, at offset 4 just after the magic; the real value is
    // known only once every section is written.
    Debug_PutU32(reply, 0);
    Debug_PutU32(reply, 2);
    Debug_PutU32(reply, TAG_VERSION);
    Debug_PutU32(reply, 4);
    Debug_PutU32(reply, kPlatform);
    WriteCode(reply);
    WriteObjects(reply);
    WriteScripts(reply);
    WriteNames(reply);
    WriteRooms(reply);
    WriteTimelines(reply);
    const int32_t size = Debug_Position(reply);
    Debug_PatchU32(reply, 4, static_cast<uint32_t>(size));
    g_runnerConsole->Output("Debug_SendGameStructure: packet size %d\n", size);
}
