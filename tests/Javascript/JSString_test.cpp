// String.prototype members on their edge inputs (positions outside the text,
// surrogate pairs, bytes for split and replace, simple case mappings), String
// objects' characters by index, fromCharCode, and a replace result beyond
// 32 KB kept whole.
#include "JSRuntime.h"

#include "Javascript/JS_String.h"

#include <string>
#include <vector>

namespace JSStringTests {

using namespace JSRuntime;

// Calls script members by name through the fixture's Invoke and compares what comes back as text,
// so an array result is judged by its comma-joined form. Where that form is ambiguous, a separate
// test counts the array's slots. Errors do not come back through the result: they are read from
// the fixture after the call. FromCharCode and the String constructor are reached as native
// routines, with the argument arrays passed straight in.
class JSString : public EnvironmentFixture {};

// Serves as a replacer function that makes its own arguments visible, joined by "|" with none
// after the last. For "b" in "abc" it receives the match, its position and the whole text and
// returns "b|1|abc"; set between the untouched "a" and "c", that gives the expected "ab|1|abcc".
void Twice(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    std::string text;
    for (int i = 0; i < argc; ++i) text += ScriptText(args[i]) + (i + 1 < argc ? "|" : "");
    ValueMakeString(result, text.c_str());
}

TEST_F(JSString, MembersOnEdgeInputs)
{
    const RValue replacer = Object(JS_NewNativeFunction(Twice, 3, nullptr));
    // In the first replace case the template expands piece by piece for the match "b" in "abc": $&
    // gives "b", $$ gives "$", $` gives the "a" before and $' the "c" after. That is "b$ac", and
    // with the text around it "ab$acc".
    const struct {
        const char* text;
        const char* member;
        std::vector<RValue> args;
        const char* result;
    } cases[] = {
        {"abc", "charAt", {Real(5)}, ""},
        {"abc", "charAt", {Real(-1)}, ""},
        {"abc", "charAt", {Real(1)}, "b"},
        {"abc", "charCodeAt", {Real(5)}, "0"},
        {"abc", "charCodeAt", {Real(0)}, "97"},
        {"h\xC3\xA9llo", "charAt", {Real(1)}, "\xC3\xA9"},
        {"\xF0\x9F\x98\x80!", "charCodeAt", {Real(1)}, "56832"},
        {"\xF0\x9F\x98\x80!", "charAt", {Real(2)}, "!"},
        {"ab", "concat", {Real(1), Null()}, "ab1null"},
        {"abcabc", "indexOf", {Text("c"), Real(3)}, "5"},
        {"abc", "indexOf", {Text(""), Real(9)}, "3"},
        {"abc", "indexOf", {Text("x")}, "-1"},
        {"abcabx", "lastIndexOf", {Text("abd")}, "-1"},
        {"abcabc", "lastIndexOf", {Text("abc")}, "3"},
        {"abc", "lastIndexOf", {Text("a"), Real(-1)}, "-1"},
        {"a", "localeCompare", {Text("b")}, "-1"},
        {"b", "localeCompare", {Text("b")}, "0"},
        {"abc", "replace", {Text("b"), Text("$&$$$`$'")}, "ab$acc"},
        {"abc", "replace", {Text("x"), Text("y")}, "abc"},
        {"abc", "replace", {Text("c"), Text("$z$")}, "ab$z$"},
        {"abc", "replace", {Text("b"), replacer}, "ab|1|abcc"},
        {"abcdef", "slice", {Real(-2)}, "ef"},
        {"abcdef", "slice", {Real(2), Real(-2)}, "cd"},
        {"abcdef", "slice", {Real(4), Real(2)}, ""},
        {"abcdef", "substring", {Real(4), Real(1)}, "bcd"},
        {"abcdef", "substring", {Real(-3), Undefined()}, "abcdef"},
        {"a-b-c", "split", {Text("-"), Real(2)}, "a,b"},
        {"a-b-c", "split", {Text("-"), Undefined()}, ""},
        {"abc", "split", {Text("")}, "a,b,c"},
        {"", "split", {Text("x")}, ""},
        {"a--b", "split", {Text("-")}, "a,,b"},
        {"stra\xC3\x9F" "e", "toUpperCase", {}, "STRA\xC3\x9F" "E"},
        {"\xC3\x89T\xC3\x89", "toLowerCase", {}, "\xC3\xA9t\xC3\xA9"},
        {"\xC2\xA0 x \xE2\x80\xA8", "trim", {}, "x"},
        {"   ", "trim", {}, ""},
        {"\x0B" "x", "trim", {}, "\x0B" "x"},
    };
    for (const auto& c : cases) {
        RValue out = Invoke(Text(c.text), c.member, c.args);
        EXPECT_EQ(ScriptText(out), c.result) << c.text << "." << c.member;
        ValueFree(out);
        // Several cases expect an empty text, which a call that raised an error could also leave
        // behind; this check tells the two apart.
        EXPECT_EQ(TakeRaised(), "") << c.text << "." << c.member;
    }
}

TEST_F(JSString, SplitGivesArrays)
{
    // The lengths are needed because [''] and [] both join to an empty text, so the table above
    // cannot tell them apart.
    const struct {
        const char* text;
        std::vector<RValue> args;
        int32_t length;
    } cases[] = {
        {"", {Text("x")}, 1},  // ['']
        {"", {Text("")}, 0},   // []
        {"abc", {}, 1},        // [S]
        {"a-b", {Text("-"), Real(0)}, 0},
        {"\xC3\xA9", {Text("")}, 2}, // bytes, not characters
    };
    for (const auto& c : cases) {
        RValue out = Invoke(Text(c.text), "split", c.args);
        // Ends the test on a result that is no object, since the next line follows its object
        // pointer.
        ASSERT_TRUE(JS_IsObject(out)) << c.text;
        EXPECT_EQ(JS_ElementHolder(out.pObj)->m_slotCount, c.length) << c.text;
    }
}

TEST_F(JSString, AReplaceResultBeyond32KBIsWhole)
{
    // 40,000 bytes exceed 32 KB (32,768) by themselves, so a result built in one block of that
    // size would lose its tail and the closing "b".
    const std::string big(40000, 'y');
    RValue out = Invoke(Text("axb"), "replace", {Text("x"), Text(big.c_str())});
    EXPECT_EQ(ScriptText(out), "a" + big + "b");
    ValueFree(out);
}

TEST_F(JSString, FromCharCode)
{
    // Units are taken modulo 65,536: 65536 + 66 becomes 66, "B", and -65536 + 67 becomes 67, "C".
    // A unit of 0 ends the text that is read back, hence "A" for three units.
    struct {
        std::vector<RValue> units;
        const char* text;
    } cases[] = {
        {{Real(0xD83D), Real(0xDE00)}, "\xF0\x9F\x98\x80"},
        {{Real(0xE000), Real(0x41)}, "\xEE\x80\x80" "A"},
        {{Real(0x41), Real(0), Real(0x42)}, "A"},
        {{Real(0xD83D), Real(0x41)}, "A"},     // the unpaired high surrogate is dropped
        {{Real(0xDC00)}, "\xED\xB0\x80"},       // a lone low one stands for itself
        {{Real(65536 + 66), Real(-65536 + 67)}, "BC"},
    };
    for (auto& c : cases) {
        RValue out = Undefined();
        JS_String_FromCharCode(out, nullptr, nullptr, static_cast<int>(c.units.size()), c.units.data());
        EXPECT_EQ(ScriptText(out), c.text);
        ValueFree(out);
    }
}

TEST_F(JSString, StringObjects)
{
    RValue constructor = Undefined();
    ASSERT_EQ(JS_Object_Get(g_globalObject, constructor, "String"), JS_DONE);
    RValue text[1] = {Text("h\xC3\xA9llo")};
    RValue object = Undefined();
    // The constructor's routine is looked up under its internal name and cast before use; the null
    // check must come before the call.
    auto construct = reinterpret_cast<JSNativeRoutine>(JS_FindInternalRoutine(constructor.pObj, "[[Construct]]", nullptr));
    ASSERT_NE(construct, nullptr);
    construct(object, nullptr, nullptr, 1, text);
    ASSERT_TRUE(JS_IsObject(object));
    RValue v = Undefined();
    JS_Object_Get(object.pObj, v, "length");
    // Counts characters: the text is 6 bytes long, but its é takes two of them.
    EXPECT_EQ(v.val, 5);
    RValue own = Undefined();
    JS_Object_GetOwnProperty(object.pObj, own, "1");
    EXPECT_EQ(ScriptText(own), "\xC3\xA9");
    EXPECT_EQ(own.flags & VALUE_FLAG_ENUMERABLE, VALUE_FLAG_ENUMERABLE);
    ValueFree(own);
    // Index 5 is one past the last character, 4, and gives undefined instead of an empty text.
    JS_Object_Get(object.pObj, v, "5");
    EXPECT_EQ(ValueKind(v), VALUE_UNDEFINED);
    EXPECT_EQ(ScriptText(object), "h\xC3\xA9llo");

    // String.prototype is no String: its toString is refused.
    Discard(Invoke(g_jsPrototypes.string, "toString", {}));
    EXPECT_NE(Thrown().find("TypeError: NoMessage"), std::string::npos);
    // match and search are not there.
    Discard(Invoke(Text("a"), "match", {Text("a")}));
    EXPECT_NE(Thrown().find("ReferenceError: unimplemented function"), std::string::npos);
}

} // namespace JSStringTests
