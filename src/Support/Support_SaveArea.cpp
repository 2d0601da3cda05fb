/*
 * Maps a name from a script to an absolute path and then works on the file there. The name is
 * folded against the current directory; if it lies below the target folder, the current directory
 * or the working directory, the part below is joined to the target, which is the save folder or
 * the game folder. A path outside them passes only through the matching whitelist. ResolveSave and
 * Bundle_ResolveName decide this, and an empty string means refused, so callers test for it before
 * touching the disk. The File_ routines that open, read or write take their path as given and
 * check no folder.
 */
#include "Support/Support_SaveArea.h"

#include "Platform/Console.h"
#include "Host_Folders.h"
#include "Option/Option_RunnerState.h"
#include "Platform/MemoryManager.h"
#include "Support/Support_PathWhitelist.h"

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Keeps a lone "/", so the root does not turn into an empty name: "/a//" gives "/a" and "/" stays
// "/".
std::string WithoutSlash(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

// The rest of `path` below `folder` (without the separator between them), or
// null when the path is not the folder or below it (whole components only).
bool RestBelow(const std::string& path, const std::string& folder, std::string* rest)
{
    const std::string base = WithoutSlash(folder);
    // An empty base would be a prefix of any path, so an unset folder has to count as no match.
    if (base.empty() || path.compare(0, base.size(), base) != 0) return false;
    if (path.size() == base.size()) {
        rest->clear();
        return true;
    }
    // The root already ends in its separator; the test below would look for a second one at index
    // 1 and refuse "/x".
    if (base == "/") {
        *rest = path.substr(1);
        return true;
    }
    // With the folder "/a/b", the path "/a/bc" shares the prefix but has 'c' here, so it is not
    // below the folder.
    if (path[base.size()] != '/') return false;
    *rest = path.substr(base.size() + 1);
    return true;
}

std::string CurrentDirectory()
{
    char buffer[PATH_MAX];
    // On failure the empty string makes RestBelow refuse this folder.
    return getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string();
}

// The name made absolute against the current directory, "." and ".." parts
// folded, backslashes read as separators.
std::string FullPath(const char* name, const std::string& current)
{
    std::string text(name);
    // Must come before the path is built: here a backslash is an ordinary name character, so
    // "..\x" would be one component and its ".." would not be folded.
    for (char& c : text)
        if (c == '\\') c = '/';
    fs::path path(text);
    if (path.is_relative()) path = fs::path(current) / path;
    // Folding works on the text alone, so the file need not exist yet. Symbolic links are not
    // followed, which is why results go through Contained.
    return path.lexically_normal().string();
}

std::string WithSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

std::string AbsoluteFolder(const std::string& folder)
{
    // An unset folder stays empty instead of becoming a real one, and RestBelow then never matches
    // it.
    return folder.empty() ? folder : WithSlash(Host_MakeAbsolute(folder));
}

// A result inside `folder` that a symbolic link would lead out of is refused.
std::string Contained(const std::string& result, const std::string& folder)
{
    return Host_StaysInside(result, folder) ? result : std::string();
}

// The save-area path; a refusal is logged only when `report` is set (the
// lookups of files to read stay quiet).
std::string ResolveSave(const char* name, bool report)
{
    if (name == nullptr) return {};
    const std::string current = CurrentDirectory();
    const std::string full = FullPath(name, current);
    const std::string& saveFolder = Runner_SaveFolder();
    const bool whitelisted = Whitelist_Matches(PathWhitelist_Write, full);
    std::string rest, result;
    // A path already in the save folder stays as it is (checked first, so a
    // save folder below the current directory is not nested in itself).
    if (RestBelow(full, saveFolder, &rest) || RestBelow(full, current, &rest) ||
        RestBelow(full, AbsoluteFolder(g_Runner.workingDirectory), &rest)) {
        // The rest has no leading separator, so the save folder must end in one. With current
        // directory "/g" and save folder "/s/", "a/b.txt" becomes "/g/a/b.txt", its rest is
        // "a/b.txt", and the result is "/s/a/b.txt".
        result = Contained(saveFolder + rest, saveFolder);
        if (!result.empty() && whitelisted && report)
            g_runnerConsole->Output("Warning! Save location - redirected to: '%s'\n", result.c_str());
    } else if (whitelisted) {
        // The whitelist lets a path through unchanged only here, outside the three folders; inside
        // them the redirection wins.
        return full;
    }
    // Empty either because no folder or whitelist entry matched, or because Contained refused a
    // link.
    if (result.empty() && report)
        g_runnerConsole->Output("Error! not allowing save with filename '%s'\n", full.c_str());
    return result;
}

} // namespace

std::string SaveArea_ResolveName(const char* name)
{
    return ResolveSave(name, true);
}

