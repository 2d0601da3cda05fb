#include "Host_SteamLibrary.h"

#include <cerrno>
#include <dlfcn.h>

void* Host_SteamLibraryOpen(std::string* reason, int* code)
{
    errno = 0;
    void* library = dlopen(STEAM_LIBRARY_NAME, RTLD_NOW | RTLD_LOCAL);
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
