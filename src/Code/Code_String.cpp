// Counted strings and the string routines of values.
#include "Code/RValue.h"

#include "Base/Error.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// The length excludes the terminator, which is added here, so the source need not be terminated.
char* CopyText(const char* text, size_t length, int line)
{
    char* copy = static_cast<char*>(ValueAlloc(length + 1, line));
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

int32_t TextLength(const char* text) { return text ? static_cast<int32_t>(std::strlen(text)) : 0; }

// A record of count 1 over a text block (may be null) of `length` bytes; the
// records come from the memory manager's pools, as their texts do.
StringRecord* NewRecord(char* text, int32_t length)
{
    auto* record = static_cast<StringRecord*>(ValueAlloc(sizeof(StringRecord), __LINE__));
    *record = StringRecord{text, 1, length, length + 1};
    return record;
}

// A record of count 1 whose text of `length` bytes (terminated, to be
// filled) follows it in the same block: one allocation instead of two.
StringRecord* NewRecordWithText(int32_t length)
{
    auto* record = static_cast<StringRecord*>(ValueAlloc(sizeof(StringRecord) + static_cast<size_t>(length) + 1, __LINE__));
    char* text = reinterpret_cast<char*>(record + 1);
    text[length] = '\0';
    *record = StringRecord{text, 1, length, length + 1};
    return record;
}

// The address alone tells whether the text shares the record's block; no flag is kept, so a text
// stored inline must start exactly at record + 1.
bool TextInRecord(const StringRecord* record) { return record->text == reinterpret_cast<const char*>(record + 1); }

// An inline text goes when the record's own block is freed; passing it to ValueMemFree would free
// an address inside that block.
void FreeText(StringRecord* record)
{
    if (!TextInRecord(record)) ValueMemFree(record->text);
}

char* DuplicateText(const char* text, size_t length)
{
    if (text == nullptr) return nullptr;
    ActivityTrace_Push("string copy");
    char* copy = CopyText(text, length, __LINE__);
    ActivityTrace_Pop();
    return copy;
}

} // namespace

// The caller owns the copy; null gives null.
char* StringDuplicate(const char* text) { return DuplicateText(text, text ? std::strlen(text) : 0); }

StringRecord* StringRecordFromText(const char* text)
{
    // A null text stays distinct from an empty one: the record has length 0 and no text block.
    if (text == nullptr) return NewRecord(nullptr, 0);
    const int32_t length = TextLength(text);
    ActivityTrace_Push("string copy");
    StringRecord* record = NewRecordWithText(length);
    ActivityTrace_Pop();
    std::memcpy(record->text, text, static_cast<size_t>(length));
    return record;
}

// The length must not be negative. Zero bytes inside are copied and counted, and bytes may be null
// when the length is 0.
StringRecord* StringRecordFromBytes(const char* bytes, int32_t length)
{
    StringRecord* record = NewRecordWithText(length);
    if (length > 0) std::memcpy(record->text, bytes, static_cast<size_t>(length));
    return record;
}

StringRecord* StringRecordAlloc(int32_t length)
{
    // A negative length counts as 0. The record's length is already the requested one, although
    // the text reads as empty until the caller fills it.
    StringRecord* record = NewRecordWithText(length < 0 ? 0 : length);
    record->text[0] = '\0';
    return record;
}

// Takes ownership of the block, which must come from the value allocator because it is later
// resized or freed there.
StringRecord* StringRecordTake(char* text)
{
    return NewRecord(text, TextLength(text));
}

