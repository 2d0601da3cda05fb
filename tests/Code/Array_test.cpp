#include "ValueTest.h"

#include "Fixtures/HugePages.h"

#include "Code/VM_FastAccess.h"
#include "Platform/MemoryManager.h"
#include "Platform/Platform_Thread.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace ArrayTests {

int32_t Index(int32_t row, int32_t column) { return row * ARRAY_ROW_STRIDE + column; }

double Get(RValue& array, int32_t index)
{
    Value out;
    EXPECT_TRUE(ArrayGetElement(out, array, index));
    return ValueToReal(out);
}

void Set(RValue& array, int32_t index, double d) { ArraySetElement(array, Real(d), index); }

// The record's own row is row 0 while the table is the record's; once row 0
// lies in a table of its own, the record's row shows its elements and its
// length up to a row's stride (`exact`), or less after a store one past its
// end in the fast paths. When row 0 lies at the start of the span, the view
// goes on over every full row that lies after it there, and the row after
// those when it lies in its place too.
void ExpectRowZeroInView(const ArrayRecord* record, bool exact = true)
{
    if (record->rows == &record->firstRow) return;
    const ArrayRow& first = record->rows[0];
    int32_t viewed = std::min(first.length, ARRAY_ROW_STRIDE);
    if (record->span != nullptr && first.elements == record->span) {
        viewed = first.length;
        for (int32_t row = 1; row < record->rowCount && viewed == row * ARRAY_ROW_STRIDE; ++row)
            if (record->rows[row].elements == record->span + size_t(row) * ARRAY_ROW_STRIDE) viewed += record->rows[row].length;
    }
    if (exact)
        EXPECT_EQ(record->firstRow.length, viewed);
    else
        EXPECT_LE(record->firstRow.length, viewed);
    if (record->firstRow.length > 0) {
        EXPECT_EQ(record->firstRow.elements, first.elements);
    }
}

// Breaks the reference cycle of an array that holds itself.
void BreakCycle(RValue& array, int32_t index) { Set(array, index, 0); }

TEST(Array, WritingAnElementGrowsRowsAndColumnsWithRealZero)
{
    Value a;
    Set(a, Index(2, 5), 4);
    ASSERT_EQ(ValueKind(a.v), VALUE_ARRAY);
    const ArrayRecord* r = a->pArray;
    ASSERT_EQ(r->rowCount, 3);
    EXPECT_EQ(r->rows[0].length, 0);
    EXPECT_EQ(r->rows[0].elements, nullptr);
    EXPECT_EQ(r->rows[1].length, 0);
    ASSERT_EQ(r->rows[2].length, 6);
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(ValueKind(r->rows[2].elements[c]), VALUE_REAL);
        EXPECT_EQ(r->rows[2].elements[c].val, 0.0);
    }
    EXPECT_EQ(Get(a, Index(2, 5)), 4.0);
    EXPECT_EQ(r->owner, &a.v);
}

