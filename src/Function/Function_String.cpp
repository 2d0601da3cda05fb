// String built-ins: texts are UTF-8, and every position, length and count is
// in characters (1 to 3 bytes, decoded as 16-bit codes) unless the name says
// bytes; positions start at 1. A missing or wrongly typed text argument is
// the empty text.
#include "Base/Error.h"
#include "Code/Code_Function.h"
#include "Code/Code_TextNumber.h"
#include "Code/Code_UTF8.h"
#include "Function/Function_Locale.h"
#include "Function/Function_Math.h"
#include "Function/Function_MathGroup.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <string>

namespace {

const char* const kStringSource = "Files/Function/Function_String";

// The longest text a built-in builds (repeat counts and format widths that
// would need more are refused or held to it).
constexpr size_t kMaxBuiltText = size_t{1} << 28;

// ---------------------------------------------------------------------------
// Arguments and results.

const char* TextArg(RValue* args, int i)
{
    const char* text = GetArgString(args, i);
    return text != nullptr ? text : "";
}

// The result becomes a new string holding a memory-manager block it takes over.
void SetResultBlock(RValue& result, char* block)
{
    ValueFree(result);
    result.kind = VALUE_STRING;
    result.pString = StringRecordTake(block);
}

char* NewBlock(size_t length) { return static_cast<char*>(MemoryManager::Alloc(length + 1, kStringSource, __LINE__, false)); }

// The result becomes a new string that takes over a record.
void SetResultRecord(RValue& result, StringRecord* record)
{
    ValueFree(result);
    result.kind = VALUE_STRING;
    result.pString = record;
}

void SetResultBytes(RValue& result, const char* bytes, size_t length)
{
    // The text ends at its first zero, as a text block's does.
    SetResultRecord(result, StringRecordFromBytes(bytes, static_cast<int32_t>(strnlen(bytes, length))));
}

void SetResultText(RValue& result, const std::string& text) { SetResultBytes(result, text.data(), text.size()); }

// Byte offset of the first occurrence of `sought` at a character start of
// `text`, or -1. An empty sought text matches the first character of a
// non-empty text.
int64_t FindFrom(const char* text, const char* sought, size_t soughtLength)
{
    const size_t textLength = std::strlen(text);
    const char* p = text;
    if (soughtLength > 0) {
        // Every match is a byte match, and one after an ASCII run starts a
        // character: a byte search answers unless a longer character lies
        // before its match, and the walk goes on from the first one.
        const void* hit = memmem(text, textLength, sought, soughtLength);
        if (hit == nullptr) return -1;
        const auto at = static_cast<size_t>(static_cast<const char*>(hit) - text);
        const size_t ascii = UTF8_AsciiPrefix(text, at);
        if (ascii == at) return static_cast<int64_t>(at);
        p = text + ascii;
    }
    for (; *p != '\0'; p += UTF8_SequenceLength(p)) {
        const size_t left = textLength - static_cast<size_t>(p - text);
        if (left >= soughtLength && std::memcmp(p, sought, soughtLength) == 0) return p - text;
    }
    return -1;
}

} // namespace

char* Math_ValueToNewText(RValue& value)
{
    ValueTextBuffer text;
    ValueTextBuffer_Init(text, 32);
    ValueToText(value, text);
    char* block = NewBlock(text.length);
    std::memcpy(block, text.text, text.length + 1);
    ValueTextBuffer_Free(text);
    return block;
}

BUILTIN_ROUTINE(F_String)
{
    if (ValueKind(args[0]) == VALUE_REAL) {
        // The common case, written into one string record.
        // A number's text holds no zero byte: its length is known.
        char number[TEXT_REAL_MAX];
        const size_t length = Text_FromReal(args[0].val, number);
        SetResultRecord(result, StringRecordFromBytes(number, static_cast<int32_t>(length)));
        return;
    }
    ValueTextBuffer text;
    ValueTextBuffer_Init(text, 32);
    ValueToText(args[0], text);
    SetResultBlock(result, text.text);
}

BUILTIN_ROUTINE(F_StringFormat)
{
    if (ValueKind(args[0]) == VALUE_STRING) {
        ValueCopy(result, args[0]);
        return;
    }
    const double x = GetArgReal(args, 0);
    const int64_t total = GetArgInt32(args, 1), decimals = GetArgInt32(args, 2);
    // Field width is total plus decimals (negative: left-aligned). Widths and
    // decimals beyond what any text needs are held to sane bounds.
    constexpr int64_t kMaxWidth = 1024, kMaxDecimals = 340;
    const int width = static_cast<int>(std::clamp(total + decimals, -kMaxWidth, kMaxWidth));
    const int precision = static_cast<int>(std::clamp<int64_t>(decimals, 0, kMaxDecimals));
    const int length = std::snprintf(nullptr, 0, "%*.*f", width, precision, x);
    char* block = NewBlock(length > 0 ? static_cast<size_t>(length) : 0);
    std::snprintf(block, static_cast<size_t>(length > 0 ? length : 0) + 1, "%*.*f", width, precision, x);
    SetResultBlock(result, block);
}

