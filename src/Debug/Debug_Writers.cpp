/*
 * Turns live game state into the byte layout the debugger reads, and carries its edits back into
 * the data structures. Debug_WriteGameData and Debug_WriteGameDataRunning build whole packets by
 * calling section writers in a fixed order, with script values going through Debug_WriteValue. A
 * section left out by the flags still writes a marker word, so the reader keeps its place. The
 * GetDS functions send windows of a structure, and the SetDS functions use the same positions to
 * replace one element. Arrays written join s_issuedArrays, which holds a reference to each until
 * Debug_ForgetIssuedArrays runs.
 */
#include "Debug/Debug_Writers.h"

#include "Platform/Console.h"
#include "Code/Code_Main.h"
#include "Code/Code_Object.h"
#include "Code/Code_SlotMap.h"
#include "Code/Code_Variable.h"
#include "Code/Code_VariableList.h"
#include "Code/VM_Debug.h"
#include "Code/VM_Decode.h"
#include "Code/VM_Exec.h"
#include "Debug/Debug_Link.h"
#include "Debug/Debug_Wire.h"
#include "Graphics_API/Graphics_GPUState.h"
#include "Graphics_API/Graphics_Primitives.h"
#include "Graphics_API/Graphics_Surface.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Graphics_Transform.h"
#include "Object/Object_Instance.h"
#include "Room/Room_Main.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Main.h"
#include "Support/Support_DsPool.h"
#include "Variable/Variable_InstancePhysics.h"

#include <algorithm>
#include <malloc.h>
#include <unordered_set>

