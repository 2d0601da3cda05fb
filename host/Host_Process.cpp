#include "Host_Process.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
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

std::string Host_MachineId()
{
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        const int fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        char text[256];
        const ssize_t got = read(fd, text, sizeof text - 1);
        close(fd);
        if (got <= 0) continue;
        std::string id(text, static_cast<size_t>(got));
        id.resize(std::min(id.find_first_of("\r\n"), id.size()));
        if (!id.empty()) return id;
    }
    return {};
}

namespace {

std::atomic<int> s_dialogScopes{0};
pid_t s_forkingProcess = 0;

void BeforeFork()
{
    s_forkingProcess = getpid();
}

// Runs in the child right after fork, before it execs or shows anything:
// only async-signal-safe calls.
void InForkedChild()
{
    if (s_dialogScopes.load() == 0) return;
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent may have ended before the tie was made.
    if (getppid() != s_forkingProcess) _exit(1);
}

} // namespace

HostDialogChildren::HostDialogChildren()
{
    static const bool installed = pthread_atfork(BeforeFork, nullptr, InForkedChild) == 0;
    (void)installed;
    ++s_dialogScopes;
}

HostDialogChildren::~HostDialogChildren()
{
    --s_dialogScopes;
}
