// The extension packages of the game: the "EXTN" chunk's reader, lookup of a
// function by name (routine id 500000 + its id), binding each function to a
// native library or to the game's scripts, calls by id, and the files'
// initialisation and finalisation functions at the game's start and end.
#pragma once

#include "Code/RValue.h"
#include "Extension/Extension_Class.h"

#include <cstdint>
#include <memory>
#include <vector>

// One slot per package reference of the chunk; an empty slot is null.
struct ExtensionPackageTable {
    std::vector<std::unique_ptr<CExtensionPackage>> slots;
};
extern ExtensionPackageTable ExtensionPackages;

// Function ids above this are refused with the chunk (the id tables have
// one entry per id up to the largest).
constexpr int32_t EXTENSION_MAX_FUNCTION_ID = 65535;

// Reads the chunk as outside data: every count and reference is checked
// against the chunk and the data file first; a bad one leaves no package and
// says why on the runner log. Always true (the rest of the file is read).
bool Extension_LoadChunk(uint8_t* payload, uint32_t length, uint8_t* block);
// The id of the first function of that name over the packages in order
// (skipping negative ids and the dropped "KiwaGames" package), or -1.
int32_t ExtensionFunction_Find(const char* name);
// Largest function id of the packages + 1 (0 without any).
int32_t ExtensionFunction_IdLimit();

// Binds every function (a native library's are defined through DLL_Define
// with the library in the game folder); true.
bool Extension_Prepare();
// Calls function `id`: false when the id is outside the tables.
bool ExtensionFunction_Call(int32_t id, int32_t argumentCount, RValue* arguments, RValue* result);
// The same by routine id (500000 + id).
bool ExtensionFunction_CallById(int32_t routineId, int32_t argumentCount, RValue* arguments, RValue* result);
// The files' initialisation (finalisation) functions, in package and file
// order: a script of that name, else a function of the package; a name that
// is neither is a fatal error and the walk answers false.
bool Extension_RunInitFunctions();
bool Extension_RunFinalFunctions();

// Registers the chunk reader and installs the name lookup, the
// interpreter's extension call and the step's callback work.
void Extension_RegisterModule();
// Forgets the packages, the bindings and the native definitions.
void Extension_FreeAll();
