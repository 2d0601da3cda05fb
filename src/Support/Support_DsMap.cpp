/*
 * Stores key and value pairs in pooled nodes, chained into buckets by the low bits of the key's
 * hash, with an index that leads from a full hash to its first node. Entry operations hash the
 * key, look it up with FindNode, then let AppendNew or Unlink keep chains, index and count in
 * step. Walks for the next or previous key scan the buckets in order instead, so iteration follows
 * bucket order, and insertion order only within a bucket. Emptying the map and reading it from
 * text both pass through RemoveAll.
 */
#include "Support/Support_DsMap.h"

#include "Platform/Hash.h"
#include "Support/Support_DsPool.h"
#include "Support/Support_DsValue.h"
#include "Support/Support_Stream.h"
#include "Platform/MemoryManager.h"

#include <cstdarg>
#include <cstring>

uint32_t DsMap_KeyHash(const RValue& key)
{
    double real;
    switch (ValueKind(key)) {
    case VALUE_STRING:
        return key.pString ? CRC32_String(key.pString->text) : 0xFFFFFFFFu;
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_VEC3:
    case VALUE_OBJECT:
    case VALUE_VEC4:
    case VALUE_MATRIX:
    case VALUE_ACCESSOR:
        return CRC32_Bytes(&key.v64, sizeof key.v64);
    case VALUE_UNDEFINED:
    case VALUE_UNSET:
        return 0;
    case VALUE_REAL:
    case VALUE_BOOL:
        real = key.val;
        break;
    case VALUE_INT32:
        real = key.v32;
        break;
    case VALUE_INT64:
        real = static_cast<double>(key.v64);
        break;
    default: {
        // Kinds that carry no reference: a plain copy converts (and reports).
        RValue copy = key;
        real = ValueToReal(copy);
        break;
    }
    }
    return CRC32_Bytes(&real, sizeof real);
}

// ---------------------------------------------------------------------------
// Construction and the node links.

CDS_Map::CDS_Map(int32_t bucketCount)
{
    if (bucketCount < 1) bucketCount = 1;
    if (bucketCount > MAX_BUCKETS) bucketCount = MAX_BUCKETS;
    // The mask replaces a modulo and reaches every bucket only when the count is a power of two: 8
    // buckets give mask 7, and hash 13 lands in bucket 5.
    m_mask = static_cast<uint32_t>(bucketCount) - 1;
    m_buckets = static_cast<Bucket*>(
        MemoryManager::Alloc(sizeof(Bucket) * static_cast<size_t>(bucketCount), __FILE__, __LINE__, true));
}

CDS_Map::~CDS_Map()
{
    // Must precede freeing the buckets, because RemoveAll still writes to them.
    Clear();
    MemoryManager::Free(m_buckets);
}

// The precision in the comparison counts only among nodes with an identical hash. The index's
// count ends the walk early: with two nodes of this hash, it stops after the second even if the
// bucket's chain goes on.
DsMapNode* CDS_Map::FindNode(const RValue& key, uint32_t hash) const
{
    const DsMapIndex::Slot* slot = m_index.Find(hash);
    if (slot == nullptr) return nullptr;
    // The other nodes of this hash follow the first one in its bucket.
    uint32_t remaining = slot->count;
    for (DsMapNode* node = slot->first; node; node = node->next) {
        if (node->hash != hash) continue;
        if (ValueCompare(node->entry.key, key, g_DsPrecision) == 0) return node;
        if (--remaining == 0) break;
    }
    return nullptr;
}

// Does not look for an equal key; callers that need unique keys call FindNode first. Adding at the
// tail keeps later nodes of a hash behind the first one, which FindNode relies on.
void CDS_Map::AppendNew(const RValue& key, const RValue& value, uint32_t hash)
{
    DsMapNode* node = m_nodes.Take();
    node->hash = hash;
    ValueCopy(node->entry.key, key);
    ValueCopy(node->entry.value, value);
    Bucket& bucket = m_buckets[hash & m_mask];
    node->prev = bucket.last;
    node->next = nullptr;
    if (bucket.last)
        bucket.last->next = node;
    else
        bucket.first = node;
    bucket.last = node;
    m_index.Add(node);
    ++m_count;
}

// Only detaches the node; its key and value stay for the caller to release. Removing a bucket's
// sole node leaves both of its ends null.
void CDS_Map::Unlink(DsMapNode* node)
{
    m_index.Remove(node);
    Bucket& bucket = m_buckets[node->hash & m_mask];
    (node->prev ? node->prev->next : bucket.first) = node->next;
    (node->next ? node->next->prev : bucket.last) = node->prev;
    --m_count;
}

