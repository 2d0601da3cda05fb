// UTF-8 text helpers: engine text is zero-terminated UTF-8 whose characters
// are 16-bit codes (sequences of one to three bytes). They step through text
// in place, measure, build, compare and search it by characters. No routine
// reads past the terminating zero: a sequence cut short by it ends there.
// A malformed sequence (a stray continuation byte, a continuation missing, an
// overlong form, a surrogate, a four-byte form) decodes to U+FFFD; its length
// is still taken from its lead byte, but it never swallows the zero or a byte
// that cannot continue it. All but StringAssignTrimmed allocate nothing.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t UTF8_REPLACEMENT = 0xFFFD;

// Bytes of the character starting at p: 1 to 3 (4 for a four-byte form).
// ASCII, the common case, is answered inline.
int32_t UTF8_LongSequenceLength(const char* p);
inline int32_t UTF8_SequenceLength(const char* p)
{
    return static_cast<unsigned char>(*p) < 0x80 ? 1 : UTF8_LongSequenceLength(p);
}
// The character starting at p; nothing moves (0 at the terminating zero).
uint32_t UTF8_PeekChar(const char* p);
// The character at the cursor; the cursor moves past it (not past a zero).
uint32_t UTF8_DecodeChar(const char*& cursor);
// Writes the character (taken modulo 65536) in 1 to 3 bytes; the cursor
// moves past them. Character 0 writes one zero byte.
void UTF8_EncodeChar(char*& cursor, uint32_t character);
// 1, 2 or 3: the bytes UTF8_EncodeChar writes for the character.
int32_t UTF8_CharSize(uint32_t character);
// Characters before the terminating zero.
int32_t UTF8_Length(const char* text);
// The bytes of the leading run of ASCII characters among the first `bytes`
// (which hold no zero).
size_t UTF8_AsciiPrefix(const char* text, size_t bytes);
// The position `n` characters on, or the terminating zero when the text is
// shorter; the text itself for n <= 0.
const char* UTF8_Skip(const char* text, int64_t n);
// 0 when equal with A to Z matched to a to z; else the difference of the
// first two characters (unmapped) that differ, a zero counting as 0.
int32_t UTF8_CompareNoCase(const char* a, const char* b);
// 0 when the first n characters agree (or both texts end together first);
// else the difference of the characters where they part.
int32_t UTF8_CompareN(const char* a, const char* b, int32_t n);
// Where the first occurrence of `sought` begins, or null.
const char* UTF8_Find(const char* text, const char* sought);
// Frees the slot's block, then stores a new copy of the text without leading
// and trailing bytes at or below 0x20 read as signed (which includes every
// byte of 0x80 and above); null text leaves the slot null. The copy is never
// null for a text: all-trimmable text gives an empty one.
void StringAssignTrimmed(char*& slot, const char* text);

// In place: every "#" becomes a carriage return, except a "#" right after a
// backslash, which replaces that backslash. Returns the characters left.
int32_t Text_HashToNewline(char* text);
