/*
 * Checks the numeric, type-test, conversion and random built-ins by calling them by name through
 * the script fixture and comparing the returned value, its kind and the reported error text. Plain
 * number results sit in a table walked by one loop, while behaviour that depends on strings, kind
 * words, errors or generator state has its own test. The random tests draw from shared generator
 * state, so a test that compares sequences sets the seed right before drawing. The closing tests
 * call the C++ routines directly and check where names land in the built-in table.
 */
#include "Function/ScriptLibraryFixture.h"

#include "Base/Random.h"

#include <cmath>
#include <set>

namespace MathTests {

using MathBuiltins = ScriptLibraryFixture;

// One row of the table: the built-in's name, its numeric arguments in call order and the result it
// must give. An empty argument list calls the built-in with no arguments.
struct NumberCase {
    const char* name;
    std::vector<double> args;
    double expected;
};

TEST_F(MathBuiltins, NumberRoutinesGiveTheirTableValues)
{
    // Expected values of single-precision routines are written as floats widened to double, since
    // the double nearest to pi differs from the float nearest to pi by far more than the
    // comparison allows. Some rows pin down a choice: median of 5, 1, 4, 2 sorts to 1, 2, 4, 5 and
    // takes the upper middle, 4; clamp of 5 to the reversed bounds 10 and 0 raises it to 10 first
    // and then cuts it to 0; angle_difference of 180 and 0 gives -180, not 180.
    const NumberCase cases[] = {
        // Rounding: halves to the even neighbour; NaN and out of range give the smallest integer.
        {"round", {2.5}, 2}, {"round", {3.5}, 4}, {"round", {-2.5}, -2}, {"round", {2.6}, 3},
        {"round", {3e9}, -2147483648.0}, {"round", {NAN}, -2147483648.0}, {"round", {2147483647.4}, 2147483647},
        {"floor", {-1.5}, -2}, {"ceil", {-1.5}, -1}, {"abs", {-3}, 3},
        {"sign", {-0.1}, -1}, {"sign", {0}, 0}, {"sign", {7}, 1}, {"sign", {NAN}, -1},
        {"frac", {-2.75}, -0.75}, {"frac", {3.25}, 0.25},
        {"sqrt", {9}, 3}, {"sqr", {-4}, 16}, {"exp", {0}, 1}, {"ln", {1}, 0}, {"log2", {8}, 3}, {"log10", {1000}, 3},
        {"power", {2, 10}, 1024}, {"logn", {2, 8}, 3},
        // Single-precision trigonometry snaps tiny results to 0.
        {"dsin", {180}, 0}, {"dcos", {90}, 0}, {"sin", {0.000001}, 0}, {"dsin", {90}, 1}, {"dcos", {180}, -1},
        {"darctan2", {1, 1}, 45}, {"darcsin", {1}, 90}, {"darccos", {1}, 0}, {"darctan", {1}, 45},
        {"arctan2", {0, -1}, static_cast<double>(3.14159265f)}, {"sin", {0.5}, static_cast<double>(std::sin(0.5f))},
        {"degtorad", {180}, static_cast<double>(3.14159265358979f)},
        {"radtodeg", {static_cast<double>(3.14159265358979f)}, 180},
        // Statistics over many arguments.
        {"min", {4, 2, 8, 2}, 2}, {"max", {4, 9, 8}, 9}, {"min3", {3, 1, 2}, 1}, {"max3", {3, 1, 2}, 3},
        {"min", {}, 0}, {"mean", {1, 2, 3, 6}, 3}, {"mean", {}, 0},
        {"median", {5, 1, 4, 2}, 4}, {"median", {5, 1, 4}, 4}, {"median", {9}, 9}, {"median", {}, 0},
        {"clamp", {5, 10, 0}, 0}, {"clamp", {-3, 0, 10}, 0}, {"clamp", {5, 0, 10}, 5}, {"clamp", {50, 0, 10}, 10},
        {"lerp", {0, 10, 1.5}, 15}, {"lerp", {2, 4, 0.5}, 3},
        // Plane geometry in the y-down room.
        {"point_direction", {0, 0, 0, 10}, 270}, {"point_direction", {0, 0, 0, -10}, 90},
        {"point_direction", {0, 0, 0, 0}, 0}, {"point_direction", {0, 0, -5, 0}, 180},
        {"point_direction", {0, 0, 10, 10}, 315}, {"point_direction", {0, 0, 10, 0}, 0},
        {"point_direction", {3, 3, 4, 2}, 45},
        {"point_distance", {0, 0, 3, 4}, 5}, {"point_distance", {1, 1, 1, 1}, 0},
        {"point_distance_3d", {0, 0, 0, 2, 3, 6}, 7},
        {"lengthdir_x", {10, 90}, 0}, {"lengthdir_y", {10, 90}, -10}, {"lengthdir_x", {10, 0}, 10},
        {"lengthdir_y", {10, 270}, 10}, {"lengthdir_x", {10, 180}, -10},
        {"lengthdir_x", {10, 60}, static_cast<double>(static_cast<float>(std::cos(static_cast<float>(60 * 3.14159265358979f / 180))) * 10.0f)},
        {"dot_product", {1, 2, 3, 4}, 11}, {"dot_product_3d", {1, 2, 3, 4, 5, 6}, 32},
        {"dot_product_normalised", {2, 0, 0, 5}, 0}, {"dot_product_normalised", {3, 0, 7, 0}, 1},
        {"dot_product_3d_normalised", {0, 0, 2, 0, 0, -4}, -1},
        {"angle_difference", {10, 350}, 20}, {"angle_difference", {350, 10}, -20},
        {"angle_difference", {180, 0}, -180}, {"angle_difference", {0, 720}, 0},
        // Comparison tolerance: 0 gives 1e-11, values outside [0, 1) are ignored.
        {"math_get_epsilon", {}, 1e-10},
    };
    for (const NumberCase& c : cases) {
        const double got = CallReal(c.name, Nums(c.args));
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(got)) << c.name;
        } else {
            // EXPECT_DOUBLE_EQ allows four units in the last place, which absorbs rounding in the
            // last bits but not a loss to single precision. Against an expected 0 it leaves
            // practically no room, so the rows that snap to 0 really need the snap.
            EXPECT_DOUBLE_EQ(got, c.expected) << c.name << " of " << ::testing::PrintToString(c.args);
        }
    }
}

