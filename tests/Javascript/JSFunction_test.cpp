// Function objects, Arguments objects, construction, the instance test, and
// the error objects and throws of the exception machinery.
#include "JSRuntime.h"

#include "Code/Code_Function.h"
#include "Javascript/JS_Function.h"

#include <vector>

namespace JSFunctionTests {

using namespace JSRuntime;

// Builds function, Arguments and error objects straight through the runtime's entry points and
// checks the slots, properties and status values they come back with. Some results arrive through
// state outside a test's own locals: routines report in s_calls and s_self, error prototypes are
// looked up in g_jsPrototypes, and an unhandled throw stays in g_jsException. A test therefore
// sets the shared variable just before the call it measures.
class JSFunction : public Fixture {};

TEST_F(JSFunction, ArgumentsObjects)
{
    // The declared length of 2 matters below: it sets the smallest size of the element holder.
    KWObjectBase* function = JS_NewNativeFunction(JS_ReturnUndefined, 2, nullptr);
    const struct {
        int argc;
        // The larger of argc and the function's two declared parameters: one argument gives 2
        // slots, three give 3, none still gives 2.
        int32_t holderSlots;
    } cases[] = {{1, 2}, {3, 3}, {0, 2}};
    RValue args[3] = {Real(1), Text("two"), Real(3)};
    for (const auto& c : cases) {
        RValue arguments = Undefined();
        JS_CreateArgumentsObject(arguments, function, c.argc, args, false);
        KWObjectBase* a = arguments.pObj;
        EXPECT_STREQ(JS_ClassName(a), "Arguments");
        EXPECT_EQ(JS_OwnEntry(a, "length")->val, c.argc);
        EXPECT_EQ(JS_OwnEntry(a, "length")->flags, JS_ATTRIBUTES_HIDDEN);
        EXPECT_EQ(JS_OwnEntry(a, "callee")->pObj, function);
        ASSERT_NE(JS_ElementHolder(a), nullptr);
        EXPECT_EQ(JS_ElementHolder(a)->m_slotCount, c.holderSlots) << c.argc;
        RValue v = Undefined();
        EXPECT_EQ(JS_Object_Get(a, v, "1"), JS_DONE);
        // With argc 0 or 1, index 1 still lies inside the two-slot holder, so the read gives
        // undefined and not the unset value that index 5 gives.
        if (c.argc >= 2) EXPECT_STREQ(ValueStringText(v), "two");
        else EXPECT_EQ(ValueKind(v), VALUE_UNDEFINED);
        // The read gave v its own hold on the text; args[1] keeps another, released after the last
        // use of the block.
        ValueFree(v);
        // Past the holder the ordinary lookup answers (nothing here).
        EXPECT_EQ(JS_Object_Get(a, v, "5"), JS_DONE);
        EXPECT_EQ(ValueKind(v), VALUE_UNSET);
        // The empty name is no index.
        EXPECT_EQ(JS_Object_Get(a, v, ""), JS_DONE);
        EXPECT_EQ(ValueKind(v), VALUE_UNSET);
    }
    RValue arguments = Undefined();
    // One argument against two declared parameters: slots 0 and 1 exist, so "0" is overwritten in
    // place and "9" falls outside.
    JS_CreateArgumentsObject(arguments, function, 1, args, false);
    RValue seven = Real(7);
    seven.flags = JS_ATTRIBUTES_ALL;
    JS_ArgumentsPut(arguments.pObj, seven, "0");
    JS_ArgumentsPut(arguments.pObj, seven, "9"); // past the holder: a named property
    EXPECT_EQ(JS_ElementHolder(arguments.pObj)->GetSlot(0)->val, 7);
    // The write to "9" must not grow the holder.
    EXPECT_EQ(JS_ElementHolder(arguments.pObj)->m_slotCount, 2);
    ASSERT_NE(JS_OwnEntry(arguments.pObj, "9"), nullptr);
    ValueFree(args[1]);
}

// Construction and the instance test both depend on the function's JS_SLOT_PROTOTYPE slot. The
// object in it becomes the prototype of what is made, and JS_FunctionHasInstance answers 1 for a
// match, 0 for other objects and for values that are no object, and 2 when the slot holds no
// object.
TEST_F(JSFunction, ConstructionAndTheInstanceTest)
{
    KWObjectBase* function = JS_NewNativeFunction(JS_ReturnUndefined, 0, nullptr);
    RValue made = Undefined();
    // The function to construct with travels in the self position, hence the cast; it is not a
    // real instance.
    JS_ScriptConstruct(made, reinterpret_cast<CInstance*>(function), nullptr, 0, nullptr);
    ASSERT_TRUE(JS_IsObject(made));
    EXPECT_EQ(JS_Prototype(made.pObj), function->GetSlot(JS_SLOT_PROTOTYPE)->pObj);
    EXPECT_EQ(JS_FunctionHasInstance(function, made), 1);
    RValue plain = Object(JS_NewPlainObject()), number = Real(1);
    EXPECT_EQ(JS_FunctionHasInstance(function, plain), 0);
    EXPECT_EQ(JS_FunctionHasInstance(function, number), 0);

    // Without an object in slot 0: an object without prototype, and the
    // instance test asks for a TypeError.
    ValueMakeReal(*function->GetSlot(JS_SLOT_PROTOTYPE), 0);
    JS_ScriptConstruct(made, reinterpret_cast<CInstance*>(function), nullptr, 0, nullptr);
    EXPECT_EQ(JS_Prototype(made.pObj), nullptr);
    // The answer is 2 and not 0, so a caller can tell a function that cannot be tested from a
    // value that is no instance.
    EXPECT_EQ(JS_FunctionHasInstance(function, made), 2);
}

// Runs of Counting since the test last set it to 0.
int32_t s_calls = 0;
// Returns its argument count, so the caller's result shows that argc arrived; self is checked
// inside the call because the result does not carry it.
void Counting(RValue& result, CInstance* self, CInstance*, int argc, RValue*)
{
    ++s_calls;
    ValueMakeReal(result, argc);
    EXPECT_NE(self, nullptr);
}

TEST_F(JSFunction, CallsOfNativeFunctions)
{
    KWObjectBase* function = JS_NewNativeFunction(Counting, 0, nullptr);
    KWObjectBase* self = JS_NewPlainObject();
    RValue result = Undefined();
    RValue args[2] = {Real(1), Real(2)};
    s_calls = 0;
    EXPECT_EQ(JS_Call(self, result, function, 2, args), JS_DONE);
    EXPECT_EQ(s_calls, 1);
    EXPECT_EQ(result.val, 2);
    // A number is no callable value: the status is JS_REFUSED, and Counting is not involved.
    EXPECT_EQ(JS_InvokeValue(self, result, Real(3), 0, nullptr), JS_REFUSED);
    EXPECT_TRUE(JS_IsCallable(Object(function)));
    EXPECT_FALSE(JS_IsCallable(Object(self)));
    EXPECT_FALSE(JS_IsCallable(Text("f")));
}

// Reads the three arguments it declares, whatever count it is given.
void ReadsThree(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Reads args[1] and args[2] without looking at argc, which is valid only if the caller pads
    // the block up to the declared length.
    const bool padded = ValueKind(args[1]) == VALUE_UNDEFINED && ValueKind(args[2]) == VALUE_UNDEFINED;
    // Requires argc to be 1 as well: padding adds readable values but does not change the count
    // the routine is told.
    ValueMakeReal(result, argc == 1 && args[0].val == 7 && padded ? 1 : 0);
}

TEST_F(JSFunction, ANativeRoutineReadsTheArgumentsItDeclaresAsUndefined)
{
    // Declares 3 parameters while the call passes 1, so two values have to be padded.
    KWObjectBase* function = JS_NewNativeFunction(ReadsThree, 3, nullptr);
    std::vector<RValue> one = {Real(7)}; // a block of one value only
    RValue result = Undefined();
    EXPECT_EQ(JS_Call(function, result, function, 1, one.data()), JS_DONE);
    EXPECT_EQ(result.val, 1);
    // The padding leaves the caller's own block as it was.
    EXPECT_EQ(one[0].val, 7);
}

// The this that KeepsSelf last received.
CInstance* s_self = nullptr;
void KeepsSelf(RValue&, CInstance* self, CInstance*, int, RValue*)
{
    s_self = self;
}
// Records the same thing from a different routine address. It is not registered as a built-in, so
// the two cases differ only in that.
void AlsoKeepsSelf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    KeepsSelf(result, self, other, argc, args);
}