// Filling upward, one element past the end at a time, moves a block only a
// few times: along a row (its elements) and down the rows (the row table).
// (A block that grows in place, as the C heap mostly grows the last one it
// handed out, does not move at all.)
TEST(Array, FillingUpwardMovesTheBlocksOnlyLogarithmicallyOften)
{
    struct Case {
        const char* what;
        int32_t count;
        int32_t (*index)(int32_t i);
        const void* (*block)(const ArrayRecord* r);
    };
    const Case cases[] = {
        {"elements of a row", ARRAY_ROW_STRIDE, [](int32_t i) { return i; },
         [](const ArrayRecord* r) -> const void* { return r->rows[0].elements; }},
        {"the row table", 20000, [](int32_t i) { return Index(i, 0); },
         [](const ArrayRecord* r) -> const void* { return r->rows; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Value a;
        const void* last = nullptr;
        int moves = 0;
        for (int32_t i = 0; i < c.count; ++i) {
            Set(a, c.index(i), i);
            const void* now = c.block(a->pArray);
            moves += now != last;
            last = now;
        }
        // Doubling to 4,096 items, then an eighth more a growth: 29 growths
        // reach a row's 32,000 elements, 26 a table of 20,000 rows.
        EXPECT_LE(moves, 30);
        EXPECT_EQ(Get(a, c.index(c.count - 1)), c.count - 1);
        EXPECT_EQ(Get(a, c.index(c.count / 2)), c.count / 2);
    }
}

// The bytes an array's record holds: the record, a row table of its own,
// and each element block out of the record.
size_t ArrayBytes(const ArrayRecord* r)
{
    size_t bytes = sizeof(ArrayRecord);
    if (r->rows != &r->firstRow) bytes += sizeof(ArrayRow) * static_cast<size_t>(r->rowCapacity);
    for (int32_t i = 0; i < r->rowCount; ++i)
        if (r->rows[i].elements != r->firstElements) bytes += sizeof(RValue) * static_cast<size_t>(r->rows[i].capacity);
    return bytes;
}

// An array filled upward, one element past its end at a time, begins each
// row after a full one with a block of 4,096 elements and grows it by an
// eighth; its memory stays within 1.2 times 16 bytes an element, plus the
// 4,096 elements of a row's first block (65,536 bytes) and a row table (64
// rows of 16 bytes at two million elements). Rows of a two-dimensional array
// filled row by row grow by doubling within the same bound.
TEST(Array, FillingUpwardBeginsRowsWithASteadyBlockAndKeepsMemoryNearSixteenBytesAnElement)
{
    ASSERT_EQ(sizeof(RValue), 16u);
    struct Case {
        int32_t rows;
        int32_t columns; // elements a row
    };
    const Case cases[] = {{1, 1000}, {1, 20000}, {1, ARRAY_ROW_STRIDE}, {2, ARRAY_ROW_STRIDE}, {63, ARRAY_ROW_STRIDE},
                          {100, 1000}, {3, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows of " + std::to_string(c.columns));
        Value a;
        for (int32_t row = 0; row < c.rows; ++row) {
            for (int32_t column = 0; column < c.columns; ++column) {
                Set(a, Index(row, column), row + column);
                if (column == 0 && row > 0 && c.columns == ARRAY_ROW_STRIDE) {
                    EXPECT_EQ(a->pArray->rows[row].capacity, 4096);
                }
            }
        }
        const double elements = double(c.rows) * c.columns;
        EXPECT_LE(double(ArrayBytes(a->pArray)), 1.2 * 16 * elements + 16.0 * 4096 + 64 * 16 + 256);
        EXPECT_EQ(Get(a, Index(c.rows - 1, c.columns - 1)), c.rows - 1 + c.columns - 1);
        EXPECT_EQ(Get(a, Index(c.rows / 2, c.columns / 2)), c.rows / 2 + c.columns / 2);
    }
}

// A row after one that is not full grows by doubling from a few elements: an
// array written here and there gets no long blocks it does not fill.
TEST(Array, OnlyARowBegunAfterAFullOneStartsWithALongBlock)
{
    Value a;
    for (int32_t column = 0; column < ARRAY_ROW_STRIDE - 1; ++column) Set(a, column, 1);
    Set(a, Index(1, 0), 2);
    EXPECT_LT(a->pArray->rows[1].capacity, 64);
    Set(a, ARRAY_ROW_STRIDE - 1, 1); // row 0 is full now
    Set(a, Index(2, 3), 3);          // row 2 follows row 1, which is not
    EXPECT_LT(a->pArray->rows[2].capacity, 64);
    EXPECT_EQ(Get(a, Index(2, 3)), 3.0);
    EXPECT_EQ(Get(a, Index(2, 0)), 0.0);
}

// Room kept for growth is invisible: the length counts written elements,
// reads past it fail, and later writes fill the gap with real 0, in a copy
// as in the original.
TEST(Array, RoomKeptForGrowthIsNotPartOfTheArray)
{
    Value a;
    for (int32_t i = 0; i < 1000; ++i) Set(a, i, 1);
    ASSERT_EQ(a->pArray->rows[0].length, 1000);
    ASSERT_GE(a->pArray->rows[0].capacity, 1000);
    Value out;
    ArrayIndexError = {};
    EXPECT_FALSE(ArrayGetElement(out, a, 1000));
    EXPECT_EQ(ArrayIndexError.rowLength, 1000);
    EXPECT_EQ(Text(Row({1, 2})), "{ { 1,2 },  }");

    Value b = a;
    Set(b, 1002, 5); // copy on write, then growth past the end
    EXPECT_EQ(a->pArray->rows[0].length, 1000);
    ASSERT_EQ(b->pArray->rows[0].length, 1003);
    for (int32_t i : {1000, 1001}) {
        EXPECT_EQ(ValueKind(b->pArray->rows[0].elements[i]), VALUE_REAL);
        EXPECT_EQ(Get(b, i), 0.0);
    }
    EXPECT_EQ(Get(b, 999), 1.0);
    EXPECT_EQ(Get(b, 1002), 5.0);
}

TEST(Array, TheOwnerWritesInPlaceAndOtherHoldersCopyFirst)
{
    Value a;
    Set(a, 0, 1);
    Set(a, 1, 2);
    ASSERT_EQ(a->pArray->owner, &a.v);

    Value b = a; // shares the record
    EXPECT_EQ(b->pArray, a->pArray);
    EXPECT_EQ(a->pArray->refCount, 2);

    Set(a, 0, 7); // the owner writes through to every holder
    EXPECT_EQ(b->pArray, a->pArray);
    EXPECT_EQ(Get(b, 0), 7.0);

    Set(b, 0, 9); // another holder copies first
    EXPECT_NE(b->pArray, a->pArray);
    EXPECT_EQ(Get(a, 0), 7.0);
    EXPECT_EQ(Get(b, 0), 9.0);
    EXPECT_EQ(Get(b, 1), 2.0);
    EXPECT_EQ(a->pArray->refCount, 1);
    EXPECT_EQ(b->pArray->refCount, 1);
    EXPECT_EQ(b->pArray->owner, &b.v);
}

TEST(Array, AnOwnerlessRecordGoesToTheNextValueThatReadsOrCopiesIt)
{
    Value a;
    Set(a, 0, 1);
    Value b = a;
    ValueFree(a); // the owner lets go: no owner
    ASSERT_EQ(b->pArray->owner, nullptr);
    Value c;
    ArrayGetElement(c, b, 0); // reading through b makes b the owner
    EXPECT_EQ(b->pArray->owner, &b.v);

    Value d = b;
    ValueFree(b);
    Value e;
    ValueCopy(e.v, d.v); // copying an ownerless record hands it over
    EXPECT_EQ(d->pArray->owner, &e.v);
    EXPECT_EQ(d->pArray->refCount, 2);
}

TEST(Array, ACopyIsShallowForNestedArraysAndCountsStrings)
{
    Value inner;
    Set(inner, 0, 3);
    Value outer;
    ArraySetElement(outer, inner, 0);
    ArraySetElement(outer, Str("s"), 1);
    Value other = outer;
    Set(other, 2, 1); // copy on write
    ASSERT_NE(other->pArray, outer->pArray);
    EXPECT_EQ(other->pArray->rows[0].elements[0].pArray, inner->pArray);
    EXPECT_EQ(inner->pArray->refCount, 3);
    EXPECT_EQ(other->pArray->rows[0].elements[1].pString->refCount, 2);
    EXPECT_EQ(other->pArray->visitStamp, 0);
}

TEST(Array, OutOfRangeReadsLeaveTheIndexErrorAndRealZero)
{
    Value a;
    Set(a, 0, 5);
    Value out = Str("old");
    ArrayIndexError = {};
    EXPECT_FALSE(ArrayGetElement(out, a, 40000));
    EXPECT_EQ(ValueKind(out.v), VALUE_REAL);
    EXPECT_EQ(out->val, 0.0);
    EXPECT_EQ(ArrayIndexError.indexFlag, 1);
    EXPECT_EQ(ArrayIndexError.row, 1);
    EXPECT_EQ(ArrayIndexError.column, 8000);
    EXPECT_EQ(ArrayIndexError.rowCount, 1);
    EXPECT_EQ(ArrayIndexError.rowLength, -1);

    ArrayIndexError = {};
    EXPECT_FALSE(ArrayGetElement(out, a, 3));
    EXPECT_EQ(ArrayIndexError.rowLength, 1);

    Value none;
    none->kind = VALUE_ARRAY;
    none->pArray = nullptr;
    ArrayIndexError = {};
    EXPECT_FALSE(ArrayGetElement(out, none, 0));
    EXPECT_EQ(ArrayIndexError.rowCount, 0);
}

TEST(Array, NegativeIndicesStoreNothing)
{
    Value a;
    Set(a, 0, 5);
    ArrayIndexError = {};
    Set(a, -1, 9); // row 0, column -1
    EXPECT_EQ(ArrayIndexError.indexFlag, 1);
    EXPECT_EQ(ArrayIndexError.row, 0);
    EXPECT_EQ(ArrayIndexError.column, -1);
    EXPECT_EQ(ArrayIndexError.rowLength, 1);
    EXPECT_EQ(a->pArray->rows[0].length, 1);

    ArrayIndexError = {};
    Set(a, -32001, 9); // row -1
    EXPECT_EQ(ArrayIndexError.row, -1);
    EXPECT_EQ(ArrayIndexError.rowLength, -1);
    EXPECT_EQ(a->pArray->rowCount, 1);
    EXPECT_EQ(ArrayElementForWrite(a, -32001), nullptr);
}

TEST(Array, IndexingANonArrayRaisesAndGivesTheValue)
{
    CatchErrors errors;
    Value n = Real(4), out;
    EXPECT_TRUE(ArrayGetElement(out, n, 3));
    EXPECT_EQ(errors.Take(), "trying to index a variable which is not an array");
    EXPECT_EQ(out->val, 4.0);
    EXPECT_TRUE(ArrayGetElement(out, n, ARRAY_INDEX_NONE));
    EXPECT_EQ(errors.Take(), "");
}

TEST(Array, WholeValueAccessSharesTheRecord)
{
    Value a;
    Set(a, 0, 1);
    Value b;
    EXPECT_TRUE(ArrayGetElement(b, a, ARRAY_INDEX_NONE));
    EXPECT_EQ(b->pArray, a->pArray);
    Value c = Real(3);
    ArraySetElement(c, a, ARRAY_INDEX_NONE); // a number replaced by the array
    EXPECT_EQ(c->pArray, a->pArray);
    EXPECT_EQ(a->pArray->refCount, 3);
    ArraySetElement(c, Str("x"), ARRAY_INDEX_NONE);
    EXPECT_EQ(Text(c), "x");
    EXPECT_EQ(a->pArray->refCount, 2);
}

TEST(Array, TheSourceMayLiveInTheTarget)
{
    Value a;
    ArraySetElement(a, Str("keep"), 0);
    // Growing the row moves the element that is being copied.
    ArraySetElement(a, a->pArray->rows[0].elements[0], 100);
    EXPECT_EQ(Text(a->pArray->rows[0].elements[100]), "keep");
    // Storing an element onto itself.
    ArraySetElement(a, a->pArray->rows[0].elements[0], 0);
    EXPECT_EQ(Text(a->pArray->rows[0].elements[0]), "keep");
    EXPECT_EQ(a->pArray->rows[0].elements[0].pString->refCount, 2);
    // A value replaced by its own element.
    Value out;
    ArrayGetElement(a, a, 100);
    EXPECT_EQ(Text(a), "keep");
    // A value made an array holding its old self.
    Value s = Str("self");
    ArraySetElement(s, s, 1);
    EXPECT_EQ(Text(s), "{ { 0,self },  }");
}

// Numbers are stored without a pin: the value is taken before the row grows
// and its old block is freed (a freed block's first bytes are overwritten).
TEST(Array, ANumberSourceMayLiveInTheTarget)
{
    Value a;
    for (int32_t i = 0; i < 10; ++i) Set(a, i, 0.5 + i);
    ArraySetElement(a, a->pArray->rows[0].elements[0], 1000);
    ArraySetElement(a, a->pArray->rows[0].elements[9], Index(40, 3));
    EXPECT_EQ(Get(a, 1000), 0.5);
    EXPECT_EQ(Get(a, Index(40, 3)), 9.5);
    Value x = Real(7);
    ArraySetElement(x, x, 2);
    EXPECT_EQ(Text(x), "{ { 0,0,7 },  }");
}

TEST(Array, AnArrayMayHoldItself)
{
    Value a;
    Set(a, 0, 5);
    ArraySetElement(a, a, 1);
    EXPECT_EQ(a->pArray->rows[0].elements[1].pArray, a->pArray);
    EXPECT_EQ(a->pArray->refCount, 2);
    EXPECT_EQ(Text(a), "{ { 5,{  } },  }");
    BreakCycle(a, 1);
    EXPECT_EQ(a->pArray->refCount, 1);
}

TEST(Array, ReleasingTheLastReferenceReleasesEveryElement)
{
    Value s = Str("x");
    {
        Value a;
        ArraySetElement(a, s, 0);
        ArraySetElement(a, s, Index(3, 2));
        EXPECT_EQ(s->pString->refCount, 3);
    }
    EXPECT_EQ(s->pString->refCount, 1);
}

// A one-row array with a short row lies in its record alone; growing the
// row past it, adding rows, copying and releasing keep every element, in
// the copy as in the original, and release every string.
TEST(Array, ASmallArrayInItsRecordGrowsCopiesAndReleasesLikeAnyOther)
{
    struct Case {
        const char* what;
        std::vector<int32_t> indexes; // written in order; the first gets the string, the others 1, 2 ...
        bool inRecord;                // the table and row 0 stay in the record
    } cases[] = {
        {"row 0 within the record", {0, 3}, true},
        {"row 0 past the record", {1, 2, 9}, false},
        {"a second row", {2, Index(1, 0)}, false},
        {"rows beyond row 0 only", {Index(2, 1), Index(2, 0)}, false},
        {"row 0 past the record after a second row", {0, Index(1, 3), 40}, false},
    };
    Value s = Str("s");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            Value a;
            ArraySetElement(a, s, c.indexes[0]);
            for (size_t i = 1; i < c.indexes.size(); ++i) Set(a, c.indexes[i], double(i));
            const ArrayRecord* r = a->pArray;
            EXPECT_EQ(r->rows == &r->firstRow && r->rows[0].elements == r->firstElements, c.inRecord);
            Value b = a;
            Set(b, c.indexes.back(), -1); // copy on write
            for (const Value* v : {&a, &b}) ExpectRowZeroInView(v->v.pArray);
            for (Value* v : {&a, &b}) {
                Value first;
                ASSERT_TRUE(ArrayGetElement(first, v->v, c.indexes[0]));
                EXPECT_EQ(Text(first), "s");
                for (size_t i = 1; i + 1 < c.indexes.size(); ++i) EXPECT_EQ(Get(v->v, c.indexes[i]), double(i));
            }
            EXPECT_EQ(Get(a, c.indexes.back()), double(c.indexes.size() - 1));
            EXPECT_EQ(Get(b, c.indexes.back()), -1.0);
            EXPECT_EQ(s->pString->refCount, 3);
        }
        EXPECT_EQ(s->pString->refCount, 1);
    }
}

// Lists of 12 (an element block of 16 past the record's own four and a pool
// cell's eight), made in a burst and freed at once, in every round: each
// holds its own values; the blocks of the lists freed serve the next burst,
// which then takes no new memory; what the bursts keep stays within 1 MiB,
// and a thread that ends gives back all it kept.
TEST(Array, BlocksOfFreedListsServeTheNextListsWithinABound)
{
    constexpr int32_t kLists = 6000;      // 1.5 MiB of blocks of 16 elements
    constexpr int64_t kKept = 1 << 20;    // the most that freed lists keep
    Value s = Str("s");
    const auto burst = [&s](int32_t lists, int32_t round) {
        std::vector<Value> made(static_cast<size_t>(lists));
        for (int32_t n = 0; n < lists; ++n) {
            for (int32_t i = 1; i < 12; ++i) ValueMakeReal(*ArrayElementToStore(made[n], i), n * 100 + i + round);
            ArraySetElement(made[n], s, 6);
        }
        for (int32_t n = 0; n < lists; ++n) {
            ASSERT_EQ(made[n]->pArray->rows[0].length, 12);
            ASSERT_EQ(made[n]->pArray->rows[0].capacity, 16);
            EXPECT_EQ(Get(made[n], 0), 0.0);
            for (int32_t i : {1, 5, 7, 11}) ASSERT_EQ(Get(made[n], i), n * 100 + i + round) << n << " " << i;
        }
        EXPECT_EQ(s->pString->refCount, lists + 1);
    };
    const int64_t before = MemoryManager::GetTotal();
    burst(kLists, 0);
    const int64_t kept = MemoryManager::GetTotal() - before;
    EXPECT_LE(kept, kKept);
    EXPECT_EQ(s->pString->refCount, 1);
    for (int round = 1; round <= 3; ++round) {
        burst(kLists, round);
        EXPECT_EQ(MemoryManager::GetTotal() - before, kept) << round;
    }
    const int64_t held = MemoryManager::GetTotal();
    std::thread([&burst] { burst(kLists / 2, 7); }).join();
    EXPECT_EQ(MemoryManager::GetTotal(), held);
}

// A binary tree of lists of three ({0, left, right}, a leaf {0, 0, 0}) as a
// translated script builds it: each list is a record of its own, a pool cell
// of 128 bytes. Released on this thread or on another, and with a subtree
// still held elsewhere, every record not held is given back, and the held
// subtree keeps its values.
namespace {

// Depth 0 is a leaf; a leaf's right element holds `leafValue`.
void BuildTree(RValue& node, int32_t depth, double leafValue)
{
    ValueMakeReal(node, 0.0);
    if (depth == 0) {
        ValueMakeReal(*ArrayElementToStore(node, 1), 0.0);
        ValueMakeReal(*ArrayElementToStore(node, 2), leafValue);
        return;
    }
    Value left, right;
    BuildTree(left.v, depth - 1, leafValue);
    BuildTree(right.v, depth - 1, leafValue);
    ArraySetElement(node, left, 1);
    ArraySetElement(node, right, 2);
}

// The sum of the leaves' right elements.
double SumLeaves(RValue& node)
{
    Value left, right;
    EXPECT_TRUE(ArrayGetElement(left, node, 1));
    EXPECT_TRUE(ArrayGetElement(right, node, 2));
    if (ValueKind(left.v) != VALUE_ARRAY) return ValueToReal(right);
    return SumLeaves(left) + SumLeaves(right);
}

int64_t RecordsInUse() { return MemoryManager::GetPoolCounts(sizeof(ArrayRecord)).inUse; }

} // namespace

TEST(Array, ATreeOfSmallListsGivesBackEveryRecordWhereverItIsReleased)
{
    struct Case {
        const char* what;
        bool otherThread;
        bool holdSubtree; // a holder outside keeps the root's left subtree
    } cases[] = {
        {"released here", false, false},
        {"released on another thread", true, false},
        {"released here, a subtree held", false, true},
        {"released on another thread, a subtree held", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int64_t before = RecordsInUse();
        Value held;
        {
            Value tree;
            BuildTree(tree.v, 9, 1.5);
            // 2^10 - 1 lists; 512 leaves of 1.5.
            EXPECT_EQ(RecordsInUse(), before + 1023);
            EXPECT_EQ(SumLeaves(tree), 768.0);
            if (c.holdSubtree) {
                ASSERT_TRUE(ArrayGetElement(held, tree, 1));
            }
            if (c.otherThread) {
                RValue moved = tree.v;
                ValueMakeUndefined(tree.v);
                if (moved.pArray->owner == &tree.v) moved.pArray->owner = nullptr;
                std::thread([&moved] { ValueFree(moved); }).join();
            }
        }
        // The held subtree: 2^9 - 1 lists, 256 leaves.
        EXPECT_EQ(RecordsInUse(), before + (c.holdSubtree ? 511 : 0));
        if (c.holdSubtree) {
            EXPECT_EQ(held->pArray->refCount, 1);
            EXPECT_EQ(SumLeaves(held), 384.0);
        }
    }
}

// Arrays nested a million deep (each list holds the next in element 1, a
// text in element 0) are released by the walk in turn, without a call a
// level: a thread's stack of 512 KiB is enough. A list in the middle
// that is held elsewhere stops the walk there and keeps its own chain.
TEST(Array, ArraysNestedAMillionDeepAreReleasedInConstantStack)
{
    constexpr int32_t kDepth = 1000000;
    constexpr int32_t kHeldAt = 999000; // lists below it, counted from the innermost
    Value s = Str("t");
    const int64_t before = RecordsInUse();
    Value held;
    {
        Value chain;
        for (int32_t i = 0; i < kDepth; ++i) {
            Value node;
            ArraySetElement(node, s, 0);
            ArraySetElement(node, chain, 1);
            chain = node;
            if (i == kHeldAt - 1) held = chain;
        }
        EXPECT_EQ(RecordsInUse(), before + kDepth);
        EXPECT_EQ(s->pString->refCount, kDepth + 1);
        RValue moved = chain.v;
        ValueMakeUndefined(chain.v);
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, 512 * 1024);
        pthread_t releaser;
        ASSERT_EQ(pthread_create(
                      &releaser, &attributes,
                      [](void* value) -> void* {
                          ValueFree(*static_cast<RValue*>(value));
                          return nullptr;
                      },
                      &moved),
                  0);
        pthread_join(releaser, nullptr);
        pthread_attr_destroy(&attributes);
    }
    EXPECT_EQ(RecordsInUse(), before + kHeldAt);
    EXPECT_EQ(s->pString->refCount, kHeldAt + 1);
    EXPECT_EQ(held->pArray->refCount, 1);
    held = Real(0);
    EXPECT_EQ(RecordsInUse(), before);
    EXPECT_EQ(s->pString->refCount, 1);
}

// A store into a variable that holds no array makes one for it: a row 0
// that reaches the element within the record's own block, real 0 before
// the element, and the variable as owner; what the variable held is let go.
TEST(Array, AStoreMakesTheArrayItsVariableLacks)
{
    struct Case {
        const char* what;
        int32_t index;
        bool inRecord; // the table and row 0 lie in the record
    } cases[] = {
        {"the first element", 0, true},
        {"the last element the record holds", ARRAY_INLINE_ELEMENTS - 1, true},
        {"the first element past the record", ARRAY_INLINE_ELEMENTS, false},
        {"an element of row 1", Index(1, 2), false},
    };
    Value s = Str("held");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (Value variable : {Unset(), Real(2), s}) {
            RValue* element = ArrayElementToStore(variable, c.index);
            ASSERT_NE(element, nullptr);
            ValueMakeReal(*element, 7);
            ASSERT_EQ(ValueKind(variable.v), VALUE_ARRAY);
            const ArrayRecord* r = variable->pArray;
            EXPECT_EQ(r->refCount, 1);
            EXPECT_EQ(r->owner, &variable.v);
            EXPECT_EQ(r->rows == &r->firstRow && r->rows[0].elements == r->firstElements, c.inRecord);
            const int32_t row = ArrayIndexRow(c.index), column = ArrayIndexColumn(c.index);
            ASSERT_EQ(r->rowCount, row + 1);
            ASSERT_EQ(r->rows[row].length, column + 1);
            EXPECT_GE(r->rows[row].capacity, column + 1);
            for (int32_t i = 0; i < column; ++i) {
                EXPECT_EQ(ValueKind(r->rows[row].elements[i]), VALUE_REAL);
                EXPECT_EQ(r->rows[row].elements[i].val, 0.0);
            }
            EXPECT_EQ(Get(variable, c.index), 7.0);
            // Growing and copying the new array keep its elements.
            Set(variable, c.index + 1, 8);
            Value copy = variable;
            Set(copy, 0, -1);
            EXPECT_EQ(Get(variable, c.index), 7.0);
            EXPECT_EQ(Get(copy, c.index + 1), 8.0);
        }
        EXPECT_EQ(s->pString->refCount, 1);
    }
    Value unset = Unset();
    EXPECT_EQ(ArrayElementToStore(unset, -1), nullptr);
}