namespace {

// Added to a slot number so that the key alone tells where a variable lives: 200003 is local slot
// 3, 100003 is instance slot 3, and a global goes out with its bare slot number. The ranges stay
// apart only while slot numbers are below 100000.
constexpr int32_t kLocalsBase = 200000;
constexpr int32_t kInstanceBase = 100000;
constexpr int32_t kGridAllColumnsLimit = 400;
constexpr size_t kIssuedArrayLimit = 65536;

// Arrays whose handles went out in replies, each holding one reference.
std::unordered_set<ArrayRecord*> s_issuedArrays;

// Takes one reference the first time an array is written, so the address sent as its handle stays
// valid after the game lets go of the array. Writing it again adds nothing, which matches the
// single drop in Debug_ForgetIssuedArrays.
void IssueArray(ArrayRecord* array)
{
    if (array == nullptr || s_issuedArrays.count(array) != 0) return;
    // A full set is emptied whole rather than trimmed, so handles sent earlier, even in the reply
    // being built, are refused from then on unless their arrays are written again.
    if (s_issuedArrays.size() >= kIssuedArrayLimit) Debug_ForgetIssuedArrays();
    ++array->refCount;
    s_issuedArrays.insert(array);
}

bool IsSet(const RValue& value)
{
    return ValueKind(value) != VALUE_UNSET;
}

// Locals of the running routine of a state: slot i as (base + i).
void WriteLocalsOf(IBuffer* buffer, VMState* state, bool include)
{
    DebugCountedSection section(buffer);
    if (include && state != nullptr) {
        const KWObjectBase* locals = VM_FRAME_GET(state->framePointer, locals);
        // A routine may keep its locals on the VM stack with no locals object in the frame; the
        // view lets the loop below read both forms the same way.
        if (locals == nullptr && VM_FRAME_GET(state->framePointer, stackLocals) > 0) locals = VM_StackLocalsView(state);
        if (locals != nullptr && locals->m_slots != nullptr) {
            for (int32_t i = 0; i < locals->m_slotCount; ++i) {
                // Unset slots are skipped and not counted, so keys can have gaps: with slots 0 and
                // 2 set, the section holds count 2 and keys 200000 and 200002.
                if (!IsSet(locals->m_slots[i])) continue;
                Debug_PutS32(buffer, kLocalsBase + i);
                Debug_WriteValue(locals->m_slots[i], buffer);
                section.Add();
            }
        }
    }
    section.Close();
}

void WriteInstanceVariables(IBuffer* buffer, KWObjectBase* instance, bool include)
{
    DebugCountedSection section(buffer);
    if (include && instance != nullptr) {
        if (instance->m_slots != nullptr) {
            for (int32_t i = 0; i < instance->m_slotCount; ++i) {
                if (!IsSet(instance->m_slots[i])) continue;
                Debug_PutS32(buffer, kInstanceBase + i);
                Debug_WriteValue(instance->m_slots[i], buffer);
                section.Add();
            }
        } else if (const SparseSlotMap* map = instance->SparseMap()) {
            // Without a slot array the variables sit in a hash table, which is walked over its
            // whole capacity. Entries come out in table order, not slot order, so the key written
            // with each value is what identifies it.
            for (int32_t e = 0; e < map->capacity; ++e) {
                const SparseSlotEntry& entry = map->entries[e];
                if (entry.hash == 0 || entry.cell == nullptr || !IsSet(*entry.cell)) continue;
                Debug_PutS32(buffer, kInstanceBase + entry.key);
                Debug_WriteValue(*entry.cell, buffer);
                section.Add();
            }
        }
    }
    section.Close();
}

// Objects that are not instances have no id and give 0, as null does. The kind check has to come
// before the cast, which would otherwise read an `id` that is not there.
int32_t IdOf(const KWObjectBase* object)
{
    if (object == nullptr || !KWObjectBase_IsInstance(object)) return 0;
    return static_cast<const CInstance*>(object)->id;
}

// The call stack: the running call's arguments, then the frames from the
// current one towards the bottom.
void WriteCallStack(IBuffer* buffer, VMState* state, bool include)
{
    if (!include) {
        // Stands where the argument count would be, so a stack left out differs from a call with 0
        // arguments.
        Debug_PutU32(buffer, 0xFFFFFFFFu);
        return;
    }
    Debug_PutU32(buffer, static_cast<uint32_t>(g_argumentCount));
    for (int32_t i = 0; i < g_argumentCount; ++i) Debug_WriteValue(g_argumentBase[i], buffer);
    DebugCountedSection frames(buffer);
    const uint8_t* frame = state->framePointer;
    // Each frame describes its caller: code, return cursor, self, other and the offset to the
    // caller's own frame. The walk ends after callDepth steps or at the first frame without caller
    // code, whichever comes first; the section count holds the frames really written.
    for (int32_t depth = state->callDepth; depth > 0; --depth) {
        const CCode* caller = VM_FRAME_GET(frame, callerCode);
        if (caller == nullptr) break;
        const int32_t returnCursor = VM_FRAME_GET(frame, returnCursor);
        const VMBuffer* callerBuffer = caller->m_bytecode;
        Debug_PutU64(buffer, VM_BytecodeHandle(callerBuffer));
        // The cursor indexes the decoded instructions, so the `at` value of that entry is sent
        // instead of the cursor itself.
        Debug_PutU32(buffer, static_cast<uint32_t>(callerBuffer->decoded[returnCursor].at));
        Debug_PutU32(buffer, static_cast<uint32_t>(IdOf(VM_FRAME_GET(frame, callerSelf))));
        Debug_PutU32(buffer, static_cast<uint32_t>(IdOf(VM_FRAME_GET(frame, callerOther))));
        const uint8_t* callerFrame = frame + VM_FRAME_GET(frame, callerFrameOffset);
        const int32_t callerArguments = VM_FRAME_GET(callerFrame, argumentCount);
        // The caller's arguments lie above its own frame.
        const uint8_t* arguments = VM_FrameArguments(callerFrame);
        // The count must match the values that follow, since the reader has nothing else to find
        // the end of the arguments by. They lie 16 bytes apart, so argument 2 starts at byte 32.
        Debug_PutU32(buffer, static_cast<uint32_t>(callerArguments));
        for (int32_t i = 0; i < callerArguments; ++i)
            Debug_WriteValue(VMSlot::Get<RValue>(arguments + 16 * i), buffer);
        WriteLocalsOf(buffer, state, true);
        frames.Add();
        frame = callerFrame;
    }
    frames.Close();
}

// Gives null for a missing queue as well as for a bad position; Store turns that into false.
RValue* PriorityValue(CDS_Priority* priority, int32_t position)
{
    return priority != nullptr && position >= 0 && position < priority->Size() ? &priority->Values()[position]
                                                                               : nullptr;
}

// Finds an entry by its place in the ForEachEntry walk, the same order GetDSMap sends. Entry 0 of
// a window that began at 50 is therefore entry 50 here. The walk has no early stop and costs the
// full size of the map.
DsMapEntry* MapEntry(CDS_Map* map, int32_t entry)
{
    if (map == nullptr || entry < 0 || entry >= map->Size()) return nullptr;
    DsMapEntry* found = nullptr;
    int32_t n = 0;
    map->ForEachEntry([&](DsMapEntry& e) {
        if (n++ == entry) found = &e;
    });
    return found;
}

bool Store(RValue* slot, const RValue& value)
{
    if (slot == nullptr) return false;
    RValue copy;
    // The new value is copied before the old one is freed, because `value` could depend on what
    // the slot holds; freeing first might destroy it.
    ValueCopy(copy, value);
    ValueFree(*slot);
    *slot = copy;
    return true;
}

// The body's state as the phy_ variables read it: 18 items, zeros
// without a body.
void WritePhysics(IBuffer* buffer, CInstance* instance)
{
    using V = PhysicsVariable;
    // The order of this table is the order on the wire. Each item takes 4 bytes, as a 0 or 1 word
    // or as a float, so the block is 72 bytes with or without a body and the fields after it do
    // not move.
    static constexpr struct {
        V which;
        bool whole; // written as u32
    } kItems[] = {{V::Active, true},       {V::FixedRotation, true},   {V::AngularVelocity, false},
                  {V::LinearVelocityX, false}, {V::LinearVelocityY, false}, {V::SpeedX, false},
                  {V::SpeedY, false},      {V::PositionX, false},      {V::PositionY, false},
                  {V::Rotation, false},    {V::Bullet, true},          {V::ComX, false},
                  {V::ComY, false},        {V::Dynamic, true},         {V::Kinematic, true},
                  {V::Inertia, false},     {V::Mass, false},           {V::Sleeping, true}};
    for (const auto& item : kItems) {
        RValue value;
        ValueMakeReal(value, 0.0);
        if (instance->m_physicsBody != nullptr) {
            PhysicsVariable_Getter(item.which)(instance, ARRAY_INDEX_NONE, &value);
            // A getter may leave something other than a number; it is replaced by 0 so that
            // ValueToReal has a number to convert.
            if (!ValueIsNumber(value)) ValueSetReal(value, 0.0);
        }
        const double d = ValueToReal(value);
        ValueFree(value);
        if (item.whole) Debug_PutU32(buffer, d != 0.0 ? 1u : 0u);
        else Debug_PutF32(buffer, static_cast<float>(d));
    }
}

} // namespace

