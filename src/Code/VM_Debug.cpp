#include "Code/VM_Debug.h"

#include "Code/Code_Main.h"
#include "Code/VM_Decode.h"
#include "Code/VM_Disasm.h"
#include "Code/VM_Exec.h"
#include "Code/VM_Stack.h"
#include "Platform/Platform_Timing.h"

#include <cstring>

VMDebugState g_vmDebug;
VMDebugHooks g_vmDebugHooks;

namespace {

constexpr int32_t kUsableSlots = VM_BREAKPOINT_SLOTS - 1;
constexpr uint32_t kPollInstructions = 20000;
constexpr int64_t kPollInterval = 500000; // microseconds

bool DebuggerConnected()
{
    return g_vmDebugHooks.connected != nullptr && g_vmDebugHooks.connected();
}

uint8_t* WritableWord(uint64_t address)
{
    return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(address));
}

void WriteWord(uint64_t address, uint32_t word)
{
    std::memcpy(WritableWord(address), &word, 4);
}

uint32_t ReadWord(uint64_t address)
{
    uint32_t word;
    std::memcpy(&word, WritableWord(address), 4);
    return word;
}

// The line of the instruction at `offset` of the running unit; -1 when the
// unit has no source text or no line table.
int32_t LineAt(const VMState* state, int32_t offset)
{
    const CCode* code = state->code;
    if (code->m_text == nullptr || code->m_text[0] == '\0') return -1;
    return Code_LineOfOffset(Code_LineEntryOfOffset(code->m_lineTable, offset), code->m_text, nullptr);
}

// Whether a pending step ends before the instruction at `offset`: on any new
// line for a step into; not deeper than where it began for a step over;
// there and in another unit for a step out. The instruction's own offset
// decides its line (the word after it may already be the next line's).
bool StepStopsAt(const VMState* state, int32_t offset)
{
    const VMDebugState& d = g_vmDebug;
    const int32_t line = LineAt(state, offset);
    if (line < 0) return false;
    const bool sameUnit = state->buffer == d.stepCode;
    if (sameUnit && line == d.stepLine) return false;
    switch (d.stepKind) {
    case VM_STEP_INTO: return true;
    case VM_STEP_OVER: return state->callDepth <= d.stepDepth;
    case VM_STEP_OUT: return state->callDepth <= d.stepDepth && !sameUnit;
    default: return false;
    }
}

// The debugger's work before an instruction: the poll when due, and the
// step check, which may replace the word by the step's break word.
uint32_t BeforeInstruction(const VMState* state, int32_t offset, uint32_t word)
{
    VMDebugState& d = g_vmDebug;
    if (++d.instructionCount > kPollInstructions) {
        d.instructionCount = 0;
        const VMDebugHooks& hooks = g_vmDebugHooks;
        if (hooks.poll != nullptr && Timing_Microseconds() - hooks.lastPoll() > kPollInterval) hooks.poll();
    }
    // A watch the debugger evaluates is not stepped through.
    if (d.stepKind != VM_STEP_NONE && !g_vm.evaluating && StepStopsAt(state, offset)) {
        d.stepKind = VM_STEP_NONE;
        return VM_STEP_BREAK_WORD;
    }
    return word;
}

// Runs the instruction at pc with the handler its word names.
uint8_t* RunInstruction(VMState* state, uint8_t* top)
{
    const VMBuffer* buffer = state->buffer;
    const int32_t at = state->pc;
    const uint32_t word = buffer->WordAt(at);
    state->currentInstruction = at;
    state->pc = at + static_cast<int32_t>(VM_InstructionLength(word));
    state->cursor = buffer->offsetMap[at / 4] + 1; // a call returns to the record after this one
    g_vm.current = state;
    top = g_vmHandlers[VM_HandlerOf(word)](word, top, buffer->code + at + 4, state);
    g_vm.current = state;
    return top;
}

// A breakpoint or step stop before the instruction at pc: the code gets its
// own words back, the game waits while a debugger holds it, and the
// instruction the break stood for runs before the breakpoints are armed again.
uint8_t* DoBreak(VMState* state, uint8_t* top)
{
    VMDebugState& d = g_vmDebug;
    ++d.stops;
    d.lastStopCode = state->code;
    d.lastStopOffset = state->pc;
    state->currentInstruction = state->pc;
    const bool wasArmed = d.armed;
    Breakpoints_Disarm();
    if (DebuggerConnected()) g_vmDebugHooks.waitWhilePaused();
    if (!state->stopped && state->pc < state->CodeSize()) top = RunInstruction(state, top);
    if (wasArmed || DebuggerConnected()) Breakpoints_Arm();
    return top;
}

} // namespace

VMBuffer* Breakpoint_BufferAt(uint64_t address, int32_t* offset)
{
    for (int32_t i = 0; i < Code_EntryCount(); ++i) {
        VMBuffer* buffer = Code_Entry(i)->bytecode;
        if (buffer == nullptr || buffer->code == nullptr || buffer->size <= 0) continue;
        const uint64_t start = VM_BytecodeHandle(buffer);
        if (address < start || address - start >= static_cast<uint64_t>(buffer->size)) continue;
        const auto at = static_cast<int32_t>(address - start);
        if (at % 4 != 0) return nullptr;
        if (buffer->decoded == nullptr) {
            // The tables are made from the code's own words.
            const bool wasArmed = g_vmDebug.armed;
            Breakpoints_Disarm();
            buffer->Prepare();
            if (wasArmed) Breakpoints_Arm();
        }
        if (buffer->decoded[buffer->offsetMap[at / 4]].at != at) return nullptr;
        if (offset != nullptr) *offset = at;
        return buffer;
    }
    return nullptr;
}

