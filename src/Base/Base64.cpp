/*
 * Turns bytes into text and back, three bytes at a time as four 6-bit digits, with the first byte
 * uppermost in a 24-bit group. Neither direction keeps state between calls.
 */
#include "Base/Base64.h"

#include <cstdint>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int DigitValue(char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

} // namespace

void Base64_Encode(const void* data, size_t n, char* out)
{
    if (out == nullptr) return;
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (bytes == nullptr) n = 0;
    for (size_t i = 0; i < n; i += 3) {
        // Bytes past the end stay zero bits, and "=" replaces the digits that would hold nothing
        // else: the single byte 0x4D gives "TQ==".
        uint32_t group = uint32_t(bytes[i]) << 16;
        if (i + 1 < n) group |= uint32_t(bytes[i + 1]) << 8;
        if (i + 2 < n) group |= bytes[i + 2];
        *out++ = kAlphabet[(group >> 18) & 63];
        *out++ = kAlphabet[(group >> 12) & 63];
        *out++ = i + 1 < n ? kAlphabet[(group >> 6) & 63] : '=';
        *out++ = i + 2 < n ? kAlphabet[group & 63] : '=';
    }
    *out = '\0';
}

size_t Base64_Decode(const char* text, void* out, size_t outSize, bool terminate)
{
    auto* bytes = static_cast<uint8_t*>(out);
    if (bytes == nullptr || outSize == 0) return 0;
    const size_t room = outSize - 1;
    size_t written = 0;
    uint32_t group = 0;
    int count = 0;
    auto emit = [&](int n) {
        // Bytes that do not fit are dropped while decoding goes on, so a result of outSize - 1 can
        // mean cut output.
        for (int i = 0; i < n && written < room; ++i) bytes[written++] = static_cast<uint8_t>(group >> (16 - 8 * i));
    };
    for (const char* p = text; p != nullptr && *p != '\0'; ++p) {
        int value = DigitValue(*p);
        if (value < 0) break;
        group = group << 6 | static_cast<uint32_t>(value);
        if (++count == 4) {
            emit(3);
            group = 0;
            count = 0;
        }
    }
    // A single leftover digit has too few bits for a byte and is dropped. Two or three move to the
    // top of the group: "TQ" is 1232, shifted by 12 to 0x4D0000, which gives the one byte 0x4D.
    if (count >= 2) {
        group <<= 6 * (4 - count);
        emit(count - 1);
    }
    if (terminate && written < outSize) bytes[written] = 0;
    return written;
}
