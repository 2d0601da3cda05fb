// The named-value list: a hash list of values keyed by a variable id, a name
// or any value. It holds the named properties of script objects and the
// variables of holders without numbered slots. Nodes are recycled through
// one process-wide free list and never returned to the heap.
//
// The walking order is fixed by 64 buckets (hash AND 63): bucket by bucket,
// each bucket newest first. The storage behind that order grows with the
// list: a small list keeps its nodes on one chain already in walking order,
// so it costs its nodes and a few words; past SMALL_LIST_NODES it spreads
// them over 64 bucket chains, and past 64 it also keeps an index on the full
// hash, grown with the list, so that name and value lookups stay short
// however many entries it holds.
//
// A list may start from entries that many lists share (the internal
// properties every plain script object is made with): they read as its
// oldest entries, walked, counted, saved and looked up as if each list held
// its own copies. The first change through a mutable lookup that reaches
// them gives the list its own copies, in the same places, so a change never
// shows in another list.
#pragma once

#include "Code/RValue.h"
#include "Platform/Hash.h"

#include <cstdint>

class ISerialStream;

constexpr int VARIABLE_LIST_BUCKETS = 64;
// The most nodes a list keeps on its one chain before it spreads them over
// the buckets.
constexpr int32_t SMALL_LIST_NODES = 8;

struct VariableListNode {
    VariableListNode* next;      // the next node of its chain (or of the free list)
    VariableListNode* indexNext; // the next node of its index chain, in an indexed list
    RValue key;                  // int32 variable id, string name, or any value
    RValue value;
    int32_t hash; // id (AND 63) for ids, CRC32_String for names, ValueToHash for values
};

// Node makers: the free list first, refilled with a block of new nodes when
// empty. Values start as real 0.
VariableListNode* VariableListNode_AllocById(int32_t id);
VariableListNode* VariableListNode_AllocByName(const char* name);
// A name given as a string value: the key shares its text.
VariableListNode* VariableListNode_AllocByNameValue(const RValue& name);
VariableListNode* VariableListNode_AllocByValue(const RValue& key);
VariableListNode* VariableListNode_Copy(const VariableListNode* node);
// Releases key and value and puts the node on the free list.
void VariableListNode_Free(VariableListNode* node);

// A name whose hash is worked out when compiling: the names the object
// runtime looks up on every call. Its text then lies at a fixed address for
// the life of the process, which lookups use to know it again.
struct HashedName {
    const char* text;
    int32_t hash;
    bool fixedText = true;
    consteval explicit HashedName(const char* name) : text(name), hash(static_cast<int32_t>(CRC32_Constant(name))) {}
    // A name known only when running, hashed once for several lookups.
    static HashedName Of(const char* name)
    {
        HashedName hashed("");
        hashed.text = name;
        hashed.hash = static_cast<int32_t>(CRC32_String(name));
        hashed.fixedText = false;
        return hashed;
    }
};

class SharedVariableEntries;

class CVariableList {
public:
    CVariableList() = default;
    ~CVariableList();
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
    // An empty list starts from the shared entries (a list that holds any
    // entry is left as it is).
    void ShareEntries(SharedVariableEntries* shared);

    // Lookups for a change: a node they find is the list's own (a shared
    // one is copied first).
    // The node of a name, or a new one (value real 0) inserted for it;
    // `added` tells which.
    VariableListNode* FindOrAddName(const char* name, bool& added);
    VariableListNode* FindById(int32_t id);
    bool Exists(int32_t id) const { return PeekById(id) != nullptr; }
    // Only string keys match a name.
    VariableListNode* FindByName(const char* name);
    VariableListNode* FindByName(const HashedName& name);
    // Keys match when ValueCompare-equal (numbers within the math epsilon).
    VariableListNode* FindByValue(const RValue& key);

    // The same lookups for reading only: shared entries stay shared.
    const VariableListNode* PeekById(int32_t id) const;
    const VariableListNode* PeekByName(const char* name) const;
    const VariableListNode* PeekByName(const HashedName& name) const;
    const VariableListNode* PeekByValue(const RValue& key) const;

    // Element of variable `id`; a missing id gives real 0 and true, or with
    // the unset-read option 12345678.9 and false.
    bool Get(int32_t id, int32_t arrayIndex, RValue* out);
    void Set(int32_t id, int32_t arrayIndex, const RValue& value);
    // Removes one of the list's own nodes (a node of no list of this one's
    // is left alone).
    void Remove(VariableListNode* node);
    void Clear();
    // Clears, then copies every node of the source (each chain comes out reversed).
    void CopyFrom(const CVariableList& source);

    // Saved form: the count, then per node (walking order) the variable's
    // name and its value in the binary value form.
    void Serialise(ISerialStream* stream) const;
    // Clears, then reads the saved form; a name the game no longer has is
    // warned about and its value skipped. False when the data is damaged.
    bool Deserialise(ISerialStream* stream);

