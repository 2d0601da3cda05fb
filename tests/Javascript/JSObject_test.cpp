// Script-object properties: defining against the attributes (non-writable,
// non-configurable, accessors, generic descriptors), deleting, reading
// through prototypes and getters, can-put, and descriptor objects.
#include "JSRuntime.h"

#include "Javascript/JS_Function.h"
#include "Javascript/JS_Hooks.h"
#include "Code/VM_ObjectOperators.h"

#include <functional>
#include <string>

namespace JSObjectTests {

using namespace JSRuntime;

// Checks how script objects store, refuse, read and delete properties, first on bare objects and
// then in a full environment with freeze, seal and Arguments objects. A property's attributes
// travel in the flags of its value: a test stamps them on, hands the value to a definition or a
// store, and then reads back through the lookup or straight from the own entry. The raw entry
// shows flags and holes that a lookup would hide. This first fixture sets up no global object or
// prototypes; the later ones do, which lets them call members and read a thrown error's name and
// message.
class JSObject : public Fixture {};

// Works on its own copy and returns it, so a maker's result can be stamped inline. The old flags
// are replaced, not merged: passing 0 makes a property that is fixed in every respect.
RValue WithFlags(RValue v, uint32_t flags)
{
    v.flags = flags;
    return v;
}

// Frees the value once the definition has returned, whatever the code, so a fresh text can be
// passed inline. A value that is needed afterwards must not go through here.
int Define(KWObjectBase* o, const char* name, RValue value, bool throwFlag = false)
{
    const int code = JS_Object_DefineOwnProperty(o, name, value, throwFlag);
    ValueFree(value);
    return code;
}

// Expects the lookup to finish normally even when the property is missing, which shows as an unset
// value and not as an error code. A text that comes back is the caller's to free.
RValue Get(KWObjectBase* o, const char* name)
{
    RValue out = Undefined();
    EXPECT_EQ(JS_Object_Get(o, out, name), JS_DONE);
    return out;
}

TEST_F(JSObject, DefiningAgainstTheAttributes)
{
    // The second definition is judged against the flags left by the first. With flags 0, repeating
    // the number 1 is accepted as no change, while 2 or one added attribute is refused. The throw
    // flag changes the code of a refusal from REFUSED to THROW and nothing else in these rows.
    const struct {
        const char* name;
        RValue first;
        RValue second;
        bool throwFlag;
        int code;
    } cases[] = {
        {"a new property", WithFlags(Real(1), JS_ATTRIBUTES_ALL), WithFlags(Real(2), JS_ATTRIBUTES_ALL), false, JS_DEFINE_DONE},
        {"fixed, same value", WithFlags(Real(1), 0), WithFlags(Real(1), 0), false, JS_DEFINE_DONE},
        {"fixed, new value", WithFlags(Real(1), 0), WithFlags(Real(2), 0), false, JS_DEFINE_REFUSED},
        {"fixed, new value, thrown", WithFlags(Real(1), 0), WithFlags(Real(2), 0), true, JS_DEFINE_THROW},
        {"fixed made writable", WithFlags(Real(1), 0), WithFlags(Real(1), VALUE_FLAG_WRITABLE), false, JS_DEFINE_REFUSED},
        {"fixed made configurable", WithFlags(Real(1), 0), WithFlags(Real(1), VALUE_FLAG_CONFIGURABLE), false, JS_DEFINE_REFUSED},
        {"fixed made enumerable", WithFlags(Real(1), 0), WithFlags(Real(1), VALUE_FLAG_ENUMERABLE), false, JS_DEFINE_REFUSED},
        // Bools are never the same value: a fixed bool cannot be defined again.
        {"fixed bool, same value", WithFlags(Bool(true), 0), WithFlags(Bool(true), 0), false, JS_DEFINE_REFUSED},
        {"fixed text, same text", WithFlags(Text("t"), 0), WithFlags(Text("t"), 0), false, JS_DEFINE_DONE},
        {"writable, not configurable", WithFlags(Real(1), VALUE_FLAG_WRITABLE), WithFlags(Real(5), VALUE_FLAG_WRITABLE), false, JS_DEFINE_DONE},
        {"configurable data becomes an accessor", WithFlags(Real(1), JS_ATTRIBUTES_ALL), Object(JS_AllocAccessorPair()), false, JS_DEFINE_DONE},
        {"fixed data becomes an accessor", WithFlags(Real(1), 0), Object(JS_AllocAccessorPair()), false, JS_DEFINE_REFUSED},
    };
    for (const auto& c : cases) {
        KWObjectBase* o = JS_NewPlainObject();
        // Each row starts with a new object, and this first definition has to succeed before the
        // second one says anything.
        ASSERT_EQ(Define(o, "p", c.first), JS_DEFINE_DONE) << c.name;
        EXPECT_EQ(Define(o, "p", c.second, c.throwFlag), c.code) << c.name;
        // Holds for the THROW row too: the definition reports by its code and leaves raising the
        // error to its caller.
        EXPECT_EQ(TakeRaised(), "") << c.name;
    }
}

TEST_F(JSObject, AGenericDescriptorChangesNothing)
{
    KWObjectBase* o = JS_NewPlainObject();
    Define(o, "p", WithFlags(Real(4), 0));
    RValue generic;
    // An unset value is how a descriptor says that it brings neither a value nor an accessor. Its
    // flags ask for every attribute here, yet the fixed property keeps the value 4 and flags 0.
    JS_MakeUnset(generic);
    generic.flags = JS_ATTRIBUTES_ALL;
    EXPECT_EQ(JS_Object_DefineOwnProperty(o, "p", generic, false), JS_DEFINE_DONE);
    EXPECT_EQ(JS_OwnEntry(o, "p")->val, 4);
    EXPECT_EQ(JS_OwnEntry(o, "p")->flags, 0u);
}

TEST_F(JSObject, AnUndefinedPropertyCountsAsAbsentOnANonExtensibleObject)
{
    KWObjectBase* o = JS_NewPlainObject();
    Define(o, "p", WithFlags(Undefined(), JS_ATTRIBUTES_ALL));
    // Cleared after p is defined, since the object must still accept p at that point. From here on
    // p, which holds undefined, is refused just like the new name q.
    JS_SetInternal(o, "[[Extensible]]", Real(0));
    EXPECT_EQ(Define(o, "p", WithFlags(Real(1), JS_ATTRIBUTES_ALL)), JS_DEFINE_REFUSED);
    EXPECT_EQ(Define(o, "q", WithFlags(Real(1), JS_ATTRIBUTES_ALL), true), JS_DEFINE_THROW);
}

// Builds an Array-classed object whose holder has `count` elements.
KWObjectBase* ArrayOf(int32_t count)
{
    KWObjectBase* a = JS_NewPlainObject();
    RValue className = Text("Array");
    // The class text is what makes this plain object count as an Array. The local text is freed
    // after the call, so the object does not lean on it.
    JS_SetInternal(a, "[[Class]]", className);
    ValueFree(className);
    KWObjectBase* holder = KWObjectBase_Alloc(count, VALUE_UNDEFINED, true);
    // The elements are 10, 11 and so on, which tells a value apart from its index. They carry the
    // full attributes because a delete needs them configurable.
    for (int32_t i = 0; i < count; ++i) *holder->GetSlot(i) = WithFlags(Real(10 + i), JS_ATTRIBUTES_ALL);
    *a->GetSlot(JS_SLOT_ELEMENTS) = Object(holder);
    return a;
}

TEST_F(JSObject, Deleting)
{
    KWObjectBase* o = JS_NewPlainObject();
    Define(o, "gone", WithFlags(Real(1), JS_ATTRIBUTES_ALL));
    Define(o, "kept", WithFlags(Real(1), VALUE_FLAG_WRITABLE));
    RValue arguments = Undefined();
    // Made with no function and no arguments: the test needs just its length property, which can
    // be deleted, unlike an Array index past the end.
    JS_CreateArgumentsObject(arguments, nullptr, 0, nullptr, true);
    KWObjectBase* array = ArrayOf(2);
    // The answer is not simply whether something was removed: a missing name gives true, while
    // index 3 on a two-element Array gives false. The rows share their objects, and the checks
    // after the loop rely on all deletes having run.
    const struct {
        const char* name;
        KWObjectBase* object;
        const char* property;
        bool deleted;
    } cases[] = {
        {"a missing property", o, "missing", true},
        {"a configurable one", o, "gone", true},
        {"a fixed one", o, "kept", false},
        {"an internal property", o, "[[Class]]", false},
        {"the length of an Arguments object", arguments.pObj, "length", true},
        {"an index past an Array's end", array, "3", false},
        {"an element of an Array", array, "1", true},
    };
    for (const auto& c : cases) {
        RValue out = Undefined();
        JS_Object_Delete(c.object, out, c.property, false);
        // The answer starts as undefined, so this proves that the delete wrote a real bool before
        // its value is compared.
        ASSERT_EQ(ValueKind(out), VALUE_BOOL) << c.name;
        EXPECT_EQ(out.val != 0, c.deleted) << c.name;
    }
    EXPECT_EQ(JS_OwnEntry(o, "gone"), nullptr);
    EXPECT_NE(JS_OwnEntry(o, "kept"), nullptr);
    EXPECT_EQ(JS_OwnEntry(arguments.pObj, "length"), nullptr);
    KWObjectBase* holder = JS_ElementHolder(array);
    EXPECT_EQ(holder->m_slotCount, 2); // the length stays
    EXPECT_EQ(ValueKind(*holder->GetSlot(1)), VALUE_UNSET); // absent, a hole
    EXPECT_EQ(holder->GetSlot(0)->val, 10);
    EXPECT_EQ(TakeRaised(), "");

    // Under the strict flag a fixed property raises a TypeError.
    RValue out = Undefined();
    JS_Object_Delete(o, out, "kept", true);
    EXPECT_EQ(out.val, 0.0);
    // The search is for a part of the text, as the message for an exception without a handler
    // holds more than this phrase.
    EXPECT_NE(TakeRaised().find("Unable to find a handler for exception"), std::string::npos);
}

void AnswerFortyTwo(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    ValueMakeReal(result, 42);
}

// A sum of the values received, not a count of calls: one call with 5 leaves 5, and a second would
// leave 10. It outlives a test, so it has to be reset before use.
int32_t s_setterCalls = 0;
void CountingSetter(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    // A call with another argument count or a value that is not a real adds nothing, so a wrongly
    // passed argument shows up as a wrong sum.
    if (argc == 1 && ValueKind(args[0]) == VALUE_REAL) s_setterCalls += static_cast<int32_t>(args[0].val);
}

// Slot 0 holds the getter and slot 1 the setter. A null routine leaves its slot as allocated,
// which is how the tests build read-only, write-only and empty accessors.
KWObjectBase* Pair(JSNativeRoutine getter, JSNativeRoutine setter)
{
    KWObjectBase* pair = JS_AllocAccessorPair();
    const JSNativeRoutine routines[2] = {getter, setter};
    for (int32_t i = 0; i < 2; ++i) {
        if (routines[i] == nullptr) continue;
        RValue* slot = pair->GetSlot(i);
        // The index doubles as the number of declared parameters: a getter takes 0 and a setter
        // takes 1.
        slot->pObj = JS_NewNativeFunction(routines[i], i, nullptr);
        slot->flags = 0;
        // The kind marks the slot as holding an accessor function rather than an ordinary object
        // value.
        slot->kind = VALUE_ACCESSOR;
    }
    return pair;
}

TEST_F(JSObject, AccessorsThroughThePrototypeChain)
{
    KWObjectBase* prototype = JS_NewPlainObject();
    Define(prototype, "answer", WithFlags(Object(Pair(AnswerFortyTwo, CountingSetter)), JS_ATTRIBUTES_ALL));
    Define(prototype, "silent", WithFlags(Object(Pair(nullptr, nullptr)), JS_ATTRIBUTES_ALL));
    // Enumerable but not writable, so reading it through the prototype works while the can-put
    // check below must refuse it.
    Define(prototype, "plain", WithFlags(Text("inherited"), VALUE_FLAG_ENUMERABLE));
    KWObjectBase* o = JS_NewPlainObject();
    JS_SetPrototype(o, prototype);

    RValue v = Get(o, "answer");
    EXPECT_EQ(v.val, 42);
    v = Get(o, "silent"); // a getter slot without a function reads undefined
    EXPECT_EQ(ValueKind(v), VALUE_UNDEFINED);
    v = Get(o, "plain");
    EXPECT_STREQ(ValueStringText(v), "inherited");
    ValueFree(v);
    v = Get(o, "missing");
    // A missing name reads as unset, which keeps it apart from the property above whose accessor
    // has no getter and reads as undefined.
    EXPECT_EQ(ValueKind(v), VALUE_UNSET);

    RValue five = Real(5);
    RValue accessor;
    JS_MakeUnset(accessor);
    // This lookup returns the accessor itself instead of running its getter, as Get does. It is
    // found on the prototype, while the setter call below passes o as the object.
    JS_Object_GetProperty(o, accessor, "answer");
    s_setterCalls = 0;
    EXPECT_EQ(JS_CallSetter(o, five, accessor), JS_DONE);
    EXPECT_EQ(s_setterCalls, 5);

    // Can-put: an own accessor by its setter, an inherited data property by
    // its writable bit, anything else by extensibility.
    Define(o, "ownAccessor", WithFlags(Object(Pair(AnswerFortyTwo, nullptr)), JS_ATTRIBUTES_ALL));
    Define(o, "ownSetter", WithFlags(Object(Pair(nullptr, CountingSetter)), JS_ATTRIBUTES_ALL));
    EXPECT_FALSE(JS_Object_CanPut(o, "ownAccessor"));
    EXPECT_TRUE(JS_Object_CanPut(o, "ownSetter"));
    EXPECT_FALSE(JS_Object_CanPut(o, "plain"));
    EXPECT_TRUE(JS_Object_CanPut(o, "fresh"));
    // Changes the answer for a name that exists nowhere on the chain, which was allowed a line
    // earlier.
    JS_SetInternal(o, "[[Extensible]]", Real(0));
    EXPECT_FALSE(JS_Object_CanPut(o, "fresh"));
}

TEST_F(JSObject, DescriptorObjects)
{
    KWObjectBase* source = JS_NewPlainObject();
    Define(source, "value", WithFlags(Real(5), JS_ATTRIBUTES_ALL));
    Define(source, "writable", WithFlags(Bool(true), JS_ATTRIBUTES_ALL));
    // A number serves as a flag here, so the fields are taken by their truth and need not be
    // bools.
    Define(source, "enumerable", WithFlags(Real(1), JS_ATTRIBUTES_ALL));
    RValue descriptor = Undefined();
    // Returns 0 for a usable descriptor and 1 for a refused one. The value lands in the descriptor
    // itself and the attributes in its flags; configurable was not named, so its bit stays off.
    ASSERT_EQ(JS_ToPropertyDescriptor(descriptor, Object(source)), 0);
    EXPECT_EQ(descriptor.val, 5);
    EXPECT_EQ(descriptor.flags, uint32_t(VALUE_FLAG_WRITABLE | VALUE_FLAG_ENUMERABLE));

    RValue back = Undefined();
    JS_FromPropertyDescriptor(back, descriptor);
    ASSERT_TRUE(JS_IsObject(back));
    // The way back writes all four fields, so configurable appears as 0 although the source object
    // had no such field.
    const struct {
        const char* field;
        double value;
    } fields[] = {{"value", 5}, {"writable", 1}, {"enumerable", 1}, {"configurable", 0}};
    for (const auto& f : fields) {
        const RValue* entry = JS_OwnEntry(back.pObj, f.field);
        ASSERT_NE(entry, nullptr) << f.field;
        EXPECT_EQ(entry->val, f.value) << f.field;
        EXPECT_EQ(entry->flags, JS_ATTRIBUTES_ALL) << f.field;
    }

    // get and set must be functions (or undefined) and meet no value.
    KWObjectBase* bad = JS_NewPlainObject();
    Define(bad, "get", WithFlags(Real(1), JS_ATTRIBUTES_ALL));
    EXPECT_EQ(JS_ToPropertyDescriptor(descriptor, Object(bad)), 1);
    KWObjectBase* mixed = JS_NewPlainObject();
    Define(mixed, "get", WithFlags(Object(JS_NewNativeFunction(AnswerFortyTwo, 0, nullptr)), JS_ATTRIBUTES_ALL));
    Define(mixed, "value", WithFlags(Real(1), JS_ATTRIBUTES_ALL));
    // Both fields are fine alone; the refusal comes from a getter and a value standing in one
    // descriptor.
    EXPECT_EQ(JS_ToPropertyDescriptor(descriptor, Object(mixed)), 1);
    EXPECT_EQ(JS_ToPropertyDescriptor(descriptor, Real(1)), 1);

    KWObjectBase* getter = JS_NewPlainObject();
    Define(getter, "get", WithFlags(Object(JS_NewNativeFunction(AnswerFortyTwo, 0, nullptr)), JS_ATTRIBUTES_ALL));
    ASSERT_EQ(JS_ToPropertyDescriptor(descriptor, Object(getter)), 0);
    // A descriptor with a getter becomes an accessor value, which the definition below takes as it
    // is. Reading x then runs the getter and gives 42.
    ASSERT_TRUE(JS_IsAccessorValue(descriptor));
    KWObjectBase* target = JS_NewPlainObject();
    EXPECT_EQ(JS_Object_DefineOwnProperty(target, "x", descriptor, false), JS_DEFINE_DONE);
    RValue x = Get(target, "x");
    EXPECT_EQ(x.val, 42);
}

TEST_F(JSObject, ArraysReadTheirElementsByIndex)
{
    KWObjectBase* array = ArrayOf(2);
    // ArrayOf does not set this routine, so the test installs it itself; the reads by name below
    // go through it to the element holder.
    JS_SetInternalPointer(array, "[[GetOwnProperty]]", reinterpret_cast<void*>(JS_ArrayGetOwnProperty));
    RValue v = Get(array, "1");
    EXPECT_EQ(v.val, 11);
    v = Get(array, "007"); // the decimal conversion of an index name
    // 7 lies past the two elements, and the answer is undefined rather than the unset value of a
    // missing name.
    EXPECT_EQ(ValueKind(v), VALUE_UNDEFINED);
    RValue key = Text("0"), out = Undefined();
    // The own-value lookup takes its key as a script value and tells by its return whether it
    // found anything.
    ASSERT_TRUE(JS_Object_GetOwnValue(Object(array), key, out));
    EXPECT_EQ(out.val, 10);
    ValueFree(key);
    // A text key that is no index reads the named entries, never an element.
    key = Text("length");
    EXPECT_FALSE(JS_Object_GetOwnValue(Object(array), key, out));
    ValueFree(key);
}

// Needs the environment, since the tests reach Object.prototype and read the name and message of
// thrown errors.
class JSInternalProperties : public EnvironmentFixture {};

// Internal properties are the runtime's: assignment, definition, object
// literals and delete all refuse them (a prototype link or a routine pointer
// written by a script would let it build a prototype cycle or call any
// address). Names that only look alike stay ordinary.
TEST_F(JSInternalProperties, ScriptsCannotStoreOrDeleteThem)
{
    KWObjectBase* o = JS_NewPlainObject();
    KWObjectBase* objectPrototype = JS_Prototype(o);
    ASSERT_NE(objectPrototype, nullptr);
    RValue* routine = JS_OwnEntry(o, "[[GetOwnProperty]]");
    ASSERT_NE(routine, nullptr);
    // Kept to prove after the refused store that the entry still holds the same pointer, not
    // merely that an error was thrown.
    const void* heldRoutine = routine->ptr;

    // o["[[GetOwnProperty]]"] = 5 and Object.prototype["[[Prototype]]"] = o
    // (writable by its flags, and a cycle) are TypeErrors that change nothing.
    RValue five = Real(5);
    // The throw flag is off, yet the store still raises: internal names are refused loudly, unlike
    // an ordinary refused store to a frozen element, which is silent.
    EXPECT_EQ(JS_Object_Put(o, "[[GetOwnProperty]]", five, false), JS_UNWINDING);
    EXPECT_EQ(Thrown(), "TypeError: Cannot set the internal property [[GetOwnProperty]]");
    EXPECT_EQ(JS_OwnEntry(o, "[[GetOwnProperty]]")->ptr, heldRoutine);
    RValue cycle = Object(o);
    EXPECT_EQ(JS_Object_Put(objectPrototype, "[[Prototype]]", cycle, false), JS_UNWINDING);
    EXPECT_EQ(Thrown(), "TypeError: Cannot set the internal property [[Prototype]]");
    // Object.prototype ends the chain, so its link must still be null. Had the store gone through,
    // o and its prototype would point at each other.
    EXPECT_EQ(JS_Prototype(objectPrototype), nullptr);
    RValue names = Invoke(Object(g_jsPrototypes.object), "hasOwnProperty", {Text("toString")});
    EXPECT_TRUE(names.val != 0); // lookups along the chain still end

    // Definition (Object.defineProperty's path) is refused; with the throw
    // flag the caller raises.
    RValue descriptor = WithFlags(Object(o), JS_ATTRIBUTES_ALL);
    EXPECT_EQ(JS_Object_DefineOwnProperty(objectPrototype, "[[Prototype]]", descriptor, true), JS_DEFINE_THROW);
    EXPECT_EQ(JS_Object_DefineOwnProperty(o, "[[Call_Cpp]]", descriptor, false), JS_DEFINE_REFUSED);
    // A refused definition must not leave a new, empty entry behind either.
    EXPECT_EQ(JS_OwnEntry(o, "[[Call_Cpp]]"), nullptr);

    // delete answers false and keeps the entry (the strict form raises).
    RValue out = Undefined();
    JS_Object_Delete(objectPrototype, out, "[[Prototype]]", false);
    EXPECT_EQ(out.val, 0.0);
    EXPECT_NE(JS_OwnEntry(objectPrototype, "[[Prototype]]"), nullptr);
    JS_Object_Delete(o, out, "[[Class]]", true);
    EXPECT_EQ(Thrown(), "TypeError: Trying to delete a non-configurable variable in a strict mode script.");

    // An object literal naming one is a TypeError.
    RValue literal[2] = {Text("[[Class]]"), Text("Array")};
    RValue made = Undefined();
    // The literal arrives as name and value in turn, so a count of 2 is one property. The texts
    // remain the test's and are freed below, as is whatever was made.
    JS_HookNewObject(made, nullptr, nullptr, 2, literal);
    EXPECT_EQ(Thrown(), "TypeError: Cannot set the internal property [[Class]]");
    ValueFree(made);
    for (RValue& v : literal) ValueFree(v);

    // Names that are not written in double brackets are ordinary.
    for (const char* name : {"[[", "[[]", "[x]]", "[[open", "close]]"}) {
        RValue one = Real(1);
        EXPECT_EQ(JS_Object_Put(o, name, one, false), JS_DONE) << name;
        RValue read = Undefined();
        JS_Object_Get(o, read, name);
        EXPECT_EQ(read.val, 1.0) << name;
    }
}

class JSFixedArrays : public EnvironmentFixture {
protected:
    void SetUp() override
    {
        // The environment comes first, then the services that fill the hook table used by the
        // script stores in these tests.
        EnvironmentFixture::SetUp();
        JS_InstallServices(); // the script store of a[i] = v
    }
    // Takes over the value and frees it after making the text, so a call's result can be passed in
    // directly.
    static std::string Shown(RValue v)
    {
        std::string text = ScriptText(v);
        ValueFree(v);
        return text;
    }
    // Calls a member of the global Object with o as its single argument, the way a script writes
    // Object.freeze(o). The result belongs to the caller, who shows or discards it.
    static RValue ObjectMember(const char* member, KWObjectBase* o)
    {
        RValue object = Undefined();
        JS_Object_Get(g_globalObject, object, "Object");
        RValue result = Invoke(object, member, {Object(o)});
        ValueFree(object);
        return result;
    }
    // "a[0],a[1],a.length isFrozen isSealed"
    static std::string State(KWObjectBase* a)
    {
        return Shown(Invoke(a, "join", {})) + " " + Shown(ObjectMember("isFrozen", a)) + " " +
               Shown(ObjectMember("isSealed", a));
    }
};

// Object.freeze and Object.seal of an Array cover its elements: a frozen
// Array keeps them against the script's store, the general assignment and
// the Array members; a sealed one lets them change but not go; isFrozen and
// isSealed look at the elements too.
TEST_F(JSFixedArrays, FreezeAndSealCoverTheElements)
{
    // The script text is just a label; the lambda does the change after the named member of Object
    // has been applied. Frozen elements ignore a plain store without an error, while reverse and
    // push throw. A sealed element accepts 9 but answers false to delete.
    const struct {
        const char* script;
        const char* fix;
        std::function<void(KWObjectBase*)> change;
        const char* expected;
        const char* thrown;
    } cases[] = {
        {"var a=[1,2]; Object.freeze(a); a[0]=9", "freeze",
         [](KWObjectBase* a) {
             RValue nine = Real(9);
             g_vmObjectHooks.putMember(a, "0", nine);
         },
         "1,2 true true", ""},
        {"Object.freeze(a); a[0]=9 through the general assignment", "freeze",
         [](KWObjectBase* a) {
             RValue nine = Real(9);
             JS_Object_Put(a, "0", nine, false);
         },
         "1,2 true true", ""},
        {"Object.freeze(a); a.reverse()", "freeze", [](KWObjectBase* a) { Discard(Invoke(a, "reverse", {})); },
         "1,2 true true", "TypeError: NoMessage"},
        {"Object.freeze(a); a.push(3)", "freeze", [](KWObjectBase* a) { Discard(Invoke(a, "push", {Real(3)})); },
         "1,2 true true", "TypeError: NoMessage"},
        {"Object.freeze(a); delete a[0]", "freeze",
         [](KWObjectBase* a) {
             RValue out = Undefined();
             JS_Object_Delete(a, out, "0", false);
             EXPECT_EQ(out.val, 0) << "delete answers false";
         },
         "1,2 true true", ""},
        {"Object.seal(a); a[0]=9", "seal",
         [](KWObjectBase* a) {
             RValue nine = Real(9);
             g_vmObjectHooks.putMember(a, "0", nine);
         },
         "9,2 false true", ""},
        {"Object.seal(a); delete a[0]", "seal",
         [](KWObjectBase* a) {
             RValue out = Undefined();
             JS_Object_Delete(a, out, "0", false);
             EXPECT_EQ(out.val, 0) << "delete answers false";
         },
         "1,2 false true", ""},
        {"Object.seal(a); a[0]=9; delete a[0] (a store keeps the element sealed)", "seal",
         [](KWObjectBase* a) {
             RValue nine = Real(9), out = Undefined();
             JS_Object_Put(a, "0", nine, false);
             JS_Object_Delete(a, out, "0", false);
             EXPECT_EQ(out.val, 0) << "delete answers false";
         },
         "9,2 false true", ""},
        {"Object.seal(a); a[0]=9; delete a[0] in strict code", "seal",
         [](KWObjectBase* a) {
             RValue out = Undefined();
             JS_Object_Delete(a, out, "0", true);
         },
         "1,2 false true", "TypeError: Trying to delete a non-configurable variable in a strict mode script."},
        {"Object.preventExtensions(a) alone: elements still configurable", "preventExtensions",
         [](KWObjectBase*) {}, "1,2 false false", ""},
    };
    for (const auto& c : cases) {
        RValue values[2] = {Real(1), Real(2)};
        RValue literal = Undefined();
        // Builds [1,2] through the hook for array literals, so the elements start as a script's
        // own would.
        JS_HookNewArray(literal, nullptr, nullptr, 2, values);
        KWObjectBase* a = literal.pObj;
        Discard(ObjectMember(c.fix, a));
        c.change(a);
        // Read before State, which makes further calls: this takes the error of the change alone
        // and clears it.
        EXPECT_EQ(Thrown(), c.thrown) << c.script;
        EXPECT_EQ(State(a), c.expected) << c.script;
    }
}

// An element that is not enumerable takes no part in the tests, as any
// such property.
TEST_F(JSFixedArrays, OnlyEnumerablePropertiesTakePartInTheTests)
{
    KWObjectBase* o = JS_NewPlainObject();
    RValue hidden = Real(1);
    hidden.flags = JS_ATTRIBUTES_HIDDEN;
    JS_Object_DefineOwnProperty(o, "hidden", hidden, false);
    // With the hidden property left out of the tests, stopping extension is enough for both to
    // answer true.
    Discard(ObjectMember("preventExtensions", o));
    EXPECT_EQ(Shown(ObjectMember("isSealed", o)), "true");
    EXPECT_EQ(Shown(ObjectMember("isFrozen", o)), "true");
}

// A store through an Arguments object goes to its element holder, where
// the parameters are read: over an element, over one made undefined, and
// past the arguments given; other names stay named properties.
TEST_F(JSFixedArrays, StoresThroughAnArgumentsObjectReachItsElements)
{
    // Two parameters are declared and one argument is given below, so the holder has a slot for
    // the second parameter as well.
    KWObjectBase* function = JS_NewNativeFunction(JS_ReturnUndefined, 2, nullptr);
    RValue given = Real(1), arguments = Undefined();
    JS_CreateArgumentsObject(arguments, function, 1, &given, false);
    KWObjectBase* a = arguments.pObj;
    KWObjectBase* holder = JS_ElementHolder(a);
    RValue nine = Real(9), none = Undefined(), four = Real(4), five = Real(5), six = Real(6);
    JS_Object_Put(a, "0", nine, false);
    EXPECT_EQ(holder->GetSlot(0)->val, 9);
    EXPECT_EQ(holder->GetSlot(0)->flags, JS_ATTRIBUTES_ALL);
    // Storing undefined must not turn the slot into a missing element: the 4 that follows has to
    // land in the holder and not in a named property beside it.
    JS_Object_Put(a, "0", none, false);
    JS_Object_Put(a, "0", four, false);
    EXPECT_EQ(holder->GetSlot(0)->val, 4);
    JS_Object_Put(a, "1", five, false); // declared, not given
    EXPECT_EQ(holder->GetSlot(1)->val, 5);
    JS_Object_Put(a, "extra", six, false);
    EXPECT_EQ(Get(a, "extra").val, 6);
    EXPECT_EQ(Shown(Get(a, "1")), "5");
    // The stores at 0 and 1 reused the two declared slots, and the named property took none, so
    // the holder has not grown.
    EXPECT_EQ(holder->m_slotCount, 2);
}

} // namespace JSObjectTests
