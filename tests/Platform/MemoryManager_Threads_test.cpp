// The memory manager across threads: per-thread caches of pool cells, cells
// released on another thread than the one that made them, thread exit, and
// the pool counts.
#include "Platform/MemoryLogFile.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace MemoryManager_ThreadsTests {

#define MM_ALLOC(size, clear) MemoryManager::Alloc((size), "tests/MemoryManager", __LINE__, (clear))

constexpr size_t kClassSizes[] = {8, 16, 32, 64, 128};
constexpr int64_t kCellsPerPage[] = {16383, 16383, 8191, 8191, 4095};

void ExpectCountsAddUp()
{
    for (int i = 0; i < 5; ++i) {
        MemoryPoolCounts counts = MemoryManager::GetPoolCounts(kClassSizes[i]);
        EXPECT_GE(counts.inUse, 0) << kClassSizes[i];
        EXPECT_EQ(counts.inUse + counts.free, counts.pages * kCellsPerPage[i]) << kClassSizes[i];
    }
}

// A pattern that names the block's owner and serial, so that a cell handed out
// twice, or written after its release, shows.
uint8_t PatternByte(uint32_t tag, size_t at) { return static_cast<uint8_t>((tag >> ((at & 3) * 8)) ^ (at * 13)); }

void Stamp(void* block, size_t size, uint32_t tag)
{
    auto* bytes = static_cast<uint8_t*>(block);
    for (size_t i = 0; i < size; ++i) bytes[i] = PatternByte(tag, i);
}

bool Intact(const void* block, size_t size, uint32_t tag)
{
    const auto* bytes = static_cast<const uint8_t*>(block);
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] != PatternByte(tag, i)) return false;
    }
    return true;
}

bool Cleared(const void* block, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(block);
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] != 0) return false;
    }
    return true;
}

TEST(MemoryManagerThreads, PoolCountsFollowEveryCellWhereverItWaits)
{
    EXPECT_EQ(MemoryManager::GetPoolCounts(0).pages, 0);
    EXPECT_EQ(MemoryManager::GetPoolCounts(129).pages, 0);
    for (int i = 0; i < 5; ++i) {
        const size_t size = kClassSizes[i];
        MemoryPoolCounts before = MemoryManager::GetPoolCounts(size);
        std::vector<void*> blocks;
        for (int n = 1; n <= 100; ++n) {
            blocks.push_back(MM_ALLOC(size, false));
            ASSERT_EQ(MemoryManager::GetPoolCounts(size).inUse, before.inUse + n) << size;
        }
        ExpectCountsAddUp();
        for (void* block : blocks) MemoryManager::Free(block);
        EXPECT_EQ(MemoryManager::GetPoolCounts(size).inUse, before.inUse) << size;
    }
    ExpectCountsAddUp();
}

TEST(MemoryManagerThreads, CellsFreedOnAnotherThreadAreReusedThere)
{
    const int64_t before = MemoryManager::GetPoolCounts(40).inUse;
    std::vector<void*> made;
    std::thread([&] {
        for (int i = 0; i < 300; ++i) {
            made.push_back(MM_ALLOC(40, false));
            Stamp(made.back(), 40, 0xA000 + i);
        }
    }).join();
    EXPECT_EQ(MemoryManager::GetPoolCounts(40).inUse, before + 300);
    std::thread([&] {
        for (size_t i = 0; i < made.size(); ++i) {
            ASSERT_TRUE(Intact(made[i], 40, 0xA000 + static_cast<uint32_t>(i))) << i;
            MemoryManager::Free(made[i]);
        }
        // The last cell this thread freed is the next one it gets.
        void* again = MM_ALLOC(50, false);
        EXPECT_EQ(again, made.back());
        MemoryManager::Free(again);
    }).join();
    EXPECT_EQ(MemoryManager::GetPoolCounts(40).inUse, before);
    ExpectCountsAddUp();
}

