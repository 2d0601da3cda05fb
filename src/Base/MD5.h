// MD5 (RFC 1321), fed in pieces; the 16 digest bytes are left in the context.
#pragma once

#include <cstddef>
#include <cstdint>

struct MD5Context {
    uint32_t bits[2]; // message length in bits, low word first
    uint32_t state[4];
    uint8_t input[64];
    uint8_t digest[16];
};

void MD5_Init(MD5Context* context);
void MD5_Update(MD5Context* context, const void* data, size_t n);
void MD5_Final(MD5Context* context);
