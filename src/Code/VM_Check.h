// The check every code buffer passes before it may run: each instruction
// lies inside the buffer and names types, routines, strings, variables and
// scopes that exist; every branch lands on an instruction; and along every
// path the machine stack never gives up more than was pushed, holds the same
// depth wherever paths meet, and stays below a bound.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct VMBuffer;

struct VMCheckLimits {
    int32_t builtinCount = 0;         // built-in routines
    int32_t scriptCount = 0;
    int32_t extensionCount = 0; // extension function ids below this
    int32_t builtinVariableCount = 0;
    int32_t stringCount = 0;
    int32_t slotCount = 0;   // instance and global variable slots
    int32_t localsCount = 0; // local variable slots
    bool scriptObjects = false; // the object runtime is on: its scopes and calls of values may run
    // The built-in that enters a try block ("@@try_hook@@"), -1 for none: its
    // catch and finally offsets must be constants, and the code there is
    // checked as entered with the thrown value on the try statement's stack.
    int32_t tryHookId = -1;
};

// What the loaded game's code may name, kept once the game is read: code
// that arrives later (a debugger's watch) is checked against it.
extern VMCheckLimits g_loadedCodeLimits;

// The deepest the stack of one routine may grow, in bytes.
constexpr int32_t VM_CHECK_MAX_DEPTH = 1 << 18;

// How many variable slots checked code names: one past the highest global
// slot, and one past the highest slot of any other non-local scope.
struct VMSlotsUsed {
    int32_t global = 0;
    int32_t instance = 0;
};

// True when the buffer may run from `startOffset`; otherwise `reason` tells
// what is wrong and where. `used`, when given, grows to cover the slots the
// code names.
bool VM_CheckCode(const VMBuffer& buffer, int32_t startOffset, const VMCheckLimits& limits, std::string* reason,
                  VMSlotsUsed* used = nullptr);

// One value on a routine's machine stack: its type (VM_DOUBLE to VM_STRING,
// or VM_IMMEDIATE for bytes that hold no value: a with-block's record) and
// its bytes.
struct VMStackItem {
    int type;
    int32_t size;
};

// The values on the machine stack of the routine that starts at
// `startOffset`, the first pushed first, as the instruction at `at` begins
// (`after`: as it ends and goes on to the next one). False when it is not
// reached, when its values cannot be told apart, or when paths reach it with
// different values. The code must have passed VM_CheckCode.
bool VM_StackLayout(const VMBuffer& buffer, int32_t startOffset, int32_t at, bool after, std::vector<VMStackItem>& layout);
