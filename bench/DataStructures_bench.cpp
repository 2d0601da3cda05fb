// ds_map set + get and ds_list add + get of a million entries, beside
// std::unordered_map and std::vector doing the same work in the same run.
// Each structure is filled and then read back once per iteration. Then the
// deletions of a particle system's lists (8,000 items): the oldest trimmed
// after every append, and a pass that deletes the items that died along the
// list; beside a std::vector of 16-byte items erasing the same ones, which
// moves every later item at each deletion.
#include "Function/Function_Data_Structures.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <malloc.h>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kEntries = 1000000;

// Keys spread like the game's cell keys: integers, not consecutive.
double KeyOf(int i) { return static_cast<double>(i) * 7.0 + 3.0; }

void BM_DsMap_SetGet(benchmark::State& state)
{
    for (auto _ : state) {
        CDS_Map map;
        RValue key, value;
        for (int i = 0; i < kEntries; ++i) {
            ValueMakeReal(key, KeyOf(i));
            ValueMakeReal(value, i);
            map.Set(key, value);
        }
        double sum = 0;
        for (int i = 0; i < kEntries; ++i) {
            ValueMakeReal(key, KeyOf(i));
            sum += map.Find(key)->value.val;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_DsMap_SetGet)->Unit(benchmark::kMillisecond);

// The same through the built-in table, as a script calls them.
void BM_DsMap_SetGet_Builtins(benchmark::State& state)
{
    Builtin_FreeAll();
    DS_RegisterBuiltins();
    int create, set, find, destroy;
    Builtin_Find("ds_map_create", &create);
    Builtin_Find("ds_map_set", &set);
    Builtin_Find("ds_map_find_value", &find);
    Builtin_Find("ds_map_destroy", &destroy);
    for (auto _ : state) {
        RValue result, args[3];
        Builtin_Call(create, result, nullptr, nullptr, 0, args);
        ValueMakeReal(args[0], result.val);
        for (int i = 0; i < kEntries; ++i) {
            ValueMakeReal(args[1], KeyOf(i));
            ValueMakeReal(args[2], i);
            Builtin_Call(set, result, nullptr, nullptr, 3, args);
        }
        double sum = 0;
        for (int i = 0; i < kEntries; ++i) {
            ValueMakeReal(args[1], KeyOf(i));
            Builtin_Call(find, result, nullptr, nullptr, 2, args);
            sum += result.val;
        }
        benchmark::DoNotOptimize(sum);
        Builtin_Call(destroy, result, nullptr, nullptr, 1, args);
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_DsMap_SetGet_Builtins)->Unit(benchmark::kMillisecond);

void BM_StdUnorderedMap_SetGet(benchmark::State& state)
{
    for (auto _ : state) {
        std::unordered_map<double, double> map;
        for (int i = 0; i < kEntries; ++i) map[KeyOf(i)] = i;
        double sum = 0;
        for (int i = 0; i < kEntries; ++i) sum += map.find(KeyOf(i))->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_StdUnorderedMap_SetGet)->Unit(benchmark::kMillisecond);

// The values added to the lists, as scripts hold them: already in memory.
const std::vector<RValue>& ListSource()
{
    static const std::vector<RValue> source = [] {
        std::vector<RValue> v(kEntries);
        for (int i = 0; i < kEntries; ++i) ValueMakeReal(v[static_cast<size_t>(i)], i);
        return v;
    }();
    return source;
}

void BM_DsList_AddGet(benchmark::State& state)
{
    const std::vector<RValue>& source = ListSource();
    for (auto _ : state) {
        CDS_List list;
        for (int i = 0; i < kEntries; ++i) list.Add(source[static_cast<size_t>(i)]);
        double sum = 0;
        for (int i = 0; i < kEntries; ++i) sum += list.GetItem(i)->val;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_DsList_AddGet)->Unit(benchmark::kMillisecond);

void BM_DsList_AddGet_Builtins(benchmark::State& state)
{
    Builtin_FreeAll();
    DS_RegisterBuiltins();
    int create, add, find, destroy;
    Builtin_Find("ds_list_create", &create);
    Builtin_Find("ds_list_add", &add);
    Builtin_Find("ds_list_find_value", &find);
    Builtin_Find("ds_list_destroy", &destroy);
    for (auto _ : state) {
        RValue result, args[2];
        Builtin_Call(create, result, nullptr, nullptr, 0, args);
        ValueMakeReal(args[0], result.val);
        for (int i = 0; i < kEntries; ++i) {
            ValueMakeReal(args[1], i);
            Builtin_Call(add, result, nullptr, nullptr, 2, args);
        }
        double sum = 0;
        for (int i = 0; i < kEntries; ++i) {
            ValueMakeReal(args[1], i);
            Builtin_Call(find, result, nullptr, nullptr, 2, args);
            sum += result.val;
        }
        benchmark::DoNotOptimize(sum);
        Builtin_Call(destroy, result, nullptr, nullptr, 1, args);
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_DsList_AddGet_Builtins)->Unit(benchmark::kMillisecond);

void BM_StdVector_AddGet(benchmark::State& state)
{
    std::vector<double> source(kEntries);
    for (int i = 0; i < kEntries; ++i) source[static_cast<size_t>(i)] = i;
    for (auto _ : state) {
        std::vector<double> list;
        for (int i = 0; i < kEntries; ++i) list.push_back(source[static_cast<size_t>(i)]);
        double sum = 0;
        for (int i = 0; i < kEntries; ++i) sum += list[static_cast<size_t>(i)];
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_StdVector_AddGet)->Unit(benchmark::kMillisecond);

// The same with an element as wide as a script value (16 bytes).
struct Wide {
    double value;
    uint32_t flags;
    uint32_t kind;
};

void BM_StdVector16_AddGet(benchmark::State& state)
{
    std::vector<Wide> source(kEntries);
    for (int i = 0; i < kEntries; ++i) source[static_cast<size_t>(i)] = Wide {static_cast<double>(i), 0, 0};
    for (auto _ : state) {
        std::vector<Wide> list;
        for (int i = 0; i < kEntries; ++i) list.push_back(source[static_cast<size_t>(i)]);
        double sum = 0;
        for (int i = 0; i < kEntries; ++i) sum += list[static_cast<size_t>(i)].value;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_StdVector16_AddGet)->Unit(benchmark::kMillisecond);

constexpr int kParticles = 8000;

// Every append followed by a deletion of the oldest item, as a particle limit trims.
template <class Append, class DeleteFirst>
void TrimOldest(benchmark::State& state, Append append, DeleteFirst deleteFirst)
{
    for (auto _ : state)
        for (int i = 0; i < kParticles; ++i) {
            append(i);
            deleteFirst();
        }
    state.SetItemsProcessed(state.iterations() * kParticles);
}

// One pass deleting every 16th item along the list (the dead particles),
// then the list filled up again at its end.
template <class Size, class Delete, class Append>
void SweepDead(benchmark::State& state, Size size, Delete erase, Append append)
{
    for (auto _ : state) {
        int dead = 0;
        for (int j = 0; j < size(); ++j)
            if ((j + dead) % 16 == 0) {
                erase(j--);
                ++dead;
            }
        for (int i = 0; i < dead; ++i) append(i);
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}

void BM_DsList_TrimOldest(benchmark::State& state)
{
    CDS_List list;
    const std::vector<RValue>& source = ListSource();
    for (int i = 0; i < kParticles; ++i) list.Add(source[size_t(i)]);
    TrimOldest(state, [&](int i) { list.Add(source[size_t(i)]); }, [&] { list.Delete(0); });
}
BENCHMARK(BM_DsList_TrimOldest)->Unit(benchmark::kMicrosecond);

void BM_StdVector16_TrimOldest(benchmark::State& state)
{
    std::vector<Wide> list(kParticles);
    TrimOldest(state, [&](int i) { list.push_back(Wide {double(i), 0, 0}); }, [&] { list.erase(list.begin()); });
}
BENCHMARK(BM_StdVector16_TrimOldest)->Unit(benchmark::kMicrosecond);

void BM_DsList_SweepDead(benchmark::State& state)
{
    CDS_List list;
    const std::vector<RValue>& source = ListSource();
    for (int i = 0; i < kParticles; ++i) list.Add(source[size_t(i)]);
    SweepDead(state, [&] { return list.Size(); }, [&](int j) { list.Delete(j); },
              [&](int i) { list.Add(source[size_t(i)]); });
}
BENCHMARK(BM_DsList_SweepDead)->Unit(benchmark::kMicrosecond);

void BM_StdVector16_SweepDead(benchmark::State& state)
{
    std::vector<Wide> list(kParticles);
    SweepDead(state, [&] { return int(list.size()); }, [&](int j) { list.erase(list.begin() + j); },
              [&](int i) { list.push_back(Wide {double(i), 0, 0}); });
}
BENCHMARK(BM_StdVector16_SweepDead)->Unit(benchmark::kMicrosecond);

} // namespace

// Large blocks are kept on the heap and not handed back to the system, so that
// every container finds the allocator in the same state whichever ran before.
int main(int argc, char** argv)
{
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
