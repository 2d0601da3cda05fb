// The allocator behind every engine allocation: size-class pools for blocks of
// up to 128 bytes, guarded C-heap blocks above that, one mutex over all of it,
// and the optional "-memlog" allocation log.
#pragma once

#include <cstddef>

class MemoryManager {
public:
    // size 0 gives null; clear zero-fills the block.
    static void* Alloc(size_t size, const char* file, int line, bool clear);
    // null is ignored; blocks not made here go to the C runtime's free.
    static void Free(void* block);
    // Blocks never shrink; a grown block is a new cleared one holding the old bytes.
    static void* Realloc(void* block, size_t size, const char* file, int line);
    template <class T>
    static void ResizeVar(T*& variable, size_t size, const char* file, int line)
    {
        variable = static_cast<T*>(Realloc(variable, size, file, line));
    }
    static bool IsOwnBlock(const void* block);
    static void PrintTotal();
    static void LogEvent(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void Init();
    static void OnMainLoopStart();
    static void CountFrame();
};
