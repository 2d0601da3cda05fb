// Reading and writing variables: by id on one object, through targets, on the
// global object and along the scope chain.
#include "Code/Code_Variable.h"

#include "Base/Error.h"
#include "Code/Code_Function.h"
#include "Code/Code_Object.h"
#include "Code/Code_VariableList.h"

#include <cstdio>

// Resolves a variable to a storage cell and reads or writes it there. Ids below 10000 go to the
// registry's getter or setter in the by-id functions, and other ids lead to a slot or to an entry
// of a named-value list. Target access first turns a target into instances: ForTarget picks the
// lists, Walk runs each through these hooks, and Visit filters what they deliver. Global and chain
// access both start at g_globalObject, which is also the head of the scope chain. The hooks start
// out null, so each is tested before it is called.
InstanceWalkHooks g_instanceWalks = {};

namespace {

const char* const UNKNOWN_OBJECT = "<unknown_object>";

// Callers that hold a slot number add 100000 before calling, so the message shows an id in either
// case.
void RefuseId(int32_t id)
{
    char text[96];
    std::snprintf(text, sizeof text, "variable index %d is out of range", id);
    Error_ReportRuntime(text, false);
}

// The cell of slot `slot`, or null when the slot is negative or lies past a
// dense array.
RValue* SlotFor(KWObjectBase* object, int32_t slot)
{
    // Ids 10000 to 99999 end here as well: 50000 - 100000 gives slot -50000, which is refused.
    // Without a dense array there is no upper bound to check, and GetSlot gets any slot from 0 up.
    if (slot < 0 || (object->HasDenseSlots() && slot >= object->m_slotCount)) return nullptr;
    return object->GetSlot(slot);
}

// An object with both dense slots and a list counts as a slot object. One with neither also
// answers false and goes on to SlotFor.
bool KeepsNoSlots(const KWObjectBase* object)
{
    return !object->HasDenseSlots() && object->m_properties != nullptr;
}

bool Available(KWObjectBase* instance)
{
    return g_instanceWalks.isAvailable == nullptr || g_instanceWalks.isAvailable(instance);
}

// ---------------------------------------------------------------------------
// Instance walks.

enum class PendingMatch { None, OwnObject, OwnOrAncestor };

// Travels through forEach as the void pointer. One state serves several walks in a row: match is
// set anew for each, while found stays true once any of them has hit. It lives in ForTarget's
// frame, so a hook must not keep the pointer after the walk.
struct WalkState {
    int32_t objectIndex;
    PendingMatch match;
    bool firstOnly;
    void (*apply)(KWObjectBase* instance, void* context);
    void* context;
    bool found;
};

bool Visit(KWObjectBase* instance, void* raw)
{
    auto* s = static_cast<WalkState*>(raw);
    // An unavailable instance is passed over without setting found, so a first-only walk goes on
    // to the next candidate.
    if (instance == nullptr || !Available(instance)) return true;
    if (s->match != PendingMatch::None) {
        // Without the hook the index is -1, which equals no object target, since those start at 0.
        const int32_t object = g_instanceWalks.objectIndexOf ? g_instanceWalks.objectIndexOf(instance) : -1;
        // With object 7 a child of object 3 and target 3, OwnOrAncestor accepts an instance of 7
        // and OwnObject does not.
        const bool matches = s->match == PendingMatch::OwnObject
                                 ? object == s->objectIndex
                                 : g_instanceWalks.objectIsA != nullptr && g_instanceWalks.objectIsA(object, s->objectIndex);
        if (!matches) return true;
    }
    s->found = true;
    s->apply(instance, s->context);
    // False ends the walk, so a first-only search applies once and a write to all instances
    // carries on.
    return !s->firstOnly;
}

// The result covers earlier walks with the same state too, not just this one.
bool Walk(InstanceWalkList list, WalkState& state, PendingMatch match)
{
    if (g_instanceWalks.forEach == nullptr) return false;
    state.match = match;
    g_instanceWalks.forEach(list, state.objectIndex, Visit, &state);
    return state.found;
}

// Applies `apply` to the first (or every) available instance a target
// matches. `pendingMatch` says how the pending lists match an object target;
// `scanActivation` whether the activation list is scanned as well.
template <class Apply>
bool ForTarget(int32_t target, bool firstOnly, PendingMatch pendingMatch, bool scanActivation, Apply apply)
{
    // The captureless lambda turns the untyped context back into the caller's callable, so Visit
    // need not be a template.
    WalkState state{target, PendingMatch::None, firstOnly,
                    [](KWObjectBase* i, void* c) { (*static_cast<Apply*>(c))(i); }, &apply, false};
    if (target == SCOPE_ALL) return Walk(InstanceWalkList::Room, state, PendingMatch::None);
    if (target >= VARIABLE_ID_SLOT_BASE) {
        // An id lookup skips the availability test, so a deactivated instance can be reached by
        // its id but not through its object.
        KWObjectBase* instance = g_instanceWalks.findById ? g_instanceWalks.findById(target) : nullptr;
        if (instance == nullptr) return false;
        apply(instance);
        return true;
    }
    if (target < 0) return false;
    // No match test is needed here because the hook already delivers only the object and its
    // descendants. The pending lists are not sorted by object, so they get pendingMatch. For a
    // first-only search the order of the walks decides which instance wins.
    Walk(InstanceWalkList::Object, state, PendingMatch::None);
    if (state.found && firstOnly) return true;
    Walk(InstanceWalkList::PendingObjectChange, state, pendingMatch);
    if (state.found && firstOnly) return true;
    if (scanActivation) Walk(InstanceWalkList::PendingActivation, state, pendingMatch);
    return state.found;
}

const char* ObjectName(int32_t objectIndex)
{
    return g_instanceWalks.objectName ? g_instanceWalks.objectName(objectIndex) : nullptr;
}

// The name of the object of an instance found by the walks; null for none.
const char* InstanceObjectName(KWObjectBase* instance)
{
    return instance != nullptr && g_instanceWalks.objectIndexOf ? ObjectName(g_instanceWalks.objectIndexOf(instance)) : nullptr;
}

// A script object wrapping a built-in routine, which the object runtime calls
// as a native function; false when the name is no built-in routine.
bool MakeBuiltinFunction(const char* name, RValue* out)
{
    int id = -1;
    TRoutine routine = nullptr;
    // The lookup is finished before anything is allocated or released, so a failure leaves `out`
    // as it was.
    if (name == nullptr || !Builtin_Find(name, &id) || !Builtin_GetInfo(id, nullptr, &routine, nullptr, nullptr)) {
        return false;
    }
    KWObjectBase* function = KWObjectBase_Alloc(0, VALUE_UNSET, false);
    function->AddPointerProperty("[[Call_Cpp]]", reinterpret_cast<void*>(routine), 0);
    ValueRelease(*out);
    ValueMakeObjectPointer(*out, function);
    return true;
}

void SetUnset(RValue* v)
{
    ValueRelease(*v);
    v->v64 = 0;
    v->flags = 0;
    v->kind = VALUE_UNSET;
}

// Stores into a slot keeping its attribute flags (7 for a slot that was unset).
void StoreKeepingFlags(RValue& cell, const RValue& value, int32_t arrayIndex)
{
    // Read before the store, because the cell's kind and flags may be different after it.
    const uint32_t flags = ValueKind(cell) == VALUE_UNSET
                               ? (VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE)
                               : cell.flags;
    ArraySetElement(cell, value, arrayIndex);
    cell.flags = flags;
}

// The first object of the scope chain that holds variable `id`: its slot, or
// its named-value list entry of the variable's instance name, is set.
struct ChainHolder {
    // A null cell means no holder was found. With a list entry, cell points into node, so removing
    // the node ends the life of the cell too.
    KWObjectBase* object = nullptr;
    RValue* cell = nullptr;
    VariableListNode* node = nullptr;
};

ChainHolder FindChainHolder(int32_t id)
{
    // Objects with dense slots are searched by slot and list objects by name, so an id without an
    // instance name can be found only in slots.
    const char* name = Variable_InstanceNameOf(id);
    for (KWObjectBase* o = g_globalObject; o != nullptr; o = o->m_scopeNext) {
        if (o->HasDenseSlots()) {
            RValue* cell = SlotFor(o, id - VARIABLE_ID_SLOT_BASE);
            // An unset slot counts as absent, and the search moves on to the next object.
            if (cell != nullptr && ValueKind(*cell) != VALUE_UNSET) return {o, cell, nullptr};
        } else if (o->m_properties != nullptr && name != nullptr) {
            VariableListNode* node = o->m_properties->FindByName(name);
            if (node != nullptr && ValueKind(node->value) != VALUE_UNSET) return {o, &node->value, node};
        }
    }
    return {};
}

} // namespace