// The length word counts the closing zero: "abc" is sent as 4 and four bytes, and an empty text as
// 1 and a single zero.
void Debug_WriteString(IBuffer* buffer, const char* text)
{
    if (text == nullptr) text = "<null>";
    const auto length = static_cast<uint32_t>(std::strlen(text));
    Debug_PutU32(buffer, length + 1);
    Debug_PutBytes(buffer, text, static_cast<int32_t>(length + 1));
}

// The position moves past all the counted bytes, even those after the first zero: a count of 4
// with a, b, zero, x gives "ab" and leaves the reader behind the x. A request cut short gives an
// empty string.
std::string DebugReader::String()
{
    const uint32_t count = U32();
    std::string bytes;
    if (!Bytes(count, &bytes)) return {};
    const size_t end = bytes.find('\0');
    if (end != std::string::npos) bytes.resize(end);
    return bytes;
}

bool DebugReader::Bytes(size_t count, std::string* out)
{
    // Compared by subtraction because m_at never passes m_size, while m_at + count could wrap
    // around for a huge count. Once set, the failure stays, so a caller can read several items and
    // test Failed once at the end.
    if (m_failed || count > m_size - m_at) {
        m_failed = true;
        return false;
    }
    if (out != nullptr) out->assign(reinterpret_cast<const char*>(m_bytes + m_at), count);
    m_at += count;
    return true;
}

IBuffer* Debug_NewReplyBuffer()
{
    // Alignment 1 leaves no gaps between items; counted sections rely on this, as they note the
    // position before writing the count they patch later. The caller owns the buffer.
    return new IBuffer(DEBUG_REPLY_BUFFER_SIZE, BUFFER_GROW, 1);
}

