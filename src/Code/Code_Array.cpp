// Two-dimensional value arrays: the owner copy-on-write rule, element read and
// write with growth, and the index error record failed accesses leave.
#include "Code/RValue.h"

#include "Base/Error.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>

ArrayIndexErrorRecord ArrayIndexError = {};

namespace {

void SetIndexError(int32_t row, int32_t column, const ArrayRecord* record)
{
    ArrayIndexError.indexFlag = 1;
    ArrayIndexError.row = row;
    ArrayIndexError.column = column;
    ArrayIndexError.rowCount = record ? record->rowCount : 0;
    ArrayIndexError.rowLength = (record && row >= 0 && row < record->rowCount) ? record->rows[row].length : -1;
}

void TakeOwnershipIfNone(RValue& v)
{
    if (ValueKind(v) == VALUE_ARRAY && v.pArray && v.pArray->owner == nullptr) v.pArray->owner = &v;
}

// Owner rule, steps 5 and 6: a writer that is neither the owner nor the only
// holder takes its own copy first; a record without owner gets the writer.
void MakeWritable(RValue& w)
{
    ArrayRecord* record = w.pArray;
    if (record->owner != &w && record->refCount != 1) {
        w.pArray = ArrayCopy(record, &w);
        ArrayRecordDrop(record, &w);
    }
    if (w.pArray->owner == nullptr) w.pArray->owner = &w;
}

// The array the value holds, made writable; a value holding none is
// released and becomes a new empty array.
ArrayRecord* WritableRecord(RValue& value)
{
    if (ValueKind(value) != VALUE_ARRAY || value.pArray == nullptr) {
        ValueFree(value);
        value.kind = VALUE_ARRAY;
        value.pArray = ArrayCreate(&value);
    } else {
        MakeWritable(value);
    }
    return value.pArray;
}

// Blocks of up to this many items grow by doubling, longer ones by an eighth.
constexpr int32_t kSteadyGrowthFrom = 4096;

// The capacity after growing from `capacity` to hold `needed`: a fixed
// share more keeps a run of writes past the end to amortised constant time.
// Short blocks double; a long one grows by an eighth, so that what it keeps
// unused stays within an eighth of what it holds. `limit` is the most the
// indexes can reach.
int32_t GrownCapacity(int32_t capacity, int32_t needed, int32_t limit)
{
    const int64_t grown = capacity < kSteadyGrowthFrom ? std::max<int64_t>(int64_t{capacity} * 2, 4)
                                                       : int64_t{capacity} + capacity / 8;
    return std::max<int32_t>(needed, static_cast<int32_t>(std::min<int64_t>(grown, limit)));
}

// The block grown to `capacity` items, `used` of them kept; the items past
// them are not cleared: callers clear what they add. A block that lies in
// the array record is left where it is and its items copied out. The
// allocation is named in the activity trace when an activity is given.
template <class T>
T* Grown(T* block, int32_t used, int32_t capacity, const void* inRecord, const char* activity)
{
    if (activity != nullptr) ActivityTrace_Push(activity);
    const size_t bytes = sizeof(T) * static_cast<size_t>(capacity);
    T* grown;
    if (block != inRecord) {
        grown = static_cast<T*>(MemoryManager::Grow(block, bytes, __FILE__, __LINE__));
    } else {
        grown = static_cast<T*>(ValueAlloc(bytes, __LINE__));
        std::memcpy(grown, block, sizeof(T) * static_cast<size_t>(used));
    }
    if (activity != nullptr) ActivityTrace_Pop();
    return grown;
}

// Makes the row reach `column`, within its block: the new elements are
// real 0 (all bits zero), a few written one by one.
inline void Lengthen(ArrayRow& r, int32_t column)
{
    const int32_t added = column + 1 - r.length;
    if (added <= ARRAY_INLINE_ELEMENTS) {
        for (RValue* e = r.elements + r.length; e <= r.elements + column; ++e) ValueMakeReal(*e, 0.0);
    } else {
        std::memset(r.elements + r.length, 0, sizeof(RValue) * static_cast<size_t>(added));
    }
    r.length = column + 1;
}

// Whether a row's block is its place in the record's span.
inline bool InSpan(const ArrayRecord* record, int32_t row)
{
    return record->span != nullptr && record->rows[row].elements == record->span + size_t(row) * ARRAY_ROW_STRIDE;
}

// Renews the view of a record whose row 0 lies in its span, from row `from`
// on (every row before it full and in the span): it reaches over each full
// row in the span and the row after them when that lies there too.
void ViewSpanFrom(ArrayRecord* record, int32_t from)
{
    int32_t row = from;
    while (row + 1 < record->rowCount && record->rows[row].length == ARRAY_ROW_STRIDE && InSpan(record, row + 1)) ++row;
    const int32_t viewed = row * ARRAY_ROW_STRIDE + (InSpan(record, row) ? record->rows[row].length : 0);
    record->firstRow = ArrayRow{viewed, viewed, record->span};
}

// Keeps the record's view true after its row 0 or its row table changed:
// a table of its own leaves `firstRow` showing row 0's elements, at most a
// row's stride of them (past that, a reader's long row 0 is reached through
// the table), and more rows when row 0 lies in the span. A one-row table is
// the record's own row already.
void ViewFirstRow(ArrayRecord* record)
{
    if (record->rows == &record->firstRow) return;
    if (record->rowCount <= 0) {
        record->firstRow = ArrayRow{};
        return;
    }
    if (InSpan(record, 0)) {
        ViewSpanFrom(record, 0);
        return;
    }
    const ArrayRow& first = record->rows[0];
    const int32_t viewed = std::min(first.length, ARRAY_ROW_STRIDE);
    record->firstRow = ArrayRow{viewed, viewed, first.elements};
}

// Keeps the view true after row `row` changed (lengthened, or given a new
// block): only a row the view ends in, or one past it, can change it.
void ViewChangedRow(ArrayRecord* record, int32_t row)
{
    if (record->rows == &record->firstRow) return;
    if (record->span != nullptr && record->firstRow.elements == record->span) {
        const int32_t last = record->firstRow.length > 0 ? (record->firstRow.length - 1) / ARRAY_ROW_STRIDE : 0;
        if (row >= last) ViewSpanFrom(record, last);
    } else if (row == 0) {
        ViewFirstRow(record);
    }
}

// The most rows an element index reaches.
constexpr int32_t kRowLimit = INT32_MAX / ARRAY_ROW_STRIDE + 1;

// A row 0 longer than a row's stride (a reader's, or a copy of one) cannot
// be the record's own row, every index below whose length is one of row 0's
// elements: a one-row table moves out of the record before it gets one.
void MakeRowFit(ArrayRecord* record, int32_t row, int32_t length)
{
    if (length <= ARRAY_ROW_STRIDE || row != 0 || record->rows != &record->firstRow) return;
    auto* table = static_cast<ArrayRow*>(ValueAlloc(sizeof(ArrayRow), __LINE__));
    *table = record->firstRow;
    record->rows = table;
    ViewFirstRow(record);
}

// Element blocks of the first capacity too big for a pool cell of the memory
// manager: each is one of its guarded large blocks, which cost several hundred
// instructions to make and as many to free. A small array that outgrows a
// pool cell (a list of 9 to 16 elements) lives and dies in one, so blocks of
// this capacity freed with their array are kept on a list of the thread's and
// handed to the next row that grows to it. The list keeps at most 1 MiB: a
// burst of lists freed at once (a tree of them let go) serves the next burst,
// and what a longer one frees past that goes back. The first word of a kept
// block links to the next.
constexpr int32_t kKeptBlockCapacity = 16;
constexpr uint32_t kKeptBlockLimit = (1u << 20) / (sizeof(RValue) * kKeptBlockCapacity);

struct KeptBlocks {
    void* head;
    uint32_t count;
};
thread_local constinit KeptBlocks t_keptBlocks{};

// Frees the thread's kept blocks when the thread ends. Its first use on a
// thread constructs it there, which arms the destructor.
struct KeptBlocksRetirer {
    bool armed = false;
    ~KeptBlocksRetirer()
    {
        while (void* block = t_keptBlocks.head) {
            std::memcpy(&t_keptBlocks.head, block, sizeof(void*));
            ValueMemFree(block);
        }
        t_keptBlocks.count = 0;
    }
};
thread_local KeptBlocksRetirer t_keptBlocksRetirer;

// A kept block of kKeptBlockCapacity elements, or null when none is kept.
RValue* TakeKeptBlock()
{
    KeptBlocks& kept = t_keptBlocks;
    void* block = kept.head;
    if (block == nullptr) return nullptr;
    std::memcpy(&kept.head, block, sizeof(void*));
    --kept.count;
    return static_cast<RValue*>(block);
}

// Frees a row's block of `capacity` elements, or keeps it for a row that
// grows to the kept capacity. Out of line: the release loop of every
// array, most of whose rows lie in their record, stays as short as it was.
[[gnu::noinline]] void FreeBlock(RValue* elements, int32_t capacity)
{
    KeptBlocks& kept = t_keptBlocks;
    if (capacity != kKeptBlockCapacity || kept.count >= kKeptBlockLimit) {
        ValueMemFree(elements);
        return;
    }
    if (kept.head == nullptr) t_keptBlocksRetirer.armed = true;
    std::memcpy(elements, &kept.head, sizeof(void*));
    kept.head = elements;
    ++kept.count;
}

constexpr size_t kRowBytes = sizeof(RValue) * ARRAY_ROW_STRIDE;

// Whether row `row`, not begun yet, comes after a full row that lies in the
// span, and `capacity` elements fit in its place there: it begins in that
// place, beside the full row, and grows there.
inline bool FollowsFullRow(const ArrayRecord* record, int32_t row, int32_t capacity)
{
    return row > 0 && capacity <= ARRAY_ROW_STRIDE && record->rows[row].elements == nullptr &&
           record->rows[row - 1].length == ARRAY_ROW_STRIDE && InSpan(record, row - 1);
}

// Counts `capacity` elements more (or fewer) of rows in spans in the memory total.
inline void CountSpanElements(int64_t capacity) { MemoryManager::CountSpanBytes(capacity * int64_t{sizeof(RValue)}); }

// Row `row`'s place in the record's span, the span made or grown to reach
// it; the row's `capacity` counts in the memory total as a block of its own
// would. A span that moves as it grows takes its rows, and the view of them,
// along. Its elements read as real 0 until written.
RValue* SpanRow(ArrayRecord* record, int32_t row, int32_t capacity, const char* activity)
{
    if (row >= record->spanRows) {
        const int32_t rows = GrownCapacity(record->spanRows, row + 1, kRowLimit);
        if (activity != nullptr) ActivityTrace_Push(activity);
        RValue* const old = record->span;
        auto* span = static_cast<RValue*>(old == nullptr ? MemoryManager::ReserveSpan(rows * kRowBytes)
                                                          : MemoryManager::GrowSpan(old, record->spanRows * kRowBytes, rows * kRowBytes));
        if (activity != nullptr) ActivityTrace_Pop();
        if (span != old && old != nullptr) {
            for (int32_t r = 0; r < record->rowCount; ++r)
                if (InSpan(record, r)) record->rows[r].elements = span + (record->rows[r].elements - old);
            if (record->firstRow.elements == old) record->firstRow.elements = span;
        }
        record->span = span;
        record->spanRows = rows;
    }
    CountSpanElements(capacity);
    return record->span + size_t(row) * ARRAY_ROW_STRIDE;
}

// Gives row `row` a block for `capacity` elements, the record's own when it
// is row 0 and they fit there.
void GrowRow(ArrayRecord* record, int32_t row, int32_t capacity, const char* activity)
{
    MakeRowFit(record, row, capacity);
    ArrayRow& r = record->rows[row];
    // A row in its place in the span grows there, nothing moved; a row that
    // grows full, or begins after a full one, takes its place there.
    if (InSpan(record, row)) {
        CountSpanElements(capacity - r.capacity);
        r.capacity = capacity;
        return;
    }
    if (capacity == ARRAY_ROW_STRIDE || FollowsFullRow(record, row, capacity)) {
        RValue* placed = SpanRow(record, row, capacity, activity);
        if (r.length > 0) std::memcpy(placed, r.elements, sizeof(RValue) * static_cast<size_t>(r.length));
        if (r.elements != nullptr && r.elements != record->firstElements) FreeBlock(r.elements, r.capacity);
        r.elements = placed;
        r.capacity = capacity;
        return;
    }
    if (row == 0 && r.elements == nullptr && capacity <= ARRAY_INLINE_ELEMENTS) {
        r.elements = record->firstElements;
        r.capacity = ARRAY_INLINE_ELEMENTS;
        return;
    }
    // A row that grows to between half the kept capacity and all of it takes
    // a kept block whole while there is one: a list of 5 to 8 elements gets
    // room for 16 instead of 8, and one that goes on to 16 grows no more.
    if (capacity >= kKeptBlockCapacity / 2 && capacity <= kKeptBlockCapacity) {
        if (RValue* kept = TakeKeptBlock()) {
            if (r.length > 0) std::memcpy(kept, r.elements, sizeof(RValue) * static_cast<size_t>(r.length));
            if (r.elements != record->firstElements) ValueMemFree(r.elements);
            r.elements = kept;
            r.capacity = kKeptBlockCapacity;
            return;
        }
    }
    r.elements = Grown(r.elements, r.length, capacity, record->firstElements, activity);
    r.capacity = capacity;
}

// The capacity row `row` grows to for an element at `column`, as any block
// grows, except that a row begun after a full one (an array filled upward)
// starts where growth turns steady: it skips the short blocks it would
// outgrow at once.
int32_t RowCapacity(const ArrayRecord* record, int32_t row, int32_t column)
{
    const ArrayRow& r = record->rows[row];
    if (r.capacity == 0 && row > 0 && record->rows[row - 1].length == ARRAY_ROW_STRIDE)
        return std::max(column + 1, kSteadyGrowthFrom);
    return GrownCapacity(r.capacity, column + 1, ARRAY_ROW_STRIDE);
}

// Grows the row table to hold `row` and the row to hold `column`; null for a
// negative row or column. A growth that allocates is named `activity` in the
// activity trace, when one is given.
RValue* GrowTo(ArrayRecord* record, int32_t row, int32_t column, const char* activity = nullptr)
{
    if (row >= record->rowCount) {
        if (row >= record->rowCapacity) {
            // A table of one row is the record's own.
            const int32_t capacity = row == 0 ? 1 : GrownCapacity(record->rowCapacity, row + 1, kRowLimit);
            record->rows = row == 0 ? &record->firstRow
                                    : Grown(record->rows, record->rowCount, capacity, &record->firstRow, activity);
            record->rowCapacity = capacity;
        }
        // New rows are empty whatever the allocator handed back.
        if (row == record->rowCount)
            record->rows[row] = ArrayRow{};
        else
            std::memset(record->rows + record->rowCount, 0, sizeof(ArrayRow) * static_cast<size_t>(row + 1 - record->rowCount));
        record->rowCount = row + 1;
        // Row 0 may have moved into a new table.
        ViewFirstRow(record);
    }
    if (row < 0 || column < 0) return nullptr;
    ArrayRow& r = record->rows[row];
    if (column >= r.length) {
        if (column >= r.capacity) GrowRow(record, row, RowCapacity(record, row, column), activity);
        Lengthen(r, column);
        ViewChangedRow(record, row);
    }
    return &r.elements[column];
}

// The element at row, column of the record, made (with the rows and
// elements before it) when missing; null for a negative row or column. Only
// growth allocates, so only an allocating growth is named in the activity
// trace.
RValue* ElementToSet(ArrayRecord* record, int32_t row, int32_t column)
{
    if (row >= 0 && row < record->rowCount) {
        ArrayRow& r = record->rows[row];
        if (column >= 0 && column < r.length) return &r.elements[column];
    }
    return GrowTo(record, row, column, "Array Set Value");
}

// Stores a value that holds nothing counted (a number, undefined): no pin
// is needed, as no element's release can free it. The value is taken as a
// copy, since growing may move the element it was read from.
void SetElement(ArrayRecord* record, const RValue value, int32_t index)
{
    const int32_t row = ArrayIndexRow(index), column = ArrayIndexColumn(index);
    RValue* element = ElementToSet(record, row, column);
    if (element == nullptr) {
        SetIndexError(row, column, record);
        return;
    }
    ValueRelease(*element);
    *element = value;
}

// Array records are pool cells, made and freed through the memory manager's
// inline path for cells of one size.
static_assert(sizeof(ArrayRecord) <= kMemoryLargestPooled);

// A record without rows, `owner` its owner; its own elements are cleared as
// they come into use. Inline where a store makes the array its variable lacks.
[[gnu::always_inline]] inline ArrayRecord* NewRecord(RValue* owner)
{
    auto* record = static_cast<ArrayRecord*>(MemoryManager::AllocCell(sizeof(ArrayRecord)));
    std::memset(record, 0, offsetof(ArrayRecord, firstElements));
    record->refCount = 1;
    record->owner = owner;
    record->rows = &record->firstRow;
    return record;
}

// A reference held on a source value while the target around it changes
// (the source may be an element of the target's own array).
struct PinnedValue {
    RValue value;
    explicit PinnedValue(const RValue& source) : value(source)
    {
        if (ValueKind(value) == VALUE_STRING && value.pString) ++value.pString->refCount;
        if (ValueKind(value) == VALUE_ARRAY && value.pArray) ++value.pArray->refCount;
    }
    // Hands the held reference to a cell that holds nothing, as a copy into
    // it would leave it.
    void MoveInto(RValue& cell)
    {
        cell = value;
        if (ValueKind(value) == VALUE_ARRAY && value.pArray && value.pArray->owner == nullptr) value.pArray->owner = &cell;
        ValueMakeUndefined(value);
    }
    ~PinnedValue()
    {
        if (ValueKind(value) == VALUE_STRING && value.pString) StringRecordDrop(value.pString);
        if (ValueKind(value) == VALUE_ARRAY && value.pArray) ArrayRecordDrop(value.pArray, &value);
    }
};

} // namespace

