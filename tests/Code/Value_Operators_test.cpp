/*
 * Checks the arithmetic operators on Values: binary forms, forms with a plain number, add-assign,
 * postfix steps, and the remainder of two reals. Most cases are table rows that name an operation,
 * its operands, and the kind, text and error expected. The loops run the operation under a
 * CatchErrors object and take the error before they print the result. The kind of the left operand
 * decides the arithmetic and the kind of the result, except where a plain number stands on the
 * left, which gives a real. The remainder is compared with std::fmod bit by bit.
 */
#include "ValueTest.h"

#include "Platform/Console.h"
#include "Code/VM_Handlers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace Value_OperatorsTests {

using BinaryFn = void (*)(RValue&, const RValue&, const RValue&);

// One operator call and what it must leave behind. The result is compared as text so that one
// field serves reals, strings, arrays and the other kinds alike; the kind is checked apart,
// because an int32 5 and a real 5 print the same.
struct BinaryCase {
    const char* what;
    BinaryFn op;
    Value left;
    Value right;
    uint32_t kind;     // of the result
    const char* text;  // of the result
    const char* error; // raised text, "" for none
};

// Rows are grouped by left kind, since that picks the rule. The right operand is first converted
// to the left's type: Int32(7) + Real(2.9) is 7 + 2 = 9, and Int32(7) / Real(0.5) divides by 0. A
// right operand that cannot convert raises and then counts as 0, so Real(2) + Pointer(16) is still
// 2. An integer division by zero raises and gives 0, while a real one gives infinity. INT_MIN / -1
// must give INT_MIN back, a quotient that plain C++ division leaves undefined.
std::vector<BinaryCase> BinaryCases()
{
    const char* none = "";
    return {
        // Real and bool left operands work in doubles and keep their kind.
        {"real+real", ValueAdd, Real(2.5), Real(1), VALUE_REAL, "3.50", none},
        {"real+int32", ValueAdd, Real(2), Int32(3), VALUE_REAL, "5", none},
        {"real+int64", ValueAdd, Real(2), Int64(4), VALUE_REAL, "6", none},
        {"real+bool", ValueAdd, Real(2), Bool(true), VALUE_REAL, "3", none},
        {"real+string parses", ValueAdd, Real(2), Str("3.5xyz"), VALUE_REAL, "5.50", none},
        {"real+hex string is 0", ValueAdd, Real(2), Str("0x10"), VALUE_REAL, "2", none},
        {"real+undefined", ValueAdd, Real(2), Undefined(), VALUE_REAL, "2", none},
        {"real+array element", ValueAdd, Real(2), Row({7}), VALUE_REAL, "9", none},
        {"real+pointer", ValueAdd, Real(2), Pointer(16), VALUE_REAL, "2", "REAL argument incorrect type 3"},
        {"real+unset", ValueAdd, Real(2), Unset(), VALUE_REAL, "2", "REAL argument is unset"},
        {"real+null object", ValueAdd, Real(2), NullObject(), VALUE_REAL, "2", "REAL argument incorrect type 6"},
        {"bool+bool", ValueAdd, Bool(true), Bool(true), VALUE_BOOL, "1", none},
        {"bool*real", ValueMul, Bool(true), Real(0), VALUE_BOOL, "0", none},
        {"real-real", ValueSub, Real(1), Real(3), VALUE_REAL, "-2", none},
        {"real*real", ValueMul, Real(1.5), Real(3), VALUE_REAL, "4.50", none},
        {"real/real", ValueDiv, Real(7), Real(2), VALUE_REAL, "3.50", none},
        {"real/0 is infinite", ValueDiv, Real(1), Real(0), VALUE_REAL, "inf", none},
        // int32 left operands: 32-bit arithmetic on ValueToInt32 of the right.
        {"int32+real truncates right", ValueAdd, Int32(7), Real(2.9), VALUE_INT32, "9", none},
        {"int32+string", ValueAdd, Int32(7), Str("12ab"), VALUE_INT32, "19", none},
        {"int32 wraps", ValueAdd, Int32(INT_MAX), Int32(1), VALUE_INT32, "-2147483648", none},
        {"int32*int32 wraps", ValueMul, Int32(65536), Int32(65536), VALUE_INT32, "0", none},
        {"int32/real", ValueDiv, Int32(7), Real(2), VALUE_INT32, "3", none},
        {"int32/int32 toward zero", ValueDiv, Int32(-7), Int32(2), VALUE_INT32, "-3", none},
        {"int32/0", ValueDiv, Int32(7), Int32(0), VALUE_INT32, "0", "DoDiv :: Divide by zero"},
        {"int32/0.5 truncates to 0", ValueDiv, Int32(7), Real(0.5), VALUE_INT32, "0", "DoDiv :: Divide by zero"},
        {"int32 min/-1", ValueDiv, Int32(INT_MIN), Int32(-1), VALUE_INT32, "-2147483648", none},
        {"int32-int64 low word", ValueSub, Int32(10), Int64(0x100000003LL), VALUE_INT32, "7", none},
        // int64 left operands.
        {"int64+real", ValueAdd, Int64(1LL << 40), Real(1), VALUE_INT64, "1099511627777", none},
        {"int64*int32", ValueMul, Int64(-3), Int32(5), VALUE_INT64, "-15", none},
        {"int64/0", ValueDiv, Int64(5), Int32(0), VALUE_INT64, "0", "DoDiv :: Divide by zero"},
        {"int64 min/-1", ValueDiv, Int64(INT64_MIN), Int64(-1), VALUE_INT64, "-9223372036854775808", none},
        {"int64 wraps", ValueAdd, Int64(INT64_MAX), Int32(1), VALUE_INT64, "-9223372036854775808", none},
        // Strings only add to strings.
        {"string+string", ValueAdd, Str("ab"), Str("cd"), VALUE_STRING, "abcd", none},
        {"string+empty record", ValueAdd, Str("ab"), Str(nullptr), VALUE_STRING, "ab", none},
        {"string+number", ValueAdd, Str("ab"), Real(1), VALUE_STRING, "ab", "unable to add a number to string"},
        {"string+undefined", ValueAdd, Str("ab"), Undefined(), VALUE_STRING, "ab",
         "invalid type for += lhs=ab (type=1), rhs=undefined (type=5)"},
        {"string-real", ValueSub, Str("ab"), Real(1), VALUE_STRING, "ab",
         "invalid type for -= lhs=ab (type=1), rhs=1 (type=0)"},
        {"string*string", ValueMul, Str("a"), Str("b"), VALUE_STRING, "a",
         "invalid type for *= lhs=a (type=1), rhs=b (type=1)"},
        {"string/real", ValueDiv, Str("a"), Real(2), VALUE_STRING, "a",
         "invalid type for /= lhs=a (type=1), rhs=2 (type=0)"},
        // Every other left kind is a type error; the result is the left operand.
        {"array+real", ValueAdd, Row({1, 2, 3}), Real(1), VALUE_ARRAY, "{ { 1,2,3 },  }",
         "invalid type for += lhs={ { 1,2,3 },  } (type=2), rhs=1 (type=0)"},
        {"undefined+real", ValueAdd, Undefined(), Real(1), VALUE_UNDEFINED, "undefined",
         "invalid type for += lhs=undefined (type=5), rhs=1 (type=0)"},
        {"pointer-real", ValueSub, Pointer(0xAB), Real(2.5), VALUE_PTR, "000000AB",
         "invalid type for -= lhs=000000AB (type=3), rhs=2.50 (type=0)"},
        {"null object*int32", ValueMul, NullObject(), Int32(2), VALUE_OBJECT, "null",
         "invalid type for *= lhs=null (type=6), rhs=2 (type=7)"},
    };
}

