// Stacks, queues and lists: growth, the queue's compaction, list set, delete,
// sort, shuffle and the destruction of nested structures.
#include "Base/Random.h"
#include "Function/Function_Data_Structures.h"
#include "Support/DsTestSupport.h"

#include <string>
#include <vector>

namespace DsSequenceTests {

class DsSequence : public DsTest {};

std::vector<double> Reals(const CDS_List& list)
{
    std::vector<double> out;
    for (int32_t i = 0; i < list.Size(); ++i) out.push_back(list.GetItem(i)->val);
    return out;
}

TEST_F(DsSequence, StackGrowsSixteenSlotsAtATime)
{
    CDS_Stack stack;
    stack.Push(Real(0));
    EXPECT_EQ(stack.Capacity(), 16);
    for (int i = 1; i < 17; ++i) stack.Push(Real(i));
    EXPECT_EQ(stack.Capacity(), 32);
    EXPECT_EQ(stack.Size(), 17);
    // Pop hands back a pointer to the vacated slot, not a copy, so the value must be read before
    // the next push reuses that slot.
    RValue* popped = stack.Pop();
    EXPECT_EQ(popped->val, 16.0);
    EXPECT_EQ(stack.Top()->val, 15.0);
    stack.Clear();
    EXPECT_EQ(stack.Pop(), nullptr);
    EXPECT_EQ(stack.Capacity(), 0);
}

TEST_F(DsSequence, PoppedStringStaysValidUntilOverwritten)
{
    CDS_Stack stack;
    stack.Push(Str("kept"));
    Value copy;
    // The copy has to be made before the push below, because the popped pointer still refers to
    // the slot that the push writes.
    ValueAssign(copy.v, *stack.Pop());
    stack.Push(Real(1)); // overwrites the slot
    EXPECT_EQ(TextOf(copy.v), "kept");
}

TEST_F(DsSequence, QueueCompactsOncePastSixteenAndHalfTheTail)
{
    CDS_Queue queue;
    for (int i = 0; i < 40; ++i) queue.Enqueue(Real(i));
    // After 20 dequeues the head is past 16 but not past half the tail (40 / 2 = 20), so nothing
    // moves yet and the head index simply counts the dequeues.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(queue.Dequeue()->val, i);
        EXPECT_EQ(queue.HeadIndex(), i + 1);
        EXPECT_EQ(queue.TailIndex(), 40);
    }
    // The 21st dequeue passes both 16 and 40 / 2.
    EXPECT_EQ(queue.Dequeue()->val, 20.0);
    EXPECT_EQ(queue.HeadIndex(), 0);
    EXPECT_EQ(queue.TailIndex(), 19);
    EXPECT_EQ(queue.Head()->val, 21.0);
    EXPECT_EQ(queue.Tail()->val, 39.0);
    EXPECT_EQ(queue.Size(), 19);
}

TEST_F(DsSequence, QueueCopyWithTailAtCapacityHoldsTheLastValue)
{
    CDS_Queue queue;
    for (int i = 0; i < 16; ++i) queue.Enqueue(Real(i));
    // The tail is one past the last value, so here it equals the capacity of 16 and lies outside
    // the block. The copy must still include slot 15.
    ASSERT_EQ(queue.TailIndex(), queue.Capacity());
    CDS_Queue copy;
    copy.Assign(&queue);
    EXPECT_EQ(copy.Tail()->val, 15.0);
    EXPECT_EQ(copy.Size(), 16);
}

TEST_F(DsSequence, QueueClearKeepsItsBlockWithUndefinedSlots)
{
    CDS_Queue queue;
    for (int i = 0; i < 3; ++i) queue.Enqueue(Str("x"));
    queue.Clear();
    EXPECT_TRUE(queue.Empty());
    EXPECT_EQ(queue.Capacity(), 0);
    queue.Enqueue(Real(1));
    EXPECT_EQ(queue.Capacity(), 16);
    // Slot 1 held a string before the clear and slot 5 was never used, yet both read undefined and
    // neither reads real 0.
    EXPECT_EQ(queue.Slot(1).kind, VALUE_UNDEFINED);
    EXPECT_EQ(queue.Slot(5).kind, VALUE_UNDEFINED);
}

