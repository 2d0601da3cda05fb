// The memory log is process-wide and cannot be stopped, so every test of this
// program that reads it shares one file, started at the first use (and removed
// at exit), and reads only the records appended since it began.
#pragma once

#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace MemoryLogFile {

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

inline const std::string& Name()
{
    static const std::string name = [] {
        char pattern[] = "/tmp/lw_memlogXXXXXX";
        close(mkstemp(pattern));
        EXPECT_TRUE(MemoryManager::StartLog(pattern)) << "the log was started outside this file";
        // Runs before the log's own flush at exit, which then finds nothing to write.
        std::atexit([] {
            MemoryManager::FlushLog();
            unlink(Name().c_str());
        });
        return std::string(pattern);
    }();
    return name;
}

// Where the next record will be written (the log is started if it was not).
inline long End()
{
    MemoryManager::FlushLog();
    std::FILE* f = std::fopen(Name().c_str(), "rb");
    if (f == nullptr) return 0;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    return size;
}

// The records written from `from` on.
inline std::vector<Record> ReadFrom(long from)
{
    MemoryManager::FlushLog();
    std::vector<Record> records;
    std::FILE* f = std::fopen(Name().c_str(), "rb");
    if (f == nullptr) return records;
    std::fseek(f, from, SEEK_SET);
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

} // namespace MemoryLogFile
