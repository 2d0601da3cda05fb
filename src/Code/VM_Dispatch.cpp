// The fast dispatch loop and the script frames. The loop walks the decoded
// records (VM_Decode.h) with a computed jump per record and the stack top kept
// in a register. The common cases run inline; anything else, and every case a
// fast path was not made for, goes to the instruction's handler with pc,
// cursor and the current instruction in step, exactly as the handler array is
// walked.
#include "Base/Console.h"
#include "Code/Code_Compiled.h"
#include "Code/Code_Main.h"
#include "Code/Code_Object.h"
#include "Code/VM_Decode.h"
#include "Code/VM_Exec.h"
#include "Code/VM_Handlers.h"
#include "Code/VM_Operand.h"
#include "Code/VM_Stack.h"
#include "Option/Option_Header.h"

#include <algorithm>
#include <cstddef>

using VMSlot::Get;
using VMSlot::Put;

namespace {

#define VM_LIKELY(x) __builtin_expect(!!(x), 1)
#define VM_UNLIKELY(x) __builtin_expect(!!(x), 0)

// Local slot `slot` of the running routine (made on first use); null when
// the locals object lacks it or keeps no dense slots.
inline RValue* LocalCell(VMState* state, int32_t slot)
{
    KWObjectBase* locals = state->locals != nullptr ? state->locals : VM_Locals(state);
    if (locals == nullptr || locals->m_slots == nullptr || slot >= locals->m_slotCount) return nullptr;
    return locals->m_slots + slot;
}

// The global slot a record names (a sparse slot is made when missing, as
// every access does; its cell is kept in the record for the global object's
// life); null when the globals live in named properties.
inline RValue* GlobalCell(VMInstruction* in)
{
    KWObjectBase* global = g_globalObject;
    if (global == nullptr || global->m_properties != nullptr) return nullptr;
    if (global->m_slots != nullptr) return in->slot < global->m_slotCount ? global->m_slots + in->slot : nullptr;
    if (in->constant.pointer != nullptr && in->target == g_vm.globalsGeneration)
        return static_cast<RValue*>(const_cast<void*>(in->constant.pointer));
    RValue* cell = global->GetSlot(in->slot);
    in->constant.pointer = cell;
    in->target = g_vm.globalsGeneration;
    return cell;
}

// Values the fast paths move and copy as the handlers would: numbers, bools,
// undefined, strings (one reference more per copy). Arrays keep their owner
// rules and pointers their ownership in the handlers.
inline bool Movable(uint32_t kindWord)
{
    return !ValueNeedsRelease(kindWord) || (kindWord & VALUE_KIND_MASK) == VALUE_STRING;
}

// A variable the fast paths may copy: set and movable.
inline bool Copyable(const RValue& v)
{
    return ValueKind(v) != VALUE_UNSET && Movable(v.kind);
}

inline uint8_t* PushCopy(uint8_t* top, const RValue& v)
{
    if (ValueKind(v) == VALUE_STRING && v.pString != nullptr) ++v.pString->refCount;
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

inline double Apply(uint8_t op, double x, double y)
{
    switch (op) {
    case FAST_ADD: return x + y;
    case FAST_SUB: return x - y;
    case FAST_MUL: return x * y;
    default: return x / y;
    }
}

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

// The argument's value when the running call has it, else undefined.
inline const RValue* Argument(int32_t n)
{
    return n < g_argumentCount ? g_argumentBase + n : nullptr;
}

// What a record whose first instruction pushes a local or an argument reads:
// the cell, or null when the local lacks one or the call the argument.
inline const RValue* Source(VMState* state, const VMInstruction& in)
{
    return in.plain == FAST_PUSH_LOCAL ? LocalCell(state, in.slot) : Argument(in.slot);
}

// The value such a push copies when the fast path may copy it (`undefined`
// stands for an argument the call lacks).
inline const RValue* PushedValue(VMState* state, const VMInstruction& in, const RValue& undefined)
{
    const RValue* value = Source(state, in);
    if (value == nullptr && in.plain == FAST_PUSH_ARGUMENT) return &undefined;
    return value != nullptr && Copyable(*value) ? value : nullptr;
}

// The code unit of a script call, cached in the record for the script
// table's generation.
inline const CCode* ScriptOf(VMInstruction* in)
{
    if (in->constant.pointer != nullptr && in->target == g_vm.scriptGeneration)
        return static_cast<const CCode*>(in->constant.pointer);
    const CCode* code = g_vmHooks.scriptCode != nullptr ? g_vmHooks.scriptCode(in->slot) : nullptr;
    in->constant.pointer = code;
    in->target = g_vm.scriptGeneration;
    return code;
}

// `local = local + text` where the local's string has no holder but the
// local and the copy of it on the stack: the text goes onto the end of the
// local's record (grown geometrically) instead of into a new record. The
// record on the stack is the left operand of an add whose right one (on top)
// is a string slot or a value; false, with nothing changed, in any other case.
inline bool AppendInPlace(VMState* state, const VMInstruction& in, uint8_t*& top)
{
    const int rightType = VM_FirstType(in.word);
    if (rightType != VM_STRING && rightType != VM_VARIABLE) return false;
    const int rightSize = VM_SlotSize(rightType);
    const auto left = Get<RValue>(top + rightSize);
    if (ValueKind(left) != VALUE_STRING || left.pString == nullptr || left.pString->refCount != 2) return false;
    RValue* stored = LocalCell(state, in.target);
    if (stored == nullptr || ValueKind(*stored) != VALUE_STRING || stored->pString != left.pString) return false;
    RValue right;
    const StringRecord* text = nullptr;
    if (rightType == VM_STRING) {
        text = VM_StringPeek(Get<uint32_t>(top));
    } else {
        right = Get<RValue>(top);
        if (ValueKind(right) != VALUE_STRING) return false;
        text = right.pString;
    }
    const int32_t length = text != nullptr && text->text != nullptr ? text->length : 0;
    if (!StringRecordAppend(left.pString, length > 0 ? text->text : nullptr, length)) return false;
    if (rightType == VM_STRING) StringRecordRelease(VM_StringTake(Get<uint32_t>(top)));
    else ValueRelease(right);
    --left.pString->refCount; // the stack's copy is gone
    *stored = VM_StringValue(left.pString);
    top += rightSize + 16;
    return true;
}

} // namespace

namespace {

// One field of a call frame on the machine stack.
#define FRAME_PUT(frame, field, value) \
    VMSlot::Put<decltype(CallFrame::field)>((frame) + offsetof(CallFrame, field), (value))
#define FRAME_GET(frame, field) VMSlot::Get<decltype(CallFrame::field)>((frame) + offsetof(CallFrame, field))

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
        code = FRAME_GET(frame, callerCode);
        const VMBuffer* buffer = code->m_bytecode;
        position = buffer->decoded[buffer->offsetMap[FRAME_GET(frame, returnPc) / 4] - 1].at;
        frame = state->StackEnd() - FRAME_GET(frame, callerFramePosition);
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
    state->bytes = buffer->code;
    state->size = buffer->size;
    state->handlers = buffer->handlers;
    state->offsetMap = buffer->offsetMap;
    state->decoded = buffer->decoded;
}

void VM::ReleaseLocals(VMState* state)
{
    if (!state->localsSupplied && state->locals != nullptr) KWObjectBase_Free(state->locals);
    state->locals = nullptr;
    state->localsToMake = 0;
}

// A routine's own locals: the supplied object, or one of `count` slots made
// on first use (at once while the object runtime is on, whose closures and
// arguments object live in it).
void VM::EnterLocals(VMState* state, KWObjectBase* supplied, int32_t count)
{
    state->localsSupplied = supplied != nullptr;
    state->locals = supplied;
    state->localsToMake = supplied != nullptr ? 0 : count;
    if (supplied == nullptr && g_ScriptObjectsOn) VM_Locals(state);
}

namespace {

[[gnu::always_inline]] inline uint8_t* PushScriptFrame(const CCode* script, int32_t argumentCount, uint8_t* top, VMState* state,
                                                   KWObjectBase* locals)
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
    // The arguments lie on top, the first one at the top itself.
    if (top - state->stack < VM_STACK_LOW_WATER) {
        top = VM::Enlarge(top, state);
        if (state->stopped) return top;
    }
    const uint8_t* argumentsAt = top;

