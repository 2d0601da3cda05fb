/*
 * Checks a unit of VM code without running it, and can work out which values lie on its stack at a
 * given instruction. The check first marks where instructions start, then tests each one alone
 * against the limits, and last walks the paths from the start offset with a stack depth in bytes.
 * The order matters: branch tests read the marks, and the walk reads the try handlers that the
 * second pass collects. The layout query does a similar walk with typed values instead of depths,
 * and gives up where paths disagree. EffectOf counts in bytes what Transfer does in types, so a
 * change to an instruction's stack use belongs in both.
 */
#include "Code/VM_Check.h"

#include "Code/Code_Function.h"
#include "Code/Code_Variable.h"
#include "Code/VM_Buffer.h"
#include "Code/VM_Exec.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

VMCheckLimits g_loadedCodeLimits;

namespace {

// Tested on a pushenv word: set when the with-target is a 16-byte value, clear when it takes 4
// bytes. EffectOf and Transfer must read it alike.
constexpr uint32_t kObjectTargetBit = 1u << 23;

// The working state of one check. It holds references to the buffer and the limits, so both must
// outlive it; `reason` and `used` may be null.
struct Checker {
    const VMBuffer& buffer;
    const VMCheckLimits& limits;
    std::string* reason;
    VMSlotsUsed* used;
    // Has one entry more than there are words, for the end of the code. That entry stays 0, so
    // IsTarget accepts the end by a test of its own.
    std::vector<uint8_t> starts; // per code word: an instruction starts there
    // Per try-hook call: its catch and finally offsets (-1 for none).
    std::vector<std::pair<int32_t, std::pair<int32_t, int32_t>>> tryHandlers;

    // The instruction that starts just before `at`, or -1.
    int32_t Previous(int32_t at) const
    {
        // Both the mark and the length must fit the distance. With a two-word instruction at 4 and
        // `at` 12, word 8 is no start, so the second round finds 4. An instruction longer than 8
        // bytes is not found and gives -1.
        for (int32_t back = 4; back <= 8 && at - back >= 0; back += 4)
            if (starts[static_cast<size_t>((at - back) / 4)] &&
                static_cast<int32_t>(VM_InstructionLength(buffer.WordAt(at - back))) == back)
                return at - back;
        return -1;
    }

    // The constant an argument push ending just before `at` gives (push.i or
    // pushi.e, then conv.i.v); false when it is anything else. `at` moves to
    // the push.
    bool ArgumentConstant(int32_t& at, int32_t& value) const
    {
        // Works backwards from `at`: the conversion first, then the push before it. `at` changes
        // only on success, so a second call with the same variable reads the argument pushed
        // before this one.
        const int32_t conv = Previous(at);
        if (conv < 0) return false;
        const uint32_t convWord = buffer.WordAt(conv);
        if (VM_HandlerOf(convWord) != VM_OP_CONV || VM_FirstType(convWord) != VM_INT32 ||
            VM_SecondType(convWord) != VM_VARIABLE || VM_Variant(convWord) != 0)
            return false;
        const int32_t push = Previous(conv);
        if (push < 0) return false;
        const uint32_t word = buffer.WordAt(push);
        // The constant may sit in the instruction word itself, or in the int32 operand after it.
        if (VM_HandlerOf(word) == VM_OP_PUSH_IMMEDIATE) value = VM_Immediate(word);
        else if (VM_HandlerOf(word) == VM_OP_PUSH && VM_FirstType(word) == VM_INT32 && VM_HasOperand(word))
            value = static_cast<int32_t>(Operand(push));
        else if (VM_HandlerOf(word) == VM_OP_PUSH && VM_FirstType(word) == VM_IMMEDIATE) value = VM_Immediate(word);
        else return false;
        at = push;
        return true;
    }

    bool IsTryHookCall(int32_t at, uint32_t word) const
    {
        // A negative tryHookId means there is no hook to look for. Without that test, an operand
        // of 0xFFFFFFFF would read as -1 and match it.
        return limits.tryHookId >= 0 && VM_HandlerOf(word) == VM_OP_CALL && VM_FirstType(word) == VM_INT32 &&
               VM_HasOperand(word) && static_cast<int32_t>(Operand(at)) == limits.tryHookId;
    }

    // A try-hook call: both offsets constants that are instructions (or -1).
    bool CheckTryHook(int32_t at, uint32_t word)
    {
        // The low 16 bits of a call word are its argument count.
        if ((word & 0xFFFF) != 2) return Fail(at, "a try block is entered with %u arguments", word & 0xFFFF);
        // `from` steps back from the call over one argument at a time. The catch offset is the one
        // pushed last, so it is read first, and the order of the two calls below must stay.
        int32_t from = at, catchAt = 0, finallyAt = 0;
        if (!ArgumentConstant(from, catchAt) || !ArgumentConstant(from, finallyAt))
            return Fail(at, "a try block's catch and finally offsets are not constants");
        // IsTarget accepts the end of the code, but a handler needs an instruction to run, so the
        // end is refused here. Only -1 stands for a missing handler.
        for (const int32_t target : {catchAt, finallyAt})
            if (target != -1 && (!IsTarget(target) || target == buffer.size))
                return Fail(at, "a try block's handler at 0x%x is not an instruction", static_cast<unsigned>(target));
        // Kept for Run's depth walk, which enters both handlers from this call.
        tryHandlers.push_back({at, {catchAt, finallyAt}});
        return true;
    }

