// The allocator behind every engine allocation: size-class pools for blocks of
// up to 128 bytes, guarded C-heap blocks above that, one mutex over the pools'
// lists, the large blocks and the optional "-memlog" allocation log. Each
// thread keeps a small cache of free pool cells, so that most small
// allocations and releases take no lock; with the log on, every operation
// goes through the mutex and is recorded in order.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// Blocks of 1 to 128 bytes are cells of five size-class pools (8 to 128 bytes).
constexpr size_t kMemoryLargestPooled = 128;
constexpr int kMemoryPoolCount = 5;

// The pool of a size from 1 to 128: the smallest class that holds it.
inline int MemoryPool_For(size_t size)
{
    return (31 - __builtin_clz(static_cast<uint32_t>(size - 1) | 7u)) - 2;
}

// Free cells that each thread keeps per pool, so that most allocations and
// releases of pool cells take no lock. A cache is filled from its pool and
// spilled back in batches under the mutex, and handed back whole when its
// thread ends. Last in, first out: a cell a thread frees is the next cell of
// that pool the thread gets. The first word of a free cell links to the next.
constexpr uint32_t kMemoryCacheBatch = 32;
constexpr uint32_t kMemoryCacheLimit = 64;

enum : uint8_t { kMemoryCacheUnused, kMemoryCacheLive, kMemoryCacheRetired };

struct MemoryCacheBin {
    void* head;
    // Written by the owning thread only; others read it under the mutex.
    std::atomic<uint32_t> count;
};

struct MemoryThreadCache {
    MemoryCacheBin bins[kMemoryPoolCount];
    uint8_t state;
    MemoryThreadCache* prev; // the live caches, under the mutex
    MemoryThreadCache* next;
};

extern thread_local constinit MemoryThreadCache t_memoryCache;

inline void* MemoryCell_Next(const void* cell)
{
    void* next;
    std::memcpy(&next, cell, sizeof next);
    return next;
}

inline void MemoryCell_SetNext(void* cell, void* next) { std::memcpy(cell, &next, sizeof next); }

// Puts a free cell on top of the bin (by its owning thread); the bin's new count.
inline uint32_t MemoryCache_Push(MemoryCacheBin& bin, void* cell)
{
    MemoryCell_SetNext(cell, bin.head);
    bin.head = cell;
    const uint32_t count = bin.count.load(std::memory_order_relaxed) + 1;
    bin.count.store(count, std::memory_order_relaxed);
    return count;
}

// Set once the "-memlog" log starts, never stopped; read without the mutex.
extern std::atomic<bool> g_memoryLogOn;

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
    // A block of `size` bytes, 1 to 128, never cleared: a pool cell taken
    // inline from the thread's cache when it holds one. For callers that make
    // and free many blocks of one small size (array records).
    static void* AllocCell(size_t size);
    // Frees a block of `size` bytes (1 to 128) that Alloc or AllocCell made;
    // not null. The size names its pool, so no address lookup is needed.
    static void FreeCell(void* block, size_t size);
    // Address space for blocks laid side by side (the full rows of a big
    // array): at least `bytes`, at a huge page's boundary and advised as
    // huge pages. Its bytes read as zeros and take memory only once
    // written. Not a block Free or Realloc take. The total counts the blocks
    // its owner places in it (CountSpanBytes), not the room it keeps.
    static void* ReserveSpan(size_t bytes);
    // The span made at least `newBytes` long (`bytes` its size when made or
    // last grown), mostly at a new address: its bytes move along, nothing is
    // copied, and the old address is no longer the span's.
    static void* GrowSpan(void* span, size_t bytes, size_t newBytes);
    static void FreeSpan(void* span, size_t bytes);
    // Counts blocks placed in a span (bytes > 0) or given up (bytes < 0) in the total.
    static void CountSpanBytes(int64_t bytes);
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

    // Bytes held in guarded large blocks and huge-page blocks.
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

private:
    // A pool cell, cleared when asked, from the thread's cache when it holds one.
    static void* TakeCell(int pool, size_t size, bool clear);
    // The cache's pool is empty, the log is on or the thread's cache is gone.
    static void* TakeCellSlow(int pool, size_t size, bool clear);
    // Frees a cell of the pool to the thread's cache when it is live.
    static void GiveCell(void* cell, int pool);
    // The log is on, the block is not a pool cell (pool -1), or the thread's
    // cache is not live.
    static void GiveSlow(void* block, int pool);
    // Returns a batch of the cells under the bin's top one to their pool.
    static void SpillCells(MemoryCacheBin& bin, int pool);
};

inline void* MemoryManager::TakeCell(int pool, size_t size, bool clear)
{
    MemoryCacheBin& bin = t_memoryCache.bins[pool];
    void* cell = bin.head;
    if (cell == nullptr || g_memoryLogOn.load(std::memory_order_relaxed)) [[unlikely]]
        return TakeCellSlow(pool, size, clear);
    bin.head = MemoryCell_Next(cell);
    bin.count.store(bin.count.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
    return clear ? std::memset(cell, 0, size) : cell;
}

inline void* MemoryManager::AllocCell(size_t size) { return TakeCell(MemoryPool_For(size), size, false); }

inline void MemoryManager::GiveCell(void* cell, int pool)
{
    MemoryThreadCache& cache = t_memoryCache;
    if (cache.state != kMemoryCacheLive || g_memoryLogOn.load(std::memory_order_relaxed)) [[unlikely]] {
        GiveSlow(cell, pool);
        return;
    }
    MemoryCacheBin& bin = cache.bins[pool];
    if (MemoryCache_Push(bin, cell) > kMemoryCacheLimit) [[unlikely]] SpillCells(bin, pool);
}

inline void MemoryManager::FreeCell(void* block, size_t size) { GiveCell(block, MemoryPool_For(size)); }

// Reports that the C heap could not supply size bytes and ends the process
// with exit code -1. Allocates nothing.
[[noreturn]] void MemoryManager_OutOfMemory(size_t size);
