// The "-memlog" allocation log: tagged records ("ALLC", "FREE", "NAME",
// "EVNT") gathered in a 1 MB buffer and appended to the log file. Every
// function here runs under the memory manager's mutex.
#pragma once

#include <cstddef>

class MemoryLogContext;

bool MemoryLog_Start(const char* fileName);
bool MemoryLog_IsOn();
void MemoryLog_Alloc(const void* block, size_t size);
void MemoryLog_Free(const void* block);
void MemoryLog_Event(const char* text, size_t length);
void MemoryLog_Flush();
void MemoryLog_SetContext(MemoryLogContext* context);
