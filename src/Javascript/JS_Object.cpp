/*
 * Implements property lookup, definition, assignment and deletion for the script objects of the
 * runtime. An object keeps named properties in a list and some others in numbered slots, and its
 * prototype link, class and routine pointers sit in the same list under names in double square
 * brackets. The JS_Object_ operations look up a routine pointer along the prototype chain and run
 * it, with the JS_Default functions as the ordinary behaviour. A property's attributes travel in
 * the flags of its value, an unset value means there is no such property, and a getter and setter
 * are held together in a two-slot pair object.
 */
#include "Javascript/JS_Object.h"

#include "Code/Code_Variable.h"
#include "Code/Code_VariableList.h"
#include "Code/VM_Exec.h"
#include "Javascript/JS_Array.h"
#include "Javascript/JS_Convert.h"
#include "Javascript/JS_Exception.h"
#include "Javascript/JS_Function.h"

#include <cstring>
#include <string>

// JS_NewPlainObject links new objects to the object member; while that is still null, they get a
// null prototype link and inherit nothing.
JSPrototypes g_jsPrototypes;

namespace {

// Prototype chains come from scripts: a walk gives up after this many links,
// so a cycle cannot hang it.
constexpr int kMaxChain = 10000;

// For the write paths. Readers look at m_properties directly and take null to mean an object
// without named properties.
CVariableList* Properties(KWObjectBase* object) { return object->PropertyList(); }

// The named entry, made when missing.
RValue* EntryForWrite(KWObjectBase* object, const char* name)
{
    // A fresh entry starts as unset, which lookups treat as no property, until the caller stores a
    // value in it.
    bool added = false;
    VariableListNode* node = Properties(object)->FindOrAddName(name, added);
    if (added) JS_MakeUnset(node->value);
    return &node->value;
}

// The cell of an own property: the named entry, else the slot of the name;
// null when the object has neither.
RValue* OwnCell(KWObjectBase* object, const char* name)
{
    // The named entry wins over a slot of the same name. The store step of
    // JS_DefaultDefineOwnProperty picks its target in the same order, so reads and writes reach
    // the same cell.
    if (RValue* entry = JS_OwnEntry(object, name)) return entry;
    const int32_t slot = JS_SlotOfName(object, name);
    return slot >= 0 ? object->GetSlot(slot) : nullptr;
}

// Stores a property value (a reference taken) with the given attributes.
void StoreInto(RValue& cell, const RValue& value, uint32_t attributes)
{
    // The copy is made before the old value is released, since the new value may be the cell
    // itself or be kept alive only by what the cell holds. The flags come last because the
    // assignment brings the source's flags along.
    RValue copy;
    JS_CopyValue(copy, value);
    ValueRelease(cell);
    cell = copy;
    cell.flags = attributes;
}

bool IsAccessorObject(const KWObjectBase* object)
{
    return object != nullptr && object->m_objectKind == OBJECT_KIND_ACCESSOR;
}

// Two getter (or setter) slots hold the same function, or neither has one.
bool SameAccessorSlot(const RValue& a, const RValue& b)
{
    const bool hasA = ValueKind(a) == VALUE_ACCESSOR && a.pObj != nullptr;
    const bool hasB = ValueKind(b) == VALUE_ACCESSOR && b.pObj != nullptr;
    return hasA == hasB && (!hasA || a.pObj == b.pObj);
}

int Refuse(bool throwFlag)
{
    return throwFlag ? JS_DEFINE_THROW : JS_DEFINE_REFUSED;
}

// The real of "[[Extensible]]" along the chain; 0 when no object has it.
double ExtensibleAlongChain(KWObjectBase* object)
{
    // The nearest object that has the entry decides, so an object without one of its own follows
    // its prototype. An entry that is not a number counts as 0, and callers test the result
    // against 0.5.
    for (int hops = 0; object != nullptr && hops < kMaxChain; ++hops, object = JS_Prototype(object)) {
        if (const RValue* entry = JS_OwnEntry(object, "[[Extensible]]")) return ValueIsNumber(*entry) ? entry->val : 0;
    }
    return 0;
}

void RefuseDelete(RValue& out, bool strict)
{
    ValueMakeBool(out, false);
    if (strict) JS_RaiseTypeError("Trying to delete a non-configurable variable in a strict mode script.");
}

// An accessor slot's function as a plain value: an object, or undefined.
void AccessorFunctionValue(RValue& out, const RValue& slot)
{
    if (ValueKind(slot) == VALUE_ACCESSOR && slot.pObj != nullptr) ValueMakeObjectPointer(out, slot.pObj);
    else ValueMakeUndefined(out);
}

} // namespace