bool Breakpoint_Add(uint64_t address)
{
    VMBreakpoint* table = g_vmDebug.breakpoints;
    VMBreakpoint* free = nullptr;
    for (int32_t i = 0; i < kUsableSlots; ++i) {
        if (table[i].address == address) return false;
        if (free == nullptr && table[i].address == UINT64_MAX) free = &table[i];
    }
    if (free == nullptr || Breakpoint_BufferAt(address, nullptr) == nullptr) return false;
    free->address = address;
    free->savedWord = ReadWord(address); // no other entry has armed this address
    if (g_vmDebug.armed) WriteWord(address, VM_BREAKPOINT_WORD);
    return true;
}

void Breakpoint_Remove(uint64_t address)
{
    for (int32_t i = 0; i < kUsableSlots; ++i) {
        VMBreakpoint& entry = g_vmDebug.breakpoints[i];
        if (entry.address != address) continue;
        if (g_vmDebug.armed) WriteWord(address, entry.savedWord);
        entry = VMBreakpoint{};
        return;
    }
}

void Breakpoints_Clear()
{
    Breakpoints_Disarm();
    for (VMBreakpoint& entry : g_vmDebug.breakpoints) entry = VMBreakpoint{};
}

void Breakpoints_Arm()
{
    for (const VMBreakpoint& entry : g_vmDebug.breakpoints) {
        if (entry.address == UINT64_MAX) continue;
        WriteWord(entry.address, VM_BREAKPOINT_WORD);
        g_vmDebug.armed = true;
    }
}

void Breakpoints_Disarm()
{
    if (!g_vmDebug.armed) return;
    for (int32_t i = VM_BREAKPOINT_SLOTS - 1; i >= 0; --i) {
        const VMBreakpoint& entry = g_vmDebug.breakpoints[i];
        if (entry.address != UINT64_MAX) WriteWord(entry.address, entry.savedWord);
    }
    g_vmDebug.armed = false;
}

int32_t Breakpoints_Count()
{
    int32_t count = 0;
    for (const VMBreakpoint& entry : g_vmDebug.breakpoints) count += entry.address != UINT64_MAX;
    return count;
}

void VM_DebugStep(int32_t kind)
{
    VMDebugState& d = g_vmDebug;
    const VMState* state = g_vm.current;
    if (state != nullptr && state->code != nullptr) {
        d.stepCode = state->buffer;
        d.stepLine = LineAt(state, state->currentInstruction);
        d.stepDepth = state->callDepth;
    } else {
        d.stepCode = nullptr;
        d.stepLine = -1;
        d.stepDepth = 0;
    }
    d.stepKind = kind;
}

uint64_t VM_BytecodeHandle(const VMBuffer* buffer)
{
    return buffer != nullptr && buffer->code != nullptr ? reinterpret_cast<uintptr_t>(buffer->code) : 0;
}

bool VM_DebugLoopWanted()
{
    return DebuggerConnected() || g_vmDebug.armed || g_vmDebug.stepKind != VM_STEP_NONE || g_vm.evaluating;
}

namespace VM {

void ExecDebug(VMState* state, RValue* result)
{
    uint8_t* top = state->framePointer;
    for (;;) {
        // An exception thrown by the last instruction goes to its handler.
        if (g_vm.unwind.active) top = Unwind(state, top);
        if (state->stopped) break;
        if (state->pc >= state->CodeSize()) {
            if (state->callDepth == 0) break;
            // A script ran off its end: its call gives a real 0.
            top = PopFrame(state);
            RValue zero;
            ValueMakeReal(zero, 0.0);
            top = VMSlot::Push(top, zero);
            continue;
        }
        top = GrowStack(top, state);
        if (state->stopped) break;
        if (g_vm.evaluating && ++g_vmDebug.evaluationSteps > VM_EVALUATION_STEP_LIMIT) {
            VMError(state, "watch evaluation ran past %lld instructions",
                    static_cast<long long>(VM_EVALUATION_STEP_LIMIT));
            break;
        }
        const int32_t at = state->pc;
        state->currentInstruction = at;
        state->cursor = state->buffer->offsetMap[at / 4] + 1;
        const uint32_t word = BeforeInstruction(state, at, state->buffer->WordAt(at));
        if (word >= VM_BREAK_WORD && (word & 0xFFFF) == 0) {
            top = DoBreak(state, top);
            continue;
        }
        top = RunInstruction(state, top);
    }
    // A stopped run reads its code to release what it held: the code's own words.
    const bool armed = state->stopped && g_vmDebug.armed;
    if (armed) Breakpoints_Disarm();
    FinishRun(state, top, result);
    if (armed) Breakpoints_Arm();
}

} // namespace VM
