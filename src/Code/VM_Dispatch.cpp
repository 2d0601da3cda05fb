// The fast dispatch loop and the script frames. The loop walks the decoded
// records (VM_Decode.h) with a computed jump per record and the stack top kept
// in a register. The common cases run inline; anything else, and every case a
// fast path was not made for, goes to the instruction's handler with pc,
// cursor and the current instruction in step, exactly as the handler array is
// walked.
#include "Platform/Console.h"
#include "Base/ProfileMarkers.h"
#include "Code/Code_Compiled.h"
#include "Code/Code_Main.h"
#include "Code/Code_Object.h"
#include "Code/VM_Builtin.h"
#include "Code/VM_Check.h"
#include "Code/VM_Decode.h"
#include "Code/VM_Exec.h"
#include "Code/VM_Handlers.h"
#include "Code/VM_Operand.h"
#include "Code/VM_Stack.h"
#include "Option/Option_Header.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

using VMSlot::Get;
using VMSlot::Put;

namespace {

#define VM_LIKELY(x) __builtin_expect(!!(x), 1)
#define VM_UNLIKELY(x) __builtin_expect(!!(x), 0)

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

// What the fast loop keeps of the running routine's locals: its slots and
// the table its records run by (null outside the loop).
struct LoopLocals {
    RValue* slots = nullptr;
    void* const* ops = nullptr;
};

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

// Moves a value into a local's cell, releasing what the cell held; false,
// with nothing changed, when the cell is missing or either value is one the
// fast paths do not move.
inline bool MoveInto(RValue* cell, const RValue& value)
{
    if (cell == nullptr) return false;
    // A real over a real, the common case, has nothing to test or release.
    if (VM_LIKELY(((value.kind | cell->kind) & VALUE_KIND_MASK) == VALUE_REAL)) {
        *cell = value;
        return true;
    }
    if (!Movable(value.kind) || !Movable(cell->kind)) return false;
    if (VM_UNLIKELY(ValueNeedsRelease(cell->kind))) {
        const RValue old = *cell;
        *cell = value;
        ReleaseReplaced(old, cell);
    } else {
        *cell = value;
    }
    return true;
}

inline uint8_t* PushCopy(uint8_t* top, const RValue& v)
{
    AddReference(v);
    top -= 16;
    Put(top, v);
    return top;
}

inline uint8_t* PushReal(uint8_t* top, double d)
{
    RValue v;
    ValueMakeReal(v, d);
    top -= 16;
    Put(top, v);
    return top;
}

inline bool IsReal(const RValue& v) { return (v.kind & VALUE_KIND_MASK) == VALUE_REAL; }

// The operations past the four arithmetic ones.
[[gnu::noinline]] double ApplyOther(uint8_t op, double x, double y)
{
    switch (op) {
    case FAST_MOD: return VM_RealMod(x, y);
    // Reals combine bitwise as 64-bit integers (truncated).
    case FAST_AND: return static_cast<double>(RealToInt64(x) & RealToInt64(y));
    case FAST_OR: return static_cast<double>(RealToInt64(x) | RealToInt64(y));
    default: return static_cast<double>(RealToInt64(x) ^ RealToInt64(y));
    }
}

[[gnu::always_inline]] inline double Apply(uint8_t op, double x, double y)
{
    if (VM_LIKELY(op == FAST_ADD)) return x + y;
    switch (op) {
    case FAST_SUB: return x - y;
    case FAST_MUL: return x * y;
    case FAST_DIV: return x / y;
    default: return ApplyOther(op, x, y);
    }
}

// Whether the operation has a result for the divisor `y`: a remainder by
// (nearly) zero is the handler's error.
inline bool Defined(uint8_t op, double y) { return op != FAST_MOD || std::fabs(y) >= 1e-10; }

inline int32_t ApplyInt(uint8_t op, int32_t left, int32_t right)
{
    const auto x = static_cast<uint32_t>(left), y = static_cast<uint32_t>(right);
    switch (op) {
    case FAST_ADD: return static_cast<int32_t>(x + y);
    case FAST_SUB: return static_cast<int32_t>(x - y);
    default: return static_cast<int32_t>(x * y);
    }
}

// Stores a number into a cell that holds no array.
inline void StoreReal(RValue& cell, double d)
{
    ValueRelease(cell);
    ValueMakeReal(cell, d);
}

// The existing element at `index` of the array a variable's cell holds;
// null when the cell holds no array or the array lacks the element. The
// index is taken unsigned, so a negative one fails the tests one past the
// end fails. A one-row array, the common case, keeps its row in the record
// (`firstRow`, empty in an array of more rows or of a row too long for it):
// an index below its length is found with one test, no row table and no
// division.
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

// The element of a variable's array at `index` that a store may reach in
// place: the array is the variable's own (a store through a value that
// shares it copies it first) and the element exists. The array then has the
// variable as its owner, as the store gives it; whether the element's value
// may be overwritten is the store's test (StoreInto).
[[gnu::always_inline]] inline RValue* WritableElement(RValue* cell, int32_t index)
{
    RValue* element = ElementOf(cell, index);
    if (element == nullptr) return nullptr;
    ArrayRecord* array = cell->pArray;
    if (VM_UNLIKELY(array->owner != cell)) {
        if (array->refCount != 1) return nullptr;
        if (array->owner == nullptr) array->owner = cell;
    }
    return element;
}

// Whether a store past the end of the array a variable holds may grow it in
// place: a local's cell holding any value a fast store moves (it is made an
// array when it holds none), a global's holding an array already.
[[gnu::always_inline]] inline bool GrowsInPlace(const RValue& cell, bool global)
{
    if (global) return ValueKind(cell) == VALUE_ARRAY && cell.pArray != nullptr;
    return Movable(cell.kind);
}

inline const RValue* GlobalElement(VMInstruction* in, int32_t index)
{
    return ReadableElement(GlobalCell(in), index);
}

// The cell a store record names: a global's or a local's.
[[gnu::always_inline]] inline RValue* StoreCell(RValue* locals, VMInstruction* in)
{
    return (in->kind & FAST_GLOBAL_STORE) != 0 ? GlobalCell(in) : LocalCell(locals, in->slot);
}

// The operands of a binary instruction as reals: `y` from the slot on top,
// `x` from the one beneath; `bytes` is what both take. Two values (the common
// case) are read without looking up their slot types. False when either is
// not a real.
inline bool ReadRealPair(uint32_t word, const uint8_t* top, double& x, double& y, int& bytes)
{
    constexpr uint32_t kTwoValues = (uint32_t{VM_VARIABLE} << 16) | (uint32_t{VM_VARIABLE} << 20);
    if (VM_LIKELY((word & 0x00FF0000u) == kTwoValues)) {
        if (((Get<uint32_t>(top + 12) | Get<uint32_t>(top + 28)) & VALUE_KIND_MASK) != VALUE_REAL) return false;
        y = Get<double>(top);
        x = Get<double>(top + 16);
        bytes = 32;
        return true;
    }
    const int rightType = VM_FirstType(word), leftType = VM_SecondType(word);
    const int rightSize = VM_SlotSize(rightType);
    if (!VM_ReadRealFast(rightType, top, y) || !VM_ReadRealFast(leftType, top + rightSize, x)) return false;
    bytes = rightSize + VM_SlotSize(leftType);
    return true;
}

// The argument's value when the running call has it, else undefined.
inline const RValue* Argument(int32_t n)
{
    return n < g_argumentCount ? g_argumentBase + n : nullptr;
}

// What an argument the running call lacks reads as.
const RValue kUndefined = [] {
    RValue v;
    ValueMakeUndefined(v);
    return v;
}();

// The value such a push reads: the local's cell, the argument, or undefined
// for an argument the call lacks.
[[gnu::always_inline]] inline const RValue* PushSource(RValue* locals, const VMInstruction& in)
{
    if (in.plain == FAST_PUSH_LOCAL) return LocalCell(locals, in.slot);
    return in.slot < g_argumentCount ? g_argumentBase + in.slot : &kUndefined;
}

// The value such a push copies when the fast path may copy it.
[[gnu::always_inline]] inline const RValue* PushedValue(RValue* locals, const VMInstruction& in)
{
    const RValue* value = PushSource(locals, in);
    return Copyable(*value) ? value : nullptr;
}

// The pushes of the record at `in` and the next one, when both may run here:
// the new top, or null. Two reals, the common case, are copied with one test
// of their kinds.
[[gnu::always_inline]] inline uint8_t* PushTwo(RValue* locals, const VMInstruction* in, uint8_t* top)
{
    const RValue* first = PushSource(locals, in[0]);
    const RValue* second = PushSource(locals, in[1]);
    if (VM_LIKELY(((first->kind | second->kind) & VALUE_KIND_MASK) == VALUE_REAL)) {
        top -= 32;
        Put(top + 16, *first);
        Put(top, *second);
        return top;
    }
    if (!Copyable(*first) || !Copyable(*second)) return nullptr;
    top = PushCopy(top, *first);
    return PushCopy(top, *second);
}

// The real a local holds; false when it holds none.
[[gnu::always_inline]] inline bool LocalReal(RValue* locals, const VMInstruction& in, double& out)
{
    const RValue* cell = LocalCell(locals, in.slot);
    if (!IsReal(*cell)) return false;
    out = cell->val;
    return true;
}

// The real a push record gives a fused operation: a local, an argument or a
// global holding a real, or the record's int32 or double constant; false
// when the value pushed is no real.
[[gnu::always_inline]] inline bool PushedReal(RValue* locals, VMInstruction& in, double& out)
{
    // Locals first: they are most of the operands, and a test of them alone
    // is cheaper than a jump through a table.
    if (VM_LIKELY(in.plain == FAST_PUSH_LOCAL)) return LocalReal(locals, in, out);
    switch (in.plain) {
    case FAST_PUSH_GLOBAL: {
        const RValue* cell = GlobalCell(&in);
        if (cell == nullptr || !IsReal(*cell)) return false;
        out = cell->val;
        return true;
    }
    case FAST_PUSH_ARGUMENT: {
        const RValue* argument = Argument(in.slot);
        if (argument == nullptr || !IsReal(*argument)) return false;
        out = argument->val;
        return true;
    }
    case FAST_PUSH4: out = static_cast<int32_t>(in.constant.bits); return true;
    default: out = in.constant.real; return true;
    }
}

// The int32 or double constant of a push record.
inline double PushedConstant(const VMInstruction& in)
{
    return in.plain == FAST_PUSH4 ? static_cast<int32_t>(in.constant.bits) : in.constant.real;
}

// The real a push of the shape (VMOperandShape) gives a fused run: a local's
// or an argument's, false when it holds none; a constant's value, kept in
// the `constant` of the run's other push record.
template <int shape>
[[gnu::always_inline]] inline bool ShapedReal(RValue* locals, const VMInstruction& push, const VMInstruction& other,
                                              double& out)
{
    if constexpr (shape == SHAPE_LOCAL) {
        return LocalReal(locals, push, out);
    } else if constexpr (shape == SHAPE_ARGUMENT) {
        if (push.slot >= g_argumentCount || !IsReal(g_argumentBase[push.slot])) return false;
        out = g_argumentBase[push.slot].val;
        return true;
    } else {
        out = other.constant.real;
        return true;
    }
}

// Whether a shaped run's push record (of a local, an argument or a constant)
// may run here: a constant, or a value the fast paths copy.
[[gnu::always_inline]] inline bool ShapedPushable(RValue* locals, const VMInstruction& in)
{
    return in.plain == FAST_PUSH4 || in.plain == FAST_PUSH8 || PushedValue(locals, in) != nullptr;
}

// Runs such a push record as its own record would; the new top.
[[gnu::always_inline]] inline uint8_t* PushShaped(RValue* locals, const VMInstruction& in, uint8_t* top)
{
    switch (in.plain) {
    case FAST_PUSH4:
        top -= 4;
        Put(top, static_cast<int32_t>(in.constant.bits));
        return top;
    case FAST_PUSH8:
        top -= 8;
        Put(top, in.constant.bits);
        return top;
    default: return PushCopy(top, *PushSource(locals, in));
    }
}

// The reals of a fused run's two pushes of the shapes given.
template <int left, int right>
[[gnu::always_inline]] inline bool ShapedReals(RValue* locals, const VMInstruction* in, double& x, double& y)
{
    return ShapedReal<left>(locals, in[0], in[1], x) && ShapedReal<right>(locals, in[1], in[0], y);
}

// The real the push of a run chained to the one before it (FAST_CHAIN, the
// `kind` of that run, holds the push's shape) gives; false when its local or
// argument holds none.
[[gnu::always_inline]] inline bool ChainedReal(RValue* locals, uint8_t chain, const VMInstruction& push, double& out)
{
    const int shape = chain & FAST_CHAIN_SHAPE;
    if (shape == SHAPE_LOCAL) return LocalReal(locals, push, out);
    if (shape == SHAPE_ARGUMENT) return ShapedReal<SHAPE_ARGUMENT>(locals, push, push, out);
    out = PushedConstant(push);
    return true;
}

// The deeper operand of an operation, on top of the stack, as a real: a
// double slot, or a value holding a real (false for any other value); `bytes`
// is what it takes.
inline bool StackReal(const uint8_t* top, int type, double& out, int& bytes)
{
    out = Get<double>(top);
    bytes = type == VM_DOUBLE ? 8 : 16;
    return type == VM_DOUBLE || (Get<uint32_t>(top + 12) & VALUE_KIND_MASK) == VALUE_REAL;
}

// The index the first record of an indexed run gives: a local or a global
// holding a real, the real value on top of the stack (`popped` is its 16
// bytes), or an int32 constant; each converted as the run's conversion would.
// False when the variable or the value holds no real.
[[gnu::always_inline]] inline bool RunIndex(RValue* locals, VMInstruction& in, const uint8_t* top,
                                            int32_t& index, int& popped)
{
    popped = 0;
    const RValue* source = nullptr;
    if (VM_LIKELY(in.plain == FAST_PUSH_LOCAL)) {
        source = LocalCell(locals, in.slot);
    } else {
        switch (in.plain) {
        case FAST_PUSH4: index = static_cast<int32_t>(in.constant.bits); return true;
        case FAST_CONV_REAL_INT:
            if ((Get<uint32_t>(top + 12) & VALUE_KIND_MASK) != VALUE_REAL) return false;
            index = RealToInt32(Get<double>(top));
            popped = 16;
            return true;
        default: source = GlobalCell(&in); break;
        }
    }
    if (source == nullptr || !IsReal(*source)) return false;
    index = RealToInt32(source->val);
    return true;
}

// The index a local's push gives a run (converted as the run's conversion
// would); false when the local holds no real.
[[gnu::always_inline]] inline bool LocalIndex(RValue* locals, const VMInstruction& push, int32_t& index)
{
    const RValue* cell = LocalCell(locals, push.slot);
    if (!IsReal(*cell)) return false;
    index = RealToInt32(cell->val);
    return true;
}

// The index of a run of a local's array at the index a local holds
// (`constant` false: the local's push, then its conversion) or an int32
// constant gives (its push); false when the local holds no real.
template <bool constant>
[[gnu::always_inline]] inline bool FixedIndex(RValue* locals, const VMInstruction& first, int32_t& index)
{
    if constexpr (constant) {
        index = static_cast<int32_t>(first.constant.bits);
        return true;
    } else {
        return LocalIndex(locals, first, index);
    }
}

// The cell of the array a run's access record reads or stores: a global's
// (`global`) or a local's.
template <bool global>
[[gnu::always_inline]] inline RValue* ArrayCell(RValue* locals, VMInstruction& access)
{
    if constexpr (global) return GlobalCell(&access);
    else return LocalCell(locals, access.slot);
}

// The element an indexed read run reads (its index from the run's first
// record, the access from `access`) when the fast path may copy it; null
// otherwise. `popped` is what the index took from the stack.
[[gnu::always_inline]] inline const RValue* RunElement(RValue* locals, VMInstruction* in,
                                                       VMInstruction* access, const uint8_t* top, int& popped)
{
    int32_t index;
    if (!RunIndex(locals, *in, top, index, popped)) return nullptr;
    RValue* cell = access->plain == FAST_PUSH_GLOBAL_AT ? GlobalCell(access) : LocalCell(locals, access->slot);
    return ReadableElement(cell, index);
}

// Stores a value (movable and set) over an array element in place; an array
// stored without owner gets the element as its owner, as a copy into the
// element gives it.
[[gnu::noinline]] void StoreElement(RValue* element, const RValue value)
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
// an element, not taken from the stack) gains its reference here. False,
// with nothing changed, when the element holds a value they do not.
template <bool copied>
[[gnu::always_inline]] inline bool StoreInto(RValue* element, const RValue value)
{
    if (VM_LIKELY(((element->kind | value.kind) & VALUE_KIND_MASK) == VALUE_REAL)) {
        *element = value;
        return true;
    }
    if (!Movable(element->kind)) return false;
    if constexpr (copied) AddReference(value);
    StoreElement(element, value);
    return true;
}

// The code unit of a script call when it has bytecode (null otherwise),
// cached in the record for the script table's generation; its bytecode is
// prepared for the loop.
inline const CCode* ScriptOf(VMInstruction* in)
{
    if (in->constant.pointer != nullptr && in->target == g_vm.scriptGeneration)
        return static_cast<const CCode*>(in->constant.pointer);
    const CCode* code = g_vmHooks.scriptCode != nullptr ? g_vmHooks.scriptCode(in->slot) : nullptr;
    if (code != nullptr && code->m_bytecode == nullptr) code = nullptr;
    if (code != nullptr) const_cast<VMBuffer*>(code->m_bytecode)->Prepare();
    in->constant.pointer = code;
    in->target = g_vm.scriptGeneration;
    return code;
}

// `local = local + text` where the local's string has no holder but the
// local and the copy of it on the stack: the text goes onto the end of the
// local's record (grown geometrically) instead of into a new record. The
// record on the stack is the left operand of an add whose right one (on top)
// is a string slot or a value; the local's cell is `stored`. The new top, or
// null, with nothing changed, in any other case.
[[gnu::noinline]] uint8_t* AppendInPlace(RValue* stored, const VMInstruction& in, uint8_t* top)
{
    const int rightType = VM_FirstType(in.word);
    if (rightType != VM_STRING && rightType != VM_VARIABLE) return nullptr;
    const int rightSize = VM_SlotSize(rightType);
    const auto left = Get<RValue>(top + rightSize);
    if (ValueKind(left) != VALUE_STRING || left.pString == nullptr || left.pString->refCount != 2) return nullptr;
    if (stored == nullptr || ValueKind(*stored) != VALUE_STRING || stored->pString != left.pString) return nullptr;
    RValue right;
    const StringRecord* text = nullptr;
    if (rightType == VM_STRING) {
        text = VM_StringPeek(Get<uint32_t>(top));
    } else {
        right = Get<RValue>(top);
        if (ValueKind(right) != VALUE_STRING) return nullptr;
        text = right.pString;
    }
    const int32_t length = text != nullptr && text->text != nullptr ? text->length : 0;
    if (!StringRecordAppend(left.pString, length > 0 ? text->text : nullptr, length)) return nullptr;
    if (rightType == VM_STRING) StringRecordRelease(VM_StringTake(Get<uint32_t>(top)));
    else ValueRelease(right);
    --left.pString->refCount; // the stack's copy is gone
    *stored = VM_StringValue(left.pString);
    return top + rightSize + 16;
}

} // namespace

