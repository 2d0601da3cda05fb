// Making, keeping and collecting small objects in the object runtime beside
// Duktape running the same script:
//
//   made = []; for (var i = 0; i < 100000; i++) made.push({i: i, s: 'x'});
//
// then `made = 0`, which drops them. Three rows:
// - make and drop: the loop and the drop, as one step of the engine (the
//   runtime's collector pass that ends the step frees them; Duktape frees
//   them as their counts fall);
// - a collector pass while the 100,000 objects are live (Duktape: a full
//   mark-and-sweep, duk_gc);
// - the memory a kept object costs: the growth of the C heap's bytes in use
//   over the first making on a fresh side, per object (the array's share
//   included), before any pool has been filled.
// With --runtime-only the runtime's side runs its cycles alone (for a
// profile of it) and nothing is compared.
// Each side runs once to warm up, then the sides alternate for several
// pairs; the report gives min / median / max of the paired ratios runtime /
// Duktape (at most 1: as quick as Duktape). Times are the processor time of
// the benchmark's thread, so that others' load on a shared machine does not
// count. After every making each side's
// objects are counted and summed (the count, the sum of i, the number of s
// equal to 'x') against the values worked out by hand, and the pass must
// leave every object alive; untimed.
#include "Code/Code_Collector.h"
#include "Javascript/JS_Object.h"

#include "AssembledProgram.h"
#include "DuktapePairs.h"

#include <duktape.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kObjects = 100000;
constexpr int kPairs = 18;

// What the making leaves, worked out by hand: 100,000 objects, i from 0 to
// 99,999 (sum 99,999 × 100,000 / 2), every s 'x'.
struct Checksum {
    double count = 0;
    double sumOfI = 0;
    double xs = 0;
    bool operator==(const Checksum&) const = default;
};
constexpr Checksum kExpected{100000, 4999950000.0, 100000};

// made = []; for (var i = 0; i < 100000; i++) made.push({i: i, s: 'x'});
// The object's members are pushed last first, each value before its name.
const char* const kProgram = R"(.code make
 call.i @@NewArray@@ 0
 pop.v.v global.made
 push.d 0
 conv.d.v
 pop.v.v local.i
again:
 push.v local.i
 push.d 100000
 conv.d.v
 set.v.v js_lt
 bf done
 push.s "x"
 conv.s.v
 push.s "s"
 conv.s.v
 push.v local.i
 push.s "i"
 conv.s.v
 call.i @@NewObject@@ 4
 push.v global.made
 push.v global.made
 push.v member.push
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
.code made
 push.v global.made
 ret.v
.code drop
 push.d 0
 conv.d.v
 pop.v.v global.made
 push.i 0
 conv.i.v
 ret.v
)";

const char* const kScript = "var made;"
                            "function make() { made = []; for (var i = 0; i < 100000; i++) made.push({i: i, s: 'x'}); }"
                            "function drop() { made = 0; }";

// Bytes of the C heap in use (small blocks and mapped ones).
double HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

// --- The runtime's side -----------------------------------------------------

double RuntimeNumber(KWObjectBase* object, const char* name)
{
    RValue v;
    ValueMakeUndefined(v);
    JS_Object_Get(object, v, name);
    const double number = ValueIsNumber(v) ? v.val : -1;
    ValueFree(v);
    return number;
}

Checksum RuntimeChecksum(AssembledProgram& program)
{
    Checksum sum;
    RValue made;
    ValueMakeUndefined(made);
    program.Run("made", &made);
    KWObjectBase* holder = JS_IsObject(made) ? JS_ElementHolder(made.pObj) : nullptr;
    for (int32_t k = 0; holder != nullptr && k < holder->m_slotCount; ++k) {
        const RValue* element = holder->GetSlot(k);
        if (!JS_IsObject(*element)) continue;
        ++sum.count;
        sum.sumOfI += RuntimeNumber(element->pObj, "i");
        RValue s;
        ValueMakeUndefined(s);
        JS_Object_Get(element->pObj, s, "s");
        if (ValueKind(s) == VALUE_STRING && std::strcmp(ValueStringText(s), "x") == 0) ++sum.xs;
        ValueFree(s);
    }
    ValueFree(made);
    return sum;
}

// --- Duktape's side ---------------------------------------------------------

void DukCall(duk_context* ctx, const char* function)
{
    duk_get_global_string(ctx, function);
    if (duk_pcall(ctx, 0) != 0) std::printf("duktape: %s\n", duk_safe_to_string(ctx, -1));
    duk_pop(ctx);
}

Checksum DukChecksum(duk_context* ctx)
{
    Checksum sum;
    duk_get_global_string(ctx, "made");
    const auto length = static_cast<duk_uarridx_t>(duk_is_array(ctx, -1) ? duk_get_length(ctx, -1) : 0);
    for (duk_uarridx_t k = 0; k < length; ++k) {
        duk_get_prop_index(ctx, -1, k);
        if (duk_is_object(ctx, -1)) {
            ++sum.count;
            duk_get_prop_string(ctx, -1, "i");
            sum.sumOfI += duk_is_number(ctx, -1) ? duk_get_number(ctx, -1) : -1;
            duk_pop(ctx);
            duk_get_prop_string(ctx, -1, "s");
            if (duk_is_string(ctx, -1) && std::strcmp(duk_get_string(ctx, -1), "x") == 0) ++sum.xs;
            duk_pop(ctx);
        }
        duk_pop(ctx);
    }
    duk_pop(ctx);
    return sum;
}