// A store past the end of a row beyond the first lengthens that row where it
// lies, the owner's store into a shared array too (the other holder sees
// it); a store by the other holder copies the array first.
TEST(Array, AStorePastTheEndOfALaterRowGrowsItInPlaceAndCopiesForASecondHolder)
{
    Value a;
    for (int32_t i = 0; i < ARRAY_ROW_STRIDE + 100; ++i) ValueMakeReal(*ArrayElementToStore(a.v, i), i);
    ASSERT_GT(a->pArray->rows[1].capacity, 102);
    const RValue* block = a->pArray->rows[1].elements;
    ValueMakeReal(*ArrayElementToStore(a.v, Index(1, 100)), -1);
    EXPECT_EQ(a->pArray->rows[1].elements, block);
    EXPECT_EQ(a->pArray->rows[1].length, 101);

    Value held = a;
    ValueMakeReal(*ArrayElementToStore(a.v, Index(1, 101)), 5);
    ASSERT_EQ(a->pArray, held->pArray);
    EXPECT_EQ(a->pArray->rows[1].elements, block);
    EXPECT_EQ(Get(held, Index(1, 101)), 5.0);

    RValue* element = ArrayElementToStore(held.v, Index(1, 102));
    ASSERT_NE(element, nullptr);
    ValueMakeReal(*element, 6);
    ASSERT_NE(a->pArray, held->pArray);
    EXPECT_EQ(a->pArray->rows[1].length, 102);
    EXPECT_EQ(held->pArray->rows[1].length, 103);
    EXPECT_EQ(Get(held, Index(1, 102)), 6.0);
    EXPECT_EQ(Get(held, Index(1, 99)), ARRAY_ROW_STRIDE + 99.0);
    EXPECT_EQ(Get(a, Index(1, 100)), -1.0);
}