TEST_F(MathBuiltins, SqrtAndArcsinOutsideTheirDomainReportAndGiveZero)
{
    // A domain error gives 0 as the result and leaves its text in the error record, so both are
    // checked after each call.
    EXPECT_EQ(CallReal("sqrt", {Num(-1)}), 0);
    EXPECT_NE(LastError().find("Cannot apply sqrt to negative number."), std::string::npos);
    EXPECT_EQ(CallReal("arcsin", {Num(2)}), 0);
    EXPECT_NE(LastError().find("Error in function arcsin()."), std::string::npos);
    // The degree form reports under the name of the radian form, so the text to look for is
    // arccos(), not darccos().
    EXPECT_EQ(CallReal("darccos", {Num(-1.5)}), 0);
    EXPECT_NE(LastError().find("Error in function arccos()."), std::string::npos);
    // These errors are reported without being fatal, so a script could go on after them.
    EXPECT_FALSE(g_error.fatalOccurred);
}

TEST_F(MathBuiltins, SinglePrecisionRoutinesReportStringsWhereDoubleOnesConvertThem)
{
    EXPECT_EQ(CallReal("sin", {Str("1")}), 0);
    // Taking the text here also matters for the last check, which expects no error left over from
    // sin.
    EXPECT_NE(TakeRaised().find("(KWGF)"), std::string::npos);
    EXPECT_EQ(CallReal("abs", {Str("-4")}), 4);
    EXPECT_EQ(TakeRaised(), "");
}

