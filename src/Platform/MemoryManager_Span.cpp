// Spans: address space for blocks laid side by side (the full rows of a big
// array), mapped on its own at a huge page's boundary and advised to the
// kernel as huge pages before anything touches it. Its pages read as zeros
// and are made when first written, so a span may reach far past what its
// owner has used yet. A span grows by moving its pages into a larger one,
// nothing copied. Memory swept with a stride longer than a small page (a
// sieve over a big array) then misses the address translation cache once
// per huge page instead of once per 4 KiB.
#include "Platform/MemoryManager_Internal.h"

#include <cstdint>

#include <sys/mman.h>

namespace {

constexpr uintptr_t kHugePageBytes = uintptr_t{2} << 20;

int64_t s_spanTotal = 0; // bytes of blocks placed in spans

constexpr size_t WholeHugePages(size_t bytes) { return (bytes + kHugePageBytes - 1) & ~(kHugePageBytes - 1); }

// `bytes` (whole huge pages) mapped at a huge page's boundary: a huge page
// more is mapped and what lies outside the aligned range given back.
uintptr_t MapAligned(size_t bytes)
{
    void* mapped = mmap(nullptr, bytes + kHugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                        -1, 0);
    if (mapped == MAP_FAILED) MemoryManager_OutOfMemory(bytes);
    const auto start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    if (aligned > start) munmap(mapped, aligned - start);
    const uintptr_t end = start + bytes + kHugePageBytes;
    if (end > aligned + bytes) munmap(reinterpret_cast<void*>(aligned + bytes), end - (aligned + bytes));
    madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE); // advice: without it the span works all the same
    return aligned;
}

} // namespace

size_t MemorySpan_Bytes(size_t bytes) { return WholeHugePages(bytes); }

void* MemorySpan_Reserve(size_t bytes)
{
    return reinterpret_cast<void*>(MapAligned(WholeHugePages(bytes)));
}

void* MemorySpan_Grow(void* span, size_t bytes, size_t newBytes)
{
    bytes = WholeHugePages(bytes);
    newBytes = WholeHugePages(newBytes);
    if (newBytes <= bytes) return span;
    // The old pages move onto the start of the new range, replacing what
    // was mapped there; huge pages stay whole, both ranges being aligned.
    const uintptr_t grown = MapAligned(newBytes);
    void* moved = mremap(span, bytes, bytes, MREMAP_MAYMOVE | MREMAP_FIXED, reinterpret_cast<void*>(grown));
    if (moved == MAP_FAILED) MemoryManager_OutOfMemory(newBytes);
    return moved;
}

void MemorySpan_Free(void* span, size_t bytes)
{
    munmap(span, WholeHugePages(bytes));
}

void MemorySpan_Count(int64_t bytes) { s_spanTotal += bytes; }

int64_t MemorySpan_Total() { return s_spanTotal; }
