/*
 * Checks the SHA-1 and MD5 contexts against published digests, going through the sequence of init,
 * any number of updates, then final. The helpers turn a finished context into lower-case hex for
 * comparison. Besides whole messages, the tests cover input fed in pieces, padding that spills
 * into another block, and use of a SHA-1 context after it was finished.
 */
#include "Base/MD5.h"
#include "Base/SHA1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace DigestTests {

// Each call writes eight digits and a terminator that the next call overwrites; the last
// terminator lands in text[40].
std::string Sha1Hex(const SHA1Context& ctx)
{
    char text[41];
    for (int i = 0; i < 5; ++i) std::snprintf(text + 8 * i, 9, "%08x", ctx.hash[i]);
    return text;
}

std::string Md5Hex(const MD5Context& ctx)
{
    char text[33];
    for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", ctx.digest[i]);
    return text;
}

// The text is fed `repeat` times as separate updates, so the fourth vector makes a million
// one-byte calls.
struct Vector {
    const char* text;
    int repeat;
    const char* sha1;
};

// RFC 3174's four tests plus the empty message.
const Vector kSha1Vectors[] = {
    {"", 1, "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {"abc", 1, "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 1, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {"a", 1000000, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    {"0123456701234567012345670123456701234567012345670123456701234567", 10,
     "dea356a2cddd90c7a7ecedc5ebb563934f460452"},
};

TEST(Digest, Sha1MatchesTheRfcVectors)
{
    for (const Vector& v : kSha1Vectors) {
        SHA1Context ctx;
        SHA1_Init(&ctx);
        for (int i = 0; i < v.repeat; ++i) SHA1_Update(&ctx, v.text, std::strlen(v.text));
        ASSERT_EQ(SHA1_Final(&ctx), 1);
        EXPECT_EQ(Sha1Hex(ctx), v.sha1) << v.text;
    }
}

TEST(Digest, Sha1PadsOnceAndRefusesFurtherInput)
{
    SHA1Context ctx;
    SHA1_Init(&ctx);
    SHA1_Update(&ctx, "abc", 3);
    ASSERT_EQ(SHA1_Final(&ctx), 1);
    // A second final must not pad again; it succeeds and leaves the digest as it was.
    EXPECT_EQ(SHA1_Final(&ctx), 1);
    EXPECT_EQ(Sha1Hex(ctx), "a9993e364706816aba3e25717850c26c9cd0d89d");
    SHA1_Update(&ctx, "x", 0); // nothing to feed: no change
    EXPECT_EQ(ctx.corrupted, 0);
    // Real input after the final marks the context as corrupted, and from then on final returns 0.
    SHA1_Update(&ctx, "x", 1);
    EXPECT_EQ(ctx.corrupted, 1);
    EXPECT_EQ(SHA1_Final(&ctx), 0);
}

TEST(Digest, Sha1PaddingNeedsAnExtraBlockAfter56Bytes)
{
    // 56 bytes leave no room for the length in the same block.
    std::string text(56, 'q');
    SHA1Context ctx;
    SHA1_Init(&ctx);
    // The 56 bytes, one padding byte and the 8-byte length come to 65, one more than a block
    // holds; 55 bytes would still fit.
    SHA1_Update(&ctx, text.data(), text.size());
    SHA1_Final(&ctx);
    EXPECT_EQ(Sha1Hex(ctx), "cc30d5bc02bd26f3da6c5801880078dad9a63032");
}

TEST(Digest, Md5MatchesTheRfcVectors)
{
    struct Case {
        const char* text;
        const char* md5;
    };
    for (Case c : {Case{"", "d41d8cd98f00b204e9800998ecf8427e"}, Case{"a", "0cc175b9c0f1b6a831c399e269772661"},
                   Case{"abc", "900150983cd24fb0d6963f7d28e17f72"},
                   Case{"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
                   Case{"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
                   Case{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
                        "d174ab98d277d9f5a5611c2c9f419d9f"},
                   Case{"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
                        "57edf4a22be3c955ac49da2e2107b67a"}}) {
        MD5Context ctx;
        MD5_Init(&ctx);
        MD5_Update(&ctx, c.text, std::strlen(c.text));
        MD5_Final(&ctx);
        EXPECT_EQ(Md5Hex(ctx), c.md5) << c.text;
    }
}

TEST(Digest, Md5GivesTheSameDigestFedInPieces)
{
    const char* text = "12345678901234567890123456789012345678901234567890123456789012345678901234567890";
    MD5Context ctx;
    MD5_Init(&ctx);
    // The 80 bytes go in as eleven pieces of 7 and one of 3. The piece starting at 63 crosses the
    // 64-byte block boundary, and min keeps the last one from reading past the text.
    for (size_t i = 0; i < std::strlen(text); i += 7) MD5_Update(&ctx, text + i, std::min<size_t>(7, std::strlen(text) - i));
    MD5_Final(&ctx);
    EXPECT_EQ(Md5Hex(ctx), "57edf4a22be3c955ac49da2e2107b67a");
}

} // namespace DigestTests
