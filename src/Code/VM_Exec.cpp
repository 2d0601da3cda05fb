// The machine: entry, the dispatch loop, stack growth, script frames, the
// error routine and the stack-trace entries of bytecode routines.
#include "Code/VM_Exec.h"

#include "Base/Console.h"
#include "Base/Error.h"
#include "Code/Code_Compiled.h"
#include "Code/Code_Main.h"
#include "Code/Code_Message.h"
#include "Code/Code_Object.h"
#include "Code/VM_Disasm.h"
#include "Code/VM_Stack.h"
#include "Option/Option_Header.h"
#include "Option/Option_RunnerOptions.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

VMRegisters g_vm;
VMHooks g_vmHooks;

namespace {

const char* const kExecSource = "Files/Code/VM_Exec";

// One field of a call frame on the machine stack.
#define FRAME_PUT(frame, field, value) \
    VMSlot::Put<decltype(CallFrame::field)>((frame) + offsetof(CallFrame, field), (value))
#define FRAME_GET(frame, field) VMSlot::Get<decltype(CallFrame::field)>((frame) + offsetof(CallFrame, field))

int32_t g_localsCount = 0;
int32_t g_runNesting = 0;

// String records on the stack: 4-byte handles (0 is the null record).
std::vector<StringRecord*> g_stringSlots;
std::vector<uint32_t> g_freeStringSlots;

StackTraceFrame*& TraceHead()
{
    if (g_traceHeadAddress == nullptr) g_traceHeadAddress = &g_traceHead;
    return *g_traceHeadAddress;
}

void PushTrace(VMState* state, const CCode* code, int32_t position)
{
    if (static_cast<size_t>(state->traceDepth) == state->trace.size()) state->trace.emplace_back();
    VMTraceFrame& frame = state->trace[static_cast<size_t>(state->traceDepth++)];
    frame.previous = TraceHead();
    frame.name = code->m_name != nullptr ? code->m_name : "";
    frame.line = -1;
    frame.code = code;
    frame.position = position;
    TraceHead() = &frame;
}

void PopTrace(VMState* state)
{
    if (state->traceDepth == 0) return;
    TraceHead() = state->trace[static_cast<size_t>(--state->traceDepth)].previous;
}

VMTraceFrame* InnermostTrace(VMState* state)
{
    return state->traceDepth > 0 ? &state->trace[static_cast<size_t>(state->traceDepth - 1)] : nullptr;
}

// The running unit's tables and bytes.
void EnterCode(VMState* state, const CCode* code)
{
    state->code = code;
    VMBuffer* buffer = const_cast<VMBuffer*>(code->m_bytecode);
    buffer->Prepare();
    state->buffer = buffer;
    state->bytes = buffer->code;
    state->size = buffer->size;
    state->handlers = buffer->handlers;
    state->offsetMap = buffer->offsetMap;
    state->decoded = buffer->decoded;
}

int32_t LineOf(const CCode* code, int32_t position, const char** lineText)
{
    const VMLineEntry* entry = Code_LineEntryOfOffset(code->m_lineTable, position);
    if (lineText != nullptr) *lineText = Code_SourceLineText(entry, code->m_text);
    return Code_LineOfOffset(entry, code->m_text, nullptr);
}

void ReleaseLocals(VMState* state)
{
    if (!state->localsSupplied && state->locals != nullptr) KWObjectBase_Free(state->locals);
    state->locals = nullptr;
    state->localsToMake = 0;
}

// A routine's own locals: the supplied object, or one of `count` slots made
// on first use (at once while the object runtime is on, whose closures and
// arguments object live in it).
void EnterLocals(VMState* state, KWObjectBase* supplied, int32_t count)
{
    state->localsSupplied = supplied != nullptr;
    state->locals = supplied;
    state->localsToMake = supplied != nullptr ? 0 : count;
    if (supplied == nullptr && g_ScriptObjectsOn) VM_Locals(state);
}

void ShowStackOverflow(const VMState* state)
{
    const std::string text = std::string("Stack overflow...\n") + (state->code->m_name ? state->code->m_name : "");
    Code_ShowMessage(text.c_str());
}

} // namespace

void VM_SetLocalsCount(int32_t count)
{
    g_localsCount = count > 0 ? count : 0;
}

