// The process's own facts as the operating system gives them: its command
// line and its environment.
#pragma once

#include <cstddef>

// Copies the raw command line (arguments separated by zero bytes, as
// /proc/self/cmdline holds it) into out and returns the byte count. Uses no
// heap, so it may run during static initialisation.
size_t Host_ReadCommandLine(char* out, size_t capacity);

// The value of an environment variable, or null when it is not set. The text
// belongs to the process environment.
const char* Host_GetEnvironment(const char* name);