// ---------------------------------------------------------------------------
// By id

bool Variable_GetByIndex(KWObjectBase* instance, int32_t id, int32_t arrayIndex, RValue* out)
{
    // Negative ids take this branch too. The registry has no entry for -1 or 700, so both are
    // refused.
    if (id < VARIABLE_ID_BUILTIN_LIMIT) {
        const BuiltinVariable* v = BuiltinVariable_Get(id);
        if (v == nullptr || v->getter == nullptr) {
            RefuseId(id);
            return false;
        }
        return v->getter(instance, arrayIndex, out);
    }
    // Tested only after the built-in branch, so a getter can be called with a null instance.
    if (instance == nullptr) return false;
    // The list takes the full id, not the slot. An id it lacks reads as 0.0 with true, or as a
    // marker value with false when the unset-variable option is on.
    if (KeepsNoSlots(instance)) return instance->m_properties->Get(id, arrayIndex, out);
    RValue* cell = SlotFor(instance, id - VARIABLE_ID_SLOT_BASE);
    // Id 100012 on an object with 10 dense slots means slot 12 and is refused.
    if (cell == nullptr) {
        RefuseId(id);
        return false;
    }
    return ArrayGetElement(*out, *cell, arrayIndex);
}

bool Variable_SetByIndex(KWObjectBase* instance, int32_t id, int32_t arrayIndex, RValue* value)
{
    if (id < VARIABLE_ID_BUILTIN_LIMIT) {
        const BuiltinVariable* v = BuiltinVariable_Get(id);
        if (v == nullptr) {
            RefuseId(id);
            return false;
        }
        // A registered variable that is not settable answers false without a message, unlike an
        // unknown id.
        return v->settable && v->setter != nullptr && v->setter(instance, arrayIndex, value);
    }
    if (instance == nullptr) return false;
    if (KeepsNoSlots(instance)) {
        instance->m_properties->Set(id, arrayIndex, *value);
        return true;
    }
    RValue* cell = SlotFor(instance, id - VARIABLE_ID_SLOT_BASE);
    if (cell == nullptr) {
        RefuseId(id);
        return false;
    }
    ArraySetElement(*cell, *value, arrayIndex);
    return true;
}

