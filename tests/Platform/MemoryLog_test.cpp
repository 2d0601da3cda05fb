#include "Platform/MemoryManager.h"
#include "Platform/Platform_Thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct Record {
    std::string tag;
    std::vector<unsigned char> body;
    uint32_t U32(size_t at) const
    {
        uint32_t v;
        std::memcpy(&v, body.data() + at, 4);
        return v;
    }
    uint64_t U64(size_t at) const
    {
        uint64_t v;
        std::memcpy(&v, body.data() + at, 8);
        return v;
    }
};

// The log is process-wide and cannot be stopped, so every test shares one
// file and reads only what was appended since it started.
class MemoryLogTest : public testing::Test {
protected:
    static std::string& FileName()
    {
        static std::string name = [] {
            char pattern[] = "/tmp/lw_memlogXXXXXX";
            int fd = mkstemp(pattern);
            close(fd);
            EXPECT_TRUE(MemoryManager::StartLog(pattern));
            return std::string(pattern);
        }();
        static bool cleanup = std::atexit([] {
            MemoryManager::FlushLog();
            unlink(FileName().c_str());
        }) == 0;
        (void)cleanup;
        return name;
    }

    void SetUp() override
    {
        MemoryManager::FlushLog();
        m_from = FileSize();
    }

    long FileSize()
    {
        std::FILE* f = std::fopen(FileName().c_str(), "rb");
        if (f == nullptr) return 0;
        std::fseek(f, 0, SEEK_END);
        long size = std::ftell(f);
        std::fclose(f);
        return size;
    }

    std::vector<Record> NewRecords()
    {
        MemoryManager::FlushLog();
        std::vector<Record> records;
        std::FILE* f = std::fopen(FileName().c_str(), "rb");
        if (f == nullptr) return records;
        std::fseek(f, m_from, SEEK_SET);
        char head[8];
        while (std::fread(head, 1, 8, f) == 8) {
            Record r;
            r.tag.assign(head, 4);
            uint32_t n;
            std::memcpy(&n, head + 4, 4);
            r.body.resize(n);
            if (n > 0 && std::fread(r.body.data(), 1, n, f) != n) break;
            records.push_back(std::move(r));
        }
        std::fclose(f);
        return records;
    }

    long m_from = 0;
};

class FakeContext : public MemoryLogContext {
public:
    const char* CurrentRoutine() override { return "show_debug_message"; }
    int FrameCount() override { return 2; }
    void Frame(int index, const char** script, int* line) override
    {
        static const char* names[] = {"scr_drill", "scr_dig", "scr_drill"};
        *script = names[index];
        *line = 10 * (index + 1);
    }
};

TEST_F(MemoryLogTest, AllocationsAndReleasesAreRecorded)
{
    FileName();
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
    EXPECT_EQ(std::string(records[0].body.begin(), records[0].body.end()), "show_debug_message");
    EXPECT_EQ(records[1].tag, "NAME");
    EXPECT_EQ(std::string(records[1].body.begin(), records[1].body.end()), "scr_drill");
    EXPECT_EQ(records[2].tag, "NAME");
    EXPECT_EQ(std::string(records[2].body.begin(), records[2].body.end()), "scr_dig");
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

} // namespace
