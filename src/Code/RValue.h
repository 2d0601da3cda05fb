// The one value type of the script world, with its counted strings and
// two-dimensional arrays, and the small inline helpers that every module uses
// to make, copy, release and convert values.
#pragma once

#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

struct StringRecord;
struct ArrayRecord;
struct RValue;
class KWObjectBase;
class ISerialStream;

// Kinds (the low 24 bits of the kind word).
enum : uint32_t {
    VALUE_REAL = 0,
    VALUE_STRING = 1,
    VALUE_ARRAY = 2,
    VALUE_PTR = 3,
    VALUE_VEC3 = 4,
    VALUE_UNDEFINED = 5,
    VALUE_OBJECT = 6,
    VALUE_INT32 = 7,
    VALUE_VEC4 = 8,
    VALUE_MATRIX = 9,
    VALUE_INT64 = 10,
    VALUE_ACCESSOR = 11,
    VALUE_NULL = 12,
    VALUE_BOOL = 13,
    VALUE_ITERATOR = 14,
    VALUE_UNSET = 0x00FFFFFF,
};

// The low 24 bits hold the kind; data structures may mark the top byte.
constexpr uint32_t VALUE_KIND_MASK = 0x00FFFFFF;
constexpr uint32_t VALUE_MARK_MAP = 0x80000000u;  // a stored value naming a nested ds_map
constexpr uint32_t VALUE_MARK_LIST = 0x40000000u; // a stored value naming a nested ds_list

// Flags word.
enum : uint32_t {
    VALUE_FLAG_ENUMERABLE = 1,
    VALUE_FLAG_CONFIGURABLE = 2,
    VALUE_FLAG_WRITABLE = 4,
    VALUE_FLAG_OWNED = 8, // a pointer value owns (and deletes) the object it points to
};

// Base of every object a pointer value may own (deleted through its virtual
// destructor when the owning value is released).
class ValueOwnedObject {
public:
    virtual ~ValueOwnedObject() = default;
};

struct RValue {
    union {
        double val;            // real, bool
        int64_t v64;           // int64
        int32_t v32;           // int32, iterator
        void* ptr;             // pointer
        StringRecord* pString; // string
        ArrayRecord* pArray;   // array
        KWObjectBase* pObj;    // object
    };
    uint32_t flags;
    uint32_t kind;
};
static_assert(sizeof(RValue) == 16, "RValue must stay 16 bytes");
static_assert(offsetof(RValue, flags) == 8 && offsetof(RValue, kind) == 12, "RValue field order");

// Counted string: text in a memory-manager block, may be null.
struct StringRecord {
    char* text;
    int32_t refCount;
    int32_t length;
    int32_t capacity; // bytes of the text's block (at least length + 1 while there is text)
};

struct ArrayRow {
    int32_t length;
    int32_t capacity; // elements the block holds; rows grow by doubling it
    RValue* elements; // null when capacity is 0
};

// The elements of row 0 that fit in the array record's own block.
constexpr int32_t ARRAY_INLINE_ELEMENTS = 4;

// Two-dimensional value array shared by reference between values; the owner
// value may write in place, any other holder copies before writing while shared.
// A one-row table is the record's own `firstRow` (unless its row is longer
// than a row's stride, which only a reader makes), and a short row 0 keeps
// its elements in `firstElements`, so that a small array is a single block. A
// record without rows points `rows` at its empty `firstRow`. Every full row
// (a row's stride of elements) lies in the record's `span`, row r at
// `span + r * ARRAY_ROW_STRIDE`, so the rows of a big array lie side by side.
// Any table other than the record's own keeps in `firstRow` a view of the
// elements from row 0 on that lie side by side: row 0 (up to a row's
// stride), or, when row 0 lies in the span, every full row from row 0 on
// that does too and the row after them when it is there as well. The view is
// renewed as those rows or the table change (shorter after a fast store past
// its end): an index below `firstRow.length` is the element at
// `firstRow.elements + index`.
struct ArrayRecord {
    int32_t refCount;
    int32_t rowCapacity; // rows the row table holds; it grows by doubling
    ArrayRow* rows;
    RValue* owner;
    int32_t visitStamp;
    int32_t rowCount;
    ArrayRow firstRow;
    RValue* span;     // null until a row is full
    int32_t spanRows; // rows the span has room for
    RValue firstElements[ARRAY_INLINE_ELEMENTS];
};

