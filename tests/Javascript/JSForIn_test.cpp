// Property iteration: slots, then elements, then named properties in bucket
// order; attribute masks, internal names, unset values, and the prototype
// walk that skips shadowed names. The pair list's ownership modes.
#include "JSRuntime.h"

#include "Code/Code_Variable.h"
#include "Code/Code_VariableList.h"
#include "Option/Option_Header.h"
#include "Javascript/JS_ForIn.h"
#include "Javascript/JS_Object.h"

#include <algorithm>
#include <string>
#include <vector>

namespace JSForInTests {

using namespace JSRuntime;

class JSForIn : public Fixture {};

std::vector<std::string> Names(KWObjectBase* object, uint32_t mask, bool prototypes = false, bool internal = false)
{
    ForInIterator iterator;
    iterator.Init(object, mask);
    iterator.prototypeWalk = prototypes;
    iterator.includeInternal = internal;
    std::vector<std::string> names;
    RValue name = Undefined();
    while (iterator.GetNext(name)) {
        names.push_back(ValueStringText(name) != nullptr ? ValueStringText(name) : "");
        ValueFree(name);
    }
    EXPECT_EQ(ValueKind(name), VALUE_UNDEFINED);
    return names;
}

void Define(KWObjectBase* o, const char* name, RValue value, uint32_t flags)
{
    value.flags = flags;
    JS_Object_DefineOwnProperty(o, name, value, false);
    ValueFree(value);
}

int Bucket(const char* name)
{
    VariableListNode* node = VariableListNode_AllocByName(name);
    const int bucket = node->hash & (VARIABLE_LIST_BUCKETS - 1);
    VariableListNode_Free(node);
    return bucket;
}

TEST_F(JSForIn, ElementsComeBeforeNamedPropertiesWhichComeInBucketOrder)
{
    RValue elements[2] = {Real(1), Real(2)};
    KWObjectBase* array = JS_NewArrayObject(2, elements);
    Define(array, "x", Real(3), JS_ATTRIBUTES_ALL);
    EXPECT_EQ(Names(array, VALUE_FLAG_ENUMERABLE), (std::vector<std::string>{"0", "1", "x"}));

    // Two names made in the order opposite to their buckets' come out by bucket.
    std::vector<std::string> candidates = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta"};
    std::string first, second;
    for (const std::string& a : candidates)
        for (const std::string& b : candidates)
            if (first.empty() && Bucket(a.c_str()) > Bucket(b.c_str())) first = a, second = b;
    ASSERT_FALSE(first.empty());
    KWObjectBase* object = JS_NewPlainObject();
    Define(object, first.c_str(), Real(1), JS_ATTRIBUTES_ALL);
    Define(object, second.c_str(), Real(2), JS_ATTRIBUTES_ALL);
    EXPECT_EQ(Names(object, VALUE_FLAG_ENUMERABLE), (std::vector<std::string>{second, first}));
}

TEST_F(JSForIn, MasksInternalNamesAndUnsetValues)
{
    KWObjectBase* object = JS_NewPlainObject();
    // Only internal properties: nothing unless they are asked for.
    EXPECT_TRUE(Names(object, 0).empty());
    EXPECT_EQ(Names(object, 0, false, true).size(), 6u);

    Define(object, "hidden", Real(1), JS_ATTRIBUTES_HIDDEN);
    Define(object, "shown", Undefined(), JS_ATTRIBUTES_ALL); // undefined is listed
    RValue* unset = JS_OwnEntry(object, "shown");
    ASSERT_NE(unset, nullptr);
    KWObjectBase* other = JS_NewPlainObject();
    Define(other, "gone", Real(1), JS_ATTRIBUTES_ALL);
    JS_MakeUnset(*JS_OwnEntry(other, "gone")); // an unset value never is
    EXPECT_EQ(Names(object, VALUE_FLAG_ENUMERABLE), (std::vector<std::string>{"shown"}));
    std::vector<std::string> all = Names(object, 0);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<std::string>{"hidden", "shown"}));
    EXPECT_TRUE(Names(other, 0).empty());
}