    // The frame is written field by field where it lies: building it aside
    // and copying it whole stalls on the partly written copy.
    top -= sizeof(CallFrame);
    FRAME_PUT(top, returnPc, state->pc);
    FRAME_PUT(top, callerArgumentCount, g_argumentCount);
    FRAME_PUT(top, callerFramePosition, int64_t(state->StackEnd() - state->framePointer));
    FRAME_PUT(top, callerArgumentPosition, int64_t(state->StackEnd() - reinterpret_cast<uint8_t*>(g_argumentBase)));
    FRAME_PUT(top, callerSelf, state->self);
    FRAME_PUT(top, callerOther, state->other);
    FRAME_PUT(top, callerCode, state->code);
    FRAME_PUT(top, callerLocals, state->locals);
    FRAME_PUT(top, callerLocalsSupplied, state->localsSupplied);
    FRAME_PUT(top, callerLocalsToMake, state->localsToMake);

    if (script != state->code) VM::EnterCode(state, script); // a recursive call keeps its tables
    state->pc = script->m_startOffset;
    state->framePointer = top;
    state->cursor = state->offsetMap[static_cast<uint32_t>(state->pc) / 4];
    g_argumentBase = reinterpret_cast<RValue*>(const_cast<uint8_t*>(argumentsAt));
    g_argumentCount = argumentCount;
    // The frame is complete before the locals may allocate (the allocation
    // log reads the trace).
    ++state->callDepth;
    VM::EnterLocals(state, locals, std::max(g_vm.localsCount, script->m_localsCount));
    return top;
}

[[gnu::always_inline]] inline uint8_t* PopScriptFrame(VMState* state)
{
    --state->callDepth;
    const uint8_t* frame = state->framePointer;
    uint8_t* past = state->framePointer + sizeof(CallFrame);
    const auto* callerCode = FRAME_GET(frame, callerCode);
    if (callerCode == nullptr) return past;
    if (state->trace.Depth() > state->callDepth + 1) VM::PopTrace(state); // its entry was written
    VM::ReleaseLocals(state);
    state->self = FRAME_GET(frame, callerSelf);
    state->other = FRAME_GET(frame, callerOther);
    state->pc = FRAME_GET(frame, returnPc);
    if (callerCode != state->code) VM::EnterCode(state, callerCode);
    state->framePointer = state->StackEnd() - FRAME_GET(frame, callerFramePosition);
    state->locals = FRAME_GET(frame, callerLocals);
    state->localsSupplied = FRAME_GET(frame, callerLocalsSupplied);
    state->localsToMake = FRAME_GET(frame, callerLocalsToMake);
    state->cursor = state->offsetMap[static_cast<uint32_t>(state->pc) / 4];
    // The arguments' slots are given up with the frame: only what they hold is released.
    for (int32_t i = 0; i < g_argumentCount; ++i) {
        if (ValueNeedsRelease(Get<uint32_t>(past + 16 * i + 12))) VMSlot::FreeValueAt(past + 16 * i);
    }
    past += 16 * static_cast<ptrdiff_t>(g_argumentCount);
    g_argumentBase = reinterpret_cast<RValue*>(state->StackEnd() - FRAME_GET(frame, callerArgumentPosition));
    g_argumentCount = FRAME_GET(frame, callerArgumentCount);
    return past;
}

} // namespace