BUILTIN_ROUTINE(F_Chr)
{
    const int32_t code = GetArgInt32(args, 0);
    char bytes[3];
    int n;
    if (code <= 127) {
        bytes[0] = static_cast<char>(code & 0x7F);
        n = 1;
    } else if (code <= 0x7FF) {
        bytes[0] = static_cast<char>(0xC0 | ((code >> 6) & 0x1F));
        bytes[1] = static_cast<char>(0x80 | (code & 0x3F));
        n = 2;
    } else {
        bytes[0] = static_cast<char>(0xE0 | ((code >> 12) & 0x0F));
        bytes[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | (code & 0x3F));
        n = 3;
    }
    SetResultBytes(result, bytes, bytes[0] == '\0' ? 0 : static_cast<size_t>(n));
}

BUILTIN_ROUTINE(F_AnsiChar)
{
    const char byte = static_cast<char>(GetArgInt32(args, 0) & 0xFF);
    SetResultBytes(result, &byte, byte == '\0' ? 0 : 1);
}

BUILTIN_ROUTINE(F_Ord)
{
    const char* text = TextArg(args, 0);
    ValueMakeReal(result, UTF8_DecodeChar(text));
}

BUILTIN_ROUTINE(F_StringLength) { ValueMakeReal(result, static_cast<double>(UTF8_Length(TextArg(args, 0)))); }

BUILTIN_ROUTINE(F_StringByteLength) { ValueMakeReal(result, static_cast<double>(std::strlen(TextArg(args, 0)))); }

BUILTIN_ROUTINE(F_StringPos)
{
    const char* sought = TextArg(args, 0);
    const char* text = TextArg(args, 1);
    double position = 0;
    if (*sought != '\0' && *text != '\0') {
        const int64_t at = FindFrom(text, sought, std::strlen(sought));
        if (at >= 0) {
            const size_t ascii = UTF8_AsciiPrefix(text, static_cast<size_t>(at));
            position = 1 + static_cast<double>(ascii);
            for (const char* p = text + ascii; p < text + at; p += UTF8_SequenceLength(p)) ++position;
        }
    }
    ValueMakeReal(result, position);
}

BUILTIN_ROUTINE(F_StringCopy)
{
    const char* text = TextArg(args, 0);
    const int32_t index = GetArgInt32(args, 1), count = GetArgInt32(args, 2);
    const char* start = UTF8_Skip(text, index < 1 ? 0 : static_cast<int64_t>(index) - 1);
    const char* end = UTF8_Skip(start, count < 0 ? 0 : count);
    SetResultBytes(result, start, static_cast<size_t>(end - start));
}

BUILTIN_ROUTINE(F_StringCharAt)
{
    const int32_t index = GetArgInt32(args, 1);
    const char* at = UTF8_Skip(TextArg(args, 0), index < 1 ? 0 : static_cast<int64_t>(index) - 1);
    SetResultBytes(result, at, static_cast<size_t>(*at != '\0' ? UTF8_SequenceLength(at) : 0));
}

BUILTIN_ROUTINE(F_StringOrdAt)
{
    const int32_t index = GetArgInt32(args, 1);
    const char* at = UTF8_Skip(TextArg(args, 0), index < 1 ? 0 : static_cast<int64_t>(index) - 1);
    ValueMakeReal(result, *at != '\0' ? static_cast<double>(UTF8_DecodeChar(at)) : -1.0);
}

BUILTIN_ROUTINE(F_StringByteAt)
{
    const char* text = TextArg(args, 0);
    if (*text == '\0') {
        ValueMakeReal(result, 0.0);
        return;
    }
    // Positions past the end read the last byte: the text is measured only
    // as far as the position.
    const int64_t wanted = std::max<int64_t>(GetArgInt32(args, 1), 1);
    const auto reached = static_cast<int64_t>(strnlen(text, static_cast<size_t>(wanted)));
    ValueMakeReal(result, static_cast<signed char>(text[std::min(wanted, reached) - 1]));
}

BUILTIN_ROUTINE(F_StringSetByteAt)
{
    const char* text = TextArg(args, 0);
    const size_t length = std::strlen(text);
    const int32_t index = GetArgInt32(args, 1);
    const int32_t byte = GetArgInt32(args, 2);
    char* copy = NewBlock(length);
    std::memcpy(copy, text, length + 1);
    if (index < 1 || static_cast<size_t>(index) > length) {
        Error_ReportRuntime("string_set_byte_at : index beyond end of string", false);
    } else {
        copy[index - 1] = static_cast<char>(byte & 0xFF);
    }
    SetResultBlock(result, copy);
}

