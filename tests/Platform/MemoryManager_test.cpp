/*
 * Exercises the memory manager through what a caller can observe: returned addresses, block
 * contents, pool page counts, the total of large blocks, and printed text. Requests up to 128
 * bytes are expected in pool cells and larger ones in blocks behind a 16-byte header, and that
 * split decides whether a test can look at header words, ownership or the total. Pools and total
 * are shared by the whole process, so tests that measure them read a value first and compare
 * against it afterwards. A block left unreleased would therefore shift later readings.
 */
#include "Platform/MemoryManager.h"

#include "Fixtures/HugePages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace MemoryManagerTests {

// A macro, so that __LINE__ gives the line of the allocating test.
#define MM_ALLOC(size, clear) MemoryManager::Alloc((size), "tests/MemoryManager", __LINE__, (clear))

// Reads one of the four 32-bit words in the 16 bytes before a block: index 1 is at block - 12.
// Meaningful only for blocks over 128 bytes, and index must stay within 0 to 3.
uint32_t HeaderWord(const void* block, int index)
{
    uint32_t word;
    std::memcpy(&word, static_cast<const unsigned char*>(block) - 16 + 4 * index, 4);
    return word;
}

TEST(MemoryManager, ZeroBytesGiveNull)
{
    EXPECT_EQ(MM_ALLOC(0, false), nullptr);
    EXPECT_EQ(MemoryManager::Realloc(nullptr, 0, "t", 1), nullptr);
    MemoryManager::Free(nullptr);
}

TEST(MemoryManager, UpTo128BytesComeFromPoolsAndLargerFromGuardedBlocks)
{
    void* pooled = MM_ALLOC(128, false);
    void* large = MM_ALLOC(129, false);
    ASSERT_NE(pooled, nullptr);
    ASSERT_NE(large, nullptr);
    // False although the manager made the cell: this query answers only for blocks with a header.
    EXPECT_FALSE(MemoryManager::IsOwnBlock(pooled));
    EXPECT_TRUE(MemoryManager::IsOwnBlock(large));
    // The size word holds the 129 bytes asked for, not a rounded size.
    EXPECT_EQ(HeaderWord(large, 0), 129u);
    EXPECT_EQ(HeaderWord(large, 1), 0xDEADC0DEu);
    EXPECT_EQ(HeaderWord(large, 2), 0xBAADB00Bu);
    EXPECT_EQ(HeaderWord(large, 3), 0u);
    EXPECT_FALSE(MemoryManager::IsOwnBlock(nullptr));
    MemoryManager::Free(pooled);
    MemoryManager::Free(large);
}

TEST(MemoryManager, CellsAreAlignedToTheirClass)
{
    struct Case {
        size_t size;
        uintptr_t alignment;
    };
    // Sizes on both sides of the class limits: 8 bytes still fit the 8-byte class, while 9 need
    // the 16-byte class and its alignment.
    for (Case c : {Case{1, 8}, Case{8, 8}, Case{9, 16}, Case{16, 16}, Case{17, 32}, Case{33, 64}, Case{65, 128},
                   Case{128, 128}}) {
        void* block = MM_ALLOC(c.size, false);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % c.alignment, 0u) << c.size;
        MemoryManager::Free(block);
    }
}

TEST(MemoryManager, ClearZeroFillsAndFreshCellsHoldTheFillByte)
{
    // The first cell of a new page has never been handed out: only its free-list
    // link overwrote the fill byte.
    const int64_t pages = MemoryManager::GetPoolCounts(40).pages;
    std::vector<void*> used;
    unsigned char* fresh;
    // Uses up the free cells earlier tests left behind. The request that raises the page count is
    // the one served from the new page, so the loop ends with fresh pointing at an untouched cell.
    do {
        fresh = static_cast<unsigned char*>(MM_ALLOC(40, false));
        used.push_back(fresh);
    } while (MemoryManager::GetPoolCounts(40).pages == pages);
    // A 40-byte request occupies a 64-byte cell, so the check runs beyond the requested size to
    // the cell's end.
    for (int i = 8; i < 64; ++i) ASSERT_EQ(fresh[i], 0x78) << i; // past the free-list link
    for (void* block : used) {
        std::memset(block, 0xFF, 40);
        MemoryManager::Free(block);
    }
    // A reused cell, so that clearing shows.
    auto* cleared = static_cast<unsigned char*>(MM_ALLOC(40, true));
    auto* large = static_cast<unsigned char*>(MM_ALLOC(1000, true));
    for (int i = 0; i < 40; ++i) EXPECT_EQ(cleared[i], 0) << i;
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(large[i], 0) << i;
    MemoryManager::Free(cleared);
    MemoryManager::Free(large);
}

