// The fast dispatch loop. The loop walks the decoded records (VM_Decode.h)
// with a computed jump per record and the stack top kept in a register. The
// common cases run inline; anything else, and every case a fast path was not
// made for, goes to the instruction's handler with pc, cursor and the current
// instruction in step, exactly as the handler array is walked.
#include "Code/Code_Collector.h"
#include "Code/Code_Compiled.h"
#include "Code/Code_Main.h"
#include "Code/Code_Object.h"
#include "Code/VM_Builtin.h"
#include "Code/VM_Decode.h"
#include "Code/VM_Exec.h"
#include "Code/VM_FastAccess.h"
#include "Code/VM_Frames.h"
#include "Code/VM_FusedOperands.h"
#include "Code/VM_Handlers.h"
#include "Code/VM_Operand.h"
#include "Code/VM_Stack.h"

#include <cmath>
#include <cstdint>

using namespace VMFast;

namespace VM {

// Starts on a cache line: the loop's speed depends on where its hot paths
// fall within lines, and without this a change to any file linked before it
// shifts it by 16 or 32 bytes and moves every program's time by a few percent.
[[gnu::aligned(64)]] void ExecFast(VMState* state, RValue* result)
{
    static void* const kOps[FAST_OP_COUNT] = {
        &&op_handler,          &&op_end,          &&op_push8,         &&op_push4,
        &&op_push_local,       &&op_push_global,  &&op_push_global_at, &&op_push_argument,
        &&op_pop_local,        &&op_popz_value,   &&op_conv_int_real, &&op_conv_real_int,
        &&op_int_binary,       &&op_real_binary,  &&op_real_set,      &&op_branch,
        &&op_branch_true,      &&op_branch_false, &&op_call_script,   &&op_call_builtin,
        &&op_ret_value,        &&op_push_local_at, &&op_pop_var,      &&op_pop_element,
        &&op_conv_real_bool,   &&op_real_binary_store, &&op_int_const_binary,
        &&op_push_two,         &&op_real_binary_return, &&op_argument_return, &&op_append_store,
        &&op_push_call,        &&op_two_operate,  &&op_two_compare_branch,
        &&op_set_branch,       &&op_push_real,    &&op_index_read,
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
        &&op_index_copy_l, &&op_value_index_store_l,
        &&op_index_read_l, &&op_index_read_k, &&op_index_read_g, &&op_index_store_l, &&op_index_store_k,
        &&op_index_store_g, &&op_index_operate_l, &&op_index_operate_k, &&op_index_operate_g,
        &&op_push_self, &&op_push_self_at, &&op_const_value_operate, &&op_local_const_value_operate,
        &&op_index_read_s, &&op_index_store_s, &&op_index_operate_s, &&op_variable_const_value_operate,
        &&op_real_index_store_l, &&op_real_index_store_k, &&op_real_index_store_g, &&op_real_index_store_s,
        &&op_index_branch_l, &&op_index_branch_k, &&op_index_branch_g, &&op_index_branch_s,
        &&op_index_read_t, &&op_index_store_t, &&op_index_operate_t, &&op_real_index_store_t, &&op_index_branch_t,
        &&op_index_read_ag, &&op_index_store_ag, &&op_index_operate_ag, &&op_real_index_store_ag,
        &&op_index_branch_ag, &&op_index_read_store_ag, &&op_index_read_as, &&op_index_store_as,
        &&op_index_operate_as, &&op_real_index_store_as, &&op_index_branch_as, &&op_index_read_store_as,
        &&op_index_read_store_l, &&op_index_read_store_k, &&op_index_read_store_g, &&op_index_read_store_s,
        &&op_index_read_store_t, &&op_local_const_add, &&op_local_const_add_shaped,
    };
    // The table of a routine whose locals object does not reach every slot
    // its records name (one its caller supplied): the records that may touch
    // a local run through their handlers, which check.
    static void* kOpsChecked[FAST_OP_COUNT];
    if (VM_UNLIKELY(kOpsChecked[0] == nullptr))
        for (int op = 0; op < FAST_OP_COUNT; ++op) kOpsChecked[op] = VM_FastOpTouchesLocals(op) ? &&op_handler : kOps[op];

#ifdef VM_DISPATCH_SHIFT
    // A benchmark build moves the loop's code by this many bytes within its
    // cache lines (LW_DISPATCH_SHIFT in CMakeLists.txt).
#define VM_DISPATCH_SHIFT_TEXT(bytes) ".skip " #bytes ", 0x90"
#define VM_DISPATCH_SHIFT_BYTES(bytes) VM_DISPATCH_SHIFT_TEXT(bytes)
    asm volatile(VM_DISPATCH_SHIFT_BYTES(VM_DISPATCH_SHIFT)); // run once a call, before the loop
#endif
    uint8_t* top = state->framePointer;
    VMInstruction* base = state->buffer->decoded;
    VMInstruction* ip = base + state->buffer->offsetMap[state->pc / 4];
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
    int32_t index;   // the element index of an indexed run
    int popped;      // what that index took from the stack
    int chainedIndex; // the VMChainedIndex form of the run a result is chained to as its index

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
// Next record; the stack grows first when it runs low. The low-water mark
// is read from `state` (one compare with a field) rather than kept in a
// local: one value fewer lives across every record.
#define DISPATCH()                                          \
    do {                                                    \
        if (VM_UNLIKELY(top < state->stackLow)) goto grow;  \
        goto* ops[ip->op];                                  \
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
        LOAD_LOCALS();                                                          \
        DISPATCH();                                                             \
    } while (0)
// A fused record that cannot run its case runs its first instruction alone.
#define PLAIN() goto* ops[ip->plain]
// The result `x` of the run at ip, `n` records long, whose FAST_CHAIN_* bits
// are `chainBits`: the next run takes it at once when the decoder chained
// the two (and its push gives a real); else it is pushed for the next record.
#define PUSH_RESULT_CHAINED(chainBits, n)                                                     \
    do {                                                                                      \
        const uint8_t chain = static_cast<uint8_t>(chainBits);                                \
        ip += (n);                                                                            \
        if ((chain & FAST_CHAIN) != 0) {                                                      \
            if (ChainedReal(locals, chain, *ip, y)) {                                         \
                if ((chain & FAST_CHAIN_COMPARE) != 0) goto chained_compare;                  \
                if ((chain & FAST_CHAIN_SHAPE) == FAST_CHAIN_CONVERTED)                       \
                    goto chained_converted_operate;                                           \
                goto chained_operate;                                                         \
            }                                                                                 \
        } else if (chain > FAST_CHAIN_FORM) {                                                 \
            if ((chain & FAST_CHAIN_BINARY) != 0) goto chained_binary;                        \
            chainedIndex = chain & FAST_CHAIN_FORM;                                           \
            goto chained_index;                                                               \
        }                                                                                     \
        top = PushReal(top, x);                                                               \
        DISPATCH();                                                                           \
    } while (0)
#define PUSH_RESULT(n) PUSH_RESULT_CHAINED(ip->kind, n)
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
    // A script that runs off its end returns a real 0, as a return does.
    if (VM_LIKELY(state->callDepth > 0 && !state->stopped)) {
        ValueMakeReal(returned, 0.0);
        goto return_value;
    }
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
    top = PushVariable(top, *cell);
    NEXT(1);
}

op_push_global: {
    const RValue* cell = GlobalCell(ip);
    if (cell == nullptr || !Copyable(*cell)) goto op_handler;
    top = PushVariable(top, *cell);
    NEXT(1);
}

op_push_self: {
    const RValue* cell = SelfCell(state, ip);
    if (cell == nullptr || !Copyable(*cell)) goto op_handler;
    top = PushVariable(top, *cell);
    NEXT(1);
}

op_push_self_at: {
    const RValue* element = ReadableElement(SelfCell(state, ip), Get<int32_t>(top));
    if (element == nullptr) goto op_handler;
    top = PushCopy(top + 4, *element);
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
    RValue* cell = StoreCell(state, locals, ip);
    RValue value;
    int bytes = 16;
    switch (ip->kind & FAST_STORE_TYPE) {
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
    if (cell == nullptr) goto op_handler;
    if (ip->kind & FAST_GLOBAL_STORE) {
        // A global keeps its attribute flags; its first store sets them.
        if (ValueKind(*cell) == VALUE_UNSET) goto op_handler;
        value.flags = cell->flags;
    }
    // A real over a real, the common case, is stored at once.
    if (VM_LIKELY(((value.kind | cell->kind) & VALUE_KIND_MASK) == VALUE_REAL)) {
        *cell = value;
    } else if (!Storable(value.kind) || !MoveInto(cell, value)) {
        goto op_handler;
    }
    top += bytes;
    NEXT_UNGROWN(1);
}

op_pop_element: {
    const auto value = Get<RValue>(top + 4);
    if (!Storable(value.kind)) goto op_handler;
    RValue* element = StoredElement(state, locals, ip, Get<int32_t>(top));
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
    top = PushVariable(top, *argument);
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
    if (!ReadRealPair(ip->word, top, x, y, bytes) || !Apply(ip->kind, x, y, x)) goto op_handler;
    top += bytes;
    PUSH_RESULT_CHAINED(ip->slot, 1);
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
    if (code == nullptr || top < state->stackLow) goto op_handler;
    state->currentInstruction = ip->at;
    const auto count = static_cast<int32_t>(ip->word & 0xFFFF);
    const auto returnCursor = static_cast<int32_t>(ip - base) + 1;
    KWObjectBase* own;
    if (VM_LIKELY(plainRun && !ProfilerOn)) {
        const uint8_t callerFlags = ops == kOps ? FRAME_PLAIN : FRAME_PLAIN | FRAME_CALLER_CHECKED;
        // Its own locals object, when it has one, reaches every slot its
        // records name (it has the slots the code names).
        top = EnterFrame<true>(code, count, top, state, nullptr, returnCursor, callerFlags, own);
        locals = own != nullptr ? own->m_slots : VM_FrameStackLocals(top);
        ops = kOps;
    } else {
        if (g_vm.trace) goto op_handler;
        top = EnterFrame(code, count, top, state, nullptr, returnCursor, 0, own);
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
    uint8_t callerFlags = 0;
    const bool plain = (VM_FRAME_GET(state->framePointer, flags) & FRAME_PLAIN) != 0;
    top = plain ? LeaveFrame<true>(state, returnCursor, callerFlags) : LeaveFrame(state, returnCursor, callerFlags);
    if (VM_UNLIKELY(state->stopped)) { // a released value's end stopped the run
        top = VMSlot::Push(top, returned);
        state->cursor = returnCursor; // the call has returned its result
        goto end_of_code;
    }
#ifdef LW_CHECKED_BUILD
    if (state->callDepth == 0) GC_AtCallReturn(&returned);
#endif
    base = state->buffer->decoded;
    ip = base + returnCursor;
    if (VM_LIKELY(plain)) {
        // Nothing but the caller's own code reaches its locals: they are as
        // they were at the call, and so is the table it ran by.
        locals = FrameSlots(state->framePointer);
        ops = VM_LIKELY((callerFlags & FRAME_CALLER_CHECKED) == 0) ? kOps : kOpsChecked;
    } else {
        LOAD_LOCALS();
    }
    // The result is mostly stored at once: it goes straight into the local;
    // or it is dropped, a call made for what it does.
    if (ip->op == FAST_POP_LOCAL && ops == kOps && MoveInto(LocalCell(locals, ip->slot), returned)) NEXT_UNGROWN(1);
    if (ip->op == FAST_POPZ_VALUE && !ValueNeedsRelease(returned.kind)) NEXT_UNGROWN(1);
    top = VMSlot::Push(top, returned);
    DISPATCH();
}

op_real_binary_store: {
    RValue* stored = LocalCell(locals, ip->target);
    int bytes;
    double result;
    if (!Movable(stored->kind) || !ReadRealPair(ip->word, top, x, y, bytes) || !Apply(ip->kind, x, y, result)) {
        if (ip->kind == FAST_ADD && VM_SecondType(ip->word) == VM_VARIABLE) {
            if (uint8_t* appended = AppendInPlace(stored, *ip, top)) {
                top = appended;
                NEXT_UNGROWN(2);
            }
        }
        PLAIN();
    }
    top += bytes;
    StoreReal(*stored, result);
    NEXT_UNGROWN(2);
}

op_append_store: {
    uint8_t* appended = AppendInPlace(LocalCell(locals, ip->target), *ip, top);
    if (appended == nullptr) PLAIN();
    top = appended;
    NEXT_UNGROWN(2);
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
    if (state->callDepth == 0 || !ReadRealPair(ip->word, top, x, y, bytes) || !Apply(ip->kind, x, y, x)) PLAIN();
    ValueMakeReal(returned, x);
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
    top = PushRead(top, value);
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
    double result;
    if (!Apply(ip[2].kind, x, y, result)) PLAIN();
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

push_operate: {
    int bytes;
    double result;
    if (!StackReal(top, VM_SecondType(ip[1].word), x, bytes) || !Apply(ip[1].kind, x, y, result)) PLAIN();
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

// A constant converted to a value, the right operand of the value beneath
// it; the left one is a variable's in the forms that push it first.
op_local_const_value_operate:
    if (!LocalReal(locals, *ip, x)) PLAIN();
    y = ip[2].constant.real; // kept by the constant's conversion
    goto const_value_operate;

// The local's push, the constant (signed) and the local stored into kept
// in the first record; the records a run takes, known, let the next one be
// found before the sum is stored.
#define LOCAL_CONST_ADD(name, records)                           \
    name: {                                                      \
        const RValue* cell = LocalCell(locals, ip->slot);        \
        if (!IsReal(*cell)) PLAIN();                             \
        const double sum = cell->val + ip->constant.real;        \
        RValue* stored = LocalCell(locals, ip->target);          \
        if (VM_LIKELY(IsReal(*stored))) {                        \
            ValueMakeReal(*stored, sum);                         \
        } else {                                                 \
            if (!Movable(stored->kind)) PLAIN();                 \
            StoreReal(*stored, sum);                             \
        }                                                        \
        NEXT_UNGROWN(records);                                   \
    }
    LOCAL_CONST_ADD(op_local_const_add, 5)
    LOCAL_CONST_ADD(op_local_const_add_shaped, 4)
#undef LOCAL_CONST_ADD

op_variable_const_value_operate:
    if (!PushedReal(locals, *ip, x)) PLAIN();
    y = ip[2].constant.real;
    goto const_value_operate;

op_const_value_operate: {
    int bytes;
    y = ip[1].constant.real;
    if (!StackReal(top, VM_SecondType(ip[2].word), x, bytes)) PLAIN();
    double result;
    if (!Apply(ip[2].kind, x, y, result)) PLAIN();
    if (ip->count == 4) {
        RValue* stored = LocalCell(locals, ip->target);
        if (!Movable(stored->kind)) PLAIN();
        StoreReal(*stored, result);
        top += bytes;
        NEXT_UNGROWN(4);
    }
    top += bytes;
    x = result;
    PUSH_RESULT(3);
}

const_value_operate: {
    // The records from ip: the variable's push, the constant's, its
    // conversion, the operation, perhaps the store.
    double result;
    if (!Apply(ip[3].kind, x, y, result)) PLAIN();
    if (ip->count == 5) {
        RValue* stored = LocalCell(locals, ip[4].slot);
        if (VM_LIKELY(IsReal(*stored))) {
            ValueMakeReal(*stored, result);
        } else {
            if (!Movable(stored->kind)) PLAIN();
            StoreReal(*stored, result);
        }
        NEXT_UNGROWN(5);
    }
    x = result;
    PUSH_RESULT(4);
}

// The run at ip (a push and its operation, `length` records, then perhaps
// a store into a local) whose value beneath the push is the result `x` of
// the run before it, not on the stack; `y` is the push's. A case it was not
// made for runs the run on its own, with its left operand on the stack.
#define CHAINED_OPERATE(length)                                                  \
    do {                                                                         \
        double result;                                                           \
        if (!Apply(ip[(length) - 1].kind, x, y, result)) goto chained_operand_pushed; \
        if (ip->count == (length) + 1) {                                         \
            RValue* stored = LocalCell(locals, ip->target);                      \
            if (VM_LIKELY(IsReal(*stored))) ValueMakeReal(*stored, result);      \
            else if (Movable(stored->kind)) StoreReal(*stored, result);          \
            else goto chained_operand_pushed;                                    \
            NEXT_UNGROWN((length) + 1);                                          \
        }                                                                        \
        x = result;                                                              \
        PUSH_RESULT(length);                                                     \
    } while (0)
chained_operate:
    CHAINED_OPERATE(2);
// The same for a constant's push, its conversion to a value and the operation.
chained_converted_operate:
    CHAINED_OPERATE(3);
#undef CHAINED_OPERATE
chained_operand_pushed:
    top = PushReal(top, x);
    DISPATCH();

// The same for a push compared with `x` and a branch.
chained_compare:
    COUNT_BRANCH();
    ip = VM_BranchTaken(ip->kind, VM_EpsilonSign(x - y, epsilon)) ? base + ip->target : ip + 3;
    DISPATCH_UNGROWN();

// The operation of two reals at ip (alone, stored into a local or returned)
// whose right operand is the result `x` of the run before it, not on the
// stack; its left one lies beneath. Any case it was not made for runs the
// record on its own, the result pushed first.
chained_binary: {
    int bytes;
    y = x;
    double result;
    if (!StackReal(top, VM_SecondType(ip->word), x, bytes) || !Apply(ip->kind, x, y, result)) goto chained_alone;
    if (ip->op == FAST_REAL_BINARY_STORE) {
        RValue* stored = LocalCell(locals, ip->target);
        if (VM_LIKELY(IsReal(*stored))) ValueMakeReal(*stored, result);
        else if (Movable(stored->kind)) StoreReal(*stored, result);
        else goto chained_alone;
        top += bytes;
        NEXT_UNGROWN(2);
    }
    if (ip->op == FAST_REAL_BINARY_RETURN) {
        if (state->callDepth == 0) goto chained_alone;
        ValueMakeReal(returned, result);
        goto return_value;
    }
    top += bytes;
    x = result;
    PUSH_RESULT_CHAINED(ip->slot, 1);
}
chained_alone:
    top = PushReal(top, y);
    DISPATCH();

// The indexed run at ip (of the form `chainedIndex`) whose index is the
// result `x` of the run before it: its conversion takes it without a look at
// the stack. The result is left on the stack for the run to take, as a run
// that takes its own instructions one by one would find it.
chained_index:
    top = PushReal(top, x);
    index = RealToInt32(x);
    popped = 16;
    // The decoder chains no other form: the jump needs no range test.
    switch (chainedIndex) {
    case CHAINED_READ: goto index_read;
    case CHAINED_OPERATE: goto index_operate;
    case CHAINED_STORE: goto index_store;
    case CHAINED_BRANCH: goto index_branch;
    case CHAINED_READ_STORE: goto index_read_store;
    case CHAINED_COPY: goto index_copy;
    default: __builtin_unreachable();
    }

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
    top = PushReal(top, ip[1].constant.real);
    NEXT(2);

op_index_read:
    // The index (ip[0], converted), the element's read (the run's last record).
    if (!RunIndex(locals, *ip, top, index, popped)) PLAIN();
index_read: {
    const RValue* element = ReadableElement(AccessCell(state, locals, ip + ip->count - 1), index);
    if (element == nullptr) PLAIN();
    top = PushCopy(top + popped, *element);
    NEXT(ip->count);
}

op_index_read_store:
    // The same, and the element stored into the local of the run's last record.
    if (!RunIndex(locals, *ip, top, index, popped)) PLAIN();
index_read_store: {
    VMInstruction* store = ip + ip->count - 1;
    const RValue* element = ReadableElement(AccessCell(state, locals, store - 1), index);
    if (element == nullptr) PLAIN();
    if (!CopyInto(LocalCell(locals, store->slot), *element)) PLAIN();
    top += popped;
    NEXT_UNGROWN(ip->count);
}

op_index_operate:
    // The same, the element the right operand of the operation (the run's
    // last record) on the value beneath the index.
    if (!RunIndex(locals, *ip, top, index, popped)) PLAIN();
index_operate: {
    int bytes;
    const VMInstruction* operation = ip + ip->count - 1;
    const RValue* element = ReadableElement(AccessCell(state, locals, ip + ip->count - 2), index);
    if (element == nullptr || !IsReal(*element)) PLAIN();
    y = element->val;
    if (!StackReal(top + popped, VM_SecondType(operation->word), x, bytes) || !Apply(operation->kind, x, y, x))
        PLAIN();
    top += popped + bytes;
    PUSH_RESULT(ip->count);
}

op_index_branch:
    // The same, the element taken as a bool, and the branch (the run's last record).
    if (!RunIndex(locals, *ip, top, index, popped)) PLAIN();
index_branch: {
    VMInstruction* branch = ip + ip->count - 1;
    const RValue* element = ReadableElement(AccessCell(state, locals, branch - 2), index);
    if (element == nullptr || !IsReal(*element)) PLAIN();
    top += popped;
    COUNT_BRANCH();
    ip = BoolBranchTaken(element->val, *branch) ? base + branch->target : branch + 1;
    DISPATCH_UNGROWN();
}

op_real_index_store: {
    // The constant (ip[0]), then the index (ip[2]) and the store as an
    // indexed store run does them.
    if (!RunIndex(locals, ip[2], top, index, popped)) PLAIN();
    RValue* element = StoredElement(state, locals, ip + ip->count - 1, index);
    RValue value;
    ValueMakeReal(value, ip[1].constant.real);
    if (element == nullptr || !StoreInto<false>(element, value)) PLAIN();
    NEXT_UNGROWN(ip->count);
}

op_index_store:
    // The index (ip[0], converted), the element's store (the run's last record).
    if (!RunIndex(locals, *ip, top, index, popped)) PLAIN();
index_store: {
    const auto value = Get<RValue>(top + popped);
    if (!Storable(value.kind)) PLAIN();
    RValue* element = StoredElement(state, locals, ip + ip->count - 1, index);
    if (element == nullptr || !StoreInto<false>(element, value)) PLAIN();
    top += popped + 16;
    NEXT_UNGROWN(ip->count);
}

op_index_copy:
    // The read run (its index from ip[0], the access before the store run),
    // then the store run: its index from a variable or a constant, the store
    // its last record.
    if (!RunIndex(locals, *ip, top, index, popped)) PLAIN();
index_copy: {
    int storePopped;
    int32_t to;
    // A variable's index takes two records (the push, the conversion), any other one.
    VMInstruction* access = ip + (ip->plain == FAST_CONV_REAL_INT || ip->plain == FAST_PUSH4 ? 1 : 2);
    const RValue* element = ReadableElement(AccessCell(state, locals, access), index);
    if (element == nullptr || !StoredCopy(*element)) PLAIN();
    if (!RunIndex(locals, access[1], top + popped, to, storePopped)) PLAIN();
    VMInstruction* store = ip + ip->count - 1;
    if (!CopyElementInto(StoreCell(state, locals, store), to, GlobalStore(store), element)) PLAIN();
    top += popped;
    NEXT_UNGROWN(ip->count);
}

op_value_index_store: {
    // The push (ip[0]), then the store run's index (ip[1]) and store.
    // The value is read after the store's element is found: that moves no
    // variable, and a variable made an array there is not the one pushed.
    const RValue* value = PushSource(locals, *ip);
    VMInstruction* store = ip + ip->count - 1;
    RValue* cell = StoreCell(state, locals, store);
    if (value == cell || !StoredInto(*value, cell)) PLAIN();
    if (!RunIndex(locals, ip[1], top, index, popped)) PLAIN();
    RValue* target = ElementToStore(cell, index, GlobalStore(store));
    if (target == nullptr || !StoreInto<true>(target, *value, value)) PLAIN();
    NEXT_UNGROWN(ip->count);
}

// The runs of locals' indices and arrays, their records at fixed places:
// the index's push (its conversion after it), the access.
op_index_copy_l: {
    int32_t from, to;
    if (!LocalIndex(locals, ip[0], from) || !LocalIndex(locals, ip[3], to)) PLAIN();
    const RValue* element = ReadableElement(LocalCell(locals, ip[2].slot), from);
    if (element == nullptr || !StoredCopy(*element)) PLAIN();
    if (!CopyElementInto(LocalCell(locals, ip[5].slot), to, false, element)) PLAIN();
    NEXT_UNGROWN(6);
}

// A local's array at a local's index (L) or a constant's (K), a global's (G)
// or the running instance's (S) array at a local's index, the running
// instance's array at an index of its own (T), or a global's (AG) or the
// running instance's (AS) array at an argument's index: the element read,
// stored over (by the value on the stack or a constant), the right operand
// of the value on the stack, branched on, or stored into a local.
#define FIXED_INDEX_RUNS(form, source, place)                                                            \
    op_index_read_##form: {                                                                              \
        constexpr int access = source == INDEX_CONSTANT ? 1 : 2;                                         \
        if (!FixedIndex<source>(state, locals, ip[0], index)) PLAIN();                                   \
        const RValue* element =                                                                          \
            ReadableElement(ArrayCell<place>(state, locals, ip[access]), index);                         \
        if (element == nullptr) PLAIN();                                                                 \
        top = PushCopy(top, *element);                                                                   \
        NEXT(access + 1);                                                                                \
    }                                                                                                    \
    op_index_store_##form: {                                                                             \
        constexpr int access = source == INDEX_CONSTANT ? 1 : 2;                                         \
        if (!FixedIndex<source>(state, locals, ip[0], index)) PLAIN();                                   \
        const auto value = Get<RValue>(top);                                                             \
        if (!Storable(value.kind)) PLAIN();                                                              \
        RValue* element =                                                                                \
            ElementToStore(ArrayCell<place>(state, locals, ip[access]), index, place != PLACE_LOCAL);    \
        if (element == nullptr || !StoreInto<false>(element, value)) PLAIN();                            \
        top += 16;                                                                                       \
        NEXT_UNGROWN(access + 1);                                                                        \
    }                                                                                                    \
    op_index_operate_##form: {                                                                           \
        constexpr int access = source == INDEX_CONSTANT ? 1 : 2;                                         \
        int bytes;                                                                                       \
        if (!FixedIndex<source>(state, locals, ip[0], index)) PLAIN();                                   \
        const RValue* element =                                                                          \
            ReadableElement(ArrayCell<place>(state, locals, ip[access]), index);                         \
        if (element == nullptr || !IsReal(*element)) PLAIN();                                            \
        y = element->val;                                                                                \
        const VMInstruction& operation = ip[access + 1];                                                 \
        if (!StackReal(top, VM_SecondType(operation.word), x, bytes) || !Apply(operation.kind, x, y, x)) \
            PLAIN();                                                                                     \
        top += bytes;                                                                                    \
        PUSH_RESULT(access + 2);                                                                         \
    }                                                                                                    \
    op_real_index_store_##form: {                                                                        \
        /* The constant's push and conversion, then the index and the store. */                          \
        constexpr int access = source == INDEX_CONSTANT ? 3 : 4;                                         \
        if (!FixedIndex<source>(state, locals, ip[2], index)) PLAIN();                                   \
        RValue* element =                                                                                \
            ElementToStore(ArrayCell<place>(state, locals, ip[access]), index, place != PLACE_LOCAL);    \
        RValue value;                                                                                    \
        ValueMakeReal(value, ip[1].constant.real);                                                       \
        if (element == nullptr || !StoreInto<false>(element, value)) PLAIN();                            \
        NEXT_UNGROWN(access + 1);                                                                        \
    }                                                                                                    \
    op_index_branch_##form: {                                                                            \
        /* The element taken as a bool (the record after the access), and the branch. */                 \
        constexpr int access = source == INDEX_CONSTANT ? 1 : 2;                                         \
        if (!FixedIndex<source>(state, locals, ip[0], index)) PLAIN();                                   \
        const RValue* element =                                                                          \
            ReadableElement(ArrayCell<place>(state, locals, ip[access]), index);                         \
        if (element == nullptr || !IsReal(*element)) PLAIN();                                            \
        COUNT_BRANCH();                                                                                  \
        VMInstruction* branch = ip + access + 2;                                                         \
        ip = BoolBranchTaken(element->val, *branch) ? base + branch->target : branch + 1;                \
        DISPATCH_UNGROWN();                                                                              \
    }                                                                                                    \
    op_index_read_store_##form: {                                                                        \
        constexpr int access = source == INDEX_CONSTANT ? 1 : 2;                                         \
        if (!FixedIndex<source>(state, locals, ip[0], index)) PLAIN();                                   \
        const RValue* element =                                                                          \
            ReadableElement(ArrayCell<place>(state, locals, ip[access]), index);                         \
        if (element == nullptr || !CopyInto(LocalCell(locals, ip[access + 1].slot), *element)) PLAIN();  \
        NEXT_UNGROWN(access + 2);                                                                        \
    }
    FIXED_INDEX_RUNS(l, INDEX_LOCAL, PLACE_LOCAL)
    FIXED_INDEX_RUNS(k, INDEX_CONSTANT, PLACE_LOCAL)
    FIXED_INDEX_RUNS(g, INDEX_LOCAL, PLACE_GLOBAL)
    FIXED_INDEX_RUNS(s, INDEX_LOCAL, PLACE_SELF)
    FIXED_INDEX_RUNS(t, INDEX_SELF, PLACE_SELF)
    FIXED_INDEX_RUNS(ag, INDEX_ARGUMENT, PLACE_GLOBAL)
    FIXED_INDEX_RUNS(as, INDEX_ARGUMENT, PLACE_SELF)
