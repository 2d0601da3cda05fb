// Folders and files as the runner sees them on Linux: the program's own path,
// the per-user data folders, the private temporary folder, and whole-file reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Full path of the running program (from /proc/self/exe), or "" on failure.
std::string Host_ProgramPath();
// The folder part of a path including its final '/', or "" when it has none.
std::string Host_FolderOf(const std::string& path);
// An absolute, '.'/'..'-free form of a path (the file need not exist).
std::string Host_MakeAbsolute(const std::string& path);
// A plain file exists and can be opened for reading.
bool Host_FileReadable(const std::string& path);
// Why a file cannot be read whole, in words ("there is no such file", "it is
// a folder, not a file", "it cannot be read (Permission denied)", "it is
// larger than N bytes"); empty when it can.
std::string Host_FileProblem(const std::string& path, uint64_t maxSize);
// Why a plain file cannot be written at path, in words ("it is a folder, not
// a file", "it cannot be made (Not a directory)", ...); empty when it can.
// The disk is left as it was: a file made to find out is removed again.
std::string Host_WriteProblem(const std::string& path);
// Reads a whole regular file; false when it cannot be read or exceeds maxSize.
bool Host_ReadFile(const std::string& path, std::vector<uint8_t>& out, uint64_t maxSize);
// Whether a path, once every symbolic link on it is followed, still lies in
// the folder (or is the folder). Only the part of the path that exists is
// followed; a link that points nowhere counts as leaving.
bool Host_StaysInside(const std::string& path, const std::string& folder);
// Makes the folder and its missing parents; true when it exists afterwards.
bool Host_CreateFolders(const std::string& path);
// The folder and those of its parents that do not exist yet, innermost
// first: what Host_CreateFolders would make.
std::vector<std::string> Host_MissingFolders(const std::string& folder);
// Removes the folders in their order, each only when it is empty.
void Host_RemoveEmptyFolders(const std::vector<std::string>& folders);
// Writes the whole file through a temporary file beside it that is renamed
// over the path once written and synced, so a crash never leaves a
// half-written file behind.
bool Host_WriteFileAtomic(const std::string& path, const void* data, size_t size);

// The per-user base folder for saved data, ending in '/': the XDG data folder
// ($XDG_DATA_HOME, else ~/.local/share), or with `roaming` the XDG config
// folder ($XDG_CONFIG_HOME, else ~/.config). "" when neither can be found.
std::string Host_SaveBaseFolder(bool roaming);
// The per-user base folder for caches, ending in '/': $XDG_CACHE_HOME, else
// ~/.cache. "" when neither can be found.
std::string Host_CacheBaseFolder();
// Reduces a name to one safe path component: separators, control characters
// and ':' become '_', "." and ".." become "_", and at most 255 bytes are kept.
std::string Host_SafeComponent(const std::string& name);

// The runner's private temporary folder: made with mkdtemp inside $TMPDIR
// (else /tmp) on first use, ending in '/'. Removal deletes that folder and
// what lies inside it, never anything else.
const std::string& Host_TempFolderCreate();
const std::string& Host_TempFolderPath();
void Host_TempFolderRemove();

// A display is there to show windows and dialogs on.
bool Host_DisplayAvailable();
