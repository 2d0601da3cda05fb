#include "Platform/MemoryLogFile.h"
#include "Base/Error.h"
#include "Code/RValue.h"
#include "Platform/MemoryManager.h"
#include "Platform/Platform_Thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace MemoryLogTests {

using MemoryLogFile::Record;

// Each test reads the records written since it started.
class MemoryLogTest : public testing::Test {
protected:
    void SetUp() override { m_from = MemoryLogFile::End(); }

    std::vector<Record> NewRecords() const { return MemoryLogFile::ReadFrom(m_from); }

    long m_from = 0;
};

// A script stack of two frames under a routine. A name's record is written
// once per process, so each context's names carry a number of their own.
class FakeContext : public MemoryLogContext {
public:
    FakeContext()
    {
        static int made = 0;
        const std::string suffix = "_" + std::to_string(++made);
        routine = "show_debug_message" + suffix;
        drill = "scr_drill" + suffix;
        dig = "scr_dig" + suffix;
    }
    const char* CurrentRoutine() override { return routine.c_str(); }
    int FrameCount() override { return 2; }
    void Frame(int index, const char** script, int* line) override
    {
        const std::string* names[] = {&drill, &dig, &drill};
        *script = names[index]->c_str();
        *line = 10 * (index + 1);
    }
    std::string routine, drill, dig;
};

TEST_F(MemoryLogTest, AllocationsAndReleasesAreRecorded)
{
    Thread_MarkMainThread();
    void* small = MemoryManager::Alloc(24, "t", 1, false);
    void* large = MemoryManager::Alloc(5000, "t", 2, true);
    MemoryManager::Free(small);
    MemoryManager::Free(large);
    EXPECT_EQ(MemoryManager::Alloc(0, "t", 3, false), nullptr);
    std::vector<Record> records = NewRecords();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].tag, "ALLC");
    EXPECT_EQ(records[0].U64(0), reinterpret_cast<uintptr_t>(small));
    EXPECT_EQ(records[0].U64(8), 24u);
    EXPECT_EQ(records[0].U32(16), 0xFFFFFFFFu); // no routine
    EXPECT_EQ(records[0].U32(20), 1u);          // depth 1: the current position only
    EXPECT_EQ(records[0].body.size(), 32u);
    EXPECT_EQ(records[1].U64(8), 5000u);
    EXPECT_EQ(records[2].tag, "FREE");
    EXPECT_EQ(records[2].U64(0), reinterpret_cast<uintptr_t>(small));
    EXPECT_EQ(records[3].tag, "FREE");
    EXPECT_EQ(records[3].U64(0), reinterpret_cast<uintptr_t>(large));
}

TEST_F(MemoryLogTest, NamesAreWrittenOnceBeforeTheirFirstUse)
{
    Thread_MarkMainThread();
    FakeContext context;
    MemoryManager::SetLogContext(&context);
    void* a = MemoryManager::Alloc(8, "t", 1, false);
    void* b = MemoryManager::Alloc(8, "t", 1, false);
    MemoryManager::SetLogContext(nullptr);
    MemoryManager::Free(a);
    MemoryManager::Free(b);
    std::vector<Record> records = NewRecords();
    ASSERT_GE(records.size(), 5u);
    // Three distinct names, then the first record using them.
    EXPECT_EQ(records[0].tag, "NAME");
    EXPECT_EQ(std::string(records[0].body.begin(), records[0].body.end()), context.routine);
    EXPECT_EQ(records[1].tag, "NAME");
    EXPECT_EQ(std::string(records[1].body.begin(), records[1].body.end()), context.drill);
    EXPECT_EQ(records[2].tag, "NAME");
    EXPECT_EQ(std::string(records[2].body.begin(), records[2].body.end()), context.dig);
    const Record& first = records[3];
    ASSERT_EQ(first.tag, "ALLC");
    uint32_t routine = first.U32(16);
    EXPECT_EQ(first.U32(20), 3u);
    ASSERT_EQ(first.body.size(), 24u + 3 * 8);
    uint32_t drill = first.U32(24);
    EXPECT_NE(drill, routine);
    EXPECT_EQ(first.U32(28), 10u);
    EXPECT_EQ(first.U32(32), drill + 1); // scr_dig: ids in order of first use
    EXPECT_EQ(first.U32(40), drill);     // the same name, the same id
    EXPECT_EQ(first.U32(44), 30u);
    // The second allocation reuses the ids without new NAME records.
    EXPECT_EQ(records[4].tag, "ALLC");
    ASSERT_EQ(records[4].body.size(), first.body.size());
    EXPECT_TRUE(std::equal(first.body.begin() + 8, first.body.end(), records[4].body.begin() + 8));
    EXPECT_EQ(records[4].U32(24), drill);
}

