// Array.prototype.sort's default order (values compared as texts) through
// the runtime's JS_SortValues, beside the quicksort it replaced (kept below
// as the baseline: the middle value as pivot, one partition pass, quadratic
// when the keys are equal), on 5,000, 20,000 and 200,000 equal values and as
// many random whole numbers below 1,000,000. Each side sorts its own copy of
// the same values; the sides alternate, the first side swapping from pair to
// pair, and both results must hold the same values in the same order. The
// report gives min / median / max of the paired ratios baseline time /
// merge-sort time (above 1: the merge sort is faster). The baseline's
// 200,000 equal values (about an hour) run only with ArraySort_bench --all.
#include "Base/Error.h"
#include "Code/Code_Object.h"
#include "Javascript/JS_CoreMethods.h"
#include "Javascript/JS_Environment.h"
#include "Javascript/JS_Object.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kPairs = 4;

int BaselineQuicksort(RValue* values, int32_t low, int32_t high, void* context, JSSortComparator comparator)
{
    while (low < high) {
        std::swap(values[low], values[low + (high - low) / 2]);
        int32_t split = low;
        for (int32_t i = low + 1; i <= high; ++i) {
            const int order = comparator(context, values[i], values[low]);
            if (order == JS_SORT_NOT_CONVERTIBLE || order == JS_SORT_UNWINDING) return order;
            if (order < 0) std::swap(values[++split], values[i]);
        }
        std::swap(values[low], values[split]);
        if (split - low < high - split) {
            if (const int code = BaselineQuicksort(values, low, split - 1, context, comparator)) return code;
            low = split + 1;
        } else {
            if (const int code = BaselineQuicksort(values, split + 1, high, context, comparator)) return code;
            high = split - 1;
        }
    }
    return 0;
}

using Sorter = int (*)(RValue*, int32_t, int32_t, void*, JSSortComparator);

std::vector<double> Values(bool equal, int count)
{
    std::mt19937_64 generator(42);
    std::uniform_real_distribution<double> spread(0, 1e6);
    std::vector<double> out(static_cast<size_t>(count));
    for (double& v : out) v = equal ? 42 : std::floor(spread(generator));
    return out;
}

// Sorts a copy of the values; the seconds taken, the sorted values in `out`.
double TimedSort(Sorter sort, const std::vector<double>& values, std::vector<double>& out)
{
    std::vector<RValue> slots(values.size());
    for (size_t i = 0; i < values.size(); ++i) ValueMakeReal(slots[i], values[i]);
    const auto start = std::chrono::steady_clock::now();
    const int code = sort(slots.data(), 0, static_cast<int32_t>(slots.size()) - 1, nullptr, JS_SortCompareDefault);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (code != 0) std::fprintf(stderr, "sort failed with %d\n", code);
    out.resize(slots.size());
    for (size_t i = 0; i < slots.size(); ++i) out[i] = slots[i].val;
    return seconds;
}

void Report(bool equal, int count, bool withBaseline)
{
    const std::vector<double> values = Values(equal, count);
    const std::string name = std::to_string(count) + (equal ? " equal values" : " random values");
    std::vector<double> sortedBaseline, sortedMerge;
    if (!withBaseline) {
        std::vector<double> times;
        for (int pair = 0; pair < kPairs; ++pair) times.push_back(TimedSort(JS_SortValues, values, sortedMerge));
        std::sort(times.begin(), times.end());
        std::printf("%-24s merge sort %.4f s (min of %d); baseline not run (quadratic: --all)\n", name.c_str(), times[0], kPairs);
        return;
    }
    std::vector<double> ratios;
    double baselineTotal = 0, mergeTotal = 0;
    for (int pair = 0; pair < kPairs; ++pair) {
        double baseline = 0, merge = 0;
        if (pair % 2 == 0) {
            baseline = TimedSort(BaselineQuicksort, values, sortedBaseline);
            merge = TimedSort(JS_SortValues, values, sortedMerge);
        } else {
            merge = TimedSort(JS_SortValues, values, sortedMerge);
            baseline = TimedSort(BaselineQuicksort, values, sortedBaseline);
        }
        if (sortedBaseline != sortedMerge) {
            std::printf("%s: the two sorts disagree\n", name.c_str());
            return;
        }
        ratios.push_back(baseline / merge);
        baselineTotal += baseline;
        mergeTotal += merge;
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("%-24s baseline %.4f s, merge sort %.4f s (means); ratio min %.2f median %.2f max %.2f\n", name.c_str(),
                baselineTotal / kPairs, mergeTotal / kPairs, ratios.front(), (ratios[kPairs / 2 - 1] + ratios[kPairs / 2]) / 2,
                ratios.back());
}

} // namespace

int main(int argc, char** argv)
{
    const bool all = argc > 1 && std::strcmp(argv[1], "--all") == 0;
    ScriptObjectRegistry_Init();
    Error_Init();
    g_globalObject = KWObjectBase_Alloc(2, VALUE_UNSET, false);
    JS_SetupGlobalEnvironment();
    for (const int count : {5000, 20000, 200000})
        for (const bool equal : {true, false}) Report(equal, count, all || !(equal && count > 20000));
    return 0;
}
