/*
 * Hands out environment text and the machine's identity as fresh memory-manager blocks, and ends
 * the process after cleaning up and flushing.
 */
#include "Platform/Platform_Environment.h"

#include "Host_Folders.h"
#include "Host_Process.h"
#include "Host_Sanitizer.h"
#include "Platform/MemoryManager.h"

#include <cstdio>
#include <cstring>
#include <string>

char* Environment_GetVariable(const char* name)
{
    const char* value = Host_GetEnvironment(name);
    if (value == nullptr) return nullptr;
    size_t length = std::strlen(value);
    auto* copy = static_cast<char*>(MemoryManager::Alloc(length + 1, "Platform/MemoryManager", 70, true));
    // The terminator is not copied, so the zero after the text has to come from the block itself.
    if (copy != nullptr) std::memcpy(copy, value, length);
    return copy;
}

char* Machine_GetId()
{
    std::string id = Host_MachineId();
    if (id.empty()) id = "NOT SUPPORTED";
    auto* copy = static_cast<char*>(MemoryManager::Alloc(id.size() + 1, "Platform/Platform_Environment", __LINE__, true));
    std::memcpy(copy, id.c_str(), id.size());
    return copy;
}

void Platform_ExitProcess(int code)
{
    Host_TempFolderRemove();
    MemoryManager::FlushLog();
    // Null flushes every open output stream, once the memory log has been written.
    std::fflush(nullptr);
    Host_Exit(code);
}
