// The Error kinds and their texts, toISOString on edge times, JSON.parse as
// this runtime converts (member arrays to 0, true to 1) with its two syntax
// errors and its nesting bound, and the members that are not implemented.
#include "JSRuntime.h"

#include "Javascript/JS_Date.h"
#include "Javascript/JS_Json.h"

#include <string>
#include <utility>
#include <vector>

namespace JSJsonTests {

using namespace JSRuntime;

// Calls constructors and methods directly or through Invoke, then checks either the text of the
// result or the error left behind, read with Thrown(). Refusals are provoked in two ways: by a
// receiver of the wrong class and by input that does not parse. The expected texts are literals,
// so a change in wording or number layout shows up here at once.
class JSJson : public EnvironmentFixture {
protected:
    static RValue Global(const char* name)
    {
        RValue out = Undefined();
        JS_Object_Get(g_globalObject, out, name);
        return out;
    }
};

TEST_F(JSJson, ErrorKinds)
{
    RValue message[1] = {Text("x")};
    RValue typeError = Undefined();
    JS_TypeErrorConstruct(typeError, nullptr, nullptr, 1, message);
    EXPECT_EQ(ScriptText(typeError), "TypeError: x");
    EXPECT_EQ(ScriptText(Object(g_jsPrototypes.errors[JS_ERROR])), "Error");
    // An error whose name is empty gives its message alone.
    KWObjectBase* nameless = JS_NewPlainObject();
    JS_SetPrototype(nameless, g_jsPrototypes.errors[JS_ERROR]);
    // The class "Error" is what lets toString accept this object; the plain object further down
    // has none of it and is refused. The own empty name hides the "Error" inherited from the
    // prototype, so neither a name nor a colon is printed.
    for (const auto& [name, text] : {std::pair{"[[Class]]", "Error"}, std::pair{"name", ""}, std::pair{"message", "x"}}) {
        RValue v = Text(text);
        JS_SetInternal(nameless, name, v);
        ValueFree(v);
    }
    EXPECT_EQ(ScriptText(Object(nameless)), "x");
    EXPECT_EQ(JS_Prototype(g_jsPrototypes.errors[JS_RANGE_ERROR]), g_jsPrototypes.errors[JS_ERROR]);
    EXPECT_EQ(JS_Prototype(g_jsPrototypes.errors[JS_ERROR]), g_jsPrototypes.object);
    for (const char* kind : {"Error", "EvalError", "RangeError", "ReferenceError", "SyntaxError", "TypeError", "URIError"})
        EXPECT_TRUE(JS_IsCallable(Global(kind))) << kind;
    // toString on what is no Error is refused.
    RValue toString = Undefined();
    JS_Object_Get(g_jsPrototypes.errors[JS_ERROR], toString, "toString");
    RValue out = Undefined();
    JS_Call(JS_NewPlainObject(), out, toString.pObj, 0, nullptr);
    EXPECT_EQ(Thrown(), "TypeError: NoMessage");
    ValueFree(message[0]);
}

TEST_F(JSJson, ToISOString)
{
    // 86400000 is one day in milliseconds. For -1 the date is the day before 1970, while hour,
    // minute, second and millisecond each print as -1, padded to two or three places. The last
    // case is midnight of a leap day plus 3600000 + 120000 + 3000 + 4, that is 01:02:03.004.
    const struct {
        double time;
        const char* text;
    } cases[] = {
        {0, "1970-01-01T00:00:00.000Z"},
        {86400000, "1970-01-02T00:00:00.000Z"},
        {-1, "1969-12-31T-1:-1:-1.-01Z"},
        {951782400000.0 + 3723004, "2000-02-29T01:02:03.004Z"},
    };
    for (const auto& c : cases) {
        RValue date = Undefined();
        JS_NewDateObject(date, c.time);
        RValue out = Invoke(date, "toISOString", {});
        EXPECT_EQ(ScriptText(out), c.text) << c.time;
        ValueFree(out);
    }
    RValue method = Undefined();
    JS_Object_Get(g_jsPrototypes.date, method, "toISOString");
    RValue out = Undefined();
    // The method comes from the Date prototype but is called on a plain object, which holds no
    // time.
    JS_Call(JS_NewPlainObject(), out, method.pObj, 0, nullptr);
    EXPECT_EQ(Thrown(), "RangeError: NoMessage");

    RValue date = Undefined();
    JS_NewDateObject(date, 0);
    Discard(Invoke(date, "getTime", {}));
    EXPECT_EQ(Thrown(), "ReferenceError: unimplemented function");
    RValue regexp = Global("RegExp");
    JS_Call(nullptr, out, regexp.pObj, 0, nullptr);
    EXPECT_EQ(Thrown(), "ReferenceError: unimplemented function");
}

TEST_F(JSJson, Parse)
{
    const struct {
        const char* text;
        const char* member;
        const char* value;
    } members[] = {
        {"{\"a\": [1, 2], \"b\": true}", "a", "0"},
        {"{\"a\": [1, 2], \"b\": true}", "b", "1"},
        {"{\"s\": \"t\", \"n\": 2.5}", "s", "t"},
        {"{\"s\": \"t\", \"n\": 2.5}", "n", "2.5"},
    };
    for (const auto& c : members) {
        RValue json = Global("JSON");
        RValue out = Invoke(json, "parse", {Text(c.text)});
        ASSERT_TRUE(JS_IsObject(out)) << c.text;
        RValue member = Undefined();
        JS_Object_Get(out.pObj, member, c.member);
        EXPECT_EQ(ScriptText(member), c.value) << c.text << " " << c.member;
        ValueFree(member);
    }
    // One bracket more than JS_JSON_MAX_DEPTH, and balanced, so the nesting is the only thing
    // wrong with it.
    const std::string deep = std::string(JS_JSON_MAX_DEPTH + 1, '[') + std::string(JS_JSON_MAX_DEPTH + 1, ']');
    // Text left after a complete value gives the first message: in "[1, 2] x" the x has index 7,
    // counted from 0. Text that ends before a value is complete, the empty one included, gives the
    // second. Nesting past the bound is reported with the first message as well.
    const struct {
        std::string text;
        const char* thrown;
    } failures[] = {
        {"[1, 2] x", "SyntaxError: JSON.parse - unexpected non-whitespace character at pos 7 of input"},
        {"[1, 2", "SyntaxError: JSON.parse - error parsing input data"},
        {"", "SyntaxError: JSON.parse - error parsing input data"},
        {"{\"a\": " + deep + "}", "SyntaxError: JSON.parse - unexpected non-whitespace character at pos"},
    };
    for (const auto& c : failures) {
        RValue out = Invoke(Global("JSON"), "parse", {Text(c.text.c_str())});
        EXPECT_FALSE(JS_IsObject(out)) << c.text;
        // rfind with position 0 matches only at the start, so thrown is compared as a prefix; the
        // too deep text can thus leave its position number open.
        EXPECT_EQ(Thrown().rfind(c.thrown, 0), 0u) << c.text;
    }
}

} // namespace JSJsonTests