namespace VM {

uint8_t* CallScript(const CCode* script, int32_t argumentCount, uint8_t* top, VMState* state, KWObjectBase* locals)
{
    return PushScriptFrame(script, argumentCount, top, state, locals);
}

uint8_t* PopFrame(VMState* state)
{
    return PopScriptFrame(state);
}

void ExecFast(VMState* state, RValue* result)
{
    static void* const kOps[FAST_OP_COUNT] = {
        &&op_handler,          &&op_end,          &&op_push8,         &&op_push4,
        &&op_push_local,       &&op_push_global,  &&op_push_global_at, &&op_push_argument,
        &&op_pop_local,        &&op_popz_value,   &&op_conv_int_real, &&op_conv_real_int,
        &&op_int_binary,       &&op_real_binary,  &&op_real_set,      &&op_branch,
        &&op_branch_true,      &&op_branch_false, &&op_call_script,   &&op_call_builtin,
        &&op_ret_value,        &&op_source_const_binary, &&op_source_const_branch, &&op_local_const_store,
        &&op_real_binary_store, &&op_local_int,   &&op_int_const_binary, &&op_push_two,
        &&op_real_binary_return, &&op_argument_return, &&op_append_store, &&op_local_index2,
    };

    uint8_t* top = state->framePointer;
    VMInstruction* base = state->decoded;
    VMInstruction* ip = base + state->offsetMap[state->pc / 4];
    uint8_t* low = state->stack + VM_STACK_LOW_WATER;

// Next record; the stack grows first when it runs low.
#define DISPATCH()                                    \
    do {                                              \
        if (VM_UNLIKELY(top < low)) goto grow;        \
        goto* kOps[ip->op];                           \
    } while (0)
#define NEXT(n)       \
    do {              \
        ip += (n);    \
        DISPATCH();   \
    } while (0)
// After a routine that may have changed the running code or stopped the run.
#define RESUME()                                                          \
    do {                                                                  \
        if (state->stopped || state->pc >= state->size) goto end_of_code; \
        base = state->decoded;                                            \
        ip = base + state->cursor;                                        \
        low = state->stack + VM_STACK_LOW_WATER;                          \
        DISPATCH();                                                       \
    } while (0)
// A fused record that cannot run its case runs its first instruction alone.
#define PLAIN() goto* kOps[ip->plain]

    DISPATCH();

grow:
    top = GrowStack(top, state);
    low = state->stack + VM_STACK_LOW_WATER;
    if (state->stopped) goto end_of_code;
    goto* kOps[ip->op];

op_handler: {
    const auto index = static_cast<int32_t>(ip - base);
    state->currentInstruction = ip->at;
    state->pc = ip[1].at; // records run one per instruction
    state->cursor = index + 1;
    top = state->handlers[index](ip->word, top, state->bytes + ip->at + 4, state);
    RESUME();
}

op_end:
    state->pc = state->size;
end_of_code:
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
    const RValue* cell = LocalCell(state, ip->slot);
    if (cell == nullptr || !Copyable(*cell)) goto op_handler;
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
    RValue* cell = GlobalCell(ip);
    if (cell == nullptr || ValueKind(*cell) != VALUE_ARRAY || cell->pArray == nullptr) goto op_handler;
    ArrayRecord* array = cell->pArray;
    const int32_t index = Get<int32_t>(top);
    const int32_t row = ArrayIndexRow(index), column = ArrayIndexColumn(index);
    if (row < 0 || row >= array->rowCount || column < 0 || column >= array->rows[row].length) goto op_handler;
    const RValue& element = array->rows[row].elements[column];
    if (!Copyable(element)) goto op_handler;
    if (array->owner == nullptr) array->owner = cell; // as every read of the array does
    top = PushCopy(top + 4, element);
    NEXT(1);
}

op_push_argument: {
    const RValue* argument = Argument(ip->slot);
    if (argument == nullptr) {
        RValue undefined;
        ValueMakeUndefined(undefined);
        top -= 16;
        Put(top, undefined);
        NEXT(1);
    }
    if (!Movable(argument->kind)) goto op_handler;
    top = PushCopy(top, *argument);
    NEXT(1);
}

op_pop_local: {
    RValue* cell = LocalCell(state, ip->slot);
    const auto value = Get<RValue>(top);
    if (cell == nullptr || !Movable(value.kind) || !Movable(cell->kind)) goto op_handler;
    RValue old = *cell;
    *cell = value;
    ValueRelease(old);
    top += 16;
    NEXT(1);
}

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
    const int rightType = VM_FirstType(ip->word), leftType = VM_SecondType(ip->word);
    const int rightSize = VM_SlotSize(rightType);
    double x, y;
    if (!VM_ReadRealFast(rightType, top, y) || !VM_ReadRealFast(leftType, top + rightSize, x)) goto op_handler;
    top = PushReal(top + rightSize + VM_SlotSize(leftType), Apply(ip->kind, x, y));
    NEXT(1);
}