// ---------------------------------------------------------------------------
// Targets

bool Variable_GetByTarget(int32_t target, int32_t id, int32_t arrayIndex, RValue* out)
{
    // Cleared first so that a 1 left by an earlier read is not taken for this one's result.
    ArrayIndexError.noInstanceFlag = 0;
    KWObjectBase* first = nullptr;
    if (ForTarget(target, true, PendingMatch::OwnOrAncestor, true, [&](KWObjectBase* i) { first = i; })) {
        return Variable_GetByIndex(first, id, arrayIndex, out);
    }
    ArrayIndexError.noInstanceFlag = 1;
    return false;
}

bool Variable_GetFromTarget(int32_t target, int32_t slot, int32_t arrayIndex, RValue* out)
{
    KWObjectBase* first = nullptr;
    // When nothing matches, neither `out` nor the no-instance flag is touched, unlike in
    // Variable_GetByTarget.
    if (!ForTarget(target, true, PendingMatch::OwnObject, true, [&](KWObjectBase* i) { first = i; })) return false;
    RValue* cell = SlotFor(first, slot);
    if (cell == nullptr) {
        RefuseId(slot + VARIABLE_ID_SLOT_BASE);
        return false;
    }
    return ArrayGetElement(*out, *cell, arrayIndex);
}

