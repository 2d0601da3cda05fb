// The stack data structure: values pushed and popped at the top.
#pragma once

#include "Code/RValue.h"
#include "Support/Support_DsValue.h"

#include <cstdint>

class CDS_Stack {
public:
    CDS_Stack() = default;
    ~CDS_Stack();
    CDS_Stack(const CDS_Stack&) = delete;
    CDS_Stack& operator=(const CDS_Stack&) = delete;

    void Push(const RValue& value);
    // The slot just left (its value stays there until a later push), or null.
    RValue* Pop();
    RValue* Top();
    bool Empty() const { return m_count == 0; }
    int32_t Size() const { return m_count; }
    int32_t Capacity() const { return m_capacity; }
    // Slots bottom first (the debugger and the collector read them).
    RValue* Slots() const { return m_block.slots; }
    void Clear();
    // Null clears.
    void Assign(const CDS_Stack* source);
    char* WriteText() const;
    bool ReadText(const char* text, bool legacy);

    // Visits the values the collector marks, bottom first.
    template <class Visit>
    void ForEachMarkSlot(Visit visit)
    {
        for (int32_t i = 0; i < m_count; ++i) visit(m_block[i]);
    }

private:
    int32_t m_count = 0;
    int32_t m_capacity = 0;
    DsSlotBlock m_block; // at least the capacity
};
