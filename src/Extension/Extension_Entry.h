// Entry points of the extension packages and of the native-library functions
// that scripts define and call. Until the extension module fills them the
// package functions answer success, no native function can be defined and
// every call answers 0.
#pragma once

#include "Code/RValue.h"

#include <cstdint>

// The packages' initialisation functions; false stops the game's start.
bool Extension_RunInitFunctions();
// The packages' finalisation functions; false stops the game's end early.
bool Extension_RunFinalFunctions();

// Prepares the extension packages of a loaded game; false stops the start.
bool Extension_Prepare();

// A native function takes at most this many arguments.
constexpr int EXTERNAL_MAX_ARGUMENTS = 16;
// Argument and result kinds of native functions.
enum : int32_t { EXTERNAL_KIND_REAL = 0, EXTERNAL_KIND_STRING = 1 };

// Defines a function of a native library (kinds: one per argument, 1 text,
// 0 number, zero beyond the count); its index, or -1 on failure.
int32_t DLL_Define(const char* library, const char* name, int32_t convention, int32_t argumentCount,
                   const int32_t kinds[EXTERNAL_MAX_ARGUMENTS], bool textResult);
// Sets the result to real 0, then calls the defined function when the index
// names one whose argument count equals `argumentCount` and whose library is
// loaded, storing its number or text result.
void External_Call(int32_t index, int32_t argumentCount, RValue* arguments, RValue* result);
// Unloads the library of that exact name; its functions then answer 0.
void External_Free(const char* library);
