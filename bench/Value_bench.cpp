// Cost of the value operations compiled code calls most: addition,
// assignment and comparison, on reals and on strings. The "new/op" counter
// counts heap allocations through operator new per operation (string records);
// real operations must show none.
#include "Code/RValue.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

size_t s_news = 0;

struct Values {
    RValue a, b, result;
    Values(bool strings)
    {
        if (strings) {
            ValueMakeString(a, "score: ");
            ValueMakeString(b, "12345");
        } else {
            ValueMakeReal(a, 1.5);
            ValueMakeReal(b, 2.25);
        }
        ValueMakeUndefined(result);
    }
    ~Values()
    {
        ValueFree(a);
        ValueFree(b);
        ValueFree(result);
    }
};

void Report(benchmark::State& state, size_t newsBefore)
{
    state.counters["new/op"] =
        benchmark::Counter(static_cast<double>(s_news - newsBefore), benchmark::Counter::kAvgIterations);
}

void BM_Add(benchmark::State& state)
{
    Values v(state.range(0) != 0);
    const size_t before = s_news;
    for (auto _ : state) {
        ValueAdd(v.result, v.a, v.b);
        benchmark::DoNotOptimize(v.result);
    }
    Report(state, before);
}

void BM_Assign(benchmark::State& state)
{
    Values v(state.range(0) != 0);
    const size_t before = s_news;
    for (auto _ : state) {
        ValueAssign(v.result, v.a);
        ValueAssign(v.result, v.b);
        benchmark::DoNotOptimize(v.result);
    }
    Report(state, before);
}

// Compiled code compares a number with its epsilon and texts by their bytes.
bool Equal(RValue& a, RValue& b)
{
    if (ValueKind(a) == VALUE_STRING && ValueKind(b) == VALUE_STRING) {
        const char* x = ValueStringText(a);
        const char* y = ValueStringText(b);
        return x == y || (x && y && std::strcmp(x, y) == 0);
    }
    return std::fabs(ValueToReal(a) - ValueToReal(b)) <= 1e-10;
}

void BM_Compare(benchmark::State& state)
{
    Values v(state.range(0) != 0);
    const size_t before = s_news;
    for (auto _ : state) benchmark::DoNotOptimize(Equal(v.a, v.b));
    Report(state, before);
}

BENCHMARK(BM_Add)->ArgName("string")->Arg(0)->Arg(1);
BENCHMARK(BM_Assign)->ArgName("string")->Arg(0)->Arg(1);
BENCHMARK(BM_Compare)->ArgName("string")->Arg(0)->Arg(1);

} // namespace

// Counting replacements of the global allocation functions.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size)
{
    ++s_news;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

BENCHMARK_MAIN();
