// JSON texts read and written without a json-c tree give what json-c gives:
// the direct reader's objects equal the conversion of json-c's trees, the
// texts it leaves to json-c are those json-c reads its own way, the written
// text is json-c's plain text byte for byte, and objects of many properties
// keep the bucket order through growth, delete and re-adding.
#include "JSRuntime.h"

#include "Platform/Hash.h"
#include "Javascript/JS_CoreMethods.h"
#include "Javascript/JS_ForIn.h"
#include "Javascript/JS_Json.h"
#include "Javascript/JS_JsonText.h"

#include <json-c/json.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace JSJsonTextTests {

using namespace JSRuntime;

// Takes the same text or value down two routes and compares the results as strings. Reading sets
// JS_JsonReadObject against json_tokener followed by JS_ObjectFromJson, with Listing turning both
// objects into comparable text; writing sets JS_JsonAppendString, JS_JsonAppendValue and
// JS_JsonStringify against json-c's own serialiser. The last test uses no JSON: BucketOrder
// rebuilds the expected for-in order from the insertion order alone.
class JSJsonText : public EnvironmentFixture {};

// Every own property (internal ones too) in walking order with its kind,
// flags and value; nested objects listed the same way.
std::string Listing(const RValue& value)
{
    char text[64];
    switch (ValueKind(value)) {
    // Seventeen significant digits tell two different doubles apart and keep the sign of -0. The
    // longest form, such as -1.7976931348623157e+308, has 24 characters and fits the buffer.
    case VALUE_REAL: std::snprintf(text, sizeof text, "%.17g", value.val); return text;
    case VALUE_STRING: return "'" + std::string(ValueStringText(value)) + "'";
    case VALUE_OBJECT: {
        std::string out = "{";
        ForInIterator iterator;
        // A mask of 0 asks for no attribute, so members that are not enumerable are listed too;
        // the for-in walks further down pass VALUE_FLAG_ENUMERABLE instead.
        iterator.Init(value.pObj, 0);
        RValue name = Undefined();
        while (iterator.GetNext(name)) {
            const char* key = ValueStringText(name);
            const RValue* member = JS_OwnEntry(value.pObj, key);
            // The flags go into the text, so objects that differ only in a member's attributes do
            // not compare equal.
            out += key + std::string("/") + std::to_string(member->flags) + "=" + Listing(*member) + " ";
            // key was taken from name, so name is released only after the last use of key.
            ValueFree(name);
        }
        return out + "}";
    }
    default: return "kind " + std::to_string(ValueKind(value));
    }
}

std::string ListingThroughJsonC(const std::string& text)
{
    json_tokener* tokener = json_tokener_new_ex(JS_JSON_MAX_DEPTH);
    json_object* parsed = json_tokener_parse_ex(tokener, text.c_str(), static_cast<int>(text.size()));
    // The parsed tree has its own reference and outlives the tokener.
    json_tokener_free(tokener);
    RValue out = Undefined();
    JS_ObjectFromJson(parsed, out);
    json_object_put(parsed);
    return Listing(out);
}

std::string Nested(int depth)
{
    // depth counts the innermost object too: Nested(1) is {"v":1} and Nested(3) is
    // {"n":{"n":{"v":1}}}.
    std::string text = "{\"v\":1}";
    for (int i = 1; i < depth; ++i) text = "{\"n\":" + text + "}";
    return text;
}

TEST_F(JSJsonText, TheReaderBuildsWhatTheConversionOfJsonCsTreeGives)
{
    std::string many = "{";
    for (int i = 0; i < 500; ++i) many += (i ? "," : "") + std::string("\"key") + std::to_string(i) + "\":" + std::to_string(i * 7);
    many += "}";
    // Several entries sit just inside a limit whose other side is in the next test: whole numbers
    // of 18 digits pass here while one of 19 is refused there, and Nested(JS_JSON_FAST_DEPTH) is
    // one level short of the refused depth. The name "[x]" is accepted, unlike "[[Class]]".
    const std::string texts[] = {
        "{}",
        " { \"a\" : 1 , \"b\":[1,{\"x\":2},[[]],\"s\"],\"c\":true,\"d\":false,\"e\":null }\r\n\t",
        R"({"s":"plain","esc":"q\"b\\s\/\b\f\n\r\tend","u":"\u00e9\u20AC\uD83D\uDE00","raw":"é€😀"})",
        R"({"a":-0,"b":12,"c":-34,"d":123456789012345678,"e":-123456789012345678,"f":2.5,"g":-1.25E-3,)"
        R"("h":1e300,"i":0.1,"j":1.5e+3,"k":0.0,"l":-0.0,"m":100000000000000000000.5})",
        R"({"o":{"p":{"q":"deep"},"r":[]},"t":{}})",
        R"({"a\"b":1,"":2,"\u0041":3,"[x]":4})",
        "{\"bytes\":\"x\xff\xfe\x80y\",\"\xc3\":1}", // bytes that are no UTF-8 pass as they are
        Nested(JS_JSON_FAST_DEPTH),
        many,
    };
    for (const std::string& text : texts) {
        RValue out = Undefined();
        ASSERT_TRUE(JS_JsonReadObject(text.data(), text.size(), out)) << text;
        EXPECT_EQ(Listing(out), ListingThroughJsonC(text)) << text;
    }
}