op_real_set: {
    const int rightType = VM_FirstType(ip->word), leftType = VM_SecondType(ip->word);
    const int rightSize = VM_SlotSize(rightType);
    double x, y;
    if (!VM_ReadRealFast(rightType, top, y) || !VM_ReadRealFast(leftType, top + rightSize, x)) goto op_handler;
    top += rightSize + VM_SlotSize(leftType) - 4;
    Put(top, static_cast<int32_t>(VM_ComparesTrue(ip->kind, VM_EpsilonSign(x - y))));
    NEXT(1);
}

op_branch:
    VM_CountBranch();
    ip = base + ip->target;
    DISPATCH();

op_branch_true: {
    VM_CountBranch();
    const auto condition = Get<int32_t>(top);
    top += 4;
    if (condition != 0) ip = base + ip->target;
    else ++ip;
    DISPATCH();
}

op_branch_false: {
    VM_CountBranch();
    const auto condition = Get<int32_t>(top);
    top += 4;
    if (condition == 0) ip = base + ip->target;
    else ++ip;
    DISPATCH();
}

op_call_script: {
    const CCode* code = ScriptOf(ip);
    if (code == nullptr || code->m_bytecode == nullptr || g_vm.trace) goto op_handler;
    state->currentInstruction = ip->at;
    state->pc = ip[1].at;
    top = PushScriptFrame(code, static_cast<int32_t>(ip->word & 0xFFFF), top, state, nullptr);
    RESUME();
}

