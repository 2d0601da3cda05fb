#include "Support/Support_DsList.h"

#include "Base/Random.h"
#include "Platform/MemoryManager.h"
#include "Support/Support_DsPool.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

bool IsRealZero(const RValue& v) { return v.kind == VALUE_REAL && v.flags == 0 && v.v64 == 0; }

// An array owned by the slot it lay in at `was` is owned by `slot` now.
void KeepOwner(RValue& slot, uintptr_t was)
{
    if (ValueKind(slot) == VALUE_ARRAY && slot.pArray && reinterpret_cast<uintptr_t>(slot.pArray->owner) == was)
        slot.pArray->owner = &slot;
}

} // namespace

CDS_List::~CDS_List()
{
    if (!m_holdsReferences) { // nothing to release or destroy: a list of plain numbers
        std::free(m_slots);
        return;
    }
    m_clearing = true;
    // One pass: nested structures of the elements, then every slot's payload.
    for (int32_t i = 0; i < m_length; ++i) {
        RValue& slot = m_slots[Physical(i)];
        if (slot.kind & (VALUE_MARK_MAP | VALUE_MARK_LIST)) Ds_DestroyNested(slot);
        ValueRelease(slot);
    }
    for (RValue& slot : m_pastEnd) ValueRelease(slot);
    std::free(m_slots);
}

void CDS_List::MoveSlots(int64_t to, int64_t from, int64_t count)
{
    if (count <= 0) return;
    std::memmove(static_cast<void*>(m_slots + to), m_slots + from, static_cast<size_t>(count) * sizeof(RValue));
    if (!m_holdsReferences) return;
    // Walk against the move, so that an owner already moved on is never
    // taken for the old place of a slot still to be seen.
    const auto fix = [&](int64_t i) { KeepOwner(m_slots[to + i], reinterpret_cast<uintptr_t>(m_slots + from + i)); };
    if (to > from)
        for (int64_t i = count - 1; i >= 0; --i) fix(i);
    else
        for (int64_t i = 0; i < count; ++i) fix(i);
}

void CDS_List::MoveGapTo(int32_t position)
{
    if (m_gapLength == 0) {
        m_gapStart = position;
        return;
    }
    if (position < m_gapStart)
        MoveSlots(int64_t(position) + m_gapLength, position, m_gapStart - position);
    else
        MoveSlots(m_gapStart, int64_t(m_gapStart) + m_gapLength, position - m_gapStart);
    m_gapStart = position;
}

void CDS_List::CloseGap()
{
    MoveGapTo(m_length);
    m_gapLength = 0;
}

void CDS_List::MakeRoom(int64_t count)
{
    if (End() + count <= m_allocated) return;
    if (m_gapLength > 0 && m_gapLength >= m_allocated / 4) {
        CloseGap();
        if (End() + count <= m_allocated) return;
    }
    const int64_t needed = End() + count;
    const int64_t grown = std::min<int64_t>(std::max(needed, m_allocated + m_allocated / 2), INT32_MAX);
    const int64_t capacity = std::max(needed, grown);
    const uint64_t bytes = static_cast<uint64_t>(capacity) * sizeof(RValue);
    if (!m_holdsReferences) {
        auto* slots = static_cast<RValue*>(std::realloc(m_slots, bytes));
        if (slots == nullptr) MemoryManager_OutOfMemory(bytes);
        m_slots = slots;
    } else {
        // Arrays know the slot that owns them: the old block stays until
        // every owner has been moved to the new one.
        auto* slots = static_cast<RValue*>(std::malloc(bytes));
        if (slots == nullptr) MemoryManager_OutOfMemory(bytes);
        if (m_allocated > 0) std::memcpy(static_cast<void*>(slots), m_slots, size_t(m_allocated) * sizeof(RValue));
        for (int32_t i = 0; i < m_length; ++i) {
            const int64_t at = Physical(i);
            KeepOwner(slots[at], reinterpret_cast<uintptr_t>(m_slots + at));
        }
        std::free(m_slots);
        m_slots = slots;
    }
    m_allocated = capacity;
}

