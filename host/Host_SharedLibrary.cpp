#include "Host_SharedLibrary.h"

#include <dlfcn.h>

void* HostSymbolBinder::Find(const char* name)
{
    void* symbol = dlsym(m_handle, name);
    m_complete = m_complete && symbol != nullptr;
    return symbol;
}

void* HostSharedLibrary::OpenHandle()
{
    // Kept open for the rest of the run: the bound functions point into it.
    return dlopen(m_soname, RTLD_NOW | RTLD_LOCAL);
}
