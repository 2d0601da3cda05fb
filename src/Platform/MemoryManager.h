// The allocator behind every engine allocation: size-class pools for blocks of
// up to 128 bytes, guarded C-heap blocks above that, one mutex over the pools'
// lists, the large blocks and the optional "-memlog" allocation log. Each
// thread keeps a small cache of free pool cells, so that most small
// allocations and releases take no lock; with the log on, every operation
// goes through the mutex and is recorded in order.
#pragma once

#include <cstddef>
#include <cstdint>

// What the allocation log records about the running script. The interpreter
// and the activity trace install one; without it a record names no routine
// and holds one frame with no script.
class MemoryLogContext {
public:
    virtual ~MemoryLogContext() = default;
    // The built-in routine being called, else the innermost activity-trace
    // step, else null.
    virtual const char* CurrentRoutine() = 0;
    // The number of interpreter frames that hold a code unit.
    virtual int FrameCount() = 0;
    // Index 0 is the current position, 1..FrameCount() the frames, innermost
    // first: the running (or calling) script's name (null when unknown) and line.
    virtual void Frame(int index, const char** script, int* line) = 0;
};

// The cells of one size-class pool. Cells waiting in threads' caches count as
// free.
struct MemoryPoolCounts {
    int64_t inUse = 0;
    int64_t free = 0;
    int64_t pages = 0;
};

class MemoryManager {
public:
    // size 0 gives null; clear zero-fills the block.
    static void* Alloc(size_t size, const char* file, int line, bool clear);
    // null is ignored; blocks not made here go to the C runtime's free.
    static void Free(void* block);
    // Blocks never shrink; a grown block is a new cleared one holding the old bytes.
    static void* Realloc(void* block, size_t size, const char* file, int line);
    // Realloc for blocks that keep growing: the added bytes are not cleared,
    // and a large block grows through the C heap's realloc, which extends or
    // remaps it instead of copying it into fresh pages.
    static void* Grow(void* block, size_t size, const char* file, int line);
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

    // Bytes held in guarded large blocks.
    static int64_t GetTotal();
    // The counts of the pool serving blocks of size bytes (zero outside 1 to
    // 128). Exact while no other thread is allocating or releasing pool cells.
    static MemoryPoolCounts GetPoolCounts(size_t size);
    // Starts the allocation log into a new, empty file ("-memlog" does this at
    // start-up); false when the file cannot be created or a log is running.
    static bool StartLog(const char* fileName);
    // Appends the buffered log records to the log file.
    static void FlushLog();
    static void SetLogContext(MemoryLogContext* context);
    // The window host installs the out-of-memory message box; until then the
    // box's text goes to standard error. It is never called when headless.
    static void SetOutOfMemoryBox(void (*show)(const char* text, const char* caption));
};

// Reports that the C heap could not supply size bytes and ends the process
// with exit code -1. Allocates nothing.
[[noreturn]] void MemoryManager_OutOfMemory(size_t size);