op_call_builtin:
    state->currentInstruction = ip->at;
    state->pc = ip[1].at;
    state->cursor = static_cast<int32_t>(ip - base) + 1;
    top = VM_CallBuiltin(ip->slot, static_cast<int32_t>(ip->word & 0xFFFF), top, state);
    RESUME();

op_ret_value: {
    if (state->callDepth == 0) goto op_handler;
    const auto value = Get<RValue>(top);
    top = PopScriptFrame(state);
    top -= 16;
    Put(top, value);
    RESUME();
}

op_source_const_binary: {
    const RValue* source = Source(state, *ip);
    if (source == nullptr || !IsReal(*source)) PLAIN();
    top = PushReal(top, Apply(ip->kind, source->val, ip->constant.real));
    NEXT(3);
}

op_source_const_branch: {
    const RValue* source = Source(state, *ip);
    if (source == nullptr || !IsReal(*source)) PLAIN();
    const bool taken = VM_BranchTaken(ip->kind, VM_EpsilonSign(source->val - ip->constant.real));
    VM_CountBranch();
    if (taken) ip = base + ip->target;
    else ip += 4;
    DISPATCH();
}

op_local_const_store: {
    const RValue* cell = LocalCell(state, ip->slot);
    RValue* stored = LocalCell(state, ip->target);
    if (cell == nullptr || !IsReal(*cell) || stored == nullptr || !Movable(stored->kind)) PLAIN();
    StoreReal(*stored, Apply(ip->kind, cell->val, ip->constant.real));
    NEXT(4);
}

