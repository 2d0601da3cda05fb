/*
 * Keeps the live values in the slots from m_head up to, but not including, m_tail. Dequeue only
 * advances the head, so taken values remain in their slots, and are still visited by
 * ForEachMarkSlot, until something overwrites or releases them.
 */
#include "Support/Support_DsQueue.h"

#include "Support/Support_Stream.h"

// Clear would keep the block, so the destructor frees it directly.
CDS_Queue::~CDS_Queue() { DsSlots_FreeBlock(m_block); }

void CDS_Queue::Enqueue(const RValue& value)
{
    // Slots that a clear emptied are used again as they are.
    if (m_tail >= m_capacity) m_capacity = m_tail + 16;
    DsSlots_Append(m_block, m_capacity, m_tail, value);
    ++m_tail;
}

RValue* CDS_Queue::Dequeue()
{
    if (m_head == m_tail) return nullptr;
    const int32_t taken = m_head++;
    // With tail 33, the 17th Dequeue makes head 17, above both 16 and 33 / 2 = 16. Slots 17 to 32
    // are copied to 0 to 15, and the returned slot 16 is untouched: fewer values remain than were
    // taken, so the copy always ends below it.
    if (m_head > 16 && m_head > m_tail / 2) {
        const int32_t live = m_tail - m_head;
        for (int32_t i = 0; i < live; ++i) ValueAssign(m_block[i], m_block[m_head + i]);
        m_tail = live;
        m_head = 0;
    }
    return &m_block[taken];
}

RValue* CDS_Queue::Head() { return m_head == m_tail ? nullptr : &m_block[m_head]; }

RValue* CDS_Queue::Tail() { return m_head == m_tail ? nullptr : &m_block[m_tail - 1]; }

void CDS_Queue::Clear()
{
    m_head = 0;
    m_tail = 0;
    DsSlots_Reserve(m_block, m_capacity); // every slot of the capacity becomes undefined
    DsSlots_Release(m_block.slots, m_capacity);
    // Reset last, because both calls above need the old capacity.
    m_capacity = 0;
}

void CDS_Queue::Assign(const CDS_Queue* source)
{
    if (!DsAssign_Copies(*this, source)) return;
    DsSlots_CopyFrom(m_block, source->m_block, source->m_capacity);
    m_capacity = source->m_capacity;
    m_tail = source->m_tail;
    m_head = source->m_head;
}

char* CDS_Queue::WriteText() const
{
    MemoryStream stream;
    DsText_Begin(stream, DS_TEXT_QUEUE);
    stream.WriteInt32(m_tail);
    stream.WriteInt32(m_head);
    stream.WriteInt32(m_capacity);
    for (int32_t i = 0; i < m_capacity; ++i) WriteValue(stream, m_block.Get(i));
    return DsText_End(stream);
}

bool CDS_Queue::ReadText(const char* text, bool legacy)
{
    MemoryStream stream;
    DsEncoding encoding;
    if (!DsText_Open(stream, text, DS_TEXT_QUEUE, legacy, &encoding)) return false;
    const int32_t tail = stream.ReadInt32();
    const int32_t head = stream.ReadInt32();
    const int32_t capacity = stream.ReadInt32();
    // The live values must lie inside the slots read.
    if (head < 0 || head > tail || tail > capacity) return false;
    RValue* slots;
    if (!DsText_ReadValues(stream, encoding, capacity, &slots)) return false;
    DsSlots_Adopt(m_block, slots, capacity);
    m_capacity = capacity;
    m_tail = tail;
    m_head = head;
    return true;
}