TEST(MemoryManagerThreads, EndingThreadsHandTheirCellsBack)
{
    const MemoryPoolCounts before = MemoryManager::GetPoolCounts(100);
    // Each thread leaves a full cache behind it; were those cells lost, a
    // hundred threads would strand more than a page of them.
    for (int t = 0; t < 100; ++t) {
        std::thread([] {
            std::vector<void*> blocks;
            for (int i = 0; i < 200; ++i) blocks.push_back(MM_ALLOC(100, false));
            for (void* block : blocks) MemoryManager::Free(block);
        }).join();
    }
    const MemoryPoolCounts after = MemoryManager::GetPoolCounts(100);
    EXPECT_EQ(after.inUse, before.inUse);
    EXPECT_LE(after.pages, before.pages + 1);
    ExpectCountsAddUp();
}

// Cells taken and given by size, the inline path array and string records
// take, mixed with Alloc and Free: every size lands in the class that holds
// it, the counts follow each cell, and a cell given back is the next one
// that thread takes of that class, by either path.
TEST(MemoryManagerThreads, CellsBySizeShareTheirClassWithAllocAndFree)
{
    struct Case {
        size_t size;
        size_t classSize;
    } cases[] = {{1, 8}, {8, 8}, {9, 16}, {24, 32}, {33, 64}, {64, 64}, {65, 128}, {112, 128}, {128, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const int64_t before = MemoryManager::GetPoolCounts(c.classSize).inUse;
        std::vector<void*> cells;
        // Past the cache's limit, so that its spills and refills are taken too.
        for (int i = 0; i < 200; ++i) {
            cells.push_back(i % 3 == 0 ? MM_ALLOC(c.size, false) : MemoryManager::AllocCell(c.size));
            Stamp(cells.back(), c.size, 0xC000 + i);
        }
        EXPECT_EQ(MemoryManager::GetPoolCounts(c.classSize).inUse, before + 200);
        for (size_t i = 0; i < cells.size(); ++i) {
            ASSERT_TRUE(Intact(cells[i], c.size, 0xC000 + static_cast<uint32_t>(i))) << i;
            if (i % 2 == 0)
                MemoryManager::FreeCell(cells[i], c.size);
            else
                MemoryManager::Free(cells[i]);
        }
        EXPECT_EQ(MemoryManager::GetPoolCounts(c.classSize).inUse, before);
        void* again = MemoryManager::AllocCell(c.classSize);
        EXPECT_EQ(again, cells.back());
        MemoryManager::FreeCell(again, c.size);
        EXPECT_EQ(MM_ALLOC(c.size, false), again);
        MemoryManager::FreeCell(again, c.classSize);
    }
    ExpectCountsAddUp();
}

// Cells taken by size on threads that end, and given back on threads whose
// cache was never used (the first cell they give starts it) or has ended.
TEST(MemoryManagerThreads, CellsBySizeCrossThreads)
{
    const int64_t before = MemoryManager::GetPoolCounts(112).inUse;
    std::vector<void*> made;
    std::thread([&] {
        for (int i = 0; i < 300; ++i) {
            made.push_back(MemoryManager::AllocCell(112));
            Stamp(made.back(), 112, 0xD000 + i);
        }
    }).join();
    EXPECT_EQ(MemoryManager::GetPoolCounts(112).inUse, before + 300);
    std::thread([&] {
        for (size_t i = 0; i < made.size(); ++i) {
            ASSERT_TRUE(Intact(made[i], 112, 0xD000 + static_cast<uint32_t>(i))) << i;
            MemoryManager::FreeCell(made[i], 112);
        }
        EXPECT_EQ(MemoryManager::AllocCell(100), made.back());
        MemoryManager::FreeCell(made.back(), 100);
    }).join();
    EXPECT_EQ(MemoryManager::GetPoolCounts(112).inUse, before);
    ExpectCountsAddUp();
}

TEST(MemoryManagerThreads, ThreadsThatOnlyFreeKeepTheCountsRight)
{
    const int64_t before = MemoryManager::GetPoolCounts(16).inUse;
    std::vector<void*> blocks;
    for (int i = 0; i < 500; ++i) blocks.push_back(MM_ALLOC(12, false));
    std::thread([&] {
        for (void* block : blocks) MemoryManager::Free(block);
    }).join();
    EXPECT_EQ(MemoryManager::GetPoolCounts(16).inUse, before);
    ExpectCountsAddUp();
}

// Threads allocate and release blocks of every class (and some large ones),
// stamping each with its own pattern and checking it before the release; an
// eighth of the blocks are released by whichever thread picks them up next.
TEST(MemoryManagerThreads, ManyThreadsNeverShareACell)
{
    struct Live {
        void* block;
        size_t size;
        uint32_t tag;
    };
    std::mutex exchangeMutex;
    std::vector<Live> exchange;
    std::vector<MemoryPoolCounts> before;
    for (size_t size : kClassSizes) before.push_back(MemoryManager::GetPoolCounts(size));
    const int64_t totalBefore = MemoryManager::GetTotal();

    constexpr int kThreads = 8;
    constexpr int kSteps = 30000;
    std::vector<std::thread> threads;
    std::vector<int> damaged(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 random(1234 + t);
            std::vector<Live> mine;
            auto release = [&](const Live& live) {
                if (!Intact(live.block, live.size, live.tag)) ++damaged[t];
                if (live.size <= 128 && (live.tag & 1) != 0)
                    MemoryManager::FreeCell(live.block, live.size);
                else
                    MemoryManager::Free(live.block);
            };
            for (int step = 0; step < kSteps; ++step) {
                const uint32_t roll = random() % 16;
                if (roll < 8 || mine.empty()) {
                    size_t size = roll == 0 ? 129 + random() % 400 : 1 + random() % 128;
                    const bool byCell = roll == 2 && size <= 128;
                    Live live{byCell ? MemoryManager::AllocCell(size) : MM_ALLOC(size, roll == 1), size,
                              (uint32_t(t) << 24) | uint32_t(step)};
                    if (roll == 1 && !Cleared(live.block, size)) ++damaged[t];
                    Stamp(live.block, size, live.tag);
                    mine.push_back(live);
                    continue;
                }
                const size_t pick = random() % mine.size();
                Live live = mine[pick];
                mine[pick] = mine.back();
                mine.pop_back();
                if (roll < 10) {
                    std::lock_guard<std::mutex> lock(exchangeMutex);
                    exchange.push_back(live);
                    continue;
                }
                release(live);
                std::lock_guard<std::mutex> lock(exchangeMutex);
                if (!exchange.empty()) {
                    release(exchange.back());
                    exchange.pop_back();
                }
            }
            for (const Live& live : mine) release(live);
        });
    }
    for (auto& thread : threads) thread.join();
    for (const Live& live : exchange) {
        EXPECT_TRUE(Intact(live.block, live.size, live.tag));
        MemoryManager::Free(live.block);
    }
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(damaged[t], 0) << "thread " << t;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(MemoryManager::GetPoolCounts(kClassSizes[i]).inUse, before[i].inUse);
    EXPECT_EQ(MemoryManager::GetTotal(), totalBefore);
    ExpectCountsAddUp();
}

