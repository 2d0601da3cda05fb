// Numeric and hash conversions of RValue, and the text form of a value.
#include "Code/RValue.h"

#include "Base/Error.h"
#include "Platform/Hash.h"
#include "Code/Code_TextNumber.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Until a hook is installed, converting a non-null object adds no text, while a null object is
// still written as "null".
ValueObjectTextHook g_valueObjectTextHook = nullptr;

namespace {

// An array converts through its element (0, 0); an array nested in itself
// would otherwise recurse without end.
constexpr int kMaxArrayConversionDepth = 64;
// Shared by the numeric converters: it counts the array conversions now in progress, so that
// nesting is limited across their recursion.
int s_arrayConversionDepth = 0;

// Element (0, 0) of an array value (created when absent), or null when the
// nesting is too deep to follow.
RValue* FirstElement(RValue& v)
{
    // Outer arrays at depths 0 to 63 are followed. The next one gives null, which the caller turns
    // into 0 without raising an error.
    if (s_arrayConversionDepth >= kMaxArrayConversionDepth) return nullptr;
    return ArrayElementForWrite(v, 0);
}

// Calls `convert`, the same conversion that met the array, on element (0, 0), so arrays within
// arrays unwrap one level per call. An array whose first element is an array starting with the
// int32 5 gives 5 after two levels.
template <class T, class Convert>
T ConvertFirstElement(RValue& v, Convert convert)
{
    RValue* element = FirstElement(v);
    if (element == nullptr) return T(0);
    ++s_arrayConversionDepth;
    const T result = convert(*element);
    --s_arrayConversionDepth;
    return result;
}

// Visit stamps: every entry to ValueToText takes a new stamp; the outermost
// entry's stamp starts the conversion. A record whose stamp lies between the
// start and the current stamp was printed in this conversion.
int32_t s_textStamp = 0;
// Set by the outermost ValueToText call and left alone by nested ones, so it marks the lower end
// of this conversion's stamps.
int32_t s_textStart = 0;
int s_textDepth = 0;

// Unsigned distances from the start test both ends of the range at once. With start 10 and current
// stamp 14, stamp 12 gives 2 <= 4 and counts as visited. Stamp 7 gives a huge distance and does
// not.
bool VisitedInThisConversion(int32_t stamp)
{
    const uint32_t sinceStart = static_cast<uint32_t>(stamp) - static_cast<uint32_t>(s_textStart);
    const uint32_t span = static_cast<uint32_t>(s_textStamp) - static_cast<uint32_t>(s_textStart);
    return sinceStart <= span;
}

void AppendText(ValueTextBuffer& text, const char* piece) { ValueTextBuffer_Append(text, piece, std::strlen(piece)); }

// Text_FromReal fills the local buffer and its result serves as the length, so no strlen is
// needed.
void AppendReal(ValueTextBuffer& text, double d)
{
    char number[TEXT_REAL_MAX];
    ValueTextBuffer_Append(text, number, Text_FromReal(d, number));
}

// Writes rows in braces with a separator after each, the last included. Rows of int32 values 1,2
// and 3,4 come out as "{ { 1,2 }, { 3,4 },  }". A null record gives just the outer braces.
void AppendArray(ValueTextBuffer& text, ArrayRecord* record)
{
    AppendText(text, "{ ");
    // The test stops cycles, but it also holds for an array that appears twice side by side: its
    // second appearance is written as empty braces.
    if (record && !VisitedInThisConversion(record->visitStamp)) {
        // The record must be stamped before its elements are converted, or an array that contains
        // itself would recurse without end.
        record->visitStamp = s_textStamp;
        for (int32_t r = 0; r < record->rowCount; ++r) {
            AppendText(text, "{ ");
            // Re-read the row each time: converting an element may grow this array.
            for (int32_t c = 0; c < record->rows[r].length; ++c) {
                if (c > 0) AppendText(text, ",");
                ValueToText(record->rows[r].elements[c], text);
            }
            AppendText(text, " }, ");
        }
    }
    AppendText(text, " }");
}

} // namespace

// Takes a non-const value because converting an array may create its first element. An int64
// beyond 2^53 in size can lose its low digits here, and kinds without a case, pointers among them,
// raise an error and give 0.
double ValueToReal(RValue& v)
{
    switch (ValueKind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL: return v.val;
    case VALUE_STRING: return Text_ToReal(ValueStringText(v));
    case VALUE_ARRAY: return ConvertFirstElement<double>(v, [](RValue& e) { return ValueToReal(e); });
    case VALUE_UNDEFINED: return 0.0;
    case VALUE_INT32: return v.v32;
    case VALUE_INT64: return static_cast<double>(v.v64);
    case VALUE_UNSET: Error_Raise("REAL argument is unset"); return 0.0;
    default: Error_Raise("REAL argument incorrect type %d", static_cast<int>(ValueKind(v))); return 0.0;
    }
}

