// The base record of every script-visible object and of every instance: its
// numbered value slots (a dense array or a sparse map of pooled cells), its
// named properties, its place in the registry of live objects, and the free
// list that recycles plain script objects.
#pragma once

#include "Code/RValue.h"

#include <cstdint>

class CVariableList;
struct SparseSlotMap;

class CInstanceBase {
public:
    virtual ~CInstanceBase() = default;
    virtual RValue* SlotAt(int32_t index) = 0;
};

enum : int32_t {
    OBJECT_KIND_PLAIN = 0,    // plain script object, pooled on release
    OBJECT_KIND_INSTANCE = 1, // a CInstance in play (in a room or carried to the next)
    OBJECT_KIND_ACCESSOR = 2, // getter/setter pair
    // A CInstance its room let go while the object runtime is on: values may
    // still hold it, so the collector frees it once none does.
    OBJECT_KIND_RETIRED_INSTANCE = 3,
};

class KWObjectBase : public CInstanceBase {
public:
    KWObjectBase(int32_t slotCount, uint32_t defaultKind);
    ~KWObjectBase() override;
    KWObjectBase(const KWObjectBase&) = delete;
    KWObjectBase& operator=(const KWObjectBase&) = delete;

    // The value cell of slot `index`; a missing sparse slot is created holding
    // the default kind. Dense arrays are not bound-checked.
    RValue* GetSlot(int32_t index);
    RValue* SlotAt(int32_t index) override;

    // The cell of a named property: a variable name with a slot below the slot
    // count selects that slot, else the property list (created when missing).
    RValue* FindOrAddProperty(const char* name);
    // The named property list, made when missing; the fast loop's kept cells
    // of the object's slots no longer serve once it is made.
    CVariableList* PropertyList();
    void AddProperty(const char* name, KWObjectBase* object, uint32_t attributes);
    void AddProperty(const char* name, bool value, uint32_t attributes);
    void AddProperty(const char* name, int value, uint32_t attributes);
    void AddProperty(const char* name, double value, uint32_t attributes);
    void AddProperty(const char* name, const char* text, uint32_t attributes);
    void AddProperty(const char* name, const RValue& value, uint32_t attributes);
    void AddPointerProperty(const char* name, void* pointer, uint32_t attributes);
    void AddNullProperty(const char* name, uint32_t attributes);

    // Collector marking: stamps the object and everything its values reach
    // (walked with a stack on the heap, however long a chain of links).
    void Mark(uint8_t* markBuffer, int32_t length);

    bool HasDenseSlots() const { return m_slots != nullptr; }
    SparseSlotMap* SparseMap() const { return m_sparse; }
    // Frees every sparse slot's value and cell, and the map.
    void ReleaseSparse();
    // Gives the object a new serial: its slot cells may have moved or gone.
    void RenewSerial();

    RValue* m_slots = nullptr;                // dense slots, or null
    KWObjectBase* m_freeNext = nullptr;       // free-list link while pooled
    KWObjectBase* m_scopeNext = nullptr;      // next object of the scope chain
    int32_t m_slotCount = 0;
    uint32_t m_slotCapacity = 0;
    CVariableList* m_properties = nullptr;    // named properties (only while script objects are on)
    // Differs from every other object's and from the object's own before
    // its slot cells last moved or went (never 0): the fast loop keeps a
    // cell it found with the serial it found it under.
    uint32_t m_serial = 0;
    int32_t m_reserved = 0;
    int32_t m_collectionStamp = 0;
    int32_t m_registryIndex = -1;
    int32_t m_objectKind = OBJECT_KIND_PLAIN;
    uint32_t m_defaultKind = VALUE_UNDEFINED;
    int32_t m_sparseScratch = 0;
    SparseSlotMap* m_sparse = nullptr;

private:
    template <class Store>
    void SetProperty(const char* name, uint32_t attributes, Store store);
    friend void KWObjectBase_Free(KWObjectBase* object);
    void ReleaseSlots();
};

// A CInstance, in play or retired: its variables read as an instance's.
inline bool KWObjectBase_IsInstance(const KWObjectBase* object)
{
    return object->m_objectKind == OBJECT_KIND_INSTANCE || object->m_objectKind == OBJECT_KIND_RETIRED_INSTANCE;
}

// The holder of the game's global variables (and the head of the scope chain).
extern KWObjectBase* g_globalObject;
// Number of the collector pass in progress; Mark stamps objects with it.
extern int32_t g_collectionNumber;

// A registered object with `count` slots, from the free list when a shell is
// pooled; dense asks for a dense slot array.
KWObjectBase* KWObjectBase_Alloc(int32_t count, uint32_t defaultKind, bool dense);
// Unregisters and releases; plain objects are pooled, others deleted (in the
// checked build every object is deleted, so that a later read is reported).
void KWObjectBase_Free(KWObjectBase* object);
// Deletes every pooled shell.
void KWObjectBase_PurgeFreeList();
int KWObjectBase_FreeListCount();

// Makes the global object when there is none yet: one unset slot for each
// global or instance variable, whichever are more; the link record's counts
// replace the data file's when above 0.
void GlobalObject_Make(int32_t globals, int32_t instances);
// Releases the global object, every object only it and the run's instances
// reached (the object runtime's environment among them) and the pooled
// script-object shells.
void GlobalObject_Free();

// Marks the object held by an object or accessor value, or every one the
// elements of an array value reach.
void GC_MarkValue(const RValue& value, uint8_t* markBuffer, int32_t length);

// True unless "[[Extensible]]" is found along the prototype chain holding 0.
bool JS_Object_IsExtensible(KWObjectBase* object);

// The registry of live objects: their index is stable while registered, and a
// freed position is reused first.
struct ScriptObjectRegistry {
    KWObjectBase** entries = nullptr;
    int32_t capacity = 0;
    int32_t count = 0;
    int32_t hint = 0;
};
extern ScriptObjectRegistry g_scriptObjectRegistry;

constexpr int32_t SCRIPT_OBJECT_REGISTRY_START = 128;

// Returns the position, or -1 when the registry has no empty entry.
int32_t ScriptObjectRegistry_Add(KWObjectBase* object);
void ScriptObjectRegistry_Remove(KWObjectBase* object);
// Program-wide table set-up (128 cleared entries) and release.
void ScriptObjectRegistry_Init();
void ScriptObjectRegistry_Release();
