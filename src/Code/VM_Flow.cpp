// Branches, calls, returns and with-blocks.
#include "Base/Error.h"
#include "Base/ProfileMarkers.h"
#include "Code/Code_Collector.h"
#include "Code/Code_Compiled.h"
#include "Code/Code_Function.h"
#include "Code/Code_Main.h"
#include "Code/Code_Object.h"
#include "Code/Code_Variable.h"
#include "Code/VM_Exec.h"
#include "Code/VM_Handlers.h"
#include "Code/VM_ObjectOperators.h"
#include "Code/VM_Stack.h"
#include "Platform/Hash.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using VMSlot::Get;
using VMSlot::Push;
using VMSlot::Put;

namespace {

constexpr uint32_t kObjectTargetBit = 1u << 23;

void JumpTo(VMState* state, int32_t target)
{
    state->pc = target;
    state->cursor = state->buffer->offsetMap[target / 4];
}

void Branch(uint32_t word, VMState* state)
{
    JumpTo(state, state->currentInstruction + VM_BranchOffset(word) * 4);
}

// Releases `count` argument values from `top` and puts the result where the
// deepest one was (pushed when there were none); returns the new top. The
// slots are given up as they are: only what the values hold is released.
[[gnu::always_inline]] inline uint8_t* ReplaceArguments(uint8_t* top, int32_t count, const RValue& result)
{
    VM_ReleaseGivenUp(top, count);
    top += 16 * static_cast<ptrdiff_t>(count);
    RValue moved = result;
    VMSlot::DetachOwner(moved, &result);
    return Push(top, moved);
}

uint8_t* CallScriptIndex(int32_t index, int32_t count, uint8_t* top, VMState* state)
{
    const CCode* code = g_vmHooks.scriptCode ? g_vmHooks.scriptCode(index) : nullptr;
    if (code == nullptr) {
        VMError(state, "call to non-existent script\n");
        return top;
    }
    if (code->m_bytecode == nullptr) {
        // A script without bytecode gives a real 0 for its arguments.
        RValue zero;
        ValueMakeReal(zero, 0.0);
        return ReplaceArguments(top, count, zero);
    }
    return VM::CallScript(code, count, top, state, nullptr);
}

// The instances a with-block's passes found, in order, without repeats. The
// list and the table of those seen are kept from one with-block to the next
// (no code runs while they fill, so only one is ever in use), and a table
// slot counts only when it carries the current pass number: a with-block
// over many instances allocates nothing once they have grown.
class WithCollector {
public:
    WithCollector()
    {
        Found().clear();
        if (++Pass() == 0) { // the numbers wrapped: no old slot may match
            std::fill(Seen().begin(), Seen().end(), SeenSlot{});
            Pass() = 1;
        }
    }
    WithCollector(const WithCollector&) = delete;
    WithCollector& operator=(const WithCollector&) = delete;

    const std::vector<KWObjectBase*>& Instances() const { return Found(); }

    void Walk(InstanceWalkList list, int32_t objectIndex, bool ownObjectOnly)
    {
        if (g_instanceWalks.forEach == nullptr) return;
        m_object = ownObjectOnly ? objectIndex : -1;
        g_instanceWalks.forEach(list, objectIndex, Visit, this);
    }

private:
    struct SeenSlot {
        KWObjectBase* instance = nullptr;
        uint32_t pass = 0;
    };
    static std::vector<KWObjectBase*>& Found()
    {
        static std::vector<KWObjectBase*> found;
        return found;
    }
    static std::vector<SeenSlot>& Seen()
    {
        static std::vector<SeenSlot> seen;
        return seen;
    }
    static uint32_t& Pass()
    {
        static uint32_t pass = 0;
        return pass;
    }

    // Marks the instance seen; false when it was already.
    static bool FirstSight(KWObjectBase* instance)
    {
        // At most half the slots in use, 64 at least.
        if (2 * (Found().size() + 1) > Seen().size()) {
            Seen().assign(std::max<size_t>(64, Seen().size() * 2), SeenSlot{});
            for (KWObjectBase* found : Found()) Enter(found);
        }
        return Enter(instance);
    }

    static bool Enter(KWObjectBase* instance)
    {
        std::vector<SeenSlot>& seen = Seen();
        const size_t mask = seen.size() - 1;
        const uint32_t pass = Pass();
        for (size_t i = size_t(Hash_Mix64(uint64_t(reinterpret_cast<uintptr_t>(instance)))) & mask;;
             i = (i + 1) & mask) {
            SeenSlot& slot = seen[i];
            if (slot.pass != pass) {
                slot = {instance, pass};
                return true;
            }
            if (slot.instance == instance) return false;
        }
    }

