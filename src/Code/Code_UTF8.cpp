#include "Code/Code_UTF8.h"

#include "Code/RValue.h"
#include "Platform/MemoryManager.h"

#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The most characters a skip steps over one by one without measuring.
constexpr int64_t kShortSkip = 16;

bool IsContinuation(uint8_t b)
{
    return (b & 0xC0) == 0x80;
}

// Length by the lead byte: one for ASCII, two when bit 5 is clear, three
// when it is set, four for the four-byte leads; a byte that cannot lead
// (a continuation byte, 0xF8 and above) stands alone.
int32_t LeadLength(uint8_t b)
{
    if (b < 0x80) return 1;
    if (b < 0xC0 || b >= 0xF8) return 1;
    if (b >= 0xF0) return 4;
    return (b & 0x20) ? 3 : 2;
}

// Decodes the sequence at p; `length` receives the bytes it covers.
uint32_t Decode(const uint8_t* p, int32_t& length)
{
    const uint8_t b0 = p[0];
    const int32_t want = LeadLength(b0);
    length = 1;
    while (length < want && IsContinuation(p[length])) ++length;
    if (b0 < 0x80) return b0;
    if (length < want || want == 1 || want == 4) return UTF8_REPLACEMENT;
    if (want == 2) {
        const uint32_t c = uint32_t(b0 & 0x1F) << 6 | (p[1] & 0x3F);
        return c < 0x80 ? UTF8_REPLACEMENT : c;
    }
    const uint32_t c = uint32_t(b0 & 0x0F) << 12 | uint32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
    return c < 0x800 || (c >= 0xD800 && c <= 0xDFFF) ? UTF8_REPLACEMENT : c;
}

const uint8_t* Bytes(const char* p)
{
    return reinterpret_cast<const uint8_t*>(p);
}

uint32_t LowerAscii(uint32_t c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// Signed 32-bit trimming test: bytes 0x01-0x20 and 0x80-0xFF.
bool Trimmable(char c)
{
    return static_cast<signed char>(c) <= 32;
}

} // namespace

int32_t UTF8_LongSequenceLength(const char* p)
{
    int32_t length;
    Decode(Bytes(p), length);
    return length;
}

uint32_t UTF8_PeekChar(const char* p)
{
    int32_t length;
    return Decode(Bytes(p), length);
}

uint32_t UTF8_DecodeChar(const char*& cursor)
{
    int32_t length;
    const uint32_t c = Decode(Bytes(cursor), length);
    if (c != 0) cursor += length;
    return c;
}

void UTF8_EncodeChar(char*& cursor, uint32_t character)
{
    const uint32_t c = character & 0xFFFF;
    if (c < 0x80) {
        *cursor++ = char(c);
    } else if (c < 0x800) {
        *cursor++ = char(0xC0 | (c >> 6));
        *cursor++ = char(0x80 | (c & 0x3F));
    } else {
        *cursor++ = char(0xE0 | (c >> 12));
        *cursor++ = char(0x80 | ((c >> 6) & 0x3F));
        *cursor++ = char(0x80 | (c & 0x3F));
    }
}

int32_t UTF8_CharSize(uint32_t character)
{
    const uint32_t c = character & 0xFFFF;
    return c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
}

size_t UTF8_AsciiPrefix(const char* text, size_t bytes)
{
    size_t i = 0;
#if defined(__SSE2__)
    // Thirty-two bytes at a time while none has its top bit set (a byte's
    // top bit is its bit in the mask),
    for (; i + 32 <= bytes; i += 32) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + 16));
        if (_mm_movemask_epi8(_mm_or_si128(first, second)) != 0) break;
    }
#endif
    // then eight at a time.
    constexpr uint64_t kTopBits = 0x8080808080808080u;
    for (; i + 8 <= bytes; i += 8) {
        uint64_t word;
        std::memcpy(&word, text + i, 8);
        if ((word & kTopBits) != 0) break;
    }
    while (i < bytes && static_cast<unsigned char>(text[i]) < 0x80) ++i;
    return i;
}

int32_t UTF8_Length(const char* text)
{
    // Each byte of the leading ASCII run is a character of its own.
    const size_t ascii = UTF8_AsciiPrefix(text, std::strlen(text));
    auto count = static_cast<int32_t>(ascii);
    for (const char* p = text + ascii; *p != 0; p += UTF8_SequenceLength(p)) ++count;
    return count;
}

const char* UTF8_Skip(const char* text, int64_t n)
{
    if (n <= 0) return text;
    // A long skip measures its leading ASCII run in blocks first; a short
    // one steps character by character at once.
    if (n > kShortSkip) {
        const size_t ascii = UTF8_AsciiPrefix(text, strnlen(text, static_cast<size_t>(n)));
        text += ascii;
        n -= static_cast<int64_t>(ascii);
    }
    for (; n > 0 && *text != 0; --n) text += UTF8_SequenceLength(text);
    return text;
}

int32_t UTF8_CompareNoCase(const char* a, const char* b)
{
    while (*a != 0 && *b != 0) {
        const char* startA = a;
        const char* startB = b;
        if (LowerAscii(UTF8_DecodeChar(a)) != LowerAscii(UTF8_DecodeChar(b))) {
            a = startA;
            b = startB;
            break;
        }
    }
    return int32_t(UTF8_PeekChar(a)) - int32_t(UTF8_PeekChar(b));
}

int32_t UTF8_CompareN(const char* a, const char* b, int32_t n)
{
    if (*a != 0) {
        while (*b != 0 && n > 0) {
            const char* startA = a;
            const char* startB = b;
            if (UTF8_DecodeChar(a) != UTF8_DecodeChar(b)) {
                a = startA;
                b = startB;
                break;
            }
            --n;
            if (*a == 0) break;
        }
    }
    if (n == 0) return 0;
    return int32_t(UTF8_PeekChar(a)) - int32_t(UTF8_PeekChar(b));
}

const char* UTF8_Find(const char* text, const char* sought)
{
    const int32_t count = UTF8_Length(text);
    const int32_t m = UTF8_Length(sought);
    const char* p = text;
    for (int32_t i = 0; i < count; ++i, p += UTF8_SequenceLength(p))
        if (UTF8_CompareN(p, sought, m) == 0) return p;
    return nullptr;
}

void StringAssignTrimmed(char*& slot, const char* text)
{
    if (slot != nullptr) MemoryManager::Free(slot);
    slot = nullptr;
    if (text == nullptr) return;
    const char* first = text;
    while (*first != 0 && Trimmable(*first)) ++first;
    const char* end = first;
    for (const char* p = first; *p != 0; ++p)
        if (!Trimmable(*p)) end = p + 1;
    slot = StringDuplicate(std::string(first, end).c_str());
}

int32_t Text_HashToNewline(char* text)
{
    char* out = text;
    for (const char* in = text; *in != 0; ++in) {
        if (*in != '#') {
            *out++ = *in;
        } else if (out > text && out[-1] == '\\') {
            out[-1] = '#';
        } else {
            *out++ = '\r';
        }
    }
    *out = 0;
    return UTF8_Length(text);
}