TEST_F(JSForIn, ThePrototypeWalkListsAShadowedNameOnce)
{
    KWObjectBase* prototype = JS_NewPlainObject();
    Define(prototype, "shared", Real(1), JS_ATTRIBUTES_ALL);
    Define(prototype, "inherited", Real(2), JS_ATTRIBUTES_ALL);
    KWObjectBase* object = JS_NewPlainObject();
    JS_SetPrototype(object, prototype);
    Define(object, "shared", Real(3), JS_ATTRIBUTES_ALL);
    Define(object, "own", Real(4), JS_ATTRIBUTES_ALL);
    std::vector<std::string> names = Names(object, VALUE_FLAG_ENUMERABLE, true);
    EXPECT_EQ(std::count(names.begin(), names.end(), "shared"), 1);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"inherited", "own", "shared"}));
    // Without the walk only the own names.
    EXPECT_EQ(Names(object, VALUE_FLAG_ENUMERABLE).size(), 2u);
}

// Deleting while the walk goes on: a name deleted before its turn is never
// listed, and nothing the delete gave up is read, even once another object
// has taken over the freed list nodes.
TEST_F(JSForIn, ANameDeletedBeforeItsTurnIsNotListed)
{
    std::vector<std::string> made;
    KWObjectBase* object = JS_NewPlainObject();
    for (int i = 0; i < 12; ++i) {
        made.push_back("name" + std::to_string(i));
        Define(object, made.back().c_str(), Real(i), JS_ATTRIBUTES_ALL);
    }
    for (const bool deleteAll : {false, true}) {
        KWObjectBase* walked = JS_NewPlainObject();
        for (const std::string& name : made) Define(walked, name.c_str(), Real(1), JS_ATTRIBUTES_ALL);
        ForInIterator iterator;
        iterator.Init(walked, VALUE_FLAG_ENUMERABLE);
        RValue name = Undefined();
        ASSERT_TRUE(iterator.GetNext(name));
        std::vector<std::string> listed = {ValueStringText(name)};
        ValueFree(name);
        // Delete every other name (or one not yet visited), then let a new
        // object take the freed nodes.
        std::string skipped;
        for (const std::string& other : made) {
            if (other == listed[0] || (!deleteAll && !skipped.empty())) continue;
            RValue out = Undefined();
            JS_Object_Delete(walked, out, other.c_str(), false);
            skipped = other;
        }
        KWObjectBase* reuser = JS_NewPlainObject();
        for (int i = 0; i < 12; ++i) Define(reuser, ("intruder" + std::to_string(i)).c_str(), Real(i), JS_ATTRIBUTES_ALL);
        while (iterator.GetNext(name)) {
            listed.push_back(ValueStringText(name));
            ValueFree(name);
        }
        if (deleteAll) {
            EXPECT_EQ(listed.size(), 1u);
        } else {
            EXPECT_EQ(listed.size(), made.size() - 1);
            EXPECT_EQ(std::count(listed.begin(), listed.end(), skipped), 0) << skipped;
        }
        for (const std::string& n : listed) EXPECT_EQ(n.rfind("name", 0), 0u) << n;
    }
}