TEST_F(JSJsonText, TheReaderLeavesToJsonCWhatJsonCReadsItsOwnWay)
{
    // Each text must be refused, for differing reasons: it is cut short, has something after the
    // object, is no object at the top, uses a form outside strict JSON, holds a number or escape
    // the reader does not take, repeats a name, names an internal property, or nests too deep. A
    // form feed after the object counts as such a leftover, though blank, tab and line ends do
    // not.
    const std::string texts[] = {
        "", "{", "{\"a\"}", "{\"a\":1", "{\"a\":1} x", "{\"a\":1}\f", "[1,2]", "\"text\"", "1", "null",
        "\xef\xbb\xbf{}", "{\"a\":1,}", "{\"a\":[1,]}", "{'a':1}", "{/*c*/\"a\":1}", "{\"a\":TRUE}",
        "{\"a\":NaN}", "{\"a\":01}", "{\"a\":1.}", "{\"a\":.5}", "{\"a\":+1}", "{\"a\":-}",
        "{\"a\":1234567890123456789}", "{\"a\":1e400}", "{\"a\":\"x\\u0000y\"}", "{\"a\":\"\\ud800\"}",
        "{\"a\":\"\\ud800\\u0041\"}", "{\"a\":\"\\udc00\"}", "{\"a\":\"\\x\"}", "{\"a\":\"\t\"}",
        "{\"a\":1,\"a\":2}", "{\"[[Class]]\":\"Array\"}", "{\"[[Extensible]]\":0,\"b\":1}",
        Nested(JS_JSON_FAST_DEPTH + 1), "{\"a\":[" + Nested(JS_JSON_FAST_DEPTH) + "]}",
    };
    for (const std::string& text : texts) {
        // The 5 is a marker: a refusing reader must leave out as it was, so the kind is still
        // VALUE_REAL afterwards.
        RValue out = Real(5);
        EXPECT_FALSE(JS_JsonReadObject(text.data(), text.size(), out)) << text;
        EXPECT_EQ(ValueKind(out), VALUE_REAL) << text;
    }
    // JSON.parse hands them over: the repeated name keeps its last value.
    RValue json = Undefined();
    JS_Object_Get(g_globalObject, json, "JSON");
    // The trailing comma in [2,] and the second "a" are both forms refused above, so an object can
    // come back only by way of json-c.
    RValue parsed = Invoke(json, "parse", {Text("{\"a\":1,\"b\":[2,],\"a\":3}")});
    ASSERT_TRUE(JS_IsObject(parsed));
    EXPECT_EQ(Listing(parsed), ListingThroughJsonC("{\"a\":1,\"b\":[2,],\"a\":3}"));
    // Both sides of the comparison above pass through json-c; this line pins the kept value
    // itself, 3 and not 1.
    EXPECT_EQ(JS_OwnEntry(parsed.pObj, "a")->val, 3);
}

// json-c's text of a value as stringify chose it: whole numbers below 9e15
// through int64, other finite numbers as doubles.
std::string JsonCText(json_object* value)
{
    // The returned characters belong to value, so they are copied before the put. The put gives up
    // the caller's reference: value must not be used after this call.
    std::string text = json_object_to_json_string_ext(value, JSON_C_TO_STRING_PLAIN);
    json_object_put(value);
    return text;
}

std::string JsonCNumberText(double d)
{
    // The bound lies below 2^53, so the cast is exact. -0.0 passes both conditions and becomes the
    // integer 0, which drops its sign; 9e15 itself fails the second and is written as a double, as
    // are 1.5 and 1e300.
    if (d == std::trunc(d) && std::fabs(d) < 9e15) return JsonCText(json_object_new_int64(static_cast<int64_t>(d)));
    return JsonCText(json_object_new_double(d));
}