// A function value of a table built-in that works on instances (as on the
// lw object) called with a this that is not an instance is given null;
// the runtime's own members keep their this.
TEST_F(JSFunction, ATableBuiltinIsGivenNoThisThatIsNotAnInstance)
{
    // Registration is what puts KeepsSelf, and not AlsoKeepsSelf, in the built-in table.
    Builtin_Register("keeps_self", KeepsSelf, 0, false);
    KWObjectBase* self = JS_NewPlainObject();
    const struct {
        JSNativeRoutine routine;
        KWObjectBase* seen;
    } cases[] = {{KeepsSelf, nullptr}, {AlsoKeepsSelf, self}};
    for (const auto& c : cases) {
        KWObjectBase* function = JS_NewNativeFunction(c.routine, 0, nullptr);
        RValue result = Undefined();
        // Starts from a pointer neither case expects, so a routine that never ran cannot pass for
        // one that was given null.
        s_self = reinterpret_cast<CInstance*>(function);
        EXPECT_EQ(JS_Call(self, result, function, 0, nullptr), JS_DONE);
        EXPECT_EQ(s_self, reinterpret_cast<CInstance*>(c.seen));
    }
}

TEST_F(JSFunction, ErrorObjects)
{
    const struct {
        JSErrorKind kind;
        const char* name;
    } kinds[] = {{JS_ERROR, "Error"},           {JS_EVAL_ERROR, "EvalError"},     {JS_RANGE_ERROR, "RangeError"},
                 {JS_REFERENCE_ERROR, "ReferenceError"}, {JS_SYNTAX_ERROR, "SyntaxError"}, {JS_TYPE_ERROR, "TypeError"},
                 {JS_URI_ERROR, "URIError"}};
    for (const auto& k : kinds) {
        KWObjectBase* prototype = JS_NewPlainObject();
        // A fresh prototype for each kind, so the comparison below proves that the entry of this
        // very kind was used.
        g_jsPrototypes.errors[k.kind] = prototype;
        RValue error = Undefined();
        JS_NewErrorObject(k.kind, error, 0, nullptr);
        ASSERT_TRUE(JS_IsObject(error));
        // The class name is "Error" for all seven kinds; the name property and the prototype tell
        // them apart.
        EXPECT_STREQ(JS_ClassName(error.pObj), "Error");
        EXPECT_EQ(JS_Prototype(error.pObj), prototype);
        const RValue* message = JS_OwnEntry(error.pObj, "message");
        const RValue* name = JS_OwnEntry(error.pObj, "name");
        ASSERT_NE(message, nullptr);
        ASSERT_NE(name, nullptr);
        // Without arguments the message is an empty text, not a missing property.
        EXPECT_STREQ(ValueStringText(*message), "");
        EXPECT_STREQ(ValueStringText(*name), k.name);
        EXPECT_EQ(message->flags & VALUE_FLAG_ENUMERABLE, 0u);
        EXPECT_EQ(name->flags & VALUE_FLAG_ENUMERABLE, 0u);
    }
    RValue text = Text("bad"), error = Undefined();
    JS_TypeErrorConstruct(error, nullptr, nullptr, 1, &text);
    EXPECT_STREQ(ValueStringText(*JS_OwnEntry(error.pObj, "message")), "bad");
    ValueFree(text);
}

TEST_F(JSFunction, AThrowWithoutAHandlerIsReported)
{
    RValue boom = Text("boom");
    JS_Throw(boom);
    // The last check still reads "boom" after this release, so the exception record has its own
    // hold on the text.
    ValueFree(boom);
    EXPECT_EQ(TakeRaised(), "Unable to find a handler for exception boom");
    // Reporting the exception does not clear it: it stays in flight with its value.
    EXPECT_TRUE(g_jsException.inFlight);
    EXPECT_STREQ(ValueStringText(g_jsException.thrown), "boom");
}

} // namespace JSFunctionTests