namespace {

StackTraceFrame*& TraceHead()
{
    if (g_traceHeadAddress == nullptr) g_traceHeadAddress = &g_traceHead;
    return *g_traceHeadAddress;
}

} // namespace

void VM::PushTrace(VMState* state, const CCode* code, int32_t position)
{
    VMTraceFrame& frame = state->trace.Push();
    frame.previous = TraceHead();
    frame.name = code->m_name != nullptr ? code->m_name : "";
    frame.line = -1;
    frame.code = code;
    frame.position = position;
    TraceHead() = &frame;
}

void VM::PopTrace(VMState* state)
{
    if (state->trace.Depth() == 0) return;
    TraceHead() = state->trace.Innermost()->previous;
    state->trace.Pop();
}

void VM::WriteTraceEntries(VMState* state)
{
    const int32_t written = state->trace.Depth();
    if (written == 0) return; // the run has not begun
    VMTraceFrame* below = &state->trace.At(written - 1);
    for (int32_t depth = written; depth <= state->callDepth; ++depth) {
        VMTraceFrame& entry = state->trace.Push();
        entry.previous = below;
        entry.line = -1;
        below = &entry;
    }
    // From the innermost call outwards: each depth's code, and where it
    // stands (the running instruction, or the call it waits on); the last
    // entry written before gets its call's position too.
    const uint8_t* frame = state->framePointer;
    const CCode* code = state->code;
    int32_t position = state->currentInstruction;
    for (int32_t depth = state->callDepth;; --depth) {
        VMTraceFrame& entry = state->trace.At(depth);
        entry.position = position;
        if (depth < written) break;
        entry.code = code;
        entry.name = code->m_name != nullptr ? code->m_name : "";
        code = VM_FRAME_GET(frame, callerCode);
        position = code->m_bytecode->decoded[VM_FRAME_GET(frame, returnCursor) - 1].at;
        frame += VM_FRAME_GET(frame, callerFrameOffset);
    }
    // The new entries lie directly above the run's older ones, beneath
    // anything pushed on the chain since.
    VMTraceFrame* older = &state->trace.At(written - 1);
    StackTraceFrame* link = TraceHead();
    if (link == older) {
        TraceHead() = below;
        return;
    }
    while (link != nullptr && link->previous != older) link = link->previous;
    if (link != nullptr) link->previous = below;
}

