/*
 * Turns allocations, releases and event texts into tagged binary records, collected in a
 * one-megabyte buffer that is appended to the log file when it fills, on request and at exit.
 * Starting the log creates the file and the buffer, then raises the flag without which the
 * recording functions do nothing. An allocation record is put together in a scratch area, while
 * the names it mentions are swapped for numeric ids. No lock is taken here although the buffer,
 * scratch area and name table are shared, so callers have to keep these calls from overlapping.
 */
#include "Platform/MemoryManager_Log.h"

#include "Platform/Console.h"
#include "Platform/Hash.h"
#include "Platform/MemoryManager.h"
#include "Platform/Platform_Thread.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

std::atomic<bool> g_memoryLogOn{false};

namespace {

constexpr size_t kBufferSize = 1048576;
constexpr size_t kScratchSize = 16384;

// Name ids by the MurmurHash3 of the name, in a Robin Hood table that doubles
// when more than 0.8 of it is used. Names with the same hash share an id.
class NameTable {
public:
    ~NameTable() { std::free(m_slots); }

    // The id of the hash, or -1.
    int32_t Find(uint32_t hash) const
    {
        if (m_capacity == 0) return -1;
        uint32_t distance = 0;
        for (uint32_t i = hash & (m_capacity - 1);; i = (i + 1) & (m_capacity - 1), ++distance) {
            const Slot& slot = m_slots[i];
            // An entry nearer its home than this probe would have been displaced when the hash was
            // added, so the hash cannot lie further on.
            if (!slot.used || slot.distance < distance) return -1;
            if (slot.hash == hash) return slot.id;
        }
    }

    bool Add(uint32_t hash, int32_t id)
    {
        if (m_capacity == 0 && !Grow(8)) return false;
        // Of 8 slots six may be used (6 * 5 = 30, not above 32); the seventh name makes 35 and
        // doubles the table to 16.
        if ((m_count + 1) * 5 > m_capacity * 4 && !Grow(m_capacity * 2)) return false;
        Place({hash, id, 0, true});
        ++m_count;
        return true;
    }

private:
    struct Slot {
        uint32_t hash;
        int32_t id;
        uint32_t distance;
        bool used;
    };

    // Swaps the carried entry with one nearer its home and goes on with the displaced one until a
    // slot is free. It does not look for duplicates: NameId calls Find first.
    void Place(Slot entry)
    {
        for (uint32_t i = entry.hash & (m_capacity - 1);; i = (i + 1) & (m_capacity - 1)) {
            Slot& slot = m_slots[i];
            if (!slot.used) {
                slot = entry;
                return;
            }
            if (slot.distance < entry.distance) {
                Slot displaced = slot;
                slot = entry;
                entry = displaced;
            }
            ++entry.distance;
        }
    }

    bool Grow(uint32_t capacity)
    {
        // Allocated before anything changes, so a failure leaves the old table usable.
        auto* slots = static_cast<Slot*>(std::calloc(capacity, sizeof(Slot)));
        if (slots == nullptr) return false;
        Slot* old = m_slots;
        uint32_t oldCapacity = m_capacity;
        m_slots = slots;
        m_capacity = capacity;
        for (uint32_t i = 0; i < oldCapacity; ++i) {
            // Distances restart at 0 because the home slots change with the capacity.
            if (old[i].used) Place({old[i].hash, old[i].id, 0, true});
        }
        std::free(old);
        return true;
    }

    Slot* m_slots = nullptr;
    uint32_t m_capacity = 0;
    uint32_t m_count = 0;
};

char s_fileName[2049];
unsigned char* s_buffer = nullptr;
size_t s_fill = 0;
// Allocation records are built here because their length is known only at the end, and NAME
// records written along the way have to come out ahead of them.
unsigned char s_scratch[kScratchSize];
size_t s_scratchFill = 0;
bool s_scratchOverflow = false;
// Set while an allocation record is being built: allocations, releases and events reported
// meanwhile are dropped, so they cannot overwrite the half-built record.
bool s_inside = false;
NameTable s_names;
int32_t s_nextNameId = 0;
MemoryLogContext* s_context = nullptr;

void Append(const void* bytes, size_t n)
{
    if (s_fill + n >= kBufferSize) MemoryLog_Flush();
    std::memcpy(s_buffer + s_fill, bytes, n);
    s_fill += n;
}

void WriteRecord(const char* tag, const void* body, uint32_t length)
{
    unsigned char head[8];
    std::memcpy(head, tag, 4);
    // The length goes out lowest byte first: 300 becomes 2C 01 00 00.
    for (int i = 0; i < 4; ++i) head[4 + i] = static_cast<unsigned char>(length >> (8 * i));
    Append(head, sizeof head);
    Append(body, length);
}

void ScratchPut(uint64_t value, int bytes)
{
    // A value that does not fit is left out whole. After 24 bytes of fixed fields, 2045 positions
    // of 8 bytes fill the area exactly.
    if (s_scratchFill + bytes > kScratchSize) {
        s_scratchOverflow = true;
        return;
    }
    for (int i = 0; i < bytes; ++i) s_scratch[s_scratchFill++] = static_cast<unsigned char>(value >> (8 * i));
}

// The id of a name, writing its "NAME" record the first time it is seen.
int32_t NameId(const char* name)
{
    if (name == nullptr) return -1;
    size_t length = std::strlen(name);
    uint32_t hash = MurmurHash3(name, length, 0);
    int32_t id = s_names.Find(hash);
    if (id >= 0) return id;
    // NAME records carry no id: ids count up from 0 in the order of these records. A name that
    // cannot be added gets -1 and no record, which keeps the numbering in step.
    if (!s_names.Add(hash, s_nextNameId)) return -1;
    WriteRecord("NAME", name, static_cast<uint32_t>(length));
    return s_nextNameId++;
}

void AtExitFlush() { MemoryManager::FlushLog(); }

} // namespace

