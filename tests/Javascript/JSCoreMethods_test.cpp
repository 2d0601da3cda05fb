// The core methods: Array helpers on Arrays and refused on anything else,
// the length accessor within its bound, the sort (undefined last, bytes,
// comparators truncated, a throw stopping it at any depth) and JSON.
#include "JSRuntime.h"

#include "Javascript/JS_CoreMethods.h"
#include "Code/VM_Exec.h"
#include "Javascript/JS_Function.h"

#include <json-c/json.h>

#include <string>
#include <vector>

namespace JSCoreMethodsTests {

using namespace JSRuntime;

class JSCoreMethods : public Fixture {};

// Takes over the values passed in: they are released here once the array is built, so callers hand
// in fresh ones and keep none of them.
KWObjectBase* ArrayOf(std::vector<RValue> values)
{
    KWObjectBase* array = JS_NewArrayObject(static_cast<int>(values.size()), values.data());
    for (RValue& v : values) ValueFree(v);
    return array;
}

CInstance* AsThis(KWObjectBase* o)
{
    // The native routines take their this as a CInstance pointer, so the object travels through a
    // cast. A null object stays null, which the refusal test relies on.
    return reinterpret_cast<CInstance*>(o);
}

// Runs a native routine as a script call would and hands back only the numeric field of its
// result. The arguments are released afterwards, so each call needs its own.
double Call(JSNativeRoutine routine, KWObjectBase* self, std::vector<RValue> args)
{
    // No routine tested here answers -99, so finding it afterwards means the routine left its
    // result unwritten.
    RValue result = Real(-99);
    routine(result, AsThis(self), nullptr, static_cast<int>(args.size()), args.data());
    for (RValue& a : args) ValueFree(a);
    return result.val;
}

TEST_F(JSCoreMethods, ArrayHelpers)
{
    // The repeated "a" at 0 and 3 makes searches from either end give different answers. NaN sits
    // at 1 although no search may find it, since it equals nothing, itself included.
    KWObjectBase* array = ArrayOf({Text("a"), Real(NAN), Int32(1), Text("a")});
    // A search from 1 passes over index 0 and finds the "a" at 3. A start of -1 finds nothing
    // here; it is not counted back from the end, which would give 3. For lastIndexOf a start of
    // 100 is brought down to the last index, and a start of 2 looks at 2, 1 and 0 and answers 0.
    const struct {
        const char* name;
        JSNativeRoutine routine;
        std::vector<RValue> args;
        double result;
    } cases[] = {
        {"indexOf a", JS_ArrayIndexOf, {Text("a")}, 0},
        {"indexOf a from 1", JS_ArrayIndexOf, {Text("a"), Real(1)}, 3},
        {"indexOf NaN", JS_ArrayIndexOf, {Real(NAN)}, -1},
        {"indexOf an int32 1", JS_ArrayIndexOf, {Int32(1)}, 2},
        {"indexOf from a negative start", JS_ArrayIndexOf, {Text("a"), Real(-1)}, -1},
        {"lastIndexOf a", JS_ArrayLastIndexOf, {Text("a")}, 3},
        {"lastIndexOf from 100", JS_ArrayLastIndexOf, {Text("a"), Real(100)}, 3},
        {"lastIndexOf from 2", JS_ArrayLastIndexOf, {Text("a"), Real(2)}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Call(c.routine, array, c.args), c.result) << c.name;

    KWObjectBase* two = ArrayOf({Text("a"), Text("b")});
    // The answer is the new length, 2 + 2, and the added values keep their argument order in front
    // of the old ones.
    EXPECT_EQ(Call(JS_ArrayUnshift, two, {Text("x"), Text("y")}), 4);
    // The elements are read from the holder object, not from the array itself. The count is
    // asserted first because the loop would otherwise ask for slots that may not exist.
    KWObjectBase* holder = JS_ElementHolder(two);
    ASSERT_EQ(holder->m_slotCount, 4);
    const char* order[] = {"x", "y", "a", "b"};
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(ValueStringText(*holder->GetSlot(i)), order[i]);

    // Length: grown with undefined, shrunk with the rest released, bounded.
    KWObjectBase* three = ArrayOf({Real(1), Real(2), Real(3)});
    // Growing from 3 to 5 adds slots 3 and 4; the last one is checked to be undefined.
    Call(JS_ArrayLengthSet, three, {Real(5)});
    EXPECT_EQ(Call(JS_ArrayLengthGet, three, {}), 5);
    EXPECT_EQ(ValueKind(*JS_ElementHolder(three)->GetSlot(4)), VALUE_UNDEFINED);
    Call(JS_ArrayLengthSet, three, {Real(1)});
    EXPECT_EQ(Call(JS_ArrayLengthGet, three, {}), 1);
    // Checked before the oversized length, so that a message found after it can only come from
    // that call.
    EXPECT_EQ(TakeRaised(), "");
    // 4e9 is above the int32 limit of 2147483647. The refusal must leave the length at 1.
    Call(JS_ArrayLengthSet, three, {Real(4e9)});
    EXPECT_NE(TakeRaised().find("Unable to find a handler"), std::string::npos);
    EXPECT_EQ(Call(JS_ArrayLengthGet, three, {}), 1);
}

TEST_F(JSCoreMethods, ArrayHelpersRefuseAThisThatIsNoArray)
{
    KWObjectBase* plain = JS_NewPlainObject();
    // Both a plain object and a null this must raise the error and leave the result at -99. The
    // message is taken after each call so that one refusal cannot pass for the next.
    for (JSNativeRoutine routine : {JS_ArrayIndexOf, JS_ArrayLastIndexOf, JS_ArrayUnshift}) {
        EXPECT_EQ(Call(routine, plain, {Real(1)}), -99);
        EXPECT_NE(TakeRaised().find("Unable to find a handler"), std::string::npos);
        EXPECT_EQ(Call(routine, nullptr, {Real(1)}), -99);
        EXPECT_NE(TakeRaised().find("Unable to find a handler"), std::string::npos);
    }
    // JS_ArrayIsArray judges its first argument, not its this, so null is passed for this.
    RValue args[1] = {Object(ArrayOf({}))};
    RValue result = Undefined();
    JS_ArrayIsArray(result, nullptr, nullptr, 1, args);
    EXPECT_EQ(result.val, 1);
    args[0] = Object(plain);
    JS_ArrayIsArray(result, nullptr, nullptr, 1, args);
    EXPECT_EQ(result.val, 0);
}

std::vector<std::string> Texts(const std::vector<RValue>& values)
{
    std::vector<std::string> texts;
    for (const RValue& v : values) texts.push_back(ScriptText(v));
    return texts;
}

void Halves(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    ValueMakeReal(result, 0.5); // counts as 0: equal
}

// Counts the calls of ThrowsLate across a whole sort. It is static, so it must be set back to 0
// before each sort that uses that comparator.
int32_t s_comparisons = 0;
// Throws at its 13th comparison, within a nested partition (the first takes 11).
void ThrowsLate(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // A script's throw is imitated by raising the unwind flag and returning with no result
    // written. The sort has to notice the flag, not the result.
    if (++s_comparisons == 13) {
        g_vm.unwind.active = true;
        return;
    }
    ValueMakeReal(result, args[0].val - args[1].val);
}

TEST_F(JSCoreMethods, Sorting)
{
    std::vector<RValue> values = {Text("b"), Undefined(), Real(10), Text("a"), Real(9), Undefined()};
    // Both bounds are inclusive, hence size - 1. Numbers are ordered by their text, so "10" comes
    // before "9" because '1' is the smaller byte, and digits come before letters.
    ASSERT_EQ(JS_SortValues(values.data(), 0, static_cast<int32_t>(values.size()) - 1, nullptr, JS_SortCompareDefault), 0);
    EXPECT_EQ(Texts(values), (std::vector<std::string>{"10", "9", "a", "b", "undefined", "undefined"}));
    for (RValue& v : values) ValueFree(v);

    RValue halves = Object(JS_NewNativeFunction(Halves, 2, nullptr));
    std::vector<RValue> same = {Real(3), Real(1), Real(2)};
    ASSERT_EQ(JS_SortValues(same.data(), 0, 2, &halves, JS_SortCompareWithFunction), 0);
    // With every pair equal no particular order is promised, so only the sum 3 + 1 + 2 is checked,
    // as a sign that no value was lost or doubled.
    EXPECT_EQ(same[0].val + same[1].val + same[2].val, 6);

    // A comparator that throws deep in the sort stops it with -4.
    RValue throwing = Object(JS_NewNativeFunction(ThrowsLate, 2, nullptr));
    std::vector<RValue> many;
    // 7 and 12 share no factor, so this gives each of 0 to 11 once in a mixed order: 0, 7, 2, 9,
    // 4, 11 and so on.
    for (int i = 0; i < 12; ++i) many.push_back(Real((i * 7) % 12));
    s_comparisons = 0;
    EXPECT_EQ(JS_SortValues(many.data(), 0, 11, &throwing, JS_SortCompareWithFunction), JS_SORT_UNWINDING);
    EXPECT_EQ(s_comparisons, 13); // no comparison after the throw
    // The flag is global and must be lowered by hand, or the next comparison would run as if an
    // exception were still under way.
    g_vm.unwind.active = false;
    // A number in place of the comparison function is reported by its own code, apart from the one
    // for a throw.
    RValue none = Real(1);
    EXPECT_EQ(JS_SortCompareWithFunction(&none, many[0], many[1]), JS_SORT_NOT_CONVERTIBLE);
}

TEST_F(JSCoreMethods, Json)
{
    KWObjectBase* object = JS_NewPlainObject();
    const struct {
        const char* name;
        RValue value;
    } members[] = {{"n", Real(2)}, {"t", Text("x")}, {"b", Bool(true)}, {"o", Object(JS_NewPlainObject())}};
    for (const auto& m : members) {
        // The table row is const, so the attributes are set on a copy, which is released after the
        // property is defined.
        RValue v = m.value;
        v.flags = JS_ATTRIBUTES_ALL;
        JS_Object_DefineOwnProperty(object, m.name, v, false);
        ValueFree(v);
    }
    RValue args[1] = {Object(object)};
    RValue text = Undefined();
    JS_JsonStringify(text, nullptr, nullptr, 1, args);
    ASSERT_EQ(ValueKind(text), VALUE_STRING);
    // The text is parsed by json-c and turned back into an object, so the checks do not depend on
    // member order or spacing.
    json_object* parsed = json_tokener_parse(ValueStringText(text));
    ASSERT_NE(parsed, nullptr) << ValueStringText(text);
    RValue back = Undefined();
    JS_ObjectFromJson(parsed, back);
    // Drops the parsed tree before the members are read, so the converted object has to stand
    // without it.
    json_object_put(parsed);
    EXPECT_EQ(JS_OwnEntry(back.pObj, "n")->val, 2);
    EXPECT_STREQ(ValueStringText(*JS_OwnEntry(back.pObj, "t")), "x");
    EXPECT_EQ(JS_OwnEntry(back.pObj, "b")->val, 1);
    EXPECT_EQ(JS_OwnEntry(back.pObj, "o")->val, 0); // a nested object is written as null
    ValueFree(text);

    // Anything that is no object is refused with a TypeError.
    RValue number[1] = {Real(1)};
    // The result variable is used again after its release; the refusal must set it to undefined.
    JS_JsonStringify(text, nullptr, nullptr, 1, number);
    EXPECT_EQ(ValueKind(text), VALUE_UNDEFINED);
    EXPECT_NE(TakeRaised().find("Unable to find a handler"), std::string::npos);
}

} // namespace JSCoreMethodsTests
