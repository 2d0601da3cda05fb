// The everyday built-ins as compiled game code calls them: by table index
// through CallBuiltin, with an array of argument pointers built the way the
// compiled code builds it. Each benchmark makes 1,000,000 calls after a
// warm-up and reports nanoseconds per call; bench/compare_lua_builtins.sh
// runs the same calls in Lua 5.4 beside it, against the same calls made by
// assembled bytecode loops on the interpreter (BM_BytecodeCalls), since the
// Lua side is interpreted too.
#include "BytecodeBench.h"
#include "Runner/Runner_ProgramTables.h"

#include "Code/Code_Compiled.h"
#include "Code/Code_Function.h"
#include "Function/Function_Math.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <string>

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

// The bytecode loops: `<name>_loop (n)` makes n calls of the built-in with
// the arguments each of the loops above passes for call i (pushed last
// argument first) and drops the results; it gives back n.
std::string LoopText(const std::string& name, int argumentCount, const std::string& pushArguments)
{
    return ".code " + name + "_loop args=1 locals=1\n    push.d 0\n    conv.d.v\n    pop.v.v local.i\n" + name +
           "_again:\n" + pushArguments + "    call.i " + name + " " + std::to_string(argumentCount) +
           "\n    popz.v\n    push.l.v local.i\n    push.d 1\n    add.d.v\n    pop.v.v local.i\n"
           "    push.l.v local.i\n    push.b.v self.argument0\n    set.v.v lt\n    bt " + name +
           "_again\n    push.l.v local.i\n    ret.v\n";
}

// i & mask, shifted right first, less `less`, as a value.
std::string BitsOfI(int shift, int mask, int less)
{
    std::string text = "    push.l.v local.i\n    conv.v.i\n";
    if (shift > 0) text += "    push.i " + std::to_string(shift) + "\n    shr.i.i\n";
    text += "    push.i " + std::to_string(mask) + "\n    and.i.i\n";
    if (less != 0) text += "    push.i " + std::to_string(less) + "\n    sub.i.i\n";
    return text + "    conv.i.v\n";
}

std::string CallLoopsText()
{
    const std::string zero = "    push.d 0\n    conv.d.v\n";
    return ".builtin argument0\n" +
           LoopText("sin", 1, "    push.l.v local.i\n    push.d 0.001\n    mul.d.v\n") +
           LoopText("irandom", 1, "    push.d 100\n    conv.d.v\n") +
           LoopText("string_copy", 3,
                    "    push.d 5\n    conv.d.v\n" + BitsOfI(0, 7, -1) +
                        "    push.s \"DEEP DRILL SQUAD\"\n    conv.s.v\n") +
           LoopText("point_direction", 4, BitsOfI(8, 255, 128) + BitsOfI(0, 255, 128) + zero + zero);
}

void BM_BytecodeCalls(benchmark::State& state, const char* name)
{
    ProgramTablesScope tables;
    const BytecodeBench::Program program(CallLoopsText());
    if (!program.Error().empty()) {
        state.SkipWithError(program.Error().c_str());
        return;
    }
    const std::string entry = std::string(name) + "_loop";
    if (program.Run(entry.c_str(), {double(kWarmUp)}) != kWarmUp) {
        state.SkipWithError("the loop did not count to its end");
        return;
    }
    double nanoseconds = 0;
    for (auto _ : state) {
        const std::clock_t start = std::clock();
        program.Run(entry.c_str(), {double(kCalls)});
        nanoseconds += static_cast<double>(std::clock() - start) * 1e9 / CLOCKS_PER_SEC;
    }
    state.counters["bytecode_ns_per_call"] =
        nanoseconds / (static_cast<double>(kCalls) * static_cast<double>(state.iterations()));
}

} // namespace

// One timed batch of a million calls each; the seconds are per batch.
BENCHMARK(BM_Sin)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_IRandom)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StringCopy)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PointDirection)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_BytecodeCalls, sin, "sin")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_BytecodeCalls, irandom, "irandom")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_BytecodeCalls, string_copy, "string_copy")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_BytecodeCalls, point_direction, "point_direction")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

BENCHMARK_MAIN();
