// Calls of script functions in the object runtime beside Duktape running the
// same script: 1,000,000 calls of function f(x) { return x + 1; } in one
// run (one step: no collector pass between the calls), and Array.prototype.sort
// of 200,000 random numbers with function (a, b) { return a - b; } as the
// order. The runtime's side is assembled bytecode read through the runner's
// own loading, called as compiled code calls a function value; Duktape
// compiles the script text. Each side runs once to warm up, then the sides
// alternate for several pairs; the report gives min / median / max of the
// paired ratios runtime time / Duktape time (below 2: within twice Duktape's
// time) and each side's largest growth of peak resident memory over a run.
// The collector passes that end the runtime's steps are not timed.
#include "Code/Code_Collector.h"
#include "Javascript/JS_Array.h"
#include "Javascript/JS_Function.h"
#include "Javascript/JS_Object.h"

#include "AssembledProgram.h"
#include "DuktapePairs.h"

#include <duktape.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kSorted = 200000;
constexpr int kPairs = 5;

// The assembled program: f, the order function, and the loop of calls.
const char* const kProgram = R"(.code scr_f start=4 args=1
 exit.i
 push.v argument.0_0
 push.d 1
 conv.d.v
 add.v.v js
 ret.v
 exit.i
.code scr_order start=4 args=2
 exit.i
 push.v argument.0_0
 push.v argument.0_1
 sub.v.v js
 ret.v
 exit.i
.code calls
 push.i 100000
 conv.i.v
 call.i @@script_ref@@ 1
 pop.v.v local.f
 push.d 0
 conv.d.v
 pop.v.v local.i
again:
 push.v local.i
 push.d 1000000
 conv.d.v
 set.v.v js_lt
 bf done
 push.v local.i
 call.i @@GlobalScope@@ 0
 push.v local.f
 call.v 1
 popz.v
 push.v local.i
 push.d 1
 conv.d.v
 add.v.v js
 pop.v.v local.i
 b again
done:
 push.i 0
 conv.i.v
 ret.v
)";

// A /proc/self/status field in kB.
long StatusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.compare(0, prefix.size(), prefix) == 0) return std::stol(line.substr(prefix.size()));
    return -1;
}

// Runs the work with the peak resident size reset first; its growth in MB.
double PeakGrowthMb(const std::function<void()>& work)
{
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = StatusKb("VmRSS");
    work();
    return static_cast<double>(StatusKb("VmHWM") - before) / 1024.0;
}

// --- The runtime's side -----------------------------------------------------

class Program : public AssembledProgram {
public:
    Program() : AssembledProgram(kProgram, {"scr_f", "scr_order"}) {}

    // Sorts the values with scr_order through Array.prototype.sort.
    void Sort(const std::vector<double>& values)
    {
        std::vector<RValue> elements(values.size());
        for (size_t i = 0; i < values.size(); ++i) ValueMakeReal(elements[i], values[i]);
        KWObjectBase* array = JS_NewArrayObject(static_cast<int>(elements.size()), elements.data());
        RValue id, order, sort, result;
        ValueMakeReal(id, 100001); // scr_order
        ValueMakeUndefined(order);
        ValueMakeUndefined(sort);
        ValueMakeUndefined(result);
        JS_NewScriptFunction(order, nullptr, nullptr, 1, &id);
        JS_Object_Get(array, sort, "sort");
        JS_Call(array, result, sort.pObj, 1, &order);
        ValueFree(result);
    }
};

// --- Duktape's side ---------------------------------------------------------

void DukEval(duk_context* ctx, const char* text)
{
    if (duk_peval_string(ctx, text) != 0) std::printf("duktape: %s\n", duk_safe_to_string(ctx, -1));
    duk_pop(ctx);
}

void DukSort(duk_context* ctx, const std::vector<double>& values)
{
    duk_get_global_string(ctx, "sortWith");
    duk_idx_t array = duk_push_array(ctx);
    for (size_t i = 0; i < values.size(); ++i) {
        duk_push_number(ctx, values[i]);
        duk_put_prop_index(ctx, array, static_cast<duk_uarridx_t>(i));
    }
    duk_call(ctx, 1);
    duk_pop(ctx);
}

struct Case {
    const char* name;
    std::function<void()> runtime;
    std::function<void()> duktape;
    std::function<void()> endOfStep; // untimed, after the runtime's side
};

void Report(const Case& c)
{
    double ourPeak = PeakGrowthMb(c.runtime);
    c.endOfStep();
    double theirPeak = PeakGrowthMb(c.duktape);
    std::vector<double> ratios, ourTimes, theirTimes;
    for (int pair = 0; pair < kPairs; ++pair) {
        const bool runtimeFirst = pair % 2 == 0;
        double ours = 0, theirs = 0;
        const auto runOurs = [&] {
            ourPeak = std::max(ourPeak, PeakGrowthMb([&] { ours = Seconds(c.runtime); }));
            c.endOfStep();
        };
        if (runtimeFirst) runOurs();
        theirPeak = std::max(theirPeak, PeakGrowthMb([&] { theirs = Seconds(c.duktape); }));
        if (!runtimeFirst) runOurs();
        ratios.push_back(ours / theirs);
        ourTimes.push_back(ours);
        theirTimes.push_back(theirs);
    }
    for (std::vector<double>* v : {&ratios, &ourTimes, &theirTimes}) std::sort(v->begin(), v->end());
    std::printf("%-36s runtime/duktape  min %.2f  median %.2f  max %.2f   (median %.3f s / %.3f s)   "
                "peak growth: runtime %.1f MB, duktape %.1f MB\n",
                c.name, ratios.front(), ratios[ratios.size() / 2], ratios.back(), ourTimes[ourTimes.size() / 2],
                theirTimes[theirTimes.size() / 2], ourPeak, theirPeak);
}

} // namespace

int main()
{
    Program program;
    if (!program.Ready()) return 1;
    duk_context* ctx = duk_create_heap_default();
    DukEval(ctx, "function f(x) { return x + 1; }"
                 "function calls() { for (var i = 0; i < 1000000; i++) f(i); }"
                 "function sortWith(a) { return a.sort(function (a, b) { return a - b; }); }");
    const std::vector<double> values = RandomValues(kSorted, 7);
    const Case cases[] = {
        {"1,000,000 calls in one step", [&] { program.Run("calls"); }, [&] { DukEval(ctx, "calls()"); },
         [] { GC_MarkAndSweep(); }},
        {"sort of 200,000 with a script order", [&] { program.Sort(values); }, [&] { DukSort(ctx, values); },
         [] { GC_MarkAndSweep(); }},
    };
    for (const Case& c : cases) Report(c);
    duk_destroy_heap(ctx);
    return 0;
}
