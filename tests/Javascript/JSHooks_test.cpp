// The literal hooks in process: object literals of whole pairs only,
// accessor literals that keep only functions, engine arrays and Array objects,
// and assignment through can-put, setters and new properties.
#include "JSRuntime.h"

#include "Javascript/JS_Function.h"
#include "Javascript/JS_Hooks.h"

#include <vector>

namespace JSHooksTests {

using namespace JSRuntime;

// Calls the literal hooks with hand-made argument blocks, passing null for self and other, and
// inspects the object, accessor or array left in the result. What a literal produced is then read
// and assigned through the ordinary property functions, so the tests also cover how those treat
// accessors, elements and attributes.
class JSHooks : public Fixture {};

TEST_F(JSHooks, ObjectLiteralsTakeWholePairsOnly)
{
    const struct {
        std::vector<RValue> args;
        std::vector<const char*> names;
    } cases[] = {
        {{}, {}},
        {{Text("a"), Real(1)}, {"a"}},
        // A name without its value, and a name that is no text, are left out.
        {{Text("a"), Real(1), Text("lone")}, {"a"}},
        {{Real(5), Real(1), Text("b"), Real(2)}, {"b"}},
    };
    for (const auto& c : cases) {
        // The arguments sit in a block of their own size, so a read past them is caught.
        std::vector<RValue> args = c.args;
        RValue result = Undefined();
        // Arguments are taken two at a time: in the last case the name 5 is dropped along with its
        // value 1, and "b" is still read as a name. An empty list goes in as null with a count of
        // 0.
        JS_HookNewObject(result, nullptr, nullptr, static_cast<int>(args.size()), args.empty() ? nullptr : args.data());
        ASSERT_TRUE(JS_IsObject(result));
        std::vector<const char*> found;
        for (const char* name : {"a", "b", "lone"}) {
            const RValue* entry = JS_OwnEntry(result.pObj, name);
            if (entry == nullptr) continue;
            found.push_back(name);
            // Properties made by a literal carry the full set of attributes.
            EXPECT_EQ(entry->flags, JS_ATTRIBUTES_ALL) << name;
        }
        EXPECT_EQ(found.size(), c.names.size());
        for (RValue& a : args) ValueFree(a);
    }
}

// Counts calls in either role, getter or setter, since one function serves as both.
int32_t s_called = 0;
// Returns a number so that a read answered by the getter differs in kind from the undefined of an
// accessor without one.
void CountCall(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    ++s_called;
    ValueMakeReal(result, 9);
}

TEST_F(JSHooks, AccessorLiteralsKeepFunctionsOnly)
{
    KWObjectBase* getter = JS_NewNativeFunction(CountCall, 0, nullptr);
    const struct {
        const char* name;
        std::vector<RValue> args; // setter, getter
        bool hasGetter;
        bool hasSetter;
    } cases[] = {
        {"a getter function", {Undefined(), Object(getter)}, true, false},
        {"numbers", {Real(1), Real(2)}, false, false},
        {"a plain object", {Undefined(), Object(JS_NewPlainObject())}, false, false},
        {"only the setter given", {Object(getter)}, false, true},
        {"nothing given", {}, false, false},
    };
    for (const auto& c : cases) {
        std::vector<RValue> args = c.args;
        RValue pair = Undefined();
        JS_HookNewProperty(pair, nullptr, nullptr, static_cast<int>(args.size()), args.empty() ? nullptr : args.data());
        // Even when neither argument is a function the hook gives an accessor, only one with
        // nothing to call.
        ASSERT_TRUE(JS_IsAccessorValue(pair)) << c.name;
        KWObjectBase* object = JS_NewPlainObject();
        // The property takes its attributes from the flags of the value it is defined with.
        pair.flags = JS_ATTRIBUTES_ALL;
        JS_Object_DefineOwnProperty(object, "p", pair, false);
        s_called = 0;
        RValue read = Undefined();
        // A missing getter is no failure: the status is still JS_DONE and the value read is
        // undefined.
        EXPECT_EQ(JS_Object_Get(object, read, "p"), JS_DONE) << c.name;
        EXPECT_EQ(s_called, c.hasGetter ? 1 : 0) << c.name;
        EXPECT_EQ(ValueKind(read), c.hasGetter ? VALUE_REAL : VALUE_UNDEFINED) << c.name;
        // Assignment calls the setter function, or without one does nothing.
        RValue five = Real(5);
        EXPECT_EQ(JS_Object_Put(object, "p", five, false), JS_DONE) << c.name;
        // The count runs on from the read above: a getter alone gives 1 + 0, a setter alone 0 + 1,
        // neither gives 0.
        EXPECT_EQ(s_called, (c.hasGetter ? 1 : 0) + (c.hasSetter ? 1 : 0)) << c.name;
    }
}

TEST_F(JSHooks, ArraysOfTheArguments)
{
    RValue args[3] = {Real(1), Text("two"), Real(3)};
    RValue value = Undefined();
    // This hook gives the engine's own array value, a single row of three elements;
    // JS_HookNewArray below gives an object of class "Array" that keeps them in an element holder.
    JS_HookNewArrayValue(value, nullptr, nullptr, 3, args);
    ASSERT_EQ(ValueKind(value), VALUE_ARRAY);
    EXPECT_EQ(value.pArray->rowCount, 1);
    EXPECT_EQ(value.pArray->rows[0].length, 3);
    EXPECT_STREQ(ValueStringText(value.pArray->rows[0].elements[1]), "two");
    // Releasing the array leaves the text in args[1] usable, and the second hook is given it
    // again.
    ValueFree(value);

    RValue array = Undefined();
    JS_HookNewArray(array, nullptr, nullptr, 3, args);
    ASSERT_TRUE(JS_IsObject(array));
    EXPECT_STREQ(JS_ClassName(array.pObj), "Array");
    EXPECT_EQ(JS_ElementHolder(array.pObj)->m_slotCount, 3);
    RValue element = Undefined();
    EXPECT_EQ(JS_Object_Get(array.pObj, element, "2"), JS_DONE);
    EXPECT_EQ(element.val, 3);
    ValueFree(args[1]);
}

TEST_F(JSHooks, AssignmentFollowsCanPut)
{
    KWObjectBase* prototype = JS_NewPlainObject();
    RValue fixed = Real(1);
    fixed.flags = VALUE_FLAG_ENUMERABLE; // not writable
    JS_Object_DefineOwnProperty(prototype, "fixed", fixed, false);
    KWObjectBase* object = JS_NewPlainObject();
    JS_SetPrototype(object, prototype);
    RValue own = Real(2);
    // Writable but not enumerable, so that it differs from JS_ATTRIBUTES_ALL: an assignment that
    // reset the attributes would show up in the flags check.
    own.flags = VALUE_FLAG_WRITABLE;
    JS_Object_DefineOwnProperty(object, "own", own, false);

    RValue value = Real(7);
    JS_Object_Put(object, "own", value, false);
    EXPECT_EQ(JS_OwnEntry(object, "own")->val, 7);
    EXPECT_EQ(JS_OwnEntry(object, "own")->flags, uint32_t(VALUE_FLAG_WRITABLE)); // attributes kept
    // A name found neither on the object nor on its prototype becomes a new own property with all
    // attributes.
    JS_Object_Put(object, "fresh", value, false);
    EXPECT_EQ(JS_OwnEntry(object, "fresh")->flags, JS_ATTRIBUTES_ALL);
    // An inherited read-only property refuses; with the throw flag a TypeError.
    JS_Object_Put(object, "fixed", value, false);
    // The refusal also means that no own property is made to shadow the inherited one.
    EXPECT_EQ(JS_OwnEntry(object, "fixed"), nullptr);
    EXPECT_EQ(TakeRaised(), "");
    // The same assignment with the last argument true: the refusal is now thrown, and with no
    // handler in place it ends up in the raised text.
    JS_Object_Put(object, "fixed", value, true);
    EXPECT_NE(TakeRaised().find("Unable to find a handler for exception"), std::string::npos);
}

} // namespace JSHooksTests
