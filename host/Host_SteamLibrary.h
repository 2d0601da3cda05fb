// Opening the Steam client library by name and finding its entry points.
#pragma once

#include <string>

// The library's file name.
constexpr const char* STEAM_LIBRARY_NAME = "libsteam_api.so";

// The opened library, or null with the reason and the system's error code.
// A game ships the library beside its program, so that folder is looked in
// first; then the file name goes through the system's search (the
// LD_LIBRARY_PATH folders, the library cache and the system folders).
void* Host_SteamLibraryOpen(const std::string& programFolder, std::string* reason, int* code);
// The entry point of that name, or null.
void* Host_SteamLibrarySymbol(void* library, const char* name);
void Host_SteamLibraryClose(void* library);