void CDS_List::TakePastEnd(RValue& to)
{
    if (m_pastEnd.empty()) {
        ValueMakeReal(to, 0.0);
        return;
    }
    DsSlots_MoveIn(to, m_pastEnd.back());
    m_pastEnd.pop_back();
}

void CDS_List::DropPastEnd()
{
    if (m_pastEnd.empty()) return;
    ValueRelease(m_pastEnd.back());
    m_pastEnd.pop_back();
}

void CDS_List::PushPastEnd(const RValue& value)
{
    if (m_pastEnd.empty() && IsRealZero(value)) return; // past the kept slots all are real 0
    m_pastEnd.push_back(value);
}

void CDS_List::AddSlow(const RValue& value)
{
    RValue kept; // the value may lie in the block
    ValueCopy(kept, value);
    DropPastEnd();
    MakeRoom(1);
    DsSlots_MoveIn(m_slots[End()], kept);
    ++m_length;
}

void CDS_List::Insert(int32_t position, const RValue& value)
{
    if (position < 0 || position > m_length) return;
    Note(value);
    RValue kept; // the value may lie in the block
    ValueCopy(kept, value);
    if (m_length >= m_capacity) m_capacity = m_length + 16;
    DropPastEnd();
    if (position < m_length && m_gapLength > 0) {
        MoveGapTo(position);
        DsSlots_MoveIn(m_slots[position], kept);
        ++m_gapStart;
        --m_gapLength;
    } else {
        MakeRoom(1);
        const int64_t at = Physical(position);
        MoveSlots(at + 1, at, End() - at);
        DsSlots_MoveIn(m_slots[at], kept);
    }
    ++m_length;
}

void CDS_List::SetSlow(int32_t position, const RValue& value, RValue* previous)
{
    // A position the 32-bit length cannot reach is ignored like a negative one.
    if (position < 0 || position > INT32_MAX - 17) return;
    Note(value);
    RValue kept; // the value may lie in the block
    ValueCopy(kept, value);
    if (position >= m_length) {
        // Slots between the old length and the position become elements as they are.
        MakeRoom(int64_t(position) + 1 - m_length);
        while (m_length <= position) {
            TakePastEnd(m_slots[End()]);
            ++m_length;
        }
    }
    if (m_length >= m_capacity) m_capacity = m_length + 16;
    RValue& slot = m_slots[Physical(position)];
    if (previous) ValueAssign(*previous, slot);
    ValueRelease(slot);
    DsSlots_MoveIn(slot, kept);
}

void CDS_List::Replace(int32_t position, const RValue& value)
{
    if (position < 0 || position >= m_length) return;
    Note(value);
    ValueAssign(m_slots[Physical(position)], value);
}

void CDS_List::Delete(int32_t position)
{
    if (position < 0 || position >= m_length) return;
    if (position == m_length - 1) {
        ValueRelease(m_slots[Physical(position)]);
    } else {
        MoveGapTo(position);
        ValueRelease(m_slots[int64_t(position) + m_gapLength]);
        ++m_gapLength;
    }
    --m_length;
    if (m_gapStart >= m_length) m_gapLength = 0; // the gap reached the end
    RValue zero;
    ValueMakeReal(zero, 0.0);
    PushPastEnd(zero);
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
        if (ValueCompare(m_slots[Physical(i)], value, g_DsPrecision) == 0) return i;
    return -1;
}

void CDS_List::Sort(bool ascending)
{
    CloseGap();
    // Insertion sort: stable when ascending, equal runs reversed when descending.
    for (int32_t k = 1; k < m_length; ++k) {
        for (int32_t j = k; j >= 1; --j) {
            const int r = ValueCompare(m_slots[j - 1], m_slots[j], g_DsPrecision);
            if ((r > 0) != ascending) break;
            std::swap(m_slots[j - 1], m_slots[j]);
        }
    }
}