// 0 is replaced by 1e-11 and 0.25 is stored as given. The calls with 1 and -0.1 must then leave
// 0.25 in place, which is why it is set before them.
TEST_F(MathBuiltins, EpsilonSetterKeepsOnlyValuesFromZeroToBelowOne)
{
    Call("math_set_epsilon", {Num(0)});
    EXPECT_EQ(CallReal("math_get_epsilon"), 1e-11);
    Call("math_set_epsilon", {Num(0.25)});
    EXPECT_EQ(MathEpsilon, 0.25);
    Call("math_set_epsilon", {Num(1)});
    Call("math_set_epsilon", {Num(-0.1)});
    EXPECT_EQ(MathEpsilon, 0.25);
}

TEST_F(MathBuiltins, MinAndMaxReturnTheWinningArgumentUnchanged)
{
    // The string takes part in the comparison as the number 7, so 3 wins here and comes back as a
    // real.
    RValue r = Call("min", {Str("7"), Num(3)});
    EXPECT_EQ(ValueKind(r), VALUE_REAL);
    EXPECT_EQ(r.val, 3);
    ValueFree(r);
    r = Call("max", {Num(1), Str("7")});
    // The winner keeps its own kind: the string "7" beats 1 and is returned as a string, not as
    // the number 7. The assertion stops the test on another kind, because the next line reads the
    // value as text.
    ASSERT_EQ(ValueKind(r), VALUE_STRING);
    EXPECT_STREQ(ValueStringText(r), "7");
    ValueFree(r);
    // Ties go to the first argument.
    r = Call("min", {Int(2), Num(2)});
    // Both arguments equal 2, so only the kind shows which one was returned; int32 means the
    // first.
    EXPECT_EQ(ValueKind(r), VALUE_INT32);
    ValueFree(r);
}

TEST_F(MathBuiltins, TypeTestsCompareTheWholeKindWord)
{
    RValue flagged = Num(1);
    // The extra bit leaves the number itself unchanged, so a 0 from is_real can only come from
    // comparing the full kind word instead of the masked kind.
    flagged.kind |= VALUE_MARK_LIST;
    EXPECT_EQ(CallReal("is_real", {flagged}), 0) << "a marked kind word is not plain real";
    EXPECT_EQ(CallReal("is_real", {Num(1)}), 1);
    EXPECT_EQ(CallReal("is_string", {Str("a")}), 1);
    EXPECT_EQ(CallReal("is_int32", {Int(1)}), 1);
    RValue b;
    ValueMakeBool(b, true);
    EXPECT_EQ(CallReal("is_bool", {b}), 1);
    RValue u;
    ValueMakeUndefined(u);
    EXPECT_EQ(CallReal("is_undefined", {u}), 1);
    EXPECT_EQ(CallReal("is_array", {Num(1)}), 0);
}

TEST_F(MathBuiltins, ConversionsMakeTheirKinds)
{
    EXPECT_EQ(CallReal("real", {Str("12.5")}), 12.5);
    RValue u;
    ValueMakeUndefined(u);
    EXPECT_EQ(CallReal("real", {u}), 0);
    // 9007199254740993 is 2^53 + 1, which a double cannot hold. Getting it back exactly shows that
    // the text is parsed as an integer without passing through a double.
    RValue r = Call("int64", {Str("9007199254740993")});
    EXPECT_EQ(ValueKind(r), VALUE_INT64);
    EXPECT_EQ(r.v64, 9007199254740993LL);
    // The text is read as hexadecimal without a prefix: ff is 15 * 16 + 15 = 255.
    r = Call("ptr", {Str("ff")});
    EXPECT_EQ(ValueKind(r), VALUE_PTR);
    EXPECT_EQ(reinterpret_cast<intptr_t>(r.ptr), 255);
}

