// Scripts nobody tuned for the runtime, compared with an ES5 engine: member
// and index reads on primitive strings, numbers and bools (through their
// wrapper objects), functions' "prototype" read, extended and replaced,
// JSON text of undefined members, parseFloat's white space, undefined
// optional arguments of Array members, and String objects of long texts,
// whose index properties are made only when something lists them.
#include "JSRuntime.h"

#include "Code/Code_VariableList.h"
#include "Javascript/JS_Array.h"
#include "Javascript/JS_ForIn.h"
#include "Javascript/JS_String.h"

#include <functional>
#include <string>
#include <vector>

namespace JSES5AgreementTests {

using namespace JSRuntime;

// Helpers that write script expressions as nested calls. They release the values they are given,
// so a text must not be used again after it is passed. Objects are used again in these tests, as f
// and made are, because releasing an object value leaves the object itself in place.
class JSES5Agreement : public EnvironmentFixture {
protected:
    // The text of a value, the value given up.
    static std::string Shown(RValue v)
    {
        // An unset value gets a text of its own so that it cannot pass for undefined. The text is
        // taken before the value is released.
        std::string text = JS_IsUnset(v) ? "<unset>" : ScriptText(v);
        ValueFree(v);
        return text;
    }

    // value[name] as a member read of a script makes it (nothing found
    // reads as undefined).
    static RValue Read(RValue value, const char* name)
    {
        // A primitive is first turned into its wrapper object, and the member is looked up there.
        // The output starts as unset, so it still is when the conversion fails or the name is not
        // found, and both then read as undefined. A failure therefore shows only in the error
        // checks the case loop makes.
        RValue object = Undefined(), out;
        JS_MakeUnset(out);
        if (F_JS_ToObject(object, value) == JS_DONE) JS_Object_Get(object.pObj, out, name);
        ValueFree(value);
        if (JS_IsUnset(out)) ValueMakeUndefined(out);
        return out;
    }

    // Globals such as Array or JSON are plain member reads on the global object.
    static RValue Global(const char* name) { return Read(Object(g_globalObject), name); }

    // The values are released once the array has been built from them, as the array keeps what it
    // needs.
    static RValue Array(std::vector<RValue> values)
    {
        RValue array = Object(JS_NewArrayObject(static_cast<int>(values.size()), values.data()));
        for (RValue& v : values) ValueFree(v);
        return array;
    }

    // a.join() of an Array result.
    static std::string Joined(RValue array) { return Shown(Invoke(array, "join", {})); }

    // Hands the object back, so that a literal such as {k: 1} can be built inside another call.
    // The value is released, the object is not.
    static RValue Put(RValue object, const char* name, RValue value)
    {
        JS_Object_Put(object.pObj, name, value, false);
        ValueFree(value);
        return object;
    }

    // new F() as the script function's construction makes it.
    static RValue Construct(RValue function)
    {
        // The routine is called directly with the function as its this and no arguments. It does
        // not release the function, which the caller may go on using.
        RValue made = Undefined();
        JS_ScriptConstruct(made, reinterpret_cast<CInstance*>(function.pObj), nullptr, 0, nullptr);
        return made;
    }