// Text is read as a decimal integer up to the first character that does not fit: "12abc" gives 12
// and "abc" gives 0.
int32_t ValueToInt32(RValue& v)
{
    switch (ValueKind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL: return RealToInt32(v.val);
    case VALUE_STRING: {
        const char* text = ValueStringText(v);
        if (text == nullptr) return 0;
        // strtol with a 32-bit long: overflow clamps to the 32-bit limits.
        const long long n = std::strtoll(text, nullptr, 10);
        return n > INT32_MAX ? INT32_MAX : n < INT32_MIN ? INT32_MIN : static_cast<int32_t>(n);
    }
    case VALUE_ARRAY: return ConvertFirstElement<int32_t>(v, [](RValue& e) { return ValueToInt32(e); });
    case VALUE_UNDEFINED: return 0;
    case VALUE_INT32: return v.v32;
    // Keeps the low 32 bits and does not clamp, unlike the string case: 4294967297 becomes 1.
    case VALUE_INT64: return static_cast<int32_t>(v.v64);
    case VALUE_PTR: return static_cast<int32_t>(reinterpret_cast<intptr_t>(v.ptr));
    case VALUE_UNSET: Error_Raise("I32 argument is unset"); return 0;
    default: Error_Raise("I32 argument incorrect type %d", static_cast<int>(ValueKind(v))); return 0;
    }
}

int64_t ValueToInt64(RValue& v)
{
    switch (ValueKind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL: return RealToInt64(v.val);
    case VALUE_STRING: {
        const char* text = ValueStringText(v);
        // Out-of-range text stops at the 64-bit limits, and a fraction is cut off, so "3.9" gives
        // 3.
        return text ? std::strtoll(text, nullptr, 10) : 0;
    }
    case VALUE_ARRAY: return ConvertFirstElement<int64_t>(v, [](RValue& e) { return ValueToInt64(e); });
    case VALUE_UNDEFINED: return 0;
    case VALUE_INT32: return v.v32;
    case VALUE_INT64: return v.v64;
    case VALUE_PTR: return reinterpret_cast<intptr_t>(v.ptr);
    case VALUE_UNSET: Error_Raise("I64 argument is unset"); return 0;
    default: Error_Raise("I64 argument incorrect type %d", static_cast<int>(ValueKind(v))); return 0;
    }
}

// Text is read as hexadecimal here, matching the way ValueToText writes a pointer: "1F" gives 31,
// where the integer conversions would read 1.
intptr_t ValueToPointer(RValue& v)
{
    switch (ValueKind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL: return static_cast<intptr_t>(RealToInt64(v.val));
    case VALUE_STRING: {
        const char* text = ValueStringText(v);
        return text ? static_cast<intptr_t>(std::strtoll(text, nullptr, 16)) : 0;
    }
    case VALUE_ARRAY: return ConvertFirstElement<intptr_t>(v, [](RValue& e) { return ValueToPointer(e); });
    case VALUE_UNDEFINED: return 0;
    case VALUE_INT32: return v.v32;
    case VALUE_INT64: return static_cast<intptr_t>(v.v64);
    case VALUE_PTR: return reinterpret_cast<intptr_t>(v.ptr);
    case VALUE_UNSET: Error_Raise("PTR argument is unset"); return 0;
    default: Error_Raise("PTR argument incorrect type %d", static_cast<int>(ValueKind(v))); return 0;
    }
}

// Strings hash by content, but an array hashes by the address of its row block, so two arrays with
// equal elements normally differ.
uint32_t ValueToHash(RValue& v)
{
    switch (ValueKind(v)) {
    case VALUE_REAL: return static_cast<uint32_t>(RealToInt32(v.val));
    case VALUE_STRING:
        // A missing string record hashes to 0 before its text would be read.
        if (v.pString == nullptr) return 0;
        return CRC32_String(v.pString->text);
    case VALUE_ARRAY: return v.pArray ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(v.pArray->rows)) : 0;
    case VALUE_UNDEFINED: return 0;
    case VALUE_UNSET: Error_Raise("HASH argument is unset"); return static_cast<uint32_t>(v.v64);
    default: return static_cast<uint32_t>(v.v64);
    }
}

// Keeps only the low 32 bits, so a position above INT32_MAX does not survive the conversion.
int32_t FilePosToInt(int64_t pos) { return static_cast<int32_t>(pos); }