TEST_F(MathBuiltins, IntegerRandomsStayInTheirInclusiveRanges)
{
    // A fixed seed makes the draws repeatable, so the coverage check below gives the same answer
    // on every run.
    Random_Seed(1234);
    struct RangeCase {
        const char* name;
        std::vector<double> args;
        // Both ends are inclusive and low is the smaller one, even where the arguments are given
        // in descending order, as in irandom_range of 5 and 2.
        double low, high;
    };
    const RangeCase cases[] = {
        {"irandom", {0}, 0, 0},         {"irandom", {3}, 0, 3},          {"irandom", {-3}, -3, 0},
        {"irandom_range", {5, 2}, 2, 5}, {"irandom_range", {2, 5}, 2, 5}, {"irandom_range", {4, 4}, 4, 4},
        {"irandom_range", {-2, 1}, -2, 1},
    };
    for (const RangeCase& c : cases) {
        std::set<double> seen;
        for (int i = 0; i < 400; ++i) {
            const double v = CallReal(c.name, Nums(c.args));
            ASSERT_GE(v, c.low) << c.name;
            ASSERT_LE(v, c.high) << c.name;
            ASSERT_EQ(v, std::floor(v)) << c.name;
            seen.insert(v);
        }
        // An inclusive range holds high - low + 1 integers, so -3 to 0 must yield 4 distinct
        // values. With at most four values per range, 400 draws leave practically no chance of
        // missing one.
        EXPECT_EQ(seen.size(), static_cast<size_t>(c.high - c.low + 1)) << c.name << " reaches every value";
    }
    // The largest bounds neither wrap nor fail.
    EXPECT_GE(CallReal("irandom", {Num(9.3e18)}), 0);
    // 9.3e18 is above the largest signed 64-bit integer, about 9.22e18, so these bounds cannot be
    // converted to that type unchanged.
    EXPECT_LE(CallReal("irandom_range", {Num(-9.3e18), Num(9.3e18)}), 9.3e18);
}

TEST_F(MathBuiltins, RealRandomsStayInTheirHalfOpenRanges)
{
    EXPECT_EQ(CallReal("random", {Num(0)}), 0);
    for (int i = 0; i < 200; ++i) {
        // The bounds are given in descending order and still mean 1 up to but not including 3.
        const double r = CallReal("random_range", {Num(3), Num(1)});
        ASSERT_GE(r, 1);
        ASSERT_LT(r, 3);
        // A negative limit mirrors the range: 0 can be drawn, -2 cannot.
        const double n = CallReal("random", {Num(-2)});
        ASSERT_LE(n, 0);
        ASSERT_GT(n, -2);
    }
}

TEST_F(MathBuiltins, SeededSequenceRepeatsAndTheSeedReadsUnsigned)
{
    Call("random_set_seed", {Num(-1)});
    // -1 is kept as the 32-bit pattern of all ones and reads back as 2^32 - 1.
    EXPECT_EQ(CallReal("random_get_seed"), 4294967295.0);
    // Every call advances the generator, so two results are comparable only if the same seed is
    // set before each. The closing call to random also covers the real-valued path after the
    // integer draws.
    auto draw = [this] {
        std::vector<double> values;
        for (int i = 0; i < 8; ++i) values.push_back(CallReal("irandom", {Num(1000000)}));
        values.push_back(CallReal("random", {Num(1)}));
        return values;
    };
    Call("random_set_seed", {Num(42)});
    const std::vector<double> first = draw();
    Call("random_set_seed", {Num(42)});
    EXPECT_EQ(draw(), first);
    // irandom draws two 32-bit outputs: low word, then the high word without its top bit.
    Call("random_set_seed", {Num(42)});
    // The two declarators are evaluated from left to right, so low receives the first output and
    // high the second. Masking the top bit of high keeps the combined number within 63 bits and
    // therefore never negative.
    const uint64_t low = Random_Next(), high = Random_Next() & 0x7FFFFFFFu;
    // The limit 1000000 is itself a possible result, hence the remainder by 1000001.
    EXPECT_EQ(first[0], static_cast<double>((low | (high << 32)) % 1000001));
}