void VM::CompleteTraces()
{
    for (VMState* state = g_vm.current; state != nullptr; state = state->outer) CompleteTrace(state);
}

// The running unit's tables and bytes.
void VM::EnterCode(VMState* state, const CCode* code)
{
    state->code = code;
    VMBuffer* buffer = const_cast<VMBuffer*>(code->m_bytecode);
    if (buffer->decoded == nullptr) buffer->Prepare();
    state->buffer = buffer;
}

namespace {

// Keeps the cleared locals object of a call that ended at `depth` for the
// next call at that depth; the one kept there before goes to the spares.
[[gnu::noinline]] void KeepAtDepth(VMState* state, KWObjectBase* locals, int32_t depth)
{
    std::vector<KWObjectBase*>& kept = state->spareLocals;
    if (static_cast<size_t>(depth) >= kept.size()) kept.resize(static_cast<size_t>(depth) + 1, nullptr);
    if (kept[depth] != nullptr) LocalsFree(kept[depth], true);
    kept[depth] = locals;
}

// A locals object of `count` unset slots for a call at `depth`: the one the
// last call at that depth ended with, when it has as many slots.
[[gnu::always_inline]] inline KWObjectBase* TakeLocals(VMState* state, int32_t count, int32_t depth)
{
    std::vector<KWObjectBase*>& kept = state->spareLocals;
    if (VM_LIKELY(static_cast<size_t>(depth) < kept.size())) {
        KWObjectBase* locals = kept[depth];
        if (VM_LIKELY(locals != nullptr && locals->m_slotCount == count)) {
            kept[depth] = nullptr;
            return locals;
        }
    }
    return LocalsCreate(count);
}

// The running routine's own locals: the supplied object, or one of `count`
// slots, made at once when the fast loop's records name a local (they index
// its slots unchecked) or while the object runtime is on (whose closures and
// arguments object live in it), else on first use. Objects kept by depth
// serve only runs without the object runtime, as the spares do. A plain
// call (PlainRun, the profiler off) is given no locals object. Returns the
// locals object the routine starts with.
template <bool plain = false>
[[gnu::always_inline]] inline KWObjectBase* EnterOwnLocals(VMState* state, KWObjectBase* supplied, int32_t count)
{
    uint8_t* frame = state->framePointer;
    if constexpr (plain) {
        KWObjectBase* own = nullptr;
        if (count > 0 && state->buffer->fastLocalSlots > 0) own = TakeLocals(state, count, state->callDepth);
        VM_FRAME_PUT(frame, localsSupplied, int8_t{0});
        VM_FRAME_PUT(frame, locals, own);
        VM_FRAME_PUT(frame, localsToMake, own != nullptr ? 0 : count);
        return own;
    }
    VM_FRAME_PUT(frame, localsSupplied, supplied != nullptr);
    if (supplied == nullptr && count > 0 && (state->buffer->fastLocalSlots > 0 || g_ScriptObjectsOn)) {
        KWObjectBase* own = g_ScriptObjectsOn ? LocalsCreate(count) : TakeLocals(state, count, state->callDepth);
        VM_FRAME_PUT(frame, locals, own);
        VM_FRAME_PUT(frame, localsToMake, 0);
        return own;
    }
    VM_FRAME_PUT(frame, locals, supplied);
    VM_FRAME_PUT(frame, localsToMake, supplied != nullptr ? 0 : count);
    return supplied;
}

// Ends the locals object of the routine at `depth` unless its caller
// supplied it. In a run that is not wide (the object runtime is off, so
// nothing but the routine's code reaches its locals), code whose references
// all name their local slots touches only those: they alone are released and
// left unset, and the object is kept for the next call at the same depth.
// A plain return (PlainRun, the profiler off) is known to be in such a run.
template <bool plain = false>
[[gnu::always_inline]] inline void FreeOwnLocals(VMState* state, const uint8_t* frame, int32_t depth)
{
    KWObjectBase* locals = VM_FRAME_GET(frame, locals);
    if (locals == nullptr || VM_FRAME_GET(frame, localsSupplied)) return;
    const VMBuffer* buffer = state->buffer;
    if (VM_UNLIKELY((!plain && (state->wideLocals || g_ScriptObjectsOn)) || buffer->localSlots < 0)) {
        LocalsFree(locals);
        return;
    }
    RValue* const slots = locals->m_slots;
    for (const int32_t slot : buffer->namedLocals) {
        RValue& cell = slots[slot];
        ReleaseCell(cell);
        cell = RValue{{0}, 0, VALUE_UNSET};
    }
    std::vector<KWObjectBase*>& kept = state->spareLocals;
    if (VM_LIKELY(static_cast<size_t>(depth) < kept.size() && kept[depth] == nullptr)) kept[depth] = locals;
    else KeepAtDepth(state, locals, depth);
}

} // namespace

void VM::ReleaseLocals(VMState* state)
{
    FreeOwnLocals(state, state->framePointer, 0);
    VM_FRAME_PUT(state->framePointer, locals, nullptr);
    VM_FRAME_PUT(state->framePointer, localsToMake, 0);
    for (KWObjectBase* kept : state->spareLocals)
        if (kept != nullptr) LocalsFree(kept, true);
    state->spareLocals.clear();
}

void VM::EnterLocals(VMState* state, KWObjectBase* supplied, int32_t count)
{
    EnterOwnLocals(state, supplied, count);
}

