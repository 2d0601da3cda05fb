/*
 * Computes a SHA-1 digest over data that arrives in pieces. SHA1_Update gathers bytes in a 64-byte
 * block and hashes it each time it fills; SHA1_Final pads the tail and leaves the digest in the
 * hash words. SHA1_Init must come first, and once a context is marked corrupted it stays so until
 * the next SHA1_Init.
 */
#include "Base/SHA1.h"

namespace {

inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

void ProcessBlock(SHA1Context* ctx)
{
    static const uint32_t k[4] = {0x5A827999u, 0x6ED9EBA1u, 0x8F1BBCDCu, 0xCA62C1D6u};
    uint32_t w[80];
    for (int t = 0; t < 16; ++t) {
        w[t] = uint32_t(ctx->block[t * 4]) << 24 | uint32_t(ctx->block[t * 4 + 1]) << 16 |
               uint32_t(ctx->block[t * 4 + 2]) << 8 | uint32_t(ctx->block[t * 4 + 3]);
    }
    for (int t = 16; t < 80; ++t) w[t] = Rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    uint32_t a = ctx->hash[0], b = ctx->hash[1], c = ctx->hash[2], d = ctx->hash[3], e = ctx->hash[4];
    for (int t = 0; t < 80; ++t) {
        uint32_t f;
        if (t < 20) f = (b & c) | (~b & d);
        else if (t < 40 || t >= 60) f = b ^ c ^ d;
        else f = (b & c) | (b & d) | (c & d);
        uint32_t temp = Rotl(a, 5) + f + e + w[t] + k[t / 20];
        e = d;
        d = c;
        c = Rotl(b, 30);
        b = a;
        a = temp;
    }
    ctx->hash[0] += a;
    ctx->hash[1] += b;
    ctx->hash[2] += c;
    ctx->hash[3] += d;
    ctx->hash[4] += e;
    ctx->blockIndex = 0;
}

void PadMessage(SHA1Context* ctx)
{
    ctx->block[ctx->blockIndex++] = 0x80;
    // The length needs the block's last 8 bytes. With 60 bytes pending the marker makes 61, so
    // this block is zero-filled and hashed and the length goes into a second one; with 55 one
    // block is enough.
    if (ctx->blockIndex > 56) {
        while (ctx->blockIndex < 64) ctx->block[ctx->blockIndex++] = 0;
        ProcessBlock(ctx);
    }
    while (ctx->blockIndex < 56) ctx->block[ctx->blockIndex++] = 0;
    for (int i = 0; i < 4; ++i) {
        ctx->block[56 + i] = static_cast<uint8_t>(ctx->lengthHigh >> (24 - 8 * i));
        ctx->block[60 + i] = static_cast<uint8_t>(ctx->lengthLow >> (24 - 8 * i));
    }
    ProcessBlock(ctx);
}

} // namespace

void SHA1_Init(SHA1Context* ctx)
{
    *ctx = SHA1Context{};
    ctx->hash[0] = 0x67452301u;
    ctx->hash[1] = 0xEFCDAB89u;
    ctx->hash[2] = 0x98BADCFEu;
    ctx->hash[3] = 0x10325476u;
    ctx->hash[4] = 0xC3D2E1F0u;
}

void SHA1_Update(SHA1Context* ctx, const void* data, size_t n)
{
    // An empty piece changes nothing, even on a finished context or with a null pointer.
    if (n == 0) return;
    if (ctx->computed || ctx->corrupted || data == nullptr) {
        ctx->corrupted = 1;
        return;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n && !ctx->corrupted; ++i) {
        ctx->block[ctx->blockIndex++] = bytes[i];
        ctx->lengthLow += 8;
        // The low half wraps to 0 after 2^32 bits (512 MiB) and carries into the high half; if
        // that wraps too, the length no longer fits.
        if (ctx->lengthLow == 0 && ++ctx->lengthHigh == 0) ctx->corrupted = 1;
        if (ctx->blockIndex == 64) ProcessBlock(ctx);
    }
}

int SHA1_Final(SHA1Context* ctx)
{
    if (ctx->corrupted) return 0;
    // Padding runs once, so a repeated call returns 1 with the same digest.
    if (!ctx->computed) {
        PadMessage(ctx);
        ctx->computed = 1;
    }
    return 1;
}
