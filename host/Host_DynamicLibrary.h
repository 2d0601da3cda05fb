// Native libraries loaded and unloaded at the game's request (extensions),
// shaped like the platform's library calls: load by path, look up an entry
// point by name, free. Loading keeps the process's current folder as it was,
// whatever the library's own start-up does to it.
#pragma once

#include <string>

struct HostLibrary;

// The loaded library, or null; the reason is then kept for
// Host_LastLibraryError. `path` should be absolute (no search is made).
HostLibrary* Host_LoadLibrary(const std::string& path);
// The entry point of that exact name, or null.
void* Host_GetProcAddress(HostLibrary* library, const char* name);
// Unloads the library; its entry points are then invalid.
void Host_FreeLibrary(HostLibrary* library);

// Why the last load failed: the platform's code for a missing module (126)
// or for a file that is not a loadable library (193), and the loader's text.
int Host_LastLibraryErrorCode();
const std::string& Host_LastLibraryError();