// The record keeps a view of row 0 for the fast paths in an array of more
// rows: every change of row 0 (grown in place or moved, lengthened past its
// end, copied for a second holder) and of the row table keeps it true (the
// fast paths' store one past its end leaves it shorter), and the fast lookup
// then finds each element where the rows hold it, and no element an array
// lacks. Values worked out by hand: each element holds its own index.
TEST(Array, TheViewOfRowZeroFollowsEveryChangeOfAnArrayOfMoreRows)
{
    const int32_t probes[] = {-1, 0, 1, 3, 4, 5, 6, 7, 8, 39, 40, 41, 42, 31999, Index(1, 0), Index(1, 1), Index(1, 2),
                              Index(2, 0), Index(2, 1), Index(3, 0)};
    // The element the rows hold at `index`, or null.
    auto held = [](RValue& a, int32_t index) -> RValue* {
        const ArrayRecord* r = a.pArray;
        const int32_t row = ArrayIndexRow(index), column = ArrayIndexColumn(index);
        if (index < 0 || row >= r->rowCount || column >= r->rows[row].length) return nullptr;
        return &r->rows[row].elements[column];
    };
    auto expectLookupsAgree = [&](RValue& a, bool exact) {
        ExpectRowZeroInView(a.pArray, exact);
        for (int32_t index : probes) {
            SCOPED_TRACE(index);
            RValue* element = held(a, index);
            EXPECT_EQ(VMFast::ElementOf(&a, index), element);
            if (element != nullptr) {
                EXPECT_EQ(ValueToReal(*element), index);
            }
        }
    };
    auto store = [](RValue& a, int32_t index) { ValueMakeReal(*ArrayElementToStore(a, index), index); };
    struct Step {
        const char* what;
        void (*change)(Value& a, Value& held);
        bool viewExact = true;
    };
    // `held` shares the array from the copy-on-write step on.
    const Step steps[] = {
        {"a second row before row 0", [](Value& a, Value&) { Set(a, Index(1, 1), Index(1, 1)); }},
        {"row 0 begun in the record after it", [](Value& a, Value&) { Set(a, 3, 3); }},
        {"row 0 out of the record", [](Value& a, Value&) { Set(a, 5, 5); }},
        {"row 0 lengthened in its block", [](Value& a, Value&) {
             RValue* element = VMFast::AppendedElement(&a.v, 6);
             ASSERT_NE(element, nullptr);
             ValueMakeReal(*element, 6);
         },
         false},
        {"row 0 lengthened in its block by the store", [](Value& a, Value&) { ValueMakeReal(*ArrayElementToStore(a.v, 7), 7); }},
        {"row 0 moved by growth", [](Value& a, Value&) { Set(a, 40, 40); }},
        {"the table grown", [](Value& a, Value&) { Set(a, Index(3, 0), Index(3, 0)); }},
        {"copied for a second holder, then row 0 written", [](Value& a, Value& other) {
             other = a;
             Set(other, 5, 5);
         }},
        {"the second holder grows row 0", [](Value&, Value& other) { Set(other, 41, 41); }},
    };
    Value a, other;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(a, other);
        // The elements the steps' zeroes stand for take their index too.
        for (Value* v : {&a, &other}) {
            if (ValueKind(v->v) != VALUE_ARRAY) continue;
            const ArrayRecord* r = v->v.pArray;
            for (int32_t row = 0; row < r->rowCount; ++row)
                for (int32_t c = 0; c < r->rows[row].length; ++c) store(v->v, Index(row, c));
            expectLookupsAgree(v->v, step.viewExact);
        }
    }
    ASSERT_NE(a->pArray, other->pArray);
    EXPECT_EQ(a->pArray->rows[0].length, 41);
    EXPECT_EQ(other->pArray->rows[0].length, 42);
}