// --- Both sides -------------------------------------------------------------

// One side's making, pass and drop, each timed apart; the checksums in
// between are not.
struct Side {
    const char* name;
    std::function<void()> make;
    std::function<void()> pass;
    std::function<void()> drop;
    std::function<Checksum()> checksum;
    std::function<double()> liveObjects; // what a pass must leave
};

struct Times {
    double makeAndDrop = 0;
    double pass = 0;
};

bool g_workDiffered = false;

void CheckWork(const Side& side, const char* when)
{
    const Checksum sum = side.checksum();
    if (sum == kExpected) return;
    std::printf("%s %s: count %.0f, sum of i %.0f, s 'x' %.0f (expected %.0f, %.0f, %.0f)\n", side.name, when, sum.count,
                sum.sumOfI, sum.xs, kExpected.count, kExpected.sumOfI, kExpected.xs);
    g_workDiffered = true;
}

Times Cycle(const Side& side)
{
    Times t;
    t.makeAndDrop = ThreadSeconds(side.make);
    CheckWork(side, "after making");
    const double live = side.liveObjects();
    t.pass = ThreadSeconds(side.pass);
    CheckWork(side, "after the pass");
    if (side.liveObjects() != live) {
        std::printf("%s: the pass changed the live objects from %.0f to %.0f\n", side.name, live, side.liveObjects());
        g_workDiffered = true;
    }
    t.makeAndDrop += ThreadSeconds(side.drop);
    return t;
}

// Bytes the first making grows the heap by, per object; the objects are
// dropped again.
double BytesPerKeptObject(const Side& side)
{
    const double before = HeapInUse();
    side.make();
    const double bytes = (HeapInUse() - before) / kObjects;
    CheckWork(side, "after the first making");
    side.drop();
    return bytes;
}

void PrintRow(const char* row, std::vector<double> ratios, std::vector<double> ours, std::vector<double> theirs)
{
    for (std::vector<double>* v : {&ratios, &ours, &theirs}) std::sort(v->begin(), v->end());
    const size_t middle = ratios.size() / 2;
    std::printf("%-44s runtime/duktape  min %.2f  median %.2f  max %.2f   (median %.2f ms / %.2f ms)\n", row,
                ratios.front(), ratios[middle], ratios.back(), ours[middle] * 1000, theirs[middle] * 1000);
}

} // namespace

int main(int argc, char** argv)
{
    AssembledProgram program(kProgram, {});
    if (!program.Ready()) return 1;
    duk_context* ctx = duk_create_heap_default();
    if (duk_peval_string(ctx, kScript) != 0) {
        std::printf("duktape: %s\n", duk_safe_to_string(ctx, -1));
        return 1;
    }
    duk_pop(ctx);

    const Side runtime{"runtime", [&] { program.Run("make"); }, [] { GC_MarkAndSweep(); },
                       [&] {
                           program.Run("drop");
                           GC_MarkAndSweep(); // the end of the step
                       },
                       [&] { return RuntimeChecksum(program); }, [] { return static_cast<double>(g_scriptObjectRegistry.count); }};
    const Side duktape{"duktape", [&] { DukCall(ctx, "make"); }, [&] { duk_gc(ctx, 0); }, [&] { DukCall(ctx, "drop"); },
                       [&] { return DukChecksum(ctx); },
                       [&] {
                           duk_get_global_string(ctx, "made");
                           const double length = static_cast<double>(duk_get_length(ctx, -1));
                           duk_pop(ctx);
                           return length;
                       }};

    // What the set-up left unreachable goes now, so that the live objects a
    // pass must leave are the made ones from the first cycle on.
    GC_MarkAndSweep();
    if (argc > 1 && std::strcmp(argv[1], "--runtime-only") == 0) {
        for (int cycle = 0; cycle < kPairs; ++cycle) Cycle(runtime);
        duk_destroy_heap(ctx);
        return g_workDiffered ? 1 : 0;
    }
    const double ourBytes = BytesPerKeptObject(runtime);
    const double theirBytes = BytesPerKeptObject(duktape);
    Cycle(runtime);
    Cycle(duktape);
    std::vector<double> makeRatios, passRatios, ourMakes, theirMakes, ourPasses, theirPasses;
    for (int pair = 0; pair < kPairs; ++pair) {
        const bool runtimeFirst = pair % 2 == 0;
        Times ours, theirs;
        if (runtimeFirst) ours = Cycle(runtime);
        theirs = Cycle(duktape);
        if (!runtimeFirst) ours = Cycle(runtime);
        makeRatios.push_back(ours.makeAndDrop / theirs.makeAndDrop);
        passRatios.push_back(ours.pass / theirs.pass);
        ourMakes.push_back(ours.makeAndDrop);
        theirMakes.push_back(theirs.makeAndDrop);
        ourPasses.push_back(ours.pass);
        theirPasses.push_back(theirs.pass);
    }
    PrintRow("make 100,000 {i, s} in an array, drop them", makeRatios, ourMakes, theirMakes);
    PrintRow("a pass with the 100,000 objects live", passRatios, ourPasses, theirPasses);
    std::printf("%-44s runtime/duktape  %.2f   (%.0f bytes / %.0f bytes)\n", "memory a kept object costs",
                ourBytes / theirBytes, ourBytes, theirBytes);
    std::printf("work %s\n", g_workDiffered ? "DIFFERED between the sides" : "the same on both sides (counts and sums checked)");
    duk_destroy_heap(ctx);
    return g_workDiffered ? 1 : 0;
}