// ---------------------------------------------------------------------------
// Values and internal properties.

void JS_CopyValue(RValue& out, const RValue& source)
{
    ValueCopy(out, source);
    // An array that now names this very cell as its owner is set back to unowned. The cell is
    // often a local that is then assigned elsewhere, as in StoreInto, and the owner pointer would
    // be left pointing at a dead local.
    if (ValueKind(out) == VALUE_ARRAY && out.pArray != nullptr && out.pArray->owner == &out) out.pArray->owner = nullptr;
}

RValue* JS_OwnEntry(KWObjectBase* object, const char* name)
{
    if (object == nullptr || object->m_properties == nullptr) return nullptr;
    VariableListNode* node = object->m_properties->FindByName(name);
    return node != nullptr ? &node->value : nullptr;
}

RValue* JS_OwnEntry(KWObjectBase* object, const HashedName& name)
{
    if (object == nullptr || object->m_properties == nullptr) return nullptr;
    VariableListNode* node = object->m_properties->FindByName(name);
    return node != nullptr ? &node->value : nullptr;
}

KWObjectBase* JS_Prototype(KWObjectBase* object)
{
    // A missing link, a null link and a link that is no object all give null, which is what ends
    // the chain walks.
    const RValue* entry = JS_OwnEntry(object, JSName::kPrototype);
    return entry != nullptr && JS_IsObject(*entry) ? entry->pObj : nullptr;
}

const char* JS_ClassName(KWObjectBase* object)
{
    // Only the object's own entry counts; the class is not inherited. The empty string in place of
    // null lets JS_HasClass compare without a test.
    const RValue* entry = JS_OwnEntry(object, JSName::kClass);
    const char* text = entry != nullptr && ValueKind(*entry) == VALUE_STRING ? ValueStringText(*entry) : nullptr;
    return text != nullptr ? text : "";
}

bool JS_HasClass(KWObjectBase* object, const char* className)
{
    return std::strcmp(JS_ClassName(object), className) == 0;
}

void* JS_FindInternalRoutine(KWObjectBase* object, const char* name, bool* found)
{
    // The first object with an entry of this name ends the walk, even when the entry is not a
    // pointer. The result is then null with found set to true, which lets a caller tell an
    // unusable entry from a missing one.
    for (int hops = 0; object != nullptr && hops < kMaxChain; ++hops, object = JS_Prototype(object)) {
        if (const RValue* entry = JS_OwnEntry(object, name)) {
            if (found != nullptr) *found = true;
            return ValueKind(*entry) == VALUE_PTR ? entry->ptr : nullptr;
        }
    }
    if (found != nullptr) *found = false;
    return nullptr;
}

bool JS_IsInternalName(const char* name)
{
    const size_t length = name != nullptr ? std::strlen(name) : 0;
    // The minimum of 4 keeps the opening and closing brackets from overlapping and keeps the
    // suffix pointer inside the text; a null name counts as length 0 and is not internal.
    return length >= 4 && std::strncmp(name, "[[", 2) == 0 && std::strcmp(name + length - 2, "]]") == 0;
}

void JS_SetInternal(KWObjectBase* object, const char* name, const RValue& value)
{
    // Attributes of 0 make the entry neither writable, enumerable nor configurable. This writes
    // the cell directly, past JS_Object_DefineOwnProperty, which refuses internal names.
    StoreInto(*EntryForWrite(object, name), value, 0);
}

void JS_SetInternalPointer(KWObjectBase* object, const char* name, void* pointer)
{
    RValue v;
    ValueMakePointer(v, pointer);
    JS_SetInternal(object, name, v);
}

void JS_SetPrototype(KWObjectBase* object, KWObjectBase* prototype)
{
    RValue v;
    if (prototype != nullptr) ValueMakeObjectPointer(v, prototype);
    else JS_MakeNull(v);
    JS_SetInternal(object, "[[Prototype]]", v);
}

