// The list data structure: an ordered, growable sequence of values. An element
// may be marked as naming a nested map or list, which the list's clear destroys.
// Callers read elements through GetItem and change them only through the
// operations here (marks through Mark), so the list knows whether any slot
// holds a reference that its destruction must release.
#pragma once

#include "Code/RValue.h"
#include "Support/Support_DsValue.h"

#include <cstdint>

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
        DsSlots_Append(m_block, m_capacity, m_length, value);
        ++m_length;
    }
    // Nothing unless 0 <= position <= length.
    void Insert(int32_t position, const RValue& value);
    // Lengthens the list to hold the position when needed; `previous`, when
    // given, receives the element's former content. Nothing for a negative
    // position or one the list cannot reach.
    void Set(int32_t position, const RValue& value, RValue* previous = nullptr);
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
        return position < 0 || position >= m_length ? nullptr : &m_block[position];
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
    char* WriteText() const;
    bool ReadText(const char* text, bool legacy);

    // Visits the elements the collector marks.
    template <class Visit>
    void ForEachMarkSlot(Visit visit)
    {
        for (int32_t i = 0; i < m_length; ++i) visit(m_block[i]);
    }

private:
    // Remembers that a value with a reference or a mark entered the slots.
    void Note(const RValue& value)
    {
        if (ValueNeedsRelease(value.kind) || (value.kind & (VALUE_MARK_MAP | VALUE_MARK_LIST))) m_holdsReferences = true;
    }

    int32_t m_length = 0;
    int32_t m_capacity = 0;
    DsSlotBlock m_block; // at least the capacity
    bool m_clearing = false;        // guards a list nested inside itself
    bool m_holdsReferences = false; // some slot may need a release or hold a mark
};