op_real_binary_store: {
    const int rightType = VM_FirstType(ip->word), leftType = VM_SecondType(ip->word);
    const int rightSize = VM_SlotSize(rightType);
    RValue* stored = LocalCell(state, ip->target);
    double x, y;
    if (stored == nullptr || !Movable(stored->kind) || !VM_ReadRealFast(rightType, top, y) ||
        !VM_ReadRealFast(leftType, top + rightSize, x)) {
        if (ip->kind == FAST_ADD && leftType == VM_VARIABLE && AppendInPlace(state, *ip, top)) NEXT(2);
        PLAIN();
    }
    top += rightSize + VM_SlotSize(leftType);
    StoreReal(*stored, Apply(ip->kind, x, y));
    NEXT(2);
}

op_append_store:
    if (!AppendInPlace(state, *ip, top)) PLAIN();
    NEXT(2);

op_local_int: {
    const RValue* cell = LocalCell(state, ip->slot);
    if (cell == nullptr || !IsReal(*cell)) PLAIN();
    top -= 4;
    Put(top, RealToInt32(cell->val));
    NEXT(2);
}

op_local_index2: {
    const RValue* row = LocalCell(state, ip->slot);
    const RValue* column = LocalCell(state, ip->target);
    if (row == nullptr || column == nullptr || !IsReal(*row) || !IsReal(*column)) PLAIN();
    const int32_t rowStart = ApplyInt(FAST_MUL, RealToInt32(row->val), static_cast<int32_t>(ip->constant.bits));
    top -= 4;
    Put(top, ApplyInt(FAST_ADD, rowStart, RealToInt32(column->val)));
    NEXT(7);
}

op_int_const_binary:
    Put(top, ApplyInt(ip->kind, Get<int32_t>(top), static_cast<int32_t>(ip->constant.bits)));
    NEXT(2);

op_push_two: {
    RValue undefined;
    ValueMakeUndefined(undefined);
    const RValue* first = PushedValue(state, ip[0], undefined);
    const RValue* second = PushedValue(state, ip[1], undefined);
    if (first == nullptr || second == nullptr) PLAIN();
    top = PushCopy(top, *first);
    top = PushCopy(top, *second);
    NEXT(2);
}

op_real_binary_return: {
    if (state->callDepth == 0) PLAIN();
    const int rightType = VM_FirstType(ip->word), leftType = VM_SecondType(ip->word);
    const int rightSize = VM_SlotSize(rightType);
    double x, y;
    if (!VM_ReadRealFast(rightType, top, y) || !VM_ReadRealFast(leftType, top + rightSize, x)) PLAIN();
    const double value = Apply(ip->kind, x, y);
    top = PushReal(PopScriptFrame(state), value);
    RESUME();
}

op_argument_return: {
    if (state->callDepth == 0) PLAIN();
    RValue undefined;
    ValueMakeUndefined(undefined);
    const RValue* argument = PushedValue(state, *ip, undefined);
    if (argument == nullptr) PLAIN();
    // The copy is taken before the frame's arguments are released.
    RValue value = *argument;
    if (ValueKind(value) == VALUE_STRING && value.pString != nullptr) ++value.pString->refCount;
    top = PopScriptFrame(state) - 16;
    Put(top, value);
    RESUME();
}

#undef DISPATCH
#undef NEXT
#undef RESUME
#undef PLAIN

finish:
    while (state->stopped && state->callDepth > 0) PopFrame(state);
    if (result != nullptr && !state->stopped && state->returnedValue) {
        ValueFree(*result);
        *result = Get<RValue>(top);
    }
}

} // namespace VM