// Element index: row * 32000 + column; ARRAY_INDEX_NONE addresses the whole value.
constexpr int32_t ARRAY_ROW_STRIDE = 32000;
constexpr int32_t ARRAY_INDEX_NONE = INT32_MIN;

// The program-wide record of the last failed array or target access; readers
// report the failure and clear the flags.
struct ArrayIndexErrorRecord {
    uint8_t indexFlag;
    uint8_t noInstanceFlag;
    int32_t row;
    int32_t column;
    int32_t rowCount;
    int32_t rowLength; // -1 when the row does not exist
};
extern ArrayIndexErrorRecord ArrayIndexError;

// ---------------------------------------------------------------------------
// Kind tests and plain makers (the target holds nothing that needs release).

inline uint32_t ValueKind(const RValue& v) { return v.kind & VALUE_KIND_MASK; }
// Kinds 1 to 4 (string, array, pointer, vec3) need a release before overwrite.
inline bool ValueNeedsRelease(uint32_t kindWord) { return ((kindWord - 1) & 0xFFFFFCu) == 0; }
inline bool ValueIsNumber(const RValue& v)
{
    const uint32_t k = ValueKind(v);
    return k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL;
}

inline void ValueMakeUndefined(RValue& v) { v.v64 = 0; v.flags = 0; v.kind = VALUE_UNDEFINED; }
inline void ValueMakeReal(RValue& v, double d) { v.val = d; v.flags = 0; v.kind = VALUE_REAL; }
inline void ValueMakeBool(RValue& v, bool b) { v.val = b ? 1.0 : 0.0; v.flags = 0; v.kind = VALUE_BOOL; }
inline void ValueMakeInt32(RValue& v, int32_t i) { v.v64 = 0; v.v32 = i; v.flags = 0; v.kind = VALUE_INT32; }
inline void ValueMakeInt64(RValue& v, int64_t i) { v.v64 = i; v.flags = 0; v.kind = VALUE_INT64; }
inline void ValueMakePointer(RValue& v, void* p) { v.v64 = 0; v.ptr = p; v.flags = 0; v.kind = VALUE_PTR; }
inline void ValueMakeObjectPointer(RValue& v, KWObjectBase* o) { v.v64 = 0; v.pObj = o; v.flags = 0; v.kind = VALUE_OBJECT; }

// ---------------------------------------------------------------------------
// Copy and release.

// Out-of-line halves of release: strings, arrays, owned pointers.
void ValueReleaseSlow(RValue& v);

// Drops what the value holds; the kind stays (callers reset kept slots).
inline void ValueRelease(RValue& v)
{
    if (ValueNeedsRelease(v.kind)) ValueReleaseSlow(v);
}

// Release and reset the slot to undefined.
inline void ValueFree(RValue& v)
{
    ValueRelease(v);
    ValueMakeUndefined(v);
}

// Copy into a target that holds nothing: strings and arrays gain a reference,
// an ownerless array gets the target as owner.
inline void ValueCopy(RValue& dst, const RValue& src)
{
    dst = src;
    switch (ValueKind(src)) {
    case VALUE_STRING:
        if (src.pString) ++src.pString->refCount;
        break;
    case VALUE_ARRAY:
        if (src.pArray) {
            ++src.pArray->refCount;
            if (src.pArray->owner == nullptr) src.pArray->owner = &dst;
        }
        break;
    default:
        break;
    }
}

void ValueAssignSlow(RValue& dst, const RValue& src);

// Release the target, then copy the source in; nothing when both are one slot.
inline void ValueAssign(RValue& dst, const RValue& src)
{
    if (&dst == &src) return;
    if (!ValueNeedsRelease(dst.kind) && !ValueNeedsRelease(src.kind)) {
        dst = src;
        return;
    }
    ValueAssignSlow(dst, src);
}

