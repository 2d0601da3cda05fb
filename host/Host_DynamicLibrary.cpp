/*
 * Wraps dlopen, dlsym and dlclose, passing the loader's handle around as an opaque HostLibrary
 * pointer. Each load resets the shared error code and text before it starts; lookups and frees
 * leave them alone, so they keep describing the last load.
 */
#include "Host_DynamicLibrary.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace {

constexpr int kModuleNotFound = 126;
constexpr int kBadFormat = 193;

int s_errorCode = 0;
std::string s_error;

// Puts the process's current folder back after the library's start-up.
class KeepCurrentFolder {
public:
    KeepCurrentFolder() : m_saved(getcwd(m_folder, sizeof m_folder) != nullptr) {}
    ~KeepCurrentFolder()
    {
        // This note lasts only after a successful load, where the code stays 0; a failed load
        // replaces it with the loader's text.
        if (m_saved && chdir(m_folder) != 0) s_error += " (the current folder could not be restored)";
    }
    KeepCurrentFolder(const KeepCurrentFolder&) = delete;
    KeepCurrentFolder& operator=(const KeepCurrentFolder&) = delete;

private:
    char m_folder[PATH_MAX];
    bool m_saved;
};

} // namespace

HostLibrary* Host_LoadLibrary(const std::string& path)
{
    s_errorCode = 0;
    s_error.clear();
    struct stat info {};
    if (path.empty() || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        s_errorCode = kModuleNotFound;
        s_error = "no such library file: " + path;
        return nullptr;
    }
    void* handle = nullptr;
    {
        KeepCurrentFolder keep;
        // The library's constructors run inside this call, so the guard's scope must enclose it.
        // RTLD_NOW makes an unresolved function fail the load instead of a later call.
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    if (handle == nullptr) {
        s_errorCode = kBadFormat;
        const char* reason = dlerror();
        s_error = reason != nullptr ? reason : "the library could not be loaded";
    }
    return static_cast<HostLibrary*>(handle);
}

void* Host_GetProcAddress(HostLibrary* library, const char* name)
{
    if (library == nullptr || name == nullptr) return nullptr;
    return dlsym(library, name);
}

void Host_FreeLibrary(HostLibrary* library)
{
    if (library != nullptr) dlclose(library);
}

int Host_LastLibraryErrorCode() { return s_errorCode; }

const std::string& Host_LastLibraryError() { return s_error; }