// Does not release text that `t` already holds. At least one byte is allocated, because the
// terminator is written even for an empty buffer.
void ValueTextBuffer_Init(ValueTextBuffer& t, size_t capacity)
{
    if (capacity == 0) capacity = 1;
    t.text = static_cast<char*>(ValueAlloc(capacity, __LINE__));
    t.text[0] = '\0';
    t.length = 0;
    t.capacity = capacity;
}

// Keeps the text terminated, with `length` not counting the terminator. `piece` must not point
// into the buffer itself, since growing may move it.
void ValueTextBuffer_Append(ValueTextBuffer& t, const char* piece, size_t length)
{
    if (t.length + length + 1 > t.capacity) {
        const size_t doubled = t.capacity * 2;
        // Doubling serves small pieces and the exact need serves large ones. At capacity 256 and
        // length 250, 10 more characters give 512, while 1000 more give 1252.
        const size_t needed = t.length + length + 2;
        t.capacity = doubled > needed ? doubled : needed;
        t.text = static_cast<char*>(ValueRealloc(t.text, t.capacity, __LINE__));
    }
    std::memcpy(t.text + t.length, piece, length);
    t.length += length;
    t.text[t.length] = '\0';
}

void ValueTextBuffer_Free(ValueTextBuffer& t)
{
    ValueMemFree(t.text);
    // Resets the fields so that the freed pointer is not left behind.
    t = ValueTextBuffer{};
}

// Appends to whatever the buffer already holds and creates the buffer if its text is null. Arrays
// call back into this function for each element, so depth and stamps must stay balanced.
void ValueToText(RValue& v, ValueTextBuffer& text)
{
    if (text.text == nullptr) ValueTextBuffer_Init(text, 256);
    ++s_textStamp;
    // Only the outermost call moves the start. A nested call that did so would forget the arrays
    // already being written.
    if (s_textDepth == 0) s_textStart = s_textStamp;
    ++s_textDepth;
    char number[64];
    switch (ValueKind(v)) {
    case VALUE_REAL: AppendReal(text, v.val); break;
    case VALUE_STRING: {
        const char* s = ValueStringText(v);
        if (s) AppendText(text, s);
        break;
    }
    case VALUE_INT32:
        std::snprintf(number, sizeof number, "%d", v.v32);
        AppendText(text, number);
        break;
    case VALUE_INT64:
        std::snprintf(number, sizeof number, "%" PRId64, v.v64);
        AppendText(text, number);
        break;
    case VALUE_BOOL: AppendText(text, v.val == 0.0 ? "0" : "1"); break;
    case VALUE_PTR:
        // Upper-case hexadecimal, at least 8 digits.
        std::snprintf(number, sizeof number, "%08" PRIXPTR, reinterpret_cast<uintptr_t>(v.ptr));
        AppendText(text, number);
        break;
    case VALUE_UNDEFINED: AppendText(text, "undefined"); break;
    case VALUE_ARRAY: AppendArray(text, v.pArray); break;
    // The object hook receives both ends of the stamp range, the same pair the array check works
    // with.
    case VALUE_OBJECT:
        if (v.pObj == nullptr)
            AppendText(text, "null");
        else if (g_valueObjectTextHook)
            g_valueObjectTextHook(v.pObj, text, s_textStart, s_textStamp);
        break;
    case VALUE_UNSET: Error_Raise("STRING argument is unset"); break;
    default: break;
    }
    // Cases leave by break rather than return so that this line runs. Otherwise a later conversion
    // would count as nested and keep an old start.
    --s_textDepth;
}

// Converts into a temporary buffer first, then copies the finished text to the end of `builder`,
// which may start with zero capacity.
void ValueAppendText(ValueTextBuffer& builder, RValue& v)
{
    ValueTextBuffer piece;
    ValueTextBuffer_Init(piece, 256);
    ValueToText(v, piece);
    // The first test protects the unsigned subtraction in the second from wrapping below zero.
    if (builder.capacity < builder.length + 1 || builder.capacity - builder.length - 1 < piece.length + 1) {
        size_t capacity = (builder.capacity ? builder.capacity : piece.length + 1) * 3 / 2;
        // Used when growth by half is not enough. With capacity 256 and length 200, a piece of 100
        // gives 384, but a piece of 400 needs 601 and gives 901.
        if (capacity < builder.length + piece.length + 1) capacity = (builder.length + piece.length + 1) * 3 / 2;
        builder.text = static_cast<char*>(ValueRealloc(builder.text, capacity, __LINE__));
        builder.capacity = capacity;
    }
    // The extra byte copies the terminator along with the text.
    std::memcpy(builder.text + builder.length, piece.text, piece.length + 1);
    builder.length += piece.length;
    ValueTextBuffer_Free(piece);
}
