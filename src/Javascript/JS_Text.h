// Text utilities of the object runtime: a UTF-8 code-point reader, a UTF-16
// view of a string (the String built-ins count in UTF-16 units), a growable
// text buffer, a fixed 32 KB text builder, digits in a radix, a positional
// match, and small tests.
#pragma once

#include "Code/RValue.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Reads code points from UTF-8 text; a sequence cut short by the end of the
// text ends the reading (the end is never passed).
// Appends a code point as UTF-8 (nothing above U+10FFFF).
void JS_AppendUtf8(std::string& out, uint32_t codePoint);

struct Utf8Reader {
    const char* start = nullptr;
    const char* current = nullptr;
    size_t length = 0;

    void Init(const char* text);
    // The next code point, or 0 at the end.
    uint32_t Next();
};

class C_UTF16String final : public ValueOwnedObject {
public:
    explicit C_UTF16String(const char* utf8);
    ~C_UTF16String() override;
    C_UTF16String(const C_UTF16String&) = delete;
    C_UTF16String& operator=(const C_UTF16String&) = delete;

    // The first index at or after start where the needle's units match; -1
    // when there is none (an empty needle gives min(start, length)).
    int32_t IndexOf(const C_UTF16String& needle, int32_t start) const;
    // The number of units of a UTF-8 text, without making them.
    static int32_t CountUnits(const char* utf8);
    // Units start .. start + count - 1 as a UTF-8 string value.
    void ToUtf8Value(RValue& result, int32_t start, int32_t count) const;

    const uint16_t* units = nullptr;
    int32_t count = 0;
};

// The UTF-16 unit at `index` of a string value's text; 0 past the text.
uint16_t JS_StringCharCodeAt(const RValue& string, int32_t index);

// A growable NUL-terminated text.
struct TextBuffer {
    char* data = nullptr;
    size_t size = 0;
    size_t used = 0;

    char* Reserve(size_t n);
    void Append(const char* text);
    void Release();
};

// A text of at most TEXT_BUILDER_SIZE bytes (its NUL included); appends that
// would pass the end are cut there.
constexpr size_t TEXT_BUILDER_SIZE = 32768;
struct TextBuilder {
    char* block = nullptr;
    size_t used = 0;

    void Init();
    // Bytes copied, the NUL included (0 when nothing more fits).
    size_t Append(const char* text);
    size_t AppendChar(char c);
    void Release();
};

int JS_DigitValue(char c, int radix);
bool JS_IsDigitInRadix(char c, int radix);

// Where a match of `pattern` at `position` of `text` ends.
struct JSMatch {
    int32_t end;
    int32_t reserved;
};
// A new record owned by the caller, or null when the bytes differ or the
// text is too short.
JSMatch* JS_MatchAt(const char* text, int32_t position, const char* pattern);

bool JS_IsExposedBuiltinVariable(const char* name);
bool Real_SignBitClear(double value);