// Resident memory of the process in bytes.
int64_t ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    int64_t pages = 0, resident = 0;
    // Both fields are counts of pages, hence the multiplication below; if the file cannot be read
    // the result is 0.
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

TEST(MemoryManager, ALargeClearedBlockBecomesResidentOnlyWhereWritten)
{
    constexpr size_t kSize = 64u << 20;
    const int64_t before = ResidentBytes();
    auto* block = static_cast<unsigned char*>(MM_ALLOC(kSize, true));
    ASSERT_NE(block, nullptr);
    // Clearing 64 MB by writing zeros would make all of it resident; staying under 8 MB shows the
    // zeros come from untouched pages. Measured before the read loop, which touches the pages.
    EXPECT_LT(ResidentBytes() - before, int64_t(8u << 20));
    for (size_t at = 0; at < kSize; at += 4096) ASSERT_EQ(block[at], 0) << at;
    std::memset(block, 0x5A, kSize);
    // Shows that the measurement does see this block once it is written, so the small figure above
    // means something.
    EXPECT_GT(ResidentBytes() - before, int64_t(kSize / 2));
    MemoryManager::Free(block);
}

TEST(MemoryManager, FreedCellIsTheNextHandedOut)
{
    void* a = MM_ALLOC(24, false);
    void* b = MM_ALLOC(24, false);
    MemoryManager::Free(a);
    // 24 and 30 bytes share the 32-byte class, so the cell released last serves the larger
    // request.
    EXPECT_EQ(MM_ALLOC(30, false), a);
    MemoryManager::Free(a);
    MemoryManager::Free(b);
}

TEST(MemoryManager, PoolsGrowPageByPage)
{
    // More cells than one page of the 128-byte class holds, all distinct.
    std::vector<void*> blocks;
    for (int i = 0; i < 5000; ++i) {
        blocks.push_back(MM_ALLOC(100, false));
        std::memset(blocks.back(), i & 0xFF, 100);
    }
    // Checked only after all 5000 cells are filled, so that a later fill running into an earlier
    // cell can show. Byte 99 is the last one requested.
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(static_cast<unsigned char*>(blocks[i])[99], i & 0xFF);
    for (void* block : blocks) {
        EXPECT_FALSE(MemoryManager::IsOwnBlock(block));
        MemoryManager::Free(block);
    }
}

TEST(MemoryManager, ReallocKeepsTheBlockWhileItFits)
{
    auto* block = static_cast<unsigned char*>(MM_ALLOC(10, false));
    // Fills the whole 16-byte cell, not just the 10 bytes requested, because growing is expected
    // to carry all of it along.
    for (int i = 0; i < 16; ++i) block[i] = static_cast<unsigned char>(i + 1);
    EXPECT_EQ(MemoryManager::Realloc(block, 16, "t", 1), block);
    // Size 0 on a live block neither frees nor moves it, so the pointer stays valid.
    EXPECT_EQ(MemoryManager::Realloc(block, 0, "t", 1), block);
    EXPECT_EQ(MemoryManager::Realloc(block, 3, "t", 1), block);

    auto* grown = static_cast<unsigned char*>(MemoryManager::Realloc(block, 17, "t", 1));
    ASSERT_NE(grown, block);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(grown[i], i + 1) << i;
    EXPECT_EQ(grown[16], 0);
    MemoryManager::Free(grown);
}

TEST(MemoryManager, ReallocOfLargeBlocksUsesTheRecordedSize)
{
    auto* block = static_cast<unsigned char*>(MM_ALLOC(300, false));
    std::memset(block, 0xAB, 300);
    EXPECT_EQ(MemoryManager::Realloc(block, 300, "t", 1), block);
    auto* grown = static_cast<unsigned char*>(MemoryManager::Realloc(block, 5000, "t", 1));
    ASSERT_NE(grown, nullptr);
    EXPECT_TRUE(MemoryManager::IsOwnBlock(grown));
    // The old address must no longer count as a block, unless the block grew in place.
    EXPECT_FALSE(MemoryManager::IsOwnBlock(block) && block != grown);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(grown[i], 0xAB) << i;
    for (int i = 300; i < 5000; ++i) ASSERT_EQ(grown[i], 0) << i;
    unsigned char* variable = grown;
    // Updates the pointer variable itself; grown may be stale from here on.
    MemoryManager::ResizeVar(variable, 9000, "t", 1);
    EXPECT_EQ(variable[299], 0xAB);
    MemoryManager::Free(variable);
}

