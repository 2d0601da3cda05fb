// The object runtime's built-in members beside Duktape doing the same work
// through its C API: Array.prototype.sort of 1,000,000 random numbers in the
// default order and with a native numeric comparator, 1,000,000 calls of
// String.prototype.concat, new String of a 1,000,000-character text (whose
// index properties nothing reads), join of 1,000,000 numbers, and JSON.parse and
// JSON.stringify of a 1 MB text. Each side runs once to warm up, then the
// sides alternate for several pairs; the report gives min / median / max of
// the paired ratios Duktape time / runtime time (above 1: the runtime is
// faster).
#include "Base/Error.h"
#include "Code/Code_Object.h"
#include "Javascript/JS_Convert.h"
#include "Javascript/JS_Environment.h"
#include "Javascript/JS_Function.h"
#include "Javascript/JS_Object.h"

#include "DuktapePairs.h"

#include <duktape.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// The number of array elements, of concat calls and of characters in the new String text alike.
// The row names spell out 1,000,000, so they have to change along with it.
constexpr int kElements = 1000000;
// An odd count gives the sorted ratios a true middle: with 5 pairs, index 2.
constexpr int kPairs = 5;

// A JSON text of about 1 MB: one object of number and string members.
std::string JsonText()
{
    std::string text = "{";
    // The size is tested before each member, so the text passes 1,000,000 characters by less than
    // one member. Even members are numbers and odd ones strings: {"key0":0,"key1":"value
    // 1","key2":14 and so on. Only the first goes without a comma.
    for (int i = 0; text.size() < 1000000; ++i)
        text += (i > 0 ? "," : "") + std::string("\"key") + std::to_string(i) + "\":" +
                (i % 2 == 0 ? std::to_string(i * 7) : "\"value " + std::to_string(i) + "\"");
    return text + "}";
}

// --- The runtime's side -----------------------------------------------------

RValue Member(KWObjectBase* object, const char* name)
{
    RValue out;
    // Gives the value a defined kind before the lookup is handed it to fill.
    ValueMakeUndefined(out);
    JS_Object_Get(object, out, name);
    return out;
}

KWObjectBase* RuntimeArray(const std::vector<double>& values)
{
    std::vector<RValue> elements(values.size());
    for (size_t i = 0; i < values.size(); ++i) ValueMakeReal(elements[i], values[i]);
    return JS_NewArrayObject(static_cast<int>(elements.size()), elements.data());
}

void NumericOrder(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // The sign gives the order: 2 and 5 make -3, so 2 comes first. The val fields are read with no
    // check of kind, which holds because the arrays sorted here contain numbers only.
    ValueMakeReal(result, args[0].val - args[1].val);
}

// Sets up the object runtime on construction, so it must exist before anything reads
// g_jsPrototypes or g_globalObject. It also owns the one result slot that all calls share.
struct Runtime {
    RValue result;
    Runtime()
    {
        ScriptObjectRegistry_Init();
        Error_Init();
        g_globalObject = KWObjectBase_Alloc(2, VALUE_UNSET, false);
        JS_SetupGlobalEnvironment();
        ValueMakeUndefined(result);
    }
    void Call(KWObjectBase* self, const RValue& function, std::vector<RValue> args)
    {
        // The previous result is released here, so dropping it counts in the time of the call that
        // follows. Whoever needs a result for longer must copy it before the next Call.
        ValueFree(result);
        JS_Call(self, result, function.pObj, static_cast<int>(args.size()), args.data());
    }
    KWObjectBase* Json() { return Member(g_globalObject, "JSON").pObj; }
};

// --- Duktape's side ---------------------------------------------------------

duk_ret_t DukNumericOrder(duk_context* ctx)
{
    duk_push_number(ctx, duk_get_number(ctx, 0) - duk_get_number(ctx, 1));
    return 1;
}

