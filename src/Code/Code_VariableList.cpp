#include "Code/Code_VariableList.h"

#include "Platform/Hash.h"
#include "Code/Code_ValueCompare.h"
#include "Option/Option_RunnerOptions.h"

#include "Host_Sanitizer.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Free nodes, linked through indexNext.
VariableListNode* g_nodeFreeList = nullptr;

constexpr double UNSET_READ_MARKER = 12345678.9;
// The comparison epsilon of keyed lookups (the math epsilon's start value).
constexpr double KEY_EPSILON = 1e-10;
// A list gets its index once it holds more entries than buckets.
constexpr int32_t INDEX_THRESHOLD = VARIABLE_LIST_BUCKETS;

int BucketOf(int32_t hash)
{
    return hash & (VARIABLE_LIST_BUCKETS - 1);
}

uint32_t HashBit(int32_t hash)
{
    return 1u << (hash & 31);
}

bool BeginsWithDigit(const RValue& key)
{
    const char* text = ValueKind(key) == VALUE_STRING && key.pString != nullptr ? key.pString->text : nullptr;
    return text != nullptr && text[0] >= '0' && text[0] <= '9';
}

uint32_t IndexSlot(int32_t hash, uint32_t mask)
{
    // Spreads id hashes (0 to 63) and value hashes over the index.
    const uint32_t mixed = static_cast<uint32_t>(hash) * 0x9E3779B1u;
    return (mixed ^ (mixed >> 15)) & mask;
}

// `known` (when not null) is a record whose text is the name: a key that
// shares it matches without comparing texts.
[[gnu::always_inline]] inline bool NameMatches(const VariableListNode* n, const char* name, int32_t hash, const StringRecord* known)
{
    if (n->hash != hash || ValueKind(n->key) != VALUE_STRING || n->key.pString == nullptr) return false;
    if (n->key.pString == known) return true;
    const char* text = n->key.pString->text;
    return text == name || (text != nullptr && std::strcmp(text, name) == 0);
}

// Nodes come from the heap in blocks of this many, kept for the process's
// life (this list is never destroyed): the leak scan finds each block here,
// however much of it is poisoned.
constexpr int NODE_BLOCK = 256;
auto* const g_nodeBlocks = new std::vector<VariableListNode*>;

// A node on the free list is poisoned in the checked build, so a read through
// a pointer kept past the node's removal is a sanitizer report. Elsewhere a
// walk that stands on a node just removed finds its chain ended, not the
// free list.
void PutOnFreeList(VariableListNode* node)
{
    node->next = nullptr;
    node->indexNext = g_nodeFreeList;
    g_nodeFreeList = node;
    Host_PoisonMemory(node, sizeof *node);
}

// Puts a block of new nodes on the free list, lowest address first out, so
// that a list filled in one go lies together in memory.
void AddNodeBlock()
{
    auto* block = new VariableListNode[NODE_BLOCK];
    g_nodeBlocks->push_back(block);
    for (int i = NODE_BLOCK - 1; i >= 0; --i) PutOnFreeList(&block[i]);
}

VariableListNode* TakeNode()
{
    if (g_nodeFreeList == nullptr) AddNodeBlock();
    VariableListNode* node = g_nodeFreeList;
    Host_UnpoisonMemory(node, sizeof *node);
    g_nodeFreeList = node->indexNext;
    node->next = nullptr;
    node->indexNext = nullptr;
    ValueMakeReal(node->value, 0.0);
    return node;
}

// The text records of names, one per name held by a small cache: the names
// of a program's properties are few, and the nodes that carry one share its
// record instead of each copying the text.
constexpr uint32_t NAME_CACHE_SIZE = 1024;
// Longer names get a record of their own.
constexpr size_t NAME_CACHE_LONGEST = 64;
StringRecord* g_nameCache[NAME_CACHE_SIZE] = {};
// Per cache slot, a name text at a fixed address (see HashedName) found
// equal to the slot's record: a lookup of that text knows the nodes that
// share the record by its address, without comparing texts.
const char* g_fixedTexts[NAME_CACHE_SIZE] = {};

uint32_t NameCacheSlot(int32_t hash)
{
    return static_cast<uint32_t>(hash) & (NAME_CACHE_SIZE - 1);
}