TEST(JSJsonWriter, StringsAndNumbersAreWrittenAsJsonCWritesThem)
{
    const char* strings[] = {"", "plain", "a/b", "q\"b\\s", "\b\f\n\r\t", "\x01\x1f\x7f", "é€😀", "<>&'", "\xff\xfe"};
    for (const char* s : strings) {
        std::string ours;
        JS_JsonAppendString(ours, s);
        EXPECT_EQ(ours, JsonCText(json_object_new_string(s))) << s;
    }
    std::vector<double> numbers = {0, -0.0, 1, -1, 3, 0.1, 0.3, 1.5, -2.25, 1.0 / 3, 1e21, 1e-7, 2.5e-5, 1e300,
                                   5e-324, 1e16, -1e16, 9e15, -9e15, 8999999999999999, 9e15 - 0.5, 123456789012345678.0,
                                   2147483648.0, -2147483649.0, 1.7976931348623157e308};
    // The fixed seed gives the same numbers on each run, so a failure can be repeated.
    std::mt19937_64 bits(60);
    while (numbers.size() < 20000) {
        double d;
        const uint64_t b = bits();
        std::memcpy(&d, &b, sizeof d);
        if (std::isfinite(d)) numbers.push_back(d);
        // b >> 11 leaves 53 bits, which a double holds exactly, and dividing by 1024 is exact too.
        // The results stay below 2^43, a range that raw bit patterns seldom hit.
        numbers.push_back(static_cast<double>(static_cast<int64_t>(b >> 11)) / 1024); // fractions of moderate size
    }
    for (double d : numbers) {
        std::string ours;
        RValue v = Real(d);
        JS_JsonAppendValue(ours, v);
        ASSERT_EQ(ours, JsonCNumberText(d)) << d;
    }
    const struct {
        RValue value;
        const char* text;
    } others[] = {{Int32(-7), "-7"}, {Bool(true), "true"}, {Bool(false), "false"}, {Real(NAN), "null"},
                  {Real(INFINITY), "null"}, {Undefined(), "{}"}, {Null(), "null"}};
    for (const auto& c : others) {
        std::string ours;
        JS_JsonAppendValue(ours, c.value);
        EXPECT_EQ(ours, c.text);
    }
    std::string ours;
    RValue big;
    // 2^60 is past the 9e15 bound, so the expected text is the one of a double: a 64-bit integer
    // is written as the number it converts to, not digit by digit as an integer.
    ValueMakeInt64(big, int64_t{1} << 60);
    JS_JsonAppendValue(ours, big);
    EXPECT_EQ(ours, JsonCNumberText(static_cast<double>(int64_t{1} << 60)));
}

// JSON.stringify as json-c builds it: every own enumerable property read
// with JS_Object_GetProperty into a json-c object.
std::string StringifyThroughJsonC(KWObjectBase* object)
{
    json_object* json = json_object_new_object();
    ForInIterator iterator;
    iterator.Init(object, VALUE_FLAG_ENUMERABLE);
    RValue name = Undefined();
    while (iterator.GetNext(name)) {
        const char* key = ValueStringText(name);
        RValue value;
        JS_MakeUnset(value);
        JS_Object_GetProperty(object, value, key);
        std::string member;
        JS_JsonAppendValue(member, value); // the member's own text is checked above
        // For the member text "null" the parser returns a null pointer, which json-c stores as a
        // null member. The add takes over the parsed value and copies the key, so name can be
        // freed below.
        json_object_object_add(json, key, json_tokener_parse(member.c_str()));
        ValueFree(value);
        ValueFree(name);
    }
    return JsonCText(json);
}

void Define(KWObjectBase* object, const char* name, RValue value, uint32_t flags = JS_ATTRIBUTES_ALL)
{
    // Takes over the caller's reference to value, which is freed once the property is defined, so
    // a fresh Text(...) can be passed straight in.
    value.flags = flags;
    JS_Object_DefineOwnProperty(object, name, value, false);
    ValueFree(value);
}