int32_t JS_SlotOfName(KWObjectBase* object, const char* name)
{
    // Which name table applies depends on the object: global variable names for the global object,
    // instance variable names for instances, and the single name prototype for functions. A name
    // may be known while this object has fewer slots, so the slot is checked against the object's
    // count before it is returned.
    int32_t slot = -1;
    if (object == g_globalObject) slot = Variable_FindGlobalName(name);
    else if (KWObjectBase_IsInstance(object)) slot = Variable_FindInstanceName(name);
    else if (std::strcmp(name, "prototype") == 0 && JS_HasClass(object, "Function")) slot = JS_SLOT_PROTOTYPE;
    return slot >= 0 && slot < object->m_slotCount ? slot : -1;
}

KWObjectBase* JS_ElementHolder(KWObjectBase* object)
{
    if (object == nullptr || object->m_slotCount <= JS_SLOT_ELEMENTS) return nullptr;
    const RValue* slot = object->GetSlot(JS_SLOT_ELEMENTS);
    return JS_IsObject(*slot) ? slot->pObj : nullptr;
}

bool JS_IsIndexName(const char* name, int64_t* index)
{
    if (name == nullptr || *name == '\0') return false;
    int64_t value = 0;
    for (const char* p = name; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
        // Growth stops once the value reaches 2^40, so the int64 cannot overflow however long the
        // name is, and the result stays above any int32 slot count. The loop still runs to the
        // end, because a later character that is no digit must reject the name.
        if (value < (int64_t{1} << 40)) value = value * 10 + (*p - '0'); // large names stay out of range
    }
    *index = value;
    return true;
}

RValue* JS_OwnPropertyCell(KWObjectBase* object, const char* name)
{
    int64_t index = 0;
    // Elements of arrays and Arguments objects live in the holder object, not under their own
    // names. The index is compared with the holder's slot count before it is narrowed to int32; an
    // index outside it falls back to the named lookup.
    KWObjectBase* holder = JS_IsIndexName(name, &index) ? JS_ElementHolder(object) : nullptr;
    if (holder != nullptr && index < holder->m_slotCount && (JS_HasClass(object, "Array") || JS_HasClass(object, "Arguments")))
        return holder->GetSlot(static_cast<int32_t>(index));
    return OwnCell(object, name);
}

KWObjectBase* JS_AllocObject()
{
    // The bare object has no class, prototype or routines. Until a caller adds them,
    // JS_Object_GetOwnProperty finds no routine and reports even a stored property as unset.
    KWObjectBase* object = KWObjectBase_Alloc(JS_OBJECT_SLOTS, VALUE_UNSET, false);
    Properties(object);
    return object;
}

// ---------------------------------------------------------------------------
// The operations.

KWObjectBase* JS_NewPlainObject()
{
    KWObjectBase* object = JS_AllocObject();
    JS_SetPrototype(object, g_jsPrototypes.object);
    RValue v;
    ValueMakeString(v, "Object");
    JS_SetInternal(object, "[[Class]]", v);
    // JS_SetInternal stored a copy of its own, so the local string is freed before v is used for
    // the next value.
    ValueFree(v);
    ValueMakeReal(v, 1.0);
    JS_SetInternal(object, "[[Extensible]]", v);
    // Objects further down the prototype chain find these three pointers by inheritance, so one
    // that needs other behaviour has to carry an entry of its own under the same name.
    JS_SetInternalPointer(object, "[[GetOwnProperty]]", reinterpret_cast<void*>(JS_DefaultGetOwnProperty));
    JS_SetInternalPointer(object, "[[Delete]]", reinterpret_cast<void*>(JS_DefaultDelete));
    JS_SetInternalPointer(object, "[[DefineOwnProperty]]", reinterpret_cast<void*>(JS_DefaultDefineOwnProperty));
    return object;
}

void JS_NewObject(RValue& out, CInstance*, CInstance*, int, RValue*)
{
    KWObjectBase* object = JS_NewPlainObject();
    ValueRelease(out);
    ValueMakeObjectPointer(out, object);
}

void JS_Object_GetOwnProperty(KWObjectBase* object, RValue& out, const char* name)
{
    bool found = false;
    // With no entry on the chain, the answer is unset. With an entry that is not a pointer, out is
    // left as it was, which is why callers set it to unset beforehand.
    auto routine = reinterpret_cast<JSGetOwnPropertyRoutine>(JS_FindInternalRoutine(object, "[[GetOwnProperty]]", &found));
    if (!found) {
        ValueRelease(out);
        JS_MakeUnset(out);
        return;
    }
    if (routine != nullptr) routine(object, out, name);
}