TEST_F(DsSequence, ListAppendsGrowByAnEighthFrom128)
{
    CDS_List list;
    for (int i = 0; i < 128; ++i) list.Add(Real(i));
    EXPECT_EQ(list.Capacity(), 128);
    // Growth is an eighth of the capacity but at least 16: 128 / 8 = 16 gives 144, and the 145th
    // element then adds 144 / 8 = 18 to give 162.
    list.Add(Real(128));
    EXPECT_EQ(list.Capacity(), 144);
    while (list.Size() < 145) list.Add(Real(0));
    EXPECT_EQ(list.Capacity(), 162);
}

TEST_F(DsSequence, InsertReplaceAndDeleteKeepToTheirRanges)
{
    CDS_List list;
    for (double v : {1, 2, 3}) list.Add(Real(v));
    list.Insert(3, Real(4)); // at the length: appends
    list.Insert(5, Real(9)); // beyond: nothing
    list.Insert(0, Real(0));
    EXPECT_EQ(Reals(list), (std::vector<double> {0, 1, 2, 3, 4}));
    // The length is 5 here, so positions 5 and -1 are ignored. Unlike Set, Replace never lengthens
    // the list.
    list.Replace(5, Real(9));
    list.Replace(-1, Real(9));
    list.Replace(2, Real(7));
    list.Delete(5);
    list.Delete(0);
    EXPECT_EQ(Reals(list), (std::vector<double> {1, 7, 3, 4}));
    // Find compares within the precision, so 3.000000001 matches the 3 at index 2.
    EXPECT_EQ(list.Find(Real(3.000000001)), 2);
    EXPECT_EQ(list.Find(Real(5)), -1);
}

// Elements that Set brings into the list are not initialised by it; they show what their slots
// already held. That is real 0 in a new block, undefined after a clear, and real 0 in a slot
// vacated by a deletion.
TEST_F(DsSequence, SetLengthensWithWhatTheSlotsHold)
{
    CDS_List fresh;
    fresh.Set(5, Str("v"));
    ASSERT_EQ(fresh.Size(), 6);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(fresh.GetItem(i)->kind, VALUE_REAL);

    CDS_List cleared;
    for (int i = 0; i < 6; ++i) cleared.Add(Real(i));
    cleared.Clear();
    cleared.Set(5, Str("v"));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(cleared.GetItem(i)->kind, VALUE_UNDEFINED);

    // [a, b, c] less element 0, then a set at 2 or at 3.
    for (int position : {2, 3}) {
        CDS_List list;
        for (double v : {10, 11, 12}) list.Add(Real(v));
        list.Delete(0);
        list.Set(position, Real(99));
        if (position == 2)
            EXPECT_EQ(Reals(list), (std::vector<double> {11, 12, 99}));
        else
            EXPECT_EQ(Reals(list), (std::vector<double> {11, 12, 0, 99}));
    }

    Value previous;
    fresh.Set(5, Real(1), &previous.v);
    EXPECT_EQ(TextOf(previous.v), "v");
    fresh.Set(-1, Real(1));
    // The length would have to become position + 1, which does not fit an int32, so the call is
    // ignored like the one at -1.
    fresh.Set(INT32_MAX, Real(1));
    EXPECT_EQ(fresh.Size(), 6);
}

TEST_F(DsSequence, SetThatReachesTheCapacityStillGrows)
{
    CDS_List list;
    list.Add(Real(0)); // capacity 16
    // The new length of 16 would fit the block exactly, but the list grows as soon as the length
    // reaches the capacity, so it goes to 32.
    list.Set(15, Real(1));
    EXPECT_EQ(list.Size(), 16);
    EXPECT_EQ(list.Capacity(), 32);
}

TEST_F(DsSequence, SortIsAnInsertionSortOverValueCompare)
{
    auto make = [] {
        auto* list = new CDS_List();
        list->Add(Real(3));
        list->Add(Str("x"));
        list->Add(Real(1));
        list->Add(Real(2));
        return list;
    };
    CDS_List* up = make();
    up->Sort(true);
    EXPECT_EQ(up->GetItem(0)->val, 1.0);
    EXPECT_EQ(up->GetItem(2)->val, 3.0);
    EXPECT_EQ(TextOf(*up->GetItem(3)), "x");
    CDS_List* down = make();
    down->Sort(false);
    EXPECT_EQ(TextOf(*down->GetItem(0)), "x");
    EXPECT_EQ(down->GetItem(1)->val, 3.0);
    EXPECT_EQ(down->GetItem(3)->val, 1.0);
    delete up;
    delete down;

    CDS_List close;
    close.Add(Real(1.0));
    close.Add(Real(1.000000001));
    close.Sort(true);
    EXPECT_EQ(close.GetItem(0)->val, 1.0);
    // The two values tie within the precision. An ascending sort leaves tied neighbours alone,
    // while a descending one swaps them, so it reverses ties.
    close.Sort(false);
    EXPECT_EQ(close.GetItem(0)->val, 1.000000001);
}

