// Base64 with the RFC 4648 alphabet and "=" padding.
#pragma once

#include <cstddef>

// Writes the text of n bytes and a terminating zero; out holds 4 * ceil(n / 3) + 1.
void Base64_Encode(const void* data, size_t n, char* out);
// Decodes until the text's end, a "=" or any other character outside the
// alphabet, writing at most outSize - 1 bytes (then a zero when terminate is
// set). Returns the number of bytes decoded.
size_t Base64_Decode(const char* text, void* out, size_t outSize, bool terminate);
