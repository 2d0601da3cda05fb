// What differs in the checked build (AddressSanitizer with its leak scan and
// UndefinedBehaviorSanitizer): HOST_CHECKED_BUILD is 1 there and 0 in a
// plain build.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define HOST_CHECKED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HOST_CHECKED_BUILD 1
#else
#define HOST_CHECKED_BUILD 0
#endif
#else
#define HOST_CHECKED_BUILD 0
#endif

#include <cstddef>

#if HOST_CHECKED_BUILD
#include <sanitizer/asan_interface.h>
#endif

// Memory a pool keeps for later use: in the checked build a read or write of
// it between Host_PoisonMemory and Host_UnpoisonMemory is a sanitizer report.
// Nothing in a plain build.
inline void Host_PoisonMemory(const void* memory, size_t bytes)
{
#if HOST_CHECKED_BUILD
    __asan_poison_memory_region(memory, bytes);
#else
    (void)memory;
    (void)bytes;
#endif
}

inline void Host_UnpoisonMemory(const void* memory, size_t bytes)
{
#if HOST_CHECKED_BUILD
    __asan_unpoison_memory_region(memory, bytes);
#else
    (void)memory;
    (void)bytes;
#endif
}

// The checked build's leak scan, run now (a process ending through _exit
// never reaches the one the sanitizer runs at exit): reports each leak on
// standard error and answers whether there was any. False in a plain build.
bool Host_FindLeaks();
// The exit code of a run whose leak scan found leaks (the leak scan's own).
constexpr int kHostLeakExitCode = 23;

// Ends the process at once (_exit) with `code`, or with kHostLeakExitCode
// when the checked build's leak scan, run first, finds a leak: a process
// that ends through _exit (a forked child too) never reaches the scan the
// sanitizer runs at exit.
[[noreturn]] void Host_Exit(int code);