void DukArray(duk_context* ctx, const std::vector<double>& values)
{
    // The index returned counts from the bottom of the stack, so it still names the array after a
    // number is pushed on top.
    duk_idx_t array = duk_push_array(ctx);
    for (size_t i = 0; i < values.size(); ++i) {
        duk_push_number(ctx, values[i]);
        duk_put_prop_index(ctx, array, static_cast<duk_uarridx_t>(i));
    }
}

// Calls receiver.member(...) with the receiver at the top of the stack, the
// arguments pushed by `push`; leaves the result in place of the receiver.
void DukCallMember(duk_context* ctx, const char* member, const std::function<int()>& push)
{
    duk_push_string(ctx, member);
    // The count returned must equal the number of values pushed, since the receiver is found by
    // it. With one argument the stack is receiver, name, argument, and the receiver sits at -3,
    // which is -2 - 1.
    const int count = push();
    duk_call_prop(ctx, -2 - count, count);
    // The call has replaced the name and arguments with the result, so the receiver lies just
    // below it and is taken out.
    duk_remove(ctx, -2);
}

struct Case {
    const char* name;
    std::function<void()> runtime;
    std::function<void()> duktape;
};

void Report(const Case& c)
{
    // The warm-up runs are untimed. They also leave a result behind on the runtime's side, so the
    // first timed run has one to release like the later ones.
    c.runtime();
    c.duktape();
    std::vector<double> ratios;
    for (int pair = 0; pair < kPairs; ++pair) {
        // Even pairs start with the runtime and odd ones with Duktape, so neither side gains from
        // a fixed place in the order.
        const bool runtimeFirst = pair % 2 == 0;
        double ours = 0, theirs = 0;
        if (runtimeFirst) ours = Seconds(c.runtime);
        theirs = Seconds(c.duktape);
        if (!runtimeFirst) ours = Seconds(c.runtime);
        // Duktape's time is on top: 30 ms against the runtime's 20 ms gives 1.5.
        ratios.push_back(theirs / ours);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("%-28s duktape/runtime  min %.2f  median %.2f  max %.2f\n", c.name, ratios.front(), ratios[ratios.size() / 2],
                ratios.back());
}

} // namespace

