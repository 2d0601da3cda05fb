// Conversions and comparisons: tables of the ECMAScript 5 cases with the
// runtime's own differences (hexadecimal text is 32-bit, integers are never
// equal to reals, strings compare by code points), objects converted through
// their valueOf and toString, and the raises of failed comparisons.
#include "JSRuntime.h"

#include "Javascript/JS_Function.h"

#include <cmath>
#include <limits>

namespace JSConvertTests {

using namespace JSRuntime;

// Checks how values turn into numbers, texts, booleans, primitives and objects, and how two values
// compare. Most tests walk a table of inputs with expected results, calling the runtime's
// conversion or comparison directly and checking the returned status before the value. NumberOf
// and ScriptText wrap the two most common conversions. ObjectWith builds objects whose valueOf or
// toString is a native routine, so that conversions which call back into a function can be tested
// as well.
class JSConvert : public Fixture {};

// Converts and also insists that the result is a real. The checks are EXPECT and not ASSERT
// because ASSERT can only be used in a function that returns nothing, so after a failure the test
// goes on with whatever out holds.
double NumberOf(RValue value)
{
    // The start value is one that no case expects, so a conversion that reports success without
    // writing its result is noticed.
    RValue out = Real(-12345);
    EXPECT_EQ(F_JS_ToNumber(out, value), JS_DONE);
    EXPECT_EQ(ValueKind(out), VALUE_REAL);
    return out.val;
}

TEST_F(JSConvert, TextToNumber)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Hexadecimal text is read as a signed 32-bit number, so 0xFFFFFFFF is -1 and 0x80000000 is
    // the lowest int32. Blank text is 0, but "0x" without digits is NaN. The no-break space and
    // the line separator U+2028 are trimmed like blanks; that literal is split in two because the
    // escape would otherwise take the 7 as another hexadecimal digit.
    const struct {
        const char* text;
        double number;
    } cases[] = {
        {" 12 ", 12}, {"", 0}, {"   ", 0}, {"0x1A", 26}, {"0X1a", 26}, {"0x", nan}, {"0xFFFFFFFF", -1},
        {"0x80000000", -2147483648.0}, {"1X", nan}, {"Infinity", INFINITY}, {"+Infinity", INFINITY},
        {"-Infinity", -INFINITY}, {"Infinityx", nan}, {"12abc", nan}, {".5", 0.5}, {"-1.5e3", -1500},
        {"\xC2\xA0" "7\xE2\x80\xA8", 7}, {"inf", nan}, {"nan", nan},
    };
    for (const auto& c : cases) {
        RValue text = Text(c.text);
        const double got = NumberOf(text);
        ValueFree(text);
        // NaN is unequal to itself, so these rows need a test of their own.
        if (std::isnan(c.number)) EXPECT_TRUE(std::isnan(got)) << '"' << c.text << '"';
        else EXPECT_EQ(got, c.number) << '"' << c.text << '"';
    }
}

TEST_F(JSConvert, ValuesToText)
{
    // Negative zero loses its sign. The exponent form does not depend on size alone: 1e21 is
    // written with an exponent, while the larger 1.5e21 is written out in full.
    const struct {
        RValue value;
        const char* text;
    } cases[] = {
        {Real(-0.0), "0"}, {Real(1e21), "1e+21"}, {Real(1.5e21), "1500000000000000000000"}, {Int32(5), "5"},
        {Real(NAN), "NaN"}, {Real(-INFINITY), "-Infinity"}, {Bool(true), "true"}, {Bool(false), "false"},
        {Null(), "null"}, {Undefined(), "undefined"}, {Real(0.1), "0.1"},
    };
    for (const auto& c : cases) EXPECT_EQ(ScriptText(c.value), c.text);
}

