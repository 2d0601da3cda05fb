// The script table read from the data file's script chunk, script lookup and
// execution with arguments, the global initialisation list, and the prepare
// step that binds every script and runs the global initialisation code.
#pragma once

#include "Code/RValue.h"

#include <cstdint>

class CInstance;
class CScript;

// "SCPT": a count, then that many file offsets of script entries (0: no
// script at that index). False (table left empty, file marked damaged) when
// the chunk is damaged.
bool Script_LoadChunk(uint8_t* payload, uint32_t length, uint8_t* block);
// "GLOB": a count, then that many code indices, kept for Script_Prepare.
bool Script_LoadGlobalInitChunk(uint8_t* payload, uint32_t length, uint8_t* block);
// Registers the two readers and the script-table reset with the data-file reader.
void Script_RegisterReaders();
// Deletes every script and the global initialisation list (before a data file
// is read, and at shutdown).
void Script_Init();
void Script_Shutdown();

int32_t Script_Count();
bool Script_Exists(int32_t index);
// "<undefined>" when absent.
const char* Script_GetName(int32_t index);
// Searched from the last entry, exact and case-sensitive; -1 when absent.
int32_t Script_Find(const char* name);
CScript* Script_Get(int32_t index);

// Runs script `index` with `argc` argument values; the argument values are
// released (left undefined) afterwards. False when there is no such script or
// the run failed (the pending error text then reads "In script %s:\n%s").
bool Script_Execute(int32_t index, CInstance* self, CInstance* other, int argc, RValue* result, RValue* args);

// Binds every script (the first failure is a fatal "COMPILATION ERROR in
// Script: %s\n%s") and runs the global initialisation code in order.
bool Script_Prepare();
