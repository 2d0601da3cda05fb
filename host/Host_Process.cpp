#include "Host_Process.h"

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

size_t Host_ReadCommandLine(char* out, size_t capacity)
{
    if (out == nullptr || capacity == 0) return 0;
    int fd = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    size_t total = 0;
    while (total < capacity) {
        ssize_t got = read(fd, out + total, capacity - total);
        if (got <= 0) break;
        total += static_cast<size_t>(got);
    }
    close(fd);
    return total;
}

const char* Host_GetEnvironment(const char* name)
{
    if (name == nullptr || *name == '\0') return nullptr;
    return std::getenv(name);
}