void CDS_List::Shuffle()
{
    CloseGap();
    const int64_t n = m_length;
    for (int64_t step = 0; step < n * 8; ++step) {
        const int64_t i = Random_Int(n);
        const int64_t j = Random_Int(n);
        std::swap(m_slots[i], m_slots[j]);
    }
}

void CDS_List::Clear()
{
    if (m_clearing) return;
    m_clearing = true;
    for (int32_t i = 0; i < m_length; ++i) {
        RValue& slot = m_slots[Physical(i)];
        if (slot.kind & (VALUE_MARK_MAP | VALUE_MARK_LIST)) Ds_DestroyNested(slot);
    }
    for (int32_t i = 0; i < m_length; ++i) {
        RValue& slot = m_slots[Physical(i)];
        slot.kind &= 0x0000FFFFu;
        ValueFree(slot);
    }
    // The freed elements stay in front of the slots past the end, undefined.
    RValue undefined;
    ValueMakeUndefined(undefined);
    m_pastEnd.insert(m_pastEnd.end(), static_cast<size_t>(m_length), undefined);
    m_length = 0;
    m_gapStart = 0;
    m_gapLength = 0;
    m_clearing = false;
}

void CDS_List::Assign(const CDS_List* source)
{
    if (!DsAssign_Copies(*this, source)) return;
    // The copy covers the source's capacity; this list's slots from there on
    // stay as they are, behind it. The rest are released.
    const int64_t capacity = source->m_capacity;
    const int64_t kept = int64_t(m_length) + static_cast<int64_t>(m_pastEnd.size());
    std::vector<RValue> beyond; // from the capacity on, first slot first
    beyond.reserve(static_cast<size_t>(std::max<int64_t>(0, kept - capacity)));
    for (int64_t q = 0; q < kept; ++q) {
        RValue& slot = q < m_length ? m_slots[Physical(int32_t(q))] : m_pastEnd[m_pastEnd.size() - 1 - (q - m_length)];
        if (q < capacity) {
            ValueRelease(slot);
        } else {
            beyond.emplace_back();
            DsSlots_MoveIn(beyond.back(), slot);
        }
    }
    m_pastEnd.clear();
    m_length = 0;
    m_gapStart = 0;
    m_gapLength = 0;

    MakeRoom(source->m_length);
    for (int32_t i = 0; i < source->m_length; ++i) ValueCopy(m_slots[i], *source->GetItem(i));
    m_length = source->m_length;

    // Past the end: the source's slots up to its capacity, then those kept.
    const int64_t sourcePast = static_cast<int64_t>(source->m_pastEnd.size());
    const int64_t copied = beyond.empty() ? std::min(sourcePast, capacity - m_length) : capacity - m_length;
    const int64_t total = copied + static_cast<int64_t>(beyond.size());
    m_pastEnd.resize(static_cast<size_t>(total)); // real 0 each
    for (int64_t k = 0; k < copied && k < sourcePast; ++k)
        ValueCopy(m_pastEnd[static_cast<size_t>(total - 1 - k)], source->m_pastEnd[static_cast<size_t>(sourcePast - 1 - k)]);
    for (size_t k = 0; k < beyond.size(); ++k)
        DsSlots_MoveIn(m_pastEnd[static_cast<size_t>(total - 1 - copied) - k], beyond[k]);

    m_capacity = source->m_capacity;
    m_holdsReferences = m_holdsReferences || source->m_holdsReferences;
}

char* CDS_List::WriteText()
{
    CloseGap();
    return DsText_WriteSequence(DS_TEXT_LIST, m_slots, m_length);
}

bool CDS_List::ReadText(const char* text, bool legacy)
{
    RValue* slots;
    int32_t length;
    if (!DsText_ReadSequence(text, DS_TEXT_LIST, legacy, &slots, &length)) return false;
    Clear();
    for (RValue& slot : m_pastEnd) ValueRelease(slot);
    m_pastEnd.clear();
    std::free(m_slots);
    m_slots = slots;
    m_allocated = length;
    m_length = length;
    m_holdsReferences = true; // texts carry strings and arrays
    m_capacity = length;
    return true;
}
