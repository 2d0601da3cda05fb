// Objects made alike (plain objects, Arrays) share the internal properties
// they are made with: each still walks, lists and changes them as its own,
// a change to one never reaches another, and an Array's push stores as the
// generic steps would whatever its prototypes hold.
#include "JSRuntime.h"

#include "Fixtures/WalkingOrder.h"

#include "Code/Code_VariableList.h"
#include "Javascript/JS_Array.h"
#include "Javascript/JS_Hooks.h"

#include <string>
#include <vector>

namespace JSMadeAlikeTests {

using namespace JSRuntime;

class JSMadeAlike : public EnvironmentFixture {
protected:
    // {name: value, ...} as a script's object literal makes it.
    static KWObjectBase* Literal(const std::vector<std::pair<std::string, double>>& members)
    {
        std::vector<RValue> args;
        for (const auto& [name, value] : members) {
            args.push_back(Text(name.c_str()));
            args.push_back(Real(value));
        }
        RValue out = Undefined();
        JS_HookNewObject(out, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        for (RValue& a : args) ValueFree(a);
        return out.pObj;
    }
    // [values...] as a script's array literal makes it.
    static KWObjectBase* ArrayLiteral(std::vector<RValue> values)
    {
        RValue out = Undefined();
        JS_HookNewArray(out, nullptr, nullptr, static_cast<int>(values.size()), values.data());
        for (RValue& v : values) ValueFree(v);
        return out.pObj;
    }
    static std::string Shown(RValue v)
    {
        std::string text = ScriptText(v);
        ValueFree(v);
        return text;
    }
    static RValue ObjectMember(const char* member, std::vector<RValue> args)
    {
        RValue object = Undefined();
        JS_Object_Get(g_globalObject, object, "Object");
        RValue result = Invoke(object, member, std::move(args));
        ValueFree(object);
        return result;
    }
    static std::vector<std::string> WalkedNames(const KWObjectBase* object)
    {
        std::vector<std::string> names;
        VariableListIterator walk(object->m_properties);
        while (const VariableListNode* node = walk.Next()) names.emplace_back(ValueStringText(node->key));
        return names;
    }
};

// The internal properties a plain object is made with, in the order they
// are set; an Array sets four of them again and adds "length".
const std::vector<std::string> kPlainInternals = {"[[Prototype]]", "[[Class]]", "[[Extensible]]",
                                                  "[[GetOwnProperty]]", "[[Delete]]", "[[DefineOwnProperty]]"};

std::vector<std::string> With(std::vector<std::string> first, const std::vector<std::string>& then)
{
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

TEST_F(JSMadeAlike, EveryEntryWalksWhereItWouldIfEachObjectHeldItsOwn)
{
    const std::vector<std::string> members = {"x", "y", "speed", "name", "a1", "hp", "target", "list", "dx", "dy"};
    for (size_t count : {size_t{0}, size_t{2}, members.size()}) {
        const std::vector<std::string> own(members.begin(), members.begin() + static_cast<long>(count));
        std::vector<std::pair<std::string, double>> literal;
        for (const std::string& name : own) literal.emplace_back(name, 1);
        KWObjectBase* plain = Literal(literal);
        EXPECT_EQ(WalkedNames(plain), BucketOrder(With(kPlainInternals, own))) << count;

        KWObjectBase* array = ArrayLiteral({Real(1), Real(2)});
        for (const std::string& name : own) {
            RValue one = Real(1);
            JS_Object_Put(array, name.c_str(), one, false);
        }
        EXPECT_EQ(WalkedNames(array), BucketOrder(With(With(kPlainInternals, {"length"}), own))) << count;

        // Object.keys lists the members alone, in the same order.
        std::string keys;
        for (const std::string& name : BucketOrder(own)) keys += (keys.empty() ? "" : ",") + name;
        EXPECT_EQ(Shown(Invoke(ObjectMember("keys", {Object(plain)}), "join", {})), keys) << count;
    }
}

TEST_F(JSMadeAlike, AChangeToOneObjectNeverReachesAnotherMadeAlike)
{
    const struct {
        const char* change;
        bool array;
        const char* member; // of Object, called with the changed object
        const char* changedExtensible;
    } cases[] = {
        {"Object.preventExtensions of a plain object", false, "preventExtensions", "false"},
        {"Object.freeze of a plain object", false, "freeze", "false"},
        {"Object.seal of an Array", true, "seal", "false"},
        {"Object.isFrozen of an Array (a look, no change)", true, "isFrozen", "true"},
    };
    for (const auto& c : cases) {
        const auto make = [&c] { return c.array ? ArrayLiteral({Real(1)}) : Literal({{"a", 1}}); };
        KWObjectBase* before = make();
        KWObjectBase* changed = make();
        Discard(ObjectMember(c.member, {Object(changed)}));
        KWObjectBase* after = make();
        EXPECT_EQ(Shown(ObjectMember("isExtensible", {Object(changed)})), c.changedExtensible) << c.change;
        for (KWObjectBase* other : {before, after}) {
            EXPECT_EQ(Shown(ObjectMember("isExtensible", {Object(other)})), "true") << c.change;
            RValue two = Real(2);
            EXPECT_EQ(JS_Object_Put(other, "b", two, true), JS_DONE) << c.change;
            EXPECT_EQ(Shown(Invoke(other, "hasOwnProperty", {Text("b")})), "true") << c.change;
        }
        EXPECT_EQ(TakeRaised(), "") << c.change;
    }
    // A new object given another prototype leaves the others with theirs.
    KWObjectBase* base = Literal({{"a", 1}});
    KWObjectBase* derived = ObjectMember("create", {Object(base)}).pObj;
    KWObjectBase* plain = Literal({});
    EXPECT_EQ(JS_Prototype(derived), base);
    EXPECT_EQ(JS_Prototype(plain), g_jsPrototypes.object);
    EXPECT_EQ(JS_Prototype(base), g_jsPrototypes.object);
}

// push stores each new element as the generic steps would: an inherited
// property of the element's name that is a data property and not writable
// refuses it with a TypeError, whichever prototype holds it and whenever it
// came there; anything else lets it be stored in the Array.
TEST_F(JSMadeAlike, PushStoresWhatThePrototypesLetThroughEvenWhenTheyChangeAfterTheArrayIsMade)
{
    const struct {
        const char* name;
        KWObjectBase* (*prototype)(); // where the property goes, or null for none
        const char* property;
        uint32_t flags;
        std::vector<double> pushed;
        const char* result; // null: none looked at (the push raised)
        const char* joined;
        const char* raised;
    } cases[] = {
        {"nothing in the way", nullptr, "", 0, {5, 6}, "3", "0,5,6", ""},
        {"a read-only element of Array.prototype", [] { return g_jsPrototypes.array; }, "1", VALUE_FLAG_CONFIGURABLE, {5}, nullptr, "0", "TypeError: NoMessage"},
        {"a read-only element of Object.prototype met second", [] { return g_jsPrototypes.object; }, "2", VALUE_FLAG_CONFIGURABLE, {5, 6}, nullptr, "0,5", "TypeError: NoMessage"},
        {"a writable element of Array.prototype", [] { return g_jsPrototypes.array; }, "1", JS_ATTRIBUTES_ALL, {5}, "2", "0,5", ""},
        {"a read-only element past the pushed ones", [] { return g_jsPrototypes.object; }, "4", VALUE_FLAG_CONFIGURABLE, {5}, "2", "0,5", ""},
        {"a read-only name that is no element index", [] { return g_jsPrototypes.array; }, "01", VALUE_FLAG_CONFIGURABLE, {5}, "2", "0,5", ""},
    };
    for (const auto& c : cases) {
        KWObjectBase* array = ArrayLiteral({Real(0)});
        KWObjectBase* prototype = c.prototype != nullptr ? c.prototype() : nullptr;
        if (prototype != nullptr) {
            RValue nine = Real(9);
            nine.flags = c.flags;
            ASSERT_EQ(JS_Object_DefineOwnProperty(prototype, c.property, nine, false), JS_DEFINE_DONE) << c.name;
        }
        std::vector<RValue> args;
        for (double v : c.pushed) args.push_back(Real(v));
        const std::string result = Shown(Invoke(array, "push", args));
        if (c.result != nullptr) {
            EXPECT_EQ(result, c.result) << c.name;
        }
        EXPECT_EQ(Thrown(), c.raised) << c.name;
        EXPECT_EQ(Shown(Invoke(array, "join", {})), c.joined) << c.name;
        if (prototype != nullptr) {
            RValue gone = Undefined();
            JS_Object_Delete(prototype, gone, c.property, false);
        }
    }
}

TEST_F(JSMadeAlike, PushOntoAnArrayWithItsOwnPropertiesOrANewLengthAppendsAtTheLength)
{
    KWObjectBase* named = ArrayLiteral({Real(0)});
    RValue one = Real(1);
    JS_Object_Put(named, "tag", one, false);
    EXPECT_EQ(Shown(Invoke(named, "push", {Real(5)})), "2");
    EXPECT_EQ(Shown(Invoke(named, "join", {})), "0,5");

    KWObjectBase* longer = ArrayLiteral({Real(0)});
    RValue three = Real(3);
    JS_Object_Put(longer, "length", three, false);
    EXPECT_EQ(Shown(Invoke(longer, "push", {Real(5)})), "4");
    EXPECT_EQ(Shown(Invoke(longer, "join", {})), "0,,,5");

    KWObjectBase* frozen = ArrayLiteral({Real(0)});
    Discard(ObjectMember("freeze", {Object(frozen)}));
    Discard(Invoke(frozen, "push", {Real(5)}));
    EXPECT_EQ(Thrown(), "TypeError: NoMessage");
    EXPECT_EQ(Shown(Invoke(frozen, "join", {})), "0");
}

} // namespace JSMadeAlikeTests
