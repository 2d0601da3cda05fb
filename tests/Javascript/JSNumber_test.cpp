// Math, Number and Boolean built-ins on their edge inputs: round to the
// nearest 32-bit integer with ties to even, max and min with NaN, pow's
// cases, number texts in a radix and through printf, the class tests, and
// the printf members refusing a this that is no Number.
#include "JSRuntime.h"

#include <cmath>
#include <string>
#include <vector>

namespace JSNumberTests {

using namespace JSRuntime;

// Runs the Math, Number and Boolean built-ins through the script runtime and compares what they
// give with expected texts or values. A member is looked up on a global object or a prototype,
// called natively, then judged by its result and by what it raised. The larger tests walk a table,
// so a new edge case is a new row. The environment fixture's set-up has to come first, as it makes
// the global object and fills it. Reading the raised text also clears it, which keeps one row's
// error out of the next.
class JSNumber : public EnvironmentFixture {
protected:
    static RValue Global(const char* name)
    {
        RValue out = Undefined();
        JS_Object_Get(g_globalObject, out, name);
        return out;
    }
};

TEST_F(JSNumber, MathFunctions)
{
    RValue math = Global("Math");
    ASSERT_TRUE(JS_IsObject(math));
    // Round works in 32 bits: 3e9 does not fit and gives -2147483648, as do NaN and a missing
    // argument. The pow rows hold a place where the script's rule differs from C: pow(1, Infinity)
    // is NaN here, while C's pow gives 1. A missing exponent counts as NaN too.
    const struct {
        const char* member;
        std::vector<RValue> args;
        const char* result;
    } cases[] = {
        {"round", {Real(2.5)}, "2"},
        {"round", {Real(3.5)}, "4"},
        {"round", {Real(-2.5)}, "-2"},
        {"round", {Real(-0.5)}, "0"},
        {"round", {Real(3e9)}, "-2147483648"},
        {"round", {Real(NAN)}, "-2147483648"},
        {"round", {}, "-2147483648"},
        {"abs", {}, "NaN"},
        {"abs", {Text("-3")}, "3"},
        {"max", {}, "-Infinity"},
        {"min", {}, "Infinity"},
        {"max", {Real(1), Real(NAN), Real(3)}, "NaN"},
        {"min", {Real(4), Real(2), Real(3)}, "2"},
        {"pow", {Real(1), Real(INFINITY)}, "NaN"},
        {"pow", {Real(NAN), Real(0)}, "1"},
        {"pow", {Real(-8), Real(1.0 / 3)}, "NaN"},
        {"pow", {Real(-0.0), Real(-3)}, "-Infinity"},
        {"pow", {Real(-INFINITY), Real(3)}, "-Infinity"},
        {"pow", {Real(0.5), Real(-INFINITY)}, "Infinity"},
        {"pow", {Real(2), Real(10)}, "1024"},
        {"pow", {Real(2)}, "NaN"},
        {"atan2", {Real(0), Real(1)}, "0"},
        {"floor", {Real(-1.5)}, "-2"},
        {"sqrt", {Real(16)}, "4"},
    };
    for (const auto& c : cases) {
        RValue out = Invoke(math, c.member, c.args);
        EXPECT_EQ(ScriptText(out), c.result) << c.member;
        EXPECT_EQ(TakeRaised(), "") << c.member;
    }
    RValue random = Invoke(math, "random", {});
    EXPECT_TRUE(random.val >= 0 && random.val < 1);
    // PI is fixed and hidden.
    RValue pi = Real(3);
    // The return code is not looked at. What counts is that the read afterwards still gives M_PI,
    // and that flags of 0 leave the entry neither writable, enumerable nor configurable.
    JS_Object_Put(math.pObj, "PI", pi, false);
    RValue read = Undefined();
    JS_Object_Get(math.pObj, read, "PI");
    EXPECT_EQ(read.val, M_PI);
    EXPECT_EQ(JS_OwnEntry(math.pObj, "PI")->flags, 0u);
}

TEST_F(JSNumber, NumberTexts)
{
    // Radix texts carry fractions: -2.5 in base 2 is -10.1, as 2 is 10 and a half is .1. The
    // double nearest to 1.005 lies just below it, so two digits give 1.00 and not 1.01.
    // toPrecision pads 123 to 123.00 for five digits but leaves 0.5 as it is for three.
    const struct {
        double value;
        const char* member;
        std::vector<RValue> args;
        const char* result; // a RangeError's message when `raises`
        bool raises;
    } cases[] = {
        {255, "toString", {Real(16)}, "ff", false},
        {-2.5, "toString", {Real(2)}, "-10.1", false},
        {-0.5, "toString", {Real(2)}, "-0.1", false},
        {5, "toString", {Real(10)}, "5", false},
        {5, "toString", {Real(16), Real(1)}, "5", false},
        {NAN, "toString", {Real(2)}, "NaN", false},
        {5, "toString", {Real(1)}, "Number.prototype.toString radix must be between 2 and 36 inclusive.", true},
        {1.005, "toFixed", {Real(2)}, "1.00", false},
        {1e21, "toFixed", {Real(2)}, "1e+21", false},
        {5, "toFixed", {Real(0)}, "5", false},
        {1, "toFixed", {Real(20)}, "1.00000000000000000000", false},
        {5, "toFixed", {Real(21)}, "Number.prototype.toFixed fraction digits should be >= 1 and <= 20", true},
        {123.456, "toExponential", {}, "1.23456e+02", false},
        {0, "toExponential", {Real(-1)}, "Number.prototype.toExponential fraction digits should be >= 1 and <= 20", true},
        {123, "toPrecision", {Real(5)}, "123.00", false},
        {0.5, "toPrecision", {Real(3)}, "0.5", false},
        {0.5, "toPrecision", {}, "0.5", false},
        {1, "toPrecision", {Real(0)}, "Number.prototype.toPrecision fraction digits should be > 1 and <= 20", true},
        {7, "valueOf", {}, "7", false},
        {7, "toLocaleString", {}, "7", false},
    };
    for (const auto& c : cases) {
        // The number is a primitive here; Invoke turns it into an object before it looks up the
        // member.
        RValue out = Invoke(Real(c.value), c.member, c.args);
        if (c.raises) {
            EXPECT_EQ(Thrown(), std::string("RangeError: ") + c.result) << c.member;
        } else {
            EXPECT_EQ(ScriptText(out), c.result) << c.value << "." << c.member;
            EXPECT_EQ(TakeRaised(), "") << c.member;
        }
        ValueFree(out);
    }
}

TEST_F(JSNumber, MembersRefuseAThisOfAnotherClass)
{
    KWObjectBase* plain = JS_NewPlainObject();
    const struct {
        KWObjectBase* prototype;
        const char* member;
        const char* thrown;
    } cases[] = {
        {g_jsPrototypes.number, "toFixed", "TypeError: Number.prototype.toFixed called on an object which is not of type Number"},
        {g_jsPrototypes.number, "toExponential", "TypeError: Number.prototype.toExponential called on an object which is not of type Number"},
        {g_jsPrototypes.number, "toPrecision", "TypeError: Number.prototype.toPrecision called on an object which is not of type Number"},
        {g_jsPrototypes.number, "toString", "TypeError: Cannot use Number.prototype.toString on an object which is not of type Number."},
        {g_jsPrototypes.number, "valueOf", "TypeError: NoMessage"},
        {g_jsPrototypes.boolean, "toString", "TypeError: Boolean.toString : object is not a Boolean"},
        {g_jsPrototypes.boolean, "valueOf", "TypeError: Boolean.valueOf : object is not a Boolean"},
    };
    for (const auto& c : cases) {
        RValue method = Undefined();
        // The method is fetched from its prototype and called by hand, because Invoke would look
        // the name up on the this itself and could reach a different toString.
        ASSERT_EQ(JS_Object_Get(c.prototype, method, c.member), JS_DONE);
        for (KWObjectBase* self : {plain, static_cast<KWObjectBase*>(nullptr)}) {
            RValue result = Undefined();
            // One argument is announced but the array is null, so the members must refuse the this
            // before they read an argument.
            JS_Call(self, result, method.pObj, 1, nullptr);
            EXPECT_EQ(Thrown(), c.thrown) << c.member;
        }
    }
}

TEST_F(JSNumber, BooleanAndTheConstructors)
{
    // The Boolean prototype is itself a Boolean holding false, so it passes the class check that a
    // plain object fails.
    EXPECT_EQ(ScriptText(Invoke(g_jsPrototypes.boolean, "toString", {})), "false");
    EXPECT_EQ(ScriptText(Invoke(Bool(true), "toString", {})), "true");
    RValue number = Global("Number");
    ASSERT_TRUE(JS_IsObject(number));
    RValue call = Undefined();
    JS_Object_Get(number.pObj, call, "call");
    EXPECT_TRUE(JS_IsUnset(call) || ValueKind(call) == VALUE_UNDEFINED);
    RValue max = Undefined();
    JS_Object_Get(number.pObj, max, "MIN_VALUE");
    // 2 to the power -1074 is the smallest positive double, a subnormal. ldexp builds it exactly,
    // so plain equality will do.
    EXPECT_EQ(max.val, std::ldexp(1.0, -1074));
    RValue result = Undefined();
    RValue text[1] = {Text("12")};
    // Called as a function without a this, Number converts the text to a number. The argument
    // stays the caller's here, unlike with Invoke, so it is freed below.
    ASSERT_EQ(JS_Call(nullptr, result, number.pObj, 1, text), JS_DONE);
    EXPECT_EQ(result.val, 12);
    ValueFree(text[0]);
}

} // namespace JSNumberTests