TEST_F(JSJsonText, StringifyWritesJsonCsTextOfTheEnumerableMembers)
{
    KWObjectBase* mixed = JS_NewPlainObject();
    Define(mixed, "n", Real(2));
    Define(mixed, "f", Real(0.1));
    Define(mixed, "t", Text("a \"quoted\" /path/\n"));
    Define(mixed, "b", Bool(false));
    Define(mixed, "o", Object(JS_NewPlainObject()));
    Define(mixed, "u", Undefined());
    Define(mixed, "z", Null());
    Define(mixed, "nan", Real(NAN));
    Define(mixed, "hidden", Real(1), JS_ATTRIBUTES_HIDDEN);

    KWObjectBase* many = JS_NewPlainObject();
    for (int i = 0; i < 700; ++i) {
        const std::string name = "m" + std::to_string(i);
        // Even numbers give strings and odd ones fractions: m0 is "m0", m1 is 0.5, m3 is 1.5.
        Define(many, name.c_str(), i % 2 ? Real(i * 0.5) : Text(name.c_str()));
    }

    RValue elements[] = {Real(1), Text("two")};
    // The expected text is built in a json-c object whatever is passed in, so an Array given as
    // the top value is expected in braces with member names, not in square brackets.
    KWObjectBase* array = JS_NewArrayObject(2, elements);
    Define(array, "x", Real(3));

    // No own "[[GetOwnProperty]]": the routine comes from the prototype.
    KWObjectBase* bare = JS_AllocObject();
    JS_SetPrototype(bare, mixed);
    Define(bare, "own", Real(4));

    for (KWObjectBase* object : {mixed, many, array, bare}) {
        RValue args[1] = {Object(object)};
        RValue text = Undefined();
        JS_JsonStringify(text, nullptr, nullptr, 1, args);
        ASSERT_EQ(ValueKind(text), VALUE_STRING);
        EXPECT_EQ(ValueStringText(text), StringifyThroughJsonC(object));
        ValueFree(text);
    }
}

// The names a for-in loop over an object's enumerable properties yields.
std::vector<std::string> ForInNames(KWObjectBase* object)
{
    std::vector<std::string> names;
    ForInIterator iterator;
    iterator.Init(object, VALUE_FLAG_ENUMERABLE);
    RValue name = Undefined();
    while (iterator.GetNext(name)) {
        names.emplace_back(ValueStringText(name));
        ValueFree(name);
    }
    return names;
}

// Bucket (CRC-32 AND 63) by bucket, each bucket newest first.
std::vector<std::string> BucketOrder(const std::vector<std::string>& insertionOrder)
{
    // The map is sorted by bucket number, so the lists are joined from bucket 0 up to 63. With a,
    // b, c inserted in turn and a and c sharing a bucket, that bucket contributes c, a.
    std::map<int, std::vector<std::string>> buckets;
    for (const std::string& name : insertionOrder) {
        auto& chain = buckets[static_cast<int>(CRC32_String(name.c_str()) & 63)];
        chain.insert(chain.begin(), name);
    }
    std::vector<std::string> order;
    for (auto& [bucket, chain] : buckets) order.insert(order.end(), chain.begin(), chain.end());
    return order;
}

TEST_F(JSJsonText, ForInKeepsTheBucketOrderOfManyPropertiesThroughDeleteAndReAdd)
{
    KWObjectBase* object = JS_NewPlainObject();
    std::vector<std::string> names;
    // The same object grows from one count to the next, so each check also covers the names added
    // at the earlier stages.
    for (int count : {20, 60, 61, 400}) {
        while (static_cast<int>(names.size()) < count) {
            names.push_back("p" + std::to_string(names.size()));
            RValue v = Real(static_cast<double>(names.size()));
            JS_Object_Put(object, names.back().c_str(), v, false);
        }
        EXPECT_EQ(ForInNames(object), BucketOrder(names)) << count;
    }
    std::vector<std::string> kept;
    for (size_t i = 0; i < names.size(); ++i) {
        // Of p0 to p399 this deletes p1, p5, p9 and so on up to p397: 100 names go and 300 stay.
        if (i % 4 != 1) {
            kept.push_back(names[i]);
            continue;
        }
        RValue answer = Undefined();
        JS_Object_Delete(object, answer, names[i].c_str(), false);
        EXPECT_EQ(answer.val, 1.0) << names[i];
    }
    EXPECT_EQ(ForInNames(object), BucketOrder(kept));
    // Steps of 8 bring back every second deleted name, p1, p9, p17 up to p393. Each is appended to
    // kept, so the model expects it as the newest of its bucket and not at its former place.
    for (size_t i = 1; i < names.size(); i += 8) {
        RValue v = Text("again");
        JS_Object_Put(object, names[i].c_str(), v, false);
        ValueFree(v);
        kept.push_back(names[i]);
    }
    EXPECT_EQ(ForInNames(object), BucketOrder(kept));
    RValue value = Undefined();
    JS_Object_Get(object, value, "p9");
    EXPECT_EQ(ScriptText(value), "again");
    ValueFree(value);
    // 5 is not 1 plus a multiple of 8, so p5 was deleted and never put back.
    JS_Object_Get(object, value, "p5");
    EXPECT_EQ(ValueKind(value), VALUE_UNSET);
}

} // namespace JSJsonTextTests
