// Array objects and Array.prototype: the element store with its growth and
// gaps, the constructor's lengths, the generic members over holes, the
// element-store members refusing a this that is no Array.
#include "JSRuntime.h"

#include "Javascript/JS_Array.h"
#include "Javascript/JS_Function.h"

#include <cmath>
#include <string>
#include <vector>

namespace JSArrayTests {

using namespace JSRuntime;

// Drives array objects both through the runtime's own functions and through the members a script
// would call. ArrayOf and Construct turn lists of values into arrays and free the values they were
// given, Invoke calls a member by name, and Elements reads the store back slot by slot. Tests that
// need to tell a hole from a stored undefined go through Elements, since the text from ScriptText
// comes from join, which passes over holes. Tables of cases run in a loop, and the raised text is
// compared with the empty text after the calls that must succeed. The native callbacks further
// down stand in for script functions.
class JSArray : public EnvironmentFixture {
protected:
    // Takes over the values: each is freed once the array exists, so the array has to hold its own
    // references. A value the test still needs afterwards must not be passed here. An empty list
    // gives an array with count 0.
    static KWObjectBase* ArrayOf(std::vector<RValue> values)
    {
        KWObjectBase* array = JS_NewArrayObject(static_cast<int>(values.size()), values.data());
        for (RValue& v : values) ValueFree(v);
        return array;
    }

    // The elements as text, "_" for an absent one.
    static std::string Elements(KWObjectBase* array)
    {
        KWObjectBase* holder = JS_ElementHolder(array);
        std::string text;
        // m_slotCount counts absent slots too, so a trailing hole still shows up as "_".
        for (int32_t i = 0; i < holder->m_slotCount; ++i) {
            if (i > 0) text += ",";
            const RValue& slot = *holder->GetSlot(i);
            // The unset test comes first because ScriptText would not set a hole apart from a
            // stored undefined.
            text += JS_IsUnset(slot) ? "_" : ScriptText(slot);
        }
        return text;
    }

