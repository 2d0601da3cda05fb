// Script call frames: a call's frame pushed and popped, the locals object a
// routine enters with and leaves behind (kept by depth for the next call),
// and the code unit a call record names. Inline, so the fast loop makes its
// calls and returns in place; the calls made outside it are in VM_Frames.cpp.
#pragma once

#include "Base/ProfileMarkers.h"
#include "Code/Code_Compiled.h"
#include "Code/VM_FastAccess.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace VMFast {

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

// Keeps the cleared locals object of a call that ended at `depth` for the
// next call at that depth; the one kept there before goes to the spares.
void KeepAtDepth(VMState* state, KWObjectBase* locals, int32_t depth);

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
// call (PlainRun, the profiler off) is given no locals object. The frame's
// flags are `callerFlags` and whether the object was supplied. Returns the
// locals object the routine starts with.
template <bool plain = false>
[[gnu::always_inline]] inline KWObjectBase* EnterOwnLocals(VMState* state, KWObjectBase* supplied, int32_t count,
                                                       uint8_t callerFlags)
{
    uint8_t* frame = state->framePointer;
    if constexpr (plain) {
        KWObjectBase* own = nullptr;
        if (count > 0 && state->buffer->fastLocalSlots > 0) own = TakeLocals(state, count, state->callDepth);
        VM_FRAME_PUT(frame, flags, callerFlags);
        VM_FRAME_PUT(frame, locals, own);
        return own;
    }
    VM_FRAME_PUT(frame, flags, static_cast<uint8_t>(callerFlags | (supplied != nullptr ? FRAME_LOCALS_SUPPLIED : 0)));
    if (supplied == nullptr && count > 0 && (state->buffer->fastLocalSlots > 0 || g_ScriptObjectsOn)) {
        KWObjectBase* own = g_ScriptObjectsOn ? LocalsCreate(count) : TakeLocals(state, count, state->callDepth);
        VM_FRAME_PUT(frame, locals, own);
        return own;
    }
    VM_FRAME_PUT(frame, locals, supplied);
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
    if constexpr (!plain) {
        if (VM_UNLIKELY((VM_FRAME_GET(frame, flags) & FRAME_CALL_OBJECTS) != 0)) {
            VM_GiveBackCallObjects(state, locals);
            return;
        }
    }
    if (locals == nullptr || (VM_FRAME_GET(frame, flags) & FRAME_LOCALS_SUPPLIED) != 0) return;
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

// The first of `count` slots from `first` that holds something counted (a
// text, an array, ...), or the end: reals mostly, which hold nothing.
[[gnu::always_inline]] inline const RValue* FirstCounted(const uint8_t* first, int32_t count)
{
    const auto* slot = reinterpret_cast<const RValue*>(first);
    const RValue* const end = slot + count;
    while (slot < end && !ValueNeedsRelease(slot->kind)) ++slot;
    return slot;
}

// Pushes the frame of a call to a script with bytecode whose `argumentCount`
// arguments lie on top (the first at the top itself) and enters the script;
// the caller resumes at record `returnCursor`; `callerFlags` (FRAME_PLAIN,
// FRAME_CALLER_CHECKED) tell how the fast loop made the call. The new top; the script's first record is
// for the caller to find, its locals object is in `own`. A plain call
// (PlainRun, the profiler off) is not profiled, its script comes prepared,
// and the slots of code that names at most VM_STACK_LOCALS_LARGEST locals lie
// on the stack above the frame (no locals object).
template <bool plain = false>
[[gnu::always_inline]] inline uint8_t* EnterFrame(const CCode* script, int32_t argumentCount, uint8_t* top,
                                              VMState* state, KWObjectBase* locals, int32_t returnCursor,
                                              uint8_t callerFlags, KWObjectBase*& own)
{
    const auto shift = static_cast<int8_t>(reinterpret_cast<uintptr_t>(top) & 7);
    if (VM_UNLIKELY(shift != 0)) {
        std::memmove(top - shift, top, 16 * static_cast<size_t>(argumentCount));
        top -= shift;
    }
    uint8_t* argumentsAt = top;
    const VMBuffer* buffer = script->m_bytecode;
    // A plain call of code that names a few locals keeps their slots on the
    // stack, unset, above its frame.
    int16_t onStack = 0;
    bool ownObject = !plain;
    if constexpr (plain) {
        const int32_t named = buffer->localSlots;
        ownObject = static_cast<uint32_t>(named) > static_cast<uint32_t>(VM_STACK_LOCALS_LARGEST);
        if (!ownObject) {
            onStack = static_cast<int16_t>(named);
            // Two slots a step: an odd count unsets one cell more, beneath
            // the slots, where the frame is written next.
            static_assert(sizeof(CallFrame) >= sizeof(RValue));
            const RValue unset{{0}, 0, VALUE_UNSET};
            for (int32_t i = 0; i < named; i += 2) {
                Put(top - 16 * (i + 1), unset);
                Put(top - 16 * (i + 2), unset);
            }
            top -= 16 * static_cast<ptrdiff_t>(named);
        }
    }
    // The frame is written field by field where it lies: building it aside
    // and copying it whole stalls on the partly written copy.
    top -= sizeof(CallFrame);
    VM_FRAME_PUT(top, stackLocals, onStack);
    VM_FRAME_PUT(top, returnCursor, returnCursor);
    VM_FRAME_PUT(top, argumentCount, argumentCount);
    VM_FRAME_PUT(top, callerFrameOffset, static_cast<int32_t>(state->framePointer - top));
    VM_FRAME_PUT(top, callerSelf, state->self);
    VM_FRAME_PUT(top, callerOther, state->other);
    VM_FRAME_PUT(top, callerCode, state->code);
    VM_FRAME_PUT(top, argumentShift, shift);

    if (script != state->code) { // a recursive call keeps its tables
        if constexpr (plain) {
            state->code = script;
            state->buffer = buffer;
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
        VM_FRAME_PUT(top, flags, callerFlags);
        own = nullptr;
        return top;
    }
    // A plain call's run is not wide: the slots its code names serve.
    const int32_t named = buffer->localSlots;
    own = EnterOwnLocals<plain>(state, locals, plain && named >= 0 ? named : VM_LocalSlotsFor(state, script),
                                callerFlags);
    return top;
}

// The record a script's code starts at.
inline int32_t StartCursor(const CCode* script)
{
    return script->m_bytecode->offsetMap[static_cast<uint32_t>(script->m_startOffset) / 4];
}

// The local slots of the routine whose frame is at `frame`, as the fast loop
// holds them while its own code alone reaches them: those of its locals
// object, or those on the stack above the frame (none when it has neither).
[[gnu::always_inline]] inline RValue* FrameSlots(uint8_t* frame)
{
    // Slots on the stack are the common case: most routines name few locals.
    const KWObjectBase* locals = VM_FRAME_GET(frame, locals);
    if (VM_LIKELY(locals == nullptr))
        return VM_FRAME_GET(frame, stackLocals) > 0 ? VM_FrameStackLocals(frame) : nullptr;
    return locals->m_slots;
}

// Pops the frame of the running script call (not the bottom one) and gives
// the caller back its code, locals, arguments and instances; returns the
// stack top past the frame and the call's arguments, the caller's record to
// resume at in `returnCursor` and the frame's flags in `callerFlags`. A
// plain return (of a plain call) has no profiler mark to end and no try
// record to drop (only the object runtime makes them).
template <bool plain = false>
[[gnu::always_inline]] inline uint8_t* LeaveFrame(VMState* state, int32_t& returnCursor, uint8_t& callerFlags)
{
    --state->callDepth;
    if constexpr (!plain) {
        if (VM_UNLIKELY(ProfilerOn)) Profiler_Pop();
        while (VM_UNLIKELY(!state->tries.empty()) && state->tries.back().callDepth > state->callDepth)
            state->tries.pop_back();
    }
    uint8_t* frame = state->framePointer;
    uint8_t* past = frame + sizeof(CallFrame);
    // The local slots on the stack and the arguments' slots above them are
    // given up with the frame: only what they hold is released. One pass
    // over both finds whether any holds something counted.
    const int32_t onStack = VM_FRAME_GET(frame, stackLocals);
    const int32_t argumentCount = VM_FRAME_GET(frame, argumentCount);
    const RValue* const counted = FirstCounted(past, onStack + argumentCount);
    const auto* arguments = reinterpret_cast<const RValue*>(past) + onStack;
    if (onStack > 0) {
        auto* slots = reinterpret_cast<RValue*>(past);
        for (RValue* slot = slots + (counted - slots); slot < arguments; ++slot) ReleaseCell(*slot);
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
    callerFlags = VM_FRAME_GET(frame, flags);
    if (VM_UNLIKELY(counted < arguments + argumentCount)) {
        const RValue* first = counted > arguments ? counted : arguments;
        const auto left = static_cast<int32_t>(arguments + argumentCount - first);
        VM_ReleaseGivenUp(reinterpret_cast<const uint8_t*>(first), left);
    }
    past += 16 * static_cast<ptrdiff_t>(argumentCount) + VM_FRAME_GET(frame, argumentShift);
    g_argumentBase = reinterpret_cast<RValue*>(VM_FrameArguments(callerFrame));
    g_argumentCount = VM_FRAME_GET(callerFrame, argumentCount);
    return past;
}

} // namespace VMFast