TEST(MemoryManagerThreads, ReallocOfCachedCells)
{
    std::thread([] {
        // A cell that went through this thread's cache.
        void* first = MM_ALLOC(20, false);
        MemoryManager::Free(first);
        auto* cell = static_cast<uint8_t*>(MM_ALLOC(24, false));
        ASSERT_EQ(cell, first);
        for (int i = 0; i < 32; ++i) cell[i] = static_cast<uint8_t>(i + 1);
        EXPECT_EQ(MemoryManager::Realloc(cell, 32, "t", 1), cell);
        auto* grown = static_cast<uint8_t*>(MemoryManager::Realloc(cell, 33, "t", 1));
        ASSERT_NE(grown, cell);
        for (int i = 0; i < 32; ++i) EXPECT_EQ(grown[i], i + 1) << i;
        EXPECT_EQ(grown[32], 0);
        // The old cell went back to this thread's cache.
        EXPECT_EQ(MM_ALLOC(32, false), cell);
        MemoryManager::Free(cell);

        // A cell made here and grown on another thread.
        std::thread([grown] {
            void* moved = MemoryManager::Realloc(grown, 64, "t", 1);
            EXPECT_EQ(moved, grown);
            moved = MemoryManager::Realloc(grown, 500, "t", 1);
            EXPECT_TRUE(MemoryManager::IsOwnBlock(moved));
            EXPECT_EQ(static_cast<uint8_t*>(moved)[31], 32);
            MemoryManager::Free(moved);
        }).join();
    }).join();
    ExpectCountsAddUp();
}

