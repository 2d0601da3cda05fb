// Image files that scripts name for sprites and backgrounds: the file is
// looked for in the save folder, then in the game's folder. Names that would
// leave those folders (absolute names, ".." parts) are not looked up.
#pragma once

#include <cstdint>
#include <string>

// The full path of the first folder that holds the file; false when neither does.
bool ResourceFile_Find(const char* name, std::string* path);
// The whole file in a new memory-manager block (MemoryManager::Free), or null.
uint8_t* ResourceFile_Read(const std::string& path, uint32_t* size);
// True when the name starts with "http://" or "https://" (case matters).
bool ResourceFile_IsWebAddress(const char* name);
