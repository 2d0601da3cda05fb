/*
 * Checks how a Value turns into a real, an integer, a pointer, a hash and text, and how the text
 * buffers grow. The number and text cases sit in tables that one loop runs through, while the
 * array, hash and buffer cases build their values by hand to reach unusual states such as a
 * missing record. A CatchErrors object gathers raised errors, and its Take gives the text raised
 * since the previous Take, so the order of conversions and checks matters.
 */
#include "ValueTest.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

namespace Value_ConvertTests {

// One value with the result expected from four conversions. The real column of the pointer row is
// a filler, because the loop skips that conversion.
struct ConvertCase {
    const char* what;
    Value value;
    double real;
    int32_t i32;
    int64_t i64;
    intptr_t ptr;
};

TEST(ValueConvert, NumbersFromEveryConvertibleKind)
{
    // The source kind decides what happens when a number does not fit. Real 3e9 as int32 gives
    // INT32_MIN, int64 0x100000007 keeps its low word 7, and the string "99999999999" clamps to
    // INT32_MAX. Strings go through a separate parse per target: "  -7.5e1x" is -75 as a real but
    // -7 as an integer, which stops at the point, and "12abc" is 12 as an integer but 0x12ABC as a
    // pointer, which reads hex digits.
    std::vector<ConvertCase> cases = {
        {"real", Real(-2.9), -2.9, -2, -2, -2},
        {"real 3e9", Real(3e9), 3e9, INT32_MIN, 3000000000LL, 3000000000LL},
        {"real NaN", Real(NAN), NAN, INT32_MIN, INT64_MIN, INT64_MIN},
        {"real 1e30", Real(1e30), 1e30, INT32_MIN, INT64_MIN, INT64_MIN},
        {"bool", Bool(true), 1, 1, 1, 1},
        {"int32", Int32(-5), -5, -5, -5, -5},
        {"int64", Int64(0x100000007LL), 4294967303.0, 7, 0x100000007LL, 0x100000007LL},
        {"undefined", Undefined(), 0, 0, 0, 0},
        {"string digits then letters", Str("12abc"), 12, 12, 12, 0x12ABC},
        {"string with spaces and sign", Str("  -7.5e1x"), -75, -7, -7, -7},
        {"string hex is decimal 0", Str("0x1A"), 0, 0, 0, 0x1A},
        {"string inf is not a number", Str("inf"), 0, 0, 0, 0},
        {"string over 32 bits clamps", Str("99999999999"), 99999999999.0, INT32_MAX, 99999999999LL, 0x99999999999LL},
        {"string without text", Str(nullptr), 0, 0, 0, 0},
        {"pointer", Pointer(0x1234), 0, 0x1234, 0x1234, 0x1234},
    };
    for (ConvertCase& c : cases) {
        SCOPED_TRACE(c.what);
        CatchErrors errors;
        // NaN compares unequal to itself, so EXPECT_EQ would fail even on a right result.
        if (std::isnan(c.real)) {
            EXPECT_TRUE(std::isnan(ValueToReal(c.value)));
        } else if (ValueKind(c.value.v) != VALUE_PTR) {
            // Pointers are left out here because converting one to a real raises, which would
            // upset the empty-error check at the end of the loop.
            EXPECT_EQ(ValueToReal(c.value), c.real);
        }
        EXPECT_EQ(ValueToInt32(c.value), c.i32);
        EXPECT_EQ(ValueToInt64(c.value), c.i64);
        EXPECT_EQ(ValueToPointer(c.value), c.ptr);
        // One check covers the conversions above: even NaN, undefined and a string without text
        // convert silently.
        EXPECT_EQ(errors.Take(), "");
    }
}

// Truncation toward zero at the edges of each integer's range: a real that
// truncates into the range converts, any other gives the smallest integer.
TEST(ValueConvert, RealsTruncateToIntegersAtTheEdgesOfTheirRange)
{
    struct Case {
        double real;
        int32_t i32;
        int64_t i64;
    };
    // The edges differ by sign. 2147483647.9 still truncates to INT32_MAX and -2147483648.9 to
    // INT32_MIN, while 2147483648.0 is already outside. 9223372036854774784 is the largest double
    // below 2^63, so it is the last one an int64 takes.
    const Case cases[] = {
        {2.9, 2, 2},
        {-2.9, -2, -2},
        {-0.5, 0, 0},
        {2147483647.9, INT32_MAX, 2147483647LL},
        {2147483648.0, INT32_MIN, 2147483648LL},
        {-2147483648.9, INT32_MIN, -2147483648LL},
        {-2147483649.0, INT32_MIN, -2147483649LL},
        {9223372036854774784.0, INT32_MIN, 9223372036854774784LL},
        {9223372036854775808.0, INT32_MIN, INT64_MIN},
        {-9223372036854775808.0, INT32_MIN, INT64_MIN},
        {-1e19, INT32_MIN, INT64_MIN},
        {INFINITY, INT32_MIN, INT64_MIN},
        {-INFINITY, INT32_MIN, INT64_MIN},
        {NAN, INT32_MIN, INT64_MIN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RealToInt32(c.real), c.i32) << c.real;
        EXPECT_EQ(RealToInt64(c.real), c.i64) << c.real;
    }
}

TEST(ValueConvert, UnsetAndUnconvertibleKindsRaiseAndGiveZero)
{
    CatchErrors errors;
    // The error text begins with the target of the conversion, so the same unset value gives a
    // different message from each function.
    Value unset = Unset();
    EXPECT_EQ(ValueToReal(unset), 0.0);
    EXPECT_EQ(errors.Take(), "REAL argument is unset");
    EXPECT_EQ(ValueToInt32(unset), 0);
    EXPECT_EQ(errors.Take(), "I32 argument is unset");
    EXPECT_EQ(ValueToInt64(unset), 0);
    EXPECT_EQ(errors.Take(), "I64 argument is unset");
    EXPECT_EQ(ValueToPointer(unset), 0);
    EXPECT_EQ(errors.Take(), "PTR argument is unset");
    // Only the raised text is checked here; the returned hash is left open.
    ValueToHash(unset);
    EXPECT_EQ(errors.Take(), "HASH argument is unset");

    // The number at the end of the message is the operand's kind: 3 for a pointer, 6 for an
    // object.
    Value pointer = Pointer(8);
    EXPECT_EQ(ValueToReal(pointer), 0.0);
    EXPECT_EQ(errors.Take(), "REAL argument incorrect type 3");
    Value object = NullObject();
    EXPECT_EQ(ValueToInt32(object), 0);
    EXPECT_EQ(errors.Take(), "I32 argument incorrect type 6");
    EXPECT_EQ(ValueToInt64(object), 0);
    EXPECT_EQ(errors.Take(), "I64 argument incorrect type 6");
    EXPECT_EQ(ValueToPointer(object), 0);
    EXPECT_EQ(errors.Take(), "PTR argument incorrect type 6");
}

TEST(ValueConvert, AnArrayConvertsItsFirstElementCreatingIt)
{
    Value a;
    // Setting the kind by hand gives an array with no record, so the conversion has to make the
    // record, a row and a real element before it can read 0.
    a->kind = VALUE_ARRAY;
    a->pArray = nullptr;
    EXPECT_EQ(ValueToInt32(a), 0);
    // ASSERT rather than EXPECT, since the next lines dereference what this one checks.
    ASSERT_NE(a->pArray, nullptr);
    ASSERT_EQ(a->pArray->rowCount, 1);
    ASSERT_EQ(a->pArray->rows[0].length, 1);
    EXPECT_EQ(ValueKind(a->pArray->rows[0].elements[0]), VALUE_REAL);

    // Only the first element counts: 2.5 stays 2.5 as a real and truncates to 2 as an int64, and
    // the 9 is ignored.
    Value b = Row({2.5, 9});
    EXPECT_EQ(ValueToReal(b), 2.5);
    EXPECT_EQ(ValueToInt64(b), 2);
}

TEST(ValueConvert, AnArrayHoldingItselfConvertsWithoutEndlessRecursion)
{
    Value a = Row({1});
    // Element 0 is now the array itself, so following first elements would return to the same
    // array forever. The conversion has to notice this and give 0.
    ArraySetElement(a, a, 0);
    EXPECT_EQ(ValueToReal(a), 0.0);
}

TEST(ValueConvert, Hashes)
{
    Value real = Real(-7.9), text = Str("abc"), empty = Str(""), i64 = Int64(0x500000009LL), undefined;
    // A real hashes as its truncated integer, -7.9 to -7, and an int64 as its low word,
    // 0x500000009 to 9.
    EXPECT_EQ(ValueToHash(real), static_cast<uint32_t>(-7));
    // CRC-32 of "abc" (0x352441C2) without the final inversion.
    EXPECT_EQ(ValueToHash(text), ~0x352441C2u);
    EXPECT_EQ(ValueToHash(empty), 0xFFFFFFFFu);
    EXPECT_EQ(ValueToHash(i64), 9u);
    EXPECT_EQ(ValueToHash(undefined), 0u);
    // A missing record and a record without text hash differently: the first gives 0, the second
    // the same value as an empty string.
    Value noRecord;
    noRecord->kind = VALUE_STRING;
    noRecord->pString = nullptr;
    EXPECT_EQ(ValueToHash(noRecord), 0u);
    noRecord->pString = StringRecordTake(nullptr); // a record without text
    EXPECT_EQ(ValueToHash(noRecord), 0xFFFFFFFFu);
}

TEST(ValueConvert, TextOfEveryKind)
{
    struct Case {
        Value value;
        const char* text;
    };
    // A whole real that fits an int64 prints as an integer, other finite reals with two decimals.
    // So -2^63 prints plainly while 2^63, one past the range, gets ".00". 9007199254740993 has no
    // double of its own and becomes ...992 before printing.
    std::vector<Case> cases = {
        {Real(3.0), "3"},
        {Real(2.5), "2.50"},
        {Real(-0.0), "0"},
        {Real(1e20), "100000000000000000000.00"},
        {Real(-1.005), "-1.00"},
        {Real(NAN), "NaN"},
        {Real(9007199254740993.0), "9007199254740992"},
        {Real(-7.0), "-7"},
        {Real(-9223372036854775808.0), "-9223372036854775808"},
        {Real(9223372036854775808.0), "9223372036854775808.00"},
        {Real(-INFINITY), "-inf"},
        {Int64(-1), "-1"},
        {Int32(INT_MIN), "-2147483648"},
        {Bool(false), "0"},
        {Bool(true), "1"},
        {Str("héllo"), "héllo"},
        {Str(nullptr), ""},
        {Undefined(), "undefined"},
        {NullObject(), "null"},
        {Pointer(0xBEEF), "0000BEEF"},
        {Row({1, 2, 3}), "{ { 1,2,3 },  }"},
    };
    for (Case& c : cases) EXPECT_EQ(Text(c.value), c.text);

    Value oneEmptyRow;
    ArrayElementForWrite(oneEmptyRow, -1); // row 0, column -1: the row is made, no element
    EXPECT_EQ(Text(oneEmptyRow), "{ {  },  }");
    Value none;
    none->kind = VALUE_ARRAY;
    none->pArray = nullptr;
    EXPECT_EQ(Text(none), "{  }");

    CatchErrors errors;
    Value unset = Unset();
    EXPECT_EQ(Text(unset), "");
    EXPECT_EQ(errors.Take(), "STRING argument is unset");
}

TEST(ValueConvert, ArraysPrintOncePerConversion)
{
    // Within one conversion an array prints in full once and then as empty braces, which ends the
    // recursion on an array that holds itself.
    Value self = Row({5});
    ArraySetElement(self, self, 1);
    EXPECT_EQ(Text(self), "{ { 5,{  } },  }");
    // Printed again in a new conversion.
    EXPECT_EQ(Text(self), "{ { 5,{  } },  }");

    Value shared = Row({1});
    Value outer;
    ArraySetElement(outer, shared, 0);
    // Index 32000 lands at the start of row 1. The second place prints empty braces although
    // nothing is circular, because the same array was already printed in row 0.
    ArraySetElement(outer, shared, 32000);
    EXPECT_EQ(Text(outer), "{ { { { 1 },  } }, { {  } },  }");
}

TEST(ValueConvert, TextBuffersGrow)
{
    ValueTextBuffer t;
    ValueTextBuffer_Init(t, 4);
    // Three characters and the terminator fill the capacity of 4 exactly, so nothing grows yet.
    ValueTextBuffer_Append(t, "abc", 3);
    EXPECT_EQ(t.capacity, 4u);
    ValueTextBuffer_Append(t, "d", 1); // 3 + 1 + 1 > 4: max(8, 6)
    EXPECT_EQ(t.capacity, 8u);
    ValueTextBuffer_Append(t, "0123456789", 10); // max(16, 4 + 10 + 2)
    EXPECT_EQ(t.capacity, 16u);
    EXPECT_STREQ(t.text, "abcd0123456789");
    ValueTextBuffer_Free(t);

    // ValueAppendText grows by a different rule from ValueTextBuffer_Append: one and a half times
    // the size, rounded down, instead of at least double.
    ValueTextBuffer builder;
    Value v = Str("hello");
    ValueAppendText(builder, v); // capacity 0: 1.5 x (5 + 1)
    EXPECT_EQ(builder.capacity, 9u);
    ValueAppendText(builder, v); // room 3 < 6: 1.5 x 9 = 13
    EXPECT_EQ(builder.capacity, 13u);
    EXPECT_STREQ(builder.text, "hellohello");
    ValueTextBuffer_Free(builder);
}

} // namespace Value_ConvertTests
