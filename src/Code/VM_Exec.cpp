// The machine: entry, stack growth, the error routine, the strings of the
// stack and the interpreter's position for error reports.
#include "Code/VM_Exec.h"

#include "Platform/Console.h"
#include "Base/Error.h"
#include "Code/Code_Collector.h"
#include "Code/Code_Compiled.h"
#include "Code/Code_Main.h"
#include "Code/Code_Message.h"
#include "Code/Code_Object.h"
#include "Code/Code_VariableList.h"
#include "Code/VM_Debug.h"
#include "Code/VM_Disasm.h"
#include "Code/VM_Frames.h"
#include "Code/VM_Stack.h"
#include "Option/Option_Header.h"
#include "Option/Option_RunnerOptions.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <unordered_set>

VMRegisters g_vm;
VMHooks g_vmHooks;

namespace {

const char* const kExecSource = "Files/Code/VM_Exec";

int32_t g_runNesting = 0;

// The states of runs, one for each depth of nesting up to the limit: a run
// takes the one of its depth, so that entering a run makes no state.
VMState g_runStates[VM_RUN_NESTING_LIMIT + 1];

// String records on the stack: 4-byte handles (0 is the null record).
std::vector<StringRecord*> g_stringSlots;
std::vector<uint32_t> g_freeStringSlots;

int32_t LineOf(const CCode* code, int32_t position, const char** lineText)
{
    const VMLineEntry* entry = Code_LineEntryOfOffset(code->m_lineTable, position);
    if (lineText != nullptr) *lineText = Code_SourceLineText(entry, code->m_text);
    return Code_LineOfOffset(entry, code->m_text, nullptr);
}

} // namespace

void VM_ShowStackOverflow(const VMState* state)
{
    const std::string text = std::string("Stack overflow...\n") + (state->code->m_name ? state->code->m_name : "");
    Code_ShowMessage(text.c_str());
}

void VM_SetLocalsCount(int32_t count)
{
    g_vm.localsCount = count > 0 ? count : 0;
}

int32_t VM_LocalsCount()
{
    return g_vm.localsCount;
}

uint32_t VM_StringHandle(StringRecord* record)
{
    if (record == nullptr) return 0;
    if (!g_freeStringSlots.empty()) {
        const uint32_t handle = g_freeStringSlots.back();
        g_freeStringSlots.pop_back();
        g_stringSlots[handle - 1] = record;
        return handle;
    }
    g_stringSlots.push_back(record);
    return static_cast<uint32_t>(g_stringSlots.size());
}

StringRecord* VM_StringPeek(uint32_t handle)
{
    if (handle == 0 || handle > g_stringSlots.size()) return nullptr;
    return g_stringSlots[handle - 1];
}

StringRecord* VM_StringTake(uint32_t handle)
{
    StringRecord* record = VM_StringPeek(handle);
    if (record != nullptr) {
        g_stringSlots[handle - 1] = nullptr;
        g_freeStringSlots.push_back(handle);
    }
    return record;
}

namespace {

// Locals objects of calls that ended, kept by slot count for the next calls
// of the same outermost run while the object runtime is off (nothing then
// refers to a routine's locals but its frame): a call takes one back without
// the allocator and the object registry. Each outermost run ends with none
// kept.
std::vector<std::vector<KWObjectBase*>> g_spareLocals;
constexpr size_t kSpareLocalsLimit = 64; // per slot count
constexpr int32_t kSpareLocalsLargest = 4096; // larger objects are not kept
size_t g_spareLocalsKept = 0; // in all of g_spareLocals

// Whether a locals object is as LocalsCreate left it but for its slots.
bool Reusable(const KWObjectBase* locals)
{
    return locals->m_objectKind == OBJECT_KIND_PLAIN && locals->m_slots != nullptr && locals->m_sparse == nullptr &&
           (locals->m_properties == nullptr || locals->m_properties->Count() == 0) && locals->m_scopeNext == nullptr &&
           locals->m_defaultKind == VALUE_UNSET;
}

// Machine stacks of runs of few arguments that did not grow, kept for the
// next such run: every event is a run of its own, and a busy step performs
// thousands (two for each contact of a physics world), as does a sort whose
// order a script function gives. Such a run's stack has room for
// kKeptStackArguments arguments whatever its count.
std::vector<uint8_t*> g_spareStacks;
constexpr size_t kSpareStacksKept = 8;
constexpr int32_t kKeptStackArguments = 16;
constexpr int32_t kKeptStackSize = VM_STACK_STEP + 16 * kKeptStackArguments;

uint8_t* TakeStack(int32_t size)
{
    if (size == kKeptStackSize && !g_spareStacks.empty()) {
        uint8_t* stack = g_spareStacks.back();
        g_spareStacks.pop_back();
        return stack;
    }
    return static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(size), kExecSource, __LINE__, false));
}