// Full rows lie side by side in the array's span, row r at span + r * 32000,
// advised as huge pages, each counted in the total as a row's block. Row 0
// grows in the C heap and moves into its place in the span as it fills, its
// elements kept; a row begun after a full one begins in its place there and
// grows there; a full row a reader makes starts there, cleared; a copy has a
// span of its own; letting the arrays go gives every block and span back.
// Filled upward by the plain store or by the fast paths' store, the view
// reaches every element, and the fast lookup finds each one in the span.
void ExpectFullRowsSideBySideInTheSpan()
{
    const bool huge = HugePages::KernelHasThem();
    const int64_t before = MemoryManager::GetTotal();
    const std::pair<int32_t, double> expected[] = {{0, 0.0}, {4095, 2047.5}, {31999, 15999.5}, {32000, 16000.0},
                                                   {63999, 31999.5}, {64009, 32004.5}};
    {
        Value a, fast;
        for (int32_t i = 0; i < 2 * ARRAY_ROW_STRIDE + 10; ++i) {
            if (i == 100) {
                EXPECT_EQ(a->pArray->span, nullptr) << "row 0 grows in the C heap";
            }
            Set(a, i, i * 0.5);
            RValue* element = VMFast::ElementToStore(&fast.v, i, false);
            ASSERT_NE(element, nullptr) << i;
            ValueMakeReal(*element, i * 0.5);
        }
        for (Value* v : {&a, &fast}) {
            const ArrayRecord* r = v->v.pArray;
            ASSERT_EQ(r->rowCount, 3);
            ASSERT_NE(r->span, nullptr);
            for (int32_t row = 0; row < 3; ++row)
                EXPECT_EQ(r->rows[row].elements, r->span + size_t(row) * ARRAY_ROW_STRIDE) << row;
            EXPECT_EQ(r->rows[1].capacity, ARRAY_ROW_STRIDE);
            EXPECT_EQ(r->rows[2].capacity, 4096);
            if (huge) {
                EXPECT_TRUE(HugePages::Advised(r->span));
            }
            ExpectRowZeroInView(r);
            EXPECT_EQ(r->firstRow.length, 2 * ARRAY_ROW_STRIDE + 10);
            for (const auto& [index, value] : expected) {
                EXPECT_EQ(Get(*v, index), value) << index;
                EXPECT_EQ(VMFast::ElementOf(&v->v, index), r->span + index) << index;
            }
            EXPECT_EQ(VMFast::ElementOf(&v->v, 2 * ARRAY_ROW_STRIDE + 10), nullptr);
        }

        {
            Value copy;
            copy->kind = VALUE_ARRAY;
            copy->pArray = ArrayCopy(a->pArray, &copy.v);
            const ArrayRecord* c = copy->pArray;
            ASSERT_NE(c->span, nullptr);
            EXPECT_NE(c->span, a->pArray->span);
            for (int32_t row = 0; row < 3; ++row) EXPECT_EQ(c->rows[row].elements, c->span + size_t(row) * ARRAY_ROW_STRIDE) << row;
            ExpectRowZeroInView(c);
            Set(copy, 40000, -1);
            EXPECT_EQ(Get(copy, 40000), -1.0);
            EXPECT_EQ(Get(a, 40000), 20000.0);
            for (const auto& [index, value] : expected) EXPECT_EQ(Get(copy, index), value) << index;
        }

        // A reader's full row: every element real 0; the short row it reads
        // after it lies beside it, and the view reaches both.
        Value read;
        read->kind = VALUE_ARRAY;
        read->pArray = ArrayCreate(&read.v);
        ArraySetRowCount(read->pArray, 2);
        ArrayRow& row = ArrayRowAllocate(read->pArray, 0, ARRAY_ROW_STRIDE);
        EXPECT_EQ(row.elements, read->pArray->span);
        for (int32_t c = 0; c < ARRAY_ROW_STRIDE; ++c) ASSERT_EQ(ValueKind(row.elements[c]), VALUE_REAL) << c;
        ArrayRow& second = ArrayRowAllocate(read->pArray, 1, 5);
        EXPECT_EQ(second.elements, read->pArray->span + ARRAY_ROW_STRIDE);
        ValueMakeReal(second.elements[4], 4);
        ExpectRowZeroInView(read->pArray);
        EXPECT_EQ(read->pArray->firstRow.length, ARRAY_ROW_STRIDE + 5);
        EXPECT_EQ(Get(read, 0), 0.0);
        EXPECT_EQ(Get(read, ARRAY_ROW_STRIDE - 1), 0.0);
        EXPECT_EQ(Get(read, ARRAY_ROW_STRIDE + 4), 4.0);
    }
    EXPECT_EQ(MemoryManager::GetTotal(), before);
}