void JS_DefaultGetOwnProperty(KWObjectBase* object, RValue& out, const char* name)
{
    // The old content goes first, so out must not be the property's own cell. A slot that holds
    // unset is copied as such and reads as no property.
    ValueRelease(out);
    JS_MakeUnset(out);
    if (const RValue* cell = OwnCell(object, name)) JS_CopyValue(out, *cell);
}

void JS_Object_GetProperty(KWObjectBase* object, RValue& out, const char* name)
{
    ValueRelease(out);
    JS_MakeUnset(out);
    // Only unset sends the walk on; a property that holds undefined is found and stops it. An
    // accessor comes back as its pair object, with the getter not yet called.
    for (int hops = 0; object != nullptr && hops < kMaxChain; ++hops, object = JS_Prototype(object)) {
        JS_Object_GetOwnProperty(object, out, name);
        if (!JS_IsUnset(out)) return;
    }
}

int JS_Object_Get(KWObjectBase* object, RValue& out, const char* name)
{
    JS_Object_GetProperty(object, out, name);
    if (!JS_IsAccessorValue(out)) return JS_DONE;
    // The pair is moved aside because the same cell receives the getter's result. The getter runs
    // on the object the read started from, even when the pair was found on a prototype.
    RValue accessor = out;
    ValueMakeUndefined(out);
    return JS_CallGetter(object, out, accessor);
}

bool JS_Object_CanPut(KWObjectBase* object, const char* name)
{
    RValue own;
    JS_MakeUnset(own);
    // An own property decides before the chain is looked at: an accessor by whether slot 1 holds a
    // setter, a data property by its writable flag.
    JS_Object_GetOwnProperty(object, own, name);
    if (JS_IsAccessorValue(own)) {
        const RValue* setter = own.pObj->GetSlot(1);
        return !JS_IsAbsent(*setter);
    }
    if (!JS_IsAbsent(own)) {
        const bool writable = (own.flags & VALUE_FLAG_WRITABLE) != 0;
        ValueFree(own);
        return writable;
    }
    if (KWObjectBase* prototype = JS_Prototype(object)) {
        RValue inherited;
        JS_MakeUnset(inherited);
        JS_Object_GetProperty(prototype, inherited, name);
        const bool decides = !JS_IsAbsent(inherited) && !JS_IsAccessorValue(inherited);
        // The flag is read before the value is freed, and it only counts when the inherited
        // property is a data property.
        const bool writable = (inherited.flags & VALUE_FLAG_WRITABLE) != 0;
        ValueFree(inherited);
        if (decides) return writable;
    }
    return JS_Object_IsExtensible(object);
}

int JS_Object_DefineOwnProperty(KWObjectBase* object, const char* name, RValue& descriptor, bool throwFlag)
{
    // Internal entries share the list with ordinary properties, so without this test a definition
    // by name could replace a prototype link or a routine pointer.
    if (JS_IsInternalName(name)) return Refuse(throwFlag);
    auto routine = reinterpret_cast<JSDefineOwnPropertyRoutine>(JS_FindInternalRoutine(object, "[[DefineOwnProperty]]", nullptr));
    if (routine == nullptr) routine = JS_DefaultDefineOwnProperty;
    return routine(object, name, descriptor, throwFlag);
}