// Changes the record in place, so each holder of it sees the longer text. The appended text must
// not lie in the record's own text, which growing may move. On false the record is unchanged.
bool StringRecordAppend(StringRecord* record, const char* text, int32_t length)
{
    const int32_t had = record->text != nullptr ? record->length : 0;
    // Summed in 64 bits so that the limit can be tested before anything is narrowed to 32.
    const int64_t needed = int64_t{had} + length + 1;
    if (needed > INT32_MAX) return false;
    // A record without text still states capacity 1, so an empty append would pass the capacity
    // test alone and then write its terminator through null.
    if (record->text == nullptr || needed > record->capacity) {
        // Doubling keeps repeated appends cheap: capacity 6 holding 5 bytes, plus 3 more, needs 9
        // and gets 12.
        const int64_t grown = std::min<int64_t>(INT32_MAX, std::max<int64_t>(needed, int64_t{record->capacity} * 2));
        if (record->text != nullptr && TextInRecord(record)) {
            // The text leaves the record's block for one of its own.
            char* moved = static_cast<char*>(ValueAlloc(static_cast<size_t>(grown), __LINE__));
            std::memcpy(moved, record->text, static_cast<size_t>(had));
            record->text = moved;
        } else {
            record->text = static_cast<char*>(ValueRealloc(record->text, static_cast<size_t>(grown), __LINE__));
        }
        record->capacity = static_cast<int32_t>(grown);
    }
    if (length > 0) std::memcpy(record->text + had, text, static_cast<size_t>(length));
    record->length = had + length;
    record->text[record->length] = '\0';
    return true;
}

// Ignores the reference count, so nothing else may still hold the record. The text goes first
// because finding it reads the record.
void StringRecordFree(StringRecord* record)
{
    FreeText(record);
    ValueMemFree(record);
}

StringRecord* StringRecordRelease(StringRecord* record)
{
    if (record) StringRecordDrop(record);
    // The null result lets a caller drop its reference and clear its pointer in one assignment.
    return nullptr;
}

void StringRecordDelete(StringRecord* record)
{
    if (record == nullptr) return;
    if (--record->refCount <= 0) FreeText(record);
    ValueMemFree(record);
}

char* StringConcat(const char* a, const char* b)
{
    // One null side yields a copy of the other, and two nulls yield null; any result is a new
    // block the caller frees.
    if (a == nullptr) return StringDuplicate(b);
    if (b == nullptr) return StringDuplicate(a);
    const size_t la = std::strlen(a), lb = std::strlen(b);
    char* joined = static_cast<char*>(ValueAlloc(la + lb + 1, __LINE__));
    std::memcpy(joined, a, la);
    // The extra byte is b's terminator, which ends the joined text.
    std::memcpy(joined + la, b, lb + 1);
    return joined;
}

size_t StringLengthBounded(const char* text, size_t max)
{
    // At most max bytes are examined, so the text may lack a terminator if that many bytes are
    // readable.
    const void* zero = std::memchr(text, 0, max);
    return zero ? static_cast<size_t>(static_cast<const char*>(zero) - text) : max;
}

const char* ValueStringText(const RValue& v)
{
    if (ValueKind(v) != VALUE_STRING || v.pString == nullptr) return nullptr;
    return v.pString->text;
}

// Overwrites the value without releasing its old content, so use it only on one that owns nothing;
// ValueSetString releases first.
bool ValueMakeString(RValue& v, const char* text)
{
    v.flags = 0;
    v.kind = VALUE_STRING;
    v.pString = StringRecordFromText(text);
    return v.pString != nullptr;
}

bool ValueSetString(RValue& v, const char* text)
{
    // The text may belong to the value's own record: make the new one first.
    StringRecord* record = StringRecordFromText(text);
    ValueFree(v);
    v.kind = VALUE_STRING;
    v.pString = record;
    return record != nullptr;
}

void ValueSetStringRecord(RValue& v, const StringRecord* record)
{
    // Makes a separate record rather than sharing the given one, and does so before the release
    // below, since the given record may be the value's own. The copy ends at the first zero byte.
    StringRecord* copy = StringRecordFromText(record ? record->text : nullptr);
    ValueFree(v);
    v.kind = VALUE_STRING;
    v.pString = copy;
}