ArrayRecord* ArrayCreate(RValue* owner) { return NewRecord(owner); }

void ArraySetRowCount(ArrayRecord* record, int32_t rowCount)
{
    // Every row starts empty, so does the view of row 0 a table of more rows leaves.
    record->firstRow = {};
    if (rowCount == 1)
        record->rows = &record->firstRow;
    else
        record->rows = static_cast<ArrayRow*>(ValueAllocCleared(sizeof(ArrayRow) * static_cast<size_t>(rowCount), __LINE__));
    record->rowCount = record->rowCapacity = rowCount;
}

ArrayRow& ArrayRowAllocate(ArrayRecord* record, int32_t row, int32_t length)
{
    MakeRowFit(record, row, length);
    ArrayRow& r = record->rows[row];
    if (length == ARRAY_ROW_STRIDE || FollowsFullRow(record, row, length)) {
        r.elements = SpanRow(record, row, length, nullptr);
        std::memset(r.elements, 0, sizeof(RValue) * static_cast<size_t>(length));
    } else {
        r.elements = static_cast<RValue*>(ValueAllocCleared(sizeof(RValue) * static_cast<size_t>(length), __LINE__));
    }
    r.length = r.capacity = length;
    ViewChangedRow(record, row);
    return r;
}

ArrayRecord* ArrayCopy(const ArrayRecord* source, RValue* newOwner)
{
    ArrayRecord* record = ArrayCreate(newOwner);
    if (source->rowCount <= 0) return record;
    ArraySetRowCount(record, source->rowCount);
    for (int32_t r = 0; r < source->rowCount; ++r) {
        const ArrayRow& from = source->rows[r];
        if (from.length <= 0) continue;
        GrowRow(record, r, from.length, nullptr);
        ArrayRow& to = record->rows[r];
        to.length = from.length;
        for (int32_t c = 0; c < from.length; ++c) ValueCopy(to.elements[c], from.elements[c]);
    }
    ViewFirstRow(record);
    return record;
}