// Growing keeps the bytes, the block's record and the total; a large block
// grows through the C heap, a pool cell moves into a new block.
TEST(MemoryManager, GrowKeepsTheBytesAndTheRecords)
{
    const int64_t before = MemoryManager::GetTotal();
    struct Case {
        size_t from, to;
    };
    // In turn: a move to a larger pool class, a move out of the pools, no growth at all, and two
    // growths of large blocks.
    for (const Case c : {Case{40, 100}, Case{40, 4000}, Case{300, 300}, Case{300, 1 << 20}, Case{1 << 20, 1 << 22}}) {
        auto* block = static_cast<unsigned char*>(MM_ALLOC(c.from, false));
        for (size_t i = 0; i < c.from; ++i) block[i] = static_cast<unsigned char>(i * 7);
        auto* grown = static_cast<unsigned char*>(MemoryManager::Grow(block, c.to, "t", 1));
        ASSERT_NE(grown, nullptr);
        for (size_t i = 0; i < c.from; ++i) ASSERT_EQ(grown[i], static_cast<unsigned char>(i * 7)) << c.from << " to " << c.to;
        if (c.to > 128) {
            EXPECT_TRUE(MemoryManager::IsOwnBlock(grown));
            // The new size replaces the old one in the total: 300 grown to 1 MB adds 1 MB, not 1
            // MB and 300. Pool cells add nothing, so the 40 to 100 case is left out.
            EXPECT_EQ(MemoryManager::GetTotal(), before + int64_t(c.to)) << c.from << " to " << c.to;
        }
        if (c.from == c.to) {
            EXPECT_EQ(grown, block) << "a block large enough stays";
        }
        // Every byte up to the new size must be writable; what Grow leaves past the old bytes is
        // not checked.
        std::memset(grown, 1, c.to);
        MemoryManager::Free(grown);
        EXPECT_EQ(MemoryManager::GetTotal(), before);
    }
}

TEST(MemoryManager, TotalCountsLargeBlocksOnly)
{
    int64_t before = MemoryManager::GetTotal();
    void* small = MM_ALLOC(64, false);
    void* large = MM_ALLOC(1000, false);
    EXPECT_EQ(MemoryManager::GetTotal(), before + 1000);
    MemoryManager::Free(large);
    MemoryManager::Free(small);
    EXPECT_EQ(MemoryManager::GetTotal(), before);
}

// A span is whole huge pages at a huge page's boundary, advised as huge
// pages, reading as zeros; growing moves what was written along (at a new
// address mostly) and reads zeros past it. The total counts what its owner
// counts in, not the room it keeps.
TEST(MemoryManager, SpansAreAlignedAdvisedAndGrowWithTheirBytes)
{
    constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
    const int64_t before = MemoryManager::GetTotal();
    auto* span = static_cast<unsigned char*>(MemoryManager::ReserveSpan(3 * 1000 * 1000));
    ASSERT_NE(span, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(span) % kHugePage, 0u);
    EXPECT_EQ(MemoryManager::GetTotal(), before);
    MemoryManager::CountSpanBytes(512000);
    EXPECT_EQ(MemoryManager::GetTotal(), before + 512000);
    EXPECT_FALSE(MemoryManager::IsOwnBlock(span));
    if (HugePages::KernelHasThem()) {
        EXPECT_TRUE(HugePages::Advised(span));
    }
    EXPECT_EQ(span[0], 0);
    EXPECT_EQ(span[2 * kHugePage - 1], 0); // 3 MB takes two huge pages
    // Marks both ends of the first 4096 bytes, the start of the second huge page and the span's
    // last byte. The added 1 keeps marks from being zero, so lost bytes cannot pass as fresh ones:
    // 4095 gives 79 + 1 = 80.
    for (size_t at : {size_t{0}, size_t{4095}, kHugePage, 2 * kHugePage - 1}) span[at] = static_cast<unsigned char>(at % 251 + 1);

    // The caller passes the old size. 9,000,000 bytes round up to five huge pages, so the new room
    // starts at page 2 and ends with page 4.
    auto* grown = static_cast<unsigned char*>(MemoryManager::GrowSpan(span, 3 * 1000 * 1000, 9 * 1000 * 1000));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(grown) % kHugePage, 0u);
    for (size_t at : {size_t{0}, size_t{4095}, kHugePage, 2 * kHugePage - 1}) EXPECT_EQ(grown[at], at % 251 + 1) << at;
    EXPECT_EQ(grown[2 * kHugePage], 0);
    EXPECT_EQ(grown[5 * kHugePage - 1], 0);
    if (HugePages::KernelHasThem()) {
        EXPECT_TRUE(HugePages::Advised(grown));
        EXPECT_TRUE(HugePages::Advised(grown + 4 * kHugePage));
    }
    // A size that needs no more pages leaves the span where it is.
    EXPECT_EQ(MemoryManager::GrowSpan(grown, 9 * 1000 * 1000, 10 * 1000 * 1000), grown);
    MemoryManager::FreeSpan(grown, 10 * 1000 * 1000);
    // Freeing a span does not take back what its owner counted in; the owner must do so with the
    // same amount.
    MemoryManager::CountSpanBytes(-512000);
    EXPECT_EQ(MemoryManager::GetTotal(), before);
}

