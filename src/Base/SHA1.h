// SHA-1 (FIPS 180-1), fed in pieces; the digest is left in the hash words.
#pragma once

#include <cstddef>
#include <cstdint>

struct SHA1Context {
    uint32_t hash[5];
    uint32_t lengthLow;  // message length in bits, low half
    uint32_t lengthHigh; // and high half
    int blockIndex;
    uint8_t block[64];
    int computed;
    int corrupted;
};

void SHA1_Init(SHA1Context* context);
// Feeding a finished or corrupted context marks it corrupted.
void SHA1_Update(SHA1Context* context, const void* data, size_t n);
// 1 when the digest is ready in context->hash, 0 for a corrupted context.
int SHA1_Final(SHA1Context* context);
