/*
 * Calls the script array routines by name and checks their answers, their changes and their error
 * texts. The fixture rebuilds one ragged array for each test: row 0 holds 10, 11, 12 and row 1
 * holds only 20. Tests pass a second holder of it to the routines and then read the fixture's own
 * value, so a write made through one holder must show in the other. Errors are fetched with
 * TakeRaised after the call that caused them.
 */
#include "Function/ScriptLibraryFixture.h"

namespace ArrayTests {

class ArrayBuiltins : public ScriptLibraryFixture {
protected:
    void SetUp() override
    {
        ScriptLibraryFixture::SetUp();
        // [[10, 11, 12], [20]]
        ValueMakeReal(m_array, 0);
        const double values[] = {10, 11, 12};
        for (int i = 0; i < 3; ++i) ArraySetElement(m_array, Num(values[i]), i);
        // Rows share one flat index space, so row 1 begins at ARRAY_ROW_STRIDE and this single
        // write creates it.
        ArraySetElement(m_array, Num(20), ARRAY_ROW_STRIDE);
    }

    void TearDown() override
    {
        ValueFree(m_array);
        ScriptLibraryFixture::TearDown();
    }

    // A second holder of the same array, as a variable copied from another.
    RValue Shared()
    {
        RValue v;
        ValueCopy(v, m_array);
        return v;
    }

    double Element(int32_t index)
    {
        RValue out;
        // Given a kind before the read fills it; freed only once its number has been taken.
        ValueMakeUndefined(out);
        ArrayGetElement(out, m_array, index);
        const double d = ValueToReal(out);
        ValueFree(out);
        return d;
    }

    RValue m_array;
};

TEST_F(ArrayBuiltins, LengthsAndHeight)
{
    EXPECT_EQ(CallReal("array_length_1d", {Shared()}), 3);
    EXPECT_EQ(CallReal("array_length_2d", {Shared(), Num(1)}), 1);
    // Rows -1 and 5 lie outside the two rows, so their length is 0.
    EXPECT_EQ(CallReal("array_length_2d", {Shared(), Num(-1)}), 0);
    EXPECT_EQ(CallReal("array_length_2d", {Shared(), Num(5)}), 0);
    EXPECT_EQ(CallReal("array_height_2d", {Shared()}), 2);
    EXPECT_EQ(CallReal("array_height_2d", {Shared(), Num(0)}), 0) << "called with two arguments";
    EXPECT_EQ(CallReal("array_length_1d", {Num(4)}), 0);
}

TEST_F(ArrayBuiltins, GetReadsElementsAndRaisesForMissingOnes)
{
    EXPECT_EQ(CallReal("array_get", {Shared(), Num(2)}), 12);
    EXPECT_EQ(CallReal("array_get_2D", {Shared(), Num(1), Num(0)}), 20);
    // Reading from a number answers undefined, whereas array_set on a number raises an error.
    RValue r = Call("array_get", {Num(3), Num(0)});
    EXPECT_EQ(ValueKind(r), VALUE_UNDEFINED);
    Call("array_get", {Shared(), Num(7)});
    // The range shows the row count, then the length of the row asked for: row 0 gives [2,3],
    // while absent row 4 gives -1 as its length.
    EXPECT_EQ(TakeRaised(), "array_get :: Index [0,7] out of range [2,3]");
    Call("array_get_2D", {Shared(), Num(4), Num(1)});
    EXPECT_EQ(TakeRaised(), "array_get :: Index [4,1] out of range [2,-1]");
    // A row far beyond the index space is refused, not wrapped into another element.
    Call("array_get_2D", {Shared(), Num(100000), Num(0)});
    EXPECT_EQ(TakeRaised(), "array_get :: Index [100000,0] out of range [2,-1]");
}

TEST_F(ArrayBuiltins, SettersChangeTheArrayEveryHolderShares)
{
    Call("array_set", {Shared(), Num(1), Num(99)});
    EXPECT_EQ(Element(1), 99);
    // The pre form answers the value just stored, the post form the one it replaced: 5 goes in,
    // then 6 goes in and 5 comes back.
    EXPECT_EQ(CallReal("array_set_pre", {Shared(), Num(0), Num(5)}), 5);
    EXPECT_EQ(CallReal("array_set_post", {Shared(), Num(0), Num(6)}), 5) << "the old value";
    EXPECT_EQ(Element(0), 6);
    // Row 1 had only column 0, so writing column 2 also lengthens it.
    Call("array_set_2D", {Shared(), Num(1), Num(2), Num(7)});
    EXPECT_EQ(Element(ARRAY_ROW_STRIDE + 2), 7);
    EXPECT_EQ(CallReal("array_set_2D_pre", {Shared(), Num(1), Num(0), Num(8)}), 8);
    EXPECT_EQ(CallReal("array_set_2D_post", {Shared(), Num(1), Num(0), Num(9)}), 8);
    EXPECT_EQ(Element(ARRAY_ROW_STRIDE), 9);
    EXPECT_EQ(TakeRaised(), "");
}

TEST_F(ArrayBuiltins, SettersRaiseTheirErrors)
{
    Call("array_set", {Num(1), Num(0), Num(1)});
    EXPECT_EQ(TakeRaised(), "array_set :: argument 0 is not an array");
    Call("array_set", {Shared(), Num(0)});
    EXPECT_EQ(TakeRaised(), "array_set :: takes 3 arguments");
    Call("array_set_2D_post", {Str("x"), Num(0), Num(0), Num(1)});
    EXPECT_EQ(TakeRaised(), "array_set_2d :: argument 0 is not an array");
    Call("array_set_2D", {Shared(), Num(0), Num(0)});
    EXPECT_EQ(TakeRaised(), "array_set_2d :: takes 4 arguments");
    // The 1-D post form makes no checks of its own: the element read raises.
    RValue notArray = Num(4);
    Call("array_set_post", {notArray, Num(0), Num(1)});
    EXPECT_EQ(TakeRaised(), "trying to index a variable which is not an array");
    // None of the refused calls changed the array: element 0 is still 10 from SetUp.
    EXPECT_EQ(Element(0), 10);
}

} // namespace ArrayTests