// Blocks of 16 elements freed with their lists stay on the freeing thread's
// list, counted in the total, and a row growing through 16 elements takes
// one and keeps it as it grows on: what an earlier test left on this thread
// would lower the total by a block. A thread of its own starts with none.
TEST(Array, FullRowsLieSideBySideInTheSpan) { std::thread(ExpectFullRowsSideBySideInTheSpan).join(); }

// Rows made out of order, and rows not full, end the view where the
// elements stop lying side by side: a full row 2 in its place in the span
// after a short row 1 is found through the table, as is a row past the
// span's first reservation, which the span's growth moves along with the rest.
TEST(Array, TheViewStopsWhereRowsStopLyingSideBySide)
{
    Value a;
    Set(a, Index(2, ARRAY_ROW_STRIDE - 1), 7); // row 2 full first
    Set(a, Index(1, 3), 5);                    // a short row 1
    for (int32_t c = 0; c < ARRAY_ROW_STRIDE; ++c) Set(a, c, 1); // row 0 full, moved into the span
    const ArrayRecord* r = a->pArray;
    ASSERT_NE(r->span, nullptr);
    EXPECT_EQ(r->rows[0].elements, r->span);
    EXPECT_EQ(r->rows[2].elements, r->span + 2 * size_t(ARRAY_ROW_STRIDE));
    EXPECT_NE(r->rows[1].elements, r->span + size_t(ARRAY_ROW_STRIDE));
    ExpectRowZeroInView(r);
    EXPECT_EQ(r->firstRow.length, ARRAY_ROW_STRIDE);
    EXPECT_EQ(VMFast::ElementOf(&a.v, Index(1, 3))->val, 5.0);
    EXPECT_EQ(VMFast::ElementOf(&a.v, Index(1, 4)), nullptr);
    EXPECT_EQ(VMFast::ElementOf(&a.v, Index(2, ARRAY_ROW_STRIDE - 1))->val, 7.0);

    // Row 9, full, reaches past the span's first room: the span grows
    // (mostly moving) and every row in it, and the view, go along.
    Set(a, Index(9, ARRAY_ROW_STRIDE - 1), 9);
    r = a->pArray;
    for (int32_t row : {0, 2, 9}) EXPECT_EQ(r->rows[row].elements, r->span + size_t(row) * ARRAY_ROW_STRIDE) << row;
    ExpectRowZeroInView(r);
    EXPECT_EQ(Get(a, 5), 1.0);
    EXPECT_EQ(Get(a, Index(2, ARRAY_ROW_STRIDE - 1)), 7.0);
    EXPECT_EQ(Get(a, Index(9, ARRAY_ROW_STRIDE - 1)), 9.0);
    EXPECT_EQ(Get(a, Index(9, 0)), 0.0);

    // Row 1 filled to full moves into its place: the view now reaches rows
    // 0 to 2 (row 2 full) and stops before row 3, which is empty.
    for (int32_t c = 4; c < ARRAY_ROW_STRIDE; ++c) Set(a, Index(1, c), 2);
    ExpectRowZeroInView(r);
    EXPECT_EQ(r->firstRow.length, 3 * ARRAY_ROW_STRIDE);
    EXPECT_EQ(VMFast::ElementOf(&a.v, Index(1, 3))->val, 5.0);
    EXPECT_EQ(VMFast::ElementOf(&a.v, Index(2, ARRAY_ROW_STRIDE - 1))->val, 7.0);
    EXPECT_EQ(VMFast::ElementOf(&a.v, Index(3, 0)), nullptr);
}

