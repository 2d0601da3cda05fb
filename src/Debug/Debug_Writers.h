// What the debugger's replies say about the game: one value, the graphics
// state, the data-structure pools and windows of their elements, the
// packets sent while the interpreter is stopped or the game runs, and the
// editors through which the debugger changes single elements.
#pragma once

#include "Code/RValue.h"

#include <cstdint>

class CInstance;
class IBuffer;
class KWObjectBase;
struct VMState;

// Packet flag bits.
enum : uint32_t {
    DEBUG_FLAG_INSTANCES = 0x01,
    DEBUG_FLAG_GRAPHICS = 0x02,
    DEBUG_FLAG_SURFACES = 0x04,
    DEBUG_FLAG_GLOBALS = 0x08,
    DEBUG_FLAG_LOCALS = 0x10,
    DEBUG_FLAG_BUILTINS = 0x20,
    DEBUG_FLAG_CALL_STACK = 0x40,
};

constexpr uint32_t DEBUG_NO_STRUCTURE = 0xFFFFFFFFu;
constexpr int32_t DEBUG_WINDOW = 50; // elements a window sends at most

// The kind word, then the payload: reals and bools as f64, strings as text,
// arrays, pointers and objects as their 64-bit handle, int32 as s32, int64
// as u64. Arrays written are kept as issued handles (Debug_IssuedArray).
void Debug_WriteValue(const RValue& value, IBuffer* buffer);
void Debug_WriteGraphicsState(IBuffer* buffer, bool include);
// u32 0 when not included; else s32 the texture slots, and when there are
// any, s32 application_surface, u32 the number of surfaces and their ids.
void Debug_WriteSurfaces(IBuffer* buffer, bool include);
void Debug_WriteDSCounts(IBuffer* buffer);
// u32 total, u32 count; a negative start (made 0) sends everything when the
// total is at most 50, else nothing; otherwise total - start, at most 50.
int32_t Debug_WriteClampedCount(IBuffer* buffer, int32_t total, int32_t* start);
void GetDSList(IBuffer* buffer, int32_t index, int32_t start);
void GetDSStack(IBuffer* buffer, int32_t index, int32_t start);
void GetDSQueue(IBuffer* buffer, int32_t index, int32_t start);
void GetDSPriority(IBuffer* buffer, int32_t index, int32_t start);
void GetDSMap(IBuffer* buffer, int32_t index, int32_t start);
// One column of the grid, or (column < 0) all of them when it has at most
// 400 cells.
void GetDSGrid(IBuffer* buffer, int32_t index, int32_t column);

// The editors: false when the structure or the position does not exist.
bool SetDSList(int32_t index, int32_t position, const RValue& value);
bool SetDSStack(int32_t index, int32_t fromTop, const RValue& value);
bool SetDSQueue(int32_t index, int32_t fromHead, const RValue& value);
bool SetDSPriority(int32_t index, int32_t position, const RValue& value);
bool SetDSMap(int32_t index, int32_t entry, const RValue& value);
bool SetDSGrid(int32_t index, int32_t x, int32_t y, const RValue& value);

// The packets.
void Debug_WriteGameData(IBuffer* buffer, uint32_t flags);
void Debug_WriteGameDataRunning(IBuffer* buffer, uint32_t flags);
void Debug_WriteInstanceBuiltins(IBuffer* buffer, CInstance* instance);
void Debug_WriteObjectProperties(IBuffer* buffer, KWObjectBase* object, bool include);
void Debug_WriteInstanceList(IBuffer* buffer, bool include);
void Debug_WriteGlobals(IBuffer* buffer, bool include);

// Handles the debugger may name: arrays written in a reply (kept alive by a
// reference until the debugger leaves) and live script objects. Anything
// else is refused without being touched.
ArrayRecord* Debug_IssuedArray(uint64_t handle);
KWObjectBase* Debug_LiveObject(uint64_t handle);
void Debug_ForgetIssuedArrays();

// The memory the game uses on the C heap, less the debugger's own buffers.
uint32_t Debug_MemoryInUse();
