// The everyday built-ins as compiled game code calls them: by table index
// through CallBuiltin, with an array of argument pointers built the way the
// compiled code builds it. Each benchmark makes 1,000,000 calls after a
// warm-up and reports nanoseconds per call; bench/compare_lua_builtins.sh
// runs the same calls in Lua 5.4 beside it.
#include "Code/Code_Compiled.h"
#include "Code/Code_Function.h"
#include "Function/Function_Math.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>

namespace {

constexpr int kCalls = 1000000;
constexpr int kWarmUp = 100000;

int BuiltinIndex(const char* name)
{
    if (Builtin_Count() == 0) InitMathFunctions();
    int id = -1;
    if (!Builtin_Find(name, &id)) std::fprintf(stderr, "no built-in %s\n", name);
    return id;
}

// Runs `calls` calls of the built-in; `setArguments` fills the argument
// values for call i as compiled code would before each call.
template <int ArgCount, class SetArguments>
void CallMany(int index, int calls, RValue (&values)[ArgCount], SetArguments setArguments)
{
    RValue* pointers[ArgCount];
    for (int a = 0; a < ArgCount; ++a) pointers[a] = &values[a];
    RValue result;
    ValueMakeUndefined(result);
    for (int i = 0; i < calls; ++i) {
        setArguments(i, values);
        CallBuiltin(nullptr, nullptr, &result, ArgCount, index, pointers);
        benchmark::DoNotOptimize(result);
    }
    ValueFree(result);
}

template <int ArgCount, class SetArguments>
void Run(benchmark::State& state, const char* name, RValue (&values)[ArgCount], SetArguments setArguments)
{
    const int index = BuiltinIndex(name);
    CallMany(index, kWarmUp, values, setArguments);
    // Processor time, as Lua's os.clock measures its side.
    double nanoseconds = 0;
    for (auto _ : state) {
        const std::clock_t start = std::clock();
        CallMany(index, kCalls, values, setArguments);
        nanoseconds += static_cast<double>(std::clock() - start) * 1e9 / CLOCKS_PER_SEC;
    }
    state.counters["ns_per_call"] = nanoseconds / (static_cast<double>(kCalls) * static_cast<double>(state.iterations()));
}

void BM_Sin(benchmark::State& state)
{
    RValue values[1];
    ValueMakeReal(values[0], 0);
    Run(state, "sin", values, [](int i, RValue (&v)[1]) { v[0].val = i * 0.001; });
}

void BM_IRandom(benchmark::State& state)
{
    RValue values[1];
    ValueMakeReal(values[0], 100);
    Run(state, "irandom", values, [](int, RValue (&)[1]) {});
}

void BM_StringCopy(benchmark::State& state)
{
    RValue values[3];
    ValueMakeString(values[0], "DEEP DRILL SQUAD");
    ValueMakeReal(values[1], 3);
    ValueMakeReal(values[2], 5);
    Run(state, "string_copy", values, [](int i, RValue (&v)[3]) { v[1].val = 1 + (i & 7); });
    ValueFree(values[0]);
}

void BM_PointDirection(benchmark::State& state)
{
    RValue values[4];
    for (RValue& v : values) ValueMakeReal(v, 0);
    Run(state, "point_direction", values, [](int i, RValue (&v)[4]) {
        v[2].val = (i & 255) - 128;
        v[3].val = ((i >> 8) & 255) - 128;
    });
}

} // namespace

// One timed batch of a million calls each; the seconds are per batch.
BENCHMARK(BM_Sin)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_IRandom)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StringCopy)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PointDirection)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