// An array whose row 0 is longer than a row's stride (only a reader makes
// one), in a table of more rows: the view reaches a row's stride of it, so
// index 32000 is row 1's first element, not row 0's.
TEST(Array, TheViewOfALongRowZeroStopsAtTheStride)
{
    Value a;
    a->kind = VALUE_ARRAY;
    a->pArray = ArrayCreate(&a.v);
    ArraySetRowCount(a->pArray, 2);
    ArrayRow& first = ArrayRowAllocate(a->pArray, 0, ARRAY_ROW_STRIDE + 3);
    for (int32_t c = 0; c < first.length; ++c) ValueMakeReal(first.elements[c], c);
    ArrayRow& second = ArrayRowAllocate(a->pArray, 1, 2);
    ValueMakeReal(second.elements[0], -7);
    ExpectRowZeroInView(a->pArray);
    EXPECT_EQ(a->pArray->firstRow.length, ARRAY_ROW_STRIDE);
    EXPECT_EQ(VMFast::ElementOf(&a.v, ARRAY_ROW_STRIDE - 1), &first.elements[ARRAY_ROW_STRIDE - 1]);
    const RValue* element = VMFast::ElementOf(&a.v, ARRAY_ROW_STRIDE);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->val, -7.0);
    EXPECT_EQ(VMFast::ElementOf(&a.v, Index(1, 2)), nullptr);
}