// Release, then store a number in place.
inline void ValueSetReal(RValue& v, double d) { ValueRelease(v); ValueMakeReal(v, d); }
inline void ValueSetBool(RValue& v, bool b) { ValueRelease(v); ValueMakeBool(v, b); }
inline void ValueSetInt32(RValue& v, int32_t i) { ValueRelease(v); ValueMakeInt32(v, i); }
inline void ValueSetInt64(RValue& v, int64_t i) { ValueRelease(v); ValueMakeInt64(v, i); }
inline void ValueSetUndefined(RValue& v) { ValueFree(v); }

// ---------------------------------------------------------------------------
// Operators (result in a caller-supplied value; operands unchanged except by
// the in-place and postfix forms). Wrong kinds go to Error_Raise.

void ValueAdd(RValue& result, const RValue& a, const RValue& b);
void ValueAddAssign(RValue& a, const RValue& b);
void ValueSub(RValue& result, const RValue& a, const RValue& b);
void ValueMul(RValue& result, const RValue& a, const RValue& b);
void ValueDiv(RValue& result, const RValue& a, const RValue& b);
void ValuePostInc(RValue& result, RValue& v);
void ValuePostDec(RValue& result, RValue& v);
void ValueAddInt(RValue& result, const RValue& v, int32_t n);
void ValueAddReal(RValue& result, const RValue& v, double x);
void ValueAddFloat(RValue& result, const RValue& v, float x);
void ValueSubInt(RValue& result, const RValue& v, int32_t n);
void ValueMulInt(RValue& result, const RValue& v, int32_t n);
void ValueSubReal(RValue& result, const RValue& v, double x);
void ValueDivReal(RValue& result, const RValue& v, double x);
void IntAddValue(RValue& result, int32_t n, const RValue& v);
void RealAddValue(RValue& result, double x, const RValue& v);
void IntSubValue(RValue& result, int32_t n, const RValue& v);
void IntMulValue(RValue& result, int32_t n, const RValue& v);
// The tolerance of real comparisons in game code: two reals whose difference
// is at most this in magnitude compare equal (math_set_epsilon changes it).
extern double MathEpsilon;

// Raises "invalid type for %s lhs=%s (type=%d), rhs=%s (type=%d)".
void ValueTypeError(const char* op, const RValue& left, const RValue& right);

// ---------------------------------------------------------------------------
// Conversions. An array converts its element (0, 0), which is created when
// absent, so these take the value by non-const reference.

double ValueToReal(RValue& v);
int32_t ValueToInt32(RValue& v);
int64_t ValueToInt64(RValue& v);
intptr_t ValueToPointer(RValue& v);
uint32_t ValueToHash(RValue& v);
int32_t FilePosToInt(int64_t pos);

// Real-to-integer rules shared with the getters: truncation toward zero, NaN
// and out-of-range values give the smallest integer. The processor's own
// truncating conversion follows the same rules.
inline int32_t RealToInt32(double d)
{
#if defined(__SSE2__)
    return _mm_cvttsd_si32(_mm_set_sd(d));
#else
    if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(d);
#endif
}
inline int64_t RealToInt64(double d)
{
#if defined(__SSE2__) && defined(__x86_64__)
    return _mm_cvttsd_si64(_mm_set_sd(d));
#else
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return INT64_MIN;
    return static_cast<int64_t>(d);
#endif
}

// Growing text for value-to-text: memory-manager block, always terminated.
struct ValueTextBuffer {
    char* text = nullptr;
    size_t length = 0;
    size_t capacity = 0;
};
void ValueTextBuffer_Init(ValueTextBuffer& t, size_t capacity);
void ValueTextBuffer_Append(ValueTextBuffer& t, const char* piece, size_t length);
void ValueTextBuffer_Free(ValueTextBuffer& t);

// Appends the value's text.
void ValueToText(RValue& v, ValueTextBuffer& text);
// Appends the value's text to a builder, growing it by half again each time.
void ValueAppendText(ValueTextBuffer& builder, RValue& v);

// Seam for script objects: appends the object's text (its callable "toString"
// result) when the object has not been visited in this conversion. The object
// runtime installs it; without it objects print nothing.
using ValueObjectTextHook = void (*)(KWObjectBase* object, ValueTextBuffer& text, int32_t startStamp,
                                     int32_t stamp);
