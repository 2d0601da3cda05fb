#include "Host_System.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

// The niceness the process started with, taken once; levels count from it.
int StartNiceness()
{
    static const int start = [] {
        errno = 0;
        const int value = getpriority(PRIO_PROCESS, 0);
        return errno == 0 ? value : 0;
    }();
    return start;
}

// Niceness offsets of the levels -3 to 2 (idle, lowest, below normal,
// normal, above normal, highest).
constexpr int kLevelOffsets[] = {19, 10, 5, 0, -5, -10};

} // namespace

std::string Host_UserLocaleName()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') return value;
    }
    return "";
}

bool Host_KernelVersion(unsigned* major, unsigned* minor)
{
    utsname name{};
    if (uname(&name) != 0) return false;
    return std::sscanf(name.release, "%u.%u", major, minor) == 2;
}

bool Host_IsNetworkConnected()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool connected = false;
    for (const ifaddrs* i = list; i != nullptr && !connected; i = i->ifa_next) {
        const unsigned flags = i->ifa_flags;
        connected = i->ifa_addr != nullptr && (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
    }
    freeifaddrs(list);
    return connected;
}

bool Host_SetThreadPriorityLevel(int steps)
{
    if (steps < -3) steps = -3;
    if (steps > 2) steps = 2;
    int target = StartNiceness() + kLevelOffsets[steps + 3];
    if (target > 19) target = 19;
    if (target < -20) target = -20;
    // On Linux a thread id names the thread alone for the priority calls.
    return setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), target) == 0;
}

int Host_ThreadNiceness()
{
    return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
}
