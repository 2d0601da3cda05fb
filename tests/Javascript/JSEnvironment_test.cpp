// The environment: the global and lw objects as the set-up leaves them,
// parseInt and parseFloat, the Function and Object built-ins, and the end of
// a run that frees it with the global object.
#include "JSRuntime.h"

#include "Code/Code_Collector.h"
#include "Code/Code_Constant.h"
#include "Code/Code_Function.h"
#include "Code/Code_Variable.h"
#include "Javascript/JS_Environment.h"
#include "Javascript/JS_ForIn.h"
#include "Javascript/JS_Function.h"
#include "Option/Option_Header.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace JSEnvironmentTests {

using namespace JSRuntime;

void AnyCount(RValue& result, CInstance*, CInstance*, int argc, RValue*)
{
    ValueMakeReal(result, argc);
}

bool ReadScore(KWObjectBase*, int32_t, RValue* out)
{
    ValueMakeReal(*out, 12);
    return true;
}

class JSEnvironment : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        Builtin_Register("any_count", AnyCount, -1, false);
        RValue v = Real(1);
        Constant_Add("global", v);
        Constant_Add("c_one", v);
        BuiltinVariable_Register("score", ReadScore, nullptr);
        BuiltinVariable_Register("not_listed", ReadScore, nullptr);
        g_globalObject = KWObjectBase_Alloc(2, VALUE_UNSET, false);
        JS_SetupGlobalEnvironment();
    }
    void TearDown() override
    {
        Fixture::TearDown(); // frees the global object with every other
        g_globalObject = nullptr;
        Builtin_FreeAll();
        Constant_FreeAll();
        BuiltinVariable_FreeAll();
    }

    static RValue Get(KWObjectBase* o, const char* name)
    {
        RValue out = Undefined();
        EXPECT_EQ(JS_Object_Get(o, out, name), JS_DONE);
        return out;
    }
    static std::vector<std::string> Enumerable(KWObjectBase* o, uint32_t mask)
    {
        std::vector<std::string> names;
        ForInIterator iterator;
        iterator.Init(o, mask);
        RValue name = Undefined();
        while (iterator.GetNext(name)) {
            names.emplace_back(ValueStringText(name));
            ValueFree(name);
        }
        return names;
    }
};

