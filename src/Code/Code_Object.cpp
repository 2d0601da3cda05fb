/*
 * Creates, recycles and frees script objects, stores their slots and named properties, and marks
 * what is reachable during a collection. KWObjectBase_Alloc takes an object from the free list or
 * makes one and enters it in the registry, whose index is also the object's position in the mark
 * buffer; KWObjectBase_Free undoes both steps. Slots live in a dense array if the object has one
 * and otherwise in a sparse map filled on demand. Operations that may invalidate cells remembered
 * elsewhere renew the object's serial. Marking compares stamps with g_collectionNumber, so that
 * number must rise before a new collection marks anything.
 */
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
#include <vector>

KWObjectBase* g_globalObject = nullptr;
int32_t g_collectionNumber = 0;
ScriptObjectRegistry g_scriptObjectRegistry;

namespace {

const char* const DENSE_TAG = "Platform/MemoryManager";
constexpr int DENSE_LINE = 74;

// The checked build hands no freed object out again: its memory goes back to
// the allocator, whose sanitizer poisons it, so that a read of an object
// freed too early is a report rather than another object's data.
#ifdef LW_CHECKED_BUILD
constexpr bool kFreedObjectsAreReleased = true;
#else
constexpr bool kFreedObjectsAreReleased = false;
#endif

// Linked through m_freeNext. Only plain objects that have left the registry are put here, and they
// may still own an empty property list and a dense array.
KWObjectBase* g_freeList = nullptr;
int g_freeListCount = 0;

// Grows (or makes) the dense array to `capacity` cells; new cells hold the
// default kind with a zero payload.
void GrowDense(KWObjectBase* o, uint32_t oldLength, uint32_t capacity)
{
    // The reallocation may move the array, so cell addresses remembered under the old serial must
    // stop counting as current. The caller is the one to keep m_slotCapacity in step with the new
    // size.
    o->RenewSerial();
    o->m_slots = static_cast<RValue*>(
        MemoryManager::Realloc(o->m_slots, static_cast<size_t>(capacity) * sizeof(RValue), DENSE_TAG, DENSE_LINE));
    for (uint32_t i = oldLength; i < capacity; ++i) {
        o->m_slots[i].v64 = 0;
        o->m_slots[i].flags = 0;
        o->m_slots[i].kind = o->m_defaultKind;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Registry

void ScriptObjectRegistry_Init()
{
    ScriptObjectRegistry& r = g_scriptObjectRegistry;
    std::free(r.entries);
    r.entries = static_cast<KWObjectBase**>(std::calloc(SCRIPT_OBJECT_REGISTRY_START, sizeof(KWObjectBase*)));
    // If the allocation fails, a capacity of zero makes the next Add try to build the table
    // itself.
    r.capacity = r.entries ? SCRIPT_OBJECT_REGISTRY_START : 0;
    r.count = 0;
    r.hint = 0;
}

void ScriptObjectRegistry_Release()
{
    ScriptObjectRegistry& r = g_scriptObjectRegistry;
    std::free(r.entries);
    r = ScriptObjectRegistry{};
}

int32_t ScriptObjectRegistry_Add(KWObjectBase* object)
{
    ScriptObjectRegistry& r = g_scriptObjectRegistry;
    if (r.count >= r.capacity) {
        const int32_t grown = r.capacity == 0 ? SCRIPT_OBJECT_REGISTRY_START : r.capacity * 3 / 2;
        auto* entries = static_cast<KWObjectBase**>(std::realloc(r.entries, sizeof(KWObjectBase*) * grown));
        if (entries == nullptr) MemoryManager_OutOfMemory(sizeof(KWObjectBase*) * grown);
        // Null means a free cell to the search below, so the added part must be zeroed; realloc
        // leaves its contents undefined.
        std::memset(entries + r.capacity, 0, sizeof(KWObjectBase*) * (grown - r.capacity));
        r.entries = entries;
        r.capacity = grown;
    }
    // The search starts at the hint and wraps round: with capacity 8 and hint 6 it tries 6, 7, 0,
    // 1 and so on. Remove points the hint at the cell it empties, so the next Add usually succeeds
    // at once.
    for (int32_t n = 0; n < r.capacity; ++n) {
        const int32_t i = (r.hint + n) % r.capacity;
        if (r.entries[i] == nullptr) {
            r.entries[i] = object;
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
    // The cell must still hold this very object, so an index left over from an earlier table
    // cannot clear another object's entry.
    if (i >= 0 && i < r.capacity && r.entries[i] == object) {
        r.entries[i] = nullptr;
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
    // The capacity is already set to the slot count although no array exists yet;
    // KWObjectBase_Alloc passes it to GrowDense when a dense object is wanted.
    RenewSerial();
    if (g_ScriptObjectsOn) m_properties = new CVariableList;
}

void KWObjectBase::RenewSerial()
{
    static uint32_t last = 0;
    // Zero is skipped when the counter wraps, so no object is ever given serial 0: after
    // 4294967295 comes 1.
    if (++last == 0) ++last;
    m_serial = last;
}

void KWObjectBase::ReleaseSparse()
{
    // Renewed before the null check, so that freeing an object changes its serial even if it never
    // had a sparse map.
    RenewSerial();
    SparseSlotMap* map = m_sparse;
    if (map == nullptr) return;
    for (int32_t i = 0; i < map->capacity; ++i) {
        SparseSlotEntry& e = map->entries[i];
        if (e.hash == 0) continue;
        // The value goes first, then the cell returns to the pool. A hash of 0 marks an unused map
        // entry, which has no cell to give back.
        ValueFree(*e.cell);
        ValueCellPool_Give(e.cell);
    }
    delete map;
    m_sparse = nullptr;
}

KWObjectBase::~KWObjectBase()
{
    // Values are freed while their cells still exist; only then does the array memory go.
    ReleaseSparse();
    ReleaseSlots();
    MemoryManager::Free(m_slots);
    m_slots = nullptr;
    delete m_properties;
    m_properties = nullptr;
    m_slotCount = 0;
}

void KWObjectBase::ReleaseSlots()
{
    if (m_slots == nullptr) return;
    // Runs to the capacity, not the slot count: a recycled object may expose 3 slots of an array
    // that has 8.
    for (uint32_t i = 0; i < m_slotCapacity; ++i) ValueFree(m_slots[i]);
}

RValue* KWObjectBase::GetSlot(int32_t index)
{
    // The dense path has no range check, so the index must lie within the array. The sparse path
    // accepts an index it has not seen and makes a cell for it, so even a plain read can add one.
    if (m_slots != nullptr) return &m_slots[index];
    if (m_sparse == nullptr) {
        m_sparse = new SparseSlotMap;
        m_sparseScratch = 0;
    }
    if (RValue* cell = m_sparse->Find(index)) return cell;
    RValue* cell = ValueCellPool_Take();
    // Pool cells are reused, so each field is set before the cell becomes visible in the map.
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
        m_properties = new CVariableList;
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
    // A name with a slot number the object does not cover goes to the property list: with 10
    // slots, slot 9 is used directly, while slot 12 falls through to the named properties.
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
    // A non-extensible object ignores the call silently, and since the test comes before the
    // lookup, this also holds for a property that already exists.
    if (!JS_Object_IsExtensible(this)) return;
    RValue* cell = FindOrAddProperty(name);
    // The old value is released here, so the store callbacks can write a new one without looking
    // at what was there. The attributes come last, so they replace whatever flags the store has
    // set.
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

// The walk of a pass keeps its own stack of what it has reached but not yet
// walked, so that a long chain of objects (a linked list, an array nested in
// arrays) costs heap, not the machine stack. An object is stamped when it is
// first reached; an array is remembered by the pass (an array may hold itself).
struct MarkWork {
    uint8_t* marks = nullptr;
    int32_t length = 0;
    std::vector<KWObjectBase*> objects;
    std::vector<const ArrayRecord*> arrays;
    int32_t arrayPass = 0;
    // Belongs to the collection numbered in arrayPass and is emptied when the first array of a
    // later collection is reached, so separate Mark calls of one collection share it.
    std::unordered_set<const ArrayRecord*> arraysReached;
};
MarkWork g_markWork;

void Reach(KWObjectBase* o)
{
    // Stamping before the push puts an object on the stack at most once per collection, which is
    // what ends the walk on cycles. An object without a registry index, or with one past the
    // buffer, gets no mark but is still walked.
    if (o == nullptr || o->m_collectionStamp >= g_collectionNumber) return;
    o->m_collectionStamp = g_collectionNumber;
    if (o->m_registryIndex >= 0 && o->m_registryIndex < g_markWork.length) g_markWork.marks[o->m_registryIndex] = 1;
    g_markWork.objects.push_back(o);
}

void Reach(const ArrayRecord* array)
{
    MarkWork& w = g_markWork;
    if (w.arrayPass != g_collectionNumber) {
        w.arraysReached.clear();
        w.arrayPass = g_collectionNumber;
    }
    if (w.arraysReached.insert(array).second) w.arrays.push_back(array);
}

void Reach(const RValue& value)
{
    const uint32_t kind = ValueKind(value);
    if ((kind == VALUE_OBJECT || kind == VALUE_ACCESSOR) && value.pObj != nullptr) Reach(value.pObj);
    else if (kind == VALUE_ARRAY && value.pArray != nullptr) Reach(value.pArray);
}

// What the object's values reach: its slots, its named properties (names a
// list has not made yet hold nothing) and the enclosing scope of a closure's
// locals, which lives as long as they do.
void ReachFrom(const KWObjectBase* o)
{
    if (const SparseSlotMap* sparse = o->m_sparse) {
        for (int32_t i = 0; i < sparse->capacity; ++i)
            if (sparse->entries[i].hash != 0) Reach(*sparse->entries[i].cell);
    }
    if (o->m_properties != nullptr) {
        for (int b = 0; b < VARIABLE_LIST_BUCKETS; ++b) {
            for (VariableListNode* node = o->m_properties->MadeBucket(b); node != nullptr; node = node->bucketNext) {
                Reach(node->key);
                Reach(node->value);
            }
        }
    }
    if (o->m_slots != nullptr) {
        // Cells past the slot count need no visit: KWObjectBase_Free released the whole array
        // before the object could be reused with fewer slots.
        for (int32_t i = 0; i < o->m_slotCount; ++i) Reach(o->m_slots[i]);
    }
    Reach(o->m_scopeNext);
}

void ReachFrom(const ArrayRecord* array)
{
    for (int32_t r = 0; r < array->rowCount; ++r) {
        const ArrayRow& row = array->rows[r];
        for (int32_t c = 0; c < row.length; ++c) Reach(row.elements[c]);
    }
}

// Walks everything reached until nothing is left to walk.
void WalkReached()
{
    MarkWork& w = g_markWork;
    while (!w.objects.empty() || !w.arrays.empty()) {
        if (!w.objects.empty()) {
            const KWObjectBase* o = w.objects.back();
            // Popped before the walk, because ReachFrom pushes onto the same stack and the back
            // element would then be a different one.
            w.objects.pop_back();
            ReachFrom(o);
        } else {
            const ArrayRecord* array = w.arrays.back();
            w.arrays.pop_back();
            ReachFrom(array);
        }
    }
}

void UseMarks(uint8_t* markBuffer, int32_t length)
{
    g_markWork.marks = markBuffer;
    // Without a buffer the length becomes 0, so no mark is written, though objects are still
    // stamped and walked.
    g_markWork.length = markBuffer != nullptr ? length : 0;
}

} // namespace

void KWObjectBase::Mark(uint8_t* markBuffer, int32_t length)
{
    UseMarks(markBuffer, length);
    Reach(this);
    WalkReached();
}

void GC_MarkValue(const RValue& value, uint8_t* markBuffer, int32_t length)
{
    UseMarks(markBuffer, length);
    Reach(value);
    WalkReached();
}

bool JS_Object_IsExtensible(KWObjectBase* object)
{
    // Walk "[[Prototype]]" links (bounded, so a damaged cycle cannot hang).
    for (int hops = 0; object != nullptr && hops < 10000; ++hops) {
        if (object->m_properties != nullptr) {
            if (VariableListNode* n = object->m_properties->FindByName("[[Extensible]]")) {
                // The nearest object on the chain that has this property decides, and an unset
                // value counts as extensible. A chain that ends, or reaches the hop limit, without
                // one gives true as well.
                if (ValueKind(n->value) == VALUE_UNSET) return true;
                return n->value.val != 0.0;
            }
            VariableListNode* proto = object->m_properties->FindByName("[[Prototype]]");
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
        // With a kept capacity of 8 and a count of 12, cells 8 to 11 are added. With a count of 3
        // the capacity stays 8, so the array is never shrunk.
        if (static_cast<uint32_t>(count) > o->m_slotCapacity) {
            // A kept dense array always grows with the capacity, so that it
            // covers every slot the object exposes.
            if (o->m_slots != nullptr) GrowDense(o, o->m_slotCapacity, static_cast<uint32_t>(count));
            o->m_slotCapacity = static_cast<uint32_t>(count);
        }
        o->m_slotCount = count;
        // The object comes back at the same address, so only a new serial tells it apart from its
        // former life.
        o->RenewSerial();
        // Kept cells get the new default kind here; for undefined the loop is skipped, which
        // relies on ReleaseSlots having left them that way.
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
    // The free list hands its objects out as plain ones, so an object of another kind has to be
    // deleted instead.
    if (o->m_objectKind != OBJECT_KIND_PLAIN || kFreedObjectsAreReleased) {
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
        // Counts from the link record replace the arguments only when positive. The larger of the
        // two is used, so globals 40 and instances 25 give 40 slots.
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
    // The pointer is cleared before the collection so that nothing reaches the freed object
    // through it. The purge comes last because plain objects freed by the sweep may land on the
    // free list too.
    g_globalObject = nullptr;
    ++g_vm.globalsGeneration;
    GC_MarkAndSweep();
    KWObjectBase_PurgeFreeList();
}
