// The priority queue: values with script-value priorities, kept in insertion
// order and searched linearly for the smallest or largest priority.
#pragma once

#include "Code/RValue.h"
#include "Support/Support_DsValue.h"

#include <cstdint>

class CDS_Priority {
public:
    CDS_Priority() = default;
    ~CDS_Priority();
    CDS_Priority(const CDS_Priority&) = delete;
    CDS_Priority& operator=(const CDS_Priority&) = delete;

    void Add(const RValue& value, const RValue& priority);
    // The first element whose value matches gets the new priority.
    void ChangePriority(const RValue& value, const RValue& priority);
    // The priority of the first element whose value matches, or null.
    RValue* FindPriority(const RValue& value) const;
    // The value of the smallest / largest priority (the earliest on a tie), or null.
    RValue* FindMin() const;
    RValue* FindMax() const;
    // Removes the first element whose value matches; the last element takes its place.
    void DeleteValue(const RValue& value);
    // The result receives the value taken out, real 0 when empty.
    void DeleteMin(RValue& result);
    void DeleteMax(RValue& result);
    void Clear();
    // Null clears.
    void Assign(const CDS_Priority* source);
    int32_t Size() const { return m_count; }
    bool Empty() const { return m_count == 0; }
    int32_t Capacity() const { return m_capacity; }
    RValue* Values() const { return m_values.slots; }
    RValue* Priorities() const { return m_priorities.slots; }
    char* WriteText() const;
    bool ReadText(const char* text, bool legacy);

    // Visits every value slot of the capacity, then every priority slot.
    template <class Visit>
    void ForEachMarkSlot(Visit visit)
    {
        for (int32_t i = 0; i < m_capacity; ++i) visit(m_values[i]);
        for (int32_t i = 0; i < m_capacity; ++i) visit(m_priorities[i]);
    }

private:
    // Sets the capacity of both arrays, growing their blocks when smaller.
    void Reserve(int32_t n);
    int32_t Best(bool largest) const;
    int32_t Match(const RValue& value) const;
    void DeleteBest(RValue& result, bool largest);

    int32_t m_count = 0;
    int32_t m_capacity = 0; // both arrays always have this many slots
    DsSlotBlock m_values;
    DsSlotBlock m_priorities;
};