// A record of the name with a reference for the caller.
StringRecord* NameRecord(const char* name, int32_t hash)
{
    if (StringLengthBounded(name, NAME_CACHE_LONGEST + 1) > NAME_CACHE_LONGEST) return StringRecordFromText(name);
    const uint32_t slot = NameCacheSlot(hash);
    StringRecord*& cached = g_nameCache[slot];
    if (cached == nullptr || cached->text == nullptr || std::strcmp(cached->text, name) != 0) {
        if (cached != nullptr) StringRecordDrop(cached);
        cached = StringRecordFromText(name);
        g_fixedTexts[slot] = nullptr;
    }
    ++cached->refCount;
    return cached;
}

} // namespace

VariableListNode* VariableListNode_AllocById(int32_t id)
{
    VariableListNode* node = TakeNode();
    ValueMakeInt32(node->key, id);
    node->hash = id & (VARIABLE_LIST_BUCKETS - 1);
    return node;
}

VariableListNode* VariableListNode_AllocByName(const char* name)
{
    VariableListNode* node = TakeNode();
    node->hash = static_cast<int32_t>(CRC32_String(name));
    node->key.v64 = 0;
    node->key.pString = NameRecord(name, node->hash);
    node->key.flags = 0;
    node->key.kind = VALUE_STRING;
    return node;
}

VariableListNode* VariableListNode_AllocByNameValue(const RValue& name)
{
    VariableListNode* node = TakeNode();
    ValueCopy(node->key, name);
    const char* text = ValueStringText(name);
    node->hash = static_cast<int32_t>(CRC32_String(text != nullptr ? text : ""));
    return node;
}

VariableListNode* VariableListNode_AllocByValue(const RValue& key)
{
    VariableListNode* node = TakeNode();
    ValueCopy(node->key, key);
    node->hash = static_cast<int32_t>(ValueToHash(node->key));
    return node;
}

VariableListNode* VariableListNode_Copy(const VariableListNode* source)
{
    VariableListNode* node = TakeNode();
    ValueCopy(node->key, source->key);
    ValueCopy(node->value, source->value);
    node->hash = source->hash;
    return node;
}

void VariableListNode_Free(VariableListNode* node)
{
    ValueFree(node->key);
    ValueFree(node->value);
    PutOnFreeList(node);
}

// ---------------------------------------------------------------------------
// Shared entries

SharedVariableEntries* SharedVariableEntries::Make(const CVariableList* model)
{
    auto* shared = new SharedVariableEntries;
    // Inserted last first, each copy heads its bucket ahead of those after it.
    std::vector<const VariableListNode*> walked;
    VariableListIterator walk(model);
    while (const VariableListNode* node = walk.Next()) walked.push_back(node);
    for (auto node = walked.rbegin(); node != walked.rend(); ++node) shared->entries.Insert(VariableListNode_Copy(*node));
    return shared;
}

void SharedVariableEntries::Drop()
{
    if (--m_holds == 0) delete this;
}

// ---------------------------------------------------------------------------
// The list

struct CVariableList::Spread {
    VariableListNode* heads[VARIABLE_LIST_BUCKETS] = {};
    // Index chains by full hash (null while the list is small); their
    // number is a power of two, at least the count.
    VariableListNode** index = nullptr;
    uint32_t indexMask = 0;
};

CVariableList::~CVariableList()
{
    Clear();
}

int32_t CVariableList::Count() const
{
    return m_count + m_deferredNames + (m_shared != nullptr ? m_shared->entries.Count() : 0);
}

VariableListNode* const* CVariableList::BucketHeads() const
{
    return m_spread->heads;
}

VariableListNode* const* CVariableList::ChainOf(int32_t hash) const
{
    return m_spread == nullptr ? &m_first : &m_spread->heads[BucketOf(hash)];
}