    const std::pair<int32_t, int32_t>* TryHandlersAt(int32_t at) const
    {
        // The pointer leads into tryHandlers, so it holds only while nothing is added. Run uses it
        // after the pass that fills the list.
        for (const auto& entry : tryHandlers)
            if (entry.first == at) return &entry.second;
        return nullptr;
    }

    // Returns false in each case, so a check can fail with `return Fail(...)`. The attribute
    // counts the hidden `this` as argument 1, which makes the format number 3.
    bool Fail(int32_t at, const char* format, ...) __attribute__((format(printf, 3, 4)))
    {
        // A longer message is cut to 255 characters; the offset is written apart, so it is not
        // lost.
        char text[256];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        char where[48];
        std::snprintf(where, sizeof where, " at offset 0x%x", static_cast<unsigned>(at));
        if (reason != nullptr) *reason = std::string(text) + where;
        return false;
    }

    // Reads the four bytes after the instruction word. The caller must know that the instruction
    // has an operand; MarkStarts has then made sure that it lies within the code. For a wider
    // operand this is only its first four bytes.
    uint32_t Operand(int32_t at) const
    {
        uint32_t v;
        std::memcpy(&v, buffer.code + at + 4, 4);
        return v;
    }

    // The end of the code counts as a target, since a branch there just finishes the unit. Callers
    // that go on to read the instruction must rule the end out themselves. The range tests come
    // before the index into `starts`.
    bool IsTarget(int32_t target) const
    {
        if (target == buffer.size) return true;
        return target >= 0 && target < buffer.size && target % 4 == 0 && starts[static_cast<size_t>(target / 4)];
    }

    // Bytes of the array index and scope a variable reference takes, and of
    // the member scopes' object and key.
    static int32_t ReferenceBytes(uint32_t word, uint32_t ref)
    {
        if (!VM_HasOperand(word)) return 0;
        // With neither flag set, the index and the scope are both on the stack: 4 + 4 = 8 bytes.
        // With both set, nothing is.
        int32_t bytes = ((ref & VM_REF_NO_INDEX) ? 0 : 4) + ((ref & VM_REF_SCOPE_IN_WORD) ? 0 : 4);
        // When the scope is an id, the word's low half is not a scope code and must not be
        // compared with one. A member reference without an index takes 16 bytes, an indexed member
        // without one 32.
        if ((ref & VM_REF_SCOPE_IN_WORD) && !(ref & VM_REF_SCOPE_IS_ID)) {
            if (VM_Immediate(word) == VM_SCOPE_MEMBER) bytes += 16;
            else if (VM_Immediate(word) == VM_SCOPE_INDEXED_MEMBER) bytes += 32;
        }
        return bytes;
    }

    // A call of a function value (the object runtime's callv).
    static bool IsCallValue(uint32_t word) { return VM_FirstType(word) == VM_VARIABLE; }

    // Bytes a call takes: its arguments, and for callv the function and this.
    static int32_t CallBytes(uint32_t word)
    {
        // Each argument is a 16-byte value: three arguments take 48 bytes, and the same call
        // through callv takes 80.
        return (static_cast<int32_t>(word & 0xFFFF) + (IsCallValue(word) ? 2 : 0)) * 16;
    }

    bool CheckReference(int32_t at, uint32_t word)
    {
        if (!VM_HasOperand(word)) return Fail(at, "a variable instruction has no reference");
        const uint32_t ref = Operand(at);
        const int32_t id = static_cast<int32_t>(ref & VM_REF_ID_MASK);
        // A scope that comes from the stack is not known here. Its slot is then held to the
        // instance slot count and noted as an instance slot.
        int32_t scope = SCOPE_SELF;
        if (ref & VM_REF_SCOPE_IN_WORD) {
            // A scope given as an id is moved up by the slot base before it is compared, which
            // keeps it apart from the scope codes.
            scope = VM_Immediate(word) + ((ref & VM_REF_SCOPE_IS_ID) ? VARIABLE_ID_SLOT_BASE : 0);
            // These scopes need the script-object runtime, so they pass only when the limits allow
            // it.
            const bool objectScope = scope == VM_SCOPE_MEMBER || scope == VM_SCOPE_INDEXED_MEMBER || scope == VM_SCOPE_ARGUMENT;
            if (scope < VM_SCOPE_UNSET || (objectScope && !limits.scriptObjects))
                return Fail(at, "instance scope %d is not one this runner knows", scope);
            // An argument reference names the scopes to climb and the argument.
            if (scope == VM_SCOPE_ARGUMENT) return (id & ~0xFFFF) == 0 ? true : Fail(at, "argument reference %d is malformed", id);
        }
        // Ids fall in ranges: built-in variables below the first limit, slots from
        // VARIABLE_ID_SLOT_BASE on, and nothing valid between them.
        if (id < VARIABLE_ID_BUILTIN_LIMIT) {
            if (id >= limits.builtinVariableCount) return Fail(at, "built-in variable %d does not exist", id);
            return true;
        }
        if (id < VARIABLE_ID_SLOT_BASE) return Fail(at, "variable id %d is out of range", id);
        const int32_t slot = id - VARIABLE_ID_SLOT_BASE;
        // Which of the two a local-or-self name will reach is not known here, so the larger count
        // bounds it.
        const int32_t count = scope == SCOPE_LOCAL ? limits.localsCount
                              : scope == VM_SCOPE_LOCAL_OR_SELF ? std::max(limits.localsCount, limits.slotCount)
                                                                : limits.slotCount;
        if (slot >= count) return Fail(at, "variable slot %d is beyond the %d slots this game may name", slot, count);
        // Locals are left out of the counts that go back to the caller. A local-or-self slot is
        // noted as an instance slot, because it may turn out to be one.
        if (scope != SCOPE_LOCAL) NoteSlot(scope == SCOPE_GLOBAL, slot);
        return true;
    }

