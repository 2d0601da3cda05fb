/*
 * Keeps the values of the data structures in heap blocks and turns those values into hexadecimal
 * text and back. A block separates what is allocated from what is valid, and the growing, copying
 * and freeing functions all rely on slots below `valid` holding real values. Writing goes from
 * DsText_Begin through WriteValue to DsText_End. Reading goes from DsText_Open, which settles the
 * encoding, to ReadValue, with counts checked against the bytes left before memory is taken for
 * them. The field readers at the end serve an older map text and work on a plain character cursor
 * instead of a stream.
 */
#include "Support/Support_DsValue.h"

#include "Platform/Console.h"
#include "Platform/MemoryManager.h"
#include "Support/Support_Stream.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

double g_DsPrecision = 1e-08;

// A negative precision counts as its magnitude.
void Ds_SetPrecision(double precision) { g_DsPrecision = std::fabs(precision); }

// ---------------------------------------------------------------------------
// Slot storage. The blocks come straight from the C heap so that large ones
// grow in place instead of being copied at every step of their growth.

RValue* DsSlots_New(int64_t count)
{
    if (count <= 0) return nullptr;
    const uint64_t bytes = static_cast<uint64_t>(count) * sizeof(RValue);
    // Dividing the product back reveals a multiplication that wrapped past 64 bits; the true size
    // cannot be expressed then, so SIZE_MAX is reported.
    if (bytes / sizeof(RValue) != static_cast<uint64_t>(count)) MemoryManager_OutOfMemory(SIZE_MAX);
    // Zeroed memory is what makes every new slot a real 0, so a block can be released even when it
    // was only partly filled.
    auto* slots = static_cast<RValue*>(std::calloc(static_cast<size_t>(count), sizeof(RValue)));
    if (slots == nullptr) MemoryManager_OutOfMemory(bytes);
    return slots;
}

namespace {

// Get returns this by reference for unwritten slots, so it has to outlive the call.
const RValue kRealZero = {{0.0}, 0, VALUE_REAL};

// Changes the room only, never `valid`: the added slots hold garbage until the caller writes or
// clears them.
void Allocate(DsSlotBlock& block, int64_t needed)
{
    if (needed <= block.allocated) return;
    // With 100 slots allocated and 101 needed this takes max(101, 150) = 150; with 400 needed it
    // takes 400.
    const int64_t grown = std::max(needed, block.allocated + block.allocated / 2);
    const uint64_t bytes = static_cast<uint64_t>(grown) * sizeof(RValue);
    auto* slots = static_cast<RValue*>(std::realloc(block.slots, bytes));
    if (slots == nullptr) MemoryManager_OutOfMemory(bytes);
    block.slots = slots;
    block.allocated = grown;
}

} // namespace

// Only the upper bound is checked, so `i` must not be negative.
const RValue& DsSlotBlock::Get(int64_t i) const { return i < valid ? slots[i] : kRealZero; }

void DsSlots_Reserve(DsSlotBlock& block, int64_t needed)
{
    // The test is against `valid`, not `allocated`: a block can have the room and still hold
    // unwritten slots. With 3 valid, 8 allocated and 5 needed, nothing is reallocated but slots 3
    // and 4 are cleared.
    if (needed <= block.valid) return;
    Allocate(block, needed);
    // Must come before `valid` is raised, since releasing or assigning a valid slot reads its old
    // content.
    std::memset(static_cast<void*>(block.slots + block.valid), 0,
                static_cast<size_t>(needed - block.valid) * sizeof(RValue));
    block.valid = needed;
}

void DsSlots_AppendGrowing(DsSlotBlock& block, int64_t capacity, int64_t index, const RValue& value)
{
    // The copy is taken before the block grows, because realloc may move the block and leave
    // `value` pointing into freed memory.
    RValue kept;
    ValueCopy(kept, value);
    Allocate(block, capacity);
    // A slot below `valid` has an old value to release, while the slot at `valid` is raw memory
    // that must not be released. An index beyond `valid` would leave unwritten slots counted as
    // valid.
    if (index < block.valid)
        ValueRelease(block[index]);
    else
        block.valid = index + 1;
    DsSlots_MoveIn(block[index], kept);
}