// The descriptor is a value with the wanted attributes in its flags. A new property needs an
// extensible object, an identical redefinition succeeds without a write, and a change to a
// non-configurable property must pass the checks below before it is stored. A refusal raises no
// error here: it comes back as JS_DEFINE_THROW or JS_DEFINE_REFUSED. Each way out frees the copy
// held in current.
int JS_DefaultDefineOwnProperty(KWObjectBase* object, const char* name, RValue& descriptor, bool throwFlag)
{
    RValue current;
    JS_MakeUnset(current);
    JS_Object_GetOwnProperty(object, current, name);
    const uint32_t attributes = descriptor.flags & JS_ATTRIBUTES_ALL;
    const auto store = [&]() {
        const int32_t slot = JS_SlotOfName(object, name);
        // A slot is the target only while no named entry shadows it; otherwise the entry is
        // written, and made when missing.
        RValue& cell = slot >= 0 && JS_OwnEntry(object, name) == nullptr ? *object->GetSlot(slot) : *EntryForWrite(object, name);
        if (JS_IsGenericDescriptor(descriptor)) { // a new property from attributes alone
            ValueRelease(cell);
            ValueMakeUndefined(cell);
            cell.flags = attributes;
        } else {
            StoreInto(cell, descriptor, attributes);
        }
        ValueFree(current);
        return JS_DEFINE_DONE;
    };
    if (JS_IsAbsent(current)) {
        if (ExtensibleAlongChain(object) > 0.5) return store();
        ValueFree(current);
        return Refuse(throwFlag);
    }
    if (JS_IsGenericDescriptor(descriptor)) {
        ValueFree(current);
        return JS_DEFINE_DONE;
    }
    const uint32_t held = current.flags & JS_ATTRIBUTES_ALL;
    if (JS_SameValue(current, descriptor) && held == attributes) {
        ValueFree(current);
        return JS_DEFINE_DONE;
    }
    const bool configurable = (held & VALUE_FLAG_CONFIGURABLE) != 0;
    bool refused = false;
    // A fixed property that is still writable may take a new value or give up its writable flag:
    // holding 1 with only writable set, it accepts 5 with no attributes. After that, a different
    // value or a request for writable is refused.
    if (!configurable) {
        refused = (attributes & VALUE_FLAG_CONFIGURABLE) != 0 ||
                  ((attributes & VALUE_FLAG_ENUMERABLE) != 0 && (held & VALUE_FLAG_ENUMERABLE) == 0);
        const bool currentData = JS_IsDataValue(current), newData = JS_IsDataValue(descriptor);
        if (currentData != newData) {
            refused = true; // a fixed property keeps its kind
        } else if (!currentData) {
            // Fixed accessors keep their getter and setter.
            for (int32_t i = 0; i < 2; ++i)
                refused = refused || !SameAccessorSlot(*current.pObj->GetSlot(i), *descriptor.pObj->GetSlot(i));
        } else if ((held & VALUE_FLAG_WRITABLE) == 0) {
            refused = refused || (attributes & VALUE_FLAG_WRITABLE) != 0 || !JS_SameValue(current, descriptor);
        }
    }
    if (refused) {
        ValueFree(current);
        return Refuse(throwFlag);
    }
    return store();
}

void JS_Object_Delete(KWObjectBase* object, RValue& out, const char* name, bool strict)
{
    if (JS_IsInternalName(name)) {
        ValueRelease(out);
        RefuseDelete(out, strict);
        return;
    }
    // An object can bring its own delete routine or inherit one; the default runs when the chain
    // offers no usable pointer.
    auto routine = reinterpret_cast<JSDeleteRoutine>(JS_FindInternalRoutine(object, "[[Delete]]", nullptr));
    if (routine == nullptr) routine = JS_DefaultDelete;
    routine(object, out, name, strict);
}

void JS_DefaultDelete(KWObjectBase* object, RValue& out, const char* name, bool strict)
{
    ValueRelease(out);
    int64_t index = 0;
    if (JS_IsIndexName(name, &index) && (JS_HasClass(object, "Array") || JS_HasClass(object, "Arguments"))) {
        KWObjectBase* holder = JS_ElementHolder(object);
        if (holder == nullptr || index >= holder->m_slotCount) {
            ValueMakeBool(out, false);
            return;
        }
        RValue& element = *holder->GetSlot(static_cast<int32_t>(index));
        if (JS_IsDataValue(element) && (element.flags & VALUE_FLAG_CONFIGURABLE) == 0) {
            RefuseDelete(out, strict); // a sealed or frozen element stays
            return;
        }
        // The slot is emptied but stays in the holder, so the elements after it keep their
        // indices.
        ValueRelease(element);
        JS_MakeUnset(element);
        ValueMakeBool(out, true);
        return;
    }
    VariableListNode* node = object->m_properties != nullptr ? object->m_properties->FindByName(name) : nullptr;
    RValue* cell = node != nullptr ? &node->value : nullptr;
    if (cell == nullptr) {
        // With no named entry, the name may still belong to a slot. One that holds unset counts as
        // no property, and deleting a missing property answers true.
        const int32_t slot = JS_SlotOfName(object, name);
        if (slot >= 0 && !JS_IsUnset(*object->GetSlot(slot))) cell = object->GetSlot(slot);
    }
    if (cell == nullptr) {
        ValueMakeBool(out, true);
        return;
    }
    if ((cell->flags & VALUE_FLAG_CONFIGURABLE) == 0) {
        RefuseDelete(out, strict);
        return;
    }
    // A list node can be taken out, but a slot belongs to the object's layout and can only be
    // marked unset, which lookups read as missing. The cell pointer leads into the node, so it
    // must not be used once the node is removed.
    if (node != nullptr) {
        object->m_properties->Remove(node);
    } else {
        ValueFree(*cell);
        JS_MakeUnset(*cell);
    }
    ValueMakeBool(out, true);
}

