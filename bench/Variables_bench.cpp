// Speed of the paths compiled code takes every step: instance slots (sparse
// and dense), variable access by id and by target, named-value lists, object
// recycling, the built-in bridge and constant lookup.
#include "Code/Code_Compiled.h"
#include "Code/Code_Constant.h"
#include "Code/Code_Function.h"
#include "Code/Code_Object.h"
#include "Code/Code_Variable.h"
#include "Code/Code_VariableList.h"

#include <benchmark/benchmark.h>

namespace {

// The slot count also bounds the cursor in the three slot-walking benchmarks, which go from slot 0
// to 132 and wrap, so that successive reads don't keep hitting one slot.
constexpr int SLOTS = 133;

void BM_SlotAtSparse(benchmark::State& state)
{
    KWObjectBase* o = KWObjectBase_Alloc(SLOTS, VALUE_UNSET, false);
    // Filled before the timing starts, so every timed read finds a real.
    for (int i = 0; i < SLOTS; ++i) ValueMakeReal(*o->SlotAt(i), i);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(o->SlotAt(i)->val);
        // 133 is not a power of two, so the wrap is a compare: after slot 132, i becomes 133 and
        // goes back to 0.
        if (++i == SLOTS) i = 0;
    }
    KWObjectBase_Free(o);
}
BENCHMARK(BM_SlotAtSparse);

void BM_SlotAtDense(benchmark::State& state)
{
    KWObjectBase* o = KWObjectBase_Alloc(SLOTS, VALUE_REAL, true);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(o->SlotAt(i)->val);
        if (++i == SLOTS) i = 0;
    }
    KWObjectBase_Free(o);
}
BENCHMARK(BM_SlotAtDense);

void BM_VariableGetByIndex(benchmark::State& state)
{
    KWObjectBase* o = KWObjectBase_Alloc(SLOTS, VALUE_REAL, false);
    RValue out;
    ValueMakeUndefined(out);
    int i = 0;
    for (auto _ : state) {
        Variable_GetByIndex(o, VARIABLE_ID_SLOT_BASE + i, ARRAY_INDEX_NONE, &out);
        benchmark::DoNotOptimize(out.val);
        if (++i == SLOTS) i = 0;
    }
    KWObjectBase_Free(o);
}
BENCHMARK(BM_VariableGetByIndex);

KWObjectBase* g_only = nullptr;
// Ignores the object index and visits g_only once for the Object list and nothing for other lists,
// so the timing covers a walk over one instance.
void WalkOne(InstanceWalkList list, int32_t, InstanceVisitor visit, void* context)
{
    if (list == InstanceWalkList::Object) visit(g_only, context);
}

void BM_VariableGetFromTarget(benchmark::State& state)
{
    g_only = KWObjectBase_Alloc(SLOTS, VALUE_REAL, false);
    g_instanceWalks = {};
    g_instanceWalks.forEach = WalkOne;
    RValue out;
    ValueMakeUndefined(out);
    for (auto _ : state) {
        Variable_GetFromTarget(0, 7, ARRAY_INDEX_NONE, &out);
        benchmark::DoNotOptimize(out.val);
    }
    // The walk is removed before the object is freed, so no later lookup can reach g_only through
    // it.
    g_instanceWalks = {};
    KWObjectBase_Free(g_only);
}
BENCHMARK(BM_VariableGetFromTarget);

void BM_VariableListGetSet(benchmark::State& state)
{
    CVariableList list;
    RValue v, out;
    ValueMakeReal(v, 1.0);
    ValueMakeUndefined(out);
    // Storing all 256 ids first means the timed Set replaces an existing value and the list does
    // not grow during the run.
    for (int i = 0; i < 256; ++i) list.Set(VARIABLE_ID_SLOT_BASE + i, ARRAY_INDEX_NONE, v);
    int i = 0;
    for (auto _ : state) {
        list.Set(VARIABLE_ID_SLOT_BASE + i, ARRAY_INDEX_NONE, v);
        list.Get(VARIABLE_ID_SLOT_BASE + i, ARRAY_INDEX_NONE, &out);
        benchmark::DoNotOptimize(out.val);
        // The mask works because 256 is a power of two: 255 + 1 = 256, and 256 & 255 = 0.
        i = (i + 1) & 255;
    }
}
BENCHMARK(BM_VariableListGetSet);

void BM_ObjectAllocFree(benchmark::State& state)
{
    for (auto _ : state) {
        KWObjectBase* o = KWObjectBase_Alloc(8, VALUE_UNSET, false);
        ValueMakeReal(*o->SlotAt(3), 1.0);
        KWObjectBase_Free(o);
    }
    // Freed objects can stay on a free list for reuse, so it is emptied once the timing is over.
    KWObjectBase_PurgeFreeList();
}
BENCHMARK(BM_ObjectAllocFree);

// Reads val directly with no kind check or conversion, so both arguments must be reals.
void Sum(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ValueMakeReal(result, args[0].val + args[1].val);
}

void BM_CallBuiltin(benchmark::State& state)
{
    // Emptying the table first gives bench_sum index 0, the index the timed call passes.
    Builtin_FreeAll();
    Builtin_Register("bench_sum", Sum, 2, false);
    RValue a, b, result;
    ValueMakeReal(a, 1.0);
    ValueMakeReal(b, 2.0);
    ValueMakeUndefined(result);
    // The caller passes an array of pointers while Sum indexes consecutive values, so the timing
    // includes the bridge's work between the two forms.
    RValue* args[] = {&a, &b};
    for (auto _ : state) benchmark::DoNotOptimize(CallBuiltin(nullptr, nullptr, &result, 2, 0, args)->val);
    Builtin_FreeAll();
}
BENCHMARK(BM_CallBuiltin);

void BM_ConstantFind(benchmark::State& state)
{
    Constants_Init();
    const char* names[] = {"c_red", "VK_ESCAPE", "ev_step", "timezone_utc"};
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Constant_Find(names[i]));
        // The mask 3 fits exactly four names; a list of another length needs a different wrap.
        i = (i + 1) & 3;
    }
    Constant_FreeAll();
}
BENCHMARK(BM_ConstantFind);

} // namespace

BENCHMARK_MAIN();