    // Keeps a count, not an index: slot 7 raises it to 8. The count only grows from what the
    // caller put in, so one VMSlotsUsed can gather the needs of several units.
    void NoteSlot(bool global, int32_t slot)
    {
        if (used == nullptr) return;
        int32_t& count = global ? used->global : used->instance;
        count = std::max(count, slot + 1);
    }

    // A range test, so it depends on the value types lying together from VM_DOUBLE to VM_STRING in
    // the type numbering.
    static bool IsValueType(int type) { return type >= VM_DOUBLE && type <= VM_STRING; }

    // The checks of one instruction that do not depend on the path.
    bool CheckInstruction(int32_t at, uint32_t word)
    {
        // Words from VM_BREAK_WORD up are not decoded by type; EffectOf and Transfer also handle
        // them before reading the type fields.
        if (word >= VM_BREAK_WORD) return true;
        const int t1 = VM_FirstType(word), t2 = VM_SecondType(word);
        const int handler = VM_HandlerOf(word);
        // An immediate is let through because its value is in the word itself. Any other operand
        // type must have a size.
        if (VM_HasOperand(word) && VM_OperandSize(t1) == 0 && t1 != VM_IMMEDIATE)
            return Fail(at, "the operand's type %d has no size", t1);
        switch (handler) {
        case VM_OP_PUSH:
            if (t1 <= VM_DEBUG_STRING && !VM_HasOperand(word)) return Fail(at, "push has no operand");
            if (t1 == VM_VARIABLE) return CheckReference(at, word);
            // The index is compared as a signed number: 0xFFFFFFFF is -1, passes this upper bound
            // and is caught by the negative test that follows.
            if (t1 == VM_STRING && static_cast<int32_t>(Operand(at)) >= limits.stringCount)
                return Fail(at, "string %d does not exist", static_cast<int32_t>(Operand(at)));
            if (t1 == VM_STRING && static_cast<int32_t>(Operand(at)) < 0) return Fail(at, "string index is negative");
            return true;
        case VM_OP_PUSH_LOCAL:
        case VM_OP_PUSH_GLOBAL:
        case VM_OP_PUSH_BUILTIN: {
            if (!VM_HasOperand(word) || VM_OperandSize(t1) != 4) return Fail(at, "push of a variable has no id");
            // The mask drops the flag bits that share the operand with the id.
            const int32_t id = static_cast<int32_t>(Operand(at) & VM_REF_ID_MASK);
            if (handler == VM_OP_PUSH_BUILTIN) {
                if (id >= limits.builtinVariableCount) return Fail(at, "built-in variable %d does not exist", id);
                return true;
            }
            // Locals and globals have separate limits. Both kinds of id start at
            // VARIABLE_ID_SLOT_BASE, so with a count of 10 the last valid id is the base plus 9.
            const int32_t count = handler == VM_OP_PUSH_LOCAL ? limits.localsCount : limits.slotCount;
            if (id < VARIABLE_ID_SLOT_BASE || id - VARIABLE_ID_SLOT_BASE >= count)
                return Fail(at, "variable id %d is beyond the %d slots the game has", id, count);
            if (handler == VM_OP_PUSH_GLOBAL) NoteSlot(true, id - VARIABLE_ID_SLOT_BASE);
            return true;
        }
        case VM_OP_PUSH_IMMEDIATE: return true;
        case VM_OP_POP:
            // With an immediate as its first type, a pop rearranges the stack and has no variable
            // reference, so CheckReference must not see it.
            if (t1 == VM_IMMEDIATE) return VM_SlotSize(t2) > 0 ? true : Fail(at, "swap of type %d", t2);
            if (t1 != VM_INT32 && t1 != VM_VARIABLE) return Fail(at, "pop of kind %d is malformed", t1);
            // Delete and declare are not values; they are accepted only as the second type of a
            // pop to a variable.
            if (!IsValueType(t2) && !(t1 == VM_VARIABLE && (t2 == VM_DELETE || t2 == VM_DECLARE)))
                return Fail(at, "pop of a value of type %d", t2);
            return CheckReference(at, word);
        case VM_OP_DUP: return VM_SlotSize(t1) > 0 ? true : Fail(at, "dup of type %d", t1);
        case VM_OP_CONV:
            return IsValueType(t1) && IsValueType(t2) ? true : Fail(at, "conversion between types %d and %d", t1, t2);
        case VM_OP_NEG:
        case VM_OP_NOT:
            return IsValueType(t1) ? true : Fail(at, "operand of type %d", t1);
        case VM_OP_SET:
            // The variant field holds the kind of comparison, and 0 is not one.
            if (VM_Variant(word) < 1) return Fail(at, "comparison kind %d", VM_Variant(word));
            return IsValueType(t1) && IsValueType(t2) ? true : Fail(at, "operands of types %d and %d", t1, t2);
        case VM_OP_BRANCH:
        case VM_OP_BRANCH_TRUE:
        case VM_OP_BRANCH_FALSE:
        case VM_OP_PUSHENV:
        case VM_OP_POPENV: {
            // This form carries no branch offset, so its low bits must not be read as a target.
            if (handler == VM_OP_POPENV && ((word >> 16) & 0xFF) == VM_POPENV_LEAVE) return true; // no jump
            // The offset counts words from the branch itself, not from the next instruction: at
            // 0x20, an offset of 3 leads to 0x2C.
            const int32_t target = at + VM_BranchOffset(word) * 4;
            if (!IsTarget(target)) return Fail(at, "the branch to 0x%x lands outside the code or inside an instruction", static_cast<unsigned>(target));
            // The jump of a pushenv leads to the popenv that closes its block, with the
            // with-record on the stack. The end is tested first so that no word is read beyond the
            // code.
            if (handler == VM_OP_PUSHENV && (target == buffer.size || VM_HandlerOf(buffer.WordAt(target)) != VM_OP_POPENV))
                return Fail(at, "the with-block's end at 0x%x is not a popenv", static_cast<unsigned>(target));
            return true;
        }
        case VM_OP_CALL: {
            // Without script objects a callv falls through to the next test, which refuses it
            // because its type is not int32.
            if (IsCallValue(word) && limits.scriptObjects) return true;
            if (t1 != VM_INT32 || !VM_HasOperand(word)) return Fail(at, "call of kind %d needs the script-object runtime", t1);
            const int32_t id = static_cast<int32_t>(Operand(at));
            if (id >= 0 && id < ROUTINE_ID_SCRIPT_BASE) {
                // The try hook is checked here, in the pass over all instructions, so its handlers
                // are recorded before the depth walk needs them.
                if (id >= limits.builtinCount) return Fail(at, "built-in routine %d does not exist", id);
                // Any argument count is legal: each routine reads what it was
                // given (the call hands it undefined values up to its
                // registered count). Only the try hook, whose two offsets the
                // interpreter itself jumps to, is held to its count.
                if (id == limits.tryHookId && !CheckTryHook(at, word)) return false;
            } else if (id == ROUTINE_ID_SCRIPT_EXECUTE) {
                // The script to run is itself an argument, so there must be at least one.
                if ((word & 0xFFFF) == 0) return Fail(at, "script_execute is called without a script");
            } else if (id > ROUTINE_ID_SCRIPT_BASE - 1 && id < ROUTINE_ID_EXTENSION_BASE) {
                // Script ids start at the base: base + 5 is script 5 and needs a scriptCount of at
                // least 6.
                if (id - ROUTINE_ID_SCRIPT_BASE >= limits.scriptCount) return Fail(at, "script %d does not exist", id - ROUTINE_ID_SCRIPT_BASE);
            } else if (id >= ROUTINE_ID_EXTENSION_BASE && id - ROUTINE_ID_EXTENSION_BASE < limits.extensionCount) {
                // An extension function: a call of an id no package binds answers real 0.
            } else {
                return Fail(at, "routine %d does not exist", id);
            }
            return true;
        }
        default:
            // Takes the operators from VM_OP_MUL to VM_OP_SHR as one range, so their numbering
            // must stay unbroken.
            if (handler >= VM_OP_MUL && handler <= VM_OP_SHR)
                return IsValueType(t1) && IsValueType(t2) ? true : Fail(at, "operands of types %d and %d", t1, t2);
            return true; // ret, exit, popz
        }
    }

