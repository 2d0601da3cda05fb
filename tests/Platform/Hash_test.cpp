/*
 * Checks the CRC-32 and MurmurHash3 routines against fixed known results, through both the forms
 * that take a length and those that take a terminated string. The tests share no state and can run
 * in any order.
 */
#include "Platform/Hash.h"

#include <gtest/gtest.h>

#include <cstring>

namespace HashTests {

TEST(Hash, Crc32WithoutFinalInversion)
{
    struct Case {
        const char* text;
        uint32_t standard; // the usual CRC-32 of the text
    };
    for (Case c : {Case{"", 0x00000000u}, Case{"a", 0xE8B7BE43u}, Case{"123456789", 0xCBF43926u},
                   Case{"The quick brown fox jumps over the lazy dog", 0x414FA339u},
                   // Lengths around whole runs of 8 bytes.
                   Case{"1234567", 0x5003699Fu}, Case{"12345678", 0x9AE0DAAFu}, Case{"[[Call_Script]]", 0xF1F47714u},
                   Case{"0123456789abcdef", 0x68C4F033u}, Case{"[[GetOwnProperty]]", 0x9474688Fu}}) {
        // The routines leave out CRC-32's last inversion, so the usual value is inverted here:
        // 0xE8B7BE43 for "a" becomes 0x174841BC.
        EXPECT_EQ(CRC32_String(c.text), ~c.standard) << c.text;
        EXPECT_EQ(CRC32_Bytes(c.text, std::strlen(c.text)), ~c.standard) << c.text;
    }
    EXPECT_EQ(CRC32_String("a"), 0x174841BCu);
    // A null pointer gives the same result as the empty text, ~0.
    EXPECT_EQ(CRC32_String(nullptr), 0xFFFFFFFFu);
}

TEST(Hash, Crc32CoversEveryByteValue)
{
    // Includes the zero byte, which a terminated string cannot carry, and the values above 127.
    unsigned char bytes[256];
    for (int i = 0; i < 256; ++i) bytes[i] = static_cast<unsigned char>(i);
    EXPECT_EQ(~CRC32_Bytes(bytes, sizeof bytes), 0x29058C73u);
}

TEST(Hash, MurmurHash3MatchesPublishedValues)
{
    struct Case {
        const char* text;
        uint32_t seed;
        uint32_t hash;
    };
    // MurmurHash3 takes 4 bytes at a time: "abc" is all remainder, "abcd" one whole block, and
    // "Hello, world!" three blocks and one byte.
    for (Case c : {Case{"", 0, 0x00000000u}, Case{"", 1, 0x514E28B7u}, Case{"", 0xFFFFFFFFu, 0x81F16F39u},
                   Case{"a", 0, 0x3C2569B2u}, Case{"abc", 0, 0xB3DD93FAu}, Case{"abcd", 0, 0x43ED676Au},
                   Case{"Hello, world!", 1234, 0xFAF6CDB3u},
                   Case{"The quick brown fox jumps over the lazy dog", 0x9747B28Cu, 0x2FA826CDu}}) {
        EXPECT_EQ(MurmurHash3(c.text, std::strlen(c.text), c.seed), c.hash) << c.text << " seed " << c.seed;
    }
    // The string form takes no seed and must match the rows with seed 0.
    EXPECT_EQ(MurmurHash3_String(""), 0u);
    EXPECT_EQ(MurmurHash3_String("abc"), 0xB3DD93FAu);
}

} // namespace HashTests
