#include "Code/Code_VariableList.h"

#include "Platform/Hash.h"
#include "Code/Code_ValueCompare.h"
#include "Option/Option_RunnerOptions.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

VariableListNode* g_nodeFreeList = nullptr;

constexpr double UNSET_READ_MARKER = 12345678.9;
// The comparison epsilon of keyed lookups (the math epsilon's start value).
constexpr double KEY_EPSILON = 1e-10;
// A list gets its index once it holds more entries than buckets.
constexpr int32_t INDEX_THRESHOLD = VARIABLE_LIST_BUCKETS;

uint32_t IndexSlot(int32_t hash, uint32_t mask)
{
    // Spreads id hashes (0 to 63) and value hashes over the index.
    const uint32_t mixed = static_cast<uint32_t>(hash) * 0x9E3779B1u;
    return (mixed ^ (mixed >> 15)) & mask;
}

bool NameMatches(const VariableListNode* n, const char* name, int32_t hash)
{
    if (n->hash != hash || ValueKind(n->key) != VALUE_STRING) return false;
    const char* text = ValueStringText(n->key);
    return text != nullptr && std::strcmp(text, name) == 0;
}

// Nodes come from the heap in blocks of this many.
constexpr int NODE_BLOCK = 256;

// Puts a block of new nodes on the free list, lowest address first out, so
// that a list filled in one go lies together in memory.
void AddNodeBlock()
{
    auto* block = new VariableListNode[NODE_BLOCK];
    for (int i = NODE_BLOCK - 1; i >= 0; --i) {
        block[i].freeNext = g_nodeFreeList;
        g_nodeFreeList = &block[i];
    }
}

VariableListNode* TakeNode()
{
    if (g_nodeFreeList == nullptr) AddNodeBlock();
    VariableListNode* node = g_nodeFreeList;
    g_nodeFreeList = node->freeNext;
    node->bucketNext = nullptr;
    node->bucketPrev = nullptr;
    node->freeNext = nullptr;
    ValueMakeReal(node->value, 0.0);
    return node;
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
    ValueMakeString(node->key, name);
    node->hash = static_cast<int32_t>(CRC32_String(name));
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
    node->bucketNext = nullptr;
    node->bucketPrev = nullptr;
    node->freeNext = g_nodeFreeList;
    g_nodeFreeList = node;
}

CVariableList::CVariableList() : m_buckets{}, m_count(0) {}

CVariableList::~CVariableList()
{
    Clear();
}

void CVariableList::Insert(VariableListNode* node)
{
    MakeDeferredNames();
    VariableListNode*& head = m_buckets[node->hash & (VARIABLE_LIST_BUCKETS - 1)];
    node->bucketNext = head;
    node->bucketPrev = nullptr;
    if (head != nullptr) head->bucketPrev = node;
    head = node;
    ++m_count;
    if (m_index != nullptr) {
        LinkIntoIndex(node);
        if (static_cast<uint32_t>(m_count) > m_indexMask + 1) GrowIndex();
    } else if (m_count > INDEX_THRESHOLD) {
        BuildIndex(static_cast<uint32_t>(INDEX_THRESHOLD) * 4);
    }
}

VariableListNode* CVariableList::FindOrAddName(const char* name, bool& added)
{
    if (IsDeferredName(name)) MakeDeferredNames();
    const int32_t hash = static_cast<int32_t>(CRC32_String(name));
    VariableListNode* node = FindName(name, hash);
    added = node == nullptr;
    if (added) {
        node = TakeNode();
        ValueMakeString(node->key, name);
        node->hash = hash;
        Insert(node);
    }
    return node;
}

VariableListNode* CVariableList::FindById(int32_t id) const
{
    // Only id keys match: a name key's pointer must never pass for an id.
    for (VariableListNode* n = m_buckets[id & (VARIABLE_LIST_BUCKETS - 1)]; n != nullptr; n = n->bucketNext) {
        if (ValueKind(n->key) == VALUE_INT32 && n->key.v32 == id) return n;
    }
    return nullptr;
}

VariableListNode* CVariableList::FindByName(const char* name) const
{
    if (name == nullptr) return nullptr;
    if (IsDeferredName(name)) MakeDeferredNames();
    return FindName(name, static_cast<int32_t>(CRC32_String(name)));
}

VariableListNode* CVariableList::FindByName(const HashedName& name) const
{
    if (IsDeferredName(name.text)) MakeDeferredNames();
    return FindName(name.text, name.hash);
}

VariableListNode* CVariableList::FindName(const char* name, int32_t hash) const
{
    // An index chain holds the nodes of one hash in the order of their
    // bucket chain, so both walks meet the same node first.
    if (m_index != nullptr) {
        for (VariableListNode* n = *IndexChain(hash); n != nullptr; n = n->indexNext) {
            if (NameMatches(n, name, hash)) return n;
        }
        return nullptr;
    }
    for (VariableListNode* n = m_buckets[hash & (VARIABLE_LIST_BUCKETS - 1)]; n != nullptr; n = n->bucketNext) {
        if (NameMatches(n, name, hash)) return n;
    }
    return nullptr;
}

