// The save-area rule: every file name that scripts, data structures, buffers
// and resource loaders hand to the engine passes through here before a file
// is touched. Writes land in the game's save folder (or at a path a save
// dialog chose); reads look in the save folder and in the game folder (or at
// a path an open dialog chose). Names that would leave those folders through
// "..", an absolute path or a symbolic link are refused with the empty path.
// Backslashes in names are folder separators, as in games written for Windows.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// The save-area path of a name, or "" when the name is null or refused (the
// refusal is written to the runner log).
std::string SaveArea_ResolveName(const char* name);
// The game-folder path of a name, or "" when the name is null or refused
// (silently).
std::string Bundle_ResolveName(const char* name);

// A plain file exists at the resolved path. These lookups, and the whole-file
// reads, log nothing for a refused name.
bool SaveArea_FileExists(const char* name);
bool Bundle_FileExists(const char* name);
// The existing-file order: the save-area path when the file is there, else
// the game-folder path when it is there, else "".
std::string SaveArea_FindExisting(const char* name);

// The whole file in a new memory-manager block (MemoryManager::Free; one byte
// for an empty file) and its size; null when it cannot be read.
uint8_t* SaveArea_ReadFile(const char* name, int64_t* size);
uint8_t* Bundle_ReadFile(const char* name, int64_t* size);
// Creates the missing folders and replaces the file with the bytes, through a
// temporary file that is renamed into place; false when refused or not written.
bool SaveArea_WriteFile(const char* name, const void* data, int64_t size);
// Deletes the file at the save-area path; true on success.
bool SaveArea_DeleteFile(const char* name);

// Plain file routines on an already resolved path.
uint8_t* File_ReadWhole(const std::string& path, int64_t* size);
// The path names a plain file that can be opened for reading.
bool File_ExistsWide(const std::string& path);
FILE* File_OpenWide(const std::string& path, const char* mode);
// Creates the folder that holds the path, with its missing parents; false
// when the path holds no separator.
bool File_CreateParentDirectories(const std::string& path);
// Writes the bytes as the whole file (temporary file and rename).
bool File_WriteWhole(const std::string& path, const void* data, int64_t size);

// Names that start "http://" or "https://" (case matters).
bool File_IsWebAddress(const char* name);
// A name that stays inside the folder it is taken in: relative, no "..", no
// backslash or drive, not empty.
bool File_IsNameInside(const char* name);