bool Variable_SetByTarget(int32_t target, int32_t id, int32_t arrayIndex, RValue* value)
{
    // These targets fail quietly. The errors below are for -3, object indexes and instance ids.
    if (target < 0 && target != SCOPE_ALL) return false;
    // The result says that an instance matched, not that each one accepted the write.
    const bool found = ForTarget(target, false, PendingMatch::OwnOrAncestor, true,
                                 [&](KWObjectBase* i) { Variable_SetByIndex(i, id, arrayIndex, value); });
    if (found) return true;
    if (target >= 0 && target < VARIABLE_ID_SLOT_BASE) {
        const char* name = ObjectName(target);
        Error_Raise("Unable to find any instance for object index '%d' name '%s'", target, name ? name : "<undefined>");
    } else {
        Error_Raise("Unable to find any instance for object index '%d'", target);
    }
    return false;
}

void Variable_SetOnTarget(int32_t target, int32_t slot, int32_t arrayIndex, RValue* value)
{
    if (target < 0 && target != SCOPE_ALL) return;
    // Instances waiting for activation are left out here, though Variable_GetFromTarget does scan
    // them.
    ForTarget(target, false, PendingMatch::OwnObject, false, [&](KWObjectBase* i) {
        if (RValue* cell = SlotFor(i, slot)) {
            ArraySetElement(*cell, *value, arrayIndex);
        } else {
            // The refusal concerns this instance only, and the walk goes on to the others.
            RefuseId(slot + VARIABLE_ID_SLOT_BASE);
        }
    });
}

const char* Variable_TargetObjectName(int32_t target)
{
    const char* name = nullptr;
    if (target == SCOPE_ALL) {
        KWObjectBase* first = nullptr;
        if (ForTarget(target, true, PendingMatch::None, false, [&](KWObjectBase* i) { first = i; })) {
            name = InstanceObjectName(first);
        } else {
            ArrayIndexError.noInstanceFlag = 1;
        }
    } else if (target >= VARIABLE_ID_SLOT_BASE) {
        name = InstanceObjectName(g_instanceWalks.findById ? g_instanceWalks.findById(target) : nullptr);
    } else if (target >= 0) {
        // An object target needs no living instance, as the name comes straight from the index.
        name = ObjectName(target);
    }
    return name != nullptr ? name : UNKNOWN_OBJECT;
}

const char* Variable_InstanceObjectName(KWObjectBase* instance)
{
    // Callers may pass any object, so its kind is checked before the hook is asked for an object
    // index.
    const char* name = instance != nullptr && KWObjectBase_IsInstance(instance) ? InstanceObjectName(instance) : nullptr;
    return name != nullptr ? name : UNKNOWN_OBJECT;
}

// ---------------------------------------------------------------------------
// Global object

bool Variable_GetGlobal(int32_t id, int32_t arrayIndex, RValue* out)
{
    KWObjectBase* global = g_globalObject;
    if (global == nullptr) return false;
    if (KeepsNoSlots(global)) return global->m_properties->Get(id, arrayIndex, out);
    RValue* cell = SlotFor(global, id - VARIABLE_ID_SLOT_BASE);
    if (cell == nullptr) {
        RefuseId(id);
        return false;
    }
    const bool produced = ArrayGetElement(*out, *cell, arrayIndex);
    // The fallbacks run only when the slot gave an unset value and the global object also has a
    // list: first the entry under the variable's global name, then a built-in routine of that
    // name.
    if (ValueKind(*out) != VALUE_UNSET || global->m_properties == nullptr) return produced;
    const char* name = Variable_GlobalNameOf(id);
    if (name == nullptr) return false;
    if (VariableListNode* node = global->m_properties->FindByName(name)) {
        if (ValueKind(node->value) != VALUE_UNSET) {
            ValueAssign(*out, node->value);
            return true;
        }
    }
    return MakeBuiltinFunction(name, out);
}