void Debug_WriteValue(const RValue& value, IBuffer* buffer)
{
    Debug_PutU32(buffer, value.kind);
    // The kind word goes out whole, but its top four bits are masked off to choose the payload.
    // Kinds without a case send the kind word alone.
    switch (value.kind & 0x0FFFFFFF) {
    case VALUE_REAL:
    case VALUE_BOOL: Debug_PutF64(buffer, value.val); break;
    case VALUE_STRING:
        Debug_WriteString(buffer, value.pString != nullptr ? value.pString->text : nullptr);
        break;
    case VALUE_ARRAY:
        IssueArray(value.pArray);
        Debug_PutU64(buffer, reinterpret_cast<uintptr_t>(value.pArray));
        break;
    case VALUE_PTR:
    case VALUE_OBJECT: Debug_PutU64(buffer, reinterpret_cast<uintptr_t>(value.ptr)); break;
    case VALUE_INT32: Debug_PutS32(buffer, value.v32); break;
    case VALUE_INT64: Debug_PutU64(buffer, static_cast<uint64_t>(value.v64)); break;
    default: break;
    }
}

// The handle is only compared with the set and is not dereferenced until it is found there, so a
// stale or made-up number gives null.
ArrayRecord* Debug_IssuedArray(uint64_t handle)
{
    auto* array = reinterpret_cast<ArrayRecord*>(static_cast<uintptr_t>(handle));
    return s_issuedArrays.count(array) != 0 ? array : nullptr;
}

// Searches the script object registry for the address without reading through it. Null is refused
// first because an empty registry entry would otherwise match it. The cost grows with the
// registry's capacity.
KWObjectBase* Debug_LiveObject(uint64_t handle)
{
    auto* object = reinterpret_cast<KWObjectBase*>(static_cast<uintptr_t>(handle));
    if (object == nullptr) return nullptr;
    for (int32_t i = 0; i < g_scriptObjectRegistry.capacity; ++i)
        if (g_scriptObjectRegistry.entries[i] == object) return object;
    return nullptr;
}

void Debug_ForgetIssuedArrays()
{
    std::unordered_set<ArrayRecord*> held;
    // The set is emptied before the references are dropped, so no handle still listed there can
    // name an array that is being released.
    held.swap(s_issuedArrays);
    for (ArrayRecord* array : held) ArrayRecordDrop(array, nullptr);
}

void Debug_WriteGraphicsState(IBuffer* buffer, bool include)
{
    if (!include) {
        Debug_PutU32(buffer, 0);
        return;
    }
    // The number of words that follow: 35 render states, then colour, alpha and the 3D mode. It
    // has to change together with RENDER_STATE_COUNT or the words below.
    Debug_PutU32(buffer, 38);
    // The wanted values of render ids 1..35, each a 4-byte item.
    for (uint32_t id = 1; id < uint32_t(GPUState::RENDER_STATE_COUNT); ++id) {
        RValue value;
        ValueMakeReal(value, double(GPUState::GetRenderState(id)));
        buffer->Write(BUFFER_U32, &value);
    }
    Debug_PutU32(buffer, Draw_GetColour());
    // Alpha goes from 0..1 to 0..255 and is rounded to the nearest step: 0.5 gives 127.5 + 0.5 =
    // 128.
    Debug_PutU32(buffer, static_cast<uint32_t>(Draw_GetAlpha() * 255.0f + 0.5f));
    Debug_PutU32(buffer, g_transformState.mode3D ? 1u : 0u);
}

// The order of the six words is part of the layout. They have no flag of their own, so both
// packets carry them.
void Debug_WriteDSCounts(IBuffer* buffer)
{
    Debug_PutU32(buffer, static_cast<uint32_t>(g_DsListPool.used));
    Debug_PutU32(buffer, static_cast<uint32_t>(g_DsStackPool.used));
    Debug_PutU32(buffer, static_cast<uint32_t>(g_DsMapPool.used));
    Debug_PutU32(buffer, static_cast<uint32_t>(g_DsQueuePool.used));
    Debug_PutU32(buffer, static_cast<uint32_t>(g_DsPriorityPool.used));
    Debug_PutU32(buffer, static_cast<uint32_t>(g_DsGridPool.used));
}

