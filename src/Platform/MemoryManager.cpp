/*
 * Serves memory by size: small requests get cells from fixed-size pools through a cache on each
 * thread, larger ones get blocks of their own, and spans are handled separately. A release finds
 * its way back by asking which pool owns the address. The pools, the large blocks, the list of
 * live caches and the log are shared under one mutex. While the log is on, the slow paths go round
 * the caches, so that each record is written under the lock that covers its allocation or release.
 */
#include "Platform/MemoryManager.h"

#include "Platform/Console.h"
#include "Platform/MemoryManager_Internal.h"
#include "Platform/MemoryManager_Log.h"
#include "Host_Process.h"
#include "Host_Sanitizer.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unistd.h>

// Constant initialisation means the cache can be used from the thread's first allocation, with no
// constructor to run first.
thread_local constinit MemoryThreadCache t_memoryCache{};

namespace {

// Raw storage for a mutex built in place on first request. No destructor is ever run on it, so
// memory released by static destructors at exit can still take the lock.
alignas(Mutex) unsigned char s_mutexStorage[sizeof(Mutex)];
Mutex* s_mutex = nullptr;

void (*s_outOfMemoryBox)(const char*, const char*) = nullptr;

// Head of the doubly linked list of attached caches, changed only under the memory lock.
// GetPoolCounts walks it to find the cells that threads are holding.
MemoryThreadCache* s_liveCaches = nullptr;

// Hands the thread's cache back to the pools when the thread ends. Its first
// use on a thread constructs it there, which arms the destructor.
struct CacheRetirer {
    bool armed = false;
    ~CacheRetirer();
};
thread_local CacheRetirer t_retirer;

// Both callers hold the memory lock, because the list belongs to all threads.
void Attach(MemoryThreadCache& cache)
{
    t_retirer.armed = true;
    cache.prev = nullptr;
    cache.next = s_liveCaches;
    if (s_liveCaches != nullptr) s_liveCaches->prev = &cache;
    s_liveCaches = &cache;
    cache.state = kMemoryCacheLive;
}

CacheRetirer::~CacheRetirer()
{
    MemoryThreadCache& cache = t_memoryCache;
    MemoryLocked lock;
    for (int pool = 0; pool < kMemoryPoolCount; ++pool) {
        MemoryCacheBin& bin = cache.bins[pool];
        if (bin.head == nullptr) continue;
        void* last = bin.head;
        while (void* next = MemoryCell_Next(last)) last = next;
        // The walk above found the chain's last cell, so the whole bin goes back to its pool in
        // one call.
        MemoryPool_PutChain(pool, bin.head, last, bin.count.load(std::memory_order_relaxed));
        bin.head = nullptr;
        bin.count.store(0, std::memory_order_relaxed);
    }
    (cache.prev != nullptr ? cache.prev->next : s_liveCaches) = cache.next;
    if (cache.next != nullptr) cache.next->prev = cache.prev;
    // Retired rather than unused: destructors that run later on this thread may still allocate or
    // free, and attaching again would leave cells in a cache that nobody hands back. TakeCellSlow
    // and GiveSlow send a retired thread straight to the pools.
    cache.state = kMemoryCacheRetired;
}

// The counts are atomic because GetPoolCounts reads them from another thread while the owner
// changes them without the lock. Relaxed order is enough, as no other data is read on the strength
// of a count.
inline uint32_t Count(const MemoryCacheBin& bin) { return bin.count.load(std::memory_order_relaxed); }

inline void SetCount(MemoryCacheBin& bin, uint32_t count) { bin.count.store(count, std::memory_order_relaxed); }

// With the log on, clears and records a new block under the lock that made it,
// so that no release of the block can be recorded before its allocation.
bool LogAllocation(void* block, size_t size, bool clear)
{
    if (!MemoryLog_IsOn()) return false;
    if (clear) std::memset(block, 0, size);
    MemoryLog_Alloc(block, size);
    return true;
}

} // namespace

