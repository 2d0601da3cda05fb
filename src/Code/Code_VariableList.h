// The named-value list: a 64-bucket hash list of values keyed by a variable
// id, a name or any value. It holds the named properties of script objects and
// the variables of holders without numbered slots. Nodes are recycled through
// one process-wide free list and never returned to the heap.
//
// The 64 bucket chains fix the walking order (bucket by bucket, each chain
// newest first). A list that outgrows them also keeps an index on the full
// hash, grown with the list, so that name and value lookups stay short
// however many entries it holds; the walking order does not depend on it.
#pragma once

#include "Code/RValue.h"
#include "Platform/Hash.h"

#include <cstdint>

class ISerialStream;

constexpr int VARIABLE_LIST_BUCKETS = 64;

struct VariableListNode {
    VariableListNode* bucketNext;
    VariableListNode* bucketPrev;
    union {
        VariableListNode* freeNext;  // while on the free list
        VariableListNode* indexNext; // while in an indexed list
    };
    RValue key;   // int32 variable id, string name, or any value
    RValue value;
    int32_t hash; // id (AND 63) for ids, CRC32_String for names, ValueToHash for values
};

// Node makers: the free list first, refilled with a block of new nodes when
// empty. Values start as real 0.
VariableListNode* VariableListNode_AllocById(int32_t id);
VariableListNode* VariableListNode_AllocByName(const char* name);
VariableListNode* VariableListNode_AllocByValue(const RValue& key);
VariableListNode* VariableListNode_Copy(const VariableListNode* node);
// Releases key and value and puts the node on the free list.
void VariableListNode_Free(VariableListNode* node);

// A name whose hash is worked out when compiling: the names the object
// runtime looks up on every call.
struct HashedName {
    const char* text;
    int32_t hash;
    constexpr explicit HashedName(const char* name) : text(name), hash(static_cast<int32_t>(CRC32_Constant(name))) {}
};

class CVariableList {
public:
    CVariableList();
    virtual ~CVariableList();
    CVariableList(const CVariableList&) = delete;
    CVariableList& operator=(const CVariableList&) = delete;

    // Links a node at the head of its bucket (hash AND 63).
    void Insert(VariableListNode* node);
    // The list holds the names "0" .. count - 1 (each undefined, with the
    // given flags) as if they had been inserted in that order just before
    // `newest`, the node inserted last (null: at the end). Their nodes are
    // made only when the list is walked, changed or saved, or one of the
    // names is looked up; until then they cost nothing.
    void DeferIndexNames(int32_t count, uint32_t flags, VariableListNode* newest);
    // The name is one of the deferred names not made yet.
    bool IsDeferredName(const char* name) const;
    // The node of a name, or a new one (value real 0) inserted for it;
    // `added` tells which.
    VariableListNode* FindOrAddName(const char* name, bool& added);
    VariableListNode* FindById(int32_t id) const;
    bool Exists(int32_t id) const { return FindById(id) != nullptr; }
    // Only string keys match a name.
    VariableListNode* FindByName(const char* name) const;
    VariableListNode* FindByName(const HashedName& name) const;
    // Keys match when ValueCompare-equal (numbers within the math epsilon).
    VariableListNode* FindByValue(const RValue& key) const;

    // Element of variable `id`; a missing id gives real 0 and true, or with
    // the unset-read option 12345678.9 and false.
    bool Get(int32_t id, int32_t arrayIndex, RValue* out);
    void Set(int32_t id, int32_t arrayIndex, const RValue& value);
    void Remove(VariableListNode* node);
    void Clear();
    // Clears, then copies every node of the source (each chain comes out reversed).
    void CopyFrom(const CVariableList& source);

    // Saved form: the count, then per node (bucket order, chain order) the
    // variable's name and its value in the binary value form.
    void Serialise(ISerialStream* stream) const;
    // Clears, then reads the saved form; a name the game no longer has is
    // warned about and its value skipped. False when the data is damaged.
    bool Deserialise(ISerialStream* stream);

    int32_t Count() const { return m_count + m_deferredNames; }
    // The first node of bucket i (deferred names made first).
    VariableListNode* Bucket(int i) const;
    // The first node of bucket i among those made so far: for walks that
    // only need the values that hold something (the deferred names are all
    // undefined), such as the collector's marking.
    VariableListNode* MadeBucket(int i) const { return m_buckets[i]; }

private:
    VariableListNode* m_buckets[VARIABLE_LIST_BUCKETS];
    int32_t m_count;
    // Index chains by full hash (null while the list is small); their
    // number is a power of two, at least the count.
    VariableListNode** m_index = nullptr;
    uint32_t m_indexMask = 0;
    // Index names not made yet (see DeferIndexNames).
    int32_t m_deferredNames = 0;
    uint32_t m_deferredFlags = 0;
    VariableListNode* m_deferredBefore = nullptr;

    // Makes the deferred names' nodes; lists are changed through const
    // walks this way only.
    void MakeDeferredNames() const;

    VariableListNode* FindName(const char* name, int32_t hash) const;
    VariableListNode* const* IndexChain(int32_t hash) const;
    void LinkIntoIndex(VariableListNode* node);
    void UnlinkFromIndex(VariableListNode* node);
    void BuildIndex(uint32_t chains);
    void GrowIndex();
    void DropIndex();
};

// Walks the nodes of a list bucket by bucket, each chain in order.
struct VariableListIterator {
    const CVariableList* list;
    VariableListNode* node = nullptr;
    int bucket = -1;
    int endBucket = VARIABLE_LIST_BUCKETS;

    explicit VariableListIterator(const CVariableList* l) : list(l) {}
    // The next node, or null when the walk is over.
    VariableListNode* Next();
};
