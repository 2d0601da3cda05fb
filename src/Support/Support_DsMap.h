// The map data structure: script values keyed by script values. Entries are
// filed in a fixed number of buckets by the CRC-32 of their key and iterate
// bucket by bucket, each bucket in insertion order; an index over the full
// hash keeps lookups short however many entries a bucket holds.
#pragma once

#include "Code/RValue.h"
#include "Support/Support_DsMapStore.h"

#include <cstdint>

// The hash a key is filed under (CRC-32 of a string's text, of a number as a
// double, or of a reference's payload).
uint32_t DsMap_KeyHash(const RValue& key);

class CDS_Map {
public:
    static constexpr int32_t DEFAULT_BUCKETS = 4096;
    static constexpr int32_t MAX_BUCKETS = 1 << 24;

    // Bucket counts are kept between 1 and MAX_BUCKETS.
    explicit CDS_Map(int32_t bucketCount = DEFAULT_BUCKETS);
    ~CDS_Map();
    CDS_Map(const CDS_Map&) = delete;
    CDS_Map& operator=(const CDS_Map&) = delete;

    // The entry whose hash and key both match, or null.
    DsMapEntry* Find(const RValue& key) const;
    bool Exists(const RValue& key) const { return Find(key) != nullptr; }
    // False (map unchanged) when the key exists.
    bool Add(const RValue& key, const RValue& value);
    // A string key with a string value (text given) or a real value.
    bool AddPair(const char* key, double real, const char* text);
    // Replaces key and value of the matching entry, or appends a new one;
    // `previous`, when given, receives the former value (or the new one).
    void Set(const RValue& key, const RValue& value, RValue* previous = nullptr);
    // True when an existing key's value was replaced, false when added.
    bool Replace(const RValue& key, const RValue& value);
    // True when the matching entry was removed (nested structures stay).
    bool Delete(const RValue& key);
    int32_t Size() const { return m_count; }
    bool Empty() const { return m_count == 0; }
    uint32_t BucketCount() const { return m_mask + 1; }
    uint32_t BucketOf(uint32_t hash) const { return hash & m_mask; }

    DsMapEntry* FindFirst() const;
    DsMapEntry* FindLast() const;
    // The entry after / before the first entry whose key compares equal (no
    // hash used), or null.
    DsMapEntry* FindNext(const RValue& key) const;
    DsMapEntry* FindPrevious(const RValue& key) const;

    // Destroys the nested structures marked in the values, then removes every
    // entry; the buckets stay.
    void Clear();
    // Removes every entry, then copies the source's entries in its order.
    void Assign(const CDS_Map& source);
    // True while Clear runs (nested destruction leaves such a map alone).
    bool IsClearing() const { return m_clearing; }
    char* WriteText() const;
    // Removes every entry first; then reads the current text (401 or 402) or
    // the older map text.
    bool ReadText(const char* text, bool legacy);

    // Visits the entries in iteration order; the visitor must not change the map.
    template <class Visit>
    void ForEachEntry(Visit visit) const
    {
        for (uint32_t b = 0; b <= m_mask; ++b)
            for (DsMapNode* node = m_buckets[b].first; node; node = node->next) visit(node->entry);
    }
    // Visits key then value of every entry, in iteration order.
    template <class Visit>
    void ForEachMarkSlot(Visit visit) const
    {
        ForEachEntry([&](DsMapEntry& entry) {
            visit(entry.key);
            visit(entry.value);
        });
    }

private:
    struct Bucket {
        DsMapNode* first;
        DsMapNode* last;
    };

    DsMapNode* FindNode(const RValue& key, uint32_t hash) const;
    // Appends a new entry holding shared copies, without looking for the key.
    void AppendNew(const RValue& key, const RValue& value, uint32_t hash);
    void Unlink(DsMapNode* node);
    // Frees every entry, destroying no nested structure.
    void RemoveAll();
    void ReadOlderText(const char* text);

    Bucket* m_buckets = nullptr;
    uint32_t m_mask = 0;
    int32_t m_count = 0;
    DsMapIndex m_index;
    DsMapArena m_nodes;
    bool m_clearing = false; // guards a map nested inside itself
};

// A new map of the default size filled with n (key text, real, text or null)
// triples, stored in the lowest free map slot; returns its index.
int32_t CreateDsMap(int32_t n, ...);