TEST(MemoryManager, SizesThatOverflowTheHeaderGiveNull)
{
    // With the 16-byte header this comes to exactly 2^32, one more than 32 bits can hold. Such
    // sizes return null instead of ending the process.
    EXPECT_EQ(MM_ALLOC(0xFFFFFFF0u, false), nullptr);
    EXPECT_EQ(MM_ALLOC(size_t(1) << 40, false), nullptr);
}

TEST(MemoryManager, ForeignBlocksGoToTheCRuntime)
{
    void* foreign = std::calloc(1, 200);
    EXPECT_FALSE(MemoryManager::IsOwnBlock(foreign));
    MemoryManager::Free(foreign);
}

TEST(MemoryManager, DamagedGuardWordsAreReportedAndTheBlockStillFreed)
{
    auto* block = static_cast<unsigned char*>(MM_ALLOC(256, false));
    int64_t before = MemoryManager::GetTotal();
    // Covers header words 1 and 2 but spares the size in word 0, so the total can still fall by
    // exactly 256.
    std::memset(block - 12, 0x55, 8); // both guard words
    EXPECT_TRUE(MemoryManager::IsOwnBlock(block));
    testing::internal::CaptureStdout();
    MemoryManager::Free(block);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("guard words before block"), std::string::npos) << out;
    EXPECT_EQ(MemoryManager::GetTotal(), before - 256);
    EXPECT_FALSE(MemoryManager::IsOwnBlock(block));
}

TEST(MemoryManager, ManyThreadsShareThePools)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            std::vector<unsigned char*> mine;
            for (int i = 0; i < 20000; ++i) {
                // Sizes run from 1 to 300, so the threads mix pool cells with large blocks.
                size_t size = 1 + (i * 7 + t) % 300;
                auto* block = static_cast<unsigned char*>(MM_ALLOC(size, false));
                block[0] = static_cast<unsigned char>(t);
                block[size - 1] = static_cast<unsigned char>(t);
                mine.push_back(block);
                // Releasing the oldest block on every third step makes frees overlap with the
                // other threads' allocations.
                if (i % 3 == 0) {
                    MemoryManager::Free(mine.front());
                    mine.erase(mine.begin());
                }
            }
            for (unsigned char* block : mine) {
                EXPECT_EQ(block[0], t);
                MemoryManager::Free(block);
            }
        });
    }
    for (auto& thread : threads) thread.join();
}

TEST(MemoryManager, PrintTotalWritesDecimalAndEightHexDigits)
{
    int64_t total = MemoryManager::GetTotal();
    char expected[80];
    // The total is 64-bit but is printed as 32-bit values: 1000 would read 1000(0x000003e8).
    std::snprintf(expected, sizeof expected, "Total memory used = %d(0x%08x) bytes\n", static_cast<int>(total),
                  static_cast<unsigned>(total));
    testing::internal::CaptureStdout();
    MemoryManager::PrintTotal();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
TEST(MemoryManagerDeathTest, OutOfMemoryEndsWithMinusOne)
{
    // Runs in a child process, so neither the address space limit nor the exit reaches the other
    // tests. The 1 GB request fits the 32-bit size word but exceeds the 256 MB limit, so it fails
    // for want of memory. An exit status keeps only its low 8 bits, which turns -1 into 255.
    EXPECT_EXIT(
        {
            rlimit limit;
            limit.rlim_cur = limit.rlim_max = size_t(256) << 20;
            setrlimit(RLIMIT_AS, &limit);
            MemoryManager::Alloc(size_t(1) << 30, "t", 1, false);
        },
        testing::ExitedWithCode(255), "Out of Memory!");
}
#endif

} // namespace MemoryManagerTests