// Returns one batch of cells to the pool and keeps the top cell, the one freed last, for the next
// allocation. The bin must hold more than kMemoryCacheBatch cells. With a batch of 3 and the chain
// A B C D E, the cells B to D leave, A is linked to E and the count falls from 5 to 2. The bin is
// the thread's own, so only the hand-over needs the lock.
void MemoryManager::SpillCells(MemoryCacheBin& bin, int pool)
{
    void* top = bin.head;
    void* first = MemoryCell_Next(top);
    void* last = first;
    for (uint32_t i = 1; i < kMemoryCacheBatch; ++i) last = MemoryCell_Next(last);
    MemoryCell_SetNext(top, MemoryCell_Next(last));
    SetCount(bin, Count(bin) - kMemoryCacheBatch);
    MemoryLocked lock;
    MemoryPool_PutChain(pool, first, last, kMemoryCacheBatch);
}

// Refills the thread's empty bin with a batch and returns the first cell. The bin's head is
// overwritten, so any cell still in it would be lost.
void* MemoryManager::TakeCellSlow(int pool, size_t size, bool clear)
{
    MemoryThreadCache& cache = t_memoryCache;
    void* cell;
    {
        MemoryLocked lock;
        if (MemoryLog_IsOn() || cache.state == kMemoryCacheRetired) {
            cell = MemoryPool_Alloc(pool);
            // With the log on the cell is already cleared and recorded. A retired thread with the
            // log off gets false here and goes on to the clearing below.
            if (LogAllocation(cell, size, clear)) return cell;
        } else {
            if (cache.state == kMemoryCacheUnused) Attach(cache);
            MemoryCacheBin& bin = cache.bins[pool];
            const uint32_t taken = MemoryPool_TakeChain(pool, kMemoryCacheBatch, &cell);
            bin.head = MemoryCell_Next(cell);
            // If 8 cells were taken, one goes to the caller and 7 stay in the bin.
            SetCount(bin, taken - 1);
        }
    }
    // The cell is already this thread's alone, so it is cleared after the lock is released.
    if (clear) std::memset(cell, 0, size);
    return cell;
}

// A negative pool means that no pool owns the block: it is then either a large block or one from
// the C runtime, which is tried last.
void MemoryManager::GiveSlow(void* block, int pool)
{
    MemoryThreadCache& cache = t_memoryCache;
    MemoryLocked lock;
    if (MemoryLog_IsOn()) {
        // Recorded under the same lock that releases the block, so its address cannot be handed
        // out and logged again in between.
        MemoryLog_Free(block);
    } else if (pool >= 0 && cache.state == kMemoryCacheUnused) {
        Attach(cache);
        MemoryCache_Push(cache.bins[pool], block); // the first cell of an empty bin
        return;
    }
    if (pool >= 0) {
        MemoryPool_Free(pool, block);
    } else if (!MemoryLarge_Free(block)) {
        std::free(block);
    }
}

namespace {

[[gnu::noinline]] void* AllocLarge(size_t size, bool clear)
{
    void* block;
    {
        MemoryLocked lock;
        block = MemoryLarge_Alloc(size, clear);
        // Passes false because MemoryLarge_Alloc has already been asked for the clearing.
        if (block != nullptr) LogAllocation(block, size, false);
    }
    return block;
}

// A grown copy of the block: a new cleared one holding the old capacity's bytes.
void* Move(void* block, size_t capacity, size_t size, const char* file, int line)
{
    // The callers come here only when size is greater than capacity, so the copy below fits.
    void* grown = MemoryManager::Alloc(size, file, line, true);
    // The old block is left as it was and still belongs to the caller.
    if (grown == nullptr) return nullptr;
    std::memcpy(grown, block, capacity);
    MemoryManager::Free(block);
    return grown;
}

// Whether argv holds "-memlog <file>"; copies the file name (cut at a blank,
// at most 2,048 characters) into out.
bool MemlogFileFromCommandLine(char* out, size_t capacity)
{
    static char line[32768];
    size_t n = Host_ReadCommandLine(line, sizeof line - 1);
    line[n] = '\0';
    // The arguments lie one after another, each ended by a zero byte. For "game", "-memlog",
    // "a.txt" the switch is found at 5 and the file name at 5 + 7 + 1 = 13.
    for (size_t at = 0; at < n; at += std::strlen(line + at) + 1) {
        if (std::strcmp(line + at, "-memlog") != 0) continue;
        size_t next = at + std::strlen(line + at) + 1;
        // The switch was the last argument, with no file name after it.
        if (next >= n) return false;
        size_t length = std::strcspn(line + next, " ");
        if (length > 2048) length = 2048;
        if (length == 0 || length >= capacity) return false;
        std::memcpy(out, line + next, length);
        out[length] = '\0';
        return true;
    }
    return false;
}

// A new handler is not told the size that failed, so 0 is reported.
void OnNewFailure() { MemoryManager_OutOfMemory(0); }

// Its constructor runs with this file's static initialisation, so the handler, the mutex and a log
// asked for on the command line are in place before main.
struct StaticStart {
    StaticStart()
    {
        std::set_new_handler(OnNewFailure);
        MemoryManager::Init();
    }
} s_staticStart;

} // namespace

