// The "-memlog" allocation log: tagged records ("ALLC", "FREE", "NAME",
// "EVNT") gathered in a 1 MB buffer and appended to the log file. Every
// function here but MemoryLog_IsOn runs under the memory manager's mutex.
#pragma once

#include "Platform/MemoryManager.h"

#include <atomic>
#include <cstddef>

inline bool MemoryLog_IsOn() { return g_memoryLogOn.load(std::memory_order_relaxed); }

bool MemoryLog_Start(const char* fileName);
void MemoryLog_Alloc(const void* block, size_t size);
void MemoryLog_Free(const void* block);
void MemoryLog_Event(const char* text, size_t length);
void MemoryLog_Flush();
void MemoryLog_SetContext(MemoryLogContext* context);