namespace {

// The kind words of the arguments between the first and the last.
[[gnu::noinline]] uint32_t MiddleArgumentKinds(const uint8_t* first, int32_t count)
{
    uint32_t kinds = 0;
    for (int32_t i = 1; i < count - 1; ++i) kinds |= Get<uint32_t>(first + 16 * i + 12);
    return kinds;
}

// The kind words of `count` arguments or'ed together: reals (kind 0) alone
// give a real. The first and the last are read at once, which covers the
// common one or two arguments without a loop.
inline uint32_t ArgumentKinds(const uint8_t* first, int32_t count)
{
    if (count <= 0) return VALUE_REAL;
    uint32_t kinds = Get<uint32_t>(first + 12) | Get<uint32_t>(first + 16 * (count - 1) + 12);
    if (VM_UNLIKELY(count > 2)) kinds |= MiddleArgumentKinds(first, count);
    return kinds;
}

// Pushes the frame of a call to a script with bytecode whose `argumentCount`
// arguments lie on top (the first at the top itself) and enters the script;
// the caller resumes at record `returnCursor` with its locals `caller`. The
// new top; the script's first record is for the caller to find, its locals
// object is in `own`. A plain call (PlainRun, the profiler off) is not
// profiled, its script comes prepared, and the slots of code that names at
// most VM_STACK_LOCALS_LARGEST locals lie on the stack above the frame (no
// locals object).
template <bool plain = false>
[[gnu::always_inline]] inline uint8_t* EnterFrame(const CCode* script, int32_t argumentCount, uint8_t* top,
                                              VMState* state, KWObjectBase* locals, int32_t returnCursor,
                                              LoopLocals caller, KWObjectBase*& own)
{
    const auto shift = static_cast<int8_t>(reinterpret_cast<uintptr_t>(top) & 7);
    if (VM_UNLIKELY(shift != 0)) {
        std::memmove(top - shift, top, 16 * static_cast<size_t>(argumentCount));
        top -= shift;
    }
    uint8_t* argumentsAt = top;
    // A plain call of code that names a few locals keeps their slots on the
    // stack, unset, above its frame.
    int16_t onStack = 0;
    bool ownObject = !plain;
    if constexpr (plain) {
        const int32_t named = script->m_bytecode->localSlots;
        ownObject = static_cast<uint32_t>(named) > static_cast<uint32_t>(VM_STACK_LOCALS_LARGEST);
        if (!ownObject) {
            onStack = static_cast<int16_t>(named);
            for (int32_t i = 1; i <= named; ++i) Put(top - 16 * i, RValue{{0}, 0, VALUE_UNSET});
            top -= 16 * static_cast<ptrdiff_t>(named);
        }
    }
    // The frame is written field by field where it lies: building it aside
    // and copying it whole stalls on the partly written copy.
    top -= sizeof(CallFrame);
    VM_FRAME_PUT(top, stackLocals, onStack);
    VM_FRAME_PUT(top, returnCursor, returnCursor);
    VM_FRAME_PUT(top, callerArgumentCount, g_argumentCount);
    VM_FRAME_PUT(top, callerFrameOffset, state->framePointer - top);
    VM_FRAME_PUT(top, callerSelf, state->self);
    VM_FRAME_PUT(top, callerOther, state->other);
    VM_FRAME_PUT(top, callerCode, state->code);
    VM_FRAME_PUT(top, argumentShift, shift);
    VM_FRAME_PUT(top, callerLocalSlots, caller.slots);
    VM_FRAME_PUT(top, callerOps, caller.ops);

    if (script != state->code) { // a recursive call keeps its tables
        if constexpr (plain) {
            state->code = script;
            state->buffer = script->m_bytecode;
        } else {
            VM::EnterCode(state, script);
        }
    }
    state->framePointer = top;
    g_argumentBase = reinterpret_cast<RValue*>(argumentsAt);
    g_argumentCount = argumentCount;
    // The frame is complete before the locals may allocate (the allocation
    // log reads the trace).
    ++state->callDepth;
    if constexpr (!plain) {
        if (VM_UNLIKELY(ProfilerOn)) Profiler_Push(PROFILE_KIND_CODE, static_cast<uint32_t>(script->m_codeIndex));
    }
    if (!ownObject) {
        VM_FRAME_PUT(top, locals, nullptr);
        VM_FRAME_PUT(top, localsSupplied, int8_t{0});
        VM_FRAME_PUT(top, localsToMake, 0);
        own = nullptr;
        return top;
    }
    // A plain call's run is not wide: the slots its code names serve.
    const int32_t named = script->m_bytecode->localSlots;
    own = EnterOwnLocals<plain>(state, locals, plain && named >= 0 ? named : VM_LocalSlotsFor(state, script));
    return top;
}

// The record a script's code starts at.
inline int32_t StartCursor(const CCode* script)
{
    return script->m_bytecode->offsetMap[static_cast<uint32_t>(script->m_startOffset) / 4];
}

// Pops the frame of the running script call (not the bottom one) and gives
// the caller back its code, locals, arguments and instances; returns the
// stack top past the frame and the call's arguments, the caller's record to
// resume at in `returnCursor` and its local slots as they were at the call in
// `caller`. A plain return (PlainRun, the profiler off) has no profiler
// mark to end.
template <bool plain = false>
[[gnu::always_inline]] inline uint8_t* LeaveFrame(VMState* state, int32_t& returnCursor, LoopLocals& caller)
{
    --state->callDepth;
    if constexpr (!plain) {
        if (VM_UNLIKELY(ProfilerOn)) Profiler_Pop();
    }
    while (VM_UNLIKELY(!state->tries.empty()) && state->tries.back().callDepth > state->callDepth) state->tries.pop_back();
    uint8_t* frame = state->framePointer;
    uint8_t* past = frame + sizeof(CallFrame);
    if (state->trace.Depth() > state->callDepth + 1) VM::PopTrace(state); // its entry was written
    if (const int32_t onStack = VM_FRAME_GET(frame, stackLocals); onStack > 0) {
        // Slots on the stack are given up with the frame: only what they hold is released.
        auto* slots = reinterpret_cast<RValue*>(past);
        for (int32_t i = 0; i < onStack; ++i) ReleaseCell(slots[i]);
        past += 16 * static_cast<ptrdiff_t>(onStack);
    } else {
        FreeOwnLocals<plain>(state, frame, state->callDepth + 1); // the caller's stay in its own frame
    }
    state->self = VM_FRAME_GET(frame, callerSelf);
    state->other = VM_FRAME_GET(frame, callerOther);
    const auto* callerCode = VM_FRAME_GET(frame, callerCode);
    if (callerCode != state->code) { // the caller's tables were made when it began
        state->code = callerCode;
        state->buffer = callerCode->m_bytecode;
    }
    uint8_t* callerFrame = frame + VM_FRAME_GET(frame, callerFrameOffset);
    state->framePointer = callerFrame;
    returnCursor = VM_FRAME_GET(frame, returnCursor);
    caller = {VM_FRAME_GET(frame, callerLocalSlots), VM_FRAME_GET(frame, callerOps)};
    // The arguments' slots are given up with the frame: only what they hold
    // is released (reals, mostly, hold nothing: one test for all of them).
    const int32_t argumentCount = g_argumentCount;
    if (VM_UNLIKELY((ArgumentKinds(past, argumentCount) & VALUE_KIND_MASK) != VALUE_REAL))
        VM_ReleaseGivenUp(past, argumentCount);
    past += 16 * static_cast<ptrdiff_t>(argumentCount) + VM_FRAME_GET(frame, argumentShift);
    g_argumentBase = reinterpret_cast<RValue*>(VM_FrameArguments(callerFrame));
    g_argumentCount = VM_FRAME_GET(frame, callerArgumentCount);
    return past;
}

} // namespace

