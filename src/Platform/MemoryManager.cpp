#include "Platform/MemoryManager.h"

#include "Base/Console.h"
#include "Platform/MemoryManager_Log.h"
#include "Platform/Platform_Mutex.h"
#include "Host_Process.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unistd.h>

namespace {

constexpr uint32_t kGuardFirst = 0xDEADC0DEu;
constexpr uint32_t kGuardSecond = 0xBAADB00Bu;
constexpr size_t kHeaderSize = 16;
constexpr size_t kLargestPooled = 128;
constexpr int kPoolCount = 5;

struct PoolClass {
    uint32_t cellSize;
    uint32_t pageSize;
    uint32_t cellsPerPage;
};
constexpr PoolClass kPoolClasses[kPoolCount] = {
    {8, 131084, 16383}, {16, 262164, 16383}, {32, 262180, 8191},
    {64, 524356, 8191}, {128, 524420, 4095},
};

struct Pool {
    void* pages;    // first word of each page links to the next
    void* freeHead; // first word of each free cell links to the next
    int64_t inUse;
    int64_t free;
};

// A pool page's address range, kept sorted for the owner lookup of Free.
struct PageRange {
    uintptr_t begin;
    uintptr_t end;
    int pool;
};

struct LargeHeader {
    uint32_t size;
    uint32_t guardFirst;
    uint32_t guardSecond;
    uint32_t zero;
};

// The guarded blocks handed out, by address: tells our blocks from foreign
// pointers exactly, even when a block's header has been overwritten.
struct LargeEntry {
    uintptr_t block;
    uint64_t size;
};

Pool s_pools[kPoolCount];
PageRange* s_pages = nullptr;
size_t s_pageCount = 0;
size_t s_pageCapacity = 0;
size_t s_lastPage = 0;

LargeEntry* s_large = nullptr;
size_t s_largeCapacity = 0; // a power of two
size_t s_largeCount = 0;
int64_t s_totalLarge = 0;

alignas(Mutex) unsigned char s_mutexStorage[sizeof(Mutex)];
Mutex* s_mutex = nullptr;

void (*s_outOfMemoryBox)(const char*, const char*) = nullptr;

Mutex& TheMutex()
{
    if (s_mutex == nullptr) s_mutex = new (s_mutexStorage) Mutex("MemoryManagerMutex");
    return *s_mutex;
}

class Locked {
public:
    Locked() : m_mutex(TheMutex()) { m_mutex.Lock(); }
    ~Locked() { m_mutex.Unlock(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    Mutex& m_mutex;
};

inline int PoolFor(size_t size)
{
    if (size <= 8) return 0;
    return (32 - __builtin_clz(static_cast<uint32_t>(size - 1))) - 3;
}

void* HeapAlloc(size_t size)
{
    void* block = std::malloc(size);
    if (block == nullptr) MemoryManager_OutOfMemory(size);
    return block;
}

void AddPageRange(uintptr_t begin, uintptr_t end, int pool)
{
    if (s_pageCount == s_pageCapacity) {
        size_t capacity = s_pageCapacity == 0 ? 64 : s_pageCapacity * 2;
        void* grown = std::realloc(s_pages, capacity * sizeof(PageRange));
        if (grown == nullptr) MemoryManager_OutOfMemory(capacity * sizeof(PageRange));
        s_pages = static_cast<PageRange*>(grown);
        s_pageCapacity = capacity;
    }
    size_t at = s_pageCount;
    while (at > 0 && s_pages[at - 1].begin > begin) {
        s_pages[at] = s_pages[at - 1];
        --at;
    }
    s_pages[at] = {begin, end, pool};
    ++s_pageCount;
}

// The pool whose page holds p, or -1.
int PoolOwning(const void* p)
{
    const auto address = reinterpret_cast<uintptr_t>(p);
    if (s_pageCount == 0) return -1;
    const PageRange& last = s_pages[s_lastPage];
    if (address >= last.begin && address < last.end) return last.pool;
    size_t low = 0;
    size_t high = s_pageCount;
    while (low < high) {
        size_t mid = (low + high) / 2;
        if (s_pages[mid].begin <= address) low = mid + 1;
        else high = mid;
    }
    if (low == 0 || address >= s_pages[low - 1].end) return -1;
    s_lastPage = low - 1;
    return s_pages[low - 1].pool;
}

void AddPage(int index)
{
    const PoolClass& cls = kPoolClasses[index];
    Pool& pool = s_pools[index];
    auto* page = static_cast<unsigned char*>(HeapAlloc(cls.pageSize));
    std::memset(page, 0x78, cls.pageSize);
    std::memcpy(page, &pool.pages, sizeof(void*));
    pool.pages = page;
    const auto base = reinterpret_cast<uintptr_t>(page);
    auto* first = reinterpret_cast<unsigned char*>((base + cls.cellSize + 4) & ~uintptr_t(cls.cellSize - 1));
    // Pushed last to first so that cells go out in address order.
    for (uint32_t i = cls.cellsPerPage; i-- > 0;) {
        unsigned char* cell = first + size_t(i) * cls.cellSize;
        std::memcpy(cell, &pool.freeHead, sizeof(void*));
        pool.freeHead = cell;
    }
    pool.free += cls.cellsPerPage;
    AddPageRange(base, base + cls.pageSize, index);
}

void* PoolAlloc(int index)
{
    Pool& pool = s_pools[index];
    if (pool.freeHead == nullptr) AddPage(index);
    void* cell = pool.freeHead;
    std::memcpy(&pool.freeHead, cell, sizeof(void*));
    ++pool.inUse;
    --pool.free;
    return cell;
}

void PoolFree(int index, void* cell)
{
    Pool& pool = s_pools[index];
    std::memcpy(cell, &pool.freeHead, sizeof(void*));
    pool.freeHead = cell;
    --pool.inUse;
    ++pool.free;
}

inline size_t LargeSlot(uintptr_t block)
{
    return static_cast<size_t>(((block >> 4) * 0x9E3779B97F4A7C15ull) >> 20) & (s_largeCapacity - 1);
}

LargeEntry* FindLarge(const void* p)
{
    if (s_largeCount == 0 || p == nullptr) return nullptr;
    const auto block = reinterpret_cast<uintptr_t>(p);
    for (size_t i = LargeSlot(block);; i = (i + 1) & (s_largeCapacity - 1)) {
        if (s_large[i].block == block) return &s_large[i];
        if (s_large[i].block == 0) return nullptr;
    }
}

void InsertLarge(uintptr_t block, uint64_t size)
{
    if ((s_largeCount + 1) * 2 > s_largeCapacity) {
        LargeEntry* old = s_large;
        size_t oldCapacity = s_largeCapacity;
        size_t capacity = oldCapacity == 0 ? 256 : oldCapacity * 2;
        s_large = static_cast<LargeEntry*>(std::calloc(capacity, sizeof(LargeEntry)));
        if (s_large == nullptr) MemoryManager_OutOfMemory(capacity * sizeof(LargeEntry));
        s_largeCapacity = capacity;
        for (size_t i = 0; i < oldCapacity; ++i) {
            if (old[i].block == 0) continue;
            size_t at = LargeSlot(old[i].block);
            while (s_large[at].block != 0) at = (at + 1) & (capacity - 1);
            s_large[at] = old[i];
        }
        std::free(old);
    }
    size_t at = LargeSlot(block);
    while (s_large[at].block != 0) at = (at + 1) & (s_largeCapacity - 1);
    s_large[at] = {block, size};
    ++s_largeCount;
}

// Removes the entry, shifting later members of its probe run back.
void EraseLarge(LargeEntry* entry)
{
    const size_t mask = s_largeCapacity - 1;
    size_t hole = static_cast<size_t>(entry - s_large);
    for (size_t i = (hole + 1) & mask; s_large[i].block != 0; i = (i + 1) & mask) {
        size_t home = LargeSlot(s_large[i].block);
        if (((i - home) & mask) >= ((i - hole) & mask)) {
            s_large[hole] = s_large[i];
            hole = i;
        }
    }
    s_large[hole] = {0, 0};
    --s_largeCount;
}

LargeHeader* HeaderOf(const void* block)
{
    return reinterpret_cast<LargeHeader*>(const_cast<unsigned char*>(static_cast<const unsigned char*>(block)) -
                                          kHeaderSize);
}

// Reports a guarded block whose header no longer holds its guard words.
void CheckGuards(const void* block)
{
    const LargeHeader* header = HeaderOf(block);
    if (header->guardFirst == kGuardFirst && header->guardSecond == kGuardSecond) return;
    g_runnerConsole->Output("Memory corruption: the guard words before block %p are damaged\n", block);
}

void* LargeAlloc(size_t size)
{
    if (size > 0xFFFFFFFFu - kHeaderSize) return nullptr;
    auto* header = static_cast<LargeHeader*>(HeapAlloc(size + kHeaderSize));
    *header = {static_cast<uint32_t>(size), kGuardFirst, kGuardSecond, 0};
    s_totalLarge += static_cast<int64_t>(size);
    void* block = reinterpret_cast<unsigned char*>(header) + kHeaderSize;
    InsertLarge(reinterpret_cast<uintptr_t>(block), size);
    return block;
}

void LargeFree(LargeEntry* entry)
{
    void* block = reinterpret_cast<void*>(entry->block);
    CheckGuards(block);
    s_totalLarge -= static_cast<int64_t>(entry->size);
    EraseLarge(entry);
    std::free(HeaderOf(block));
}

// Whether argv holds "-memlog <file>"; copies the file name (cut at a blank,
// at most 2,048 characters) into out.
bool MemlogFileFromCommandLine(char* out, size_t capacity)
{
    static char line[32768];
    size_t n = Host_ReadCommandLine(line, sizeof line - 1);
    line[n] = '\0';
    for (size_t at = 0; at < n; at += std::strlen(line + at) + 1) {
        if (std::strcmp(line + at, "-memlog") != 0) continue;
        size_t next = at + std::strlen(line + at) + 1;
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

void OnNewFailure() { MemoryManager_OutOfMemory(0); }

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
    if (size == 0) return nullptr;
    void* block;
    {
        Locked lock;
        block = size <= kLargestPooled ? PoolAlloc(PoolFor(size)) : LargeAlloc(size);
        if (block != nullptr && MemoryLog_IsOn()) {
            // Logged under the lock so that no release of the block can be
            // recorded before its allocation.
            if (clear) std::memset(block, 0, size);
            MemoryLog_Alloc(block, size);
            return block;
        }
    }
    if (block != nullptr && clear) std::memset(block, 0, size);
    return block;
}

void MemoryManager::Free(void* block)
{
    if (block == nullptr) return;
    Locked lock;
    if (MemoryLog_IsOn()) MemoryLog_Free(block);
    int pool = PoolOwning(block);
    if (pool >= 0) {
        PoolFree(pool, block);
    } else if (LargeEntry* entry = FindLarge(block)) {
        LargeFree(entry);
    } else {
        std::free(block);
    }
}

void* MemoryManager::Realloc(void* block, size_t size, const char* file, int line)
{
    if (block == nullptr) return Alloc(size, file, line, true);
    Locked lock;
    size_t capacity;
    int pool = PoolOwning(block);
    if (pool >= 0) {
        capacity = kPoolClasses[pool].cellSize;
    } else if (const LargeEntry* entry = FindLarge(block)) {
        CheckGuards(block);
        capacity = static_cast<size_t>(entry->size);
    } else {
        g_runnerConsole->Output("Why are we reallocing a block that we didn't alloc?!\n");
        // Free hands such blocks to the C runtime, so its realloc is their match.
        return size == 0 ? block : std::realloc(block, size);
    }
    if (capacity >= size) return block;
    void* grown = Alloc(size, file, line, true);
    if (grown == nullptr) return nullptr;
    std::memcpy(grown, block, capacity);
    Free(block);
    return grown;
}

bool MemoryManager::IsOwnBlock(const void* block)
{
    if (block == nullptr) return false;
    Locked lock;
    return FindLarge(block) != nullptr;
}

int64_t MemoryManager::GetTotal()
{
    Locked lock;
    return s_totalLarge;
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
    Locked lock;
    MemoryLog_Event(text, n > 512 ? 512 : static_cast<size_t>(n));
}

void MemoryManager::Init()
{
    static bool done = false;
    if (!done) {
        done = true;
        char fileName[2049];
        if (MemlogFileFromCommandLine(fileName, sizeof fileName)) StartLog(fileName);
    }
    TheMutex();
}

void MemoryManager::OnMainLoopStart() {}

void MemoryManager::CountFrame() {}

bool MemoryManager::StartLog(const char* fileName)
{
    Locked lock;
    return MemoryLog_Start(fileName);
}

void MemoryManager::FlushLog()
{
    Locked lock;
    MemoryLog_Flush();
}

void MemoryManager::SetLogContext(MemoryLogContext* context)
{
    Locked lock;
    MemoryLog_SetContext(context);
}

void MemoryManager::SetOutOfMemoryBox(void (*show)(const char* text, const char* caption))
{
    s_outOfMemoryBox = show;
}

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
    _exit(-1);
}