    // Calls the constructor as a plain native routine, without a this. The result starts as
    // undefined, so when the constructor raises instead of building an array, callers see that no
    // object came back.
    static RValue Construct(std::vector<RValue> args)
    {
        RValue out = Undefined();
        JS_ArrayConstruct(out, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        for (RValue& a : args) ValueFree(a);
        return out;
    }
};

TEST_F(JSArray, TheStoreGrowsByHalfAndFillsGaps)
{
    KWObjectBase* array = JS_MakeArray(0);
    KWObjectBase* holder = JS_ElementHolder(array);
    // The first four stores are left out of the record, so the capacities noted below start with
    // the growth that element 4 forces.
    for (uint32_t i = 0; i < 4; ++i) ASSERT_TRUE(JS_ArrayStore(holder, i, Real(i)));
    std::vector<uint32_t> capacities;
    for (uint32_t i = 4; i < 13; ++i) {
        ASSERT_TRUE(JS_ArrayStore(holder, i, Real(i)));
        // A capacity is noted only when it differs from the last one noted, which leaves one entry
        // for each growth.
        if (capacities.empty() || capacities.back() != holder->m_slotCapacity) capacities.push_back(holder->m_slotCapacity);
    }
    // Each growth multiplies by one and a half and rounds down: 4 to 6 at index 4, 6 to 9 at index
    // 6, and 9 to 13 (from 13.5) at index 9. Index 12 still fits, so no fourth entry appears.
    EXPECT_EQ(capacities, (std::vector<uint32_t>{6, 9, 13}));
    EXPECT_EQ(holder->GetSlot(0)->flags, JS_ATTRIBUTES_ALL) << "a stored element is enumerable";

    // Element 5 of an empty Array: length 6, 0 to 3 undefined, 4 absent.
    KWObjectBase* sparse = JS_MakeArray(0);
    ASSERT_TRUE(JS_ArrayStore(JS_ElementHolder(sparse), 5, Text("x")));
    EXPECT_EQ(Elements(sparse), "undefined,undefined,undefined,undefined,_,x");

    // An index beyond the most elements an Array holds allocates nothing.
    EXPECT_FALSE(JS_ArrayStore(JS_ElementHolder(sparse), 2147483647u, Real(1)));
    EXPECT_NE(Thrown().find("Unable to resize array"), std::string::npos);
    // A refused store must leave the array as it was; a count raised before the allocation was
    // checked would show here.
    EXPECT_EQ(JS_ElementHolder(sparse)->m_slotCount, 6);
}

TEST_F(JSArray, NamesAndKeysReachTheElements)
{
    KWObjectBase* array = ArrayOf({Real(1)});
    // One text is put three times and freed once, so each put must take its own reference.
    RValue v = Text("seven");
    // Leading zeros do not stop a name from being an index: "007" reaches element 7. The gap is
    // filled as in the store test, with 1 to 5 undefined and 6, just before the new element,
    // absent.
    JS_Array_PutByName(array, v, "007");
    JS_Array_PutByName(array, v, "");
    // A name that is no index becomes an ordinary property, found by JS_OwnEntry and not counted
    // in the length.
    JS_Array_PutByName(array, v, "name");
    ValueFree(v);
    EXPECT_EQ(Elements(array), "seven,undefined,undefined,undefined,undefined,undefined,_,seven");
    EXPECT_NE(JS_OwnEntry(array, "name"), nullptr);
    RValue length = Undefined();
    ASSERT_EQ(JS_Object_Get(array, length, "length"), JS_DONE);
    // The length is the highest index plus one, 7 + 1, whatever lies in the gap.
    EXPECT_EQ(length.val, 8);

    // Assignment to an element that exists replaces it.
    RValue w = Real(3);
    EXPECT_EQ(JS_Object_Put(array, "0", w, false), JS_DONE);
    EXPECT_EQ(ScriptText(*JS_ElementHolder(array)->GetSlot(0)), "3");
    EXPECT_EQ(TakeRaised(), "");
}

TEST_F(JSArray, TheConstructor)
{
    // A single number is a length and gives only holes, while a single text or several values
    // become the elements. A number that is no whole value from 0 to 2^32 - 1 is refused outright;
    // 2^32 - 1 itself passes that test and fails later, with a different message, because so many
    // elements are not allocated.
    const struct {
        const char* name;
        std::vector<RValue> args;
        const char* elements; // null: a RangeError with this message
        // Looked for as a part of the raised text, and null in the rows that must succeed.
        const char* raised;
    } cases[] = {
        {"a length", {Real(3)}, "_,_,_", nullptr},
        {"an int32 length", {Int32(2)}, "_,_", nullptr},
        {"a text", {Text("3")}, "3", nullptr},
        {"two values", {Real(1), Real(2)}, "1,2", nullptr},
        {"no value", {}, "", nullptr},
        {"a negative length", {Real(-1)}, nullptr, "NoMessage"},
        {"a fraction", {Real(1.5)}, nullptr, "NoMessage"},
        {"NaN", {Real(NAN)}, nullptr, "NoMessage"},
        {"beyond 32 bits", {Real(4294967296.0)}, nullptr, "NoMessage"},
        {"2^32 - 1, beyond what is allocated", {Real(4294967295.0)}, nullptr, "Invalid array length"},
    };
    for (const auto& c : cases) {
        RValue out = Construct(c.args);
        // The elements column picks the branch, so a row sets either elements or raised and leaves
        // the other null.
        if (c.elements != nullptr) {
            ASSERT_TRUE(JS_IsObject(out)) << c.name;
            EXPECT_EQ(Elements(out.pObj), c.elements) << c.name;
            EXPECT_EQ(TakeRaised(), "") << c.name;
        } else {
            EXPECT_FALSE(JS_IsObject(out)) << c.name;
            EXPECT_NE(Thrown().find(c.raised), std::string::npos) << c.name;
        }
    }
    // Elements are enumerable however they were made: from several values
    // or one text given to the constructor, as literals.
    for (RValue made : {Construct({Real(1), Real(2)}), Construct({Text("x")}), Object(ArrayOf({Real(1)}))})
        EXPECT_EQ(JS_ElementHolder(made.pObj)->GetSlot(0)->flags, JS_ATTRIBUTES_ALL);
}

TEST_F(JSArray, GenericMembers)
{
    // Deleting element 1 leaves a hole and keeps the count at 3. Join drops the hole together with
    // its separator and gives "1,3", whereas null and undefined are kept as empty texts, as in
    // "--1".
    KWObjectBase* holed = ArrayOf({Real(1), Real(2), Real(3)});
    RValue gone = Undefined();
    JS_Object_Delete(holed, gone, "1", false);
    KWObjectBase* withGap = JS_MakeArray(0);
    JS_ArrayStore(JS_ElementHolder(withGap), 0, Real(4));
    // Storing at 2 with only element 0 present leaves element 1 absent, the gap that concat meets.
    JS_ArrayStore(JS_ElementHolder(withGap), 2, Real(5));

    const struct {
        const char* name;
        KWObjectBase* self;
        const char* member;
        std::vector<RValue> args;
        // The text of what the call returns, not of the array afterwards: push gives the new
        // length 3, splice gives the removed elements 2 and 3. A returned array is turned to text
        // by join. What happens to the array itself is checked in MembersLeaveTheirArrays.
        const char* result;
    } cases[] = {
        {"join over a hole", holed, "join", {}, "1,3"},
        {"join of null and undefined", ArrayOf({Null(), Undefined(), Real(1)}), "join", {Text("-")}, "--1"},
        {"join of nothing", ArrayOf({}), "join", {}, ""},
        {"join with a number separator", ArrayOf({Real(1), Real(2)}), "join", {Real(0)}, "102"},
        {"concat skips gaps and makes text", ArrayOf({Real(1), Real(2)}), "concat", {Real(3), Object(withGap)}, "1,2,3,4,5"},
        {"slice from the end", ArrayOf({Text("a"), Text("b"), Text("c")}), "slice", {Real(-2)}, "b,c"},
        {"slice of nothing", ArrayOf({Text("a"), Text("b")}), "slice", {Real(1), Real(1)}, ""},
        {"splice", ArrayOf({Real(1), Real(2), Real(3), Real(4)}), "splice", {Real(1), Real(2), Text("x")}, "2,3"},
        {"push", ArrayOf({Real(1)}), "push", {Real(2), Real(3)}, "3"},
        {"pop", ArrayOf({Real(1), Real(2)}), "pop", {}, "2"},
        {"pop of nothing", ArrayOf({}), "pop", {}, "undefined"},
        {"shift", ArrayOf({Real(1), Real(2)}), "shift", {}, "1"},
        {"reverse", ArrayOf({Real(1), Real(2), Real(3)}), "reverse", {}, "3,2,1"},
        {"sort", ArrayOf({Real(3), Real(1), Real(2)}), "sort", {}, "1,2,3"},
    };
    for (const auto& c : cases) {
        RValue out = Invoke(c.self, c.member, c.args);
        EXPECT_EQ(ScriptText(out), c.result) << c.name;
        // The text has been taken by now, so the returned value can be let go.
        ValueFree(out);
        EXPECT_EQ(TakeRaised(), "") << c.name;
    }
}

TEST_F(JSArray, MembersLeaveTheirArrays)
{
    const struct {
        const char* name;
        std::vector<RValue> values;
        const char* member;
        std::vector<RValue> args;
        // Compared with Elements, so a hole left behind by a member would show. Splice at 1
        // removing 2 of 4 and adding 1 leaves 3 elements. A start of -1 in an array of 3 means
        // index 2, and the count of 5 is cut to the single element left there. The default sort
        // compares texts, so 10 comes before 9.
        const char* after;
    } cases[] = {
        {"splice shrinking", {Real(1), Real(2), Real(3), Real(4)}, "splice", {Real(1), Real(2), Text("x")}, "1,x,4"},
        {"splice growing", {Real(1), Real(2)}, "splice", {Real(1), Real(0), Text("x"), Text("y")}, "1,x,y,2"},
        {"splice from a negative start", {Real(1), Real(2), Real(3)}, "splice", {Real(-1), Real(5)}, "1,2"},
        {"push", {Real(1)}, "push", {Real(2), Real(3)}, "1,2,3"},
        {"pop", {Real(1), Real(2)}, "pop", {}, "1"},
        {"pop of nothing", {}, "pop", {}, ""},
        {"shift", {Real(1), Real(2), Real(3)}, "shift", {}, "2,3"},
        {"reverse", {Real(1), Real(2), Real(3), Real(4)}, "reverse", {}, "4,3,2,1"},
        {"sort, default order", {Real(10), Real(9), Real(1)}, "sort", {}, "1,10,9"},
        {"unshift", {Real(1)}, "unshift", {Real(0)}, "0,1"},
    };
    for (const auto& c : cases) {
        // These members change their array, so each row gets a fresh one.
        KWObjectBase* array = ArrayOf(c.values);
        RValue out = Invoke(array, c.member, c.args);
        ValueFree(out);
        EXPECT_EQ(Elements(array), c.after) << c.name;
        EXPECT_EQ(TakeRaised(), "") << c.name;
    }
    // reverse over a hole moves the hole.
    KWObjectBase* holed = ArrayOf({Real(1), Real(2), Real(3)});
    RValue gone = Undefined();
    // The array is now a hole, 2, 3. Reversed, it must keep its count of 3 with the hole last, not
    // close up and not fill the hole with undefined.
    JS_Object_Delete(holed, gone, "0", false);
    Discard(Invoke(holed, "reverse", {}));
    EXPECT_EQ(Elements(holed), "3,2,_");
}

TEST_F(JSArray, GenericMembersWorkOnPlainObjectsWithinBounds)
{
    // A plain object with length 2 and only element 0. The missing element 1 gives an empty text
    // here, hence "a,", unlike a hole in an Array, which join leaves out.
    KWObjectBase* plain = JS_NewPlainObject();
    RValue v = Real(2);
    JS_Object_Put(plain, "length", v, false);
    v = Text("a");
    JS_Object_Put(plain, "0", v, false);
    ValueFree(v);
    // The plain object has no join of its own to call, so the function is taken from
    // Array.prototype and called with the object as this.
    RValue join = Undefined();
    JS_Object_Get(g_jsPrototypes.array, join, "join");
    RValue result = Undefined();
    ASSERT_EQ(JS_Call(plain, result, join.pObj, 0, nullptr), JS_DONE);
    EXPECT_EQ(ScriptText(result), "a,");
    ValueFree(result);

    // A length of 2^32 - 1 is refused before any element is visited.
    v = Real(4294967295.0);
    // This is still a valid unsigned 32-bit length, so join has to refuse it by size; a loop over
    // it would take more than four billion steps.
    JS_Object_Put(plain, "length", v, false);
    RValue huge = Undefined();
    JS_Call(plain, huge, join.pObj, 0, nullptr);
    EXPECT_NE(Thrown().find("Invalid array length"), std::string::npos);
}

TEST_F(JSArray, ElementStoreMembersRefuseWhatIsNoArray)
{
    KWObjectBase* plain = JS_NewPlainObject();
    // The callback is a proper function, so the refusal below can only be due to the this value.
    RValue callback = Object(JS_NewNativeFunction(JS_ReturnUndefined, 0, nullptr));
    for (const char* member : {"sort", "every", "some", "forEach", "map", "filter", "reduce", "reduceRight"}) {
        RValue method = Undefined();
        JS_Object_Get(g_jsPrototypes.array, method, member);
        RValue result = Undefined();
        // A null this is refused in the same way as a plain object. The cast gives both entries
        // one type, without which the list would not compile.
        for (KWObjectBase* self : {plain, static_cast<KWObjectBase*>(nullptr)}) {
            RValue args[1] = {callback};
            JS_Call(self, result, method.pObj, 1, args);
            const std::string raised = Thrown();
            EXPECT_NE(raised.find("TypeError"), std::string::npos) << member;
            EXPECT_NE(raised.find("not an Array"), std::string::npos) << member;
        }
        // A callback that cannot be called is refused by name.
        RValue notCallable[1] = {Real(1)};
        JS_Call(ArrayOf({Real(1)}), result, method.pObj, 1, notCallable);
        const std::string raised = Thrown();
        EXPECT_NE(raised.find(std::string("Could not call comparison function from Array.prototype.") + member),
                  std::string::npos)
            << member;
    }
}

// An argument that was not passed counts as 0. The numbers are read straight from val, so this
// suits arrays of reals only; any arguments after the second are ignored.
void Add(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ValueMakeReal(result, (argc > 0 ? args[0].val : 0) + (argc > 1 ? args[1].val : 0));
}
// Comparing the remainder with 0, not 1, makes negative odd numbers count too, as -3 % 2 is -1.
void IsOdd(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ValueMakeBool(result, argc > 0 && static_cast<int64_t>(args[0].val) % 2 != 0);
}
// Answers how many arguments it was given, which lets a test see what a member passes to its
// callback.
void CountArgs(RValue& result, CInstance*, CInstance*, int argc, RValue*)
{
    ValueMakeReal(result, argc);
}
// A positive answer puts the second argument first: for 1 and 3 it gives 2, so 3 leads. It reads
// two arguments without looking at the count, so it fits only callers that pass both.
void Descending(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ValueMakeReal(result, args[1].val - args[0].val);
}

TEST_F(JSArray, ElementStoreMembers)
{
    const auto fn = [](JSNativeRoutine routine, double length) { return Object(JS_NewNativeFunction(routine, length, nullptr)); };
    // Element 1, the only even number, is deleted, so every answers true only if it passes over
    // the hole.
    KWObjectBase* holed = ArrayOf({Real(1), Real(2), Real(3)});
    RValue gone = Undefined();
    JS_Object_Delete(holed, gone, "1", false);
    const struct {
        const char* name;
        KWObjectBase* self;
        const char* member;
        std::vector<RValue> args;
        // The text of the returned value. Reduce from 10 gives 10 + 1 + 2 = 13. With two elements
        // and no starting value reduce calls back just once, so CountArgs shows the 4 arguments of
        // that call.
        const char* result;
    } cases[] = {
        {"sort with a comparator", ArrayOf({Real(1), Real(3), Real(2)}), "sort", {fn(Descending, 2)}, "3,2,1"},
        {"every skips holes", holed, "every", {fn(IsOdd, 1)}, "true"},
        {"every", ArrayOf({Real(1), Real(2)}), "every", {fn(IsOdd, 1)}, "false"},
        {"some", ArrayOf({Real(2), Real(3)}), "some", {fn(IsOdd, 1)}, "true"},
        {"some of nothing", ArrayOf({}), "some", {fn(IsOdd, 1)}, "false"},
        {"forEach", ArrayOf({Real(2)}), "forEach", {fn(IsOdd, 1)}, "undefined"},
        {"map keeps holes (join skips one)", holed, "map", {fn(IsOdd, 1)}, "true,true"},
        {"filter", ArrayOf({Real(1), Real(2), Real(3)}), "filter", {fn(IsOdd, 1)}, "1,3"},
        {"reduce", ArrayOf({Real(1), Real(2), Real(3)}), "reduce", {fn(Add, 2)}, "6"},
        {"reduce from a value", ArrayOf({Real(1), Real(2)}), "reduce", {fn(Add, 2), Real(10)}, "13"},
        {"reduce passes four arguments", ArrayOf({Real(1), Real(2)}), "reduce", {fn(CountArgs, 4)}, "4"},
        {"reduceRight", ArrayOf({Real(1), Real(2), Real(3)}), "reduceRight", {fn(Add, 2)}, "6"},
    };
    for (const auto& c : cases) {
        RValue out = Invoke(c.self, c.member, c.args);
        EXPECT_EQ(ScriptText(out), c.result) << c.name;
        ValueFree(out);
        EXPECT_EQ(TakeRaised(), "") << c.name;
    }
    // reduce of nothing without a value gives an unset result.
    RValue empty = Invoke(ArrayOf({}), "reduce", {fn(Add, 2)});
    EXPECT_TRUE(JS_IsUnset(empty));
    // sort(undefined) is refused.
    Discard(Invoke(ArrayOf({Real(1), Real(2)}), "sort", {Undefined()}));
    EXPECT_NE(Thrown().find("Could not call comparison function from Array.prototype.sort"), std::string::npos);
}

// An array that reaches itself joins that inner occurrence as the empty
// text, directly or through another array; nesting too deep to join is a
// RangeError, after which joining works as before.
TEST_F(JSArray, AnArrayReachingItselfJoinsThatOccurrenceAsEmptyText)
{
    KWObjectBase* a = ArrayOf({Real(1), Real(2)});
    RValue self = Object(a);
    // Index 2 is one past the end, so this appends and the array becomes its own third element.
    JS_Array_PutByName(a, self, "2"); // a[2] = a
    EXPECT_EQ(ScriptText(Object(a)), "1,2,");
    RValue joined = Invoke(a, "join", {Text("-")});
    EXPECT_EQ(ScriptText(joined), "1-2-");
    ValueFree(joined);

    // After the next put a is [b, 2, a] and b is [a, 3]. Joining a enters b, where a is already
    // under way and gives the empty text, so b reads ",3" and the whole is ",3,2,". Starting from
    // b, a reads ",2," and the whole is ",2,,3".
    KWObjectBase* b = ArrayOf({Object(a), Real(3)}); // b = [a, 3]; a[0] = b
    RValue inner = Object(b);
    JS_Array_PutByName(a, inner, "0");
    EXPECT_EQ(ScriptText(Object(a)), ",3,2,");
    EXPECT_EQ(ScriptText(Object(b)), ",2,,3");
    EXPECT_EQ(TakeRaised(), "");

    KWObjectBase* nested = ArrayOf({Real(7)});
    for (int depth = 0; depth < 5000; ++depth) nested = ArrayOf({Object(nested)});
    // The text is ignored because only the raised error matters here.
    ScriptText(Object(nested));
    EXPECT_EQ(Thrown(), "RangeError: Arrays nested too deeply to join");
    // Joining must work again after the error, so whatever tracks the arrays under way has to be
    // cleared when a join fails, not only when it ends normally.
    EXPECT_EQ(ScriptText(Object(ArrayOf({Real(1), Object(ArrayOf({Real(2), Real(3)}))}))), "1,2,3");
}

// Lives outside the test so that the native callback can reach it. It must be set to 0 before each
// counted sort, or earlier comparisons add to the total.
int32_t s_compared = 0;
// Orders by the tens only, counting its calls.
void ByTens(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ++s_compared;
    // 31 and 12 give 3 - 1 = 2, so 12 goes first; 31 and 35 give 0 and count as equal, which
    // leaves their order to the sort.
    ValueMakeReal(result, std::floor(args[0].val / 10) - std::floor(args[1].val / 10));
}

// The sort keeps equal elements in their order and takes O(n log n)
// comparisons on every input, equal keys included.
TEST_F(JSArray, SortIsStableAndTakesFewComparisons)
{
    RValue byTens = Object(JS_NewNativeFunction(ByTens, 2, nullptr));
    std::vector<RValue> values;
    for (double v : {31, 12, 35, 10, 33, 14, 2, 39, 17, 30, 11, 5, 36, 1, 18, 34, 13, 3, 38, 15})
        values.push_back(Real(v));
    KWObjectBase* mixed = ArrayOf(values);
    Discard(Invoke(mixed, "sort", {byTens}));
    // Within each group of tens the numbers stand as they did in the input: 2, 5, 1, 3 is their
    // order of arrival, not their order by value. An unstable sort would mix them.
    EXPECT_EQ(Elements(mixed), "2,5,1,3,12,10,14,17,11,18,13,15,31,35,33,39,30,36,34,38");

    for (const int count : {5000, 20000}) {
        for (const bool equal : {true, false}) {
            values.clear();
            // 7919 shares no factor with 5,000 or 20,000, so the spread values are each number
            // from 0 to count - 1 exactly once, in scattered order. The largest product is about
            // 158 million and fits an int.
            for (int i = 0; i < count; ++i) values.push_back(Real(equal ? 42 : (i * 7919) % count));
            KWObjectBase* array = ArrayOf(values);
            s_compared = 0;
            Discard(Invoke(array, "sort", {byTens}));
            // n log2 n is 61,439 for 5,000 and 285,754 for 20,000.
            EXPECT_LT(s_compared, count * 15) << count << (equal ? " equal" : " spread");
            KWObjectBase* holder = JS_ElementHolder(array);
            // Only the tens have to rise, since the callback ignores the units; 35 before 31 is a
            // correct result.
            for (int32_t i = 1; i < holder->m_slotCount; ++i)
                ASSERT_LE(std::floor(holder->GetSlot(i - 1)->val / 10), std::floor(holder->GetSlot(i)->val / 10)) << i;
        }
    }
    // The default order: texts by bytes, undefined last, equal keys kept.
    KWObjectBase* texts = ArrayOf({Text("b"), Undefined(), Real(10), Text("a"), Real(9), Text("b"), Undefined()});
    Discard(Invoke(texts, "sort", {}));
    EXPECT_EQ(Elements(texts), "10,9,a,b,b,undefined,undefined");
    EXPECT_EQ(TakeRaised(), "");
}

} // namespace JSArrayTests