namespace VM {

uint8_t* CallScript(const CCode* script, int32_t argumentCount, uint8_t* top, VMState* state, KWObjectBase* locals)
{
    if (script == nullptr) {
        VMError(state, "call to non-existent script\n");
        return top;
    }
    if (script->m_bytecode == nullptr) {
        RValue zero;
        ValueMakeReal(zero, 0.0);
        return VMSlot::Push(top, zero);
    }
    if (g_vm.trace) g_runnerConsole->Output("script call = %s\n", script->m_name ? script->m_name : "");
    if (top - state->stack < VM_STACK_LOW_WATER) {
        top = VM::Enlarge(top, state);
        if (state->stopped) return top;
    }
    KWObjectBase* own = nullptr;
    top = EnterFrame(script, argumentCount, top, state, locals, state->cursor, LoopLocals{}, own);
    state->pc = script->m_startOffset;
    state->cursor = StartCursor(script);
    return top;
}

void ReleaseStoppedValues(VMState* state, const uint8_t* top, int64_t keep)
{
    const VMBuffer* buffer = state->buffer;
    const int64_t depth = state->framePointer - top;
    const int32_t record = state->cursor - 1;
    if (depth <= 0 || state->code == nullptr || buffer == nullptr || buffer->decoded == nullptr || record < 0 ||
        record >= buffer->offsetMap[buffer->size / 4])
        return;
    const int32_t at = buffer->decoded[record].at;
    const int32_t start = state->code->m_startOffset;
    std::vector<VMStackItem> layout;
    if (!VM_StackLayout(*buffer, start, at, false, layout)) return;
    // What the instruction took is given up by it: the values beneath stay.
    int64_t kept = 0;
    size_t count = 0;
    while (count < layout.size() && kept < depth) kept += layout[count++].size;
    if (kept == depth) {
        layout.resize(count);
    } else {
        // Or it ran to its end (a call that returned) and left its result.
        if (!VM_StackLayout(*buffer, start, at, true, layout)) return;
        int64_t bytes = 0;
        for (const VMStackItem& item : layout) bytes += item.size;
        if (bytes != depth) return;
    }
    uint8_t* slot = state->framePointer;
    for (const VMStackItem& item : layout) {
        slot -= item.size;
        if (state->framePointer - slot <= keep) continue;
        if (item.type == VM_VARIABLE) VMSlot::FreeValueAt(slot);
        else if (item.type == VM_STRING) StringRecordRelease(VM_StringTake(Get<uint32_t>(slot)));
    }
}

uint8_t* PopFrame(VMState* state)
{
    if (VM_FRAME_GET(state->framePointer, callerCode) == nullptr) {
        --state->callDepth;
        return state->framePointer + sizeof(CallFrame);
    }
    int32_t returnCursor = 0;
    LoopLocals caller;
    uint8_t* past = LeaveFrame(state, returnCursor, caller);
    state->cursor = returnCursor;
    state->pc = state->buffer->decoded[returnCursor].at;
    return past;
}

bool IsInstructionStart(const VMState* state, int32_t offset)
{
    const VMBuffer* buffer = state->buffer;
    if (buffer == nullptr || buffer->decoded == nullptr || offset < 0 || offset >= buffer->size || offset % 4 != 0)
        return false;
    return buffer->decoded[buffer->offsetMap[offset / 4]].at == offset;
}

uint8_t* Unwind(VMState* state, uint8_t* top)
{
    VMUnwindRequest& request = g_vm.unwind;
    if (request.target != state) {
        // The exception passes this run: it ends as a stopped run does.
        Stop(state);
        return top;
    }
    while (state->callDepth > request.callDepth && !state->stopped) {
        ReleaseStoppedValues(state, top);
        top = PopFrame(state);
    }
    RValue value = request.value;
    ValueMakeUndefined(request.value);
    request.active = false;
    request.target = nullptr;
    if (state->framePointer - top < request.stackDepth) {
        // The try statement's values are no longer on the stack.
        ValueFree(value);
        VMError(state, "the stack of a try block was left before its exception was caught");
        return top;
    }
    ReleaseStoppedValues(state, top, request.stackDepth);
    top = VMSlot::Push(state->framePointer - request.stackDepth, value);
    state->pc = request.resumeAt;
    state->currentInstruction = request.resumeAt;
    state->cursor = state->buffer->offsetMap[request.resumeAt / 4];
    return top;
}

void ExecFast(VMState* state, RValue* result)
{
    static void* const kOps[FAST_OP_COUNT] = {
        &&op_handler,          &&op_end,          &&op_push8,         &&op_push4,
        &&op_push_local,       &&op_push_global,  &&op_push_global_at, &&op_push_argument,
        &&op_pop_local,        &&op_popz_value,   &&op_conv_int_real, &&op_conv_real_int,
        &&op_int_binary,       &&op_real_binary,  &&op_real_set,      &&op_branch,
        &&op_branch_true,      &&op_branch_false, &&op_call_script,   &&op_call_builtin,
        &&op_ret_value,        &&op_push_local_at, &&op_pop_var,      &&op_pop_element,
        &&op_conv_real_bool,   &&op_real_binary_store, &&op_local_int, &&op_int_const_binary,
        &&op_push_two,         &&op_real_binary_return, &&op_argument_return, &&op_append_store,
        &&op_push_call,        &&op_two_operate,  &&op_push_operate,  &&op_two_compare_branch,
        &&op_push_compare_branch, &&op_set_branch, &&op_push_real,    &&op_index_read,
        &&op_index_store,      &&op_bool_branch,  &&op_index_read_store, &&op_index_branch,
        &&op_real_index_store,
        &&op_two_operate_ll, &&op_two_operate_la, &&op_two_operate_lk, &&op_two_operate_al,
        &&op_two_operate_aa, &&op_two_operate_ak, &&op_two_operate_kl, &&op_two_operate_ka,
        &&op_two_compare_branch_ll, &&op_two_compare_branch_la, &&op_two_compare_branch_lk,
        &&op_two_compare_branch_al, &&op_two_compare_branch_aa, &&op_two_compare_branch_ak,
        &&op_two_compare_branch_kl, &&op_two_compare_branch_ka,
        &&op_push_operate_l, &&op_push_operate_a, &&op_push_operate_k,
        &&op_push_compare_branch_l, &&op_push_compare_branch_a, &&op_push_compare_branch_k,
        &&op_branch_test_ll, &&op_branch_test_la, &&op_branch_test_lk, &&op_constant_store,
        &&op_copy_store, &&op_index_operate, &&op_index_copy, &&op_value_index_store,
        &&op_index_read_store_l, &&op_index_copy_l, &&op_value_index_store_l,
        &&op_index_read_l, &&op_index_read_k, &&op_index_read_g, &&op_index_store_l, &&op_index_store_k,
        &&op_index_store_g, &&op_index_operate_l, &&op_index_operate_k, &&op_index_operate_g,
    };
    // The table of a routine whose locals object does not reach every slot
    // its records name (one its caller supplied): the records that may touch
    // a local run through their handlers, which check.
    static void* kOpsChecked[FAST_OP_COUNT];
    if (VM_UNLIKELY(kOpsChecked[0] == nullptr))
        for (int op = 0; op < FAST_OP_COUNT; ++op) kOpsChecked[op] = VM_FastOpTouchesLocals(op) ? &&op_handler : kOps[op];

    uint8_t* top = state->framePointer;
    VMInstruction* base = state->buffer->decoded;
    VMInstruction* ip = base + state->buffer->offsetMap[state->pc / 4];
    uint8_t* low = state->stack + VM_STACK_LOW_WATER;
    RValue* locals;
    void* const* ops;
    // The branch count and the math epsilon, kept here while the loop runs:
    // the count is written back before anything else may count branches,
    // and both are read again after it (a built-in may set the epsilon).
    uint32_t branches = g_vm.branchCount;
    double epsilon = MathEpsilon;
    const bool plainRun = PlainRun(state);
    RValue returned; // the value a fast return hands to its caller
    double x, y;     // the operands of a fused operation or comparison

// Every branch counts; every 4096th drains the window messages.
#define COUNT_BRANCH()                                                                         \
    do {                                                                                       \
        if (VM_UNLIKELY((++branches & 0xFFF) == 0) && g_vmHooks.pumpMessages != nullptr) {     \
            g_vm.branchCount = branches;                                                       \
            g_vmHooks.pumpMessages();                                                          \
            branches = g_vm.branchCount;                                                       \
            epsilon = MathEpsilon;                                                             \
        }                                                                                      \
    } while (0)
// Before and after a routine outside the loop.
#define LEAVE_LOOP() g_vm.branchCount = branches
#define REENTER_LOOP()                \
    do {                              \
        branches = g_vm.branchCount;  \
        epsilon = MathEpsilon;        \
    } while (0)
// The running routine's local slots and the table its records run by.
#define LOAD_LOCALS()                                   \
    do {                                                \
        const LocalSlots view = ReadLocals(state);      \
        locals = view.slots;                            \
        ops = view.covered ? kOps : kOpsChecked;        \
    } while (0)
// Next record; the stack grows first when it runs low.
#define DISPATCH()                                    \
    do {                                              \
        if (VM_UNLIKELY(top < low)) goto grow;        \
        goto* ops[ip->op];                            \
    } while (0)
#define NEXT(n)       \
    do {              \
        ip += (n);    \
        DISPATCH();   \
    } while (0)
// The same after a record that left the stack no lower than it found it:
// the check made before that record still holds.
#define DISPATCH_UNGROWN() goto* ops[ip->op]
#define NEXT_UNGROWN(n)       \
    do {                      \
        ip += (n);            \
        DISPATCH_UNGROWN();   \
    } while (0)
// After a routine that may have changed the running code or stopped the run.
#define RESUME()                                                                \
    do {                                                                        \
        REENTER_LOOP();                                                         \
        if (VM_UNLIKELY(g_vm.unwind.active)) top = Unwind(state, top);          \
        if (state->stopped || state->pc >= state->CodeSize()) goto end_of_code; \
        base = state->buffer->decoded;                                          \
        ip = base + state->cursor;                                              \
        low = state->stack + VM_STACK_LOW_WATER;                                \
        LOAD_LOCALS();                                                          \
        DISPATCH();                                                             \
    } while (0)
// A fused record that cannot run its case runs its first instruction alone.
#define PLAIN() goto* ops[ip->plain]
// The result `x` of the run at ip, `n` records long: the next run takes it at
// once when the decoder chained the two (and its push gives a real, and a
// defined operand to an operation); else it is pushed for the next record.
#define PUSH_RESULT(n)                                                                \
    do {                                                                              \
        const uint8_t chain = ip->kind;                                               \
        ip += (n);                                                                    \
        if ((chain & FAST_CHAIN) != 0 && ChainedReal(locals, chain, *ip, y)) {        \
            if ((chain & FAST_CHAIN_COMPARE) != 0) goto chained_compare;              \
            if (Defined(ip[1].kind, y)) goto chained_operate;                         \
        }                                                                             \
        top = PushReal(top, x);                                                       \
        DISPATCH();                                                                   \
    } while (0)
// The script call `n` records on, after the pushes of its arguments.
#define NEXT_CALL(n) \
    do {             \
        ip += (n);   \
        goto op_call_script; \
    } while (0)

    LOAD_LOCALS();
    DISPATCH();

grow: {
    const uint8_t* before = state->stack;
    top = GrowStack(top, state);
    low = state->stack + VM_STACK_LOW_WATER;
    if (state->stopped) {
        state->cursor = static_cast<int32_t>(ip - base) + 1; // the record that was to run
        goto end_of_code;
    }
    if (state->stack != before) LOAD_LOCALS(); // slots on the stack moved along
    goto* ops[ip->op];
}

op_handler: {
    const auto index = static_cast<int32_t>(ip - base);
    state->currentInstruction = ip->at;
    state->pc = ip[1].at; // records run one per instruction
    state->cursor = index + 1;
    LEAVE_LOOP();
    top = state->buffer->handlers[index](ip->word, top, state->buffer->code + ip->at + 4, state);
    RESUME();
}

op_end:
    state->pc = state->CodeSize();
end_of_code:
    LEAVE_LOOP();
    if (state->stopped || state->callDepth == 0) goto finish;
    // A script ran off its end: its call gives a real 0.
    top = PopFrame(state);
    top = PushReal(top, 0.0);
    RESUME();

op_push8:
    top -= 8;
    Put(top, ip->constant.bits);
    NEXT(1);

op_push4:
    top -= 4;
    Put(top, static_cast<int32_t>(ip->constant.bits));
    NEXT(1);

op_push_local: {
    const RValue* cell = LocalCell(locals, ip->slot);
    if (!Copyable(*cell)) goto op_handler;
    top = PushCopy(top, *cell);
    NEXT(1);
}

op_push_global: {
    const RValue* cell = GlobalCell(ip);
    if (cell == nullptr || !Copyable(*cell)) goto op_handler;
    top = PushCopy(top, *cell);
    NEXT(1);
}

op_push_global_at: {
    const RValue* element = GlobalElement(ip, Get<int32_t>(top));
    if (element == nullptr) goto op_handler;
    top = PushCopy(top + 4, *element);
    NEXT(1);
}

op_push_local_at: {
    const RValue* element = ReadableElement(LocalCell(locals, ip->slot), Get<int32_t>(top));
    if (element == nullptr) goto op_handler;
    top = PushCopy(top + 4, *element);
    NEXT(1);
}

op_pop_var: {
    RValue* cell = StoreCell(locals, ip);
    RValue value;
    int bytes = 16;
    switch (ip->kind & ~FAST_GLOBAL_STORE) {
    case VM_VARIABLE: value = Get<RValue>(top); break;
    case VM_INT32:
        ValueMakeReal(value, Get<int32_t>(top));
        bytes = 4;
        break;
    default:
        ValueMakeReal(value, Get<double>(top));
        bytes = 8;
        break;
    }
    if (cell == nullptr || !Storable(value.kind)) goto op_handler;
    if (ip->kind & FAST_GLOBAL_STORE) {
        // A global keeps its attribute flags; its first store sets them.
        if (ValueKind(*cell) == VALUE_UNSET) goto op_handler;
        value.flags = cell->flags;
    }
    if (!MoveInto(cell, value)) goto op_handler;
    top += bytes;
    NEXT_UNGROWN(1);
}

op_pop_element: {
    const auto value = Get<RValue>(top + 4);
    if (!Storable(value.kind)) goto op_handler;
    RValue* cell = StoreCell(locals, ip);
    const int32_t index = Get<int32_t>(top);
    RValue* element = WritableElement(cell, index);
    // A local's array grows, or is made, for an element it lacks; a global's
    // array grows (a global made an array takes the handler, which sets its flags).
    if (element == nullptr && cell != nullptr && index >= 0 && GrowsInPlace(*cell, ip->kind & FAST_GLOBAL_STORE))
        element = ArrayElementToStore(*cell, index);
    if (element == nullptr || !StoreInto<false>(element, value)) goto op_handler;
    top += 20;
    NEXT_UNGROWN(1);
}

op_conv_real_bool: {
    const auto value = Get<RValue>(top);
    if (!IsReal(value)) goto op_handler;
    top += 12;
    Put(top, static_cast<int32_t>(value.val > 0.5));
    NEXT(1);
}

op_push_argument: {
    const RValue* argument = Argument(ip->slot);
    if (argument == nullptr) {
        top -= 16;
        Put(top, kUndefined);
        NEXT(1);
    }
    if (!Movable(argument->kind)) goto op_handler;
    top = PushCopy(top, *argument);
    NEXT(1);
}

op_pop_local:
    if (!MoveInto(LocalCell(locals, ip->slot), Get<RValue>(top))) goto op_handler;
    top += 16;
    NEXT_UNGROWN(1);

op_popz_value: {
    auto value = Get<RValue>(top);
    ValueRelease(value);
    top += 16;
    NEXT(1);
}

op_conv_int_real: {
    const auto value = Get<int32_t>(top);
    top = PushReal(top + 4, value);
    NEXT(1);
}

op_conv_real_int: {
    const auto value = Get<RValue>(top);
    if (!IsReal(value)) goto op_handler;
    top += 12;
    Put(top, RealToInt32(value.val));
    NEXT(1);
}

op_int_binary: {
    const auto right = Get<int32_t>(top), left = Get<int32_t>(top + 4);
    top += 4;
    Put(top, ApplyInt(ip->kind, left, right));
    NEXT(1);
}

op_real_binary: {
    int bytes;
    if (!ReadRealPair(ip->word, top, x, y, bytes) || !Defined(ip->kind, y)) goto op_handler;
    top = PushReal(top + bytes, Apply(ip->kind, x, y));
    NEXT(1);
}

op_real_set: {
    int bytes;
    if (!ReadRealPair(ip->word, top, x, y, bytes)) goto op_handler;
    top += bytes - 4;
    Put(top, static_cast<int32_t>(VM_ComparesTrue(ip->kind, VM_EpsilonSign(x - y, epsilon))));
    NEXT(1);
}

op_branch:
    COUNT_BRANCH();
    ip = base + ip->target;
    DISPATCH_UNGROWN(); // the stack is as the last check found it

op_branch_true: {
    COUNT_BRANCH();
    const auto condition = Get<int32_t>(top);
    top += 4;
    if (condition != 0) ip = base + ip->target;
    else ++ip;
    DISPATCH_UNGROWN();
}

op_branch_false: {
    COUNT_BRANCH();
    const auto condition = Get<int32_t>(top);
    top += 4;
    if (condition == 0) ip = base + ip->target;
    else ++ip;
    DISPATCH_UNGROWN();
}

op_call_script: {
    // A call to a script with bytecode enters it here and goes on in its
    // code; the handler takes tracing runs, missing scripts and a stack that
    // must grow first.
    const CCode* code = ScriptOf(ip);
    if (code == nullptr || top < low) goto op_handler;
    state->currentInstruction = ip->at;
    const auto count = static_cast<int32_t>(ip->word & 0xFFFF);
    const auto returnCursor = static_cast<int32_t>(ip - base) + 1;
    const LoopLocals caller{locals, ops};
    KWObjectBase* own;
    if (VM_LIKELY(plainRun && !ProfilerOn)) {
        // Its own locals object, when it has one, reaches every slot its
        // records name (it has the slots the code names).
        top = EnterFrame<true>(code, count, top, state, nullptr, returnCursor, caller, own);
        locals = own != nullptr ? own->m_slots : VM_FrameStackLocals(top);
        ops = kOps;
    } else {
        if (g_vm.trace) goto op_handler;
        top = EnterFrame(code, count, top, state, nullptr, returnCursor, caller, own);
        LOAD_LOCALS();
    }
    base = state->buffer->decoded;
    ip = base + StartCursor(code);
    DISPATCH();
}

op_call_builtin: {
    const auto next = static_cast<int32_t>(ip - base) + 1;
    state->currentInstruction = ip->at;
    state->pc = ip[1].at;
    state->cursor = next;
    LEAVE_LOOP();
    top = VM_CallBuiltinInline(ip->slot, static_cast<int32_t>(ip->word & 0xFFFF), top, state);
    // A built-in that neither stopped nor threw nor moved the run goes on at
    // the next record (the spare end record when the call was the last). In
    // a plain run no built-in makes or changes the routine's locals object.
    if (VM_LIKELY(!(g_vm.unwind.active | state->stopped) && state->cursor == next &&
                  state->buffer->decoded == base)) {
        REENTER_LOOP();
        if (!plainRun) LOAD_LOCALS();
        NEXT(1);
    }
    RESUME();
}

op_ret_value:
    if (state->callDepth == 0) goto op_handler;
    returned = Get<RValue>(top);
    goto return_value;

// The running call ends with `returned` (its arguments and locals are
// released) and the caller goes on at the record after its call.
return_value: {
    int32_t returnCursor = 0;
    LoopLocals caller;
    const bool plain = plainRun && !ProfilerOn;
    top = plain ? LeaveFrame<true>(state, returnCursor, caller) : LeaveFrame(state, returnCursor, caller);
    if (VM_UNLIKELY(state->stopped)) { // a released value's end stopped the run
        top = VMSlot::Push(top, returned);
        state->cursor = returnCursor; // the call has returned its result
        goto end_of_code;
    }
    base = state->buffer->decoded;
    ip = base + returnCursor;
    if (VM_LIKELY(plain && caller.ops != nullptr)) {
        // Nothing but the caller's own code reaches its locals object: its
        // slots are where they were at the call.
        locals = caller.slots;
        ops = caller.ops;
    } else {
        LOAD_LOCALS();
    }
    // The result is mostly stored at once: it goes straight into the local.
    if (ip->op == FAST_POP_LOCAL && ops == kOps && MoveInto(LocalCell(locals, ip->slot), returned)) NEXT_UNGROWN(1);
    top = VMSlot::Push(top, returned);
    DISPATCH();
}

op_real_binary_store: {
    RValue* stored = LocalCell(locals, ip->target);
    int bytes;
    if (!Movable(stored->kind) || !ReadRealPair(ip->word, top, x, y, bytes) ||
        !Defined(ip->kind, y)) {
        if (ip->kind == FAST_ADD && VM_SecondType(ip->word) == VM_VARIABLE) {
            if (uint8_t* appended = AppendInPlace(stored, *ip, top)) {
                top = appended;
                NEXT_UNGROWN(2);
            }
        }
        PLAIN();
    }
    top += bytes;
    StoreReal(*stored, Apply(ip->kind, x, y));
    NEXT_UNGROWN(2);
}

op_append_store: {
    uint8_t* appended = AppendInPlace(LocalCell(locals, ip->target), *ip, top);
    if (appended == nullptr) PLAIN();
    top = appended;
    NEXT_UNGROWN(2);
}

op_local_int: {
    const RValue* cell = LocalCell(locals, ip->slot);
    if (!IsReal(*cell)) PLAIN();
    top -= 4;
    Put(top, RealToInt32(cell->val));
    NEXT(2);
}

op_int_const_binary:
    Put(top, ApplyInt(ip->kind, Get<int32_t>(top), static_cast<int32_t>(ip->constant.bits)));
    NEXT(2);

op_push_two:
    if (uint8_t* pushed = PushTwo(locals, ip, top)) top = pushed;
    else PLAIN();
    NEXT(2);

op_real_binary_return: {
    int bytes;
    if (state->callDepth == 0 || !ReadRealPair(ip->word, top, x, y, bytes) || !Defined(ip->kind, y)) PLAIN();
    ValueMakeReal(returned, Apply(ip->kind, x, y));
    goto return_value;
}

op_argument_return: {
    if (state->callDepth == 0) PLAIN();
    const RValue* argument = PushedValue(locals, *ip);
    if (argument == nullptr) PLAIN();
    // The copy is taken before the frame's arguments are released.
    returned = *argument;
    if (ip->plain == FAST_PUSH_LOCAL && VM_FRAME_GET(state->framePointer, stackLocals) > 0) {
        // A local on the stack ends with the call: its value moves out, as a
        // copy and the local's release would leave it.
        auto* cell = const_cast<RValue*>(argument);
        if (ValueKind(returned) == VALUE_ARRAY && returned.pArray != nullptr && returned.pArray->owner == cell)
            returned.pArray->owner = nullptr;
        cell->kind = VALUE_UNSET;
    } else {
        AddReference(returned);
    }
    goto return_value;
}

op_push_call: {
    const RValue* value = PushedValue(locals, *ip);
    if (value == nullptr) PLAIN();
    top = PushCopy(top, *value);
    NEXT_CALL(1);
}

// The two pushes' operation and comparison for each pair of shapes.
#define TWO_SHAPED(pair, left, right)                                        \
    op_two_operate_##pair:                                                   \
    if (!ShapedReals<left, right>(locals, ip, x, y)) goto two_by_handler;    \
    goto two_operate;                                                        \
    op_two_compare_branch_##pair:                                            \
    if (!ShapedReals<left, right>(locals, ip, x, y)) goto two_by_handler;    \
    goto two_compare_branch;
    TWO_SHAPED(ll, SHAPE_LOCAL, SHAPE_LOCAL)
    TWO_SHAPED(la, SHAPE_LOCAL, SHAPE_ARGUMENT)
    TWO_SHAPED(lk, SHAPE_LOCAL, SHAPE_CONSTANT)
    TWO_SHAPED(al, SHAPE_ARGUMENT, SHAPE_LOCAL)
    TWO_SHAPED(aa, SHAPE_ARGUMENT, SHAPE_ARGUMENT)
    TWO_SHAPED(ak, SHAPE_ARGUMENT, SHAPE_CONSTANT)
    TWO_SHAPED(kl, SHAPE_CONSTANT, SHAPE_LOCAL)
    TWO_SHAPED(ka, SHAPE_CONSTANT, SHAPE_ARGUMENT)
#undef TWO_SHAPED

// Shaped pushes of values that are no reals (strings, arrays, undefined,
// mostly): the pushes run here, the run's operation or comparison (its third
// record) goes to its handler, and the records after it run on their own.
two_by_handler:
    if (!ShapedPushable(locals, ip[0]) || !ShapedPushable(locals, ip[1])) PLAIN();
    top = PushShaped(locals, ip[0], top);
    top = PushShaped(locals, ip[1], top);
    ip += 2;
    goto op_handler;

op_two_operate:
    if (!PushedReal(locals, ip[0], x) || !PushedReal(locals, ip[1], y)) PLAIN();
two_operate: {
    if (!Defined(ip[2].kind, y)) PLAIN();
    const double result = Apply(ip[2].kind, x, y);
    if (ip->count == 4) {
        RValue* stored = LocalCell(locals, ip->target);
        if (VM_LIKELY(IsReal(*stored))) {
            ValueMakeReal(*stored, result);
        } else {
            if (!Movable(stored->kind)) PLAIN();
            StoreReal(*stored, result);
        }
        NEXT_UNGROWN(4);
    }
    if (ip->kind == FAST_CHAINED) {
        // The operation after the run takes the result as its right operand;
        // its record runs alone for a left one that is no real.
        int bytes;
        if (StackReal(top, VM_SecondType(ip[3].word), x, bytes) && Defined(ip[3].kind, result)) {
            top = PushReal(top + bytes, Apply(ip[3].kind, x, result));
            NEXT(4);
        }
    }
    x = result;
    PUSH_RESULT(3);
}

// A branch back to a loop's test runs the test (the record it branches to)
// as well, and counts both branches at once; a count that drains the
// messages at either goes the branch's own way, and a local or an argument
// that holds no real to the test's own record.
#define BRANCH_TEST(pair, left, right)                                       \
    op_branch_test_##pair:                                                   \
    if (VM_UNLIKELY(((branches + 2) & 0xFFE) == 0)) goto op_branch;          \
    ip = base + ip->target;                                                  \
    if (!ShapedReals<left, right>(locals, ip, x, y)) {                       \
        ++branches;                                                          \
        DISPATCH_UNGROWN();                                                  \
    }                                                                        \
    branches += 2;                                                           \
    goto two_compare_branch_counted;
    BRANCH_TEST(ll, SHAPE_LOCAL, SHAPE_LOCAL)
    BRANCH_TEST(la, SHAPE_LOCAL, SHAPE_ARGUMENT)
    BRANCH_TEST(lk, SHAPE_LOCAL, SHAPE_CONSTANT)
#undef BRANCH_TEST

op_push_operate_l:
    if (!LocalReal(locals, *ip, y)) PLAIN();
    goto push_operate;

op_push_operate_a:
    if (!ShapedReal<SHAPE_ARGUMENT>(locals, *ip, *ip, y)) PLAIN();
    goto push_operate;

op_push_operate_k:
    y = PushedConstant(*ip);
    goto push_operate;

op_push_operate:
    if (!PushedReal(locals, ip[0], y)) PLAIN();
push_operate: {
    int bytes;
    if (!StackReal(top, VM_SecondType(ip[1].word), x, bytes) || !Defined(ip[1].kind, y)) PLAIN();
    const double result = Apply(ip[1].kind, x, y);
    if (ip->count == 3) {
        RValue* stored = LocalCell(locals, ip->target);
        if (!Movable(stored->kind)) PLAIN();
        StoreReal(*stored, result);
        top += bytes;
        NEXT_UNGROWN(3);
    }
    top += bytes;
    x = result;
    PUSH_RESULT(2);
}

// The run at ip (a push and its operation) whose value beneath the push is
// the result `x` of the run before it, not on the stack; `y` is the push's.
chained_operate: {
    const double result = Apply(ip[1].kind, x, y);
    if (ip->count == 3) {
        RValue* stored = LocalCell(locals, ip->target);
        if (VM_LIKELY(IsReal(*stored))) {
            ValueMakeReal(*stored, result);
        } else if (Movable(stored->kind)) {
            StoreReal(*stored, result);
        } else {
            // The run on its own, with its left operand on the stack.
            top = PushReal(top, x);
            DISPATCH();
        }
        NEXT_UNGROWN(3);
    }
    x = result;
    PUSH_RESULT(2);
}

// The same for a push compared with `x` and a branch.
chained_compare:
    COUNT_BRANCH();
    ip = VM_BranchTaken(ip->kind, VM_EpsilonSign(x - y, epsilon)) ? base + ip->target : ip + 3;
    DISPATCH_UNGROWN();

op_two_compare_branch:
    // The branch's target from its own record (a global's push, first, keeps
    // its cell in the run's `target`).
    if (!PushedReal(locals, ip[0], x) || !PushedReal(locals, ip[1], y)) PLAIN();
    COUNT_BRANCH();
    ip = VM_BranchTaken(ip->kind, VM_EpsilonSign(x - y, epsilon)) ? base + ip[3].target : ip + 4;
    DISPATCH_UNGROWN();
two_compare_branch:
    COUNT_BRANCH();
two_compare_branch_counted:
    ip = VM_BranchTaken(ip->kind, VM_EpsilonSign(x - y, epsilon)) ? base + ip->target : ip + 4;
    DISPATCH_UNGROWN();

op_push_compare_branch_l:
    if (!LocalReal(locals, *ip, y)) PLAIN();
    goto push_compare_branch;

op_push_compare_branch_a:
    if (!ShapedReal<SHAPE_ARGUMENT>(locals, *ip, *ip, y)) PLAIN();
    goto push_compare_branch;

op_push_compare_branch_k:
    y = PushedConstant(*ip);
    goto push_compare_branch;

op_push_compare_branch:
    if (!PushedReal(locals, ip[0], y)) PLAIN();
push_compare_branch: {
    int bytes;
    if (!StackReal(top, VM_SecondType(ip[1].word), x, bytes)) PLAIN();
    top += bytes;
    COUNT_BRANCH();
    ip = VM_BranchTaken(ip->kind, VM_EpsilonSign(x - y, epsilon)) ? base + ip->target : ip + 3;
    DISPATCH_UNGROWN();
}

op_set_branch: {
    // The comparison's own record, then the branch's.
    int bytes;
    if (!ReadRealPair(ip->word, top, x, y, bytes)) PLAIN();
    top += bytes;
    COUNT_BRANCH();
    const bool taken = VM_ComparesTrue(ip->kind, VM_EpsilonSign(x - y, epsilon)) == (ip[1].plain == FAST_BRANCH_TRUE);
    ip = taken ? base + ip[1].target : ip + 2;
    DISPATCH_UNGROWN();
}

op_push_real:
    top = PushReal(top, PushedConstant(*ip));
    NEXT(2);

op_index_read: {
    // The index (ip[0], converted), the element's read (the run's last record).
    int popped;
    const RValue* element = RunElement(locals, ip, ip + ip->count - 1, top, popped);
    if (element == nullptr) PLAIN();
    top = PushCopy(top + popped, *element);
    NEXT(ip->count);
}

op_index_read_store: {
    // The same, and the element stored into the local of the run's last record.
    int popped;
    VMInstruction* store = ip + ip->count - 1;
    const RValue* element = RunElement(locals, ip, store - 1, top, popped);
    if (element == nullptr) PLAIN();
    RValue* cell = LocalCell(locals, store->slot);
    if (!Movable(cell->kind)) PLAIN();
    AddReference(*element);
    MoveInto(cell, *element);
    top += popped;
    NEXT_UNGROWN(ip->count);
}

op_index_operate: {
    // The same, the element the right operand of the operation (the run's
    // last record) on the value beneath the index.
    int popped, bytes;
    VMInstruction* operation = ip + ip->count - 1;
    const RValue* element = RunElement(locals, ip, operation - 1, top, popped);
    if (element == nullptr || !IsReal(*element)) PLAIN();
    y = element->val;
    if (!StackReal(top + popped, VM_SecondType(operation->word), x, bytes) || !Defined(operation->kind, y)) PLAIN();
    top = PushReal(top + popped + bytes, Apply(operation->kind, x, y));
    NEXT(ip->count);
}

op_index_branch: {
    // The same, the element taken as a bool, and the branch (the run's last record).
    int popped;
    VMInstruction* branch = ip + ip->count - 1;
    const RValue* element = RunElement(locals, ip, branch - 2, top, popped);
    if (element == nullptr || !IsReal(*element)) PLAIN();
    top += popped;
    COUNT_BRANCH();
    const bool taken = (element->val > 0.5) == (branch->plain == FAST_BRANCH_TRUE);
    ip = taken ? base + branch->target : branch + 1;
    DISPATCH_UNGROWN();
}

op_real_index_store: {
    // The constant (ip[0]), then the index (ip[2]) and the store as an
    // indexed store run does them.
    int32_t index;
    int popped;
    if (!RunIndex(locals, ip[2], top, index, popped)) PLAIN();
    RValue* element = WritableElement(StoreCell(locals, ip + ip->count - 1), index);
    RValue value;
    ValueMakeReal(value, PushedConstant(*ip));
    if (element == nullptr || !StoreInto<false>(element, value)) PLAIN();
    NEXT_UNGROWN(ip->count);
}

op_index_store: {
    // The index (ip[0], converted), the element's store (the run's last record).
    int32_t index;
    int popped;
    if (!RunIndex(locals, *ip, top, index, popped)) PLAIN();
    const auto value = Get<RValue>(top + popped);
    if (!Storable(value.kind)) PLAIN();
    RValue* element = WritableElement(StoreCell(locals, ip + ip->count - 1), index);
    if (element == nullptr || !StoreInto<false>(element, value)) PLAIN();
    top += popped + 16;
    NEXT_UNGROWN(ip->count);
}

op_index_copy: {
    // The read run (its index from ip[0], the access before the store run),
    // then the store run: its index from a variable or a constant, the store
    // its last record.
    int popped, storePopped;
    int32_t index;
    // A variable's index takes two records (the push, the conversion), any other one.
    VMInstruction* access = ip + (ip->plain == FAST_PUSH_LOCAL || ip->plain == FAST_PUSH_GLOBAL ? 2 : 1);
    const RValue* element = RunElement(locals, ip, access, top, popped);
    if (element == nullptr || !StoredCopy(*element)) PLAIN();
    if (!RunIndex(locals, access[1], top + popped, index, storePopped)) PLAIN();
    RValue* target = WritableElement(StoreCell(locals, ip + ip->count - 1), index);
    if (target == nullptr || !StoreInto<true>(target, *element)) PLAIN();
    top += popped;
    NEXT_UNGROWN(ip->count);
}

op_value_index_store: {
    // The push (ip[0]), then the store run's index (ip[1]) and store.
    int32_t index;
    int popped;
    const RValue* value = PushSource(locals, *ip);
    if (!StoredCopy(*value)) PLAIN();
    if (!RunIndex(locals, ip[1], top, index, popped)) PLAIN();
    RValue* target = WritableElement(StoreCell(locals, ip + ip->count - 1), index);
    if (target == nullptr || !StoreInto<true>(target, *value)) PLAIN();
    NEXT_UNGROWN(ip->count);
}

// The runs of locals' indices and arrays, their records at fixed places:
// the index's push (its conversion after it), the access.
op_index_read_store_l: {
    int32_t index;
    if (!LocalIndex(locals, ip[0], index)) PLAIN();
    const RValue* element = ReadableElement(LocalCell(locals, ip[2].slot), index);
    if (element == nullptr) PLAIN();
    RValue* cell = LocalCell(locals, ip[3].slot);
    if (!Movable(cell->kind)) PLAIN();
    AddReference(*element);
    MoveInto(cell, *element);
    NEXT_UNGROWN(4);
}

op_index_copy_l: {
    int32_t from, to;
    if (!LocalIndex(locals, ip[0], from) || !LocalIndex(locals, ip[3], to)) PLAIN();
    const RValue* element = ReadableElement(LocalCell(locals, ip[2].slot), from);
    if (element == nullptr || !StoredCopy(*element)) PLAIN();
    RValue* target = WritableElement(LocalCell(locals, ip[5].slot), to);
    if (target == nullptr || !StoreInto<true>(target, *element)) PLAIN();
    NEXT_UNGROWN(6);
}

// A local's array at a local's index (L) or a constant's (K), or a global's
// array at a local's index (G): the element read, stored over, or the right
// operand of the value on the stack.
#define FIXED_INDEX_RUNS(form, constant, global)                                                               \
    op_index_read_##form: {                                                                            \
        constexpr int access = constant ? 1 : 2;                                                       \
        int32_t index;                                                                                 \
        if (!FixedIndex<constant>(locals, ip[0], index)) PLAIN();                                      \
        const RValue* element = ReadableElement(ArrayCell<global>(locals, ip[access]), index);           \
        if (element == nullptr) PLAIN();                                                               \
        top = PushCopy(top, *element);                                                                 \
        NEXT(access + 1);                                                                              \
    }                                                                                                  \
    op_index_store_##form: {                                                                           \
        constexpr int access = constant ? 1 : 2;                                                       \
        int32_t index;                                                                                 \
        if (!FixedIndex<constant>(locals, ip[0], index)) PLAIN();                                      \
        const auto value = Get<RValue>(top);                                                           \
        if (!Storable(value.kind)) PLAIN();                                                            \
        RValue* element = WritableElement(ArrayCell<global>(locals, ip[access]), index);                 \
        if (element == nullptr || !StoreInto<false>(element, value)) PLAIN();                          \
        top += 16;                                                                                     \
        NEXT_UNGROWN(access + 1);                                                                      \
    }                                                                                                  \
    op_index_operate_##form: {                                                                         \
        constexpr int access = constant ? 1 : 2;                                                       \
        int32_t index;                                                                                 \
        int bytes;                                                                                     \
        if (!FixedIndex<constant>(locals, ip[0], index)) PLAIN();                                      \
        const RValue* element = ReadableElement(ArrayCell<global>(locals, ip[access]), index);           \
        if (element == nullptr || !IsReal(*element)) PLAIN();                                          \
        y = element->val;                                                                              \
        const VMInstruction& operation = ip[access + 1];                                               \
        if (!StackReal(top, VM_SecondType(operation.word), x, bytes) || !Defined(operation.kind, y))   \
            PLAIN();                                                                                   \
        top = PushReal(top + bytes, Apply(operation.kind, x, y));                                      \
        NEXT(access + 2);                                                                              \
    }
    FIXED_INDEX_RUNS(l, false, false)
    FIXED_INDEX_RUNS(k, true, false)
    FIXED_INDEX_RUNS(g, false, true)