// Changes a negative *start to 0, so callers can use it as an offset straight away. With a total
// of 70, start 0 gives 50, start 30 gives 40, start 80 gives 0 and start -1 gives 0; with a total
// of 50, start -1 gives all 50. The return value equals the count sent, and the caller must write
// exactly that many elements.
int32_t Debug_WriteClampedCount(IBuffer* buffer, int32_t total, int32_t* start)
{
    Debug_PutU32(buffer, static_cast<uint32_t>(total));
    int32_t count;
    if (*start < 0) {
        *start = 0;
        count = total <= DEBUG_WINDOW ? total : 0;
    } else {
        count = std::clamp(total - *start, 0, DEBUG_WINDOW);
    }
    Debug_PutU32(buffer, static_cast<uint32_t>(count));
    return count;
}

void GetDSList(IBuffer* buffer, int32_t index, int32_t start)
{
    CDS_List* list = g_DsListPool.Get(index);
    if (list == nullptr) return Debug_PutU32(buffer, DEBUG_NO_STRUCTURE);
    const int32_t count = Debug_WriteClampedCount(buffer, list->Size(), &start);
    for (int32_t i = 0; i < count; ++i) Debug_WriteValue(*list->GetItem(start + i), buffer);
}

void GetDSStack(IBuffer* buffer, int32_t index, int32_t start)
{
    CDS_Stack* stack = g_DsStackPool.Get(index);
    if (stack == nullptr) return Debug_PutU32(buffer, DEBUG_NO_STRUCTURE);
    const int32_t length = stack->Size();
    const int32_t count = Debug_WriteClampedCount(buffer, length, &start);
    // Position 0 is the top of the stack: with length 5 and start 1, the first value sent is slot
    // 3.
    for (int32_t i = 0; i < count; ++i) Debug_WriteValue(stack->Slots()[length - start - i - 1], buffer);
}

void GetDSQueue(IBuffer* buffer, int32_t index, int32_t start)
{
    CDS_Queue* queue = g_DsQueuePool.Get(index);
    if (queue == nullptr) return Debug_PutU32(buffer, DEBUG_NO_STRUCTURE);
    const int32_t count = Debug_WriteClampedCount(buffer, queue->Size(), &start);
    for (int32_t i = 0; i < count; ++i) Debug_WriteValue(queue->Slot(queue->HeadIndex() + start + i), buffer);
}

void GetDSPriority(IBuffer* buffer, int32_t index, int32_t start)
{
    CDS_Priority* priority = g_DsPriorityPool.Get(index);
    if (priority == nullptr) return Debug_PutU32(buffer, DEBUG_NO_STRUCTURE);
    const int32_t count = Debug_WriteClampedCount(buffer, priority->Size(), &start);
    for (int32_t i = 0; i < count; ++i) {
        Debug_WriteValue(priority->Values()[start + i], buffer);
        RValue p = priority->Priorities()[start + i];
        // Each value is followed by its priority as a bare f64 without a kind word; a priority
        // that is not a number is sent as 0.
        Debug_PutF64(buffer, ValueIsNumber(p) ? ValueToReal(p) : 0.0);
    }
}

void GetDSMap(IBuffer* buffer, int32_t index, int32_t start)
{
    CDS_Map* map = g_DsMapPool.Get(index);
    if (map == nullptr) return Debug_PutU32(buffer, DEBUG_NO_STRUCTURE);
    const int32_t size = map->Size();
    const int32_t count = Debug_WriteClampedCount(buffer, size, &start);
    int32_t n = 0, written = 0;
    map->ForEachEntry([&](const DsMapEntry& entry) {
        // Entries can only be reached by walking, so those before `start` are counted and passed
        // over, and those after the window are ignored.
        if (n++ < start || written >= count) return;
        Debug_WriteValue(entry.key, buffer);
        Debug_WriteValue(entry.value, buffer);
        ++written;
    });
    for (; written < count; ++written)
        g_runnerConsole->Output("GetDSMap ERROR: mapSize=%d startIndex=%d count=%d\n", size, start, count);
}