TEST(MemoryManagerThreads, OwnershipIsTheSameOnEveryThread)
{
    void* cell = nullptr;
    void* large = nullptr;
    std::thread([&] {
        cell = MM_ALLOC(128, false);
        large = MM_ALLOC(4096, false);
    }).join();
    EXPECT_FALSE(MemoryManager::IsOwnBlock(cell));
    EXPECT_TRUE(MemoryManager::IsOwnBlock(large));
    const int64_t total = MemoryManager::GetTotal();
    std::thread([&] {
        MemoryManager::Free(large);
        MemoryManager::Free(cell);
    }).join();
    EXPECT_EQ(MemoryManager::GetTotal(), total - 4096);
    EXPECT_FALSE(MemoryManager::IsOwnBlock(large));
}

// C-heap blocks of page-like sizes are mapped next to the pool pages, often in
// the same address granule; none of them may pass for a pool cell.
TEST(MemoryManagerThreads, ForeignBlocksNearPoolPagesStayForeign)
{
    std::vector<void*> cells;
    std::vector<void*> foreign;
    for (int round = 0; round < 8; ++round) {
        foreign.push_back(std::malloc(200000 + 4096 * round));
        foreign.push_back(std::malloc(24));
        // A new page of the 128-byte class each round.
        for (int i = 0; i < 4095; ++i) cells.push_back(MM_ALLOC(128, false));
        foreign.push_back(std::malloc(300000));
    }
    const MemoryPoolCounts before = MemoryManager::GetPoolCounts(128);
    for (void* block : foreign) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(MemoryManager::Realloc(block, 0, "t", 1), block);
        EXPECT_NE(testing::internal::GetCapturedStdout().find("didn't alloc"), std::string::npos);
        EXPECT_FALSE(MemoryManager::IsOwnBlock(block));
        MemoryManager::Free(block);
    }
    const MemoryPoolCounts after = MemoryManager::GetPoolCounts(128);
    EXPECT_EQ(after.inUse, before.inUse);
    EXPECT_EQ(after.free, before.free);
    for (void* cell : cells) MemoryManager::Free(cell);
}

TEST(MemoryManagerThreads, WithTheLogOnEveryOperationIsRecordedDespiteFullCaches)
{
    // Fill this thread's caches (the log may or may not be on yet).
    std::vector<void*> blocks;
    for (int i = 0; i < 50; ++i) blocks.push_back(MM_ALLOC(30, false));
    for (void* block : blocks) MemoryManager::Free(block);
    const long from = MemoryLogFile::End();

    void* a = MM_ALLOC(30, false);
    MemoryManager::Free(a);
    void* b = MM_ALLOC(30, false);
    EXPECT_EQ(b, a); // the freed cell is still the next one handed out
    void* fromWorker = nullptr;
    std::thread([&] {
        fromWorker = MM_ALLOC(30, false);
        MemoryManager::Free(b);
    }).join();
    MemoryManager::Free(fromWorker);
    // Cells by size are recorded as any others.
    void* cell = MemoryManager::AllocCell(30);
    MemoryManager::FreeCell(cell, 30);

    const std::vector<std::pair<std::string, uint64_t>> expected = {
        {"ALLC", uintptr_t(a)},          {"FREE", uintptr_t(a)}, {"ALLC", uintptr_t(b)},
        {"ALLC", uintptr_t(fromWorker)}, {"FREE", uintptr_t(b)}, {"FREE", uintptr_t(fromWorker)},
        {"ALLC", uintptr_t(cell)},       {"FREE", uintptr_t(cell)},
    };
    std::vector<std::pair<std::string, uint64_t>> written;
    for (const MemoryLogFile::Record& r : MemoryLogFile::ReadFrom(from))
        written.emplace_back(r.tag, r.body.size() >= 8 ? r.U64(0) : 0);
    EXPECT_EQ(written, expected);
    ExpectCountsAddUp();
}

} // namespace MemoryManager_ThreadsTests
