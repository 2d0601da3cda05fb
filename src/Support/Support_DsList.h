// The list data structure: an ordered, growable sequence of values. An element
// may be marked as naming a nested map or list, which the list's clear destroys.
// Callers read elements through GetItem and change them only through the
// operations here (marks through Mark), so the list knows whether any slot
// holds a reference that its destruction must release.
//
// The elements live in one block with a gap in it: a deletion widens the gap
// where it happens instead of moving every later element, and a run of
// deletions (the oldest items, or items dying all along a list) moves each
// element at most once as the gap travels. Values move by memmove. The slots
// past the end keep what deletions and clears leave there (a set beyond the
// end shows them), in a stack of their own.
#pragma once

#include "Code/RValue.h"
#include "Support/Support_DsValue.h"

#include <cstdint>
#include <vector>

class CDS_List {
public:
    CDS_List() = default;
    ~CDS_List();
    CDS_List(const CDS_List&) = delete;
    CDS_List& operator=(const CDS_List&) = delete;

    void Add(const RValue& value)
    {
        Note(value);
        if (m_length >= m_capacity) // 16 more slots below 128, an eighth more from there on
            m_capacity = m_length + (m_capacity / 8 > 16 ? m_capacity / 8 : 16);
        if (!m_pastEnd.empty() || End() >= m_allocated) return AddSlow(value);
        ValueCopy(m_slots[End()], value);
        ++m_length;
    }
    // Nothing unless 0 <= position <= length.
    void Insert(int32_t position, const RValue& value);
    // Lengthens the list to hold the position when needed; `previous`, when
    // given, receives the element's former content. Nothing for a negative
    // position or one the list cannot reach.
    void Set(int32_t position, const RValue& value, RValue* previous = nullptr)
    {
        if (previous == nullptr && position >= 0 && position < m_length && !ValueNeedsRelease(value.kind)) {
            RValue& slot = m_slots[Physical(position)];
            if (!ValueNeedsRelease(slot.kind)) { // a number over a number: nothing to count or release
                Note(value);
                if (m_length >= m_capacity) m_capacity = m_length + 16;
                slot = value;
                return;
            }
        }
        SetSlow(position, value, previous);
    }
    // Nothing unless 0 <= position < length.
    void Replace(int32_t position, const RValue& value);
    void Delete(int32_t position);
    // First position equal within the precision, or -1.
    int32_t Find(const RValue& value) const;
    void Sort(bool ascending);
    void Shuffle();
    // Marks element `position` as naming a nested map or list; null outside.
    RValue* Mark(int32_t position, uint32_t mark);
    RValue* GetItem(int32_t position) const
    {
        return position < 0 || position >= m_length ? nullptr : &m_slots[Physical(position)];
    }
    int32_t Size() const { return m_length; }
    bool Empty() const { return m_length == 0; }
    int32_t Capacity() const { return m_capacity; }
    // Destroys the nested structures marked in the elements, then empties the
    // list; the storage stays.
    void Clear();
    // Null clears. Marks are copied with the elements.
    void Assign(const CDS_List* source);
    // True while Clear runs (nested destruction leaves such a list alone).
    bool IsClearing() const { return m_clearing; }
    char* WriteText();
    bool ReadText(const char* text, bool legacy);

    // Visits the values the collector marks: the elements, and the slots past
    // the end, which a set beyond the end makes elements again.
    template <class Visit>
    void ForEachMarkSlot(Visit visit)
    {
        for (int32_t i = 0; i < m_length; ++i) visit(m_slots[Physical(i)]);
        for (const RValue& kept : m_pastEnd) visit(kept);
    }

private:
    // Remembers that a value with a reference or a mark entered the slots.
    void Note(const RValue& value)
    {
        if (ValueNeedsRelease(value.kind) || (value.kind & (VALUE_MARK_MAP | VALUE_MARK_LIST))) m_holdsReferences = true;
    }
    // Where element `position` lies in the block.
    int64_t Physical(int32_t position) const
    {
        return position < m_gapStart ? position : int64_t(position) + m_gapLength;
    }
    // The block slot after the last element.
    int64_t End() const { return int64_t(m_length) + m_gapLength; }

    void AddSlow(const RValue& value);
    void SetSlow(int32_t position, const RValue& value, RValue* previous);
    // Room for `count` more slots after the last element: the gap closed when
    // it is a quarter of the block, the block grown otherwise.
    void MakeRoom(int64_t count);
    void MoveGapTo(int32_t position);
    void CloseGap();
    // Moves `count` slots within the block, keeping arrays owned by a slot
    // owned by the slot they move to.
    void MoveSlots(int64_t to, int64_t from, int64_t count);
    // Moves the first slot past the end (real 0 when none is kept) into
    // `to`, which holds nothing.
    void TakePastEnd(RValue& to);
    // The first slot past the end, released: the slot at the length is about
    // to be overwritten.
    void DropPastEnd();
    // A deletion or a clear leaves `value` in the first slot past the end.
    void PushPastEnd(const RValue& value);

    RValue* m_slots = nullptr;
    int64_t m_allocated = 0;
    int32_t m_length = 0;
    int32_t m_capacity = 0;
    int32_t m_gapStart = 0;  // elements before it lie in place
    int32_t m_gapLength = 0; // block slots skipped at the gap; 0 with no gap
    // The slots past the end, the first one last; slots past them hold real 0.
    std::vector<RValue> m_pastEnd;
    bool m_clearing = false;        // guards a list nested inside itself
    bool m_holdsReferences = false; // some slot may need a release or hold a mark
};