void GetDSGrid(IBuffer* buffer, int32_t index, int32_t column)
{
    CDS_Grid* grid = g_DsGridPool.Get(index);
    if (grid == nullptr) return Debug_PutU32(buffer, DEBUG_NO_STRUCTURE);
    const int32_t width = grid->Width(), height = grid->Height();
    Debug_PutU32(buffer, static_cast<uint32_t>(width));
    Debug_PutU32(buffer, static_cast<uint32_t>(height));
    int32_t first = 0, columns = 0;
    // All columns go out only for a small grid: 20 by 20 is 400 cells and is sent, 21 by 20 is 420
    // and gives 0 columns. The product is taken in 64 bits so that large sizes cannot overflow. A
    // column at or past the width also gives 0 columns.
    if (column < 0) columns = static_cast<int64_t>(width) * height <= kGridAllColumnsLimit ? width : 0;
    else if (column < width) first = column, columns = 1;
    Debug_PutU32(buffer, static_cast<uint32_t>(columns));
    // Cells go out column by column, top to bottom, so the reader needs the height sent above to
    // split them.
    for (int32_t x = first; x < first + columns; ++x)
        for (int32_t y = 0; y < height; ++y) Debug_WriteValue(grid->CellAt(x, y), buffer);
}

bool SetDSList(int32_t index, int32_t position, const RValue& value)
{
    CDS_List* list = g_DsListPool.Get(index);
    return list != nullptr && Store(list->GetItem(position), value);
}

// Counts from the top as GetDSStack does: in a stack of 5, fromTop 1 replaces slot 3.
bool SetDSStack(int32_t index, int32_t fromTop, const RValue& value)
{
    CDS_Stack* stack = g_DsStackPool.Get(index);
    if (stack == nullptr || fromTop < 0 || fromTop >= stack->Size()) return false;
    return Store(&stack->Slots()[stack->Size() - fromTop - 1], value);
}

bool SetDSQueue(int32_t index, int32_t fromHead, const RValue& value)
{
    CDS_Queue* queue = g_DsQueuePool.Get(index);
    if (queue == nullptr || fromHead < 0 || fromHead >= queue->Size()) return false;
    // Slot gives read-only access, so the const is cast away to replace the element in place. The
    // index is the one GetDSQueue reads for the same distance from the head.
    return Store(const_cast<RValue*>(&queue->Slot(queue->HeadIndex() + fromHead)), value);
}

bool SetDSPriority(int32_t index, int32_t position, const RValue& value)
{
    // Only the value is replaced; its priority stays as it was.
    return Store(PriorityValue(g_DsPriorityPool.Get(index), position), value);
}

bool SetDSMap(int32_t index, int32_t entry, const RValue& value)
{
    DsMapEntry* found = MapEntry(g_DsMapPool.Get(index), entry);
    // The key is left alone, so the edit cannot change where the entry belongs in the map.
    return found != nullptr && Store(&found->value, value);
}

bool SetDSGrid(int32_t index, int32_t x, int32_t y, const RValue& value)
{
    CDS_Grid* grid = g_DsGridPool.Get(index);
    // Cell gives null outside the grid. The test is made here so that the debugger hears of a bad
    // position.
    if (grid == nullptr || grid->Cell(x, y) == nullptr) return false;
    grid->SetCell(x, y, value);
    return true;
}

void Debug_WriteGlobals(IBuffer* buffer, bool include)
{
    DebugCountedSection section(buffer);
    KWObjectBase* global = g_globalObject;
    if (include && global != nullptr) {
        const int32_t count = Variable_GlobalCount();
        for (int32_t i = 0; i < count; ++i) {
            const RValue* cell = nullptr;
            // Globals lie in a slot array or in a sparse map, and a global can be counted without
            // having a slot yet. Such a cell is null and is skipped like an unset one.
            if (global->m_slots != nullptr) cell = i < global->m_slotCount ? &global->m_slots[i] : nullptr;
            else if (global->SparseMap() != nullptr) cell = global->SparseMap()->Find(i);
            if (cell == nullptr || !IsSet(*cell)) continue;
            Debug_PutS32(buffer, i);
            Debug_WriteValue(*cell, buffer);
            section.Add();
        }
    }
    section.Close();
}

