/*
 * Packs generated text with zlib and checks that the stream functions restore it or report damage.
 * MemoryStream_Inflate works from the source's current position into a given stream and returns a
 * zlib code, while ZDecompressStream reads a 32-bit length first and returns a new stream or null.
 * A source must therefore be positioned after it is filled. ZDecompressStream also prints to
 * stdout, and each capture has to be collected before the next one starts, even when its text is
 * not needed.
 */
#include "Support/Support_Stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <zlib.h>

namespace InflateTests {

std::vector<unsigned char> Deflate(const std::string& text)
{
    // compressBound gives the worst case. compress then replaces size with the length it used, and
    // the buffer is cut to that.
    uLongf size = compressBound(text.size());
    std::vector<unsigned char> out(size);
    EXPECT_EQ(compress(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()), text.size()), Z_OK);
    out.resize(size);
    return out;
}

std::string Pattern(size_t n)
{
    std::string text;
    // The numbers jump about (0, 919, 838, ...), which keeps the text from packing down to almost
    // nothing. The last block is cut so that the length is exactly n.
    for (size_t i = 0; text.size() < n; ++i) text += "block " + std::to_string(i * 7919 % 1000) + ";";
    text.resize(n);
    return text;
}

// Takes the position as the length, which holds only while the stream still stands at the end of
// its output. ZDecompressStream rewinds its result, so the tests of it use the known text length.
std::string Contents(MemoryStream& s) { return std::string(reinterpret_cast<char*>(s.GetData()), size_t(s.GetPosition())); }

TEST(Inflate, InflatesFromThePositionAcrossManyChunks)
{
    std::string text = Pattern(200000); // several 16 KB output buffers
    std::vector<unsigned char> packed = Deflate(text);
    MemoryStream source(0);
    source.Write("xyz", 3);
    source.Write(packed.data(), int64_t(packed.size()));
    // Skips the three leading bytes; inflating from the start would meet "xyz" where the zlib
    // header belongs.
    source.SetPosition(3);
    MemoryStream out(0);
    EXPECT_EQ(MemoryStream_Inflate(&source, &out), 0);
    EXPECT_EQ(Contents(out), text);
}

TEST(Inflate, DamagedAndTruncatedDataGiveDataError)
{
    std::vector<unsigned char> packed = Deflate(Pattern(5000));
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    std::vector<unsigned char> badHeader = packed;
    badHeader[0] ^= 0xFF;
    std::vector<unsigned char> badBody = packed;
    // Assumes at least 40 packed bytes, and leaves the two header bytes intact so that the damage
    // lies in the body.
    for (size_t i = 10; i < 40; ++i) badBody[i] ^= 0x5A;
    std::vector<unsigned char> truncated(packed.begin(), packed.begin() + long(packed.size() / 2));
    for (const Case& c : {Case{"header", badHeader}, Case{"body", badBody}, Case{"truncated", truncated},
                          Case{"empty", {}}}) {
        MemoryStream source(0);
        source.Write(c.bytes.data(), int64_t(c.bytes.size()));
        source.SetPosition(0);
        MemoryStream out(0);
        // Input that merely stops is reported as Z_DATA_ERROR too, although zlib's own inflate
        // does not call that a data error.
        EXPECT_EQ(MemoryStream_Inflate(&source, &out), Z_DATA_ERROR) << c.what;
    }
}

TEST(Inflate, ZDecompressStreamReadsALengthPrefixedBlock)
{
    std::string text = Pattern(40000);
    std::vector<unsigned char> packed = Deflate(text);
    MemoryStream source(0);
    source.WriteInt32(int32_t(packed.size()));
    source.Write(packed.data(), int64_t(packed.size()));
    source.WriteInt32(77);
    source.SetPosition(0);
    testing::internal::CaptureStdout();
    MemoryStream* out = ZDecompressStream(&source);
    std::string log = testing::internal::GetCapturedStdout();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->GetPosition(), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out->GetData()), text.size()), text);
    EXPECT_EQ(log, "ZDecompressStream " + std::to_string(packed.size()) + "\nDone ZDecompressStream\n");
    // The length also bounds the reading: bytes after the block must stay unread, or this number
    // would be lost.
    EXPECT_EQ(source.ReadInt32(), 77); // the stream is left just after the block
    MemoryStream_Delete(out);
}

TEST(Inflate, ZDecompressStreamCutsALengthBeyondTheEnd)
{
    std::string text = Pattern(3000);
    std::vector<unsigned char> packed = Deflate(text);
    MemoryStream source(0);
    // A length past the end is cut to the bytes present. The whole block is there, so it still
    // inflates.
    source.WriteInt32(0x7FFFFFFF);
    source.Write(packed.data(), int64_t(packed.size()));
    source.SetPosition(0);
    testing::internal::CaptureStdout();
    MemoryStream* out = ZDecompressStream(&source);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out->GetData()), text.size()), text);
    EXPECT_EQ(source.GetPosition(), source.GetSize());
    MemoryStream_Delete(out);
}

TEST(Inflate, ZDecompressStreamOfABadBlockIsNull)
{
    std::vector<unsigned char> packed = Deflate(Pattern(3000));
    struct Case {
        const char* what;
        int32_t length;
        size_t stored;
    };
    // In the first row the length is cut to the stored half, so it fails as an incomplete block
    // and not for its length. The last two rows store the whole block, so the length alone makes
    // them null.
    for (Case c : {Case{"length beyond the end", 1 << 30, packed.size() / 2},
                   Case{"cut short", int32_t(packed.size()), packed.size() / 3}, Case{"length zero", 0, packed.size()},
                   Case{"negative length", -8, packed.size()}}) {
        MemoryStream source(0);
        source.WriteInt32(c.length);
        source.Write(packed.data(), int64_t(c.stored));
        source.SetPosition(0);
        testing::internal::CaptureStdout();
        MemoryStream* out = ZDecompressStream(&source);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, nullptr) << c.what;
    }
    MemoryStream atEnd(0);
    testing::internal::CaptureStdout();
    MemoryStream* out = ZDecompressStream(&atEnd);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, nullptr);
}

} // namespace InflateTests