TEST_F(JSConvert, NumbersToIntegers)
{
    // The 32-bit conversions drop the fraction and wrap modulo 2^32: 4294967297.5 becomes
    // 4294967297 and then 1, and -1.5 becomes -1, which is 4294967295 unsigned. NaN and Infinity
    // give 0 there. The integer conversion only drops the fraction, so it keeps Infinity and does
    // not wrap.
    const struct {
        double value;
        double int32;
        double uint32;
        double integer;
    } cases[] = {
        {2147483648.0, -2147483648.0, 2147483648.0, 2147483648.0},
        {4294967295.0, -1, 4294967295.0, 4294967295.0},
        {-1.5, -1, 4294967295.0, -1},
        {NAN, 0, 0, 0},
        {INFINITY, 0, 0, INFINITY},
        {4294967297.5, 1, 1, 4294967297.0},
    };
    for (const auto& c : cases) {
        RValue v = Real(c.value), out = Undefined();
        ASSERT_EQ(F_JS_ToInt32(out, v), JS_DONE);
        EXPECT_EQ(out.val, c.int32) << c.value;
        ASSERT_EQ(F_JS_ToUint32(out, v), JS_DONE);
        EXPECT_EQ(out.val, c.uint32) << c.value;
        // This one returns the number itself, with no status to check first.
        EXPECT_EQ(JS_ToInteger(v), c.integer) << c.value;
    }
}

TEST_F(JSConvert, TruthAndTypeof)
{
    KWObjectBase* plain = JS_NewPlainObject();
    KWObjectBase* native = JS_NewNativeFunction(JS_ReturnUndefined, 0, nullptr);
    KWObjectBase* accessor = JS_NewBuiltinAccessorFunction(nullptr, 0);
    // The text "0" is true because only an empty text is false, whatever number it would convert
    // to. Null has the type "object", as the language defines it.
    const struct {
        RValue value;
        bool truth;
        const char* type;
    } cases[] = {
        {Real(0), false, "number"},     {Real(NAN), false, "number"},  {Real(-2), true, "number"},
        {Int32(0), false, "number"},    {Text(""), false, "string"},   {Text("0"), true, "string"},
        {Object(plain), true, "object"}, {Object(native), true, "function"},
        // A function that only wraps a built-in variable's accessor is no function.
        {Object(accessor), true, "object"}, {Null(), false, "object"},  {Undefined(), false, "undefined"},
        {Bool(true), true, "boolean"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JS_ToBoolean(c.value), c.truth) << c.type;
        EXPECT_STREQ(JS_Typeof(c.value), c.type);
        // The table is const and ValueFree needs a value it can change, so a copy is freed.
        RValue v = c.value;
        ValueFree(v);
    }
    // An unset value, the mark of an absent element, must look like undefined to typeof.
    RValue unset;
    JS_MakeUnset(unset);
    EXPECT_STREQ(JS_Typeof(unset), "undefined");
}

// An object whose valueOf answers the number it was made with.
void ValueOfSeven(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    ValueMakeReal(result, 7);
}

void ToStringObjectText(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    ValueMakeString(result, "[text]");
}

// A conversion method that never yields a primitive, so asking an object that has it must end in a
// refusal.
void ReturnsAnObject(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    ValueMakeObjectPointer(result, JS_NewPlainObject());
}

// Gives a new plain object one own method. The attributes travel in the flags of the function
// value, so they have to be set before the property is defined.
KWObjectBase* ObjectWith(const char* method, JSNativeRoutine routine)
{
    KWObjectBase* object = JS_NewPlainObject();
    RValue f = Object(JS_NewNativeFunction(routine, 0, nullptr));
    f.flags = JS_ATTRIBUTES_ALL;
    JS_Object_DefineOwnProperty(object, method, f, false);
    return object;
}

TEST_F(JSConvert, ObjectsGiveTheirDefaultValues)
{
    RValue seven = Object(ObjectWith("valueOf", ValueOfSeven));
    EXPECT_EQ(NumberOf(seven), 7);
    // The string hint asks toString first; without one valueOf answers.
    EXPECT_EQ(ScriptText(seven), "7");
    // Asked for a number, this object has no valueOf that answers, so its toString is used and
    // "[text]" converts to NaN.
    RValue texted = Object(ObjectWith("toString", ToStringObjectText));
    EXPECT_EQ(ScriptText(texted), "[text]");
    EXPECT_TRUE(std::isnan(NumberOf(texted)));
    // Methods that give objects leave no primitive: refused.
    RValue none = Object(ObjectWith("valueOf", ReturnsAnObject));
    // The refusal comes back as a status from F_JS_ToPrimitive; ScriptText shows the same refusal
    // as "<refused>".
    RValue out = Undefined();
    EXPECT_EQ(F_JS_ToPrimitive(out, none, JS_HINT_NUMBER), JS_REFUSED);
    EXPECT_EQ(ScriptText(none), "<refused>");
}