// ---------------------------------------------------------------------------
// Entry operations.

DsMapEntry* CDS_Map::Find(const RValue& key) const
{
    DsMapNode* node = FindNode(key, DsMap_KeyHash(key));
    // Points into the node itself, so it is valid only until the entry is deleted or the map
    // emptied.
    return node ? &node->entry : nullptr;
}

bool CDS_Map::Add(const RValue& key, const RValue& value)
{
    const uint32_t hash = DsMap_KeyHash(key);
    if (FindNode(key, hash)) return false;
    AppendNew(key, value, hash);
    return true;
}

bool CDS_Map::AddPair(const char* key, double real, const char* text)
{
    RValue k, v;
    ValueMakeString(k, key);
    // A text that is not null wins over the real.
    if (text)
        ValueMakeString(v, text);
    else
        ValueMakeReal(v, real);
    const bool added = Add(k, v);
    ValueFree(k);
    ValueFree(v);
    return added;
}

void CDS_Map::Set(const RValue& key, const RValue& value, RValue* previous)
{
    const uint32_t hash = DsMap_KeyHash(key);
    DsMapNode* node = FindNode(key, hash);
    if (node == nullptr) {
        // For a new key, the caller's previous value is the new value itself.
        if (previous) ValueAssign(*previous, value);
        AppendNew(key, value, hash);
        return;
    }
    if (previous) ValueAssign(*previous, node->entry.value);
    // The stored key takes the given key's form, unlike in Replace. The node's hash stays right
    // because FindNode matched on it.
    ValueAssign(node->entry.key, key);
    ValueAssign(node->entry.value, value);
}

// Returns true only when the key was already there; otherwise the pair is added and the result is
// false.
bool CDS_Map::Replace(const RValue& key, const RValue& value)
{
    const uint32_t hash = DsMap_KeyHash(key);
    DsMapNode* node = FindNode(key, hash);
    if (node == nullptr) {
        AppendNew(key, value, hash);
        return false;
    }
    ValueAssign(node->entry.value, value);
    return true;
}

bool CDS_Map::Delete(const RValue& key)
{
    DsMapNode* node = FindNode(key, DsMap_KeyHash(key));
    if (node == nullptr) return false;
    // Comes before the releases and the return to the pool, since unlinking still needs the node's
    // hash and links.
    Unlink(node);
    ValueRelease(node->entry.key);
    ValueRelease(node->entry.value);
    m_nodes.Give(node);
    return true;
}

// ---------------------------------------------------------------------------
// Iteration.

DsMapEntry* CDS_Map::FindFirst() const
{
    for (uint32_t b = 0; b <= m_mask; ++b)
        if (m_buckets[b].first) return &m_buckets[b].first->entry;
    return nullptr;
}

DsMapEntry* CDS_Map::FindLast() const
{
    // The test happens before the decrement, so the unsigned counter visits bucket 0 and then
    // stops: mask 7 gives 7 down to 0.
    for (uint32_t b = m_mask + 1; b-- > 0;)
        if (m_buckets[b].last) return &m_buckets[b].last->entry;
    return nullptr;
}

namespace {

// The entry's key as the walks compare it: without the marker byte.
bool KeyMatches(const RValue& given, const DsMapEntry& entry)
{
    RValue key = entry.key;
    key.kind &= VALUE_KIND_MASK;
    return ValueCompare(given, key, g_DsPrecision) == 0;
}

} // namespace

// Scans linearly without the hash, so a key within the precision matches even if its hash differs.
// The successor may lie in a later bucket; null means the key is last or absent.
DsMapEntry* CDS_Map::FindNext(const RValue& key) const
{
    bool matched = false;
    for (uint32_t b = 0; b <= m_mask; ++b) {
        for (DsMapNode* node = m_buckets[b].first; node; node = node->next) {
            if (matched) return &node->entry;
            matched = KeyMatches(key, node->entry);
        }
    }
    return nullptr;
}