std::string Bundle_ResolveName(const char* name)
{
    if (name == nullptr) return {};
    const std::string current = CurrentDirectory();
    const std::string full = FullPath(name, current);
    const std::string gameFolder = AbsoluteFolder(Runner_GameFolder());
    std::string rest;
    // Without a game folder there is nothing to join a rest to, so only the read whitelist can
    // accept the path.
    if (gameFolder.empty()) return Whitelist_Matches(PathWhitelist_Read, full) ? full : std::string();
    // Once a folder matches, the answer of Contained is final; the whitelist is not asked after a
    // refusal.
    if (RestBelow(full, gameFolder, &rest) || RestBelow(full, current, &rest) ||
        RestBelow(full, AbsoluteFolder(g_Runner.workingDirectory), &rest))
        return Contained(gameFolder + rest, gameFolder);
    return Whitelist_Matches(PathWhitelist_Read, full) ? full : std::string();
}

bool SaveArea_FileExists(const char* name)
{
    const std::string path = ResolveSave(name, false);
    return !path.empty() && File_ExistsWide(path);
}

bool Bundle_FileExists(const char* name)
{
    const std::string path = Bundle_ResolveName(name);
    return !path.empty() && File_ExistsWide(path);
}

std::string SaveArea_FindExisting(const char* name)
{
    // The save area comes first, so a file the game has saved takes the place of a game-folder
    // file of the same name.
    if (SaveArea_FileExists(name)) return ResolveSave(name, false);
    if (Bundle_FileExists(name)) return Bundle_ResolveName(name);
    return {};
}

uint8_t* SaveArea_ReadFile(const char* name, int64_t* size)
{
    // The size is set only on success, so a caller must not read it after a null result.
    const std::string path = ResolveSave(name, false);
    return path.empty() ? nullptr : File_ReadWhole(path, size);
}

uint8_t* Bundle_ReadFile(const char* name, int64_t* size)
{
    const std::string path = Bundle_ResolveName(name);
    return path.empty() ? nullptr : File_ReadWhole(path, size);
}

bool SaveArea_WriteFile(const char* name, const void* data, int64_t size)
{
    const std::string path = SaveArea_ResolveName(name);
    if (path.empty()) return false;
    // The result is not tested, because the write that follows decides what is returned.
    File_CreateParentDirectories(path);
    return File_WriteWhole(path, data, size);
}

bool SaveArea_DeleteFile(const char* name)
{
    const std::string path = SaveArea_ResolveName(name);
    return !path.empty() && unlink(path.c_str()) == 0;
}

uint8_t* File_ReadWhole(const std::string& path, int64_t* size)
{
    if (!File_ExistsWide(path)) return nullptr;
    FILE* file = File_OpenWide(path, "rb");
    if (file == nullptr) return nullptr;
    // The buffer has to be set before any other operation on the opened file.
    std::setvbuf(file, nullptr, _IOFBF, 32768);
    uint8_t* block = nullptr;
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
    // Buffers and the engine's sizes are 32-bit: larger files are not read.
    if (length >= 0 && length < INT32_MAX && std::fseek(file, 0, SEEK_SET) == 0) {
        // At least one byte is requested, so an empty file gives a block and not the null that
        // means failure.
        block = static_cast<uint8_t*>(MemoryManager::Alloc(length > 0 ? size_t(length) : 1, __FILE__, __LINE__, false));
        // A short read drops the whole block; callers never get part of a file.
        if (std::fread(block, 1, size_t(length), file) != size_t(length)) {
            MemoryManager::Free(block);
            block = nullptr;
        }
    }
    std::fclose(file);
    if (block != nullptr && size != nullptr) *size = length;
    return block;
}

bool File_ExistsWide(const std::string& path)
{
    return Host_FileReadable(path);
}

FILE* File_OpenWide(const std::string& path, const char* mode)
{
    return path.empty() ? nullptr : std::fopen(path.c_str(), mode);
}

bool File_CreateParentDirectories(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos) return false;
    // A separator at index 0 means the parent is the root, which needs no creating. For "/a/b.txt"
    // the folder is "/a".
    return slash == 0 || Host_CreateFolders(path.substr(0, slash));
}

bool File_WriteWhole(const std::string& path, const void* data, int64_t size)
{
    // A negative size is refused before the cast, which would turn it into a huge count.
    return !path.empty() && size >= 0 && Host_WriteFileAtomic(path, data, static_cast<size_t>(size));
}

bool File_IsWebAddress(const char* name)
{
    return name != nullptr && (std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0);
}

bool File_IsNameInside(const char* name)
{
    if (name == nullptr || name[0] == '\0' || name[0] == '/') return false;
    if (std::strchr(name, '\\') != nullptr || std::strchr(name, ':') != nullptr) return false;
    const std::string text = name;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find('/', start);
        const std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Whole components are compared, so "a..b" passes, while "a/../b" is refused even though
        // it would fold to a name inside.
        if (part == "..") return false;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return true;
}