TEST(ValueOperators, EveryKindPairGivesItsResultOrItsError)
{
    for (BinaryCase& c : BinaryCases()) {
        SCOPED_TRACE(c.what);
        CatchErrors errors;
        // Starting from a real 99 shows an operator that fails to write its result: the error rows
        // too must replace it, most of them with the left operand.
        Value result = Real(99);
        c.op(result, c.left, c.right);
        // The error is taken before the result is printed, because printing may raise an error of
        // its own and would mix with the operator's.
        EXPECT_EQ(errors.Take(), c.error);
        EXPECT_EQ(ValueKind(result.v), c.kind);
        EXPECT_EQ(Text(result), c.text);
    }
}

TEST(ValueOperators, BoolArithmeticStaysBoolWithTheDoubleResult)
{
    Value result;
    ValueAdd(result, Bool(true), Bool(true));
    EXPECT_EQ(ValueKind(result.v), VALUE_BOOL);
    // The payload holds the full double sum 2, although the kind is still bool and the text reads
    // 1. Code that reads val directly therefore sees 2, not 1.
    EXPECT_EQ(result->val, 2.0);
    EXPECT_EQ(Text(result), "1");
}

TEST(ValueOperators, OperandsAreLeftUnchangedAndStringsAreShared)
{
    Value a = Str("ab"), b = Str("cd"), result;
    ValueAdd(result, a, b);
    EXPECT_EQ(Text(a), "ab");
    EXPECT_EQ(Text(b), "cd");
    // The joined text lives in a record of its own. Each count stays at 1, so the addition neither
    // keeps a hold on an operand's record nor writes into it.
    EXPECT_EQ(a->pString->refCount, 1);
    EXPECT_EQ(result->pString->refCount, 1);
    EXPECT_EQ(result->pString->length, 4);
    // The result may be one of the operands.
    ValueAdd(a, a, b);
    // With the result and the left operand being the same Value, both texts must be read before
    // the old record of a is let go.
    EXPECT_EQ(Text(a), "abcd");
}