void CVariableList::Insert(VariableListNode* node)
{
    MakeDeferredNames();
    if (m_spread == nullptr && m_count >= SMALL_LIST_NODES) SpreadOverBuckets();
    // The head of its bucket: on a small list's one chain, ahead of the
    // first node of a bucket no lower than its own.
    auto** link = const_cast<VariableListNode**>(ChainOf(node->hash));
    if (m_spread == nullptr) {
        const int bucket = BucketOf(node->hash);
        while (*link != nullptr && BucketOf((*link)->hash) < bucket) link = &(*link)->next;
    }
    node->next = *link;
    *link = node;
    ++m_count;
    m_hashBits |= HashBit(node->hash);
    m_digitNames = m_digitNames || BeginsWithDigit(node->key);
    if (m_spread != nullptr && m_spread->index != nullptr) {
        LinkIntoIndex(node);
        if (static_cast<uint32_t>(m_count) > m_spread->indexMask + 1) GrowIndex();
    } else if (m_count > INDEX_THRESHOLD) {
        BuildIndex(static_cast<uint32_t>(INDEX_THRESHOLD) * 4);
    }
}

void CVariableList::SpreadOverBuckets()
{
    Spread* spread = new Spread;
    VariableListNode** tails[VARIABLE_LIST_BUCKETS];
    for (int b = 0; b < VARIABLE_LIST_BUCKETS; ++b) tails[b] = &spread->heads[b];
    for (VariableListNode* n = m_first; n != nullptr;) {
        VariableListNode* next = n->next;
        VariableListNode**& tail = tails[BucketOf(n->hash)];
        n->next = nullptr;
        *tail = n;
        tail = &n->next;
        n = next;
    }
    m_first = nullptr;
    m_spread = spread;
}

void CVariableList::ShareEntries(SharedVariableEntries* shared)
{
    if (shared == nullptr || Count() != 0 || shared->entries.m_shared != nullptr) return;
    shared->entries.MakeDeferredNames();
    shared->Hold();
    m_shared = shared;
}

template <class Find>
const VariableListNode* CVariableList::Peek(Find find) const
{
    if (const VariableListNode* node = find(*this)) return node;
    return m_shared != nullptr ? find(m_shared->entries) : nullptr;
}

template <class Find>
VariableListNode* CVariableList::Own(Find find)
{
    if (VariableListNode* node = find(*this)) return node;
    if (m_shared == nullptr || find(m_shared->entries) == nullptr) return nullptr;
    CopySharedEntries();
    return find(*this);
}

void CVariableList::CopySharedEntries()
{
    SharedVariableEntries* shared = m_shared;
    m_shared = nullptr;
    const int32_t total = m_count + shared->entries.Count();
    if (m_spread == nullptr && total > SMALL_LIST_NODES) SpreadOverBuckets();
    // The shared entries are older than every node of the list's own: each
    // copy goes after the list's nodes of its bucket, in the shared walking
    // order.
    VariableListNode** link = &m_first;
    VariableListIterator walk(&shared->entries);
    while (const VariableListNode* entry = walk.Next()) {
        const int bucket = BucketOf(entry->hash);
        if (m_spread != nullptr) link = &m_spread->heads[bucket];
        while (*link != nullptr && (m_spread != nullptr || BucketOf((*link)->hash) <= bucket)) link = &(*link)->next;
        VariableListNode* copy = VariableListNode_Copy(entry);
        copy->next = *link;
        *link = copy;
        link = &copy->next;
        ++m_count;
        m_hashBits |= HashBit(copy->hash);
    }
    m_digitNames = m_digitNames || shared->entries.m_digitNames;
    shared->Drop();
    // Index chains follow the bucket chains' order: made again around the copies.
    if (m_spread != nullptr && (m_spread->index != nullptr || m_count > INDEX_THRESHOLD)) {
        uint32_t chains = static_cast<uint32_t>(INDEX_THRESHOLD) * 4;
        while (chains < static_cast<uint32_t>(m_count)) chains *= 2;
        BuildIndex(chains);
    }
}

VariableListNode* CVariableList::FindOrAddName(const char* name, bool& added)
{
    if (IsDeferredName(name)) MakeDeferredNames();
    const int32_t hash = static_cast<int32_t>(CRC32_String(name));
    VariableListNode* node = Own([&](const CVariableList& l) { return l.FindName(name, hash); });
    added = node == nullptr;
    if (added) {
        node = TakeNode();
        node->key.v64 = 0;
        node->key.pString = NameRecord(name, hash);
        node->key.flags = 0;
        node->key.kind = VALUE_STRING;
        node->hash = hash;
        Insert(node);
    }
    return node;
}