void* MemoryManager::Alloc(size_t size, const char* /*file*/, int /*line*/, bool clear)
{
    // One comparison catches both ends: a size of 0 wraps to the largest size_t, and a size of
    // exactly kMemoryLargestPooled still goes to a pool.
    if (size - 1 >= kMemoryLargestPooled) return size == 0 ? nullptr : AllocLarge(size, clear);
    return TakeCell(MemoryPool_For(size), size, clear);
}

void MemoryManager::Free(void* block)
{
    if (block == nullptr) return;
    const int pool = MemoryPool_Owning(block);
    if (pool >= 0)
        GiveCell(block, pool);
    else
        GiveSlow(block, pool);
}

void* MemoryManager::Realloc(void* block, size_t size, const char* file, int line)
{
    if (block == nullptr) return Alloc(size, file, line, true);
    const int pool = MemoryPool_Owning(block);
    if (pool >= 0) {
        const size_t capacity = kMemoryPoolClasses[pool].cellSize;
        // A cell is as large as its class, so a block that still fits, or shrinks, stays where it
        // is.
        if (capacity >= size) return block;
        if (!MemoryLog_IsOn()) return Move(block, capacity, size, file, line);
        // The new block's record and the old one's release stay adjacent.
        MemoryLocked lock;
        // Alloc and Free take the memory lock again inside Move, so the mutex has to allow its own
        // thread to re-enter.
        return Move(block, capacity, size, file, line);
    }
    MemoryLocked lock;
    size_t capacity;
    if (!MemoryLarge_Capacity(block, &capacity)) {
        g_runnerConsole->Output("Why are we reallocing a block that we didn't alloc?!\n");
        // Free hands such blocks to the C runtime, so its realloc is their match.
        return size == 0 ? block : std::realloc(block, size);
    }
    return capacity >= size ? block : Move(block, capacity, size, file, line);
}

void* MemoryManager::ReserveSpan(size_t bytes)
{
    MemoryLocked lock;
    void* span = MemorySpan_Reserve(bytes);
    LogAllocation(span, MemorySpan_Bytes(bytes), false);
    return span;
}

void* MemoryManager::GrowSpan(void* span, size_t bytes, size_t newBytes)
{
    MemoryLocked lock;
    void* grown = MemorySpan_Grow(span, bytes, newBytes);
    // Growth in place keeps the address and writes no record; a move is logged as a release and a
    // new allocation.
    if (grown != span && MemoryLog_IsOn()) {
        MemoryLog_Free(span);
        MemoryLog_Alloc(grown, MemorySpan_Bytes(newBytes));
    }
    return grown;
}

void MemoryManager::FreeSpan(void* span, size_t bytes)
{
    MemoryLocked lock;
    if (MemoryLog_IsOn()) MemoryLog_Free(span);
    MemorySpan_Free(span, bytes);
}

void MemoryManager::CountSpanBytes(int64_t bytes)
{
    MemoryLocked lock;
    MemorySpan_Count(bytes);
}

void* MemoryManager::Grow(void* block, size_t size, const char* file, int line)
{
    // MemoryLarge_Grow is tried only with the log off, since this path records nothing. If it
    // gives null, Realloc below does the work.
    if (block != nullptr && size > kMemoryLargestPooled && MemoryPool_Owning(block) < 0 && !MemoryLog_IsOn()) {
        MemoryLocked lock;
        if (void* grown = MemoryLarge_Grow(block, size)) return grown;
    }
    return Realloc(block, size, file, line);
}

