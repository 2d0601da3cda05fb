// What every data structure shares: the value comparison and its precision, the slot storage, and the value encodings of the data-structure
// text (a hexadecimal image of a little-endian stream).
#pragma once

#include "Code/Code_ValueCompare.h"
#include "Code/RValue.h"

#include <cstdint>

class MemoryStream;

// The comparison precision of every data structure (1e-08 at start).
extern double g_DsPrecision;
void Ds_SetPrecision(double precision);

// ---------------------------------------------------------------------------
// Slot storage. Memory that cannot be had ends the program with the
// out-of-memory report.

// A new block of `count` slots, each real 0; freed with DsSlots_Free.
RValue* DsSlots_New(int64_t count);
void DsSlots_Free(RValue* slots);

// The slot storage of a sequence structure. Slots below `valid` hold values;
// the slots from `valid` on have never been written and count as real 0
// (they are filled in when something exposes them). The allocation grows by
// half again at least, so a capacity that grows in small steps reallocates
// rarely, and it never shrinks.
struct DsSlotBlock {
    RValue* slots = nullptr;
    int64_t allocated = 0;
    int64_t valid = 0;

    RValue& operator[](int64_t i) const { return slots[i]; }
    // Slot i, or a real 0 for one never written.
    const RValue& Get(int64_t i) const;
};
// Makes at least `needed` slots valid (new ones real 0).
void DsSlots_Reserve(DsSlotBlock& block, int64_t needed);
// Stores a shared copy of the value in slot `index` (at most `valid`), first
// making room for `capacity` slots; the value may itself lie in the block.
void DsSlots_AppendGrowing(DsSlotBlock& block, int64_t capacity, int64_t index, const RValue& value);
inline void DsSlots_Append(DsSlotBlock& block, int64_t capacity, int64_t index, const RValue& value)
{
    if (capacity > block.allocated) {
        DsSlots_AppendGrowing(block, capacity, index, value);
    } else if (index < block.valid) {
        ValueAssign(block[index], value);
    } else {
        ValueCopy(block[index], value); // a slot never written holds nothing to release
        block.valid = index + 1;
    }
}
// Makes `capacity` slots valid and gives each a shared copy of the same slot
// of the source (real 0 for one the source never wrote).
void DsSlots_CopyFrom(DsSlotBlock& block, const DsSlotBlock& source, int64_t capacity);
// Releases every valid slot and frees the storage.
void DsSlots_FreeBlock(DsSlotBlock& block);

// The start of a structure's Assign from a pointer: false when nothing is left
// to copy, because the source is the structure itself or null (which clears it).
template <class Structure>
bool DsAssign_Copies(Structure& target, const Structure* source)
{
    if (source == &target) return false;
    if (source == nullptr) {
        target.Clear();
        return false;
    }
    return true;
}
// Frees the storage and takes `count` slots made by DsText_ReadValues instead.
void DsSlots_Adopt(DsSlotBlock& block, RValue* slots, int64_t count);
// Moves a value held in a temporary into a slot that holds nothing, keeping
// an array's owner pointing at where the value now lives.
void DsSlots_MoveIn(RValue& slot, RValue& temporary);
// Releases `count` slots, each becoming undefined.
void DsSlots_Release(RValue* slots, int64_t count);

// ---------------------------------------------------------------------------
// The data-structure text.

// Identifiers written by each kind (the older identifier is one less).
enum : int32_t {
    DS_TEXT_STACK = 102,
    DS_TEXT_QUEUE = 202,
    DS_TEXT_LIST = 302,
    DS_TEXT_MAP = 402,
    DS_TEXT_PRIORITY = 502,
    DS_TEXT_GRID = 602,
};

enum class DsEncoding { Current, Older, Legacy };

// Appends a value: its whole kind word, then the payload of its kind.
void WriteValue(MemoryStream& stream, const RValue& value);
// Replaces the value by the next one in the stream. False when the stream is
// damaged (an array count larger than what remains, or nesting too deep); the
// value is then undefined.
bool ReadValue(RValue& value, MemoryStream& stream, DsEncoding encoding);
// The least number of bytes one value takes in an encoding.
int64_t DsText_MinValueBytes(DsEncoding encoding);

// Starts a text: a new stream holding the identifier.
void DsText_Begin(MemoryStream& stream, int32_t identifier);
// The stream's hexadecimal text, owned by the caller (memory manager).
char* DsText_End(MemoryStream& stream);
// Decodes a text into the stream and reads its identifier; true when the
// identifier is the kind's current or older one, with the encoding chosen.
bool DsText_Open(MemoryStream& stream, const char* text, int32_t identifier, bool legacy, DsEncoding* encoding);
// True when `count` items of at least `bytesEach` bytes fit in what remains.
bool DsText_Fits(const MemoryStream& stream, int64_t count, int64_t bytesEach);
// Reads `count` values into a new block of exactly that many slots; false
// (nothing allocated) when the count does not fit or a value is damaged.
bool DsText_ReadValues(MemoryStream& stream, DsEncoding encoding, int32_t count, RValue** slots);

// The text of a sequence structure: the identifier, the count, then the first
// `count` slots.
char* DsText_WriteSequence(int32_t identifier, const RValue* slots, int32_t count);
// Reads such a text into a new block of `*count` slots; false (nothing
// allocated) when the identifier is not the kind's or the text is damaged.
bool DsText_ReadSequence(const char* text, int32_t identifier, bool legacy, RValue** slots, int32_t* count);

// Field readers of the older map text: each reads up to the next ':' or ','
// (or the end) and leaves the cursor on that separator.
char* ReadLegacyHexText(const char** cursor); // new memory-manager text
double ReadLegacyHexReal(const char** cursor);