TEST(ValueOperators, AddAssignChangesTheLeftOperandInPlace)
{
    Value s = Str("x");
    ValueAddAssign(s, Str("y"));
    EXPECT_EQ(Text(s), "xy");
    Value i = Int32(5);
    // The right side is truncated before the addition, 5 + 2 = 7, and the left operand keeps its
    // int32 kind.
    ValueAddAssign(i, Real(2.7));
    EXPECT_EQ(ValueKind(i.v), VALUE_INT32);
    EXPECT_EQ(i->v32, 7);
    CatchErrors errors;
    // A failed add-assign must leave the left string as it was, which the last check confirms.
    ValueAddAssign(s, Int32(1));
    EXPECT_EQ(errors.Take(), "unable to add a number to string");
    EXPECT_EQ(Text(s), "xy");
}

// A number on one side cannot be stored as a Value operand, since its C++ type picks the function.
// Each row therefore wraps the call in a lambda that holds the number, and the table stores just
// the Value side.
struct NumberShapeCase {
    const char* what;
    std::function<void(RValue&, Value&)> op;
    Value operand;
    uint32_t kind;
    const char* text;
    const char* error;
};

TEST(ValueOperators, ShapesWithAPlainNumber)
{
    const char* none = "";
    // These forms differ from the two-Value operators in places. Adding a number to an array,
    // undefined or a pointer copies the operand without an error, where ValueAdd raises. A string
    // still raises on addition, and multiplying one reports the int 3 as a real, type 0. Adding -1
    // to an int64 of 2^32 must sign-extend and give 4294967295; zero extension would give
    // 8589934591. With the number on the left the Value is read as a real, so 5 + "3" is a real 8.
    std::vector<NumberShapeCase> cases = {
        {"real+int", [](RValue& r, Value& v) { ValueAddInt(r, v, 2); }, Real(1.5), VALUE_REAL, "3.50", none},
        {"bool+int", [](RValue& r, Value& v) { ValueAddInt(r, v, 2); }, Bool(true), VALUE_BOOL, "1", none},
        {"int32+int wraps", [](RValue& r, Value& v) { ValueAddInt(r, v, 1); }, Int32(INT_MAX), VALUE_INT32, "-2147483648", none},
        {"int64+int sign-extends", [](RValue& r, Value& v) { ValueAddInt(r, v, -1); }, Int64(1LL << 32), VALUE_INT64, "4294967295", none},
        {"string+int", [](RValue& r, Value& v) { ValueAddInt(r, v, 5); }, Str("3"), VALUE_STRING, "3", "unable to add a number to string"},
        {"array+int is a copy", [](RValue& r, Value& v) { ValueAddInt(r, v, 1); }, Row({4}), VALUE_ARRAY, "{ { 4 },  }", none},
        {"undefined+int is a copy", [](RValue& r, Value& v) { ValueAddInt(r, v, 1); }, Undefined(), VALUE_UNDEFINED, "undefined", none},
        {"int32+real", [](RValue& r, Value& v) { ValueAddReal(r, v, 2.7); }, Int32(7), VALUE_INT32, "9", none},
        {"int64+real", [](RValue& r, Value& v) { ValueAddReal(r, v, -2.7); }, Int64(7), VALUE_INT64, "5", none},
        {"real+float", [](RValue& r, Value& v) { ValueAddFloat(r, v, 0.5f); }, Real(1), VALUE_REAL, "1.50", none},
        {"string+real", [](RValue& r, Value& v) { ValueAddReal(r, v, 1.0); }, Str("a"), VALUE_STRING, "a", "unable to add a number to string"},
        {"pointer+real is a copy", [](RValue& r, Value& v) { ValueAddReal(r, v, 1.0); }, Pointer(1), VALUE_PTR, "00000001", none},
        {"int32-real", [](RValue& r, Value& v) { ValueSubReal(r, v, 2.7); }, Int32(7), VALUE_INT32, "5", none},
        {"real-int", [](RValue& r, Value& v) { ValueSubInt(r, v, 2); }, Real(7), VALUE_REAL, "5", none},
        {"int32*int", [](RValue& r, Value& v) { ValueMulInt(r, v, 3); }, Int32(7), VALUE_INT32, "21", none},
        {"real/real", [](RValue& r, Value& v) { ValueDivReal(r, v, 4); }, Real(1), VALUE_REAL, "0.25", none},
        {"int32/0.0", [](RValue& r, Value& v) { ValueDivReal(r, v, 0.0); }, Int32(1), VALUE_INT32, "0", "DoDiv :: Divide by zero"},
        {"string*int", [](RValue& r, Value& v) { ValueMulInt(r, v, 3); }, Str("a"), VALUE_STRING, "a",
         "invalid type for *= lhs=a (type=1), rhs=3 (type=0)"},
        {"int+string value", [](RValue& r, Value& v) { IntAddValue(r, 5, v); }, Str("3"), VALUE_REAL, "8", none},
        {"int+int32 value", [](RValue& r, Value& v) { IntAddValue(r, 5, v); }, Int32(3), VALUE_REAL, "8", none},
        {"real+bool value", [](RValue& r, Value& v) { RealAddValue(r, 0.5, v); }, Bool(true), VALUE_REAL, "1.50", none},
        {"int-value", [](RValue& r, Value& v) { IntSubValue(r, 5, v); }, Int64(7), VALUE_REAL, "-2", none},
        {"int*value", [](RValue& r, Value& v) { IntMulValue(r, 5, v); }, Undefined(), VALUE_REAL, "0", none},
        {"int*pointer", [](RValue& r, Value& v) { IntMulValue(r, 5, v); }, Pointer(1), VALUE_REAL, "0", "REAL argument incorrect type 3"},
    };
    for (NumberShapeCase& c : cases) {
        SCOPED_TRACE(c.what);
        CatchErrors errors;
        Value result;
        // The operand is passed by plain reference, but the rows use separate Values for operand
        // and result; writing into the operand itself is covered by the ValueAdd(a, a, b) case.
        c.op(result, c.operand);
        EXPECT_EQ(errors.Take(), c.error);
        EXPECT_EQ(ValueKind(result.v), c.kind);
        EXPECT_EQ(Text(result), c.text);
    }
}