int main()
{
    Runtime rt;
    duk_context* ctx = duk_create_heap_default();
    const std::vector<double> values = RandomValues(kElements, 42);
    const std::string json = JsonText();

    KWObjectBase* arrayPrototype = g_jsPrototypes.array;
    const RValue sort = Member(arrayPrototype, "sort"), join = Member(arrayPrototype, "join");
    const RValue concat = Member(g_jsPrototypes.string, "concat");
    RValue comparator;
    ValueMakeObjectPointer(comparator, JS_NewNativeFunction(NumericOrder, 2, nullptr));
    KWObjectBase* jsonObject = rt.Json();
    const RValue parse = Member(jsonObject, "parse"), stringify = Member(jsonObject, "stringify");
    RValue jsonText, piece, comma;
    ValueMakeString(jsonText, json.c_str());
    ValueMakeString(piece, "piece");
    ValueMakeString(comma, ",");
    KWObjectBase* joined = RuntimeArray(values);
    RValue text, wrapped;
    ValueMakeString(text, "text");
    ValueMakeUndefined(wrapped);
    F_JS_ToObject(wrapped, text);
    // The String object made from "text" is the receiver of every concat call, so wrapped is kept
    // for the whole run.
    KWObjectBase* textObject = wrapped.pObj;
    const RValue stringConstructor = Member(g_globalObject, "String");
    // The constructor's internal routine is looked up once, so the timed case calls it directly,
    // without the lookup.
    const auto newString =
        reinterpret_cast<JSNativeRoutine>(JS_FindInternalRoutine(stringConstructor.pObj, "[[Construct]]", nullptr));
    RValue longText, made;
    ValueMakeString(longText, std::string(kElements, 'x').c_str());
    ValueMakeUndefined(made);
    rt.Call(jsonObject, parse, {jsonText});
    RValue parsed;
    // Copied out of the shared slot, which the next Call frees; the stringify case needs the
    // parsed object in every run.
    JS_CopyValue(parsed, rt.result);

    duk_push_global_object(ctx);
    duk_get_prop_string(ctx, -1, "JSON");
    duk_push_string(ctx, json.c_str());
    // Decoding replaces the text with the object, which the next line pops into a global. The
    // global object and JSON are then left for duk_pop_2.
    duk_json_decode(ctx, -1);
    duk_put_global_string(ctx, "parsed");
    duk_pop_2(ctx);
    DukArray(ctx, values);
    duk_put_global_string(ctx, "joined");

    const Case cases[] = {
        {"sort, default order",
         [&] { rt.Call(RuntimeArray(values), sort, {}); },
         [&] {
             // Sorting works in place, so each run builds a fresh unsorted array. The runtime's
             // case does the same, and both timings include the building.
             DukArray(ctx, values);
             DukCallMember(ctx, "sort", [] { return 0; });
             duk_pop(ctx);
         }},
        {"sort, numeric comparator",
         [&] { rt.Call(RuntimeArray(values), sort, {comparator}); },
         [&] {
             DukArray(ctx, values);
             DukCallMember(ctx, "sort", [&] {
                 duk_push_c_function(ctx, DukNumericOrder, 2);
                 return 1;
             });
             duk_pop(ctx);
         }},
        {"concat, 1,000,000 calls",
         [&] {
             for (int i = 0; i < kElements; ++i) rt.Call(textObject, concat, {piece});
         },
         [&] {
             duk_push_string(ctx, "text");
             duk_to_object(ctx, -1);
             for (int i = 0; i < kElements; ++i) {
                 // DukCallMember consumes its receiver, so a copy is passed and the String object
                 // stays for the next round.
                 duk_dup_top(ctx);
                 DukCallMember(ctx, "concat", [&] {
                     duk_push_string(ctx, "piece");
                     return 1;
                 });
                 duk_pop(ctx);
             }
             duk_pop(ctx);
         }},
        {"new String, 1,000,000 chars",
         [&] {
             // Frees the object of the run before; the last one made survives for the length check
             // at the end of main.
             ValueFree(made);
             ValueMakeUndefined(made);
             newString(made, nullptr, nullptr, 1, &longText);
         },
         [&] {
             duk_get_global_string(ctx, "String");
             duk_push_string(ctx, ValueStringText(longText));
             duk_new(ctx, 1);
             // Stored as a global, replacing the last run's object, so that the check after the
             // cases can read it.
             duk_put_global_string(ctx, "made");
         }},
        {"join of 1,000,000 numbers",
         [&] { rt.Call(joined, join, {comma}); },
         [&] {
             duk_get_global_string(ctx, "joined");
             DukCallMember(ctx, "join", [&] {
                 duk_push_string(ctx, ",");
                 return 1;
             });
             duk_pop(ctx);
         }},
        {"JSON.parse, 1 MB",
         [&] { rt.Call(jsonObject, parse, {jsonText}); },
         [&] {
             duk_push_string(ctx, json.c_str());
             duk_json_decode(ctx, -1);
             duk_pop(ctx);
         }},
        {"JSON.stringify, 1 MB",
         [&] { rt.Call(jsonObject, stringify, {parsed}); },
         [&] {
             duk_get_global_string(ctx, "parsed");
             // Encoding replaces only the stack's reference with text; the global still holds the
             // object for the next run.
             duk_json_encode(ctx, -1);
             duk_pop(ctx);
         }},
    };
    for (const Case& c : cases) Report(c);
    // Both sides made the same String object.
    duk_get_global_string(ctx, "made");
    duk_get_prop_string(ctx, -1, "length");
    const double dukLength = duk_get_number(ctx, -1);
    duk_pop_2(ctx);
    const RValue length = Member(made.pObj, "length");
    // Both lengths must be 1,000,000. A difference is printed but does not alter the exit code.
    if (length.val != dukLength || dukLength != kElements) std::printf("new String: lengths differ (%g, %g)\n", length.val, dukLength);
    duk_destroy_heap(ctx);
    return 0;
}
