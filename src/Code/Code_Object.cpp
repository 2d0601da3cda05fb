#include "Code/Code_Object.h"

#include "Code/Code_Collector.h"
#include "Code/Code_Compiled.h"
#include "Code/Code_SlotMap.h"
#include "Code/Code_Variable.h"
#include "Code/Code_VariableList.h"
#include "Code/VM_Exec.h"
#include "Option/Option_Header.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

KWObjectBase* g_globalObject = nullptr;
int32_t g_collectionNumber = 0;
ScriptObjectRegistry g_scriptObjectRegistry;

namespace {

const char* const DENSE_TAG = "Platform/MemoryManager";
constexpr int DENSE_LINE = 74;

KWObjectBase* g_freeList = nullptr;
int g_freeListCount = 0;

// Grows (or makes) the dense array to `capacity` cells; new cells hold the
// default kind with a zero payload.
void GrowDense(KWObjectBase* o, uint32_t oldLength, uint32_t capacity)
{
    o->RenewSerial();
    o->m_slots = static_cast<RValue*>(
        MemoryManager::Grow(o->m_slots, static_cast<size_t>(capacity) * sizeof(RValue), DENSE_TAG, DENSE_LINE));
    for (uint32_t i = oldLength; i < capacity; ++i) {
        o->m_slots[i].v64 = 0;
        o->m_slots[i].flags = 0;
        o->m_slots[i].kind = o->m_defaultKind;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Registry

namespace {

// Grows a registry table to `grown` entries, the new ones cleared.
template <class Entry>
Entry* GrownTable(Entry* table, int32_t had, int32_t grown)
{
    auto* entries = static_cast<Entry*>(std::realloc(table, sizeof(Entry) * grown));
    if (entries == nullptr) MemoryManager_OutOfMemory(sizeof(Entry) * grown);
    std::memset(entries + had, 0, sizeof(Entry) * (grown - had));
    return entries;
}

} // namespace

void ScriptObjectRegistry_Init()
{
    ScriptObjectRegistry_Release();
    ScriptObjectRegistry& r = g_scriptObjectRegistry;
    r.entries = GrownTable<KWObjectBase*>(nullptr, 0, SCRIPT_OBJECT_REGISTRY_START);
    r.instances = GrownTable<uint8_t>(nullptr, 0, SCRIPT_OBJECT_REGISTRY_START);
    r.capacity = SCRIPT_OBJECT_REGISTRY_START;
}

void ScriptObjectRegistry_Release()
{
    ScriptObjectRegistry& r = g_scriptObjectRegistry;
    std::free(r.entries);
    std::free(r.instances);
    r = ScriptObjectRegistry{};
}

int32_t ScriptObjectRegistry_Add(KWObjectBase* object)
{
    ScriptObjectRegistry& r = g_scriptObjectRegistry;
    if (r.count >= r.capacity) {
        const int32_t grown = r.capacity == 0 ? SCRIPT_OBJECT_REGISTRY_START : r.capacity * 3 / 2;
        r.entries = GrownTable(r.entries, r.capacity, grown);
        r.instances = GrownTable(r.instances, r.capacity, grown);
        r.capacity = grown;
    }
    for (int32_t n = 0; n < r.capacity; ++n) {
        const int32_t i = (r.hint + n) % r.capacity;
        if (r.entries[i] == nullptr) {
            r.entries[i] = object;
            r.instances[i] = object->m_objectKind == OBJECT_KIND_INSTANCE ? 1 : 0;
            ++r.count;
            r.hint = i;
            return i;
        }
    }
    ++r.count;
    return -1;
}

void ScriptObjectRegistry_Remove(KWObjectBase* object)
{
    ScriptObjectRegistry& r = g_scriptObjectRegistry;
    const int32_t i = object->m_registryIndex;
    if (i >= 0 && i < r.capacity && r.entries[i] == object) {
        r.entries[i] = nullptr;
        r.instances[i] = 0;
        --r.count;
        r.hint = i;
    }
    object->m_registryIndex = -1;
}

// ---------------------------------------------------------------------------
// Object base

KWObjectBase::KWObjectBase(int32_t slotCount, uint32_t defaultKind)
    : m_slotCount(slotCount),
      m_slotCapacity(static_cast<uint32_t>(slotCount < 0 ? 0 : slotCount)),
      m_defaultKind(defaultKind)
{
    RenewSerial();
    if (g_ScriptObjectsOn) m_properties = &m_propertyStore;
}

void KWObjectBase::RenewSerial()
{
    static uint32_t last = 0;
    if (++last == 0) ++last;
    m_serial = last;
}

void KWObjectBase::ReleaseSparse()
{
    RenewSerial();
    SparseSlotMap* map = m_sparse;
    if (map == nullptr) return;
    for (int32_t i = 0; i < map->capacity; ++i) {
        SparseSlotEntry& e = map->entries[i];
        if (e.hash == 0) continue;
        ValueFree(*e.cell);
        ValueCellPool_Give(e.cell);
    }
    delete map;
    m_sparse = nullptr;
}

KWObjectBase::~KWObjectBase()
{
    ReleaseSparse();
    ReleaseSlots();
    MemoryManager::Free(m_slots);
    m_slots = nullptr;
    m_propertyStore.Clear();
    m_properties = nullptr;
    m_slotCount = 0;
}

void KWObjectBase::ReleaseSlots()
{
    if (m_slots == nullptr) return;
    for (uint32_t i = 0; i < m_slotCapacity; ++i) ValueFree(m_slots[i]);
}

RValue* KWObjectBase::GetSlot(int32_t index)
{
    if (m_slots != nullptr) return &m_slots[index];
    if (m_sparse == nullptr) {
        m_sparse = new SparseSlotMap;
        m_sparseScratch = 0;
    }
    if (RValue* cell = m_sparse->Find(index)) return cell;
    RValue* cell = ValueCellPool_Take();
    cell->v64 = 0;
    cell->flags = 0;
    cell->kind = m_defaultKind;
    m_sparse->Insert(index, cell);
    return cell;
}

RValue* KWObjectBase::SlotAt(int32_t index)
{
    return GetSlot(index);
}

CVariableList* KWObjectBase::PropertyList()
{
    if (m_properties == nullptr) {
        m_properties = &m_propertyStore;
        // The fast loop keeps a slot's cell only while an object has no
        // property list: a new serial, or the globals' generation, tells it so.
        RenewSerial();
        if (this == g_globalObject) ++g_vm.globalsGeneration;
    }
    return m_properties;
}

RValue* KWObjectBase::FindOrAddProperty(const char* name)
{
    const int32_t slot = this == g_globalObject ? Variable_FindGlobalName(name) : Variable_FindInstanceName(name);
    if (slot != -1 && slot < m_slotCount) return GetSlot(slot);
    CVariableList* properties = PropertyList();
    VariableListNode* node = properties->FindByName(name);
    if (node == nullptr) {
        node = VariableListNode_AllocByName(name);
        properties->Insert(node);
    }
    return &node->value;
}

template <class Store>
void KWObjectBase::SetProperty(const char* name, uint32_t attributes, Store store)
{
    if (!JS_Object_IsExtensible(this)) return;
    RValue* cell = FindOrAddProperty(name);
    ValueRelease(*cell);
    store(*cell);
    cell->flags = attributes;
}

void KWObjectBase::AddProperty(const char* name, KWObjectBase* object, uint32_t attributes)
{
    SetProperty(name, attributes, [object](RValue& v) { ValueMakeObjectPointer(v, object); });
}

void KWObjectBase::AddProperty(const char* name, bool value, uint32_t attributes)
{
    SetProperty(name, attributes, [value](RValue& v) { ValueMakeReal(v, value ? 1.0 : 0.0); });
}

void KWObjectBase::AddProperty(const char* name, int value, uint32_t attributes)
{
    SetProperty(name, attributes, [value](RValue& v) { ValueMakeReal(v, value); });
}

void KWObjectBase::AddProperty(const char* name, double value, uint32_t attributes)
{
    SetProperty(name, attributes, [value](RValue& v) { ValueMakeReal(v, value); });
}

void KWObjectBase::AddProperty(const char* name, const char* text, uint32_t attributes)
{
    SetProperty(name, attributes, [text](RValue& v) { ValueMakeString(v, text); });
}

void KWObjectBase::AddProperty(const char* name, const RValue& value, uint32_t attributes)
{
    SetProperty(name, attributes, [&value](RValue& v) { ValueCopy(v, value); });
}

void KWObjectBase::AddPointerProperty(const char* name, void* pointer, uint32_t attributes)
{
    SetProperty(name, attributes, [pointer](RValue& v) { ValueMakePointer(v, pointer); });
}

void KWObjectBase::AddNullProperty(const char* name, uint32_t attributes)
{
    SetProperty(name, attributes, [](RValue& v) {
        v.v64 = 0;
        v.kind = VALUE_NULL;
    });
}

namespace {

void MarkNodes(const CVariableList& list, uint8_t* markBuffer, int32_t length)
{
    // Names a list has not made yet hold nothing to mark.
    list.ForEachMadeNode([&](const VariableListNode& node) {
        GC_MarkValue(node.key, markBuffer, length);
        GC_MarkValue(node.value, markBuffer, length);
    });
}

// The keys and values of a property list; entries many lists share are
// marked once a pass.
void MarkProperties(const CVariableList& list, uint8_t* markBuffer, int32_t length)
{
    MarkNodes(list, markBuffer, length);
    const SharedVariableEntries* shared = list.Shared();
    if (shared != nullptr && shared->markedPass != g_collectionNumber) {
        shared->markedPass = g_collectionNumber;
        MarkNodes(shared->entries, markBuffer, length);
    }
}

} // namespace

void KWObjectBase::Mark(uint8_t* markBuffer, int32_t length)
{
    if (m_collectionStamp >= g_collectionNumber) return;
    m_collectionStamp = g_collectionNumber;
    if (m_registryIndex >= 0 && m_registryIndex < length) markBuffer[m_registryIndex] = 1;
    if (m_sparse != nullptr) {
        for (int32_t i = 0; i < m_sparse->capacity; ++i) {
            if (m_sparse->entries[i].hash != 0) GC_MarkValue(*m_sparse->entries[i].cell, markBuffer, length);
        }
    }
    if (m_properties != nullptr) MarkProperties(*m_properties, markBuffer, length);
    if (m_slots != nullptr) {
        for (int32_t i = 0; i < m_slotCount; ++i) GC_MarkValue(m_slots[i], markBuffer, length);
    }
    // The enclosing scope of a closure's locals lives as long as they do.
    if (m_scopeNext != nullptr) m_scopeNext->Mark(markBuffer, length);
}

namespace {

// The arrays the pass in progress has reached (an array may hold itself).
struct ArrayMarks {
    int32_t pass = 0;
    std::unordered_set<const ArrayRecord*> reached;
};
ArrayMarks g_arrayMarks;

void MarkArrayElements(const ArrayRecord* array, uint8_t* markBuffer, int32_t length)
{
    if (g_arrayMarks.pass != g_collectionNumber) {
        g_arrayMarks.reached.clear();
        g_arrayMarks.pass = g_collectionNumber;
    }
    if (!g_arrayMarks.reached.insert(array).second) return;
    for (int32_t r = 0; r < array->rowCount; ++r) {
        const ArrayRow& row = array->rows[r];
        for (int32_t c = 0; c < row.length; ++c) GC_MarkValue(row.elements[c], markBuffer, length);
    }
}

} // namespace

void GC_MarkValue(const RValue& value, uint8_t* markBuffer, int32_t length)
{
    const uint32_t kind = ValueKind(value);
    if ((kind == VALUE_OBJECT || kind == VALUE_ACCESSOR) && value.pObj != nullptr) value.pObj->Mark(markBuffer, length);
    else if (kind == VALUE_ARRAY && value.pArray != nullptr) MarkArrayElements(value.pArray, markBuffer, length);
}

bool JS_Object_IsExtensible(KWObjectBase* object)
{
    static constexpr HashedName kExtensible{"[[Extensible]]"};
    static constexpr HashedName kPrototype{"[[Prototype]]"};
    // Walk "[[Prototype]]" links (bounded, so a damaged cycle cannot hang).
    for (int hops = 0; object != nullptr && hops < 10000; ++hops) {
        if (object->m_properties != nullptr) {
            if (const VariableListNode* n = object->m_properties->PeekByName(kExtensible)) {
                if (ValueKind(n->value) == VALUE_UNSET) return true;
                return n->value.val != 0.0;
            }
            const VariableListNode* proto = object->m_properties->PeekByName(kPrototype);
            object = proto != nullptr && ValueKind(proto->value) == VALUE_OBJECT ? proto->value.pObj : nullptr;
        } else {
            object = nullptr;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Allocation and release

KWObjectBase* KWObjectBase_Alloc(int32_t count, uint32_t defaultKind, bool dense)
{
    if (count < 0) count = 0;
    KWObjectBase* o = g_freeList;
    if (o != nullptr) {
        g_freeList = o->m_freeNext;
        o->m_freeNext = nullptr;
        --g_freeListCount;
        o->m_defaultKind = defaultKind;
        if (static_cast<uint32_t>(count) > o->m_slotCapacity) {
            // A kept dense array always grows with the capacity, so that it
            // covers every slot the object exposes.
            if (o->m_slots != nullptr) GrowDense(o, o->m_slotCapacity, static_cast<uint32_t>(count));
            o->m_slotCapacity = static_cast<uint32_t>(count);
        }
        o->m_slotCount = count;
        o->RenewSerial();
        if (defaultKind != VALUE_UNDEFINED && o->m_slots != nullptr) {
            for (int32_t i = 0; i < count; ++i) o->m_slots[i].kind = defaultKind;
        }
    } else {
        o = new KWObjectBase(count, defaultKind);
    }
    if (dense && o->m_slots == nullptr) GrowDense(o, 0, o->m_slotCapacity);
    o->m_registryIndex = ScriptObjectRegistry_Add(o);
    return o;
}

void KWObjectBase_Free(KWObjectBase* o)
{
    if (o == nullptr) return;
    ScriptObjectRegistry_Remove(o);
    if (o->m_objectKind != OBJECT_KIND_PLAIN) {
        delete o;
        return;
    }
    o->ReleaseSlots();
    o->ReleaseSparse();
    if (o->m_properties != nullptr && o->m_properties->Count() != 0) o->m_properties->Clear();
    o->m_scopeNext = nullptr;
    o->m_freeNext = g_freeList;
    g_freeList = o;
    ++g_freeListCount;
}

void KWObjectBase_PurgeFreeList()
{
    while (g_freeList != nullptr) {
        KWObjectBase* o = g_freeList;
        g_freeList = o->m_freeNext;
        delete o;
    }
    g_freeListCount = 0;
}

int KWObjectBase_FreeListCount()
{
    return g_freeListCount;
}

void GlobalObject_Make(int32_t globals, int32_t instances)
{
    if (g_globalObject != nullptr) return;
    if (const CompiledCodeLinkRecord* link = LinkRecord_Get()) {
        if (link->globalCount > 0) globals = static_cast<int32_t>(link->globalCount);
        if (link->instanceCount > 0) instances = static_cast<int32_t>(link->instanceCount);
    }
    // Slots live in the sparse map, so a variable id past the counts still
    // finds a slot rather than reading past an array.
    g_globalObject = KWObjectBase_Alloc(std::max(globals, instances), VALUE_UNSET, false);
    ++g_vm.globalsGeneration;
}

void GlobalObject_Free()
{
    KWObjectBase_Free(g_globalObject);
    g_globalObject = nullptr;
    ++g_vm.globalsGeneration;
    GC_MarkAndSweep();
    KWObjectBase_PurgeFreeList();
}