bool MemoryLog_Start(const char* fileName)
{
    if (g_memoryLogOn || fileName == nullptr || *fileName == '\0' || std::strlen(fileName) >= sizeof s_fileName) {
        return false;
    }
    // Creates or empties the file and proves it can be written; each flush opens it again to
    // append.
    std::FILE* file = std::fopen(fileName, "wb");
    if (file == nullptr) return false;
    std::fclose(file);
    if (s_buffer == nullptr) s_buffer = static_cast<unsigned char*>(std::malloc(kBufferSize));
    if (s_buffer == nullptr) return false;
    std::strcpy(s_fileName, fileName);
    s_fill = 0;
    static bool registered = false;
    if (!registered) registered = std::atexit(AtExitFlush) == 0;
    // Raised last, once the buffer and file name that the recording functions rely on are ready.
    g_memoryLogOn = true;
    return true;
}

void MemoryLog_Alloc(const void* block, size_t size)
{
    if (!g_memoryLogOn || s_inside) return;
    s_inside = true;
    s_scratchFill = 0;
    s_scratchOverflow = false;
    ScratchPut(reinterpret_cast<uintptr_t>(block), 8);
    ScratchPut(static_cast<uint32_t>(size), 8);
    // Off the main thread the script context is not asked: the record holds routine -1 and depth
    // 0.
    if (!Thread_IsMainThread()) {
        ScratchPut(static_cast<uint32_t>(-1), 4);
        ScratchPut(0, 4);
    } else if (s_context == nullptr) {
        ScratchPut(static_cast<uint32_t>(-1), 4);
        ScratchPut(1, 4);
        ScratchPut(static_cast<uint32_t>(-1), 4);
        ScratchPut(static_cast<uint32_t>(-1), 4);
    } else {
        ScratchPut(static_cast<uint32_t>(NameId(s_context->CurrentRoutine())), 4);
        int frames = s_context->FrameCount();
        // Position 0 is there even with no frames, and a negative count is taken as none. Three
        // frames give depth 4 and a body of 24 + 4 * 8 = 56 bytes.
        int depth = frames < 0 ? 1 : frames + 1;
        ScratchPut(static_cast<uint32_t>(depth), 4);
        for (int i = 0; i < depth; ++i) {
            const char* script = nullptr;
            int line = -1;
            s_context->Frame(i, &script, &line);
            ScratchPut(static_cast<uint32_t>(NameId(script)), 4);
            ScratchPut(static_cast<uint32_t>(line), 4);
        }
    }
    if (s_scratchOverflow) g_runnerConsole->Output("block too big (> 16384 bytes)\n");
    WriteRecord("ALLC", s_scratch, static_cast<uint32_t>(s_scratchFill));
    s_inside = false;
}

void MemoryLog_Free(const void* block)
{
    if (!g_memoryLogOn || s_inside) return;
    unsigned char body[8];
    auto address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(block));
    for (int i = 0; i < 8; ++i) body[i] = static_cast<unsigned char>(address >> (8 * i));
    WriteRecord("FREE", body, sizeof body);
}

void MemoryLog_Event(const char* text, size_t length)
{
    if (!g_memoryLogOn || s_inside) return;
    WriteRecord("EVNT", text, static_cast<uint32_t>(length));
}

void MemoryLog_Flush()
{
    if (s_buffer == nullptr || s_fill == 0) return;
    if (std::FILE* file = std::fopen(s_fileName, "ab")) {
        std::fwrite(s_buffer, 1, s_fill, file);
        std::fclose(file);
    }
    // Emptied even when the file could not be opened: those records are lost, but Append needs the
    // room.
    s_fill = 0;
}

// Only the pointer is kept, so the context has to outlive its use here; null returns to records
// without script details.
void MemoryLog_SetContext(MemoryLogContext* context) { s_context = context; }