#undef FIXED_INDEX_RUNS

op_value_index_store_l: {
    // The value's push (of a local or an argument) first.
    int32_t index;
    const RValue* value = PushSource(locals, *ip);
    if (!StoredCopy(*value) || !LocalIndex(locals, ip[1], index)) PLAIN();
    RValue* target = WritableElement(LocalCell(locals, ip[3].slot), index);
    if (target == nullptr || !StoreInto<true>(target, *value)) PLAIN();
    NEXT_UNGROWN(4);
}

op_constant_store: {
    // The constant's record, then the store's (a local's: its kind has no global bit).
    RValue value;
    ValueMakeReal(value, PushedConstant(*ip));
    if (!MoveInto(LocalCell(locals, ip[1].slot), value)) PLAIN();
    NEXT_UNGROWN(2);
}

op_copy_store: {
    const RValue* value = PushedValue(locals, *ip);
    RValue* cell = LocalCell(locals, ip[1].slot);
    if (value == nullptr || !Movable(cell->kind)) PLAIN();
    const RValue copy = *value;
    AddReference(copy);
    MoveInto(cell, copy);
    NEXT_UNGROWN(2);
}

op_bool_branch: {
    const auto value = Get<RValue>(top);
    if (!IsReal(value)) PLAIN();
    top += 16;
    COUNT_BRANCH();
    const bool taken = (value.val > 0.5) == (ip[1].plain == FAST_BRANCH_TRUE);
    ip = taken ? base + ip[1].target : ip + 2;
    DISPATCH_UNGROWN();
}

#undef COUNT_BRANCH
#undef LEAVE_LOOP
#undef REENTER_LOOP
#undef LOAD_LOCALS
#undef DISPATCH
#undef DISPATCH_UNGROWN
#undef NEXT
#undef NEXT_UNGROWN
#undef NEXT_CALL
#undef PUSH_RESULT
#undef RESUME
#undef PLAIN

finish:
    FinishRun(state, top, result);
}

void FinishRun(VMState* state, uint8_t* top, RValue* result)
{
    if (VM_UNLIKELY(state->stopped)) {
        // Every routine of the run gives up what it holds on the stack, as
        // its return would have.
        for (;;) {
            ReleaseStoppedValues(state, top);
            if (state->callDepth == 0) break;
            top = PopFrame(state);
        }
    }
    if (result != nullptr && !state->stopped && state->returnedValue) {
        ValueFree(*result);
        *result = Get<RValue>(top);
    }
}

} // namespace VM
