// What the operating system tells about itself and the user: the locale the
// user chose, the kernel's version, whether a network is up, and the
// scheduling priority of the calling thread.
#pragma once

#include <string>

// The locale name that names the user's language: the first of LC_ALL,
// LC_MESSAGES and LANG that is set and not empty, else "".
std::string Host_UserLocaleName();

// The kernel's major and minor version; false when it cannot be read.
bool Host_KernelVersion(unsigned* major, unsigned* minor);

// An interface other than loopback is up and running with an address.
bool Host_IsNetworkConnected();

// The calling thread's niceness moved `steps` levels from the process's
// start (-3 idle ... 0 as started ... 2 highest). Levels above 2 are held at
// 2: no real-time class. A raise the system refuses to an unprivileged
// process leaves the thread where it was; false then.
bool Host_SetThreadPriorityLevel(int steps);
// The calling thread's niceness now.
int Host_ThreadNiceness();