// The last reference of an array lets go of what its elements hold: nested
// arrays and texts held elsewhere keep their other holders, and a nested
// array whose owner was the freed element is left without one.
TEST(Array, ReleasingAnArrayLetsGoOfNestedArraysAndTexts)
{
    Value s = Str("leaf");
    Value kept;
    Set(kept, 0, 1);
    {
        Value tree;
        for (int32_t i = 0; i < 3; ++i) {
            Value node;
            ArraySetElement(node, s, 0);
            ArraySetElement(node, kept, 1);
            ArraySetElement(tree, node, i);
        }
        // An array whose only holder and owner is an element of the tree.
        RValue* slot = ArrayElementForWrite(tree, 3);
        Value lone;
        Set(lone, 0, 5);
        ValueCopy(*slot, lone.v);
        lone->pArray->owner = slot;
        Value heldToo = lone;
        ValueFree(lone.v);
        EXPECT_EQ(heldToo->pArray->owner, slot);
        EXPECT_EQ(s->pString->refCount, 4);
        EXPECT_EQ(kept->pArray->refCount, 4);
        tree = Real(0);
        EXPECT_EQ(heldToo->pArray->refCount, 1);
        EXPECT_EQ(heldToo->pArray->owner, nullptr);
    }
    EXPECT_EQ(s->pString->refCount, 1);
    EXPECT_EQ(kept->pArray->refCount, 1);
    EXPECT_EQ(kept->pArray->owner, &kept.v);
}

TEST(Array, SettingAValueIsTracedAsAnActivity)
{
    Thread_MarkMainThread();
    Value a;
    const int before = ActivityTrace_Depth();
    Set(a, 0, 1); // grows
    EXPECT_EQ(ActivityTrace_Depth(), before);
    Set(a, 0, 2); // in place
    ArraySetElement(a, Str("text"), 0);
    EXPECT_EQ(ActivityTrace_Depth(), before);
}

} // namespace ArrayTests