void JS_RaiseInternalNameError(const char* name)
{
    JS_RaiseTypeError((std::string("Cannot set the internal property ") + name).c_str());
}

int JS_Object_Put(KWObjectBase* object, const char* name, RValue& value, bool throwFlag)
{
    // Internal properties (a prototype link, a routine pointer) are the
    // runtime's alone: a script storing one is an error whatever the mode.
    if (JS_IsInternalName(name)) {
        JS_RaiseInternalNameError(name);
        return JS_UNWINDING;
    }
    // A store that is not allowed is dropped silently unless throwFlag asks for an error.
    if (!JS_Object_CanPut(object, name)) {
        if (throwFlag) JS_RaiseTypeError("NoMessage");
        return JS_Unwinding() ? JS_UNWINDING : JS_DONE;
    }
    int64_t index = 0;
    if (JS_IsIndexName(name, &index) && JS_HasClass(object, "Array")) {
        JS_Array_PutByName(object, value, name);
        return JS_Unwinding() ? JS_UNWINDING : JS_DONE;
    }
    RValue own;
    JS_MakeUnset(own);
    JS_Object_GetOwnProperty(object, own, name);
    // An Arguments object's elements live in its holder, where the
    // parameters read them: its stores go there, a new one as well as one
    // over an element it has.
    const bool arguments = JS_HasClass(object, "Arguments");
    if (JS_IsDataValue(own)) {
        if (arguments) {
            // This is a plain struct copy that takes no reference and is not freed; it exists so
            // that the attributes can be set without touching the caller's value.
            RValue kept = value;
            kept.flags = own.flags & JS_ATTRIBUTES_ALL;
            JS_ArgumentsPut(object, kept, name);
        } else if (RValue* cell = OwnCell(object, name)) {
            // Overwriting an own data property keeps the attributes it had, so an assignment does
            // not make a hidden property enumerable.
            StoreInto(*cell, value, own.flags & JS_ATTRIBUTES_ALL);
        }
        ValueFree(own);
        return JS_DONE;
    }
    ValueFree(own);
    RValue found;
    JS_MakeUnset(found);
    // No own data property exists at this point. The second lookup takes in the chain to find an
    // accessor, whose setter then runs on the object being assigned to, not on the prototype that
    // holds it.
    JS_Object_GetProperty(object, found, name);
    if (JS_IsAccessorValue(found)) return JS_CallSetter(object, value, found);
    ValueFree(found);
    RValue fresh;
    JS_CopyValue(fresh, value);
    // A property created by assignment starts writable, enumerable and configurable. The flags go
    // on a copy, so the caller's value keeps its own.
    fresh.flags = JS_ATTRIBUTES_ALL;
    if (arguments) JS_ArgumentsPut(object, fresh, name);
    else JS_Object_DefineOwnProperty(object, name, fresh, throwFlag);
    ValueFree(fresh);
    return JS_Unwinding() ? JS_UNWINDING : JS_DONE;
}

bool JS_Object_HasProperty(KWObjectBase* object, const char* name)
{
    RValue found;
    JS_MakeUnset(found);
    JS_Object_GetProperty(object, found, name);
    // A property that holds undefined still counts as present; only unset means missing.
    const bool has = !JS_IsUnset(found);
    ValueFree(found);
    return has;
}

bool JS_SameValue(const RValue& a, const RValue& b)
{
    const uint32_t kind = ValueKind(a);
    // Values of different kinds are never the same here. Beyond that, strings compare by text,
    // with null text taken as empty, and objects by identity.
    if (kind != ValueKind(b) || kind > VALUE_NULL) return false;
    const auto number = [](const RValue& v) {
        switch (ValueKind(v)) {
        case VALUE_INT32: return static_cast<double>(v.v32);
        case VALUE_INT64: return static_cast<double>(v.v64);
        default: return v.val;
        }
    };
    switch (kind) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64: return number(a) == number(b);
    case VALUE_STRING: {
        const char* x = ValueStringText(a);
        const char* y = ValueStringText(b);
        return std::strcmp(x != nullptr ? x : "", y != nullptr ? y : "") == 0;
    }
    case VALUE_UNDEFINED:
    case VALUE_NULL: return true;
    case VALUE_OBJECT: return a.pObj == b.pObj;
    default: return false;
    }
}

