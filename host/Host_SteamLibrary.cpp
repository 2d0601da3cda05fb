#include "Host_SteamLibrary.h"

#include <cerrno>
#include <dlfcn.h>
#include <unistd.h>

void* Host_SteamLibraryOpen(const std::string& programFolder, std::string* reason, int* code)
{
    // A library beside the program is opened by its path (a name with a
    // slash is not searched); one that fails to open is reported as it is.
    const std::string beside = programFolder + "/" + STEAM_LIBRARY_NAME;
    const bool shipped = !programFolder.empty() && access(beside.c_str(), F_OK) == 0;
    errno = 0;
    void* library = dlopen(shipped ? beside.c_str() : STEAM_LIBRARY_NAME, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        *code = errno;
        const char* text = dlerror();
        *reason = text ? text : "";
    }
    return library;
}

void* Host_SteamLibrarySymbol(void* library, const char* name)
{
    return library ? dlsym(library, name) : nullptr;
}

void Host_SteamLibraryClose(void* library)
{
    if (library) dlclose(library);
}