void DsSlots_CopyFrom(DsSlotBlock& block, const DsSlotBlock& source, int64_t capacity)
{
    // Reserving first gives every target slot a proper value for ValueAssign to replace. Slots of
    // the block past `capacity` keep what they had.
    DsSlots_Reserve(block, capacity);
    for (int64_t i = 0; i < capacity; ++i) ValueAssign(block[i], source.Get(i));
}

void DsSlots_FreeBlock(DsSlotBlock& block)
{
    for (int64_t i = 0; i < block.valid; ++i) ValueRelease(block[i]);
    std::free(block.slots);
    // Back to the empty state, so freeing the block again does nothing and it can be filled anew.
    block = DsSlotBlock {};
}

void DsSlots_Adopt(DsSlotBlock& block, RValue* slots, int64_t count)
{
    // The old values go first. The new slots must come from the C heap, as DsSlots_New gives them,
    // because the block later passes them to realloc or free.
    DsSlots_FreeBlock(block);
    block.slots = slots;
    block.allocated = count;
    block.valid = count;
}

void DsSlots_MoveIn(RValue& slot, RValue& temporary)
{
    // A plain overwrite: whatever the slot held is not released, so it must hold nothing that
    // needs releasing.
    slot = temporary;
    // The owner is an address, so it has to follow the value to its new place. An array owned by
    // some other value keeps its owner.
    if (ValueKind(slot) == VALUE_ARRAY && slot.pArray && slot.pArray->owner == &temporary)
        slot.pArray->owner = &slot;
    ValueMakeUndefined(temporary);
}

void DsSlots_Free(RValue* slots) { std::free(slots); }

void DsSlots_Release(RValue* slots, int64_t count)
{
    // Only the values are let go; the memory stays until DsSlots_Free.
    for (int64_t i = 0; i < count; ++i) ValueFree(slots[i]);
}

// ---------------------------------------------------------------------------
// Value encodings.

void WriteValue(MemoryStream& stream, const RValue& value)
{
    stream.WriteInt32(static_cast<int32_t>(value.kind));
    switch (value.kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
        stream.WriteDouble(value.val);
        break;
    case VALUE_STRING:
        stream.WriteString(ValueStringText(value));
        break;
    // An array is its row count, then for each row a length and its elements, written recursively.
    // Rows of one and zero elements give 2, 1, the element, 0; a null array gives just 0.
    case VALUE_ARRAY: {
        const ArrayRecord* array = value.pArray;
        const int32_t rows = array ? array->rowCount : 0;
        stream.WriteInt32(rows);
        for (int32_t r = 0; r < rows; ++r) {
            const ArrayRow& row = array->rows[r];
            stream.WriteInt32(row.length);
            for (int32_t i = 0; i < row.length; ++i) WriteValue(stream, row.elements[i]);
        }
        break;
    }
    case VALUE_PTR:
        stream.WriteInt64(static_cast<int64_t>(reinterpret_cast<intptr_t>(value.ptr)));
        break;
    case VALUE_UNDEFINED:
        break;
    case VALUE_INT32:
        stream.WriteInt32(value.v32);
        break;
    case VALUE_INT64:
        stream.WriteInt64(value.v64);
        break;
    default:
        // The kind word is already in the stream and no payload follows. ReadValueAt consumes none
        // for a kind it does not know either, so the values after it stay aligned.
        g_runnerConsole->Output("Attempting to WriteValue for unsupported type %d\n", static_cast<int32_t>(value.kind));
        break;
    }
}

// Outside the legacy form a kind word alone can be a whole value, as for undefined, hence 4.
int64_t DsText_MinValueBytes(DsEncoding encoding)
{
    // Legacy values are a kind word, a double and a text length at least.
    return encoding == DsEncoding::Legacy ? 16 : 4;
}

// Reads one value; `depth` counts the arrays it lies in.
static bool ReadValueAt(RValue& value, MemoryStream& stream, DsEncoding encoding, int depth);