    // What the instruction takes from the stack (at least `needs` bytes must
    // be there) and what it leaves.
    struct Effect {
        // Kept apart from `change` because an instruction may read more than it removes: a dup
        // needs its operands there but only adds bytes.
        int32_t needs = 0;
        int32_t change = 0;
        bool falls = true;      // execution may go on to the next instruction
        bool branches = false;  // and to the branch target
        // The two ways can differ: a popenv drops the with-record when it falls through but keeps
        // it when it branches back.
        int32_t branchChange = 0;
    };

    Effect EffectOf(int32_t at, uint32_t word) const
    {
        Effect e;
        if (word >= VM_BREAK_WORD) {
            // The array check reads its 4-byte index and leaves it in place, so it needs bytes but
            // changes nothing.
            if ((word & 0xFFFF) == VM_BREAK_ARRAY_CHECK) e.needs = 4;
            return e;
        }
        const int t1 = VM_FirstType(word), t2 = VM_SecondType(word);
        const uint32_t ref = VM_HasOperand(word) ? Operand(at) : 0;
        switch (VM_HandlerOf(word)) {
        case VM_OP_PUSH:
            if (t1 == VM_VARIABLE) {
                // The index and scope give way to a 16-byte value. An element push with both on
                // the stack needs 8 bytes and grows it by 8.
                e.needs = ReferenceBytes(word, ref);
                e.change = 16 - e.needs;
            } else {
                e.change = t1 == VM_IMMEDIATE || t1 == VM_DEBUG_STRING ? 4 : VM_SlotSize(t1);
            }
            break;
        case VM_OP_PUSH_LOCAL:
        case VM_OP_PUSH_GLOBAL:
        case VM_OP_PUSH_BUILTIN: e.change = 16; break;
        case VM_OP_PUSH_IMMEDIATE: e.change = 4; break;
        case VM_OP_POP:
            if (t1 == VM_IMMEDIATE) {
                const int32_t s = VM_SlotSize(t2);
                // Both counts are signed bytes in units of 4. For a 16-byte value with a low byte
                // of 4 and a next byte of 0, moved is 16, dropped is 0, and 32 bytes must be
                // there.
                const int32_t moved = static_cast<int8_t>(word & 0xFF) * 4;
                const int32_t dropped = static_cast<int8_t>((word >> 8) & 0xFF) * 4;
                e.needs = std::max(s + std::max(moved, 0), dropped);
                // A negative count makes no sense here. The huge negative change takes any
                // permitted depth below zero, so `reach` refuses the code.
                e.change = moved < 0 || dropped < 0 ? -VM_CHECK_MAX_DEPTH * 2 : -dropped;
            } else if (t2 == VM_DELETE) {
                // A delete leaves a 16-byte result in place of its reference.
                e.needs = ReferenceBytes(word, ref);
                e.change = 16 - e.needs;
            } else {
                // A declare has no value on the stack, only what its reference takes.
                e.needs = ReferenceBytes(word, ref) + (t2 == VM_DECLARE ? 0 : VM_SlotSize(t2));
                e.change = -e.needs;
            }
            break;
        case VM_OP_DUP: {
            const int32_t size = VM_SlotSize(t1);
            // Bits 8 to 14 set with bit 15 clear mark the form that reorders values. The two low
            // nibbles count 16-byte units: 0x0121 puts the top two beneath the next one, needs 48
            // bytes and leaves the depth alone.
            if ((word & 0xFF00) != 0 && (word & 0x8000) == 0) {
                e.needs = static_cast<int32_t>(((word >> 4) & 0xF) + (word & 0xF)) * 16;
            } else {
                const int32_t n = static_cast<int32_t>(word & 0x7FFF);
                // The plain form copies the top n + 1 values: n = 1 with 16-byte values needs 32
                // bytes and adds 32. With bit 15 set, the same bytes must be there but only one
                // value is added.
                e.needs = (n + 1) * size;
                e.change = (word & 0x8000) ? size : (n + 1) * size;
            }
            break;
        }
        case VM_OP_CONV:
        case VM_OP_NEG:
        case VM_OP_NOT:
            // The object runtime's forms give a value, or an int32 truth for
            // the logical not and the conversion to bool (variant 1).
            e.needs = VM_SlotSize(t1);
            // A 16-byte value turned into an int32 truth changes the depth by 4 - 16 = -12.
            // Negation gives a full value whatever its non-zero variant.
            if (VM_Variant(word) != 0) e.change = (VM_Variant(word) == 1 && VM_HandlerOf(word) != VM_OP_NEG ? 4 : 16) - e.needs;
            else if (VM_HandlerOf(word) == VM_OP_CONV) e.change = VM_SlotSize(t2) - e.needs;
            break;
        case VM_OP_SET:
            e.needs = VM_SlotSize(t1) + VM_SlotSize(t2);
            e.change = 4 - e.needs;
            break;
        case VM_OP_BRANCH:
            e.falls = false;
            e.branches = true;
            break;
        case VM_OP_BRANCH_TRUE:
        case VM_OP_BRANCH_FALSE:
            e.needs = 4;
            // The condition is gone on both paths, so both changes must be set.
            e.change = e.branchChange = -4;
            e.branches = true;
            break;
        case VM_OP_CALL:
            e.needs = CallBytes(word);
            // Each call leaves one 16-byte result: without arguments the stack grows by 16, with
            // three it shrinks by 32.
            e.change = 16 - e.needs;
            break;
        case VM_OP_PUSHENV:
            e.needs = (word & kObjectTargetBit) ? 16 : 4;
            // The record replaces the target on both paths, since the popenv that the branch leads
            // to also expects it.
            e.change = e.branchChange = VM_WITH_RECORD_SIZE - e.needs;
            e.branches = true;
            break;
        case VM_OP_POPENV:
            e.needs = VM_WITH_RECORD_SIZE;
            // Only the fall-through drops the record. branchChange stays 0, because the next round
            // of the block still uses it.
            e.change = -VM_WITH_RECORD_SIZE;
            e.branches = ((word >> 16) & 0xFF) != VM_POPENV_LEAVE;
            break;
        case VM_OP_RET: {
            const int type = static_cast<int>((word >> 16) & 0xFF);
            // A return with the immediate type takes no value from the stack.
            e.needs = type == VM_IMMEDIATE ? 0 : VM_SlotSize(type);
            e.falls = false;
            break;
        }
        case VM_OP_EXIT: e.falls = false; break;
        case VM_OP_POPZ:
        case VM_OP_BREAK:
            e.needs = VM_SlotSize(t1);
            e.change = -e.needs;
            break;
        default: {
            // Binary operators: a variable operand gives a 16-byte value,
            // a double or int64 one an 8-byte result, others 4 bytes.
            e.needs = VM_SlotSize(t1) + VM_SlotSize(t2);
            // A variant other than 0 asks for a 16-byte result, except for rem, where it says
            // nothing about the result. An int32 with a double takes 4 + 8 bytes and leaves 8, a
            // change of -4.
            const bool value = t1 == VM_VARIABLE || t2 == VM_VARIABLE || (VM_Variant(word) != 0 && VM_HandlerOf(word) != VM_OP_REM);
            const bool wide = t1 == VM_DOUBLE || t2 == VM_DOUBLE || t1 == VM_INT64 || t2 == VM_INT64;
            e.change = (value ? 16 : wide ? 8 : 4) - e.needs;
            break;
        }
        }
        return e;
    }