    static bool Visit(KWObjectBase* instance, void* context)
    {
        auto* self = static_cast<WithCollector*>(context);
        if (g_instanceWalks.isAvailable != nullptr && !g_instanceWalks.isAvailable(instance)) return true;
        if (self->m_object >= 0 && g_instanceWalks.objectIndexOf != nullptr &&
            g_instanceWalks.objectIndexOf(instance) != self->m_object)
            return true;
        if (FirstSight(instance)) Found().push_back(instance);
        return true;
    }

    int32_t m_object = -1; // pending lists: only instances of this object
};

} // namespace

uint8_t* VM_CallBuiltin(int32_t id, int32_t count, uint8_t* top, VMState* state)
{
    // The built-in reads its arguments in place: above a 4-byte slot they
    // move down 4 bytes to an 8-byte boundary, and its result moves back.
    g_vm.builtinTop = top;
    const int shift = static_cast<int>(reinterpret_cast<uintptr_t>(top) & 7);
    if (__builtin_expect(shift != 0, 0)) {
        std::memmove(top - shift, top, 16 * static_cast<size_t>(count));
        top -= shift;
    }
    const bool known = static_cast<unsigned>(id) < static_cast<unsigned>(g_builtinTable.count);
    StackTraceFrame frame{VM::TraceHead(), known ? g_builtinTable.entries[id].name : "", -1};
    VM::TraceHead() = &frame;
    RValue result;
    ValueMakeUndefined(result);
    const bool profiled = ProfilerOn;
    if (__builtin_expect(profiled, 0)) Profiler_Push(PROFILE_KIND_BUILTIN, static_cast<uint32_t>(id));
    if (known) {
        // As Builtin_Call does it, past the test of the id made above.
        const BuiltinRoutine* saved = g_currentBuiltin;
        const BuiltinRoutine* record = &g_builtinTable.entries[id];
        g_currentBuiltin = record;
        // The table may grow during the call; take the routine first.
        if (const TRoutine routine = record->routine)
            Builtin_Invoke(routine, record, result, reinterpret_cast<CInstance*>(state->self),
                           reinterpret_cast<CInstance*>(state->other), count, reinterpret_cast<RValue*>(top));
        g_currentBuiltin = saved;
    }
    VM::TraceHead() = frame.previous;
    g_vm.current = state;
    if (__builtin_expect(profiled, 0)) Profiler_Pop();
    if (__builtin_expect(g_vm.unwind.active, 0)) {
        // The routine threw: its arguments stay where they were for the unwind.
        ValueFree(result);
        if (shift != 0) std::memmove(top + shift, top, 16 * static_cast<size_t>(count));
        return top + shift;
    }
    top = ReplaceArguments(top, count, result);
    if (__builtin_expect(shift != 0, 0)) {
        std::memmove(top + shift, top, 16);
        top += shift;
    }
    return top;
}

VM_HANDLER(DoBranch)
{
    (void)operand;
    VM_CountBranch();
    Branch(word, state);
    return top;
}

VM_HANDLER(DoBranchTrue)
{
    (void)operand;
    VM_CountBranch();
    const int32_t condition = Get<int32_t>(top);
    if (condition != 0) Branch(word, state);
    return top + 4;
}

VM_HANDLER(DoBranchFalse)
{
    (void)operand;
    VM_CountBranch();
    const int32_t condition = Get<int32_t>(top);
    if (condition == 0) Branch(word, state);
    return top + 4;
}

VM_HANDLER(DoCallBuiltinFast)
{
    return VM_CallBuiltin(Get<int32_t>(operand), static_cast<int32_t>(word & 0xFFFF), top, state);
}

VM_HANDLER(DoCallScriptFast)
{
    return CallScriptIndex(Get<int32_t>(operand) - ROUTINE_ID_SCRIPT_BASE, static_cast<int32_t>(word & 0xFFFF), top,
                           state);
}

