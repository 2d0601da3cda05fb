// The machine's side of the remote debugger: the breakpoint table whose
// entries are written into the code as break words, the single-step state,
// and the debugger-aware dispatch loop that runs instead of the fast one
// while a debugger is attached or breakpoints are set. The fast loop walks
// pre-decoded records and would never see a break word; this loop reads
// every word from the code itself.
#pragma once

#include "Code/RValue.h"

#include <cstdint>

class CCode;
struct VMBuffer;
struct VMState;

constexpr int32_t VM_BREAKPOINT_SLOTS = 256; // the last one is never used
constexpr uint32_t VM_BREAKPOINT_WORD = 0xFFFF0000u;
constexpr uint32_t VM_STEP_BREAK_WORD = 0xFF0F0000u;
constexpr int64_t VM_EVALUATION_STEP_LIMIT = 10000000;

enum VMStepKind : int32_t { VM_STEP_NONE = -1, VM_STEP_INTO = 0, VM_STEP_OVER = 1, VM_STEP_OUT = 2 };

struct VMBreakpoint {
    uint32_t savedWord = 0;
    uint64_t address = UINT64_MAX; // free
};

struct VMDebugState {
    VMBreakpoint breakpoints[VM_BREAKPOINT_SLOTS];
    bool armed = false;
    // The pending single step and where it was asked for.
    int32_t stepKind = VM_STEP_NONE;
    const VMBuffer* stepCode = nullptr;
    int32_t stepLine = -1;
    int32_t stepDepth = 0;
    uint32_t instructionCount = 0; // the poll is due every 20000 instructions
    // Instructions a watch's evaluation has run: past the limit it stops
    // as an error, so a watch that never ends cannot hold the game.
    int64_t evaluationSteps = 0;
    // Where the machine last stopped (a breakpoint or a step).
    int64_t stops = 0;
    const CCode* lastStopCode = nullptr;
    int32_t lastStopOffset = -1;
};
extern VMDebugState g_vmDebug;

// What the machine needs of the debugger link; its start-up fills it. A null
// entry means no debugger.
struct VMDebugHooks {
    bool (*connected)();
    // Holds the run while the debugger keeps the game paused: 1 when it
    // asked for a single step, 0 when it resumed.
    int32_t (*waitWhilePaused)();
    void (*poll)();           // the debugger's per-frame work
    int64_t (*lastPoll)();    // microsecond clock of its last poll
    const char* (*watchString)(int32_t index); // a watch's debugger-string operand, or null
};
extern VMDebugHooks g_vmDebugHooks;

// The bytecode of the code entry that holds the address, with the
// instruction's offset, when an instruction of an issued code entry starts
// there; else null. The address is only compared, never read.
VMBuffer* Breakpoint_BufferAt(uint64_t address, int32_t* offset);
// Adds a breakpoint at an instruction start of a code unit (false, nothing
// added, for any other address, one already in the table or a full table).
bool Breakpoint_Add(uint64_t address);
void Breakpoint_Remove(uint64_t address);
void Breakpoints_Clear();
// Writes the break word over every breakpoint's instruction, or the saved
// words back (last entry first).
void Breakpoints_Arm();
void Breakpoints_Disarm();
int32_t Breakpoints_Count();

// Asks for a single step from the running instruction (or from no code).
void VM_DebugStep(int32_t kind);
// The memory address of a code unit's first bytecode byte, the handle by
// which the debugger names it; 0 without bytecode.
uint64_t VM_BytecodeHandle(const VMBuffer* buffer);

// True while runs must go through the debugger-aware loop (a debugger is
// attached, breakpoints are armed, a step is pending or a watch is evaluated).
bool VM_DebugLoopWanted();

namespace VM {
void ExecDebug(VMState* state, RValue* result);
} // namespace VM