    // Removes the values that fill the top `bytes` of the stack (into
    // `taken`, the first pushed first, when given); false when the stack holds
    // fewer bytes or a value would be cut.
    static bool Take(std::vector<VMStackItem>& layout, int32_t bytes, std::vector<VMStackItem>* taken = nullptr)
    {
        // Counts down with an index and shortens the layout only at the end, so a failed call
        // leaves it as it was. From a 4-byte item with a 16-byte one on top, 20 bytes take both,
        // while 8 would cut the top one and fail.
        size_t first = layout.size();
        while (bytes > 0) {
            if (first == 0 || layout[first - 1].size > bytes) return false;
            bytes -= layout[--first].size;
        }
        // Must come before the resize, which destroys the items.
        if (taken != nullptr) taken->assign(layout.begin() + static_cast<ptrdiff_t>(first), layout.end());
        layout.resize(first);
        return true;
    }

    static void Put(std::vector<VMStackItem>& layout, int type)
    {
        // The size follows from the type. The with-record has a size of its own, so Transfer adds
        // it without this helper.
        layout.push_back({type, VM_SlotSize(type)});
    }

    // What the instruction leaves on the stack in place of what it takes,
    // along its fall-through or its branch; false when its operands cannot
    // be told apart in the layout.
    bool Transfer(int32_t at, uint32_t word, bool branch, std::vector<VMStackItem>& layout) const
    {
        // Works on the layout in place and may leave it half changed when it returns false, so
        // callers must then discard it.
        if (word >= VM_BREAK_WORD) return true; // the array check only reads its index
        const int t1 = VM_FirstType(word), t2 = VM_SecondType(word);
        const uint32_t ref = VM_HasOperand(word) ? Operand(at) : 0;
        const int handler = VM_HandlerOf(word);
        const auto objectForm = [&](int type) {
            // The object runtime's forms give a value, or an int32 truth for
            // the logical not and the conversion to bool (variant 1).
            if (!Take(layout, VM_SlotSize(type))) return false;
            Put(layout, VM_Variant(word) == 1 && handler != VM_OP_NEG ? VM_INT32 : VM_VARIABLE);
            return true;
        };
        switch (handler) {
        case VM_OP_PUSH: {
            // Gives the type as later instructions see it: an immediate lies on the stack as an
            // int32, and a debug string as a string.
            const int pushed = t1 == VM_IMMEDIATE ? VM_INT32 : t1 == VM_DEBUG_STRING ? VM_STRING : t1;
            if (VM_SlotSize(pushed) == 0 || (t1 == VM_VARIABLE && !Take(layout, ReferenceBytes(word, ref)))) return false;
            Put(layout, pushed);
            return true;
        }
        case VM_OP_PUSH_LOCAL:
        case VM_OP_PUSH_GLOBAL:
        case VM_OP_PUSH_BUILTIN: Put(layout, VM_VARIABLE); return true;
        case VM_OP_PUSH_IMMEDIATE: Put(layout, VM_INT32); return true;
        case VM_OP_POP: {
            if (t1 == VM_IMMEDIATE) {
                // The top value moves beneath the values under it, then the
                // top bytes are dropped.
                const int32_t moved = static_cast<int8_t>(word & 0xFF) * 4;
                const int32_t dropped = static_cast<int8_t>((word >> 8) & 0xFF) * 4;
                std::vector<VMStackItem> item, under;
                // Take treats a negative count as nothing to take and succeeds, so the sign of
                // `moved` is tested here and that of `dropped` below.
                if (moved < 0 || !Take(layout, VM_SlotSize(t2), &item) || !Take(layout, moved, &under)) return false;
                // The moved value goes back first and so ends up lower: with int32 i under value
                // v, [i, v] becomes [v, i].
                layout.insert(layout.end(), item.begin(), item.end());
                layout.insert(layout.end(), under.begin(), under.end());
                return dropped >= 0 && Take(layout, dropped);
            }
            const int32_t value = t2 == VM_DELETE || t2 == VM_DECLARE ? 0 : VM_SlotSize(t2);
            if (!Take(layout, ReferenceBytes(word, ref) + value)) return false;
            if (t2 == VM_DELETE) Put(layout, VM_VARIABLE);
            return true;
        }
        case VM_OP_DUP: {
            if ((word & 0xFF00) != 0 && (word & 0x8000) == 0) {
                // The top values move beneath the next ones.
                std::vector<VMStackItem> top, next;
                // For 0x0121 over [a, b, c], `top` is [b, c] and `next` is [a]; put back in that
                // order they give [b, c, a].
                if (!Take(layout, static_cast<int32_t>((word >> 4) & 0xF) * 16, &top) ||
                    !Take(layout, static_cast<int32_t>(word & 0xF) * 16, &next))
                    return false;
                layout.insert(layout.end(), top.begin(), top.end());
                layout.insert(layout.end(), next.begin(), next.end());
                return true;
            }
            if (VM_SlotSize(t1) == 0) return false;
            // With bit 15 set, the low bits say how deep the copied value lies, not how many
            // copies are made.
            const int32_t copies = (word & 0x8000) ? 1 : static_cast<int32_t>(word & 0x7FFF) + 1;
            for (int32_t i = 0; i < copies; ++i) Put(layout, t1);
            return true;
        }
        case VM_OP_CONV:
            if (VM_Variant(word) != 0) return objectForm(t1);
            if (!Take(layout, VM_SlotSize(t1))) return false;
            Put(layout, t2);
            return true;
        case VM_OP_NEG:
        case VM_OP_NOT:
            if (VM_Variant(word) != 0) return objectForm(t1);
            if (!Take(layout, VM_SlotSize(t1))) return false;
            Put(layout, t1);
            return true;
        case VM_OP_SET:
            if (!Take(layout, VM_SlotSize(t1) + VM_SlotSize(t2))) return false;
            Put(layout, VM_INT32);
            return true;
        case VM_OP_BRANCH: return true;
        case VM_OP_BRANCH_TRUE:
        case VM_OP_BRANCH_FALSE: return Take(layout, 4);
        case VM_OP_CALL:
            if (!Take(layout, CallBytes(word))) return false;
            Put(layout, VM_VARIABLE);
            return true;
        case VM_OP_PUSHENV:
            if (!Take(layout, (word & kObjectTargetBit) ? 16 : 4)) return false;
            // The record is one item, so Take can remove it whole or not at all.
            layout.push_back({VM_IMMEDIATE, VM_WITH_RECORD_SIZE});
            return true;
        // On the branch back the record stays for the next round; only the way out removes it.
        case VM_OP_POPENV: return branch || Take(layout, VM_WITH_RECORD_SIZE);
        case VM_OP_RET:
        // Nothing runs after these, so there is no layout to give.
        case VM_OP_EXIT: return false;
        case VM_OP_POPZ:
        case VM_OP_BREAK: return Take(layout, VM_SlotSize(t1));
        default: {
            // Binary operators: a value when either operand is one (or in the
            // object runtime's forms), else a double or int64 from a wide
            // operand, a string from strings, an int32.
            if (!Take(layout, VM_SlotSize(t1)) || !Take(layout, VM_SlotSize(t2))) return false;
            // The tests run from the strongest type down: a value wins over a double, a double
            // over an int64. An int32 with an int64 gives an int64. The sizes must agree with
            // EffectOf.
            const bool value = t1 == VM_VARIABLE || t2 == VM_VARIABLE || (VM_Variant(word) != 0 && handler != VM_OP_REM);
            if (value) Put(layout, VM_VARIABLE);
            else if (t1 == VM_DOUBLE || t2 == VM_DOUBLE) Put(layout, VM_DOUBLE);
            else if (t1 == VM_INT64 || t2 == VM_INT64) Put(layout, VM_INT64);
            else Put(layout, t1 == VM_STRING || t2 == VM_STRING ? VM_STRING : VM_INT32);
            return true;
        }
        }
    }