TEST_F(DsSequence, ShuffleDrawsTwoNumbersPerStep)
{
    CDS_List one;
    one.Add(Real(5));
    Random_Seed(77);
    one.Shuffle();
    const uint32_t after = Random_Next();
    Random_Seed(77);
    // Even a list of one element uses up 16 random numbers. Reseeding and skipping 16 must reach
    // the same next number, since every later random result in a program depends on how many were
    // drawn.
    for (int i = 0; i < 16; ++i) Random_Next();
    EXPECT_EQ(Random_Next(), after);
    EXPECT_EQ(one.GetItem(0)->val, 5.0);

    CDS_List many;
    for (int i = 0; i < 50; ++i) many.Add(Real(i));
    many.Shuffle();
    double sum = 0;
    for (int i = 0; i < 50; ++i) sum += many.GetItem(i)->val;
    // A shuffle only reorders, so the sum stays at 1225; a lost or doubled element would normally
    // change it.
    EXPECT_EQ(sum, 49 * 50 / 2);
}

TEST_F(DsSequence, ClearDestroysMarkedMapsButDeleteDoesNot)
{
    const int32_t kept = DsMap_Create();
    const int32_t doomed = DsMap_Create();
    CDS_List list;
    RValue mark;
    ValueMakeReal(mark, kept);
    mark.kind |= VALUE_MARK_MAP;
    list.Add(mark);
    mark.val = doomed;
    list.Add(mark);
    list.Delete(0);
    EXPECT_TRUE(Ds_Exists(kept, DS_KIND_MAP));
    list.Clear();
    EXPECT_FALSE(Ds_Exists(doomed, DS_KIND_MAP));
    // Destroying the map also empties its pool entry, not just the existence check.
    EXPECT_EQ(g_DsMapPool.entries[doomed], nullptr);
    EXPECT_TRUE(Ds_Exists(kept, DS_KIND_MAP));
}

TEST_F(DsSequence, ListNestedInsideItselfIsClearedOnce)
{
    const int32_t index = DsList_Create();
    CDS_List* list = g_DsListPool.Get(index);
    const int32_t inner = DsList_Create();
    // The outer list names itself and the inner one, and the inner list names itself and the
    // outer. Clearing must not run around this cycle forever: it destroys the inner list once and
    // leaves the outer one, which is being cleared, alive and empty.
    RValue mark;
    ValueMakeReal(mark, index);
    mark.kind |= VALUE_MARK_LIST;
    list->Add(mark);
    mark.val = inner;
    list->Add(mark);
    g_DsListPool.Get(inner)->Add(mark); // the inner list names itself too
    mark.val = index;
    g_DsListPool.Get(inner)->Add(mark); // and the outer one
    list->Clear();
    EXPECT_TRUE(Ds_Exists(index, DS_KIND_LIST));
    EXPECT_FALSE(Ds_Exists(inner, DS_KIND_LIST));
    EXPECT_EQ(list->Size(), 0);
}

TEST_F(DsSequence, CopyCarriesMarksAndEveryCapacitySlot)
{
    CDS_List list;
    list.Add(Real(2));
    list.Mark(0, VALUE_MARK_LIST);
    CDS_List copy;
    copy.Assign(&list);
    EXPECT_EQ(copy.GetItem(0)->kind, VALUE_REAL | VALUE_MARK_LIST);
    EXPECT_EQ(copy.Capacity(), 16);
    // The number 2 names no list made here, so the marks come off both lists before they go out of
    // scope and nothing tries to destroy a nested list 2.
    list.GetItem(0)->kind = VALUE_REAL;
    copy.GetItem(0)->kind = VALUE_REAL;
}

} // namespace DsSequenceTests