VariableListNode* CVariableList::FindByValue(const RValue& key) const
{
    MakeDeferredNames();
    RValue copy = key;
    const int32_t hash = static_cast<int32_t>(ValueToHash(copy));
    const bool indexed = m_index != nullptr;
    VariableListNode* n = indexed ? *IndexChain(hash) : m_buckets[hash & (VARIABLE_LIST_BUCKETS - 1)];
    for (; n != nullptr; n = indexed ? n->indexNext : n->bucketNext) {
        if (n->hash == hash && ValueCompare(n->key, key, KEY_EPSILON) == 0) return n;
    }
    return nullptr;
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

void CVariableList::Remove(VariableListNode* node)
{
    MakeDeferredNames();
    VariableListNode*& head = m_buckets[node->hash & (VARIABLE_LIST_BUCKETS - 1)];
    if (node->bucketPrev == nullptr && head != node) return; // not in this list
    if (node->bucketPrev != nullptr) node->bucketPrev->bucketNext = node->bucketNext;
    else head = node->bucketNext;
    if (node->bucketNext != nullptr) node->bucketNext->bucketPrev = node->bucketPrev;
    if (m_index != nullptr) UnlinkFromIndex(node);
    --m_count;
    VariableListNode_Free(node);
}

void CVariableList::Clear()
{
    m_deferredNames = 0;
    m_deferredBefore = nullptr;
    DropIndex();
    for (VariableListNode*& head : m_buckets) {
        while (head != nullptr) {
            VariableListNode* node = head;
            head = node->bucketNext;
            VariableListNode_Free(node);
        }
    }
    m_count = 0;
}

void CVariableList::CopyFrom(const CVariableList& source)
{
    if (&source == this) return;
    Clear();
    source.MakeDeferredNames();
    for (VariableListNode* head : source.m_buckets) {
        for (VariableListNode* n = head; n != nullptr; n = n->bucketNext) Insert(VariableListNode_Copy(n));
    }
}

void CVariableList::DeferIndexNames(int32_t count, uint32_t flags, VariableListNode* newest)
{
    MakeDeferredNames();
    m_deferredNames = count > 0 ? count : 0;
    m_deferredFlags = flags;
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

VariableListNode* CVariableList::Bucket(int i) const
{
    MakeDeferredNames();
    return m_buckets[i];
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
    // The node inserted after the names goes back ahead of them: it still
    // heads its bucket, since nothing was inserted or removed meanwhile.
    VariableListNode*& head = list->m_buckets[newest->hash & (VARIABLE_LIST_BUCKETS - 1)];
    if (head == newest) return;
    if (m_index != nullptr) list->UnlinkFromIndex(newest);
    newest->bucketPrev->bucketNext = newest->bucketNext;
    if (newest->bucketNext != nullptr) newest->bucketNext->bucketPrev = newest->bucketPrev;
    newest->bucketPrev = nullptr;
    newest->bucketNext = head;
    head->bucketPrev = newest;
    head = newest;
    if (m_index != nullptr) list->LinkIntoIndex(newest);
}

VariableListNode* const* CVariableList::IndexChain(int32_t hash) const
{
    return &m_index[IndexSlot(hash, m_indexMask)];
}

void CVariableList::LinkIntoIndex(VariableListNode* node)
{
    VariableListNode*& chain = m_index[IndexSlot(node->hash, m_indexMask)];
    node->indexNext = chain;
    chain = node;
}

void CVariableList::UnlinkFromIndex(VariableListNode* node)
{
    VariableListNode** link = &m_index[IndexSlot(node->hash, m_indexMask)];
    while (*link != nullptr && *link != node) link = &(*link)->indexNext;
    if (*link != nullptr) *link = node->indexNext;
    node->indexNext = nullptr;
}

void CVariableList::BuildIndex(uint32_t chains)
{
    VariableListNode** index = new (std::nothrow) VariableListNode*[chains]();
    if (index == nullptr) return; // lookups walk the buckets as before
    DropIndex();
    m_index = index;
    m_indexMask = chains - 1;
    // Each bucket chain from its tail, so that every index chain comes out
    // in bucket-chain order.
    for (VariableListNode* head : m_buckets) {
        VariableListNode* tail = head;
        while (tail != nullptr && tail->bucketNext != nullptr) tail = tail->bucketNext;
        for (VariableListNode* n = tail; n != nullptr; n = n->bucketPrev) LinkIntoIndex(n);
    }
}

void CVariableList::GrowIndex()
{
    const uint32_t had = m_indexMask + 1;
    VariableListNode** index = new (std::nothrow) VariableListNode*[had * 2];
    if (index == nullptr) return; // the chains just grow longer
    // Chain i splits into chains i and i + had, each keeping its order.
    for (uint32_t i = 0; i < had; ++i) {
        VariableListNode** tails[2] = {&index[i], &index[i + had]};
        for (VariableListNode* n = m_index[i]; n != nullptr; n = n->indexNext) {
            VariableListNode**& tail = tails[IndexSlot(n->hash, had * 2 - 1) == i ? 0 : 1];
            *tail = n;
            tail = &n->indexNext;
        }
        *tails[0] = nullptr;
        *tails[1] = nullptr;
    }
    delete[] m_index;
    m_index = index;
    m_indexMask = had * 2 - 1;
}

void CVariableList::DropIndex()
{
    delete[] m_index;
    m_index = nullptr;
    m_indexMask = 0;
}

VariableListNode* VariableListIterator::Next()
{
    if (node != nullptr && node->bucketNext != nullptr) return node = node->bucketNext;
    while (++bucket < endBucket) {
        if (list->Bucket(bucket) != nullptr) return node = list->Bucket(bucket);
    }
    bucket = endBucket;
    return node = nullptr;
}