    int32_t Count() const;
    // The nodes the list has made itself, in no set order: for walks that
    // only need the values that hold something (the deferred names are all
    // undefined, the shared entries belong to their maker), such as the
    // collector's marking.
    template <class Visit>
    void ForEachMadeNode(Visit visit) const;
    int32_t MadeCount() const { return m_count; }
    // A small list's first node in walking order (null for an empty list or
    // one spread over the buckets).
    const VariableListNode* FirstOfChain() const { return m_first; }
    const SharedVariableEntries* Shared() const { return m_shared; }
    // False when no name of the list begins with a digit (so none is an
    // element index), the shared entries' names and deferred names counted.
    bool MayHoldIndexNames() const;

private:
    friend struct VariableListIterator;
    struct Spread;

    // A small list's nodes in walking order (null once spread).
    VariableListNode* m_first = nullptr;
    SharedVariableEntries* m_shared = nullptr;
    // Bucket chains and the index of a list past SMALL_LIST_NODES.
    Spread* m_spread = nullptr;
    // Index names not made yet (see DeferIndexNames).
    VariableListNode* m_deferredBefore = nullptr;
    int32_t m_deferredNames = 0;
    // The list's own nodes.
    int32_t m_count = 0;
    // Bit (hash AND 31) of every own node's hash: a lookup whose bit is
    // clear misses without a walk (a removal leaves its bit).
    uint32_t m_hashBits = 0;
    uint8_t m_deferredFlags = 0; // attribute flags (bits 0 to 3)
    // A name beginning with a digit was inserted since the list was cleared.
    bool m_digitNames = false;

    // Makes the deferred names' nodes; lists are changed through const
    // walks this way only.
    void MakeDeferredNames() const;
    // Gives the list its own copies of the shared entries.
    void CopySharedEntries();
    // A lookup (`find` on one list's own nodes) over the list's own nodes,
    // then the shared entries.
    template <class Find>
    const VariableListNode* Peek(Find find) const;
    // The same for a change: a shared entry found is copied first, and the
    // list's copy returned.
    template <class Find>
    VariableListNode* Own(Find find);

    VariableListNode* const* ChainOf(int32_t hash) const;
    // `fixedText`: the name's text lies at a fixed address for the life of
    // the process (see HashedName).
    VariableListNode* FindName(const char* name, int32_t hash, bool fixedText = false) const;
    VariableListNode* FindValue(const RValue& key, int32_t hash) const;
    VariableListNode* FindId(int32_t id) const;
    // The link that points at the node (null when it is not the list's).
    VariableListNode** LinkTo(const VariableListNode* node);
    void Unlink(VariableListNode** link);
    void SpreadOverBuckets();
    void LinkIntoIndex(VariableListNode* node);
    void UnlinkFromIndex(VariableListNode* node);
    void BuildIndex(uint32_t chains);
    void GrowIndex();
    void FreeOwnNodes();
    VariableListNode* const* IndexChain(int32_t hash) const;
    VariableListNode* const* BucketHeads() const;
};

// Entries many lists share (see ShareEntries): a list of their own that no
// one changes once they are shared, and the count of those that hold them.
class SharedVariableEntries {
public:
    CVariableList entries;
    // The number of the last collector pass that marked the entries' values.
    mutable int32_t markedPass = 0;

    // The maker's hold; the entries are freed when the last hold goes. They
    // start as copies of a model list's entries, in its walking order.
    static SharedVariableEntries* Make(const CVariableList* model = nullptr);
    void Hold() { ++m_holds; }
    void Drop();

private:
    SharedVariableEntries() = default;
    int32_t m_holds = 1;
};

// Walks the nodes of a list in walking order: bucket by bucket, each bucket
// newest first, the shared entries of a bucket after its own nodes.
struct VariableListIterator {
    explicit VariableListIterator(const CVariableList* list);
    // The next node, or null when the walk is over.
    const VariableListNode* Next();

private:
    // One list's own nodes in walking order.
    struct OwnWalk {
        const CVariableList* list = nullptr;
        VariableListNode* node = nullptr;
        int bucket = -1;
        VariableListNode* Next();
    };
    OwnWalk m_own, m_shared;
    VariableListNode* m_nextOwn = nullptr;
    VariableListNode* m_nextShared = nullptr;
    bool m_started = false;
    bool m_tookOwn = false; // the last node came from the list's own nodes
};

template <class Visit>
void CVariableList::ForEachMadeNode(Visit visit) const
{
    if (m_spread == nullptr) {
        for (VariableListNode* n = m_first; n != nullptr; n = n->next) visit(*n);
        return;
    }
    VariableListNode* const* heads = BucketHeads();
    for (int b = 0; b < VARIABLE_LIST_BUCKETS; ++b)
        for (VariableListNode* n = heads[b]; n != nullptr; n = n->next) visit(*n);
}