namespace {

// callv: the function value on top, this beneath it, then the arguments.
uint8_t* CallValue(uint32_t word, uint8_t* top, VMState* state)
{
    const int32_t count = static_cast<int32_t>(word & 0xFFFF);
    const RValue function = Get<RValue>(top);
    if (ValueKind(function) != VALUE_OBJECT || function.pObj == nullptr) {
        if (ValueKind(function) == VALUE_UNSET) VM_RaiseReferenceError(state, "Invalid callv target");
        else VM_RaiseTypeError(state, "Invalid callv target #2");
        return top;
    }
    const VMObjectHooks& h = g_vmObjectHooks;
    RValue self = Get<RValue>(top + 16);
    if (ValueKind(self) != VALUE_OBJECT) {
        RValue converted;
        ValueMakeUndefined(converted);
        if (h.toObject == nullptr || h.toObject(converted, self) != 0 || ValueKind(converted) != VALUE_OBJECT) {
            if (!g_vm.unwind.active) VMError(state, "could not convert rvalue of kind=%d to object", static_cast<int>(ValueKind(self)));
            return top;
        }
        VMSlot::FreeValueAt(top + 16);
        self = converted;
        Put(top + 16, self);
    }
    KWObjectBase* scope = nullptr;
    const CCode* code = h.functionCode != nullptr ? h.functionCode(function.pObj, &scope) : nullptr;
    if (code != nullptr && code->m_bytecode != nullptr) {
        KWObjectBase* locals = LocalsCreate(std::max({g_vm.localsCount, code->m_localsCount, 1}));
        locals->m_scopeNext = scope;
        RValue arguments;
        ValueMakeUndefined(arguments);
        if (h.createArguments != nullptr)
            h.createArguments(arguments, function.pObj, count, reinterpret_cast<RValue*>(top + 32));
        *locals->GetSlot(0) = arguments;
        // The function and this give way to the callee's frame over the arguments.
        top += 32;
        top = VM::CallScript(code, count, top, state, locals);
        if (!state->stopped) { // the callee's frame: its return gives both objects back
            uint8_t* frame = state->framePointer;
            VM_FRAME_PUT(frame, flags, static_cast<uint8_t>(VM_FRAME_GET(frame, flags) | FRAME_CALL_OBJECTS));
        }
        state->self = self.pObj;
        return top;
    }
    int32_t declared = 0;
    TRoutine routine = h.functionRoutine != nullptr ? h.functionRoutine(function.pObj, &declared) : nullptr;
    if (routine == nullptr) {
        VM_RaiseTypeError(state, "Invalid callv target #1");
        return top;
    }
    // The routine reads its arguments from an aligned copy, which goes back
    // to the stack afterwards (a routine may give up an argument); the
    // arguments it declares beyond those given read as undefined.
    std::vector<RValue> arguments(static_cast<size_t>(std::max(count, declared)));
    for (RValue& a : arguments) ValueMakeUndefined(a);
    // With no arguments and none declared the copy has no storage at all.
    if (count > 0) std::memcpy(arguments.data(), top + 32, 16 * static_cast<size_t>(count));
    RValue result;
    ValueMakeUndefined(result);
    const bool anyHolder = !Builtin_NeedsInstance(routine);
    routine(result, Builtin_Holder(anyHolder, reinterpret_cast<CInstance*>(self.pObj)),
            Builtin_Holder(anyHolder, reinterpret_cast<CInstance*>(state->other)), count, arguments.data());
    g_vm.current = state;
    if (count > 0) std::memcpy(top + 32, arguments.data(), 16 * static_cast<size_t>(count));
    for (size_t i = static_cast<size_t>(count); i < arguments.size(); ++i) ValueFree(arguments[i]);
    if (g_vm.unwind.active) {
        ValueFree(result);
        return top;
    }
    return ReplaceArguments(top, count + 2, result);
}

} // namespace

VM_HANDLER(DoCall)
{
    if (VM_FirstType(word) == VM_VARIABLE) return CallValue(word, top, state);
    if (VM_FirstType(word) != VM_INT32) {
        VMError(state, "DoCall :: Execution Engine type error");
        return top;
    }
    const int32_t id = Get<int32_t>(operand);
    int32_t count = static_cast<int32_t>(word & 0xFFFF);
    if (id < ROUTINE_ID_SCRIPT_BASE) return VM_CallBuiltin(id, count, top, state);
    if (id == ROUTINE_ID_SCRIPT_EXECUTE) {
        RValue index = Get<RValue>(top);
        const int32_t script = GetArgInt32(&index, 0);
        ValueFree(index);
        return CallScriptIndex(script, count - 1, top + 16, state);
    }
    if (id < ROUTINE_ID_EXTENSION_BASE) return CallScriptIndex(id - ROUTINE_ID_SCRIPT_BASE, count, top, state);
    // An extension function reads aligned copies of its arguments; it answers
    // real 0 when it gives nothing.
    std::vector<RValue> arguments(static_cast<size_t>(count));
    if (count > 0) std::memcpy(arguments.data(), top, sizeof(RValue) * static_cast<size_t>(count));
    RValue result;
    ValueMakeReal(result, 0.0);
    if (g_vmHooks.callExtension)
        g_vmHooks.callExtension(id - ROUTINE_ID_EXTENSION_BASE, count, arguments.data(), &result);
    g_vm.current = state;
    return ReplaceArguments(top, count, result);
}

