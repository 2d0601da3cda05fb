// A reader's fuzz entry (fuzz/*_FuzzRead.h) run in the suite: over every
// file of its seed corpus in fuzz/corpus/<Name>, then over mutations of them
// made by a seeded mutator (bytes replaced, flipped, inserted and removed,
// 32-bit words set to edge values, runs copied over other places, the file
// cut short), a bounded number of rounds, in a run of the test program of
// its own. A reader that crashes, hangs or leaks fails the test program (the
// leaks under the sanitizer build).
//
// With LW_WRITE_FUZZ_CORPUS set, the seeds a test makes with the project's
// own code replace the files of its corpus folder first (after a change to
// a format or to the seeds).
#pragma once

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace ReaderFuzz {

using Bytes = std::vector<uint8_t>;
using Reader = void (*)(const uint8_t*, size_t);

inline Bytes BytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

inline Bytes ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::filesystem::path CorpusFolder(const std::string& name)
{
    return std::filesystem::path(LW_FUZZ_CORPUS_DIR) / name;
}

// The corpus files in name order; with LW_WRITE_FUZZ_CORPUS set, the seeds
// (seed0, seed1, ...) written from `make` first, in place of the old ones.
// The other files are inputs that once broke the reader, kept as they are.
inline std::vector<Bytes> Corpus(const std::string& name, const std::function<std::vector<Bytes>()>& make)
{
    const std::filesystem::path folder = CorpusFolder(name);
    if (std::getenv("LW_WRITE_FUZZ_CORPUS") != nullptr) {
        std::filesystem::create_directories(folder);
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename().string().rfind("seed", 0) == 0) std::filesystem::remove(entry.path());
        const std::vector<Bytes> seeds = make();
        for (size_t n = 0; n < seeds.size(); ++n)
            std::ofstream(folder / ("seed" + std::to_string(n)), std::ios::binary)
                .write(reinterpret_cast<const char*>(seeds[n].data()), std::streamsize(seeds[n].size()));
    }
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(folder))
        for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<Bytes> corpus;
    for (const std::filesystem::path& file : files) corpus.push_back(ReadFile(file));
    return corpus;
}

// One to four edits of the seed.
inline Bytes Mutated(const Bytes& seed, std::mt19937& random)
{
    static const uint32_t edges[] = {0, 1, 0x7F, 0xFF, 0x7FFF, 0x8000, 0xFFFF, 0x10000, 0x7FFFFFFFu, 0x80000000u,
                                     0xFFFFFFFFu};
    Bytes bytes = seed;
    for (int edits = 1 + int(random() % 4); edits > 0; --edits) {
        const size_t at = bytes.empty() ? 0 : random() % bytes.size();
        switch (random() % 8) {
        case 0:
            if (!bytes.empty()) bytes[at] = uint8_t(random());
            break;
        case 1:
            if (!bytes.empty()) bytes[at] ^= uint8_t(1u << (random() % 8));
            break;
        case 2: bytes.insert(bytes.begin() + std::ptrdiff_t(at), 1 + random() % 4, uint8_t(random())); break;
        case 3:
            if (!bytes.empty())
                bytes.erase(bytes.begin() + std::ptrdiff_t(at),
                            bytes.begin() + std::ptrdiff_t(std::min(bytes.size(), at + 1 + random() % 8)));
            break;
        case 4:
            if (at + 4 <= bytes.size()) {
                const uint32_t value = edges[random() % std::size(edges)];
                const bool big = random() % 2 != 0;
                for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(value >> (8 * (big ? 3 - i : i)));
            }
            break;
        case 5:
            if (!bytes.empty()) {
                const size_t from = random() % bytes.size();
                const size_t length = std::min({size_t(1 + random() % 16), bytes.size() - from, bytes.size() - at});
                const Bytes run(bytes.begin() + std::ptrdiff_t(from), bytes.begin() + std::ptrdiff_t(from + length));
                std::copy(run.begin(), run.end(), bytes.begin() + std::ptrdiff_t(at));
            }
            break;
        case 6: bytes.resize(at); break;
        default:
            if (!bytes.empty()) bytes[at] = uint8_t(edges[random() % std::size(edges)]);
            break;
        }
    }
    return bytes;
}

// In the child run: `body`, then the end of the process, with 0 when no
// check in it failed; the failures go to standard error, which the parent
// shows.
[[noreturn]] inline void RunAndExit(const std::function<void()>& body)
{
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
        body();
    }
    bool failed = false;
    for (int i = 0; i < results.size(); ++i) {
        const ::testing::TestPartResult& result = results.GetTestPartResult(i);
        if (!result.failed()) continue;
        failed = true;
        std::fprintf(stderr, "%s\n", ::testing::PrintToString(result).c_str());
    }
    std::exit(failed ? 1 : 0);
}

// Runs `body` in a run of this test program of its own, started afresh: the
// readers' entries make engine state once per process and keep it (the
// graphics and sound devices, a headless run that catches its errors), which
// must reach neither the tests that follow nor a second run of the test. The
// test fails when that run ends otherwise than with 0: a crash, a check that
// failed in `body`, a leak found at exit under the sanitizer.
inline void InOwnProcess(const std::function<void()>& body)
{
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunAndExit(body), ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

// The reader over the corpus, then `rounds` mutations of its files in turn,
// in a process of its own.
inline void Run(const std::string& name, Reader read, const std::function<std::vector<Bytes>()>& make, int rounds)
{
    InOwnProcess([&] {
        const std::vector<Bytes> corpus = Corpus(name, make);
        ASSERT_FALSE(corpus.empty()) << "no seeds in " << CorpusFolder(name) << ": run with LW_WRITE_FUZZ_CORPUS=1";
        for (const Bytes& seed : corpus) read(seed.data(), seed.size());
        std::mt19937 random(20261215);
        for (int n = 0; n < rounds; ++n) {
            const Bytes input = Mutated(corpus[size_t(n) % corpus.size()], random);
            read(input.data(), input.size());
        }
    });
}

// One reader's row of a test table.
struct Case {
    const char* name;
    Reader read;
    std::vector<Bytes> (*make)();
    int rounds;
};

inline std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

} // namespace ReaderFuzz
