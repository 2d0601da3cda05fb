// Reading and writing machine-stack slots. Slots are packed at 4-byte steps,
// so values are moved with memcpy rather than through typed pointers.
#pragma once

#include "Code/RValue.h"

#include <cstdint>
#include <cstring>

namespace VMSlot {

template <class T>
inline T Get(const uint8_t* at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <class T>
inline void Put(uint8_t* at, const T& value)
{
    std::memcpy(at, &value, sizeof value);
}

// A value is read as its two 8-byte halves: values are mostly written that
// way (payload, then flags and kind), and one 16-byte read of two fresh
// 8-byte writes waits for both to reach the cache.
template <>
inline RValue Get<RValue>(const uint8_t* at)
{
    uint64_t payload, tag;
    std::memcpy(&payload, at, 8);
    std::memcpy(&tag, at + 8, 8);
    asm("" : "+r"(payload), "+r"(tag)); // kept as two loads
    RValue value;
    std::memcpy(&value, &payload, 8);
    std::memcpy(reinterpret_cast<uint8_t*>(&value) + 8, &tag, 8);
    return value;
}

// A copy of the value in a cell, read the same way.
inline RValue Load(const RValue& cell) { return Get<RValue>(reinterpret_cast<const uint8_t*>(&cell)); }

template <class T>
inline uint8_t* Push(uint8_t* top, const T& value)
{
    top -= sizeof(T);
    Put(top, value);
    return top;
}

// Pushes a real value.
inline uint8_t* PushReal(uint8_t* top, double d)
{
    RValue v;
    ValueMakeReal(v, d);
    return Push(top, v);
}

// A value that moves onto the stack holds no owner pointer into a temporary.
inline void DetachOwner(RValue& value, const RValue* temporary)
{
    if (ValueKind(value) == VALUE_ARRAY && value.pArray != nullptr && value.pArray->owner == temporary)
        value.pArray->owner = nullptr;
}

// Pushes a copy (strings and arrays gain a reference).
inline uint8_t* PushCopy(uint8_t* top, const RValue& source)
{
    RValue copy;
    ValueCopy(copy, source);
    DetachOwner(copy, &copy);
    return Push(top, copy);
}

// Releases the value in a stack slot and leaves it undefined (an array the
// slot owned has no owner afterwards).
inline void FreeValueAt(uint8_t* at)
{
    RValue value = Get<RValue>(at);
    DetachOwner(value, reinterpret_cast<const RValue*>(at));
    ValueFree(value);
    Put(at, value);
}

} // namespace VMSlot