namespace {

void ReadText(RValue& value, MemoryStream& stream)
{
    char* text = stream.ReadString();
    ValueMakeString(value, text ? text : "");
    MemoryManager::Free(text);
}

bool ReadArray(RValue& value, MemoryStream& stream, DsEncoding encoding, int depth)
{
    const int32_t rows = stream.ReadInt32();
    const int64_t minBytes = DsText_MinValueBytes(encoding);
    // Each row needs at least its 4-byte length, so 100 bytes left can hold no more than 25 rows.
    // The depth limit bounds the recursion on nested arrays.
    if (depth >= VALUE_SERIAL_MAX_DEPTH || !DsText_Fits(stream, rows, 4)) return false;
    ArrayRecord* array = ArrayCreate(&value);
    // Attached before it is filled, so that when a later row fails the caller's ValueFree reaches
    // the part already built.
    value.pArray = array;
    if (rows == 0) return true;
    ArraySetRowCount(array, rows);
    for (int32_t r = 0; r < rows; ++r) {
        const int32_t length = stream.ReadInt32();
        if (!DsText_Fits(stream, length, minBytes)) return false;
        if (length == 0) continue;
        ArrayRow& row = ArrayRowAllocate(array, r, length);
        for (int32_t i = 0; i < length; ++i) {
            // ReadValueAt starts by freeing its target, so the element must hold a proper value
            // first.
            ValueMakeUndefined(row.elements[i]);
            if (!ReadValueAt(row.elements[i], stream, encoding, depth + 1)) return false;
        }
    }
    return true;
}

} // namespace

static bool ReadValueAt(RValue& value, MemoryStream& stream, DsEncoding encoding, int depth)
{
    ValueFree(value);
    const uint32_t kind = static_cast<uint32_t>(stream.ReadInt32());
    value.kind = kind;
    if (encoding == DsEncoding::Legacy) {
        // Both fields are present whatever the kind, so both are read to keep the stream in step.
        const double real = stream.ReadDouble();
        char* text = stream.ReadString();
        if (kind == VALUE_STRING) {
            ValueMakeString(value, text ? text : "");
        } else if (kind == VALUE_REAL) {
            value.val = real;
        } else {
            // Only reals and strings were ever written in this form.
            value.kind = VALUE_UNDEFINED;
        }
        MemoryManager::Free(text);
        return true;
    }
    switch (kind) {
    case VALUE_REAL:
        value.val = stream.ReadDouble();
        return true;
    case VALUE_STRING:
        ReadText(value, stream);
        return true;
    case VALUE_ARRAY:
        if (ReadArray(value, stream, encoding, depth)) return true;
        // Drops a partly read array, leaving the value undefined as ReadValue promises.
        ValueFree(value);
        return false;
    default:
        break;
    }
    // In this encoding only reals, strings and arrays carry a payload; reading one for another
    // kind would eat into the next value.
    if (encoding == DsEncoding::Older) {
        // The kind word stays with a zero payload, but never as a nested-structure
        // mark: a value read from a text names no map or list to destroy.
        value.kind &= ~(VALUE_MARK_MAP | VALUE_MARK_LIST);
        return true;
    }
    switch (kind) {
    case VALUE_BOOL:
        value.val = stream.ReadDouble();
        break;
    case VALUE_PTR:
        value.ptr = reinterpret_cast<void*>(static_cast<intptr_t>(stream.ReadInt64()));
        break;
    case VALUE_UNDEFINED:
        break;
    case VALUE_INT32:
        value.v32 = stream.ReadInt32();
        break;
    case VALUE_INT64:
        value.v64 = stream.ReadInt64();
        break;
    default:
        g_runnerConsole->Output("Attempting to ReadValue for unsupported type %d\n", static_cast<int32_t>(kind));
        // An unknown kind is not treated as damage: the value becomes undefined and reading goes
        // on.
        value.kind = VALUE_UNDEFINED;
        break;
    }
    return true;
}

bool ReadValue(RValue& value, MemoryStream& stream, DsEncoding encoding)
{
    return ReadValueAt(value, stream, encoding, 0);
}

// ---------------------------------------------------------------------------
// Text framing.

void DsText_Begin(MemoryStream& stream, int32_t identifier) { stream.WriteInt32(identifier); }

char* DsText_End(MemoryStream& stream)
{
    char* text = nullptr;
    stream.ToHex(&text);
    return text;
}

bool DsText_Open(MemoryStream& stream, const char* text, int32_t identifier, bool legacy, DsEncoding* encoding)
{
    stream.FromHex(text);
    const int32_t read = stream.ReadInt32();
    // A list text, for example, may start with 302 or 301. The legacy form is not told apart by
    // its identifier, so the caller's flag decides it. `encoding` is left unset on failure.
    if (read != identifier && read != identifier - 1) return false;
    if (legacy)
        *encoding = DsEncoding::Legacy;
    else
        *encoding = read == identifier ? DsEncoding::Current : DsEncoding::Older;
    return true;
}

