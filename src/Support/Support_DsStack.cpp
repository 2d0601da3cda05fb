/*
 * Keeps the stack in one block whose top is the slot below m_count. Pop only lowers the count, so
 * its pointer stays readable until a Push reuses the slot.
 */
#include "Support/Support_DsStack.h"

CDS_Stack::~CDS_Stack() { Clear(); }

void CDS_Stack::Push(const RValue& value)
{
    if (m_count >= m_capacity) m_capacity = m_count + 16;
    DsSlots_Append(m_block, m_capacity, m_count, value);
    ++m_count;
}

RValue* CDS_Stack::Pop()
{
    if (m_count == 0) return nullptr;
    return &m_block[--m_count];
}

RValue* CDS_Stack::Top() { return m_count == 0 ? nullptr : &m_block[m_count - 1]; }

void CDS_Stack::Clear()
{
    // Slots above the count may still hold popped values: all are released.
    DsSlots_FreeBlock(m_block);
    m_count = 0;
    m_capacity = 0;
}

void CDS_Stack::Assign(const CDS_Stack* source)
{
    if (!DsAssign_Copies(*this, source)) return;
    // Copies the whole capacity, popped leftovers included, whereas WriteText saves only the live
    // values.
    DsSlots_CopyFrom(m_block, source->m_block, source->m_capacity);
    m_capacity = source->m_capacity;
    m_count = source->m_count;
}

char* CDS_Stack::WriteText() const { return DsText_WriteSequence(DS_TEXT_STACK, m_block.slots, m_count); }

bool CDS_Stack::ReadText(const char* text, bool legacy)
{
    RValue* slots;
    int32_t count;
    if (!DsText_ReadSequence(text, DS_TEXT_STACK, legacy, &slots, &count)) return false;
    DsSlots_Adopt(m_block, slots, count);
    m_count = count;
    // No spare slots remain after a read: with 5 values, the next Push raises the capacity to 21.
    m_capacity = count;
    return true;
}