void ArrayRecordFree(ArrayRecord* record)
{
    // A nested array whose last reference its element held waits on a list
    // and is freed in turn by this loop, not by a call of its own: nesting of
    // any depth frees in constant stack. A record let go has no owner, so its
    // owner field links the list (a pointer converted and converted back).
    ArrayRecord* waiting = nullptr;
    while (true) {
        for (int32_t r = 0; r < record->rowCount; ++r) {
            ArrayRow& row = record->rows[r];
            // Texts and nested arrays, the elements that hold something most
            // often, drop their reference here; the rest release as usual.
            for (int32_t c = 0; c < row.length; ++c) {
                RValue& element = row.elements[c];
                if (!ValueNeedsRelease(element.kind)) continue;
                if (ValueKind(element) == VALUE_ARRAY) {
                    ArrayRecord* nested = element.pArray;
                    if (nested == nullptr) continue;
                    if (nested->owner == &element) nested->owner = nullptr;
                    if (--nested->refCount <= 0) {
                        nested->owner = reinterpret_cast<RValue*>(waiting);
                        waiting = nested;
                    }
                } else if (ValueKind(element) == VALUE_STRING) {
                    if (element.pString != nullptr) StringRecordDrop(element.pString);
                } else {
                    ValueReleaseSlow(element);
                }
            }
            if (InSpan(record, r))
                CountSpanElements(-row.capacity);
            else if (row.elements != record->firstElements)
                FreeBlock(row.elements, row.capacity);
        }
        if (record->span != nullptr) MemoryManager::FreeSpan(record->span, record->spanRows * kRowBytes);
        if (record->rows != &record->firstRow) ValueMemFree(record->rows);
        MemoryManager::FreeCell(record, sizeof(ArrayRecord));
        if (waiting == nullptr) return;
        record = waiting;
        waiting = reinterpret_cast<ArrayRecord*>(record->owner);
    }
}

