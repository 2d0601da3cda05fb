// Opening the Steam client library by name and finding its entry points.
#pragma once

#include <string>

// The library's file name, searched the system's way.
constexpr const char* STEAM_LIBRARY_NAME = "libsteam_api.so";

// The opened library, or null with the reason and the system's error code.
void* Host_SteamLibraryOpen(std::string* reason, int* code);
// The entry point of that name, or null.
void* Host_SteamLibrarySymbol(void* library, const char* name);
void Host_SteamLibraryClose(void* library);