BUILTIN_ROUTINE(F_StringDelete)
{
    const char* text = TextArg(args, 0);
    const int64_t n = UTF8_Length(text);
    const int64_t b = static_cast<int64_t>(GetArgInt32(args, 1)) - 1;
    int64_t count = GetArgInt32(args, 2);
    if (b < 0 || b >= n || count <= 0) {
        SetResultBytes(result, text, std::strlen(text));
        return;
    }
    count = std::min(count, n - b);
    const char* cutStart = UTF8_Skip(text, b);
    const char* cutEnd = UTF8_Skip(cutStart, count);
    std::string out(text, cutStart);
    out += cutEnd;
    SetResultText(result, out);
}

BUILTIN_ROUTINE(F_StringInsert)
{
    const char* inserted = TextArg(args, 0);
    const char* text = TextArg(args, 1);
    const int64_t index = static_cast<int64_t>(GetArgInt32(args, 2)) - 1;
    const char* at = UTF8_Skip(text, index < 0 ? 0 : index);
    std::string out(text, at);
    out += inserted;
    out += at;
    SetResultText(result, out);
}

namespace {

// Each character mapped under the user's locale, encoded into a block of exactly its size.
template <bool Upper>
void MapCase(RValue& result, const char* text)
{
    const locale_t locale = Function_UserLocale();
    auto map = [locale](uint32_t c) -> uint32_t {
        const wint_t w = static_cast<wint_t>(c);
        if (Upper) return iswlower_l(w, locale) ? static_cast<uint32_t>(towupper_l(w, locale)) : c;
        return iswupper_l(w, locale) ? static_cast<uint32_t>(towlower_l(w, locale)) : c;
    };
    size_t size = 0;
    for (const char* p = text; *p != '\0';) size += static_cast<size_t>(UTF8_CharSize(map(UTF8_DecodeChar(p))));
    char* block = NewBlock(size);
    char* out = block;
    for (const char* p = text; *p != '\0';) UTF8_EncodeChar(out, map(UTF8_DecodeChar(p)));
    *out = '\0';
    SetResultBlock(result, block);
}

} // namespace

BUILTIN_ROUTINE(F_StringLower) { MapCase<false>(result, TextArg(args, 0)); }
BUILTIN_ROUTINE(F_StringUpper) { MapCase<true>(result, TextArg(args, 0)); }

BUILTIN_ROUTINE(F_StringRepeat)
{
    const char* text = TextArg(args, 0);
    const int32_t count = GetArgInt32(args, 1);
    const size_t length = std::strlen(text);
    if (count <= 0 || length == 0) {
        SetResultBytes(result, "", 0);
        return;
    }
    if (length > kMaxBuiltText / static_cast<size_t>(count)) {
        Error_ReportRuntime("string_repeat :: the result would be too long", false);
        SetResultBytes(result, "", 0);
        return;
    }
    char* block = NewBlock(length * static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) std::memcpy(block + length * static_cast<size_t>(i), text, length);
    block[length * static_cast<size_t>(count)] = '\0';
    SetResultBlock(result, block);
}

namespace {

template <bool Letters, bool Digits>
BUILTIN_ROUTINE(F_StringKeep)
{
    std::string out;
    for (const char* p = TextArg(args, 0); *p != '\0'; ++p) {
        const char c = *p;
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool digit = c >= '0' && c <= '9';
        if ((Letters && letter) || (Digits && digit)) out += c;
    }
    SetResultText(result, out);
}

} // namespace

BUILTIN_ROUTINE(F_StringLetters) { F_StringKeep<true, false>(result, nullptr, nullptr, argc, args); }
BUILTIN_ROUTINE(F_StringDigits) { F_StringKeep<false, true>(result, nullptr, nullptr, argc, args); }
BUILTIN_ROUTINE(F_StringLettersDigits) { F_StringKeep<true, true>(result, nullptr, nullptr, argc, args); }

namespace {

// The first (or every, left to right without overlaps) occurrence replaced.
void Replace(RValue& result, RValue* args, bool all)
{
    const char* rest = TextArg(args, 0);
    const char* sought = TextArg(args, 1);
    const char* replacement = TextArg(args, 2);
    const size_t soughtLength = std::strlen(sought);
    std::string out;
    while (*rest != '\0' && soughtLength > 0) {
        const int64_t at = FindFrom(rest, sought, soughtLength);
        if (at < 0) break;
        out.append(rest, static_cast<size_t>(at));
        out += replacement;
        rest += at + static_cast<int64_t>(soughtLength);
        if (!all) break;
    }
    out += rest;
    SetResultText(result, out);
}

} // namespace

BUILTIN_ROUTINE(F_StringReplace) { Replace(result, args, false); }
BUILTIN_ROUTINE(F_StringReplaceAll) { Replace(result, args, true); }

BUILTIN_ROUTINE(F_StringCount)
{
    const char* sought = TextArg(args, 0);
    const char* text = TextArg(args, 1);
    const size_t soughtLength = std::strlen(sought);
    double count = 0;
    for (const char* start = text; *start != '\0';) {
        const int64_t at = FindFrom(start, sought, soughtLength);
        if (at < 0) break;
        ++count;
        start += at;
        start += UTF8_SequenceLength(start);
    }
    ValueMakeReal(result, count);
}