void Variable_SetGlobal(int32_t id, int32_t arrayIndex, RValue* value)
{
    KWObjectBase* global = g_globalObject;
    if (global == nullptr) return;
    if (KeepsNoSlots(global)) {
        global->m_properties->Set(id, arrayIndex, *value);
        return;
    }
    // Built-in ids are not looked up here: id 120 becomes slot -99880 and is refused.
    RValue* cell = SlotFor(global, id - VARIABLE_ID_SLOT_BASE);
    if (cell == nullptr) {
        RefuseId(id);
        return;
    }
    StoreKeepingFlags(*cell, *value, arrayIndex);
}

// ---------------------------------------------------------------------------
// Scope chain

bool Variable_GetInChain(int32_t id, int32_t arrayIndex, RValue* out)
{
    // Starting from unset lets the kind of `out` show after each slot read whether a value was
    // found.
    SetUnset(out);
    const char* name = Variable_InstanceNameOf(id);
    bool found = false;
    for (KWObjectBase* o = g_globalObject; o != nullptr && !found; o = o->m_scopeNext) {
        if (o->HasDenseSlots()) {
            RValue* cell = SlotFor(o, id - VARIABLE_ID_SLOT_BASE);
            // A slot past this object's array is no error on the chain, as a later object may
            // still hold the variable.
            if (cell == nullptr) continue;
            ArrayGetElement(*out, *cell, arrayIndex);
            found = ValueKind(*out) != VALUE_UNSET;
        } else if (o->m_properties != nullptr && name != nullptr) {
            VariableListNode* node = o->m_properties->FindByName(name);
            if (node != nullptr && ValueKind(node->value) != VALUE_UNSET) {
                ValueAssign(*out, node->value);
                found = true;
            }
        }
    }
    if (found) return true;
    // Reached when no object held a value. A null name makes this answer false and leaves `out`
    // unset.
    return MakeBuiltinFunction(name, out);
}

void Variable_SetInChain(int32_t id, int32_t arrayIndex, RValue* value)
{
    // An existing holder is overwritten wherever it sits on the chain. Only a variable that nobody
    // holds goes to the head.
    ChainHolder holder = FindChainHolder(id);
    if (holder.cell != nullptr) {
        StoreKeepingFlags(*holder.cell, *value, arrayIndex);
        return;
    }
    KWObjectBase* head = g_globalObject;
    if (head == nullptr) return;
    if (head->HasDenseSlots() || head->m_properties == nullptr) {
        if (RValue* cell = SlotFor(head, id - VARIABLE_ID_SLOT_BASE)) StoreKeepingFlags(*cell, *value, arrayIndex);
    } else {
        head->m_properties->Set(id, arrayIndex, *value);
    }
}

bool Variable_DeleteInChain(int32_t id, int32_t arrayIndex)
{
    ChainHolder holder = FindChainHolder(id);
    // Deleting a variable that no object holds counts as success.
    if (holder.cell == nullptr) return true;
    if ((holder.cell->flags & VALUE_FLAG_CONFIGURABLE) == 0) return false;
    if (holder.node != nullptr) {
        // FindByName first copies shared entries into the list, so this node is the list's own and
        // can be unlinked. Remove frees it, and holder.cell must not be used afterwards.
        holder.object->m_properties->Remove(holder.node);
    } else {
        // A slot cannot be taken out of its array, so an unset value is stored instead, which
        // FindChainHolder treats as absent.
        RValue unset;
        unset.v64 = 0;
        unset.flags = 0;
        unset.kind = VALUE_UNSET;
        ArraySetElement(*holder.cell, unset, arrayIndex);
    }
    return true;
}