bool ArrayGetElement(RValue& target, RValue& source, int32_t index)
{
    if (ValueKind(source) != VALUE_ARRAY) {
        if (index != ARRAY_INDEX_NONE) Error_Raise("trying to index a variable which is not an array");
        ValueAssign(target, source);
        return true;
    }
    TakeOwnershipIfNone(source);
    if (index == ARRAY_INDEX_NONE) {
        ValueAssign(target, source);
        return true;
    }
    const int32_t row = ArrayIndexRow(index), column = ArrayIndexColumn(index);
    const ArrayRecord* record = source.pArray;
    if (record && row >= 0 && row < record->rowCount && column >= 0 && column < record->rows[row].length) {
        ValueAssign(target, record->rows[row].elements[column]);
        return true;
    }
    SetIndexError(row, column, record);
    ValueSetReal(target, 0.0);
    return false;
}

void ArraySetElement(RValue& target, const RValue& source, int32_t index)
{
    const bool targetIsArray = ValueKind(target) == VALUE_ARRAY;
    if (index == ARRAY_INDEX_NONE) {
        // The receiving value becomes the owner of an array without one (the
        // source is mostly a value on its way, let go after the store).
        ValueAssign(target, source);
        return;
    }
    if (!targetIsArray) {
        if (!ValueNeedsRelease(source.kind)) {
            // A value that holds nothing counted: no release of the old
            // value can free it.
            const RValue value = source;
            ValueFree(target);
            target.kind = VALUE_ARRAY;
            target.pArray = ArrayCreate(&target);
            SetElement(target.pArray, value, index);
            return;
        }
        // x[i] = x: keep the old value alive while x becomes an array.
        PinnedValue pinned(source);
        ValueFree(target);
        target.kind = VALUE_ARRAY;
        target.pArray = ArrayCreate(&target);
        ArraySetValue(target, pinned.value, index);
        return;
    }
    if (target.pArray == nullptr)
        target.pArray = ArrayCreate(&target);
    else
        MakeWritable(target);
    ArraySetValue(target, source, index);
}