    static bool SameLayout(const std::vector<VMStackItem>& a, const std::vector<VMStackItem>& b)
    {
        // The form with both ends also compares the lengths, so a layout that is only the
        // beginning of another does not match.
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const VMStackItem& x, const VMStackItem& y) {
            return x.type == y.type && x.size == y.size;
        });
    }

    // The layout as the instruction at `target` begins, from `startOffset`.
    // Paths that meet with different layouts (the checker only matches their
    // depths), or whose values cannot be told apart, leave it unknown: false.
    bool LayoutAt(int32_t startOffset, int32_t target, std::vector<VMStackItem>& layout)
    {
        // MarkStarts must run first, because IsTarget reads the marks it sets. The end is refused
        // for both offsets, as no instruction begins there.
        if (!MarkStarts() || !IsTarget(startOffset) || !IsTarget(target) || target == buffer.size ||
            startOffset == buffer.size)
            return false;
        // States only move forward: an offset goes from unreached to known or unknown, and never
        // back from unknown.
        enum : uint8_t { UNREACHED, KNOWN, UNKNOWN };
        std::vector<std::vector<VMStackItem>> layouts(starts.size());
        std::vector<uint8_t> state(starts.size(), UNREACHED);
        std::vector<int32_t> work{startOffset};
        state[static_cast<size_t>(startOffset / 4)] = KNOWN;
        // Each instruction changes state at most twice, so the walk ends.
        while (!work.empty()) {
            const int32_t at = work.back();
            work.pop_back();
            const uint32_t word = buffer.WordAt(at);
            const Effect e = EffectOf(at, word);
            // `handler`: entered by an exception, with the try statement's
            // values and the thrown one.
            const auto follow = [&](int32_t to, bool branch, bool handler = false) {
                if (!IsTarget(to) || to == buffer.size) return;
                const size_t from = static_cast<size_t>(at / 4), into = static_cast<size_t>(to / 4);
                if (state[into] == UNKNOWN) return;
                // A copy, because the same starting layout serves the fall-through, the branch and
                // the handlers in turn.
                std::vector<VMStackItem> next = layouts[from];
                // The hook's arguments are taken and the thrown value put in their place. The
                // comma expression is there only to give true after Put, which returns nothing.
                const bool moved = handler ? Take(next, e.needs) && (Put(next, VM_VARIABLE), true)
                                           : Transfer(at, word, branch, next);
                // An unknown layout makes what follows it unknown too.
                const bool known = state[from] == KNOWN && moved;
                if (known && state[into] == KNOWN && SameLayout(layouts[into], next)) return;
                if (known && state[into] == UNREACHED) {
                    state[into] = KNOWN;
                    layouts[into] = std::move(next);
                } else {
                    // Reached when two layouts differ or this one is unknown. Queuing the offset
                    // again carries that on to instructions already worked out from the old
                    // layout.
                    state[into] = UNKNOWN;
                    layouts[into].clear();
                }
                work.push_back(to);
            };
            if (e.falls) follow(at + static_cast<int32_t>(VM_InstructionLength(word)), false);
            if (e.branches) follow(at + VM_BranchOffset(word) * 4, true);
            int32_t from = at, catchAt = -1, finallyAt = -1;
            // CheckInstruction has not run for this query, so tryHandlers is empty and the offsets
            // are read from the code again.
            if (IsTryHookCall(at, word) && ArgumentConstant(from, catchAt) && ArgumentConstant(from, finallyAt)) {
                for (const int32_t handler : {catchAt, finallyAt})
                    if (handler != -1) follow(handler, false, true);
            }
        }
        if (state[static_cast<size_t>(target / 4)] != KNOWN) return false;
        layout = std::move(layouts[static_cast<size_t>(target / 4)]);
        return true;
    }

    // Marks where instructions start; false when one runs past the end.
    bool MarkStarts()
    {
        const int32_t size = buffer.size;
        // The later passes step through whole words and rely on this.
        if (size < 0 || size % 4 != 0) return Fail(0, "the code length %d is not a whole number of words", size);
        starts.assign(static_cast<size_t>(size / 4) + 1, 0);
        for (int32_t at = 0; at < size;) {
            const uint32_t word = buffer.WordAt(at);
            const int32_t length = static_cast<int32_t>(VM_InstructionLength(word));
            // Compares with the space left instead of adding to `at`, so the sum cannot overflow.
            // Past this point the words and operands of marked instructions can be read without
            // another bounds test.
            if (length > size - at) return Fail(at, "the instruction runs past the end of the code");
            starts[static_cast<size_t>(at / 4)] = 1;
            at += length;
        }
        return true;
    }

    // Passes only when each instruction is sound alone and the stack depth is the same by
    // whichever path an instruction is reached.
    bool Run(int32_t startOffset)
    {
        const int32_t size = buffer.size;
        if (!MarkStarts()) return false;
        // Covers unreachable instructions too. It also fills tryHandlers and the slot counts, so
        // it has to finish before the walk below.
        for (int32_t at = 0; at < size;) {
            const uint32_t word = buffer.WordAt(at);
            if (!CheckInstruction(at, word)) return false;
            at += static_cast<int32_t>(VM_InstructionLength(word));
        }
        if (!IsTarget(startOffset)) return Fail(startOffset, "the start offset is not an instruction");
        if (startOffset == size) return true; // a unit that starts at the end runs nothing

        // Depth (bytes above the frame) at each reachable instruction.
        std::vector<int32_t> depth(starts.size(), -1);
        std::vector<int32_t> work{startOffset};
        depth[static_cast<size_t>(startOffset / 4)] = 0;
        // Records the depth for a target and queues it the first time only, so each instruction is
        // walked at most once and loops come to an end.
        auto reach = [&](int32_t from, int32_t target, int32_t d) {
            if (d < 0) return Fail(from, "the stack gives up more than was pushed");
            if (d > VM_CHECK_MAX_DEPTH) return Fail(from, "the stack grows beyond %d bytes", VM_CHECK_MAX_DEPTH);
            // Any depth within the limits will do at the end of the code, since nothing there
            // reads the stack.
            if (target == size) return true;
            int32_t& known = depth[static_cast<size_t>(target / 4)];
            if (known == -1) {
                known = d;
                work.push_back(target);
                return true;
            }
            // An instruction needs one fixed depth. If one path arrives with 16 bytes and another
            // with 4, the code is refused, which also stops a loop that grows the stack each
            // round.
            return known == d ? true : Fail(target, "paths meet with stack depths %d and %d", known, d);
        };
        while (!work.empty()) {
            const int32_t at = work.back();
            work.pop_back();
            const int32_t d = depth[static_cast<size_t>(at / 4)];
            const uint32_t word = buffer.WordAt(at);
            const Effect e = EffectOf(at, word);
            // Tested apart from the change, since an instruction can read deeper than it removes.
            if (e.needs > d) return Fail(at, "the instruction takes %d bytes from a stack of %d", e.needs, d);
            const int32_t next = at + static_cast<int32_t>(VM_InstructionLength(word));
            if (e.falls && !reach(at, next, d + e.change)) return false;
            if (e.branches && !reach(at, at + VM_BranchOffset(word) * 4, d + e.branchChange)) return false;
            // A hook reached at depth 32 takes its two arguments, 32 bytes, so its handlers begin
            // at 16, with just the thrown value.
            if (const std::pair<int32_t, int32_t>* handlers = TryHandlersAt(at)) {
                // Entered by an exception: the try statement's stack and the thrown value.
                for (const int32_t handler : {handlers->first, handlers->second})
                    if (handler != -1 && !reach(at, handler, d - e.needs + 16)) return false;
            }
        }
        return true;
    }
};

} // namespace

bool VM_CheckCode(const VMBuffer& buffer, int32_t startOffset, const VMCheckLimits& limits, std::string* reason,
                  VMSlotsUsed* used)
{
    // The slot counts are raised while the check runs, so after a failure `used` may cover only
    // part of the code.
    Checker checker{buffer, limits, reason, used, {}, {}};
    return checker.Run(startOffset);
}

bool VM_StackLayout(const VMBuffer& buffer, int32_t startOffset, int32_t at, bool after, std::vector<VMStackItem>& layout)
{
    // The layout walk reads just the try hook's id from the limits, so the rest can keep their
    // defaults. The null `reason` means that a failure gives no text.
    VMCheckLimits limits;
    if (!Builtin_Find("@@try_hook@@", &limits.tryHookId)) limits.tryHookId = -1;
    Checker checker{buffer, limits, nullptr, nullptr, {}, {}};
    if (!checker.LayoutAt(startOffset, at, layout)) return false;
    // For the state after the instruction, its own effect is applied along the fall-through. A ret
    // or exit has none, so this gives false there.
    return !after || checker.Transfer(at, buffer.WordAt(at), false, layout);
}
