// Region operations: the region rule, copies, fills, base64 and digests
// against known vectors, files through the save area.
#include "Platform/Hash.h"
#include "Buffer/Buffer_Class.h"
#include "Option/Option_RunnerState.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace BufferRegionTests {

namespace fs = std::filesystem;

struct Text {
    RValue v;
    Text() { ValueMakeUndefined(v); }
    ~Text() { ValueFree(v); }
    std::string Get() const { return ValueKind(v) == VALUE_STRING ? ValueStringText(v) : "<none>"; }
};

std::unique_ptr<IBuffer> Holding(const std::string& bytes, int32_t kind = BUFFER_FIXED)
{
    auto b = std::make_unique<Buffer_Standard>(int32_t(bytes.size()), kind, 1);
    std::memcpy(b->m_pData, bytes.data(), bytes.size());
    return b;
}

std::string Bytes(const IBuffer& b)
{
    return std::string(reinterpret_cast<const char*>(b.m_pData), size_t(b.m_Size));
}

TEST(BufferRegion, DigestsAndBase64OfRegionsMatchKnownVectors)
{
    struct Case {
        std::string bytes;
        int32_t kind, offset, size;
        const char *md5, *sha1, *base64;
    };
    const Case cases[] = {
        {"abc", BUFFER_FIXED, 0, -1, "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d",
         "YWJj"},
        // The region is cut at the end; a negative offset starts at 0.
        {"xxabc", BUFFER_FIXED, 2, 100, "900150983cd24fb0d6963f7d28e17f72",
         "a9993e364706816aba3e25717850c26c9cd0d89d", "YWJj"},
        {"hello world", BUFFER_GROW, -7, 11, "5eb63bbbe01eeed093cb22bb8f5acdc3",
         "2aae6c35c94fcfb415dbe95f408b9ce91ee846ed", "aGVsbG8gd29ybGQ="},
        // A wrap buffer's digest runs round it; base64 never wraps.
        {"abc", BUFFER_WRAP, 3, 6, "440ac85892ca43ad26d44c7ad9d47d3e", "f8c1d87006fbf7e5cc4b026c3138bc046883dc71",
         "Yw=="},
    };
    for (const Case& c : cases) {
        auto b = Holding(c.bytes, c.kind);
        Text md5, sha1, base64;
        b->MD5(&md5.v, c.offset, c.size);
        b->SHA1(&sha1.v, c.offset, c.size);
        b->Base64Encode(&base64.v, c.offset, c.size);
        EXPECT_EQ(md5.Get(), c.md5) << c.bytes;
        EXPECT_EQ(sha1.Get(), c.sha1) << c.bytes;
        EXPECT_EQ(base64.Get(), c.base64) << c.bytes;
    }
    // The CRC-32 of a region's bytes, as the engine's checksum gives it.
    auto text = Holding("123456789");
    EXPECT_EQ(CRC32_Bytes(text->m_pData, 9) ^ 0xFFFFFFFFu, 0xCBF43926u);

    // An empty buffer: SHA-1 of nothing, no MD5 at all.
    Buffer_Standard empty;
    Text md5, sha1;
    empty.MD5(&md5.v, 0, -1);
    empty.SHA1(&sha1.v, 0, -1);
    EXPECT_EQ(md5.Get(), "<none>");
    EXPECT_EQ(sha1.Get(), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(BufferRegion, Base64DecodeAddsItsZeroBytes)
{
    Buffer_Standard b;
    EXPECT_TRUE(b.Base64Decode("YWJj", 0, -1));
    EXPECT_EQ(b.m_Size, 7);
    EXPECT_EQ(Bytes(b), std::string("abc\0\0\0\0", 7));
    EXPECT_FALSE(b.Base64Decode(nullptr, 0, -1));
    // Into a fixed buffer it stops at the end.
    auto fixed = Holding("........");
    EXPECT_TRUE(fixed->Base64Decode("aGk=", 6, -1));
    EXPECT_EQ(Bytes(*fixed), "......hi");
}

TEST(BufferRegion, CopiesFollowTheRegionRule)
{
    // 6 bytes from offset 8 of a wrap source of 10 bytes: 8, 9, 0, 1, 2, 3.
    auto source = Holding("0123456789", BUFFER_WRAP);
    Buffer_Standard destination(6, BUFFER_FIXED, 1);
    source->Copy(8, 6, &destination, 0);
    EXPECT_EQ(Bytes(destination), "890123");

    const uint8_t six[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
    Buffer_Standard fixed(10, BUFFER_FIXED, 1);
    EXPECT_EQ(Buffer_CopyFromMemory(&fixed, six, 6, 0, 6, 8, false, false, false), 10);
    EXPECT_EQ(Bytes(fixed).substr(8), "ab");
    Buffer_Standard grow(10, BUFFER_GROW, 1);
    EXPECT_EQ(Buffer_CopyFromMemory(&grow, six, 6, 0, 6, 8, true, false, false), 14);
    EXPECT_EQ(grow.m_Size, 14);
    Buffer_Standard wrap(4, BUFFER_WRAP, 1);
    EXPECT_EQ(Buffer_CopyFromMemory(&wrap, six, 6, 0, 6, 3, false, true, false), 1);
    EXPECT_EQ(Bytes(wrap), "fcde");

    // Offsets and sizes that would overflow when added do nothing harmful.
    EXPECT_EQ(Buffer_CopyFromMemory(&fixed, six, 6, INT32_MAX, INT32_MAX, INT32_MAX, false, false, false), -1);
    EXPECT_EQ(Buffer_CopyFromMemory(&grow, six, 6, 0, 6, INT32_MAX, true, false, false), -1);
    EXPECT_EQ(grow.m_Size, 14);
    EXPECT_EQ(Buffer_CopyFromMemory(&wrap, six, 6, INT32_MIN, 7, INT32_MIN, false, true, true), 3);
    EXPECT_EQ(Bytes(wrap), "cdeb");
    uint8_t plain[4] = {};
    EXPECT_EQ(Buffer_CopyMemory(plain, 4, six, 6, 4, -1, 2, false, false), 4);
    EXPECT_EQ(std::memcmp(plain, "\0\0ef", 4), 0);
}

TEST(BufferRegion, FillsFollowTheAlignment)
{
    RValue word, byte;
    ValueMakeReal(word, 0x01020304);
    ValueMakeReal(byte, 7);
    // Alignment 1, a 32-bit datum over 10 bytes: at 0 and 4, then a gap.
    auto one = Holding("##########");
    one->Fill(0, 10, BUFFER_U32, &word, -1, true);
    EXPECT_EQ(Bytes(*one), std::string("\4\3\2\1\4\3\2\1\0\0", 10));
    // Alignment 4, bytes over 8: at 0 and 4, the rest zeroed.
    Buffer_Standard four(8, BUFFER_FIXED, 4);
    std::memset(four.m_pData, '#', 8);
    four.Fill(0, 8, BUFFER_U8, &byte, -1, true);
    EXPECT_EQ(Bytes(four), std::string("\7\0\0\0\7\0\0\0", 8));
    // Gaps kept without the flag; an element stride cuts the datum.
    Buffer_Standard kept(8, BUFFER_FIXED, 4);
    std::memset(kept.m_pData, '#', 8);
    kept.Fill(0, 8, BUFFER_U8, &byte, -1, false);
    EXPECT_EQ(Bytes(kept), "\7###\7###");
    auto strided = Holding("######");
    strided->Fill(0, -1, BUFFER_U32, &word, 3, true);
    EXPECT_EQ(Bytes(*strided), std::string("\4\3\2\4\3\2", 6));
    // A wrap buffer continues at its start; other kinds ignore offsets outside.
    auto wrap = Holding("####", BUFFER_WRAP);
    wrap->Fill(6, 4, BUFFER_U8, &byte, -1, true);
    EXPECT_EQ(Bytes(*wrap), "\7\7\7\7");
    one->Fill(INT32_MAX, INT32_MAX, BUFFER_U8, &byte, -1, true);
    one->Fill(-1, 4, BUFFER_U8, &byte, -1, true);
    EXPECT_EQ(Bytes(*one), std::string("\4\3\2\1\4\3\2\1\0\0", 10));
}

class BufferFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = fs::temp_directory_path() / ("lw-buffer-files-" + std::to_string(getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root / "game");
        fs::create_directories(m_root / "save");
        m_previous = fs::current_path();
        fs::current_path(m_root / "game");
        g_Runner.savePrePend = (m_root / "save").string() + "/";
        g_Runner.gameFolder = (m_root / "game").string() + "/";
    }
    void TearDown() override
    {
        fs::current_path(m_previous);
        g_Runner.savePrePend.clear();
        g_Runner.gameFolder.clear();
        fs::remove_all(m_root);
    }
    fs::path m_root, m_previous;
};

TEST_F(BufferFiles, SaveAndLoadGoThroughTheSaveArea)
{
    auto b = Holding("0123456789");
    EXPECT_TRUE(b->Save("part.bin", 2, 3));
    std::ifstream in(m_root / "save" / "part.bin", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "234");
    // The whole size is saved even when less was written.
    Buffer_Standard grown(16, BUFFER_GROW, 1);
    EXPECT_TRUE(grown.Save("whole.bin", 0, -1));
    EXPECT_EQ(fs::file_size(m_root / "save" / "whole.bin"), 16u);

    Buffer_Standard loaded;
    EXPECT_TRUE(loaded.Load("part.bin", 0, -1, 0));
    EXPECT_EQ(Bytes(loaded), "234");
    // A file of the game folder is found when the save area has none.
    std::ofstream(m_root / "game" / "shipped.bin") << "shipped";
    Buffer_Standard fixed(4, BUFFER_FIXED, 1);
    EXPECT_TRUE(fixed.Load("shipped.bin", 1, -1, 1));
    EXPECT_EQ(Bytes(fixed), std::string("\0hip", 4));
    // Web addresses and missing files leave the buffer alone; names leaving
    // the save area are refused.
    EXPECT_FALSE(fixed.Load("https://example.invalid/x", 0, -1, 0));
    EXPECT_FALSE(fixed.Load("missing.bin", 0, -1, 0));
    EXPECT_EQ(Bytes(fixed), std::string("\0hip", 4));
    EXPECT_FALSE(b->Save("../escape.bin", 0, -1));
    EXPECT_FALSE(fs::exists(m_root / "escape.bin"));
}

} // namespace BufferRegionTests
