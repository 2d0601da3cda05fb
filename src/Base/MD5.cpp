/*
 * Computes a digest by folding 64-byte blocks into four state words. MD5_Init comes first, then
 * any number of MD5_Update calls, which buffer a partial block in the context, then MD5_Final,
 * which pads through MD5_Update itself. The bit count doubles as the buffer's fill level, so the
 * two cannot drift apart.
 */
#include "Base/MD5.h"

#include <cstring>

namespace {

// n must be 1 to 31; with 0 the right shift would be by 32, which is undefined.
inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Per-round shift amounts and the sine-derived constants of RFC 1321.
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

void Transform(uint32_t state[4], const uint8_t block[64])
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) {
        // Assembles the words low byte first, so the result does not depend on the machine's byte
        // order or alignment.
        x[i] = uint32_t(block[i * 4]) | uint32_t(block[i * 4 + 1]) << 8 | uint32_t(block[i * 4 + 2]) << 16 |
               uint32_t(block[i * 4 + 3]) << 24;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        int round = i / 16;
        uint32_t f;
        int g;
        switch (round) {
        case 0: f = (b & c) | (~b & d); g = i; break;
        // Each round reads all 16 words in its own order; step 17, for example, takes word (5 * 17
        // + 1) & 15 = 6.
        case 1: f = (d & b) | (~d & c); g = (5 * i + 1) & 15; break;
        case 2: f = b ^ c ^ d; g = (3 * i + 5) & 15; break;
        default: f = c ^ (b | ~d); g = (7 * i) & 15; break;
        }
        uint32_t next = b + Rotl(a + f + kSine[i] + x[g], kShift[round][i & 3]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    // The block's result is added to the old state, not stored over it, which chains the blocks
    // together.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

} // namespace

void MD5_Init(MD5Context* ctx)
{
    *ctx = MD5Context{};
    ctx->state[0] = 0x67452301u;
    ctx->state[1] = 0xefcdab89u;
    ctx->state[2] = 0x98badcfeu;
    ctx->state[3] = 0x10325476u;
}

void MD5_Update(MD5Context* ctx, const void* data, size_t n)
{
    if (data == nullptr) return;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Read before the count is advanced: it is the number of bytes already waiting in input.
    size_t used = (ctx->bits[0] >> 3) & 63;
    // Added in 64 bits so that a carry out of the low word reaches the high one.
    uint64_t bits = (uint64_t(ctx->bits[1]) << 32 | ctx->bits[0]) + (uint64_t(n) << 3);
    ctx->bits[0] = static_cast<uint32_t>(bits);
    ctx->bits[1] = static_cast<uint32_t>(bits >> 32);
    while (n > 0) {
        size_t take = 64 - used < n ? 64 - used : n;
        std::memcpy(ctx->input + used, bytes, take);
        used += take;
        bytes += take;
        n -= take;
        if (used == 64) {
            Transform(ctx->state, ctx->input);
            used = 0;
        }
    }
}

void MD5_Final(MD5Context* ctx)
{
    uint8_t length[8];
    // Saved before padding, because the MD5_Update calls below count the padding as message bits.
    for (int i = 0; i < 8; ++i) length[i] = static_cast<uint8_t>(ctx->bits[i / 4] >> (8 * (i % 4)));
    size_t used = (ctx->bits[0] >> 3) & 63;
    static const uint8_t padding[64] = {0x80};
    // Pads to 56 bytes past a block boundary, always with at least the 0x80 byte: 3 bytes used
    // need 53 more, while 60 need 60 and spill into another block. The 8 length bytes then
    // complete the last block.
    MD5_Update(ctx, padding, used < 56 ? 56 - used : 120 - used);
    MD5_Update(ctx, length, 8);
    // The count now includes the padding, so the context needs MD5_Init before another message.
    for (int i = 0; i < 16; ++i) ctx->digest[i] = static_cast<uint8_t>(ctx->state[i / 4] >> (8 * (i % 4)));
}
