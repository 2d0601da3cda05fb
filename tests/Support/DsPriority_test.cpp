/*
 * Checks a priority queue that keeps values and priorities in two parallel arrays, where index i
 * of one belongs to index i of the other. The elements are not kept sorted: the smallest and
 * largest are looked up by priority, and the earliest position wins a tie. Deleting moves the last
 * element into the hole, so a deletion can change which of two tied elements comes first later on.
 * Both arrays must therefore always move, grow and be copied together.
 */
#include "Support/DsTestSupport.h"

#include <string>

namespace DsPriorityTests {

class DsPriority : public DsTest {};

// Values a, b, c, d with priorities 5, 3, 3, 7.
void Fill(CDS_Priority& queue)
{
    const char* values[] = {"a", "b", "c", "d"};
    const double priorities[] = {5, 3, 3, 7};
    for (int i = 0; i < 4; ++i) queue.Add(Str(values[i]), Real(priorities[i]));
}

TEST_F(DsPriority, TiesKeepTheEarliestPosition)
{
    CDS_Priority queue;
    Fill(queue);
    EXPECT_EQ(TextOf(*queue.FindMin()), "b");
    EXPECT_EQ(TextOf(*queue.FindMax()), "d");
}

TEST_F(DsPriority, DeletionMovesTheLastElementIntoTheHole)
{
    CDS_Priority queue;
    Fill(queue);
    Value taken;
    // The smallest is "b" at index 1. The last element "d" takes its place, which turns a, b, c, d
    // into a, d, c, and its priority 7 moves with it.
    queue.DeleteMin(taken.v);
    EXPECT_EQ(TextOf(taken.v), "b");
    ASSERT_EQ(queue.Size(), 3);
    const char* order[] = {"a", "d", "c"};
    const double priorities[] = {5, 7, 3};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(TextOf(queue.Values()[i]), order[i]);
        EXPECT_EQ(queue.Priorities()[i].val, priorities[i]);
    }
    EXPECT_EQ(TextOf(*queue.FindMin()), "c");

    queue.DeleteValue(Str("a"));
    EXPECT_EQ(TextOf(queue.Values()[0]), "c");
    EXPECT_EQ(queue.Size(), 2);
    queue.DeleteMax(taken.v);
    EXPECT_EQ(TextOf(taken.v), "d");
    queue.DeleteMax(taken.v); // the last one: its slot is vacated cleanly
    EXPECT_EQ(TextOf(taken.v), "c");
    EXPECT_TRUE(queue.Empty());
    // On an empty queue the out value is overwritten with real 0 rather than left holding "c".
    queue.DeleteMin(taken.v);
    EXPECT_EQ(taken.v.kind, VALUE_REAL);
    EXPECT_EQ(taken.v.val, 0.0);
}

TEST_F(DsPriority, PrioritiesCompareAsValues)
{
    CDS_Priority strings;
    for (const char* p : {"b", "a", "c"}) strings.Add(Str(p), Str(p));
    EXPECT_EQ(TextOf(*strings.FindMin()), "a");
    // Any string here ranks above a number, even one as large as 1e9.
    strings.Add(Str("real"), Real(1e9));
    EXPECT_EQ(TextOf(*strings.FindMin()), "real");

    CDS_Priority close;
    close.Add(Str("first"), Real(1.0));
    // The priorities differ by less than the precision and count as a tie, so the first element is
    // both minimum and maximum.
    close.Add(Str("second"), Real(1.000000001));
    EXPECT_EQ(TextOf(*close.FindMin()), "first");
    EXPECT_EQ(TextOf(*close.FindMax()), "first");
}

TEST_F(DsPriority, ChangeAndFindPriorityUseTheFirstMatch)
{
    CDS_Priority queue;
    Fill(queue);
    queue.ChangePriority(Str("c"), Real(1));
    EXPECT_EQ(queue.FindPriority(Str("c"))->val, 1.0);
    EXPECT_EQ(TextOf(*queue.FindMin()), "c");
    EXPECT_EQ(queue.FindPriority(Str("zz")), nullptr);
    // A value that is not in the queue is neither added nor reported; the size stays at 4.
    queue.ChangePriority(Str("zz"), Real(0));
    queue.DeleteValue(Str("zz"));
    EXPECT_EQ(queue.Size(), 4);
}

TEST_F(DsPriority, BothArraysGrowTogether)
{
    CDS_Priority queue;
    for (int i = 0; i < 16; ++i) queue.Add(Real(i), Real(i));
    EXPECT_EQ(queue.Capacity(), 16);
    queue.Add(Real(16), Real(16));
    EXPECT_EQ(queue.Capacity(), 32);
    CDS_Priority copy;
    copy.Assign(&queue);
    EXPECT_EQ(copy.Size(), 17);
    EXPECT_EQ(copy.FindMax()->val, 16.0);
}

} // namespace DsPriorityTests