void GiveBackStack(uint8_t* stack, int32_t size)
{
    if (size == kKeptStackSize && g_spareStacks.size() < kSpareStacksKept) g_spareStacks.push_back(stack);
    else MemoryManager::Free(stack);
}

void FreeSpareLocals()
{
    for (std::vector<KWObjectBase*>& spares : g_spareLocals) {
        for (KWObjectBase* locals : spares) KWObjectBase_Free(locals);
        spares.clear();
    }
    g_spareLocalsKept = 0;
}

} // namespace

KWObjectBase* LocalsCreate(int32_t count)
{
    if (static_cast<size_t>(count) < g_spareLocals.size() && !g_spareLocals[count].empty() && !g_ScriptObjectsOn) {
        KWObjectBase* locals = g_spareLocals[count].back();
        g_spareLocals[count].pop_back();
        --g_spareLocalsKept;
        return locals;
    }
    return KWObjectBase_Alloc(count, VALUE_UNSET, true);
}

void LocalsFree(KWObjectBase* locals, bool cleared)
{
    const int32_t count = locals->m_slotCount;
    if (g_ScriptObjectsOn || count > kSpareLocalsLargest || !Reusable(locals) ||
        (static_cast<size_t>(count) < g_spareLocals.size() && g_spareLocals[count].size() >= kSpareLocalsLimit)) {
        KWObjectBase_Free(locals);
        return;
    }
    if (static_cast<size_t>(count) >= g_spareLocals.size()) g_spareLocals.resize(static_cast<size_t>(count) + 1);
    // Its slots are released, then all unset, as a new object's are (the
    // second pass has no branches).
    if (!cleared) {
        RValue* const slots = locals->m_slots;
        for (int32_t i = 0; i < count; ++i) ValueRelease(slots[i]);
        for (int32_t i = 0; i < count; ++i) slots[i] = RValue{{0}, 0, VALUE_UNSET};
    }
    g_spareLocals[count].push_back(locals);
    ++g_spareLocalsKept;
}

void VMError(VMState* state, const char* format, ...)
{
    if (g_vm.evaluating) {
        VM::Stop(state);
        g_vm.evaluationError = true;
        return;
    }
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Error_ReportRuntime(text, true);
    // The run goes no further: its stack may not hold what the next
    // instruction expects.
    VM::Stop(state);
    if (g_errorHooks.gameChangePending && g_errorHooks.gameChangePending()) {
        if (g_errorHooks.requestEndGame) g_errorHooks.requestEndGame();
        return;
    }
    Error_ExitProcess(-1);
}

bool VM_InterpreterPosition(InterpreterPosition* out)
{
    VMState* current = g_vm.current;
    if (current == nullptr || current->code == nullptr) return false;
    out->unitName = current->code->m_name != nullptr ? current->code->m_name : "";
    out->hasLines = current->code->m_lineTable != nullptr;
    out->line = LineOf(current->code, current->currentInstruction, &out->lineText);
    return true;
}

namespace {

// The machine's stacks, for a pass while runs are under way (the checked
// build's pass after a call returns). Their slots are untyped (values of 4,
// 8 and 16 bytes and call frames side by side), so every 4-byte place of a
// run's stack block that holds the address of a registered object keeps it,
// as do the runs' instances and kept locals objects. Between runs there is
// nothing to walk.
void MarkMachineStacks(const CollectorMarks& marks)
{
    if (g_runNesting == 0) return;
    const ScriptObjectRegistry& registry = g_scriptObjectRegistry;
    std::unordered_set<const void*> registered;
    for (int32_t i = 0; i < registry.capacity; ++i)
        if (registry.entries[i] != nullptr) registered.insert(registry.entries[i]);
    const auto keep = [&](const void* address) {
        if (registered.count(address) != 0) marks.Object(static_cast<KWObjectBase*>(const_cast<void*>(address)));
    };
    const int32_t runs = std::min<int32_t>(g_runNesting, static_cast<int32_t>(std::size(g_runStates)));
    for (int32_t r = 0; r < runs; ++r) {
        const VMState& state = g_runStates[r];
        for (const uint8_t* at = state.stack; at != nullptr && at + sizeof(void*) <= state.StackEnd(); at += 4) {
            const void* address;
            std::memcpy(&address, at, sizeof address);
            keep(address);
        }
        keep(state.self);
        keep(state.other);
        for (const KWObjectBase* kept : state.spareLocals) keep(kept);
    }
}

} // namespace