    // A script function: a function object constructed the script way.
    static RValue ScriptFunction() { return Object(JS_NewNativeFunction(JS_ReturnUndefined, 0, JS_ScriptConstruct)); }
};

// Expected texts are Duktape 2.7's answers to the script in each row's
// description, except where a row says the runtime's own rule holds.
TEST_F(JSES5Agreement, CasesAgreeWithAnES5Engine)
{
    // Each row holds a function, so building the table runs nothing and the rows run one by one in
    // the loop. Lengths count UTF-16 units: the accented letter is two bytes but one unit, the
    // emoji four bytes and two units. An undefined start given to lastIndexOf counts as 0 and
    // finds index 0, while leaving it out searches from the end and finds 2.
    const struct {
        const char* group;
        const char* script;
        std::function<std::string()> run;
        const char* expected;
    } cases[] = {
        // Primitive values read like their wrapper objects.
        {"primitive", "'abc'.length", [] { return Shown(Read(Text("abc"), "length")); }, "3"},
        {"primitive", "'h\u00e9llo'.length", [] { return Shown(Read(Text("h\xC3\xA9llo"), "length")); }, "5"},
        {"primitive", "'\U0001F600'.length", [] { return Shown(Read(Text("\xF0\x9F\x98\x80"), "length")); }, "2"},
        {"primitive", "''.length", [] { return Shown(Read(Text(""), "length")); }, "0"},
        {"primitive", "'abc'[1]", [] { return Shown(Read(Text("abc"), "1")); }, "b"},
        {"primitive", "'abc'[5]", [] { return Shown(Read(Text("abc"), "5")); }, "undefined"},
        {"primitive", "'abc'['01']", [] { return Shown(Read(Text("abc"), "01")); }, "undefined"},
        {"primitive", "'abc'.hasOwnProperty('length')", [] { return Shown(Invoke(Text("abc"), "hasOwnProperty", {Text("length")})); }, "true"},
        {"primitive", "'abc'.hasOwnProperty('1')", [] { return Shown(Invoke(Text("abc"), "hasOwnProperty", {Text("1")})); }, "true"},
        {"primitive", "'abc'.hasOwnProperty('3') (the runtime's rule: a String object's index past the end reads undefined, which counts as own)",
         [] { return Shown(Invoke(Text("abc"), "hasOwnProperty", {Text("3")})); }, "true"},
        {"primitive", "'abc'.propertyIsEnumerable('0')", [] { return Shown(Invoke(Text("abc"), "propertyIsEnumerable", {Text("0")})); }, "true"},
        {"primitive", "'abc'.propertyIsEnumerable('length')", [] { return Shown(Invoke(Text("abc"), "propertyIsEnumerable", {Text("length")})); }, "false"},
        {"primitive", "Object('abc').length", [] { return Shown(Read(Invoke(Object(g_globalObject), "Object", {Text("abc")}), "length")); }, "3"},
        {"primitive", "Object('abc')[2]", [] { return Shown(Read(Invoke(Object(g_globalObject), "Object", {Text("abc")}), "2")); }, "c"},
        {"primitive", "String('abc').length", [] { return Shown(Read(Invoke(Object(g_globalObject), "String", {Text("abc")}), "length")); }, "3"},
        {"primitive", "'abc'.charAt(2)", [] { return Shown(Invoke(Text("abc"), "charAt", {Real(2)})); }, "c"},
        {"primitive", "(5).toFixed(1)", [] { return Shown(Invoke(Real(5), "toFixed", {Real(1)})); }, "5.0"},
        {"primitive", "(255).toString(16)", [] { return Shown(Invoke(Int32(255), "toString", {Real(16)})); }, "ff"},
        {"primitive", "true.toString()", [] { return Shown(Invoke(Bool(true), "toString", {})); }, "true"},
        {"primitive", "(1).constructor === Number",
         [] { return std::to_string(JS_StrictEqualityCompare(Read(Real(1), "constructor"), Global("Number"))); }, "1"},
        // A constructor's prototype: read, extended, replaced.
        {"prototype", "typeof Object.prototype", [] { return std::string(JS_Typeof(Read(Global("Object"), "prototype"))); }, "object"},
        {"prototype", "Array.prototype.push === [].push",
         [] {
             // The same function must be reached through the constructor's prototype and through
             // an instance; an equal copy would not pass the strict comparison.
             return std::to_string(JS_StrictEqualityCompare(Read(Read(Global("Array"), "prototype"), "push"), Read(Array({}), "push")));
         },
         "1"},
        {"prototype", "Array.prototype.extra = 7; [].extra",
         [] {
             // The member is not taken away again, so arrays in the rows after this one also
             // inherit "extra". Bear that in mind when adding a row that lists an array's names.
             Put(Read(Global("Array"), "prototype"), "extra", Real(7));
             return Shown(Read(Array({}), "extra"));
         },
         "7"},
        {"prototype", "function F(){}; F.prototype.constructor === F",
         [] {
             // The function is kept in a variable because it is both read from and compared with:
             // the prototype's constructor must be this very object.
             RValue f = ScriptFunction();
             return std::to_string(JS_StrictEqualityCompare(Read(Read(f, "prototype"), "constructor"), f));
         },
         "1"},
        {"prototype", "function F(){}; F.prototype.m = 3; new F().m",
         [] {
             RValue f = ScriptFunction();
             // The member goes onto the prototype the function already has, before the
             // construction, and the new object must find it by inheritance.
             Put(Read(f, "prototype"), "m", Real(3));
             return Shown(Read(Construct(f), "m"));
         },
         "3"},
        {"prototype", "function G(){}; G.prototype = {k: 1}; new G().k",
         [] {
             RValue g = ScriptFunction();
             // The whole prototype is replaced here. Construction must use the object stored at
             // that moment, not the one the function began with, or "k" would read as undefined.
             Put(g, "prototype", Put(Object(JS_NewPlainObject()), "k", Real(1)));
             return Shown(Read(Construct(g), "k"));
         },
         "1"},
        {"prototype", "function G(){}; var p = {}; G.prototype = p; new G() instanceof G",
         [] {
             RValue g = ScriptFunction();
             // The instance is made after the replacement, so the instance test must compare
             // against the new prototype as well.
             Put(g, "prototype", Object(JS_NewPlainObject()));
             RValue made = Construct(g);
             return std::to_string(JS_FunctionHasInstance(g.pObj, made));
         },
         "1"},
        {"prototype", "function H(){}; H.hasOwnProperty('prototype')",
         [] { return Shown(Invoke(ScriptFunction(), "hasOwnProperty", {Text("prototype")})); }, "true"},
        {"prototype", "({}).prototype", [] { return Shown(Read(Object(JS_NewPlainObject()), "prototype")); }, "undefined"},
        // JSON text and parseFloat.
        {"json", "JSON.stringify({e: undefined}) (the runtime's rule: an undefined value is an empty object)",
         [] { return Shown(Invoke(Global("JSON"), "stringify", {Put(Object(JS_NewPlainObject()), "e", Undefined())})); },
         "{\"e\":{}}"},
        {"json", "JSON.stringify({n: null})",
         [] { return Shown(Invoke(Global("JSON"), "stringify", {Put(Object(JS_NewPlainObject()), "n", Null())})); },
         "{\"n\":null}"},
        {"parseFloat", "parseFloat('\\v5')", [] { return Shown(Invoke(Object(g_globalObject), "parseFloat", {Text("\v5")})); }, "5"},
        {"parseFloat", "parseFloat('\\f\\v 2.5e1x')", [] { return Shown(Invoke(Object(g_globalObject), "parseFloat", {Text("\f\v 2.5e1x")})); }, "25"},
        {"parseFloat", "parseFloat('\\v')", [] { return Shown(Invoke(Object(g_globalObject), "parseFloat", {Text("\v")})); }, "NaN"},
        {"parseFloat", "parseFloat('\\u00a05')", [] { return Shown(Invoke(Object(g_globalObject), "parseFloat", {Text("\xC2\xA0" "5")})); }, "NaN"},
        // Undefined optional arguments of Array members.
        {"optional", "[1,2,3].slice(1, undefined)", [] { return Joined(Invoke(Array({Real(1), Real(2), Real(3)}), "slice", {Real(1), Undefined()})); }, "2,3"},
        {"optional", "[1,2,3].slice(undefined, 2)", [] { return Joined(Invoke(Array({Real(1), Real(2), Real(3)}), "slice", {Undefined(), Real(2)})); }, "1,2"},
        {"optional", "[1,2,3].slice(undefined)", [] { return Joined(Invoke(Array({Real(1), Real(2), Real(3)}), "slice", {Undefined()})); }, "1,2,3"},
        {"optional", "[1,2,3].splice(undefined, undefined)", [] { return Joined(Invoke(Array({Real(1), Real(2), Real(3)}), "splice", {Undefined(), Undefined()})); }, ""},
        {"optional", "var a = [1,2,3]; a.splice(1, undefined, 9); a",
         [] {
             // The array is kept in a variable because splice answers with the removed elements,
             // while the row is about what remains. An undefined delete count means 0, so nothing
             // goes and 9 is put in at index 1, giving 1,9,2,3.
             RValue a = Array({Real(1), Real(2), Real(3)});
             RValue removed = Invoke(a, "splice", {Real(1), Undefined(), Real(9)});
             ValueFree(removed);
             return Joined(a);
         },
         "1,9,2,3"},
        {"optional", "[1,2,3].indexOf(1, undefined)", [] { return Shown(Invoke(Array({Real(1), Real(2), Real(3)}), "indexOf", {Real(1), Undefined()})); }, "0"},
        {"optional", "[1,2,1].lastIndexOf(1, undefined)", [] { return Shown(Invoke(Array({Real(1), Real(2), Real(1)}), "lastIndexOf", {Real(1), Undefined()})); }, "0"},
        {"optional", "[1,2,1].lastIndexOf(1)", [] { return Shown(Invoke(Array({Real(1), Real(2), Real(1)}), "lastIndexOf", {Real(1)})); }, "2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.run(), c.expected) << c.group << ": " << c.script;
        // These two checks are needed beside the result: a failed read comes back as undefined,
        // which is just what some rows expect. They also tie an error to the row that caused it.
        EXPECT_EQ(TakeRaised(), "") << c.group << ": " << c.script;
        EXPECT_EQ(Thrown(), "") << c.group << ": " << c.script;
    }
}

// The names a for-in loop over the object lists (its own enumerable ones).
std::vector<std::string> ListedNames(KWObjectBase* object)
{
    std::vector<std::string> names;
    ForInIterator iterator;
    // The flag limits the walk to enumerable properties, so names such as "length" on a String
    // object are passed over.
    iterator.Init(object, VALUE_FLAG_ENUMERABLE);
    RValue name = Undefined();
    while (iterator.GetNext(name)) {
        // The name is copied into a string before its value is released on the next line. A name
        // without text is kept as an empty one, so the number of entries stays right.
        names.emplace_back(ValueStringText(name) != nullptr ? ValueStringText(name) : "");
        ValueFree(name);
    }
    return names;
}

// Counts the property entries that really exist in the object's table. A String object can answer
// for an index without having an entry for it, and this count is how the test tells the two apart.
int32_t MadeNodes(KWObjectBase* object)
{
    return object->m_properties->MadeCount();
}

TEST_F(JSES5Agreement, ALongStringObjectMakesItsIndexPropertiesOnlyWhenSomethingListsThem)
{
    // 1 << 20 is 1048576 characters, so making the index properties early would show at once in
    // the count.
    constexpr int32_t kLength = 1 << 20;
    // The last character differs from the rest, so reading index 1048575 proves that the right
    // position was reached and not just any "x".
    const std::string text = std::string(kLength - 1, 'x') + "y";
    RValue made = Undefined(), argument = Text(text.c_str());
    RValue constructor = Global("String");
    // new String(text) through the constructor's "[[Construct]]".
    auto construct = reinterpret_cast<JSNativeRoutine>(JS_FindInternalRoutine(constructor.pObj, "[[Construct]]", nullptr));
    // Asserted because the routine is called straight through this pointer, here and again for the
    // small object.
    ASSERT_NE(construct, nullptr);
    // The constructor is passed as its own this, in the way the script function's construction is
    // called by the fixture.
    construct(made, reinterpret_cast<CInstance*>(constructor.pObj), nullptr, 1, &argument);
    ValueFree(argument);
    ASSERT_TRUE(JS_IsObject(made));
    KWObjectBase* s = made.pObj;
    // The starting count, which covers only the entries the object is created with. The later
    // checks are all measured against it.
    const int32_t internalOnly = MadeNodes(s);
    // A loose bound: the exact number of entries does not matter as long as it has nothing to do
    // with the text's length.
    EXPECT_LT(internalOnly, 16);

    // Reads, own-property tests, refused writes and the collector's marking
    // make no index property.
    EXPECT_EQ(Shown(Read(made, "length")), std::to_string(kLength));
    EXPECT_EQ(Shown(Read(made, std::to_string(kLength - 1).c_str())), "y");
    // Index 1048576 is one past the end and must read as undefined without an error.
    EXPECT_EQ(Shown(Read(made, std::to_string(kLength).c_str())), "undefined");
    EXPECT_EQ(Shown(Invoke(made, "hasOwnProperty", {Text("12345")})), "true");
    EXPECT_EQ(Shown(Invoke(made, "propertyIsEnumerable", {Text("7")})), "true");
    RValue z = Text("z");
    // Writing to an index of the text must neither change the character nor leave an entry behind;
    // the read below still gives "x".
    JS_Object_Put(s, "0", z, false);
    ValueFree(z);
    EXPECT_EQ(Shown(Read(made, "0")), "x");
    // One mark byte for each place in the object registry and one more. The size is passed along
    // with the buffer, so the two must stay in step.
    std::vector<uint8_t> marks(static_cast<size_t>(g_scriptObjectRegistry.capacity) + 1);
    ++g_collectionNumber;
    s->Mark(marks.data(), static_cast<int32_t>(marks.size()));
    // After the reads, tests, write and marking above, the count must be exactly what it was at
    // the start.
    EXPECT_EQ(MadeNodes(s), internalOnly);
    EXPECT_EQ(Thrown(), "");

    // A small String object lists its index names as if each had been made
    // with the object: in bucket order, "length" (not enumerable) left out.
    RValue small = Undefined(), abc = Text("abcdefghijklmnopqrstuvwxyz0123456789");
    construct(small, reinterpret_cast<CInstance*>(constructor.pObj), nullptr, 1, &abc);
    ValueFree(abc);
    // The model to compare with: a plain object given the names "0" to "35" one after another,
    // matching the 36 characters of the small text.
    KWObjectBase* eager = JS_NewPlainObject();
    for (int i = 0; i < 36; ++i) {
        RValue placeholder = Undefined();
        // The placeholder needs its attributes, enumerable among them, or the listing would pass
        // over every name and the comparison would fail.
        placeholder.flags = JS_ATTRIBUTES_ALL;
        JS_StoreProperty(eager, std::to_string(i).c_str(), placeholder);
    }
    // The order is compared as well as the names, so the index properties must go in so that they
    // come out in the same bucket order. This listing is also what makes them in the small object.
    EXPECT_EQ(ListedNames(small.pObj), ListedNames(eager));
    // Listing has now made 36 entries on top of the basic ones. The basic count was taken from the
    // long object, which works because it does not depend on the length.
    EXPECT_EQ(MadeNodes(small.pObj), 36 + internalOnly);

    // Deleting an index property answers true (its placeholder is
    // configurable), after which for-in no longer lists it, while the
    // character still reads.
    RValue answer = Undefined();
    // A delete also needs real entries: it makes all 1048576 of them and then removes the one for
    // "5".
    JS_Object_Delete(s, answer, "5", false);
    EXPECT_EQ(Shown(answer), "true");
    // One entry fewer than the text has characters, beside the basic ones.
    EXPECT_EQ(MadeNodes(s), internalOnly + kLength - 1);
    // Listing again must not bring the deleted name back, so the making of index properties
    // happens once for an object and not at each listing.
    EXPECT_EQ(ListedNames(s).size(), static_cast<size_t>(kLength - 1));
    // The character comes from the text itself and not from the index entry, so it outlives the
    // deletion.
    EXPECT_EQ(Shown(Read(made, "5")), "x");
    ValueFree(constructor);
}

} // namespace JSES5AgreementTests