VariableListNode* CVariableList::FindId(int32_t id) const
{
    if ((m_hashBits & HashBit(id)) == 0) return nullptr;
    // Only id keys match: a name key's pointer must never pass for an id.
    for (VariableListNode* n = *ChainOf(id); n != nullptr; n = n->next) {
        if (ValueKind(n->key) == VALUE_INT32 && n->key.v32 == id) return n;
    }
    return nullptr;
}

VariableListNode* CVariableList::FindById(int32_t id)
{
    return Own([id](const CVariableList& l) { return l.FindId(id); });
}

const VariableListNode* CVariableList::PeekById(int32_t id) const
{
    return Peek([id](const CVariableList& l) { return l.FindId(id); });
}

VariableListNode* CVariableList::FindByName(const char* name)
{
    if (name == nullptr) return nullptr;
    if (IsDeferredName(name)) MakeDeferredNames();
    const int32_t hash = static_cast<int32_t>(CRC32_String(name));
    return Own([&](const CVariableList& l) { return l.FindName(name, hash); });
}

VariableListNode* CVariableList::FindByName(const HashedName& name)
{
    if (IsDeferredName(name.text)) MakeDeferredNames();
    return Own([&](const CVariableList& l) { return l.FindName(name.text, name.hash, name.fixedText); });
}

const VariableListNode* CVariableList::PeekByName(const char* name) const
{
    if (name == nullptr) return nullptr;
    if (IsDeferredName(name)) MakeDeferredNames();
    const int32_t hash = static_cast<int32_t>(CRC32_String(name));
    return Peek([&](const CVariableList& l) { return l.FindName(name, hash); });
}

const VariableListNode* CVariableList::PeekByName(const HashedName& name) const
{
    if (IsDeferredName(name.text)) MakeDeferredNames();
    return Peek([&](const CVariableList& l) { return l.FindName(name.text, name.hash, name.fixedText); });
}

VariableListNode* CVariableList::FindName(const char* name, int32_t hash, bool fixedText) const
{
    if ((m_hashBits & HashBit(hash)) == 0) return nullptr;
    const uint32_t slot = NameCacheSlot(hash);
    const StringRecord* known = fixedText && g_fixedTexts[slot] == name ? g_nameCache[slot] : nullptr;
    VariableListNode* found = nullptr;
    // An index chain holds the nodes of one hash in the order of their
    // bucket chain, so both walks meet the same node first.
    if (m_spread != nullptr && m_spread->index != nullptr) {
        for (VariableListNode* n = *IndexChain(hash); n != nullptr && found == nullptr; n = n->indexNext)
            if (NameMatches(n, name, hash, known)) found = n;
    } else {
        for (VariableListNode* n = *ChainOf(hash); n != nullptr && found == nullptr; n = n->next)
            if (NameMatches(n, name, hash, known)) found = n;
    }
    // The texts compared equal: the fixed text is known by the record from now.
    if (fixedText && known == nullptr && found != nullptr && found->key.pString == g_nameCache[slot]) g_fixedTexts[slot] = name;
    return found;
}

VariableListNode* CVariableList::FindValue(const RValue& key, int32_t hash) const
{
    if ((m_hashBits & HashBit(hash)) == 0) return nullptr;
    const bool indexed = m_spread != nullptr && m_spread->index != nullptr;
    VariableListNode* n = indexed ? *IndexChain(hash) : *ChainOf(hash);
    for (; n != nullptr; n = indexed ? n->indexNext : n->next) {
        if (n->hash == hash && ValueCompare(n->key, key, KEY_EPSILON) == 0) return n;
    }
    return nullptr;
}

VariableListNode* CVariableList::FindByValue(const RValue& key)
{
    MakeDeferredNames();
    RValue copy = key;
    const int32_t hash = static_cast<int32_t>(ValueToHash(copy));
    return Own([&](const CVariableList& l) { return l.FindValue(key, hash); });
}

const VariableListNode* CVariableList::PeekByValue(const RValue& key) const
{
    MakeDeferredNames();
    RValue copy = key;
    const int32_t hash = static_cast<int32_t>(ValueToHash(copy));
    return Peek([&](const CVariableList& l) { return l.FindValue(key, hash); });
}