VM_HANDLER(DoRet)
{
    (void)operand;
    const int type = static_cast<int>((word >> 16) & 0xFF);
    RValue value;
    if (type == VM_IMMEDIATE) {
        ValueMakeUndefined(value);
    } else if (VM_SlotSize(type) > 0) {
        value = VM_ValueFromSlot(type, top, true);
    } else {
        ValueMakeUndefined(value);
    }
    const bool delivers = type == VM_IMMEDIATE || VM_SlotSize(type) > 0;
    if (state->callDepth == 0) {
        // The run ends; its loop hands the value on top to the caller.
        state->pc = state->CodeSize();
        state->returnedValue = delivers;
        return delivers ? Push(top + VM_SlotSize(type), value) : top;
    }
    top = Push(VM::PopFrame(state), value);
#ifdef LW_CHECKED_BUILD
    if (state->callDepth == 0) GC_AtCallReturn(nullptr); // the value lies on the stack
#endif
    return top;
}

VM_HANDLER(DoExit)
{
    (void)word;
    (void)operand;
    if (state->callDepth == 0) {
        state->pc = state->CodeSize();
        return top;
    }
    top = VM::PopFrame(state);
    RValue zero;
    ValueMakeReal(zero, 0.0);
    top = Push(top, zero);
#ifdef LW_CHECKED_BUILD
    if (state->callDepth == 0) GC_AtCallReturn(nullptr);
#endif
    return top;
}

VM_HANDLER(DoPushEnv)
{
    (void)operand;
    WithRecord record{};
    record.kind = WITH_SINGLE;
    record.savedSelf = state->self;
    record.savedOther = state->other;
    const int32_t popenvAt = state->currentInstruction + VM_BranchOffset(word) * 4;
    auto skip = [&]() {
        top = Push(top, record);
        JumpTo(state, popenvAt);
        return top;
    };

    if (word & kObjectTargetBit) {
        RValue target = Get<RValue>(top);
        top += 16;
        if (ValueKind(target) != VALUE_OBJECT) {
            ValueFree(target);
            VMError(state, "FOo");
            return top;
        }
        state->other = state->self;
        state->self = target.pObj;
        return Push(top, record);
    }
    const int32_t target = Get<int32_t>(top);
    top += 4;
    WithCollector passes;
    switch (target) {
    case SCOPE_SELF:
    case VM_SCOPE_GLOBAL_OR_SELF: state->other = state->self; return Push(top, record);
    case SCOPE_OTHER: std::swap(state->self, state->other); return Push(top, record);
    case SCOPE_NOONE: return skip();
    case SCOPE_GLOBAL: VMError(state, "Cannot use global in with statement"); return top;
    case SCOPE_LOCAL: VMError(state, "Cannot use local in with statement"); return top;
    case SCOPE_ALL: passes.Walk(InstanceWalkList::Room, -1, false); break;
    default:
        if (target >= VARIABLE_ID_SLOT_BASE) {
            KWObjectBase* instance = g_instanceWalks.findById ? g_instanceWalks.findById(target) : nullptr;
            if (instance == nullptr || (g_instanceWalks.isAvailable && !g_instanceWalks.isAvailable(instance)))
                return skip();
            state->other = state->self;
            state->self = instance;
            return Push(top, record);
        }
        if (target < 0 || g_instanceWalks.objectName == nullptr || g_instanceWalks.objectName(target) == nullptr)
            return skip();
        passes.Walk(InstanceWalkList::Object, target, false);
        passes.Walk(InstanceWalkList::PendingObjectChange, target, true);
        passes.Walk(InstanceWalkList::PendingActivation, target, true);
        break;
    }
    const std::vector<KWObjectBase*>& found = passes.Instances();
    const size_t n = found.size();
    if (n == 0) return skip();
    state->other = state->self;
    if (n == 1) {
        state->self = found[0];
    } else if (n == 2) {
        record.kind = WITH_PAIR;
        record.next = found[1];
        state->self = found[0];
    } else {
        record.kind = WITH_LIST;
        record.list = static_cast<int32_t>(state->withLists.size());
        record.cursor = static_cast<int32_t>(n - 1);
        state->withLists.push_back({std::vector<KWObjectBase*>(found.begin(), found.end() - 1)});
        state->self = found[n - 1];
    }
    return Push(top, record);
}

VM_HANDLER(DoPopEnv)
{
    (void)operand;
    WithRecord record = Get<WithRecord>(top);
    auto leave = [&]() {
        if (record.kind == WITH_LIST && state->withLists.size() > static_cast<size_t>(record.list))
            state->withLists.resize(static_cast<size_t>(record.list));
        state->self = record.savedSelf;
        state->other = record.savedOther;
        return top + VM_WITH_RECORD_SIZE;
    };
    if (((word >> 16) & 0xFF) == VM_POPENV_LEAVE) return leave();
    switch (record.kind) {
    case WITH_LIST:
        if (--record.cursor < 0) return leave();
        state->self = state->withLists[static_cast<size_t>(record.list)].instances[static_cast<size_t>(record.cursor)];
        break;
    case WITH_PAIR:
        state->self = record.next;
        record.kind = WITH_SINGLE;
        break;
    default: return leave();
    }
    Put(top, record);
    Branch(word, state);
    return top;
}