bool MemoryManager::IsOwnBlock(const void* block)
{
    if (block == nullptr) return false;
    MemoryLocked lock;
    return MemoryLarge_Owns(block);
}

MemoryPoolCounts MemoryManager::GetPoolCounts(size_t size)
{
    if (size == 0 || size > kMemoryLargestPooled) return {};
    const int pool = MemoryPool_For(size);
    MemoryLocked lock;
    MemoryPoolCounts counts;
    int64_t taken, onList;
    MemoryPool_Counts(pool, &taken, &onList, &counts.pages);
    int64_t cached = 0;
    for (const MemoryThreadCache* cache = s_liveCaches; cache != nullptr; cache = cache->next) {
        cached += Count(cache->bins[pool]);
    }
    // The pool counts cells in thread caches as taken although no caller has them. With 100 taken,
    // 30 on the list and 12 cached, 88 are in use and 42 free.
    counts.inUse = taken - cached;
    counts.free = onList + cached;
    return counts;
}

int64_t MemoryManager::GetTotal()
{
    MemoryLocked lock;
    return MemoryLarge_Total() + MemorySpan_Total();
}

void MemoryManager::PrintTotal()
{
    int64_t total = GetTotal();
    g_runnerConsole->Output("Total memory used = %d(0x%08lx) bytes\n", static_cast<int32_t>(total),
                            static_cast<unsigned long>(static_cast<uint32_t>(total)));
}

void MemoryManager::LogEvent(const char* format, ...)
{
    if (!MemoryLog_IsOn() || format == nullptr) return;
    char text[513];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0) return;
    MemoryLocked lock;
    // vsnprintf returns the length the whole text would have had, so a 700-character event is
    // recorded as the 512 characters that fit.
    MemoryLog_Event(text, n > 512 ? 512 : static_cast<size_t>(n));
}

void MemoryManager::Init()
{
    static bool done = false;
    if (!done) {
        // Set before the log starts, so later calls only make sure that the mutex exists.
        done = true;
        char fileName[2049];
        if (MemlogFileFromCommandLine(fileName, sizeof fileName)) StartLog(fileName);
    }
    MemoryManager_Mutex();
}

void MemoryManager::OnMainLoopStart() {}

void MemoryManager::CountFrame() {}

bool MemoryManager::StartLog(const char* fileName)
{
    MemoryLocked lock;
    return MemoryLog_Start(fileName);
}

void MemoryManager::FlushLog()
{
    MemoryLocked lock;
    MemoryLog_Flush();
}

void MemoryManager::SetLogContext(MemoryLogContext* context)
{
    MemoryLocked lock;
    MemoryLog_SetContext(context);
}

void MemoryManager::SetOutOfMemoryBox(void (*show)(const char* text, const char* caption))
{
    s_outOfMemoryBox = show;
}

Mutex& MemoryManager_Mutex()
{
    if (s_mutex == nullptr) s_mutex = new (s_mutexStorage) Mutex("MemoryManagerMutex");
    return *s_mutex;
}

void* MemoryHeap_Alloc(size_t size, bool zeroed)
{
    void* block = zeroed ? std::calloc(1, size) : std::malloc(size);
    if (block == nullptr) MemoryManager_OutOfMemory(size);
    return block;
}

// Reports with static text, a stack buffer and direct writes, because the heap may have nothing
// left to give, and then ends the process. Headless runs skip the box but still get the line on
// standard output.
void MemoryManager_OutOfMemory(size_t size)
{
    if (!g_headless) {
        if (s_outOfMemoryBox != nullptr) {
            s_outOfMemoryBox("Out of Memory!", "Fatal Memory Error");
        } else {
            static const char box[] = "Fatal Memory Error: Out of Memory!\n";
            ssize_t ignored = write(2, box, sizeof box - 1);
            (void)ignored;
        }
    }
    char text[64];
    int n = std::snprintf(text, sizeof text, "Out of Memory allocating %lld bytes\n", static_cast<long long>(size));
    if (n > 0) {
        ssize_t ignored = write(1, text, static_cast<size_t>(n));
        (void)ignored;
    }
    Host_Exit(-1);
}