TEST_F(JSConvert, EqualityAcrossKinds)
{
    RValue seven = Object(ObjectWith("valueOf", ValueOfSeven));
    RValue other = Object(JS_NewPlainObject());
    // Null equals undefined and nothing else tried here, not even 0. Text and booleans are
    // compared as numbers with a real, and an object through its valueOf unless the other side is
    // an object too, when only identity counts. An int32 and a real are unequal even when both are
    // 1.
    const struct {
        const char* name;
        RValue a, b;
        bool equal;
    } cases[] = {
        {"null, undefined", Null(), Undefined(), true},
        {"null, 0", Null(), Real(0), false},
        {"'1', 1", Text("1"), Real(1), true},
        {"1, '1'", Real(1), Text("1"), true},
        {"true, 1", Bool(true), Real(1), true},
        {"'1', true", Text("1"), Bool(true), true},
        {"int32 1, real 1", Int32(1), Real(1), false},
        {"int32 1, int32 1", Int32(1), Int32(1), true},
        {"NaN, NaN", Real(NAN), Real(NAN), false},
        {"0, -0", Real(0), Real(-0.0), true},
        {"'a', 'a'", Text("a"), Text("a"), true},
        {"object, its valueOf", seven, Real(7), true},
        {"'7', object", Text("7"), seven, true},
        {"two objects", seven, other, false},
        {"an object with itself", seven, seven, true},
        {"undefined, 0", Undefined(), Real(0), false},
    };
    for (const auto& c : cases) {
        RValue a = c.a, b = c.b;
        // Neither 0 nor 1, so a comparison that writes no answer fails in both kinds of row.
        double out = -1;
        ASSERT_EQ(JS_EqualityCompare(out, a, b), JS_DONE) << c.name;
        EXPECT_EQ(out, c.equal ? 1.0 : 0.0) << c.name;
    }
    // Released in a second pass because the object seven stands in several rows; letting it go
    // after its first row could leave the later ones without it.
    for (const auto& c : cases) {
        RValue a = c.a, b = c.b;
        ValueRelease(a);
        ValueRelease(b);
    }
}

TEST_F(JSConvert, AnObjectWithoutADefaultValueRaisesATypeErrorInEquality)
{
    // The number on the other side forces the object to be converted, and that is what fails. The
    // comparison must both return the refusal and raise an exception.
    RValue none = Object(ObjectWith("valueOf", ReturnsAnObject)), one = Real(1);
    double out = -1;
    EXPECT_EQ(JS_EqualityCompare(out, one, none), JS_REFUSED);
    EXPECT_NE(TakeRaised().find("Unable to find a handler for exception"), std::string::npos);
}

TEST_F(JSConvert, StrictEquality)
{
    // The same object on both sides is equal by identity, with no conversion called.
    RValue o = Object(JS_NewPlainObject());
    EXPECT_TRUE(JS_StrictEqualityCompare(o, o));
    EXPECT_FALSE(JS_StrictEqualityCompare(Real(1), Int32(1)));
    EXPECT_FALSE(JS_StrictEqualityCompare(Real(NAN), Real(NAN)));
    EXPECT_TRUE(JS_StrictEqualityCompare(Real(0), Real(-0.0)));
    EXPECT_TRUE(JS_StrictEqualityCompare(Null(), Null()));
    EXPECT_FALSE(JS_StrictEqualityCompare(Null(), Undefined()));
}