void ArraySetValue(RValue& target, const RValue& source, int32_t index)
{
    if (!ValueNeedsRelease(source.kind)) {
        SetElement(target.pArray, source, index);
        return;
    }
    // The source may be an element of this array: growing moves it and
    // freeing the destination may free what it holds.
    PinnedValue pinned(source);
    const int32_t row = ArrayIndexRow(index), column = ArrayIndexColumn(index);
    ArrayRecord* record = target.pArray;
    RValue* element = ElementToSet(record, row, column);
    if (element) {
        ValueFree(*element);
        pinned.MoveInto(*element);
    } else {
        SetIndexError(row, column, record);
    }
}

RValue* ArrayElementForWrite(RValue& value, int32_t index)
{
    return GrowTo(WritableRecord(value), ArrayIndexRow(index), ArrayIndexColumn(index));
}

RValue* ArrayElementToStore(RValue& variable, int32_t index)
{
    if ((ValueKind(variable) != VALUE_ARRAY || variable.pArray == nullptr) &&
        static_cast<uint32_t>(index) < static_cast<uint32_t>(ARRAY_INLINE_ELEMENTS)) {
        // A new array whose row 0 reaches the element within the record's
        // own block is made with that row at once.
        ValueFree(variable);
        variable.kind = VALUE_ARRAY;
        ArrayRecord* record = NewRecord(&variable);
        variable.pArray = record;
        record->rowCount = record->rowCapacity = 1;
        record->firstRow = ArrayRow{index + 1, ARRAY_INLINE_ELEMENTS, record->firstElements};
        for (int32_t c = 0; c <= index; ++c) ValueMakeReal(record->firstElements[c], 0.0);
        return &record->firstElements[index];
    }
    ArrayRecord* record = WritableRecord(variable);
    // An element within the room of its row's block is added in place (row
    // 0, the common case, is found without dividing the index): filling a
    // long array upward lengthens the last row where it lies.
    if (index >= 0) {
        const int32_t row = index < ARRAY_ROW_STRIDE ? 0 : ArrayIndexRow(index);
        if (row < record->rowCount) {
            ArrayRow& r = record->rows[row];
            const int32_t column = index - row * ARRAY_ROW_STRIDE;
            if (column < r.capacity) {
                if (column >= r.length) {
                    Lengthen(r, column);
                    ViewChangedRow(record, row);
                }
                return &r.elements[column];
            }
        }
    }
    return ElementToSet(record, ArrayIndexRow(index), ArrayIndexColumn(index));
}