void Debug_WriteInstanceList(IBuffer* buffer, bool include)
{
    DebugCountedSection section(buffer);
    // Outside a room the section is still written, with a count of 0.
    if (include && g_currentRoom.room != nullptr) {
        for (CInstance* in = g_currentRoom.room->m_active.head; in != nullptr; in = in->m_next) {
            Debug_PutU32(buffer, static_cast<uint32_t>(in->id));
            Debug_PutU32(buffer, static_cast<uint32_t>(in->object_index));
            section.Add();
        }
    }
    section.Close();
}

void Debug_WriteObjectProperties(IBuffer* buffer, KWObjectBase* object, bool include)
{
    DebugCountedSection section(buffer);
    if (include && object != nullptr && object->m_properties != nullptr) {
        VariableListIterator walk(object->m_properties);
        for (VariableListNode* node = walk.Next(); node != nullptr; node = walk.Next()) {
            if (!IsSet(node->value)) continue;
            // Keys always go out as text: a string key as it is, the number 7 as "7", and a key
            // that is neither as "0". The reader therefore cannot tell the number 7 from the
            // string "7".
            if (ValueKind(node->key) == VALUE_STRING) {
                Debug_WriteString(buffer, node->key.pString != nullptr ? node->key.pString->text : nullptr);
            } else {
                RValue key = node->key;
                const std::string name = std::to_string(ValueIsNumber(key) ? ValueToInt32(key) : 0);
                Debug_WriteString(buffer, name.c_str());
            }
            Debug_WriteValue(node->value, buffer);
            section.Add();
        }
    }
    section.Close();
}

// Writes the fields without names or tags, so the reader knows them by position alone; adding,
// removing or moving one shifts all that follow. Missing parts, such as a sprite or a body, are
// filled with zeros for the same reason.
void Debug_WriteInstanceBuiltins(IBuffer* buffer, CInstance* in)
{
    // The bounding box is worked out lazily, so a stale one is refreshed before its four sides are
    // written further down.
    if (in->m_bboxDirty && g_instanceHooks.computeBoundingBox != nullptr) g_instanceHooks.computeBoundingBox(in);
    // Taking int64_t lets signed and unsigned fields share one helper; -1 goes out as 0xFFFFFFFF,
    // the same bits an s32 would have.
    auto u32 = [buffer](int64_t v) { Debug_PutU32(buffer, static_cast<uint32_t>(v)); };
    auto f32 = [buffer](float v) { Debug_PutF32(buffer, v); };
    u32(in->id);
    u32(in->object_index);
    for (float v : {in->x, in->y, in->direction, in->friction, in->gravity, in->gravity_direction, in->hspeed,
                    in->vspeed, in->speed, in->xprevious, in->yprevious})
        f32(v);
    u32(in->sprite_index);
    f32(in->image_alpha);
    f32(in->image_angle);
    u32(in->image_blend);
    f32(in->image_index);
    u32(in->GetImageNumber());
    f32(in->image_speed);
    f32(in->image_xscale);
    f32(in->image_yscale);
    for (int32_t i = 0; i < INSTANCE_ALARM_COUNT; ++i) u32(in->alarm[i]);
    u32(in->path_index);
    f32(in->path_position);
    f32(in->path_positionprevious);
    u32(in->path_endaction);
    f32(in->path_scale);
    f32(in->path_speed);
    f32(in->path_orientation);
    f32(in->xstart);
    f32(in->ystart);
    u32(in->persistent);
    f32(in->depth);
    u32(in->visible);
    Debug_PutS32(buffer, in->mask_index);
    u32(in->solid);
    for (int32_t v : {in->bbox_top, in->bbox_bottom, in->bbox_left, in->bbox_right}) Debug_PutS32(buffer, v);
    const CSprite* sprite = Sprite_ByIndex(in->sprite_index);
    if (sprite != nullptr) {
        // Size and origin are sent as drawn: a sprite 32 wide at image_xscale 2 gives 64, and at
        // -1 gives -32.
        f32(static_cast<float>(sprite->m_width) * in->image_xscale);
        f32(static_cast<float>(sprite->m_height) * in->image_yscale);
        f32(static_cast<float>(sprite->m_xOrigin) * in->image_xscale);
        f32(static_cast<float>(sprite->m_yOrigin) * in->image_yscale);
    } else {
        for (int i = 0; i < 4; ++i) f32(0);
    }
    WritePhysics(buffer, in);
    u32(in->timeline_index);
    u32(in->timeline_running);
    f32(in->timeline_speed);
    f32(in->timeline_position);
    u32(in->timeline_loop);
    WriteInstanceVariables(buffer, in, true);
}