TEST_F(MemoryLogTest, WorkerThreadsRecordNoStack)
{
    Thread_MarkMainThread();
    void* block = nullptr;
    std::thread([&] { block = MemoryManager::Alloc(100, "t", 1, false); }).join();
    MemoryManager::Free(block);
    std::vector<Record> records = NewRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].U32(16), 0xFFFFFFFFu);
    EXPECT_EQ(records[0].U32(20), 0u);
    EXPECT_EQ(records[0].body.size(), 24u);
}

TEST_F(MemoryLogTest, EventsAndMovingReallocs)
{
    Thread_MarkMainThread();
    MemoryManager::LogEvent("room %d", 3);
    std::string longText(600, 'x');
    MemoryManager::LogEvent("%s", longText.c_str());
    void* block = MemoryManager::Alloc(10, "t", 1, false);
    void* grown = MemoryManager::Realloc(block, 40, "t", 1);
    MemoryManager::Free(grown);
    std::vector<Record> records = NewRecords();
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(records[0].tag, "EVNT");
    EXPECT_EQ(std::string(records[0].body.begin(), records[0].body.end()), "room 3");
    EXPECT_EQ(records[1].body.size(), 512u);
    EXPECT_EQ(records[2].tag, "ALLC");
    EXPECT_EQ(records[3].tag, "ALLC"); // the new block first
    EXPECT_EQ(records[3].U64(0), reinterpret_cast<uintptr_t>(grown));
    EXPECT_EQ(records[4].tag, "FREE"); // then the old one
    EXPECT_EQ(records[4].U64(0), reinterpret_cast<uintptr_t>(block));
}

TEST_F(MemoryLogTest, ManyRecordsSurviveBufferFlushes)
{
    Thread_MarkMainThread();
    // About 70,000 records of 40 bytes: more than one 1 MB buffer.
    for (int i = 0; i < 35000; ++i) MemoryManager::Free(MemoryManager::Alloc(16, "t", 1, false));
    std::vector<Record> records = NewRecords();
    EXPECT_EQ(records.size(), 70000u);
}

// Names each allocation by the innermost activity-trace step, as the
// runner's context does, and keeps the names.
class ActivityContext : public MemoryLogContext {
public:
    const char* CurrentRoutine() override
    {
        const char* step = ActivityTrace_Current();
        named.push_back(step != nullptr ? step : "");
        return step;
    }
    int FrameCount() override { return 0; }
    void Frame(int, const char** script, int* line) override
    {
        *script = nullptr;
        *line = -1;
    }
    std::vector<std::string> named;
};

// An element store that grows an array's row or its row table allocates
// under the "Array Set Value" step; a store that fits allocates nothing.
TEST_F(MemoryLogTest, ArrayGrowthIsNamedByItsActivity)
{
    Thread_MarkMainThread();
    ActivityContext context;
    MemoryManager::SetLogContext(&context);
    RValue array, number;
    ValueMakeReal(array, 0);
    ValueMakeReal(number, 1);
    ArraySetElement(array, number, 0); // the record, then row 0 in it
    const size_t made = context.named.size();
    ArraySetElement(array, number, 2);
    EXPECT_EQ(context.named.size(), made);
    ArraySetElement(array, number, 100);                    // row 0's block
    ArraySetElement(array, number, 3 * ARRAY_ROW_STRIDE);  // the row table, row 3's block
    const std::vector<std::string> grown(context.named.begin() + static_cast<std::ptrdiff_t>(made), context.named.end());
    EXPECT_EQ(grown, std::vector<std::string>(3, "Array Set Value"));
    MemoryManager::SetLogContext(nullptr);
    ValueFree(array);
}

} // namespace MemoryLogTests
