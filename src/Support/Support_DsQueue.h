// The queue data structure: values enqueued at the tail and dequeued at the
// head; the dequeued prefix is moved out once it grows past 16 slots and half
// the tail.
#pragma once

#include "Code/RValue.h"
#include "Support/Support_DsValue.h"

#include <cstdint>

class CDS_Queue {
public:
    CDS_Queue() = default;
    ~CDS_Queue();
    CDS_Queue(const CDS_Queue&) = delete;
    CDS_Queue& operator=(const CDS_Queue&) = delete;

    void Enqueue(const RValue& value);
    // The slot that was the head (its value stays in place), or null.
    RValue* Dequeue();
    RValue* Head();
    // The value enqueued last, or null.
    RValue* Tail();
    bool Empty() const { return m_head == m_tail; }
    int32_t Size() const { return m_tail - m_head; }
    int32_t HeadIndex() const { return m_head; }
    int32_t TailIndex() const { return m_tail; }
    int32_t Capacity() const { return m_capacity; }
    // Slot i of the capacity.
    const RValue& Slot(int32_t i) const { return m_block.Get(i); }
    void Clear();
    // Null clears.
    void Assign(const CDS_Queue* source);
    char* WriteText() const;
    bool ReadText(const char* text, bool legacy);

    // Visits every slot of the capacity, from slot 0 (those never written
    // hold real 0 and are passed over).
    template <class Visit>
    void ForEachMarkSlot(Visit visit)
    {
        for (int32_t i = 0; i < m_capacity && i < m_block.valid; ++i) visit(m_block[i]);
    }

private:
    int32_t m_tail = 0;
    int32_t m_head = 0;
    int32_t m_capacity = 0;
    DsSlotBlock m_block; // at least the capacity; a clear keeps it
};
