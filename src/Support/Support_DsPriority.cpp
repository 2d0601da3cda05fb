/*
 * Stores each element as a value and a priority at the same position of two parallel arrays. Add
 * appends to both, Best scans the priorities, Match scans the values, and removals fill the gap
 * with the last element, so every change must keep the two arrays in step. Comparisons use
 * g_DsPrecision, which means that nearly equal numbers can match.
 */
#include "Support/Support_DsPriority.h"

#include "Support/Support_DsValue.h"
#include "Support/Support_Stream.h"

CDS_Priority::~CDS_Priority() { Clear(); }

void CDS_Priority::Add(const RValue& value, const RValue& priority)
{
    if (m_count >= m_capacity) {
        // Copies first: either argument may lie in the arrays being grown.
        RValue v, p;
        ValueCopy(v, value);
        ValueCopy(p, priority);
        Reserve(m_count + 16);
        // A slot must give up what it holds before a value is moved in, since a move overwrites
        // it.
        ValueRelease(m_values[m_count]);
        ValueRelease(m_priorities[m_count]);
        DsSlots_MoveIn(m_values[m_count], v);
        DsSlots_MoveIn(m_priorities[m_count], p);
    } else {
        ValueAssign(m_values[m_count], value);
        ValueAssign(m_priorities[m_count], priority);
    }
    ++m_count;
}

void CDS_Priority::Reserve(int32_t n)
{
    DsSlots_Reserve(m_values, n);
    DsSlots_Reserve(m_priorities, n);
    m_capacity = n;
}

int32_t CDS_Priority::Match(const RValue& value) const
{
    for (int32_t i = 0; i < m_count; ++i)
        if (ValueCompare(m_values[i], value, g_DsPrecision) == 0) return i;
    return -1;
}

int32_t CDS_Priority::Best(bool largest) const
{
    if (m_count == 0) return -1;
    int32_t best = 0;
    for (int32_t i = 1; i < m_count; ++i) {
        // The strict comparison keeps the earlier slot on a tie: priorities 5, 2, 2 give slot 1 as
        // smallest and slot 0 as largest. After a removal, slot order may differ from the order of
        // insertion.
        const int r = ValueCompare(m_priorities[i], m_priorities[best], g_DsPrecision);
        if (largest ? r > 0 : r < 0) best = i;
    }
    return best;
}

void CDS_Priority::ChangePriority(const RValue& value, const RValue& priority)
{
    const int32_t i = Match(value);
    if (i >= 0) ValueAssign(m_priorities[i], priority);
}

RValue* CDS_Priority::FindPriority(const RValue& value) const
{
    const int32_t i = Match(value);
    // Points into the array itself, so it must not be kept across an Add that grows the arrays or
    // a removal that moves elements.
    return i < 0 ? nullptr : &m_priorities[i];
}

RValue* CDS_Priority::FindMin() const
{
    const int32_t i = Best(false);
    return i < 0 ? nullptr : &m_values[i];
}

RValue* CDS_Priority::FindMax() const
{
    const int32_t i = Best(true);
    return i < 0 ? nullptr : &m_values[i];
}

void CDS_Priority::DeleteValue(const RValue& value)
{
    const int32_t i = Match(value);
    if (i < 0) return;
    const int32_t last = m_count - 1;
    // The last element is copied, not moved. Its old slot still owns its contents until a later
    // Add replaces them or Clear frees the block.
    ValueAssign(m_values[i], m_values[last]);
    ValueAssign(m_priorities[i], m_priorities[last]);
    --m_count;
}

void CDS_Priority::DeleteBest(RValue& result, bool largest)
{
    // Set first, so an empty queue yields real 0.
    ValueSetReal(result, 0.0);
    const int32_t best = Best(largest);
    if (best < 0) return;
    ValueAssign(result, m_values[best]);
    ValueRelease(m_values[best]);
    ValueRelease(m_priorities[best]);
    const int32_t last = m_count - 1;
    if (last != best) {
        // A raw copy that hands ownership over. With four elements and best at 1, slot 3 moves to
        // slot 1; slot 3 is then overwritten without a release, which would otherwise drop a value
        // slot 1 still uses.
        m_values[best] = m_values[last];
        m_priorities[best] = m_priorities[last];
    }
    // The vacated slots no longer own what they held.
    ValueMakeReal(m_values[last], 0.0);
    ValueMakeReal(m_priorities[last], 0.0);
    --m_count;
}

void CDS_Priority::DeleteMin(RValue& result) { DeleteBest(result, false); }

void CDS_Priority::DeleteMax(RValue& result) { DeleteBest(result, true); }

void CDS_Priority::Clear()
{
    DsSlots_FreeBlock(m_values);
    DsSlots_FreeBlock(m_priorities);
    m_count = 0;
    m_capacity = 0;
}

void CDS_Priority::Assign(const CDS_Priority* source)
{
    if (!DsAssign_Copies(*this, source)) return;
    Reserve(source->m_capacity);
    // Runs over the whole capacity, so slots beyond the count are copied as well.
    for (int32_t i = 0; i < m_capacity; ++i) {
        ValueAssign(m_values[i], source->m_values[i]);
        ValueAssign(m_priorities[i], source->m_priorities[i]);
    }
    m_count = source->m_count;
}

char* CDS_Priority::WriteText() const
{
    MemoryStream stream;
    DsText_Begin(stream, DS_TEXT_PRIORITY);
    stream.WriteInt32(m_count);
    // All priorities come before all values, and ReadText depends on that order.
    for (int32_t i = 0; i < m_count; ++i) WriteValue(stream, m_priorities[i]);
    for (int32_t i = 0; i < m_count; ++i) WriteValue(stream, m_values[i]);
    return DsText_End(stream);
}

bool CDS_Priority::ReadText(const char* text, bool legacy)
{
    MemoryStream stream;
    DsEncoding encoding;
    if (!DsText_Open(stream, text, DS_TEXT_PRIORITY, legacy, &encoding)) return false;
    const int32_t count = stream.ReadInt32();
    // Each element takes two values, hence the factor 2; the count is checked before any array is
    // read.
    if (!DsText_Fits(stream, count, 2 * DsText_MinValueBytes(encoding))) return false;
    RValue* priorities;
    RValue* values;
    if (!DsText_ReadValues(stream, encoding, count, &priorities)) return false;
    if (!DsText_ReadValues(stream, encoding, count, &values)) {
        // The priorities are still owned here and would leak. The queue itself changes only once
        // both arrays have been read.
        DsSlots_Release(priorities, count);
        DsSlots_Free(priorities);
        return false;
    }
    DsSlots_Adopt(m_priorities, priorities, count);
    DsSlots_Adopt(m_values, values, count);
    m_count = count;
    m_capacity = count;
    return true;
}