TEST(ValueOperators, PostfixFormsReturnTheOldValueAndStepTheValue)
{
    // The flag picks ValuePostInc or ValuePostDec, and the two texts are the value before and
    // after the step.
    struct Case {
        const char* what;
        Value value;
        bool increment;
        const char* oldText;
        const char* newText;
    };
    // The integer rows sit where the step crosses a boundary: INT_MAX wraps to INT_MIN, 0xFFFFFFFF
    // carries into the high word of the int64, and 0 steps down to -1 in all 64 bits.
    std::vector<Case> cases = {
        {"real++", Real(1.5), true, "1.50", "2.50"},
        {"bool--", Bool(true), false, "1", "0"},
        {"int32++ wraps", Int32(INT_MAX), true, "2147483647", "-2147483648"},
        {"int64++ carries", Int64(0xFFFFFFFFLL), true, "4294967295", "4294967296"},
        {"int64--", Int64(0), false, "0", "-1"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        Value result;
        (c.increment ? ValuePostInc : ValuePostDec)(result, c.value);
        // The old value must be copied out before the step is written back. Checking both texts
        // catches a result that is taken after the step.
        EXPECT_EQ(Text(result), c.oldText);
        EXPECT_EQ(Text(c.value), c.newText);
        // The step must keep the kind, so a bool stays a bool and an int64 does not turn into a
        // real.
        EXPECT_EQ(ValueKind(result.v), ValueKind(c.value.v));
    }
}

TEST(ValueOperators, PostfixOnOtherKindsRaisesWithTheValueOnBothSides)
{
    CatchErrors errors;
    Value s = Str("ab"), result;
    // There is no second operand, so the message shows the value itself on both sides. The string
    // must come out unchanged.
    ValuePostInc(result, s);
    EXPECT_EQ(errors.Take(), "invalid type for ++ lhs=ab (type=1), rhs=ab (type=1)");
    EXPECT_EQ(Text(s), "ab");
    // A Value declared without an initializer is undefined, which is why the message reads type 5.
    Value u;
    ValuePostDec(result, u);
    EXPECT_EQ(errors.Take(), "invalid type for -- lhs=undefined (type=5), rhs=undefined (type=5)");
}

TEST(ValueOperators, TypeErrorTextIgnoresMarkerBitsAndIsCutToTheRaiseBuffer)
{
    CatchErrors errors;
    Value marked = Real(3);
    // The kind word carries a marker bit beside the kind. The message has to mask it off, or the
    // type would print as a large number instead of 5.
    marked->kind = VALUE_UNDEFINED | VALUE_MARK_MAP;
    Value result;
    ValueSub(result, marked, Real(1));
    EXPECT_EQ(errors.Take(), "invalid type for -= lhs=undefined (type=5), rhs=1 (type=0)");

    // A 3000-character operand makes the message longer than the raise buffer takes, so it has to
    // be cut to 1023 characters rather than written past the end.
    std::string longText(3000, 'x');
    Value s = Str(longText.c_str());
    ValueSub(result, s, Real(1));
    EXPECT_EQ(errors.Take().size(), 1023u);
}

TEST(ValueOperators, DivisionByZeroEndsTheProcessLikeEveryRaisedError)
{
    // EXPECT_EXIT runs the block in a child process, so the changed g_headless does not reach
    // other tests. No CatchErrors object is in place here, so the raised error ends the process
    // with code 1 instead of being gathered.
    EXPECT_EXIT(
        {
            g_headless = true;
            Value r;
            ValueDiv(r, Int32(1), Int32(0));
        },
        testing::ExitedWithCode(1), "");
}

// The machine's real remainder gives fmod's bits: the dividend's sign (a zero
// result too), whole operands on both sides of the integer shortcuts' ranges,
// fractions, and the values fmod treats apart.
TEST(ValueOperators, RealRemainderHasTheBitsOfFmod)
{
    // The integer shortcuts have limits near 2^32, so the rows use operands just below, at and
    // above this value.
    const double big = 4294967296.0; // 2^32
    // The sign rows matter as much as the sizes: -6 mod 3 is -0.0, and 7 mod -3 is 1 because the
    // divisor's sign is ignored. A finite dividend with an infinite divisor comes back unchanged,
    // so 3 mod infinity is 3, while an infinite dividend or a zero divisor gives NaN. 2^32 * 3 + 1
    // mod 2^32 leaves 1, which is lost if the dividend is cut to 32 bits carelessly.
    const std::vector<std::pair<double, double>> cases = {
        {7, 3},           {-7, 3},          {7, -3},          {-7, -3},        {6, 3},
        {-6, 3},          {-6, -3},         {0, 5},           {-0.0, 5},       {-0.0, -5},
        {5, 7},           {-5, 7},          {1, 1},           {-1, 1},         {big - 1, 2},
        {-(big - 1), 10}, {big, 3},         {-big, 3},        {big * 3 + 1, big}, {1e300, 7},
        {10, big - 1},    {10, big},        {7.5, 2},         {-7.5, 2},       {7, 2.5},
        {7, 0.5},         {3, 0.25},        {0.75, 1},        {-0.75, 1},      {5, 1e-11},
        {INFINITY, 3},    {-INFINITY, 3},   {3, INFINITY},    {-3, -INFINITY}, {NAN, 3},
        {3, NAN},         {3, 0},           {-3, -0.0},       {0, 0},
        // past 2^32, up to the last whole reals below 2^53 and just past them
        {big * 1103 + 12345, big / 2}, {-(big * 256 + 5), 7}, {9007199254740991.0, 10}, {9007199254740991.0, big * 3 + 1},
        {9007199254740992.0, 3}, {-9007199254740990.0, 9007199254740991.0}, {big * 5, big * 5}, {1e15 + 0.5, 7},
    };
    for (const auto& [x, y] : cases) {
        const double expected = std::fmod(x, y), got = VM_RealMod(x, y);
        // NaN has many bit patterns, so for these rows it is enough that both results are NaN.
        if (std::isnan(expected)) {
            EXPECT_TRUE(std::isnan(got)) << x << " mod " << y;
            continue;
        }
        // Comparing bits instead of doubles is what tells -0.0 from 0.0, which == treats as equal.
        // memcpy reads them without breaking the aliasing rules.
        uint64_t expectedBits, gotBits;
        std::memcpy(&expectedBits, &expected, 8);
        std::memcpy(&gotBits, &got, 8);
        EXPECT_EQ(gotBits, expectedBits) << x << " mod " << y << ": " << got << " against " << expected;
    }
}

} // namespace Value_OperatorsTests
