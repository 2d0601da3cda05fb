// Small-block throughput of the memory manager against the C library's
// malloc/free, on one thread and on four.
#include "Platform/MemoryManager.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

constexpr int kBatch = 64;

// Sizes spread over the five pool classes.
size_t SizeAt(int i) { return size_t(8 + (i * 37) % 121); }

struct EngineHeap {
    static void* Alloc(size_t size) { return MemoryManager::Alloc(size, "bench/MemoryManager", __LINE__, false); }
    static void Free(void* block) { MemoryManager::Free(block); }
};

struct CHeap {
    static void* Alloc(size_t size) { return std::malloc(size); }
    static void Free(void* block) { std::free(block); }
};

// Allocates a batch of small blocks, touches them, and frees them in a mixed
// order, as an engine frame's temporaries would be.
template <class Heap>
void BM_SmallBlocks(benchmark::State& state)
{
    void* blocks[kBatch];
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            blocks[i] = Heap::Alloc(SizeAt(i));
            *static_cast<char*>(blocks[i]) = char(i);
        }
        benchmark::DoNotOptimize(blocks);
        for (int i = 0; i < kBatch; i += 2) Heap::Free(blocks[i]);
        for (int i = 1; i < kBatch; i += 2) Heap::Free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// One allocation and its release, back to back.
template <class Heap>
void BM_AllocFreePair(benchmark::State& state)
{
    for (auto _ : state) {
        void* block = Heap::Alloc(32);
        benchmark::DoNotOptimize(block);
        Heap::Free(block);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK_TEMPLATE(BM_SmallBlocks, EngineHeap)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK_TEMPLATE(BM_SmallBlocks, CHeap)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK_TEMPLATE(BM_AllocFreePair, EngineHeap)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK_TEMPLATE(BM_AllocFreePair, CHeap)->Threads(1)->Threads(4)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