TEST_F(JSConvert, RelationalComparison)
{
    // The order by code points is also the order of the UTF-8 bytes, as EF comes before F0. In
    // UTF-16 the second character starts with the unit D83D, which is below FFFF, so a comparison
    // by units would answer the other way.
    const char* bmpLast = "\xEF\xBF\xBF";      // U+FFFF
    const char* astral = "\xF0\x9F\x98\x80";   // U+1F600, before U+FFFF in UTF-16 units
    const struct {
        const char* name;
        RValue x, y;
        // A comparison with NaN has no answer, so the result is undefined and not false; undefined
        // turns into NaN and does the same. Two texts compare as texts, so '10' is below '9', but
        // with a number on one side they compare as numbers and 10 is not below 9.
        const char* result; // "true", "false" or "undefined"
    } cases[] = {
        {"a < b", Text("a"), Text("b"), "true"},
        {"ab < a", Text("ab"), Text("a"), "false"},
        {"a < ab", Text("a"), Text("ab"), "true"},
        {"a < a", Text("a"), Text("a"), "false"},
        {"code points", Text(bmpLast), Text(astral), "true"},
        {"1 < NaN", Real(1), Real(NAN), "undefined"},
        {"'10' < 9", Text("10"), Real(9), "false"},
        {"'10' < '9'", Text("10"), Text("9"), "true"},
        {"-0 < 0", Real(-0.0), Real(0), "false"},
        {"-Infinity < 1", Real(-INFINITY), Real(1), "true"},
        {"null < 1", Null(), Real(1), "true"},
        {"undefined < 1", Undefined(), Real(1), "undefined"},
    };
    for (const auto& c : cases) {
        RValue x = c.x, y = c.y, out = Undefined();
        ASSERT_EQ(JS_RelationalCompare(out, x, y, true), JS_DONE) << c.name;
        // The kind is looked at first, since val says nothing useful when the result is undefined.
        const std::string got = ValueKind(out) == VALUE_UNDEFINED ? "undefined" : out.val != 0 ? "true" : "false";
        EXPECT_EQ(got, c.result) << c.name;
        ValueFree(x);
        ValueFree(y);
    }
}

TEST_F(JSConvert, ToObjectWrapsPrimitives)
{
    const struct {
        RValue value;
        // Both number kinds are wrapped in the same class, so an int32 is a Number object too.
        const char* className;
    } cases[] = {{Real(2), "Number"}, {Int32(2), "Number"}, {Text("s"), "String"}, {Bool(true), "Boolean"}};
    for (const auto& c : cases) {
        RValue v = c.value, out = Undefined();
        ASSERT_EQ(F_JS_ToObject(out, v), JS_DONE);
        ASSERT_TRUE(JS_IsObject(out));
        EXPECT_STREQ(JS_ClassName(out.pObj), c.className);
        ValueFree(v);
    }
    RValue out = Undefined();
    RValue undefined = Undefined(), null = Null();
    // Undefined and null have no object form and are refused by status.
    EXPECT_EQ(F_JS_ToObject(out, undefined), JS_REFUSED);
    EXPECT_EQ(F_JS_ToObject(out, null), JS_REFUSED);
}

TEST_F(JSConvert, BooleanObjectsAndTheGlobalTests)
{
    RValue args[1] = {Text("x")};
    RValue out = Undefined();
    // Any text that is not empty is true, so the wrapped value kept under "[[PrimitiveValue]]" is
    // 1.
    JS_NewBooleanObject(out, nullptr, nullptr, 1, args);
    ASSERT_TRUE(JS_IsObject(out));
    EXPECT_STREQ(JS_ClassName(out.pObj), "Boolean");
    EXPECT_EQ(JS_OwnEntry(out.pObj, "[[PrimitiveValue]]")->val, 1.0);
    // Called as a function and not as a constructor, Boolean gives a primitive, and without an
    // argument that is false.
    JS_BooleanCall(out, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(ValueKind(out), VALUE_BOOL);
    EXPECT_EQ(out.val, 0.0);
    ValueFree(args[0]);

    // The two tests are not opposites: Infinity is neither NaN nor finite. Both convert their
    // argument first, so " 3 " counts as 3 and null as 0.
    const struct {
        RValue argument;
        bool isNaN, isFinite;
    } cases[] = {{Text("abc"), true, false}, {Real(INFINITY), false, false}, {Text(" 3 "), false, true}, {Null(), false, true}};
    for (const auto& c : cases) {
        RValue a = c.argument;
        JS_IsNaNBuiltin(out, nullptr, nullptr, 1, &a);
        EXPECT_EQ(out.val != 0, c.isNaN);
        JS_IsFiniteBuiltin(out, nullptr, nullptr, 1, &a);
        EXPECT_EQ(out.val != 0, c.isFinite);
        ValueFree(a);
    }
}

} // namespace JSConvertTests