TEST_F(JSForIn, TheLoopHooks)
{
    KWObjectBase* object = JS_NewPlainObject();
    Define(object, "a", Real(1), JS_ATTRIBUTES_ALL);
    RValue args[1] = {Object(object)};
    RValue iterator = Undefined();
    JS_HookForInIterator(iterator, nullptr, nullptr, 1, args);
    ASSERT_EQ(ValueKind(iterator), VALUE_ITERATOR);
    RValue name = Undefined();
    JS_HookForInIteratorGetNext(name, nullptr, nullptr, 1, &iterator);
    EXPECT_STREQ(ValueStringText(name), "a");
    ValueFree(name);
    JS_HookForInIteratorGetNext(name, nullptr, nullptr, 1, &iterator);
    EXPECT_EQ(ValueKind(name), VALUE_UNDEFINED);
    JS_HookForInIteratorDelete(name, nullptr, nullptr, 1, &iterator);
    EXPECT_EQ(ValueKind(iterator), VALUE_UNDEFINED);

    // Undefined and null give no iterator; a missing iterator is reported.
    RValue none[1] = {Null()};
    JS_HookForInIterator(iterator, nullptr, nullptr, 1, none);
    EXPECT_EQ(ValueKind(iterator), VALUE_UNDEFINED);
    JS_HookForInIteratorGetNext(name, nullptr, nullptr, 0, nullptr);
    EXPECT_NE(TakeRaised().find("For-in loop stack inbalance"), std::string::npos);
    RValue number = Real(1);
    JS_HookForInIteratorDelete(name, nullptr, nullptr, 1, &number);
    EXPECT_NE(TakeRaised().find("For-in loop stack inbalance"), std::string::npos);
}

// A run that gives up a loop's iterator (an exception left the loop) ends
// the loop; a copy of the iterator given up as well, or the loop's own end
// before, leaves nothing to end (ASan checks that nothing is deleted twice).
TEST_F(JSForIn, ARunThatGivesUpALoopsIteratorEndsTheLoopOnce)
{
    RValue args[1] = {Object(JS_NewPlainObject())};
    RValue iterator = Undefined(), ended = Undefined();
    JS_HookForInIterator(iterator, nullptr, nullptr, 1, args);
    ASSERT_EQ(ValueKind(iterator), VALUE_ITERATOR);
    JS_EndForInLoop(iterator.ptr);
    JS_EndForInLoop(iterator.ptr);
    JS_HookForInIterator(iterator, nullptr, nullptr, 1, args);
    void* const loop = iterator.ptr;
    JS_HookForInIteratorDelete(ended, nullptr, nullptr, 1, &iterator);
    JS_EndForInLoop(loop);
    EXPECT_EQ(TakeRaised(), "");
}

// An instance's numbered slots are all variables (slots 0 and 1 too, where
// a script object keeps its prototype and elements), and so are the entries
// it keeps by a variable id: each is listed by its name, enumerable whatever
// its flags. An instance has no elements.
TEST_F(JSForIn, AnInstancesVariablesAreListedByTheirNames)
{
    const bool newFormat = g_NewCodeFormat;
    g_NewCodeFormat = true;
    Variable_InitNameTables(0, 3);
    Variable_SetName("first", SCOPE_SELF, 0);
    Variable_SetName("second", SCOPE_SELF, 1);
    Variable_SetName("kept", SCOPE_SELF, 2);
    KWObjectBase* instance = KWObjectBase_Alloc(3, VALUE_UNSET, false);
    instance->m_objectKind = OBJECT_KIND_INSTANCE;
    ValueMakeReal(*instance->GetSlot(0), 1);
    RValue element = Real(5);
    ValueMakeObjectPointer(*instance->GetSlot(1), JS_NewArrayObject(1, &element));
    instance->PropertyList()->Set(VARIABLE_ID_SLOT_BASE + 2, ARRAY_INDEX_NONE, Real(3));
    EXPECT_EQ(Names(instance, VALUE_FLAG_ENUMERABLE), (std::vector<std::string>{"first", "second", "kept"}));
    Variable_Shutdown();
    g_NewCodeFormat = newFormat;
}

TEST_F(JSForIn, PairLists)
{
    PairList pairs;
    RValue name = Text("n"), value = Text("v");
    pairs.Add(name, value);
    pairs.Add(name, Real(2));
    EXPECT_EQ(pairs.Count(), 2);
    EXPECT_EQ(name.pString->refCount, 3);
    EXPECT_STREQ(ValueStringText(pairs.Head()->value), "v");
    pairs.Clear(3);
    EXPECT_EQ(pairs.Count(), 0);
    EXPECT_EQ(pairs.Head(), nullptr);
    EXPECT_EQ(name.pString->refCount, 1);
    ValueFree(name);
    ValueFree(value);
}

} // namespace JSForInTests