namespace VM {

void Init()
{
    GC_AddRootWalk(MarkMachineStacks);
    g_vm.branchCount = 0;
    Breakpoints_Clear();
    g_vmDebug.instructionCount = 0;
    g_vm.trace = g_RunnerOptions.trace;
    g_errorHooks.interpreterPosition = VM_InterpreterPosition;
}

void Shutdown()
{
    GC_RemoveRootWalk(MarkMachineStacks);
    for (uint8_t* stack : g_spareStacks) MemoryManager::Free(stack);
    g_spareStacks.clear();
    std::vector<StringRecord*>().swap(g_stringSlots);
    std::vector<uint32_t>().swap(g_freeStringSlots);
}

void Stop(VMState* state)
{
    state->stopped = true;
    state->pc = state->CodeSize();
}

uint8_t* GrowStack(uint8_t* top, VMState* state)
{
    if (top - state->stack >= VM_STACK_LOW_WATER) return top;
    return Enlarge(top, state);
}

uint8_t* Reserve(uint8_t* top, int64_t bytes, VMState* state)
{
    while (!state->stopped && top - state->stack < bytes + VM_STACK_LOW_WATER) top = Enlarge(top, state);
    return top;
}

} // namespace VM

KWObjectBase* VM_StackLocalsView(VMState* state)
{
    if (state->stackLocalsView == nullptr) state->stackLocalsView = new KWObjectBase(0, VALUE_UNSET);
    KWObjectBase* view = state->stackLocalsView;
    uint8_t* frame = state->framePointer;
    const int32_t count = VM_FRAME_GET(frame, stackLocals);
    view->m_slots = VM_FrameStackLocals(frame);
    view->m_slotCount = count;
    view->m_slotCapacity = static_cast<uint32_t>(count);
    return view;
}

namespace {

// The view owns no slots: it gives them back before it goes.
void FreeStackLocalsView(VMState* state)
{
    KWObjectBase* view = state->stackLocalsView;
    if (view == nullptr) return;
    view->m_slots = nullptr;
    view->m_slotCount = 0;
    view->m_slotCapacity = 0;
    delete view;
    state->stackLocalsView = nullptr;
}

// The arrays owned by the `count` cells from `slots`, which moved by `shift`,
// know their owner cells where they now lie.
void MoveOwners(RValue* slots, int32_t count, ptrdiff_t shift)
{
    for (int32_t i = 0; i < count; ++i) {
        const RValue& cell = slots[i];
        if (ValueKind(cell) != VALUE_ARRAY || cell.pArray == nullptr) continue;
        if (cell.pArray->owner == reinterpret_cast<const RValue*>(reinterpret_cast<const uint8_t*>(&cell) - shift))
            cell.pArray->owner = const_cast<RValue*>(&cell);
    }
}

// After the stack moved by `shift`: the arrays owned by the frames' stack
// locals and arguments know their owner cells where they now lie.
void MoveStackLocalPointers(VMState* state, ptrdiff_t shift)
{
    for (uint8_t* frame = state->framePointer;; frame += VM_FRAME_GET(frame, callerFrameOffset)) {
        MoveOwners(VM_FrameStackLocals(frame), VM_FRAME_GET(frame, stackLocals), shift);
        MoveOwners(reinterpret_cast<RValue*>(VM_FrameArguments(frame)), VM_FRAME_GET(frame, argumentCount), shift);
        if (VM_FRAME_GET(frame, callerCode) == nullptr) break; // the bottom frame
    }
}

// The bytes the frames' stack locals take: the stack may be larger by as
// much, so that calls overflow it at the depth they would with their locals
// elsewhere.
int64_t StackLocalBytes(const VMState* state)
{
    int64_t bytes = 0;
    for (const uint8_t* frame = state->framePointer;; frame += VM_FRAME_GET(frame, callerFrameOffset)) {
        bytes += 16 * static_cast<int64_t>(VM_FRAME_GET(frame, stackLocals));
        if (VM_FRAME_GET(frame, callerCode) == nullptr) return bytes; // the bottom frame
    }
}

} // namespace