DsMapEntry* CDS_Map::FindPrevious(const RValue& key) const
{
    DsMapEntry* before = nullptr;
    for (uint32_t b = 0; b <= m_mask; ++b) {
        for (DsMapNode* node = m_buckets[b].first; node; node = node->next) {
            // Null here means the match is the first entry, the same answer as for an absent key.
            if (KeyMatches(key, node->entry)) return before;
            before = &node->entry;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Whole-map operations.

void CDS_Map::RemoveAll()
{
    // In memory order: the release order of entries is not observable.
    m_nodes.ForEachLive([](DsMapNode* node) {
        ValueRelease(node->entry.key);
        ValueRelease(node->entry.value);
    });
    // The bucket ends and the index still point at the freed nodes until the next steps reset
    // them.
    m_nodes.FreeAll();
    std::memset(static_cast<void*>(m_buckets), 0, sizeof(Bucket) * (static_cast<size_t>(m_mask) + 1));
    m_index.Clear();
    m_count = 0;
}

void CDS_Map::Clear()
{
    // A map nested inside itself can be reached again through Ds_DestroyNested; the flag ends that
    // recursion.
    if (m_clearing) return;
    m_clearing = true;
    // Which nested structure goes first does not change what is left.
    m_nodes.ForEachLive([](DsMapNode* node) {
        if (node->entry.value.kind & (VALUE_MARK_MAP | VALUE_MARK_LIST)) Ds_DestroyNested(node->entry.value);
    });
    // Nested structures go first because this releases the values that name them and does not
    // destroy them itself.
    RemoveAll();
    m_clearing = false;
}

void CDS_Map::Assign(const CDS_Map& source)
{
    // Without this test, self-assignment would empty the map before copying from it.
    if (&source == this) return;
    RemoveAll();
    source.ForEachEntry([this](DsMapEntry& entry) { AppendNew(entry.key, entry.value, DsMap_KeyHash(entry.key)); });
}

char* CDS_Map::WriteText() const
{
    MemoryStream stream;
    DsText_Begin(stream, DS_TEXT_MAP);
    stream.WriteInt32(m_count);
    ForEachEntry([&stream](DsMapEntry& entry) {
        WriteValue(stream, entry.key);
        WriteValue(stream, entry.value);
    });
    return DsText_End(stream);
}

// A record is a flag character, a colon, the key, one separator, the value and one separator. The
// flag's low bits choose text over real: '0' means both real, '1' a text key, '2' a text value,
// '3' both text.
void CDS_Map::ReadOlderText(const char* text)
{
    const char* p = text;
    while (*p != '\0') {
        const char flag = *p++;
        if (*p != ':') break;
        ++p;
        RValue key, value;
        if (flag & 1) {
            char* s = ReadLegacyHexText(&p);
            ValueMakeString(key, s);
            MemoryManager::Free(s);
        } else {
            ValueMakeReal(key, ReadLegacyHexReal(&p));
        }
        if (*p == '\0') { // the text ended inside the record
            ValueFree(key);
            break;
        }
        ++p;
        if (flag & 2) {
            char* s = ReadLegacyHexText(&p);
            ValueMakeString(value, s);
            MemoryManager::Free(s);
        } else {
            ValueMakeReal(value, ReadLegacyHexReal(&p));
        }
        // Added without a lookup, so a repeated key keeps both entries and Find meets the earlier
        // one.
        AppendNew(key, value, DsMap_KeyHash(key));
        ValueFree(key);
        ValueFree(value);
        if (*p == '\0') break;
        ++p;
    }
}

bool CDS_Map::ReadText(const char* text, bool)
{
    // Happens before any check, so a failed read leaves the map empty.
    RemoveAll();
    if (text == nullptr || text[0] == '\0' || text[1] == '\0') return false;
    if (text[1] == ':') {
        ReadOlderText(text);
        return true;
    }
    MemoryStream stream;
    DsEncoding encoding;
    if (!DsText_Open(stream, text, DS_TEXT_MAP, false, &encoding)) return false;
    const int32_t count = stream.ReadInt32();
    if (!DsText_Fits(stream, count, 2 * DsText_MinValueBytes(DsEncoding::Current))) return false;
    RValue key, value;
    ValueMakeUndefined(key);
    ValueMakeUndefined(value);
    bool intact = true;
    for (int32_t i = 0; i < count && intact; ++i) {
        intact = ReadValue(key, stream, DsEncoding::Current) && ReadValue(value, stream, DsEncoding::Current);
        // A repeated key keeps its first value, because Add refuses the later one.
        if (intact) Add(key, value);
    }
    ValueFree(key);
    ValueFree(value);
    // All or nothing: if the third of five entries fails, the two already added go as well.
    if (!intact) RemoveAll();
    return intact;
}

// ---------------------------------------------------------------------------

int32_t CreateDsMap(int32_t n, ...)
{
    auto* map = new CDS_Map();
    va_list args;
    va_start(args, n);
    // Each entry takes three arguments: key, real, text. The real must be passed as a double, 0.0
    // and not 0, and a null text selects it.
    for (int32_t i = 0; i < n; ++i) {
        const char* key = va_arg(args, const char*);
        const double real = va_arg(args, double);
        const char* text = va_arg(args, const char*);
        map->AddPair(key, real, text);
    }
    va_end(args);
    const int32_t index = DsMap_ReserveSlot();
    g_DsMapPool.entries[index] = map;
    return index;
}