bool DsText_Fits(const MemoryStream& stream, int64_t count, int64_t bytesEach)
{
    // Dividing what remains avoids the overflow that multiplying a huge count could cause.
    // `bytesEach` must not be 0.
    return count >= 0 && count <= stream.Remaining() / bytesEach;
}

bool DsText_ReadValues(MemoryStream& stream, DsEncoding encoding, int32_t count, RValue** slots)
{
    *slots = nullptr;
    if (!DsText_Fits(stream, count, DsText_MinValueBytes(encoding))) return false;
    // A count of 0 gives a null block, which is still a success.
    RValue* block = DsSlots_New(count);
    for (int32_t i = 0; i < count; ++i) {
        if (!ReadValue(block[i], stream, encoding)) {
            // The whole block can be released, because slots not yet reached are still real 0.
            DsSlots_Release(block, count);
            DsSlots_Free(block);
            return false;
        }
    }
    *slots = block;
    return true;
}

char* DsText_WriteSequence(int32_t identifier, const RValue* slots, int32_t count)
{
    MemoryStream stream;
    DsText_Begin(stream, identifier);
    stream.WriteInt32(count);
    // The slots are read directly, without the real 0 that Get supplies, so the caller must have
    // made the first `count` valid.
    for (int32_t i = 0; i < count; ++i) WriteValue(stream, slots[i]);
    return DsText_End(stream);
}

bool DsText_ReadSequence(const char* text, int32_t identifier, bool legacy, RValue** slots, int32_t* count)
{
    MemoryStream stream;
    DsEncoding encoding;
    *slots = nullptr;
    *count = 0;
    if (!DsText_Open(stream, text, identifier, legacy, &encoding)) return false;
    const int32_t read = stream.ReadInt32();
    if (!DsText_ReadValues(stream, encoding, read, slots)) return false;
    *count = read;
    return true;
}

// ---------------------------------------------------------------------------
// Older map text fields.

namespace {

bool IsSeparator(char c) { return c == ':' || c == ','; }

int HexValue(char c)
{
    // A character that is no hex digit counts as 0 and does not stop the field.
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

// The field's digits as bytes, first pair first; an odd last digit is dropped.
size_t FieldBytes(const char** cursor, unsigned char* out, size_t capacity)
{
    const char* p = *cursor;
    size_t n = 0;
    while (*p != '\0' && !IsSeparator(*p)) {
        // A lone last digit is stepped over, so "414:" gives the byte 0x41 and leaves the cursor
        // on the colon.
        if (p[1] == '\0' || IsSeparator(p[1])) {
            ++p;
            break;
        }
        // Bytes past the capacity are counted but not stored, so the cursor still reaches the
        // separator.
        if (n < capacity) out[n] = static_cast<unsigned char>(HexValue(p[0]) << 4 | HexValue(p[1]));
        ++n;
        p += 2;
    }
    *cursor = p;
    return n < capacity ? n : capacity;
}

size_t FieldLength(const char* p)
{
    size_t n = 0;
    while (p[n] != '\0' && !IsSeparator(p[n])) ++n;
    return n;
}

} // namespace

char* ReadLegacyHexText(const char** cursor)
{
    const size_t capacity = FieldLength(*cursor) / 2;
    // FieldBytes writes no terminator, so the extra byte has to come zeroed from the allocation.
    char* text = static_cast<char*>(MemoryManager::Alloc(capacity + 1, __FILE__, __LINE__, true));
    FieldBytes(cursor, reinterpret_cast<unsigned char*>(text), capacity);
    return text;
}

double ReadLegacyHexReal(const char** cursor)
{
    // Most significant byte first; digits beyond 16 are skipped.
    unsigned char bytes[8] = {};
    // A short field fills the high bytes and leaves the rest 0: "3FF0" reads as
    // 0x3FF0000000000000, which is 1.0.
    FieldBytes(cursor, bytes, sizeof bytes);
    uint64_t bits = 0;
    for (unsigned char b : bytes) bits = bits << 8 | b;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
