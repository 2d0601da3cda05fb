#include "Support/Support_DsList.h"

#include "Base/Random.h"
#include "Support/Support_DsPool.h"

#include <climits>
#include <cstdlib>
#include <utility>

CDS_List::~CDS_List()
{
    if (!m_holdsReferences) { // nothing to release or destroy: a list of plain numbers
        std::free(m_block.slots);
        return;
    }
    m_clearing = true;
    // One pass: nested structures of the elements, then every slot's payload.
    for (int64_t i = 0; i < m_block.valid; ++i) {
        RValue& slot = m_block[i];
        if (i < m_length && (slot.kind & (VALUE_MARK_MAP | VALUE_MARK_LIST))) Ds_DestroyNested(slot);
        ValueRelease(slot);
    }
    std::free(m_block.slots);
}

void CDS_List::Insert(int32_t position, const RValue& value)
{
    if (position < 0 || position > m_length) return;
    Note(value);
    RValue kept; // the value may lie in the block
    ValueCopy(kept, value);
    if (m_length >= m_capacity) m_capacity = m_length + 16;
    DsSlots_Reserve(m_block, m_length + 1);
    // The slot past the end may hold a value left by a deletion or a clear.
    ValueRelease(m_block[m_length]);
    for (int32_t i = m_length; i > position; --i) m_block[i] = m_block[i - 1];
    DsSlots_MoveIn(m_block[position], kept);
    ++m_length;
}

void CDS_List::Set(int32_t position, const RValue& value, RValue* previous)
{
    // A position the 32-bit length cannot reach is ignored like a negative one.
    if (position < 0 || position > INT32_MAX - 17) return;
    Note(value);
    if (position >= m_length) m_length = position + 1;
    if (m_length >= m_capacity) m_capacity = m_length + 16;
    RValue kept; // the value may lie in the block
    ValueCopy(kept, value);
    // Slots between the old length and the position become elements as they are.
    DsSlots_Reserve(m_block, m_length);
    if (previous) ValueAssign(*previous, m_block[position]);
    ValueRelease(m_block[position]);
    DsSlots_MoveIn(m_block[position], kept);
}

void CDS_List::Replace(int32_t position, const RValue& value)
{
    if (position < 0 || position >= m_length) return;
    Note(value);
    ValueAssign(m_block[position], value);
}

void CDS_List::Delete(int32_t position)
{
    if (position < 0 || position >= m_length) return;
    ValueRelease(m_block[position]);
    for (int32_t i = position; i + 1 < m_length; ++i) m_block[i] = m_block[i + 1];
    ValueMakeReal(m_block[m_length - 1], 0.0);
    --m_length;
}

RValue* CDS_List::Mark(int32_t position, uint32_t mark)
{
    RValue* element = GetItem(position);
    if (element) {
        element->kind |= mark;
        m_holdsReferences = true;
    }
    return element;
}

int32_t CDS_List::Find(const RValue& value) const
{
    for (int32_t i = 0; i < m_length; ++i)
        if (ValueCompare(m_block[i], value, g_DsPrecision) == 0) return i;
    return -1;
}

void CDS_List::Sort(bool ascending)
{
    // Insertion sort: stable when ascending, equal runs reversed when descending.
    for (int32_t k = 1; k < m_length; ++k) {
        for (int32_t j = k; j >= 1; --j) {
            const int r = ValueCompare(m_block[j - 1], m_block[j], g_DsPrecision);
            if ((r > 0) != ascending) break;
            std::swap(m_block[j - 1], m_block[j]);
        }
    }
}

void CDS_List::Shuffle()
{
    const int64_t n = m_length;
    for (int64_t step = 0; step < n * 8; ++step) {
        const int64_t i = Random_Int(n);
        const int64_t j = Random_Int(n);
        std::swap(m_block[i], m_block[j]);
    }
}

void CDS_List::Clear()
{
    if (m_clearing) return;
    m_clearing = true;
    for (int32_t i = 0; i < m_length; ++i)
        if (m_block[i].kind & (VALUE_MARK_MAP | VALUE_MARK_LIST)) Ds_DestroyNested(m_block[i]);
    for (int32_t i = 0; i < m_length; ++i) {
        m_block[i].kind &= 0x0000FFFFu;
        ValueFree(m_block[i]);
    }
    m_length = 0;
    m_clearing = false;
}

void CDS_List::Assign(const CDS_List* source)
{
    if (!DsAssign_Copies(*this, source)) return;
    DsSlots_CopyFrom(m_block, source->m_block, source->m_capacity);
    m_capacity = source->m_capacity;
    m_holdsReferences = m_holdsReferences || source->m_holdsReferences;
    m_length = source->m_length;
}

char* CDS_List::WriteText() const { return DsText_WriteSequence(DS_TEXT_LIST, m_block, m_length); }

bool CDS_List::ReadText(const char* text, bool legacy)
{
    RValue* slots;
    int32_t length;
    if (!DsText_ReadSequence(text, DS_TEXT_LIST, legacy, &slots, &length)) return false;
    Clear();
    DsSlots_Adopt(m_block, slots, length);
    m_length = length;
    m_holdsReferences = true; // texts carry strings and arrays
    m_capacity = length;
    return true;
}