namespace VM {

uint8_t* Enlarge(uint8_t* top, VMState* state)
{
    const int32_t newSize = state->stackSize + VM_STACK_STEP;
    if (newSize > VM_STACK_LIMIT + StackLocalBytes(state)) {
        VM_ShowStackOverflow(state);
        Stop(state);
        return top;
    }
    auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(newSize), kExecSource, __LINE__, false));
    std::memcpy(block + VM_STACK_STEP, state->stack, static_cast<size_t>(state->stackSize));
    const ptrdiff_t shift = (block + VM_STACK_STEP) - state->stack;
    uint8_t* oldStart = state->stack;
    uint8_t* oldEnd = state->StackEnd();
    MemoryManager::Free(state->stack);
    state->stack = block;
    state->stackLow = block + VM_STACK_LOW_WATER;
    state->stackSize = newSize;
    state->framePointer += shift;
    auto* arguments = reinterpret_cast<uint8_t*>(g_argumentBase);
    if (arguments >= oldStart && arguments <= oldEnd) g_argumentBase = reinterpret_cast<RValue*>(arguments + shift);
    MoveStackLocalPointers(state, shift);
    return top + shift;
}

void Exec(const CCode* code, KWObjectBase* self, KWObjectBase* other, RValue* result, KWObjectBase* locals,
          int32_t argumentCount, RValue* arguments, bool callObjects)
{
    if (code == nullptr || code->m_bytecode == nullptr) return;
    // A run is code running; its callers (a call of a function value) may
    // still hold values, so its end is no safe point of its own.
    CodeRunScope running(result, CodeRun::MACHINE);
    if (g_vm.trace) g_runnerConsole->Output("script = %s\n", code->m_name ? code->m_name : "");
    if (g_vm.listing) Disasm_CodeBuffer(code->m_name, code->m_bytecode, g_runnerConsole);
    if (argumentCount < 0 || arguments == nullptr) argumentCount = 0;

    // The kept state of this depth; a run nested past them (only while an
    // overflow is reported) has one of its own.
    std::unique_ptr<VMState> deeper;
    VMState* state;
    if (static_cast<size_t>(g_runNesting) < std::size(g_runStates)) {
        state = &g_runStates[g_runNesting];
        state->Restart();
    } else {
        deeper = std::make_unique<VMState>();
        state = deeper.get();
    }
    state->stackSize = VM_STACK_STEP + 16 * std::max(argumentCount, kKeptStackArguments);
    state->stack = TakeStack(state->stackSize);
    state->stackLow = state->stack + VM_STACK_LOW_WATER;
    // From the top end down: 16 spare bytes, the arguments (the first lowest),
    // the bottom frame.
    uint8_t* argumentsAt = state->StackEnd() - 16 - 16 * argumentCount;
    for (int32_t i = 0; i < argumentCount; ++i) {
        RValue copy;
        ValueCopy(copy, arguments[i]);
        VMSlot::DetachOwner(copy, &copy);
        VMSlot::Put(argumentsAt + 16 * i, copy);
    }
    RValue* savedBase = g_argumentBase;
    const int32_t savedCount = g_argumentCount;
    g_argumentBase = reinterpret_cast<RValue*>(argumentsAt);
    g_argumentCount = argumentCount;

    CallFrame bottom{};
    bottom.argumentCount = argumentCount;
    state->framePointer = VMSlot::Push(argumentsAt, bottom);
    state->self = self;
    state->other = other;
    state->pc = code->m_startOffset;

    state->outer = g_vm.current;
    if (state->outer != nullptr) state->outer->inner = state;
    g_vm.current = state;
    EnterCode(state, code);

    const bool debugLoop = VM_DebugLoopWanted();
    state->wideLocals = debugLoop || g_ScriptObjectsOn;
    VMFast::EnterOwnLocals(state, locals, VM_LocalSlotsFor(state, code),
                           callObjects && locals != nullptr ? FRAME_CALL_OBJECTS : 0);

    if (++g_runNesting > VM_RUN_NESTING_LIMIT) {
        VM_ShowStackOverflow(state);
        Stop(state);
    } else if (debugLoop) {
        ExecDebug(state, result);
    } else {
        ExecFast(state, result);
    }
    --g_runNesting;

    g_vm.current = state->outer;
    if (state->outer != nullptr) state->outer->inner = nullptr;
    // A run that made no locals object and ended no call has none to give up.
    if (VM_FRAME_GET(state->framePointer, locals) != nullptr || !state->spareLocals.empty()) ReleaseLocals(state);
    FreeStackLocalsView(state);
    if (g_runNesting == 0 && g_spareLocalsKept > 0) FreeSpareLocals();
    argumentsAt = state->StackEnd() - 16 - 16 * argumentCount; // the block may have moved
    for (int32_t i = 0; i < argumentCount; ++i) VMSlot::FreeValueAt(argumentsAt + 16 * i);
    g_argumentBase = savedBase;
    g_argumentCount = savedCount;
    GiveBackStack(state->stack, state->stackSize);
}

} // namespace VM
