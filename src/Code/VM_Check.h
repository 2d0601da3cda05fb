// The check every code buffer passes before it may run: each instruction
// lies inside the buffer and names types, routines, strings, variables and
// scopes that exist; every branch lands on an instruction; and along every
// path the machine stack never gives up more than was pushed, holds the same
// depth wherever paths meet, and stays below a bound.
#pragma once

#include <cstdint>
#include <string>

struct VMBuffer;

struct VMCheckLimits {
    int32_t builtinCount = 0;         // built-in routines
    int32_t scriptCount = 0;
    int32_t builtinVariableCount = 0;
    int32_t stringCount = 0;
    int32_t slotCount = 0;   // instance and global variable slots
    int32_t localsCount = 0; // local variable slots
    bool scriptObjects = false; // the object runtime is on: its operator forms may run
};

// The deepest the stack of one routine may grow, in bytes.
constexpr int32_t VM_CHECK_MAX_DEPTH = 1 << 18;

// True when the buffer may run from `startOffset`; otherwise `reason` tells
// what is wrong and where.
bool VM_CheckCode(const VMBuffer& buffer, int32_t startOffset, const VMCheckLimits& limits, std::string* reason);