bool JS_IsAccessorValue(const RValue& v)
{
    // A pair sits in a property cell as an object value, so its object kind is the only thing that
    // tells an accessor from a property holding an ordinary object.
    return JS_IsObject(v) && IsAccessorObject(v.pObj);
}

bool JS_IsDataValue(const RValue& v)
{
    return !JS_IsAbsent(v) && !JS_IsAccessorValue(v);
}

bool JS_IsGenericDescriptor(const RValue& v)
{
    // A descriptor that names neither a value nor a getter or setter leaves
    // JS_ToPropertyDescriptor unset, with just its attributes in the flags.
    return JS_IsUnset(v);
}

bool JS_IsPrimitive(const RValue& v)
{
    switch (ValueKind(v)) {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_UNDEFINED:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_NULL:
    case VALUE_BOOL: return true;
    default: return false;
    }
}

bool JS_Object_GetOwnValue(const RValue& object, RValue& key, RValue& out)
{
    if (!JS_IsObject(object)) return false;
    KWObjectBase* o = object.pObj;
    if (JS_HasClass(o, "Array")) {
        int64_t index = -1;
        const uint32_t kind = ValueKind(key);
        bool keyed = true;
        // Number, boolean and digit-string keys all come down to one element index, so 2 and "2"
        // reach the same slot. Another key, such as "length", falls through to the named list.
        if (kind == VALUE_REAL || kind == VALUE_BOOL) index = RealToInt32(key.val);
        else if (kind == VALUE_INT32) index = key.v32;
        else if (kind == VALUE_INT64) index = key.v64;
        else if (kind != VALUE_STRING || !JS_IsIndexName(ValueStringText(key), &index)) keyed = false;
        if (keyed) {
            KWObjectBase* holder = JS_ElementHolder(o);
            ValueRelease(out);
            if (holder == nullptr || index < 0 || index >= holder->m_slotCount) ValueMakeUndefined(out);
            else JS_CopyValue(out, *holder->GetSlot(static_cast<int32_t>(index)));
            return true;
        }
    }
    VariableListNode* node = o->m_properties != nullptr ? o->m_properties->FindByValue(key) : nullptr;
    // On a false result out has not been touched, so the caller has to set it, as
    // JS_ArrayGetOwnProperty does.
    if (node == nullptr) return false;
    ValueRelease(out);
    JS_CopyValue(out, node->value);
    return true;
}

void JS_ArrayGetOwnProperty(KWObjectBase* object, RValue& out, const char* name)
{
    int64_t index = 0;
    if (!JS_IsIndexName(name, &index)) {
        JS_DefaultGetOwnProperty(object, out, name);
        return;
    }
    RValue objectValue, key;
    ValueMakeObjectPointer(objectValue, object);
    ValueMakeReal(key, static_cast<double>(index));
    if (!JS_Object_GetOwnValue(objectValue, key, out)) {
        ValueRelease(out);
        JS_MakeUnset(out);
    }
}

KWObjectBase* JS_AllocAccessorPair()
{
    // Slot 0 is the getter and slot 1 the setter. Both start unset, and the object kind marks the
    // pair as an accessor.
    KWObjectBase* pair = KWObjectBase_Alloc(2, VALUE_UNSET, true);
    pair->m_objectKind = OBJECT_KIND_ACCESSOR;
    return pair;
}

KWObjectBase* JS_NewAccessorPair(JSBuiltinAccessor getter, JSBuiltinAccessor setter)
{
    KWObjectBase* pair = JS_AllocAccessorPair();
    const JSBuiltinAccessor routines[2] = {getter, setter};
    for (int32_t i = 0; i < 2; ++i) {
        // A null routine leaves its slot unset, so a pair made without a setter is seen as not
        // assignable by JS_Object_CanPut.
        if (routines[i] == nullptr) continue;
        RValue* slot = pair->GetSlot(i);
        // The whole 64-bit field is cleared first, so a narrower pointer leaves no stale upper
        // half behind.
        slot->v64 = 0;
        slot->pObj = JS_NewBuiltinAccessorFunction(routines[i], i);
        slot->flags = 0;
        slot->kind = VALUE_ACCESSOR;
    }
    return pair;
}

