// Script frames outside the loop: the calls and returns of the handlers,
// the values a stopped run gives up, and the unwinding of a thrown exception
// to its try statement.
#include "Code/VM_Frames.h"

#include "Platform/Console.h"
#include "Code/VM_Check.h"
#include "Code/VM_ObjectOperators.h"

#include <cstdint>
#include <vector>

using namespace VMFast;

// The running unit's tables and bytes.
void VM::EnterCode(VMState* state, const CCode* code)
{
    state->code = code;
    VMBuffer* buffer = const_cast<VMBuffer*>(code->m_bytecode);
    // The loop needs the decoded records and the offset map, so a unit is prepared on its first
    // entry; later entries find decoded set and skip this.
    if (buffer->decoded == nullptr) buffer->Prepare();
    state->buffer = buffer;
}

namespace VMFast {

// The slow half of FreeOwnLocals, which stores the object itself when the entry for the depth
// exists and is empty. Here the list grows with null entries (size 2, depth 4: size 5), or the
// occupant goes to LocalsFree before it is overwritten.
[[gnu::noinline]] void KeepAtDepth(VMState* state, KWObjectBase* locals, int32_t depth)
{
    std::vector<KWObjectBase*>& kept = state->spareLocals;
    if (static_cast<size_t>(depth) >= kept.size()) kept.resize(static_cast<size_t>(depth) + 1, nullptr);
    if (kept[depth] != nullptr) LocalsFree(kept[depth], true);
    kept[depth] = locals;
}

} // namespace VMFast

// Serves frames flagged FRAME_CALL_OBJECTS, whose slot 0 callv filled with the arguments object.
// LeaveFrame comes here before it restores the caller's buffer, so readsArgumentsObject is still
// the callee's.
void VM_GiveBackCallObjects(const VMState* state, KWObjectBase* locals)
{
    if (locals == nullptr) return;
    RValue* held = locals->m_slotCount > 0 ? locals->GetSlot(0) : nullptr;
    if (held != nullptr && !state->buffer->readsArgumentsObject && ValueKind(*held) == VALUE_OBJECT &&
        held->pObj != nullptr && g_vmObjectHooks.releaseArguments != nullptr) {
        // The slot is unset before the release, so LocalsFree does not find the same object there
        // again.
        KWObjectBase* arguments = held->pObj;
        *held = RValue{{0}, 0, VALUE_UNSET};
        g_vmObjectHooks.releaseArguments(arguments);
    }
    LocalsFree(locals);
}

// FreeOwnLocals may put the bottom routine's object into spareLocals, so the spares are emptied
// after it.
void VM::ReleaseLocals(VMState* state)
{
    FreeOwnLocals(state, state->framePointer, 0);
    VM_FRAME_PUT(state->framePointer, locals, nullptr);
    for (KWObjectBase* kept : state->spareLocals)
        if (kept != nullptr) LocalsFree(kept, true);
    state->spareLocals.clear();
}

namespace {

// A for-in loop whose iterator a run gives up ends with it: nothing else
// would end it (an exception left the loop).
void EndLoopAt(const uint8_t* slot)
{
    const RValue value = Get<RValue>(slot);
    if (ValueKind(value) == VALUE_ITERATOR && value.ptr != nullptr && g_vmObjectHooks.endLoopIterator != nullptr)
        g_vmObjectHooks.endLoopIterator(value.ptr);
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
    // The stack grows down towards state->stack, so this difference is the room left. It is tested
    // before the frame is written, and the frame goes at the top Enlarge returns.
    if (top - state->stack < VM_STACK_LOW_WATER) {
        top = VM::Enlarge(top, state);
        if (state->stopped) return top;
    }
    KWObjectBase* own = nullptr;
    // The current cursor is saved as the return record, so it must be read before the script's
    // start replaces it below.
    top = EnterFrame(script, argumentCount, top, state, locals, state->cursor, 0, own);
    state->pc = script->m_startOffset;
    state->cursor = StartCursor(script);
    return top;
}

// Slots carry no type of their own, so the layout at the stopped instruction tells what to
// release. The `keep` bytes nearest the frame stay. When no layout fits the depth, nothing is
// released.
void ReleaseStoppedValues(VMState* state, const uint8_t* top, int64_t keep)
{
    const VMBuffer* buffer = state->buffer;
    const int64_t depth = state->framePointer - top;
    // The cursor already points past the running instruction.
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
    // Items run from the frame downwards. With sizes 16, 4, 16 a depth of 20 matches after two
    // items, so the third was taken; a depth of 24 matches no prefix.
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
        // With three 16-byte items and a keep of 32, only the third, at distance 48, is released.
        if (state->framePointer - slot <= keep) continue;
        if (item.type == VM_VARIABLE) {
            // The iterator is read from the slot, so its loop ends before the slot is freed.
            EndLoopAt(slot);
            VMSlot::FreeValueAt(slot);
        } else if (item.type == VM_STRING) StringRecordRelease(VM_StringTake(Get<uint32_t>(slot)));
    }
}

uint8_t* PopFrame(VMState* state)
{
    // Without caller code there is nothing to resume: only the frame itself is passed over, and
    // framePointer stays.
    if (VM_FRAME_GET(state->framePointer, callerCode) == nullptr) {
        --state->callDepth;
        return state->framePointer + sizeof(CallFrame);
    }
    int32_t returnCursor = 0;
    uint8_t callerFlags = 0;
    uint8_t* past = LeaveFrame(state, returnCursor, callerFlags);
    state->cursor = returnCursor;
    // LeaveFrame has restored the caller's buffer, so the record is looked up in the caller's
    // table.
    state->pc = state->buffer->decoded[returnCursor].at;
    return past;
}

// An offset inside an instruction fails the last test: offset 12 mapped to a record that begins at
// 8 gives false.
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
    // The request stays active, so the run that holds the try statement can still take it.
    if (request.target != state) {
        // The exception passes this run: it ends as a stopped run does.
        Stop(state);
        return top;
    }
    // Values go before their frame, while the buffer still describes them. From depth 3 to a try
    // at depth 1, two frames are popped.
    while (state->callDepth > request.callDepth && !state->stopped) {
        ReleaseStoppedValues(state, top);
        top = PopFrame(state);
    }
    // The value changes owner here: from now on it is either freed or pushed, once.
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
    // A stackDepth of 32 keeps 32 bytes below the frame and puts the exception in the 16 beneath
    // them.
    top = VMSlot::Push(state->framePointer - request.stackDepth, value);
    state->pc = request.resumeAt;
    state->currentInstruction = request.resumeAt;
    state->cursor = state->buffer->offsetMap[request.resumeAt / 4];
    return top;
}

} // namespace VM
