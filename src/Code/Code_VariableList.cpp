#include "Code/Code_VariableList.h"

#include "Base/Hash.h"
#include "Code/Code_ValueCompare.h"
#include "Option/Option_RunnerOptions.h"

#include <cstring>

namespace {

VariableListNode* g_nodeFreeList = nullptr;

constexpr double UNSET_READ_MARKER = 12345678.9;
// The comparison epsilon of keyed lookups (the math epsilon's start value).
constexpr double KEY_EPSILON = 1e-10;

VariableListNode* TakeNode()
{
    VariableListNode* node = g_nodeFreeList;
    if (node != nullptr) {
        g_nodeFreeList = node->freeNext;
    } else {
        node = new VariableListNode;
    }
    node->bucketNext = nullptr;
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
    VariableListNode*& head = m_buckets[node->hash & (VARIABLE_LIST_BUCKETS - 1)];
    node->bucketNext = head;
    head = node;
    ++m_count;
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
    const int32_t hash = static_cast<int32_t>(CRC32_String(name));
    for (VariableListNode* n = m_buckets[hash & (VARIABLE_LIST_BUCKETS - 1)]; n != nullptr; n = n->bucketNext) {
        if (n->hash != hash || ValueKind(n->key) != VALUE_STRING) continue;
        const char* text = ValueStringText(n->key);
        if (text != nullptr && std::strcmp(text, name) == 0) return n;
    }
    return nullptr;
}

VariableListNode* CVariableList::FindByValue(const RValue& key) const
{
    RValue copy = key;
    const int32_t hash = static_cast<int32_t>(ValueToHash(copy));
    for (VariableListNode* n = m_buckets[hash & (VARIABLE_LIST_BUCKETS - 1)]; n != nullptr; n = n->bucketNext) {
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
    VariableListNode** link = &m_buckets[node->hash & (VARIABLE_LIST_BUCKETS - 1)];
    while (*link != nullptr && *link != node) link = &(*link)->bucketNext;
    if (*link == nullptr) return;
    *link = node->bucketNext;
    --m_count;
    VariableListNode_Free(node);
}

void CVariableList::Clear()
{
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
    for (VariableListNode* head : source.m_buckets) {
        for (VariableListNode* n = head; n != nullptr; n = n->bucketNext) Insert(VariableListNode_Copy(n));
    }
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