int32_t VM_LocalsCount()
{
    return g_localsCount;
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

KWObjectBase* LocalsCreate(int32_t count)
{
    return KWObjectBase_Alloc(count, VALUE_UNSET, true);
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
    for (VMState* state = current; state != nullptr; state = state->outer) {
        if (VMTraceFrame* innermost = InnermostTrace(state)) innermost->position = state->currentInstruction;
        for (int32_t i = 0; i < state->traceDepth; ++i) {
            VMTraceFrame& frame = state->trace[static_cast<size_t>(i)];
            frame.line = LineOf(frame.code, frame.position, nullptr);
        }
    }
    out->unitName = current->code->m_name != nullptr ? current->code->m_name : "";
    out->hasLines = current->code->m_lineTable != nullptr;
    out->line = LineOf(current->code, current->currentInstruction, &out->lineText);
    return true;
}

namespace VM {

void Init()
{
    g_vm.branchCount = 0;
    g_vm.trace = g_RunnerOptions.trace;
    g_errorHooks.interpreterPosition = VM_InterpreterPosition;
}

void Shutdown()
{
    std::vector<StringRecord*>().swap(g_stringSlots);
    std::vector<uint32_t>().swap(g_freeStringSlots);
}

void Stop(VMState* state)
{
    state->stopped = true;
    state->pc = state->size;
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

uint8_t* Enlarge(uint8_t* top, VMState* state)
{
    const int32_t newSize = state->stackSize + VM_STACK_STEP;
    if (newSize > VM_STACK_LIMIT) {
        ShowStackOverflow(state);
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
    state->stackSize = newSize;
    state->framePointer += shift;
    auto* arguments = reinterpret_cast<uint8_t*>(g_argumentBase);
    if (arguments >= oldStart && arguments <= oldEnd) g_argumentBase = reinterpret_cast<RValue*>(arguments + shift);
    return top + shift;
}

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
    // The arguments lie on top, the first one at the top itself.
    top = GrowStack(top, state);
    if (state->stopped) return top;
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

    if (VMTraceFrame* innermost = InnermostTrace(state)) innermost->position = state->currentInstruction;
    EnterCode(state, script);
    state->pc = script->m_startOffset;
    state->framePointer = top;
    state->cursor = state->offsetMap[state->pc / 4];
    g_argumentBase = reinterpret_cast<RValue*>(const_cast<uint8_t*>(argumentsAt));
    g_argumentCount = argumentCount;
    EnterLocals(state, locals, std::max(g_localsCount, script->m_localsCount));
    ++state->callDepth;
    PushTrace(state, script, state->pc);
    return top;
}

uint8_t* PopFrame(VMState* state)
{
    --state->callDepth;
    const uint8_t* frame = state->framePointer;
    uint8_t* past = state->framePointer + sizeof(CallFrame);
    const auto* callerCode = FRAME_GET(frame, callerCode);
    if (callerCode == nullptr) return past;
    PopTrace(state);
    ReleaseLocals(state);
    state->self = FRAME_GET(frame, callerSelf);
    state->other = FRAME_GET(frame, callerOther);
    state->pc = FRAME_GET(frame, returnPc);
    EnterCode(state, callerCode);
    state->framePointer = state->StackEnd() - FRAME_GET(frame, callerFramePosition);
    state->locals = FRAME_GET(frame, callerLocals);
    state->localsSupplied = FRAME_GET(frame, callerLocalsSupplied);
    state->localsToMake = FRAME_GET(frame, callerLocalsToMake);
    state->cursor = state->offsetMap[state->pc / 4];
    for (int32_t i = 0; i < g_argumentCount; ++i) VMSlot::FreeValueAt(past + 16 * i);
    past += 16 * static_cast<ptrdiff_t>(g_argumentCount);
    g_argumentBase = reinterpret_cast<RValue*>(state->StackEnd() - FRAME_GET(frame, callerArgumentPosition));
    g_argumentCount = FRAME_GET(frame, callerArgumentCount);
    return past;
}

void Exec(const CCode* code, KWObjectBase* self, KWObjectBase* other, RValue* result, KWObjectBase* locals,
          int32_t argumentCount, RValue* arguments)
{
    if (code == nullptr || code->m_bytecode == nullptr) return;
    if (g_vm.trace) g_runnerConsole->Output("script = %s\n", code->m_name ? code->m_name : "");
    if (g_vm.listing) Disasm_CodeBuffer(code->m_name, code->m_bytecode, g_runnerConsole);
    if (argumentCount < 0 || arguments == nullptr) argumentCount = 0;

    VMState state;
    state.stackSize = VM_STACK_STEP + 16 * argumentCount;
    state.stack = static_cast<uint8_t*>(
        MemoryManager::Alloc(static_cast<size_t>(state.stackSize), kExecSource, __LINE__, false));
    // From the top end down: 16 spare bytes, the arguments (the first lowest),
    // the bottom frame.
    uint8_t* argumentsAt = state.StackEnd() - 16 - 16 * argumentCount;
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
    bottom.callerFramePosition = -1;
    state.framePointer = VMSlot::Push(argumentsAt, bottom);
    state.self = self;
    state.other = other;
    state.pc = code->m_startOffset;

    state.outer = g_vm.current;
    if (state.outer != nullptr) state.outer->inner = &state;
    g_vm.current = &state;
    EnterCode(&state, code);
    PushTrace(&state, code, state.pc);

    EnterLocals(&state, locals, std::max(g_localsCount, code->m_localsCount));

    if (++g_runNesting > VM_RUN_NESTING_LIMIT) {
        ShowStackOverflow(&state);
        Stop(&state);
    } else {
        ExecFast(&state, result);
    }
    --g_runNesting;

    while (state.traceDepth > 0) PopTrace(&state);
    g_vm.current = state.outer;
    if (state.outer != nullptr) state.outer->inner = nullptr;
    ReleaseLocals(&state);
    argumentsAt = state.StackEnd() - 16 - 16 * argumentCount; // the block may have moved
    for (int32_t i = 0; i < argumentCount; ++i) VMSlot::FreeValueAt(argumentsAt + 16 * i);
    g_argumentBase = savedBase;
    g_argumentCount = savedCount;
    MemoryManager::Free(state.stack);
}

} // namespace VM
