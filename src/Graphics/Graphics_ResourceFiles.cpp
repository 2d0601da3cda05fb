/*
 * Turns a name from a script into a file on disk and loads its bytes. The name is checked part by
 * part before it is joined to a folder, and the first folder with a regular file of that name
 * wins. The path found can then go to the reader, whose block belongs to the caller.
 */
#include "Graphics/Graphics_ResourceFiles.h"

#include "Option/Option_RunnerState.h"
#include "Platform/MemoryManager.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

bool IsRegularFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A relative name without "." or ".." parts.
bool StaysInFolder(const char* name)
{
    if (name[0] == 0 || name[0] == '/' || name[0] == '\\') return false;
    const char* part = name;
    for (const char* p = name;; ++p) {
        if (*p == '/' || *p == '\\' || *p == 0) {
            // Only whole parts are compared: "a/../b" is refused at its second part, while "a..b"
            // passes as one part of length 4.
            const size_t length = static_cast<size_t>(p - part);
            if ((length == 1 && part[0] == '.') || (length == 2 && part[0] == '.' && part[1] == '.')) return false;
            if (*p == 0) return true;
            part = p + 1;
        }
    }
}

} // namespace

bool ResourceFile_Find(const char* name, std::string* path)
{
    if (name == nullptr || !StaysInFolder(name)) return false;
    for (const std::string* folder : {&Runner_SaveFolder(), &Runner_GameFolder()}) {
        if (folder->empty()) continue;
        std::string candidate = *folder + name;
        for (char& c : candidate)
            if (c == '\\') c = '/';
        if (IsRegularFile(candidate)) {
            *path = std::move(candidate);
            return true;
        }
    }
    return false;
}

uint8_t* ResourceFile_Read(const std::string& path, uint32_t* size)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return nullptr;
    uint8_t* block = nullptr;
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
    if (length >= 0 && length < 0x7FFFFFFF && std::fseek(file, 0, SEEK_SET) == 0) {
        // An empty file still gets a block of one byte, so null means failure and never an empty
        // file.
        block = static_cast<uint8_t*>(MemoryManager::Alloc(length > 0 ? size_t(length) : 1, __FILE__, __LINE__, false));
        if (block != nullptr && std::fread(block, 1, size_t(length), file) != size_t(length)) {
            MemoryManager::Free(block);
            block = nullptr;
        }
    }
    std::fclose(file);
    // The size is written only on success; after a failure the caller's variable is unchanged.
    if (block != nullptr) *size = static_cast<uint32_t>(length);
    return block;
}

bool ResourceFile_IsWebAddress(const char* name)
{
    return name != nullptr && (std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0);
}