bool CVariableList::Get(int32_t id, int32_t arrayIndex, RValue* out)
{
    ArrayIndexError.indexFlag = 0;
    ArrayIndexError.noInstanceFlag = 0;
    if (VariableListNode* node = FindById(id)) return ArrayGetElement(*out, node->value, arrayIndex);
    if (g_RunnerOptions.flags & OPTION_UNSET_VARIABLE_ERROR) {
        ValueSetReal(*out, UNSET_READ_MARKER);
        return false;
    }
    ValueSetReal(*out, 0.0);
    return true;
}

void CVariableList::Set(int32_t id, int32_t arrayIndex, const RValue& value)
{
    ArrayIndexError.indexFlag = 0;
    VariableListNode* node = FindById(id);
    if (node == nullptr) {
        node = VariableListNode_AllocById(id);
        Insert(node);
    }
    ArraySetElement(node->value, value, arrayIndex);
}

VariableListNode** CVariableList::LinkTo(const VariableListNode* node)
{
    auto** link = const_cast<VariableListNode**>(ChainOf(node->hash));
    while (*link != nullptr && *link != node) link = &(*link)->next;
    return *link != nullptr ? link : nullptr;
}

void CVariableList::Remove(VariableListNode* node)
{
    MakeDeferredNames();
    VariableListNode** link = LinkTo(node);
    if (link == nullptr) return; // not in this list
    *link = node->next;
    if (m_spread != nullptr && m_spread->index != nullptr) UnlinkFromIndex(node);
    --m_count;
    VariableListNode_Free(node);
}

void CVariableList::FreeOwnNodes()
{
    const auto freeChain = [](VariableListNode*& head) {
        while (head != nullptr) {
            VariableListNode* node = head;
            head = node->next;
            VariableListNode_Free(node);
        }
    };
    freeChain(m_first);
    if (m_spread != nullptr)
        for (VariableListNode*& head : m_spread->heads) freeChain(head);
}

void CVariableList::Clear()
{
    m_deferredNames = 0;
    m_deferredBefore = nullptr;
    FreeOwnNodes();
    if (m_spread != nullptr) {
        delete[] m_spread->index;
        delete m_spread;
        m_spread = nullptr;
    }
    m_count = 0;
    m_hashBits = 0;
    m_digitNames = false;
    if (m_shared != nullptr) {
        m_shared->Drop();
        m_shared = nullptr;
    }
}

bool CVariableList::MayHoldIndexNames() const
{
    return m_digitNames || m_deferredNames > 0 || (m_shared != nullptr && m_shared->entries.MayHoldIndexNames());
}

void CVariableList::CopyFrom(const CVariableList& source)
{
    if (&source == this) return;
    Clear();
    VariableListIterator walk(&source);
    while (const VariableListNode* n = walk.Next()) Insert(VariableListNode_Copy(n));
}

void CVariableList::DeferIndexNames(int32_t count, uint32_t flags, VariableListNode* newest)
{
    MakeDeferredNames();
    m_deferredNames = count > 0 ? count : 0;
    m_deferredFlags = static_cast<uint8_t>(flags);
    m_deferredBefore = m_deferredNames > 0 ? newest : nullptr;
}

bool CVariableList::IsDeferredName(const char* name) const
{
    if (m_deferredNames == 0 || name[0] < '0' || name[0] > '9' || (name[0] == '0' && name[1] != '\0')) return false;
    int64_t index = 0;
    for (const char* p = name; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9' || index >= m_deferredNames) return false;
        index = index * 10 + (*p - '0');
    }
    return index < m_deferredNames;
}

void CVariableList::MakeDeferredNames() const
{
    if (m_deferredNames == 0) return;
    auto* list = const_cast<CVariableList*>(this);
    const int32_t count = m_deferredNames;
    VariableListNode* newest = m_deferredBefore;
    list->m_deferredNames = 0;
    list->m_deferredBefore = nullptr;
    char name[16];
    for (int32_t i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, "%d", i);
        VariableListNode* node = VariableListNode_AllocByName(name);
        ValueMakeUndefined(node->value);
        node->value.flags = m_deferredFlags;
        list->Insert(node);
    }
    if (newest == nullptr) return;
    // The node inserted after the names goes back ahead of them, to the
    // head of its bucket.
    VariableListNode** link = list->LinkTo(newest);
    if (link == nullptr) return;
    *link = newest->next;
    --list->m_count;
    const bool indexed = m_spread != nullptr && m_spread->index != nullptr;
    if (indexed) list->UnlinkFromIndex(newest);
    newest->next = nullptr;
    // Insert links it as the head of its bucket again without other change:
    // the list is as large as it was.
    list->Insert(newest);
}