extern ValueObjectTextHook g_valueObjectTextHook;

// ---------------------------------------------------------------------------
// Strings.

char* StringDuplicate(const char* text);
StringRecord* StringRecordFromText(const char* text);
// A record of `length` bytes whose text the caller fills (until then its
// first and its last byte are zero).
StringRecord* StringRecordAlloc(int32_t length);
// A record holding a copy of `length` bytes.
StringRecord* StringRecordFromBytes(const char* bytes, int32_t length);
// A new record (count 1) that takes over a memory-manager text (may be null).
StringRecord* StringRecordTake(char* text);
// Frees a record whose last reference was dropped, with its text.
void StringRecordFree(StringRecord* record);
inline void StringRecordDrop(StringRecord* record)
{
    if (--record->refCount <= 0) StringRecordFree(record);
}
// Appends `length` bytes to a record that no one else holds, growing its
// block geometrically; false (the record unchanged) when the result would
// be too long.
bool StringRecordAppend(StringRecord* record, const char* text, int32_t length);
StringRecord* StringRecordRelease(StringRecord* record);
void StringRecordDelete(StringRecord* record);
char* StringConcat(const char* a, const char* b);
size_t StringLengthBounded(const char* text, size_t max);
const char* ValueStringText(const RValue& v);
bool ValueSetString(RValue& v, const char* text);
bool ValueMakeString(RValue& v, const char* text);
void ValueSetStringRecord(RValue& v, const StringRecord* record);

// ---------------------------------------------------------------------------
// Arrays.

ArrayRecord* ArrayCreate(RValue* owner);
ArrayRecord* ArrayCopy(const ArrayRecord* record, RValue* newOwner);
// Readers that know the sizes up front: an empty table of rowCount rows, and
// row `row` given length elements (all bits zero: real 0) to be filled.
void ArraySetRowCount(ArrayRecord* record, int32_t rowCount);
ArrayRow& ArrayRowAllocate(ArrayRecord* record, int32_t row, int32_t length);
bool ArrayGetElement(RValue& target, RValue& source, int32_t index);
void ArraySetElement(RValue& target, const RValue& source, int32_t index);
void ArraySetValue(RValue& target, const RValue& source, int32_t index);
RValue* ArrayElementForWrite(RValue& value, int32_t index);
// The same for a store of a value held apart from the variable (its release
// cannot touch the value): the growth is named in the activity trace, as
// ArraySetElement names it.
RValue* ArrayElementToStore(RValue& variable, int32_t index);
// Frees a record whose last reference was dropped, releasing what every
// element holds.
void ArrayRecordFree(ArrayRecord* record);
// Drops one reference of a record; the last one frees every element.
inline void ArrayRecordDrop(ArrayRecord* record, const RValue* holder)
{
    if (record->owner == holder) record->owner = nullptr;
    if (--record->refCount <= 0) ArrayRecordFree(record);
}

inline int32_t ArrayIndexRow(int32_t index) { return index / ARRAY_ROW_STRIDE; }
inline int32_t ArrayIndexColumn(int32_t index) { return index % ARRAY_ROW_STRIDE; }

// ---------------------------------------------------------------------------
// Binary form (game saves, variable lists, globals).

void ValueSerialise(const RValue& v, ISerialStream* stream);
// False when the data is damaged (short, negative or oversized counts, or
// nesting deeper than VALUE_SERIAL_MAX_DEPTH); the value is then undefined.
bool ValueDeserialise(RValue& v, ISerialStream* stream);
// Object values read since the last call (their objects are not saved, so
// they read as undefined); the count starts again at 0.
int32_t ValueDeserialise_TakeDroppedObjects();
constexpr int VALUE_SERIAL_MAX_DEPTH = 64;
// Whether `count` items of at least `each` bytes fit in what a read can still
// reach (a negative count never does).
bool SerialCountFits(const ISerialStream* stream, int32_t count, int64_t each);

// Value-code allocation helpers (memory manager, tagged with the value code's source).
void* ValueAlloc(size_t size, int line);
void* ValueAllocCleared(size_t size, int line);
void* ValueRealloc(void* block, size_t size, int line);
void ValueMemFree(void* block);
