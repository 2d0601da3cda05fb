// Entry points of the extension packages and of the native-library functions
// that scripts define and call. Until the extension module fills them the
// package functions answer success, no native function can be defined and
// every call answers 0.
#pragma once

#include "Code/RValue.h"

#include <cstdint>

// The packages' initialisation functions; false stops the game's start.
inline bool Extension_RunInitFunctions() { return true; }
// The packages' finalisation functions; false stops the game's end early.
inline bool Extension_RunFinalFunctions() { return true; }

// Prepares the extension packages of a loaded game; false stops the start.
inline bool Extension_Prepare() { return true; }

// A native function takes at most this many arguments.
constexpr int EXTERNAL_MAX_ARGUMENTS = 16;
// Argument and result kinds of native functions.
enum : int32_t { EXTERNAL_KIND_REAL = 0, EXTERNAL_KIND_STRING = 1 };

// Defines a function of a native library (kinds: one per argument, 1 text,
// 0 number, zero beyond the count); its index, or -1 on failure.
inline int32_t DLL_Define(const char*, const char*, int32_t, int32_t, const int32_t[EXTERNAL_MAX_ARGUMENTS], bool)
{
    return -1;
}
// Sets the result to real 0, then calls the defined function when the index
// names one whose argument count equals `argumentCount` and whose library is
// loaded, storing its number or text result.
inline void External_Call(int32_t, int32_t, RValue*, RValue* result) { ValueSetReal(*result, 0.0); }
// Unloads the library of that exact name; its functions then answer 0.
inline void External_Free(const char*) {}
