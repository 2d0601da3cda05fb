// The particle type and system tables: record pointers addressed by index,
// a null slot free for the next record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The record at the index, or null when the index names none.
template <class Record>
Record* ParticleSlot_Get(const std::vector<Record*>& table, int32_t index)
{
    if (index < 0 || size_t(index) >= table.size()) return nullptr;
    return table[size_t(index)];
}

// Puts the record in the first free slot (or a new one at the end); its index.
template <class Record>
int32_t ParticleSlot_Add(std::vector<Record*>& table, Record* record)
{
    size_t slot = 0;
    while (slot < table.size() && table[slot] != nullptr) ++slot;
    if (slot == table.size()) table.push_back(nullptr);
    table[slot] = record;
    return int32_t(slot);
}