#undef FIXED_INDEX_RUNS

op_value_index_store_l: {
    // The value's push (of a local or an argument) first.
    const RValue* value = PushSource(locals, *ip);
    RValue* cell = LocalCell(locals, ip[3].slot);
    if (value == cell || !StoredInto(*value, cell) || !LocalIndex(locals, ip[1], index)) PLAIN();
    RValue* target = ElementToStore(cell, index, false);
    if (target == nullptr || !StoreInto<true>(target, *value, value)) PLAIN();
    NEXT_UNGROWN(4);
}

op_constant_store: {
    // The constant's record (its conversion to a value after it when there
    // are three), then the store's (a local's: its kind has no global bit).
    RValue value;
    ValueMakeReal(value, PushedConstant(*ip));
    const int count = ip->count;
    if (!MoveInto(LocalCell(locals, ip[count - 1].slot), value)) PLAIN();
    NEXT_UNGROWN(count);
}

op_copy_store: {
    const RValue* value = PushedValue(locals, *ip);
    RValue* cell = LocalCell(locals, ip[1].slot);
    if (value == nullptr || !Movable(cell->kind)) PLAIN();
    AddVariableReference(*value);
    const RValue copy = *value;
    MoveInto(cell, copy);
    NEXT_UNGROWN(2);
}

op_bool_branch: {
    const auto value = Get<RValue>(top);
    if (!IsReal(value)) PLAIN();
    top += 16;
    COUNT_BRANCH();
    ip = BoolBranchTaken(value.val, ip[1]) ? base + ip[1].target : ip + 2;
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
#undef PUSH_RESULT_CHAINED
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