VariableListNode* const* CVariableList::IndexChain(int32_t hash) const
{
    return &m_spread->index[IndexSlot(hash, m_spread->indexMask)];
}

void CVariableList::LinkIntoIndex(VariableListNode* node)
{
    VariableListNode*& chain = m_spread->index[IndexSlot(node->hash, m_spread->indexMask)];
    node->indexNext = chain;
    chain = node;
}

void CVariableList::UnlinkFromIndex(VariableListNode* node)
{
    VariableListNode** link = &m_spread->index[IndexSlot(node->hash, m_spread->indexMask)];
    while (*link != nullptr && *link != node) link = &(*link)->indexNext;
    if (*link != nullptr) *link = node->indexNext;
    node->indexNext = nullptr;
}

void CVariableList::BuildIndex(uint32_t chains)
{
    VariableListNode** index = new (std::nothrow) VariableListNode*[chains]();
    if (index == nullptr) return; // lookups walk the buckets as before
    delete[] m_spread->index;
    m_spread->index = index;
    m_spread->indexMask = chains - 1;
    // Each bucket chain from its tail, so that every index chain comes out
    // in bucket-chain order.
    std::vector<VariableListNode*> chain;
    for (VariableListNode* head : m_spread->heads) {
        chain.clear();
        for (VariableListNode* n = head; n != nullptr; n = n->next) chain.push_back(n);
        for (auto n = chain.rbegin(); n != chain.rend(); ++n) LinkIntoIndex(*n);
    }
}

void CVariableList::GrowIndex()
{
    const uint32_t had = m_spread->indexMask + 1;
    VariableListNode** index = new (std::nothrow) VariableListNode*[had * 2];
    if (index == nullptr) return; // the chains just grow longer
    // Chain i splits into chains i and i + had, each keeping its order.
    for (uint32_t i = 0; i < had; ++i) {
        VariableListNode** tails[2] = {&index[i], &index[i + had]};
        for (VariableListNode* n = m_spread->index[i]; n != nullptr; n = n->indexNext) {
            VariableListNode**& tail = tails[IndexSlot(n->hash, had * 2 - 1) == i ? 0 : 1];
            *tail = n;
            tail = &n->indexNext;
        }
        *tails[0] = nullptr;
        *tails[1] = nullptr;
    }
    delete[] m_spread->index;
    m_spread->index = index;
    m_spread->indexMask = had * 2 - 1;
}

// ---------------------------------------------------------------------------
// Walks

VariableListIterator::VariableListIterator(const CVariableList* list)
{
    if (list == nullptr) return;
    list->MakeDeferredNames();
    m_own.list = list;
    if (list->m_shared != nullptr) m_shared.list = &list->m_shared->entries;
}

VariableListNode* VariableListIterator::OwnWalk::Next()
{
    if (list == nullptr) return nullptr;
    if (node != nullptr && node->next != nullptr) return node = node->next;
    if (list->m_spread == nullptr) {
        // A small list's one chain, from its first node.
        if (bucket >= 0) return node = nullptr;
        bucket = VARIABLE_LIST_BUCKETS;
        return node = list->m_first;
    }
    VariableListNode* const* heads = list->BucketHeads();
    while (++bucket < VARIABLE_LIST_BUCKETS) {
        if (heads[bucket] != nullptr) return node = heads[bucket];
    }
    bucket = VARIABLE_LIST_BUCKETS;
    return node = nullptr;
}

const VariableListNode* VariableListIterator::Next()
{
    // The walk that gave the last node moves on only now, when the caller
    // is done with that node.
    if (!m_started) {
        m_started = true;
        m_nextOwn = m_own.Next();
        m_nextShared = m_shared.Next();
    } else if (m_tookOwn) {
        m_nextOwn = m_own.Next();
    } else {
        m_nextShared = m_shared.Next();
    }
    m_tookOwn = m_nextOwn != nullptr &&
                (m_nextShared == nullptr || BucketOf(m_nextOwn->hash) <= BucketOf(m_nextShared->hash));
    return m_tookOwn ? m_nextOwn : m_nextShared;
}
