/*
 * Checks Base64 coding in both directions and the narrowing text copy. One vector table serves
 * encoder and decoder, and output buffers are filled with marker characters beforehand so that a
 * missing terminator or a write too far shows up.
 */
#include "Base/Base64.h"
#include "Base/Common.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace Base64Tests {

// Sizes the buffer exactly: four characters per started group of three bytes plus the terminator,
// so "foob" needs 8 + 1. The last byte must have turned from '?' into the terminator.
std::string Encode(const std::string& bytes)
{
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '?');
    Base64_Encode(bytes.data(), bytes.size(), out.data());
    EXPECT_EQ(out.back(), '\0');
    out.pop_back();
    return out;
}

// RFC 4648 section 10.
const std::pair<const char*, const char*> kVectors[] = {
    {"", ""},          {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
};

TEST(Base64, EncodesTheRfcVectors)
{
    for (auto [plain, coded] : kVectors) EXPECT_EQ(Encode(plain), coded) << plain;
    EXPECT_EQ(Encode("abc"), "YWJj");
    EXPECT_EQ(Encode("ab"), "YWI=");
    // The bits split into 62, 63 and 60, which reach both non-alphanumeric characters.
    EXPECT_EQ(Encode(std::string("\xFB\xFF", 2)), "+/8=");
}

TEST(Base64, DecodesTheRfcVectorsAndTerminates)
{
    for (auto [plain, coded] : kVectors) {
        char out[16];
        std::memset(out, '#', sizeof out);
        size_t n = Base64_Decode(coded, out, sizeof out, true);
        EXPECT_EQ(n, std::strlen(plain)) << coded;
        EXPECT_STREQ(out, plain) << coded;
    }
}

TEST(Base64, DecodingStopsAtPaddingOrForeignCharacters)
{
    char out[8] = "#######";
    // The padding ends decoding, so the valid group after it is ignored.
    EXPECT_EQ(Base64_Decode("YWI=YWJj", out, sizeof out, false), 2u);
    EXPECT_EQ(out[0], 'a');
    EXPECT_EQ(out[1], 'b');
    EXPECT_EQ(out[2], '#'); // no terminator asked for
    EXPECT_EQ(Base64_Decode("YWJj YWJj", out, sizeof out, true), 3u);
    EXPECT_STREQ(out, "abc");
    // A partial group of 2 or 3 characters gives 1 or 2 bytes; of 1 gives none.
    EXPECT_EQ(Base64_Decode("YWJjYQ", out, sizeof out, true), 4u);
    EXPECT_STREQ(out, "abca");
    EXPECT_EQ(Base64_Decode("YWJjY", out, sizeof out, true), 3u);
}

TEST(Base64, DecodingNeverWritesPastTheOutput)
{
    char out[5] = {'#', '#', '#', '#', '#'};
    // One of the four bytes is reserved for the terminator, leaving room for three.
    EXPECT_EQ(Base64_Decode("Zm9vYmFy", out, 4, true), 3u);
    EXPECT_STREQ(out, "foo");
    EXPECT_EQ(out[4], '#');
    // With no room at all, not even a terminator may be written.
    EXPECT_EQ(Base64_Decode("Zm9v", out, 0, true), 0u);
}

TEST(Base64, EncodingOfNothingIsTheEmptyText)
{
    char out[1] = {'#'};
    Base64_Encode("x", 0, out);
    EXPECT_EQ(out[0], '\0');
}

TEST(Common, NarrowCopyKeepsTheLowByteOfEachUnit)
{
    const uint16_t text[] = {'H', 'i', 0x00E9, 0x4E2D, 0};
    char* copy = Text_NarrowCopy(text);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::string(copy), std::string("Hi\xE9\x2D"));
    // The copy belongs to the caller and goes back through MemoryManager.
    MemoryManager::Free(copy);
    EXPECT_EQ(Text_NarrowCopy(nullptr), nullptr);
}

} // namespace Base64Tests
