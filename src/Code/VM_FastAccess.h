// How the fast dispatch loop reaches values: the running routine's local
// slots, global cells, array elements, and the moves, copies and stores that
// it makes in place exactly as the handlers would. Inline, for the loop and
// the call paths alike (VM_Dispatch.cpp, VM_Frames.cpp).
#pragma once

#include "Code/Code_Main.h"
#include "Code/Code_Object.h"
#include "Code/Code_SlotMap.h"
#include "Code/VM_Decode.h"
#include "Code/VM_Exec.h"
#include "Code/VM_Stack.h"
#include "Option/Option_Header.h"

#include <cstdint>

#define VM_LIKELY(x) __builtin_expect(!!(x), 1)
#define VM_UNLIKELY(x) __builtin_expect(!!(x), 0)

namespace VMFast {

using VMSlot::Get;
using VMSlot::Load;
using VMSlot::Put;
using VMSlot::PushReal;

// The running routine's dense local slots as the loop keeps them in a
// register, and whether they reach every slot its decoded records name: then
// each local access is an unchecked index (a call makes its own locals object
// that large at its entry). Read again whenever the routine or its locals
// object may have changed (a call, a return, a handler).
struct LocalSlots {
    RValue* slots = nullptr;
    bool covered = true;
};

inline LocalSlots ReadLocals(const VMState* state)
{
    const int32_t named = state->buffer->fastLocalSlots;
    uint8_t* frame = state->framePointer;
    const KWObjectBase* locals = VM_FRAME_GET(frame, locals);
    if (locals == nullptr) {
        const int32_t onStack = VM_FRAME_GET(frame, stackLocals);
        return {onStack > 0 ? VM_FrameStackLocals(frame) : nullptr, onStack >= named};
    }
    if (locals->m_slots == nullptr) return {nullptr, named == 0};
    return {locals->m_slots, locals->m_slotCount >= named};
}

// Whether the run's script calls may take their plain form: nothing traces
// them, and the locals of a routine are reached by its own code alone (no
// wide run, no object runtime). This holds for the whole run; a call or a
// return is plain while the profiler is off, too.
inline bool PlainRun(const VMState* state)
{
    return !(g_vm.trace | state->wideLocals | g_ScriptObjectsOn);
}

// Local slot `slot` of the running routine, whose slots cover it: the loop
// runs no local's record of a routine whose slots do not.
[[gnu::always_inline]] inline RValue* LocalCell(RValue* locals, int32_t slot)
{
    RValue* cell = locals + slot;
    if (cell == nullptr) __builtin_unreachable();
    return cell;
}

// The global slot a record names (a sparse slot is made when missing, as
// every access does; its cell is kept in the record for the global object's
// life); null when the globals live in named properties. A kept cell is a
// sparse one: a global object keeps the dense slots it was made with or
// none for its whole life.
inline RValue* GlobalCell(VMInstruction* in)
{
    // A new global object, or named properties given to it, raise the
    // generation: a kept cell of the running one serves as it is. Only a
    // found cell is kept, so a matching generation always has one.
    if (VM_LIKELY(in->target == g_vm.globalsGeneration))
        return static_cast<RValue*>(const_cast<void*>(in->constant.pointer));
    KWObjectBase* global = g_globalObject;
    if (global == nullptr || global->m_properties != nullptr) return nullptr;
    if (global->m_slots != nullptr) return in->slot < global->m_slotCount ? global->m_slots + in->slot : nullptr;
    RValue* cell = global->GetSlot(in->slot);
    if (cell == nullptr) return nullptr;
    in->constant.pointer = cell;
    in->target = g_vm.globalsGeneration;
    return cell;
}

// The running instance's variable cell a record names, found in its slots
// (FindSelfCell) and kept in the record with the instance's serial: while
// the running instance has that serial the kept cell is its own.
[[gnu::noinline]] inline RValue* FindSelfCell(KWObjectBase* self, VMInstruction* in)
{
    // An object of named properties keeps its variables there; a slot it has
    // not made is made by the handler.
    if (self == nullptr || self->m_properties != nullptr) return nullptr;
    RValue* cell = nullptr;
    if (self->m_slots != nullptr) {
        if (in->slot < self->m_slotCount) cell = self->m_slots + in->slot;
    } else if (const SparseSlotMap* map = self->SparseMap()) {
        cell = map->Find(in->slot);
    }
    if (cell != nullptr) {
        in->constant.pointer = cell;
        in->target = static_cast<int32_t>(self->m_serial);
    }
    return cell;
}

// Variable `slot` of the running instance (the record's), when it has one;
// null otherwise, for the handlers. The instance is read from the run each
// time: with-blocks and calls change it. A kept cell was found while the
// instance had no property list; one made since gave it a new serial.
[[gnu::always_inline]] inline RValue* SelfCell(const VMState* state, VMInstruction* in)
{
    KWObjectBase* self = state->self;
    if (VM_LIKELY(self != nullptr && self->m_serial == static_cast<uint32_t>(in->target)))
        return static_cast<RValue*>(const_cast<void*>(in->constant.pointer));
    return FindSelfCell(self, in);
}

// Values the fast paths move and copy as the handlers would: numbers, bools,
// undefined, strings (one reference more per copy). Arrays keep their owner
// rules and pointers their ownership in the handlers.
inline bool Movable(uint32_t kindWord)
{
    const uint32_t kind = kindWord & VALUE_KIND_MASK;
    return !ValueNeedsRelease(kindWord) || kind == VALUE_STRING || kind == VALUE_ARRAY;
}

// A value a fast store may move into a variable: movable and set.
inline bool Storable(uint32_t kindWord)
{
    return Movable(kindWord) && (kindWord & VALUE_KIND_MASK) != VALUE_UNSET;
}

// One reference more for a copy of the value (strings and arrays are counted).
inline void AddReference(const RValue& v)
{
    const uint32_t kind = ValueKind(v);
    if (kind == VALUE_STRING && v.pString != nullptr) ++v.pString->refCount;
    else if (kind == VALUE_ARRAY && v.pArray != nullptr) ++v.pArray->refCount;
}

// A variable the fast paths may copy: set and movable (a real, mostly).
inline bool Copyable(const RValue& v)
{
    const uint32_t kind = ValueKind(v);
    if (VM_LIKELY(kind == VALUE_REAL)) return true;
    return kind != VALUE_UNSET && Movable(v.kind);
}

// A value a fused run may copy from a variable or an element straight into
// an element: set, movable and no array (a copy of an array held on the
// stack would count as a holder of the array stored into).
inline bool StoredCopy(const RValue& v)
{
    const uint32_t kind = ValueKind(v);
    if (VM_LIKELY(kind == VALUE_REAL)) return true;
    return kind != VALUE_UNSET && kind != VALUE_ARRAY && Movable(v.kind);
}

// A value a fused run may copy from a variable straight into an element of
// the array `cell` holds (or is made): one StoredCopy takes, or an array
// other than that one (a copy of the array stored into, held on the stack,
// would count as one more holder of it when the store decides whether to
// copy it first).
inline bool StoredInto(const RValue& v, const RValue* cell)
{
    if (StoredCopy(v)) return true;
    if (ValueKind(v) != VALUE_ARRAY || v.pArray == nullptr || cell == nullptr) return false;
    return ValueKind(*cell) != VALUE_ARRAY || cell->pArray != v.pArray;
}

// Releases what a cell holds as a release in place does (an array it owns
// loses its owner), the counted records' drops inline; the cell is left as it is.
[[gnu::always_inline]] inline void ReleaseCell(RValue& cell)
{
    const uint32_t kind = cell.kind;
    if (VM_LIKELY(!ValueNeedsRelease(kind))) return;
    if ((kind & VALUE_KIND_MASK) == VALUE_STRING) {
        if (cell.pString != nullptr) StringRecordDrop(cell.pString);
    } else if ((kind & VALUE_KIND_MASK) == VALUE_ARRAY) {
        if (cell.pArray != nullptr) ArrayRecordDrop(cell.pArray, &cell);
    } else {
        ValueReleaseSlow(cell);
    }
}

// Releases the value that lay in `slot` before a move overwrote it: an array
// it owned loses its owner, as a release in place gives it.
inline void ReleaseReplaced(RValue old, const RValue* slot)
{
    if (ValueKind(old) == VALUE_ARRAY && old.pArray != nullptr && old.pArray->owner == slot) old.pArray->owner = &old;
    ValueRelease(old);
}

// A variable that reads or receives a whole array without owner becomes its
// owner: it then writes in place, and every copy sees what it writes.
inline void Adopt(const RValue& variable)
{
    if (ValueKind(variable) == VALUE_ARRAY && variable.pArray != nullptr && variable.pArray->owner == nullptr)
        variable.pArray->owner = const_cast<RValue*>(&variable);
}

// Moves a value into a variable's cell, releasing what the cell held (an
// array without owner gets the cell as owner); false, with nothing changed,
// when the cell is missing or either value is one the fast paths do not
// move. Values are copied by halves (Load), as cells are mostly written.
inline bool MoveInto(RValue* cell, const RValue& value)
{
    if (cell == nullptr) return false;
    // A real over a real, the common case, has nothing to test or release.
    if (VM_LIKELY(((value.kind | cell->kind) & VALUE_KIND_MASK) == VALUE_REAL)) {
        *cell = Load(value);
        return true;
    }
    if (!Movable(value.kind) || !Movable(cell->kind)) return false;
    const RValue moved = Load(value);
    if (VM_UNLIKELY(ValueNeedsRelease(cell->kind))) {
        const RValue old = Load(*cell);
        *cell = moved;
        ReleaseReplaced(old, cell);
    } else {
        *cell = moved;
    }
    if (ValueKind(moved) == VALUE_ARRAY && moved.pArray != nullptr && moved.pArray->owner == nullptr)
        moved.pArray->owner = cell;
    return true;
}

// Copies an element the fast paths may copy (ReadableElement) into a local's
// cell: a real over a real at once; anything else with one reference more,
// when the cell's value may be overwritten. False, with nothing changed, when
// it may not.
[[gnu::always_inline]] inline bool CopyInto(RValue* cell, const RValue& element)
{
    if (VM_LIKELY(((element.kind | cell->kind) & VALUE_KIND_MASK) == VALUE_REAL)) {
        *cell = Load(element);
        return true;
    }
    if (!Movable(cell->kind)) return false;
    AddReference(element);
    return MoveInto(cell, element);
}

// Pushes a copy of a cell's value, read by halves (Load).
inline uint8_t* PushCopy(uint8_t* top, const RValue& v)
{
    AddReference(v);
    top -= 16;
    Put(top, Load(v));
    return top;
}

// One reference more for a copy of a variable's whole value: an array
// without owner also gets the variable as owner, as every read of it gives it.
inline void AddVariableReference(const RValue& variable)
{
    const uint32_t kind = ValueKind(variable);
    if (kind == VALUE_STRING && variable.pString != nullptr) {
        ++variable.pString->refCount;
    } else if (kind == VALUE_ARRAY && variable.pArray != nullptr) {
        ++variable.pArray->refCount;
        if (variable.pArray->owner == nullptr) variable.pArray->owner = const_cast<RValue*>(&variable);
    }
}

// Pushes a copy of a variable's whole value (AddVariableReference).
inline uint8_t* PushVariable(uint8_t* top, const RValue& variable)
{
    AddVariableReference(variable);
    top -= 16;
    Put(top, Load(variable));
    return top;
}

inline bool IsReal(const RValue& v) { return (v.kind & VALUE_KIND_MASK) == VALUE_REAL; }

// Stores a number into a cell that holds no array.
inline void StoreReal(RValue& cell, double d)
{
    ValueRelease(cell);
    ValueMakeReal(cell, d);
}

// The existing element at `index` of the array a variable's cell holds;
// null when the cell holds no array or the array lacks the element. The
// index is taken unsigned, so a negative one fails the tests one past the
// end fails. The record keeps row 0, or in an array of more rows a view of
// the elements from row 0 on that lie side by side (`firstRow`: row 0, or
// the full rows of a big array and the one after them): an index below its
// length is found with one test, no row table and no division.
[[gnu::always_inline]] inline RValue* ElementOf(const RValue* cell, int32_t index)
{
    if (cell == nullptr) return nullptr;
    // A variable's kind word carries no marks: a marked one takes the longer test.
    if (VM_UNLIKELY(cell->kind != VALUE_ARRAY) && ValueKind(*cell) != VALUE_ARRAY) return nullptr;
    const ArrayRecord* array = cell->pArray;
    if (array == nullptr) return nullptr;
    auto column = static_cast<uint32_t>(index);
    const ArrayRow* row = &array->firstRow;
    if (VM_UNLIKELY(column >= static_cast<uint32_t>(row->length))) {
        row = array->rows; // row 0, present (empty) even in an array without rows
        if (column >= static_cast<uint32_t>(ARRAY_ROW_STRIDE)) {
            if (index < 0) return nullptr;
            const uint32_t rowIndex = column / ARRAY_ROW_STRIDE;
            if (rowIndex >= static_cast<uint32_t>(array->rowCount)) return nullptr;
            row += rowIndex;
            column -= rowIndex * ARRAY_ROW_STRIDE;
        }
        if (column >= static_cast<uint32_t>(row->length)) return nullptr;
    }
    RValue* element = row->elements + column;
    if (element == nullptr) __builtin_unreachable(); // a row with elements has a block
    return element;
}

// The element of a variable's array at `index`, when the fast paths may
// copy it (the array then has the variable as its owner, as every read of
// it gives it); null otherwise.
[[gnu::always_inline]] inline const RValue* ReadableElement(RValue* cell, int32_t index)
{
    const RValue* element = ElementOf(cell, index);
    if (element == nullptr || !Copyable(*element)) return nullptr;
    ArrayRecord* array = cell->pArray;
    if (VM_UNLIKELY(array->owner == nullptr)) array->owner = cell;
    return element;
}

// Whether a store through the variable may change the array it holds in
// place: the array is the variable's own (a store through a value that
// shares it copies it first). The array then has the variable as its owner,
// as the store gives it.
[[gnu::always_inline]] inline bool OwnArray(RValue* cell, ArrayRecord* array)
{
    if (VM_LIKELY(array->owner == cell)) return true;
    if (array->refCount != 1) return false;
    if (array->owner == nullptr) array->owner = cell;
    return true;
}

// The element of a variable's array at `index` that a store may reach in
// place: the array is the variable's own (OwnArray) and the element exists.
// Whether the element's value may be overwritten is the store's test
// (StoreInto).
[[gnu::always_inline]] inline RValue* WritableElement(RValue* cell, int32_t index)
{
    RValue* element = ElementOf(cell, index);
    if (element == nullptr || !OwnArray(cell, cell->pArray)) return nullptr;
    return element;
}

// The element at `index` just past the end of its row, or further within
// the row's block: the row lengthens in place to reach it (the elements it
// passes become real 0), as the plain store lengthens it, when the array is
// the variable's own. Null otherwise: for a row the array does not have
// (row 0 of an array without rows) or one whose block is full, which the
// plain store grows. An array filled upward gains each element here, on its
// last row as on its first. The index is not negative.
[[gnu::always_inline]] inline RValue* AppendedElement(RValue* cell, int32_t index)
{
    ArrayRecord* array = cell->pArray;
    auto column = static_cast<uint32_t>(index);
    const uint32_t rowIndex = column / ARRAY_ROW_STRIDE;
    if (rowIndex >= static_cast<uint32_t>(array->rowCount)) return nullptr;
    ArrayRow& row = array->rows[rowIndex];
    column -= rowIndex * ARRAY_ROW_STRIDE;
    if (column >= static_cast<uint32_t>(row.capacity) || column < static_cast<uint32_t>(row.length)) return nullptr;
    if (!OwnArray(cell, array)) return nullptr;
    RValue* element = row.elements + column;
    RValue* const end = row.elements + row.length;
    for (RValue* added = end; added <= element; ++added) ValueMakeReal(*added, 0.0);
    // A view that ends where the row did (the record's own row, row 0 or the
    // last row it reaches in the span) reaches the added elements too.
    if (array->firstRow.elements + array->firstRow.length == end) array->firstRow.length = index + 1;
    row.length = static_cast<int32_t>(column) + 1;
    return element;
}

// The element at `index` past the end of the array a variable holds that a
// store reaches (WritableElement found none): one the array grows by (a
// shared array copied first), as the plain store grows it. A local that
// holds no array and nothing counted (a number, mostly) is made one, as the
// plain store makes it; a global is left to the handler, which sets its
// flags. Null then, for a negative index, or for a variable holding a
// counted value that is no array.
[[gnu::noinline]] inline RValue* ElementPastEnd(RValue* cell, int32_t index, bool global)
{
    if (cell == nullptr || index < 0) return nullptr;
    if (ValueKind(*cell) == VALUE_ARRAY) {
        if (cell->pArray == nullptr) return nullptr;
        if (RValue* appended = AppendedElement(cell, index)) return appended;
    } else if (global || ValueNeedsRelease(cell->kind)) {
        return nullptr;
    }
    return ArrayElementToStore(*cell, index);
}

// The element at `index` that a store into the array a variable holds
// reaches: in place, or past its end (ElementPastEnd). A store run copies a
// value it reads from an element before it asks (growth may move the
// elements), and never reads a value from the variable it stores into
// (which may be made an array).
[[gnu::always_inline]] inline RValue* ElementToStore(RValue* cell, int32_t index, bool global)
{
    RValue* element = WritableElement(cell, index);
    if (VM_LIKELY(element != nullptr)) return element;
    return ElementPastEnd(cell, index, global);
}

inline const RValue* GlobalElement(VMInstruction* in, int32_t index)
{
    return ReadableElement(GlobalCell(in), index);
}

// Whether a store record stores into a global or an instance's variable,
// not a local (a store that makes such a variable an array is left to the
// handler, which keeps its flags).
inline bool GlobalStore(const VMInstruction* in) { return (in->kind & ~FAST_STORE_TYPE) != 0; }

// The cell a store record names: a global's, the running instance's or a local's.
[[gnu::always_inline]] inline RValue* StoreCell(const VMState* state, RValue* locals, VMInstruction* in)
{
    if ((in->kind & FAST_GLOBAL_STORE) != 0) return GlobalCell(in);
    return VM_LIKELY((in->kind & FAST_SELF_STORE) == 0) ? LocalCell(locals, in->slot) : SelfCell(state, in);
}

// The element a store record's store reaches (ElementToStore).
[[gnu::always_inline]] inline RValue* StoredElement(const VMState* state, RValue* locals, VMInstruction* store,
                                                    int32_t index)
{
    return ElementToStore(StoreCell(state, locals, store), index, GlobalStore(store));
}

// Stores a value (movable and set) over an array element in place; an array
// stored without owner gets the element as its owner, as a copy into the
// element gives it.
[[gnu::noinline]] inline void StoreElement(RValue* element, const RValue value)
{
    if (ValueKind(value) == VALUE_ARRAY && value.pArray != nullptr && value.pArray->owner == nullptr)
        value.pArray->owner = element;
    const RValue old = *element;
    *element = value;
    if (ValueNeedsRelease(old.kind)) ReleaseReplaced(old, element);
}

// Stores a value (movable and set) over an element WritableElement found: a
// real over a real at once, anything else once the element is known to hold
// a value the fast paths overwrite. A `copied` value (read from a variable or
// an element, not taken from the stack) gains its reference here, and the
// variable it was read from (`variable`, when one) becomes the owner of an
// array without one, as every read of it gives it. False, with nothing
// changed, when the element holds a value they do not.
template <bool copied>
[[gnu::always_inline]] inline bool StoreInto(RValue* element, const RValue value, const RValue* variable = nullptr)
{
    if (VM_LIKELY(((element->kind | value.kind) & VALUE_KIND_MASK) == VALUE_REAL)) {
        *element = value;
        return true;
    }
    if (!Movable(element->kind)) return false;
    if (variable != nullptr) Adopt(*variable);
    if constexpr (copied) AddReference(value);
    StoreElement(element, value);
    return true;
}

// Stores a copy of an element (one StoredCopy takes) into the element at
// `index` of the array a variable's cell holds (ElementToStore): in place,
// reading the element as it stores it; or past the end, reading it first,
// as growing may move it. False when the store is the handler's.
[[gnu::always_inline]] inline bool CopyElementInto(RValue* cell, int32_t index, bool global, const RValue* element)
{
    if (RValue* target = WritableElement(cell, index); VM_LIKELY(target != nullptr))
        return StoreInto<true>(target, *element);
    const RValue copied = *element;
    RValue* target = ElementPastEnd(cell, index, global);
    return target != nullptr && StoreInto<true>(target, copied);
}

} // namespace VMFast