void Debug_WriteSurfaces(IBuffer* buffer, bool include)
{
    if (!include) {
        Debug_PutU32(buffer, 0);
        return;
    }
    const int32_t slots = Texture_SlotCount();
    Debug_PutS32(buffer, slots);
    // With no texture slots the section ends after this one word, which then looks the same as a
    // section left out.
    if (slots < 1) return;
    Debug_PutS32(buffer, g_applicationSurface.id);
    const std::vector<int32_t> ids = Surface_Ids();
    Debug_PutU32(buffer, static_cast<uint32_t>(ids.size()));
    for (const int32_t id : ids) Debug_PutU32(buffer, static_cast<uint32_t>(id));
}

// With code stopped in the interpreter, the packet opens with its position, self, other, locals,
// builtins and call stack. The sections after that are common to both cases. Flags combine by
// bits: 0x50 asks for locals (0x10) and the call stack (0x40).
void Debug_WriteGameData(IBuffer* buffer, uint32_t flags)
{
    VMState* state = g_vm.current;
    if (state != nullptr && state->code != nullptr) {
        Debug_PutU64(buffer, VM_BytecodeHandle(state->buffer));
        Debug_PutU32(buffer, static_cast<uint32_t>(state->currentInstruction));
        Debug_PutU32(buffer, static_cast<uint32_t>(IdOf(state->self)));
        Debug_PutU32(buffer, static_cast<uint32_t>(IdOf(state->other)));
        WriteLocalsOf(buffer, state, (flags & DEBUG_FLAG_LOCALS) != 0);
        // The flag alone is not enough: self may be an object that is not an instance, and the
        // cast below needs one. The word written next tells the reader whether the block follows.
        const bool builtins = (flags & DEBUG_FLAG_BUILTINS) != 0 && state->self != nullptr &&
                              KWObjectBase_IsInstance(state->self);
        Debug_PutU32(buffer, builtins ? 1u : 0u);
        if (builtins) Debug_WriteInstanceBuiltins(buffer, static_cast<CInstance*>(state->self));
        WriteCallStack(buffer, state, (flags & DEBUG_FLAG_CALL_STACK) != 0);
    } else {
        // Takes the place of the bytecode handle and tells the reader that none of the interpreter
        // fields follow.
        Debug_PutU64(buffer, UINT64_MAX);
    }
    Debug_WriteGlobals(buffer, (flags & DEBUG_FLAG_GLOBALS) != 0);
    Debug_WriteOutput(buffer);
    Debug_WriteDSCounts(buffer);
    Debug_WriteInstanceList(buffer, (flags & DEBUG_FLAG_INSTANCES) != 0);
    Debug_WriteGraphicsState(buffer, (flags & DEBUG_FLAG_GRAPHICS) != 0);
    Debug_WriteSurfaces(buffer, (flags & DEBUG_FLAG_SURFACES) != 0);
    Debug_WriteError(buffer);
}

// Sent while the game runs, so it has no interpreter fields and no marker for them. The reader
// must know which packet it asked for, as the two layouts differ from the first word.
void Debug_WriteGameDataRunning(IBuffer* buffer, uint32_t flags)
{
    Debug_WriteGlobals(buffer, (flags & DEBUG_FLAG_GLOBALS) != 0);
    Debug_WriteDSCounts(buffer);
    Debug_WriteInstanceList(buffer, (flags & DEBUG_FLAG_INSTANCES) != 0);
}

uint32_t Debug_MemoryInUse()
{
    const struct mallinfo2 info = mallinfo2();
    // glibc counts blocks it got through mmap apart from the rest of the heap, so both figures are
    // needed for large allocations to show.
    const int64_t heap = static_cast<int64_t>(info.uordblks) + static_cast<int64_t>(info.hblkhd);
    const int64_t used = heap - Debug_OwnBufferBytes();
    // Signed 64-bit arithmetic lets the difference fall below zero instead of wrapping; it is then
    // sent as 0, and anything above the 32-bit range as UINT32_MAX.
    return static_cast<uint32_t>(std::clamp<int64_t>(used, 0, UINT32_MAX));
}
