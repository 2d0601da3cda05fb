/*
 * Keeps one process-wide table from names to numbers, in which collisions are settled by walking
 * to the next slot. Insert lets an entry that is further from its home slot take the place of a
 * nearer one; Slot relies on that order to stop early, and Remove preserves it by shifting entries
 * back. The mask works only while the capacity is a power of two, which doubling from 128
 * maintains.
 */
#include "Sprite/Sprite_NameMap.h"

#include "Platform/Hash.h"

#include <cstring>
#include <utility>

namespace {

constexpr int32_t kStartCapacity = 128;

struct NameMapState {
    std::vector<SpriteNameMap::Entry> entries = std::vector<SpriteNameMap::Entry>(kStartCapacity);
    int32_t count = 0;
    uint32_t mask = kStartCapacity - 1;
    int32_t threshold = static_cast<int32_t>(float(kStartCapacity) * 0.8f);
};
NameMapState g_map;

// Steps from the hash's home slot to this one, across the end of the table too: with 128 slots,
// home 126 and slot 2 give 4.
uint32_t Distance(uint32_t slot, uint32_t hash)
{
    return (slot - (hash & g_map.mask)) & g_map.mask;
}

// The slot of the name, or -1.
int32_t Slot(const char* name)
{
    const uint32_t hash = SpriteNameMap::HashOf(name);
    uint32_t slot = hash & g_map.mask;
    for (uint32_t probe = 0;; ++probe, slot = (slot + 1) & g_map.mask) {
        const SpriteNameMap::Entry& e = g_map.entries[slot];
        // An entry nearer its home than the probe length ends the search, because Insert would
        // have displaced it for this name.
        if (e.hash == 0 || Distance(slot, e.hash) < probe) return -1;
        if (e.hash == hash && std::strcmp(e.name, name) == 0) return static_cast<int32_t>(slot);
        if (probe > g_map.mask) return -1;
    }
}

void Reserve(int32_t capacity)
{
    g_map.entries.assign(static_cast<size_t>(capacity), SpriteNameMap::Entry{nullptr, 0, 0});
    g_map.count = 0;
    g_map.mask = static_cast<uint32_t>(capacity - 1);
    g_map.threshold = static_cast<int32_t>(float(capacity) * 0.8f);
}

} // namespace

uint32_t SpriteNameMap::HashOf(const char* name)
{
    // 0 marks an empty entry, so a name hashing to 0 is kept under 1.
    const uint32_t hash = MurmurHash3_String(name) & 0x7FFFFFFFu;
    return hash != 0 ? hash : 1;
}

void SpriteNameMap::Init()
{
    Reserve(kStartCapacity);
}

void SpriteNameMap::Clear()
{
    Reserve(static_cast<int32_t>(g_map.entries.size()));
}

int32_t SpriteNameMap::Find(const char* name)
{
    if (name == nullptr) return -1;
    const int32_t slot = Slot(name);
    return slot < 0 ? -1 : g_map.entries[slot].number;
}

void SpriteNameMap::Insert(const char* name, int32_t number)
{
    // At 128 slots the threshold is 102, so the insert that finds 103 entries doubles the table
    // first.
    if (g_map.count > g_map.threshold) Grow();
    ++g_map.count;
    Entry carried{name, number, HashOf(name)};
    uint32_t slot = carried.hash & g_map.mask;
    for (uint32_t distance = 0;; slot = (slot + 1) & g_map.mask, ++distance) {
        Entry& e = g_map.entries[slot];
        if (e.hash == 0) {
            e = carried;
            return;
        }
        const uint32_t theirs = Distance(slot, e.hash);
        if (theirs < distance) {
            std::swap(e, carried);
            // The displaced entry travels on, counting from its own distance.
            distance = theirs;
        } else if (theirs == distance && e.hash == carried.hash && e.name == carried.name) {
            e = carried;
            --g_map.count;
            return;
        }
    }
}

void SpriteNameMap::Remove(const char* name)
{
    if (name == nullptr) return;
    int32_t found = Slot(name);
    if (found < 0) return;
    uint32_t slot = static_cast<uint32_t>(found);
    for (;;) {
        const uint32_t next = (slot + 1) & g_map.mask;
        const Entry& e = g_map.entries[next];
        // An empty slot or an entry at home ends the shift; moving the latter back would put it
        // before its home slot.
        if (e.hash == 0 || Distance(next, e.hash) == 0) break;
        g_map.entries[slot] = e;
        slot = next;
    }
    g_map.entries[slot] = Entry{nullptr, 0, 0};
    --g_map.count;
}

void SpriteNameMap::Grow()
{
    std::vector<Entry> old = std::move(g_map.entries);
    // Reserve zeroes the count, and the inserts below restore it.
    Reserve(static_cast<int32_t>(old.size() * 2));
    for (const Entry& e : old)
        if (e.hash != 0) Insert(e.name, e.number);
}

int32_t SpriteNameMap::Capacity()
{
    return static_cast<int32_t>(g_map.entries.size());
}

int32_t SpriteNameMap::Count()
{
    return g_map.count;
}