// Returns 0 on success and 1 when the source is no object or its fields conflict. Fields are read
// along the prototype chain, so inherited ones count. A source with a function f as get and a true
// enumerable gives a pair with f in slot 0, slot 1 unset and just the enumerable flag.
int JS_ToPropertyDescriptor(RValue& out, const RValue& object)
{
    if (!JS_IsObject(object)) return 1;
    ValueRelease(out);
    JS_MakeUnset(out);
    KWObjectBase* o = object.pObj;
    RValue field;
    JS_MakeUnset(field);
    bool hasValue = false;
    JS_Object_GetProperty(o, field, "value");
    if (!JS_IsUnset(field)) {
        out = field; // taken over
        out.flags = 0;
        // The value now belongs to out; without this reset, a later free of field would release it
        // a second time.
        JS_MakeUnset(field);
        hasValue = true;
    }
    uint32_t attributes = 0;
    bool hasWritable = false;
    const struct {
        const char* name;
        uint32_t bit;
    } flags[] = {{"enumerable", VALUE_FLAG_ENUMERABLE}, {"configurable", VALUE_FLAG_CONFIGURABLE}, {"writable", VALUE_FLAG_WRITABLE}};
    for (const auto& f : flags) {
        JS_Object_GetProperty(o, field, f.name);
        if (!JS_IsUnset(field)) {
            if (f.bit == VALUE_FLAG_WRITABLE) hasWritable = true;
            if (JS_ToBoolean(field)) attributes |= f.bit;
        }
        ValueFree(field);
        JS_MakeUnset(field);
    }
    const char* accessors[2] = {"get", "set"};
    KWObjectBase* pair = nullptr;
    for (int32_t i = 0; i < 2; ++i) {
        JS_Object_GetProperty(o, field, accessors[i]);
        if (JS_IsUnset(field)) continue;
        // A getter or setter cannot stand beside a value or a writable field, whatever writable
        // says. An undefined one is accepted and still makes the pair, with its slot left empty.
        const bool usable = (ValueKind(field) == VALUE_UNDEFINED || JS_IsCallable(field)) && !hasValue && !hasWritable;
        if (!usable) {
            ValueFree(field);
            ValueFree(out);
            return 1;
        }
        if (pair == nullptr) pair = JS_AllocAccessorPair();
        if (JS_IsObject(field)) {
            RValue* slot = pair->GetSlot(i);
            slot->v64 = 0;
            slot->pObj = field.pObj;
            slot->flags = 0;
            slot->kind = VALUE_ACCESSOR;
        }
        ValueFree(field);
        JS_MakeUnset(field);
    }
    // No value can be overwritten here, because a descriptor with both a value and an accessor
    // field was turned down in the loop.
    if (pair != nullptr) ValueMakeObjectPointer(out, pair);
    out.flags = attributes;
    return 0;
}

void JS_FromPropertyDescriptor(RValue& out, const RValue& property)
{
    // The result is cleared first, so property must not refer to the same cell as out.
    ValueRelease(out);
    if (JS_IsAbsent(property)) {
        ValueMakeUndefined(out);
        return;
    }
    KWObjectBase* object = JS_NewPlainObject();
    // Gives each field all three attributes, stores it, then frees the local so that field can be
    // reused. As the flags of field are overwritten here, the attributes reported below are read
    // from property: a read-only, enumerable 5 becomes value 5, writable false, enumerable true,
    // configurable false.
    const auto define = [object](const char* name, RValue& value) {
        value.flags = JS_ATTRIBUTES_ALL;
        JS_Object_DefineOwnProperty(object, name, value, false);
        ValueFree(value);
    };
    RValue field;
    if (JS_IsAccessorValue(property)) {
        AccessorFunctionValue(field, *property.pObj->GetSlot(0));
        define("get", field);
        AccessorFunctionValue(field, *property.pObj->GetSlot(1));
        define("set", field);
    } else {
        JS_CopyValue(field, property);
        define("value", field);
        ValueMakeBool(field, (property.flags & VALUE_FLAG_WRITABLE) != 0);
        define("writable", field);
    }
    ValueMakeBool(field, (property.flags & VALUE_FLAG_ENUMERABLE) != 0);
    define("enumerable", field);
    ValueMakeBool(field, (property.flags & VALUE_FLAG_CONFIGURABLE) != 0);
    define("configurable", field);
    ValueMakeObjectPointer(out, object);
}