TEST_F(JSEnvironment, TheGlobalAndLwObjects)
{
    KWObjectBase* global = g_globalObject;
    std::vector<std::string> shown = Enumerable(global, VALUE_FLAG_ENUMERABLE);
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"global", "lw"}));
    for (const char* name : {"undefined", "NaN", "Infinity", "isNaN", "isFinite", "parseInt", "parseFloat", "encodeURI",
                             "Function", "Object"})
        EXPECT_NE(JS_OwnEntry(global, name), nullptr) << name;
    EXPECT_EQ(JS_Prototype(global), nullptr);
    RValue lw = Get(global, "lw");
    ASSERT_TRUE(JS_IsObject(lw));
    EXPECT_EQ(JS_Prototype(lw.pObj), nullptr);
    EXPECT_EQ(JS_OwnEntry(lw.pObj, "global"), nullptr);
    EXPECT_EQ(Get(global, "global").pObj, global);
    EXPECT_EQ(global->m_scopeNext, lw.pObj);

    // Every lw property is enumerable: routines, constants but "global", listed variables.
    std::vector<std::string> names = Enumerable(lw.pObj, VALUE_FLAG_ENUMERABLE);
    for (const char* name : {"any_count", "c_one", "score"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    EXPECT_EQ(std::find(names.begin(), names.end(), "not_listed"), names.end());
    EXPECT_EQ(Get(lw.pObj, "score").val, 12);
    RValue function = Get(lw.pObj, "any_count");
    EXPECT_EQ(JS_OwnEntry(function.pObj, "length")->val, -1);
    EXPECT_STREQ(JS_Typeof(function), "function");
    RValue result = Undefined(), args[2] = {Real(1), Real(2)};
    EXPECT_EQ(JS_Call(global, result, function.pObj, 2, args), JS_DONE);
    EXPECT_EQ(result.val, 2);
    // Without "[[Construct]]", new raises its TypeError.
    EXPECT_EQ(JS_OwnEntry(function.pObj, "[[Construct]]"), nullptr);
}

double Parse(JSNativeRoutine routine, std::vector<RValue> args)
{
    RValue result = Undefined();
    routine(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    for (RValue& a : args) ValueFree(a);
    return result.val;
}

TEST_F(JSEnvironment, ParseIntAndParseFloat)
{
    const double nan = NAN;
    const struct {
        const char* name;
        JSNativeRoutine routine;
        std::vector<RValue> args;
        double value;
    } cases[] = {
        {"parseInt('  -0x1F')", JS_ParseInt, {Text("  -0x1F")}, -31},
        {"parseInt('0x1F', 16)", JS_ParseInt, {Text("0x1F"), Real(16)}, 31},
        {"parseInt('12', 1)", JS_ParseInt, {Text("12"), Real(1)}, nan},
        {"parseInt('', 10)", JS_ParseInt, {Text(""), Real(10)}, nan},
        {"parseInt('4294967297')", JS_ParseInt, {Text("4294967297")}, 1},
        {"parseInt of a vertical tab and 5", JS_ParseInt, {Text("\v5")}, nan},
        {"parseInt('-0')", JS_ParseInt, {Text("-0")}, 0},
        {"parseInt('z', 36)", JS_ParseInt, {Text("z"), Real(36)}, 35},
        {"parseInt()", JS_ParseInt, {}, nan},
        {"parseFloat('1e400')", JS_ParseFloat, {Text("1e400")}, nan},
        {"parseFloat('  .5x')", JS_ParseFloat, {Text("  .5x")}, 0.5},
        {"parseFloat('x')", JS_ParseFloat, {Text("x")}, nan},
        {"parseFloat('-2.5e3z')", JS_ParseFloat, {Text("-2.5e3z")}, -2500},
    };
    for (const auto& c : cases) {
        const double got = Parse(c.routine, c.args);
        if (std::isnan(c.value)) EXPECT_TRUE(std::isnan(got)) << c.name;
        else EXPECT_EQ(got, c.value) << c.name;
    }
}

TEST_F(JSEnvironment, FunctionAndObjectBuiltins)
{
    KWObjectBase* object = JS_NewPlainObject();
    EXPECT_EQ(JS_Prototype(object), g_jsPrototypes.object);
    EXPECT_EQ(ScriptText(Object(object)), "[object Object]");
    EXPECT_EQ(JS_Prototype(g_jsPrototypes.function), g_jsPrototypes.object);

    // apply with a huge length is refused before anything is allocated.
    KWObjectBase* f = JS_NewNativeFunction(AnyCount, 0, nullptr);
    KWObjectBase* list = JS_NewPlainObject();
    RValue length = Real(4e9);
    length.flags = JS_ATTRIBUTES_ALL;
    JS_Object_DefineOwnProperty(list, "length", length, false);
    RValue apply = Get(f, "apply");
    RValue result = Undefined(), args[2] = {Undefined(), Object(list)};
    JS_Call(f, result, apply.pObj, 2, args);
    EXPECT_NE(TakeRaised().find("Unable to find a handler for exception"), std::string::npos);
    // A length that is no number counts as 0; a small one passes the elements.
    RValue text = Text("many");
    text.flags = JS_ATTRIBUTES_ALL;
    JS_Object_DefineOwnProperty(list, "length", text, false);
    ValueFree(text);
    JS_Call(f, result, apply.pObj, 2, args);
    EXPECT_EQ(result.val, 0);
    length = Real(3);
    length.flags = JS_ATTRIBUTES_ALL;
    JS_Object_DefineOwnProperty(list, "length", length, false);
    JS_Call(f, result, apply.pObj, 2, args);
    EXPECT_EQ(result.val, 3);
    EXPECT_EQ(TakeRaised(), "");
}

// The one value the data structures hold in the test below.
RValue g_heldByADataStructure;

void VisitHeldValue(ValueVisitor visit, void* context)
{
    visit(g_heldByADataStructure, context);
}

// The end of a run frees the environment with the global object; an object
// a data structure holds lives on into the next run (the structures do).
TEST_F(JSEnvironment, TheEndOfARunFreesTheEnvironmentButNotWhatADataStructureHolds)
{
    const bool wasOn = g_ScriptObjectsOn;
    const CollectorHooks savedHooks = g_collectorHooks;
    g_ScriptObjectsOn = true;
    g_collectorHooks.forEachDataStructureValue = nullptr;
    ASSERT_GT(g_scriptObjectRegistry.count, 100);
    // As the runner's end of a run does: the environment lets go, then the
    // global object goes.
    JS_ReleaseGlobalEnvironment();
    GlobalObject_Free();
    EXPECT_EQ(g_scriptObjectRegistry.count, 0) << "nothing of the run is left";

    g_globalObject = KWObjectBase_Alloc(2, VALUE_UNSET, false);
    JS_SetupGlobalEnvironment();
    KWObjectBase* held = JS_NewPlainObject();
    ValueMakeObjectPointer(g_heldByADataStructure, held);
    g_collectorHooks.forEachDataStructureValue = VisitHeldValue;
    JS_ReleaseGlobalEnvironment();
    GlobalObject_Free();
    ASSERT_GE(held->m_registryIndex, 0);
    EXPECT_EQ(g_scriptObjectRegistry.entries[held->m_registryIndex], held) << "the held object is kept";
    EXPECT_GT(g_scriptObjectRegistry.count, 0);

    g_collectorHooks = savedHooks;
    g_ScriptObjectsOn = wasOn;
}

// A for-in loop that an exception left never ends its iterator: the end of
// the run ends it, so that no pass of a later run walks the objects the
// iterator read, which went with the run.
TEST_F(JSEnvironment, TheEndOfARunEndsTheForInLoopsAnExceptionLeft)
{
    const bool wasOn = g_ScriptObjectsOn;
    g_ScriptObjectsOn = true;
    RValue object = Object(JS_NewPlainObject()), iterator = Undefined();
    JS_HookForInIterator(iterator, nullptr, nullptr, 1, &object);
    ASSERT_EQ(ValueKind(iterator), VALUE_ITERATOR);
    JS_ReleaseGlobalEnvironment();
    GlobalObject_Free();
    g_globalObject = KWObjectBase_Alloc(2, VALUE_UNSET, false);
    JS_SetupGlobalEnvironment();
    GC_MarkAndSweep();
    EXPECT_GT(g_scriptObjectRegistry.count, 100) << "the new run's environment stays";
    g_ScriptObjectsOn = wasOn;
}

} // namespace JSEnvironmentTests
