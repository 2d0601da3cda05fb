// Functions of native libraries that scripts and extension packages define
// and call: a library is loaded once per path (only from the game folder),
// each function's entry point is found by name and called with the script's
// numbers as doubles and its strings as UTF-8 text.
#pragma once

#include "Code/RValue.h"

#include <cstdint>
#include <string>

// A native function takes at most this many arguments, strings among them
// only when it takes at most four.
constexpr int EXTERNAL_MAX_ARGUMENTS = 16;
constexpr int EXTERNAL_MAX_MIXED_ARGUMENTS = 4;
// A resolved library path holds at most this many bytes, a decorated entry
// name at most this many characters; longer ones are refused.
constexpr size_t EXTERNAL_MAX_PATH = 1023;
constexpr size_t EXTERNAL_MAX_DECORATED_NAME = 511;
// Argument and result kinds of native functions.
enum : int32_t { EXTERNAL_KIND_REAL = 0, EXTERNAL_KIND_STRING = 1 };

// Defines a function of a native library (kinds: one per argument, 1 text,
// 0 number, zero beyond the count); its index, or -1 on failure. The path is
// a name inside the game folder or a path to a file in it.
int32_t DLL_Define(const char* path, const char* name, int32_t convention, int32_t argumentCount,
                   const int32_t kinds[EXTERNAL_MAX_ARGUMENTS], bool textResult);
// Sets the result to real 0, then calls the defined function when the index
// names one whose argument count equals `argumentCount` and whose library is
// loaded, storing its number or text result. A number argument must be a
// number (real, integer or bool): any other value refuses the call.
void External_Call(int32_t index, int32_t argumentCount, RValue* arguments, RValue* result);
// Unloads the library of the definitions whose stored (resolved) path is
// this text, byte for byte; their functions then answer 0. A name that only
// resolves to that path frees nothing, so it leaves the functions an
// extension package defined from the same library alone.
void External_Free(const char* path);
// Forgets every definition (the records' indices start again from 0).
void External_FreeAll();

// The entry name a library of the standard-call convention exports: "_%s@%d"
// with the argument bytes (8 a number, 4 a string).
std::string External_DecoratedName(const char* name, int32_t argumentCount, const int32_t kinds[]);
// The library path a definition loads: the file inside the game folder, or
// "" (with the reason on the runner log) when the path leaves it or is too long.
std::string External_ResolveLibraryPath(const char* path);