TEST_F(MathBuiltins, RandomizeSeedsFromTheClockAndAnswersTheSeed)
{
    const double seed = CallReal("randomize");
    EXPECT_GE(seed, 0);
    // The seed is compared as an unsigned 32-bit number, the same form that random_get_seed gives.
    EXPECT_EQ(seed, static_cast<double>(static_cast<uint32_t>(Random_GetSeed())));
}

TEST_F(MathBuiltins, ChooseCoversEveryArgumentAndCopiesIt)
{
    std::set<std::string> seen;
    for (int i = 0; i < 300; ++i) {
        RValue r = Call("choose", {Str("a"), Str("b"), Num(3), Str("d"), Str("e"), Str("f"), Str("g")});
        // The one numeric argument is entered as "3", so the seven arguments become seven distinct
        // entries. The set stores its own copy of the text, which has to happen before the value
        // is freed.
        seen.insert(ValueKind(r) == VALUE_STRING ? ValueStringText(r) : "3");
        ValueFree(r);
    }
    EXPECT_EQ(seen.size(), 7u);
    // With nothing to choose from, the answer is 0.
    EXPECT_EQ(CallReal("choose"), 0);
}

TEST_F(MathBuiltins, DirectFormsBehaveAsTheirBuiltins)
{
    EXPECT_EQ(Math_PointDirection(0, 0, 10, 10), 315.0f);
    EXPECT_EQ(Math_LengthDirX(10, 90), 0.0f);
    EXPECT_EQ(Math_LengthDirY(10, 90), -10.0f);
    EXPECT_EQ(Math_Abs(-2.5), 2.5);
    EXPECT_EQ(RandomUpTo(0), 0);
    RValue a = Num(5), b = Num(-1), c = Num(3);
    // The direct forms take an array of pointers to values, not the values themselves.
    RValue* values[] = {&a, &b, &c};
    RValue result;
    ValueMakeUndefined(result);
    // The returned pointer leads to the result, so it can be read in the same expression.
    EXPECT_EQ(Math_Min(&result, 3, values)->val, -1);
    Math_Choose(&result, 3, values);
    EXPECT_TRUE(result.val == 5 || result.val == -1 || result.val == 3);
    EXPECT_EQ(Math_Choose(&result, 0, values)->val, 0);
    // The limit is exclusive, so a limit of 1 leaves only 0. For -5 the range runs from above -5
    // up to 0; the two checks below use separate draws.
    EXPECT_EQ(Math_RandomBelow(1), 0);
    EXPECT_LE(Math_RandomBelow(-5), 0);
    EXPECT_GT(Math_RandomBelow(-5), -5);
}

TEST_F(MathBuiltins, GroupRegistersItsNamesInOrder)
{
    int first = -1, last = -1;
    ASSERT_TRUE(Builtin_Find("is_bool", &first));
    ASSERT_TRUE(Builtin_Find("angle_difference", &last));
    // Positions are measured from the first name, so the test does not depend on what is
    // registered before this group. Adding or removing a name inside the group shifts the later
    // ones and changes these offsets.
    EXPECT_EQ(last - first, 107);
    const char* name = nullptr;
    Builtin_GetInfo(first + 22, &name, nullptr, nullptr, nullptr);
    EXPECT_STREQ(name, "random");
    int argCount = 0;
    bool flag = false;
    Builtin_GetInfo(first + 67, &name, nullptr, &argCount, &flag);
    EXPECT_STREQ(name, "clamp");
    EXPECT_EQ(argCount, 3);
    EXPECT_TRUE(flag);
}

} // namespace MathTests
