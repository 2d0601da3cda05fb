// Huge-page blocks: blocks of kMemoryHugeBlockBytes, one in each 512 KiB
// slot of a 2 MiB slab mapped on its own, aligned to its size and advised to
// the kernel as one huge page before anything touches it. Memory swept with
// a stride longer than a small page (the rows of a big array) then misses
// the address translation cache once per slab instead of once per 4 KiB.
#include "Platform/MemoryManager_Internal.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include <sys/mman.h>

namespace {

constexpr uintptr_t kSlabBytes = uintptr_t{2} << 20;
constexpr uintptr_t kSlotBytes = uintptr_t{512} << 10;
constexpr int kBlocksPerSlab = static_cast<int>(kSlabBytes / kSlotBytes);

// A block lies in its slot at one of 64 offsets three cache lines apart,
// the next one from slot to slot and from slab to slab: the rows of a big
// array do not all begin at one place in a 4 KiB page (and so at one cache
// set), as blocks of the C heap do not.
constexpr uintptr_t kOffsetStep = 192;
constexpr uintptr_t kOffsets = 64;
static_assert(kMemoryHugeBlockBytes + (kOffsets - 1) * kOffsetStep <= kSlotBytes);

struct Slabs {
    std::unordered_map<uintptr_t, uint8_t> used; // slab -> its blocks in use, a bit each
    std::vector<uintptr_t> freeBlocks;           // of slabs in the table, the last one handed out first
    uintptr_t spare = 0;                         // one slab kept empty, so that a block freed and made again maps nothing
    int64_t total = 0;                           // bytes of blocks in use
};

// Never destroyed: blocks may be freed by other destructors at exit.
Slabs& TheSlabs()
{
    static Slabs* slabs = new Slabs;
    return *slabs;
}

constexpr uintptr_t SlabOf(uintptr_t block) { return block & ~(kSlabBytes - 1); }
constexpr uintptr_t SlotOf(uintptr_t block) { return (block - SlabOf(block)) / kSlotBytes; }
constexpr uint8_t BitOf(uintptr_t block) { return uint8_t(1u << SlotOf(block)); }

// The block of slot `slot` of the slab.
constexpr uintptr_t BlockAt(uintptr_t slab, uintptr_t slot)
{
    return slab + slot * kSlotBytes + ((slab / kSlabBytes * kBlocksPerSlab + slot) % kOffsets) * kOffsetStep;
}

// A slab mapped at an address aligned to its size: twice its size is mapped
// and the rest given back.
uintptr_t MapSlab()
{
    void* mapped = mmap(nullptr, 2 * kSlabBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) MemoryManager_OutOfMemory(kSlabBytes);
    const auto start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t slab = SlabOf(start + kSlabBytes - 1);
    if (slab > start) munmap(mapped, slab - start);
    if (start + 2 * kSlabBytes > slab + kSlabBytes)
        munmap(reinterpret_cast<void*>(slab + kSlabBytes), start + 2 * kSlabBytes - (slab + kSlabBytes));
    madvise(reinterpret_cast<void*>(slab), kSlabBytes, MADV_HUGEPAGE); // advice: without it the slab works all the same
    return slab;
}

void AddSlab(Slabs& slabs, uintptr_t slab)
{
    slabs.used.emplace(slab, 0);
    for (int slot = kBlocksPerSlab - 1; slot >= 0; --slot) slabs.freeBlocks.push_back(BlockAt(slab, uintptr_t(slot)));
}

// Takes an empty slab out of the table, keeping it as the spare or unmapping it.
void RetireSlab(Slabs& slabs, uintptr_t slab)
{
    std::erase_if(slabs.freeBlocks, [slab](uintptr_t block) { return SlabOf(block) == slab; });
    slabs.used.erase(slab);
    if (slabs.spare == 0) {
        slabs.spare = slab;
    } else {
        munmap(reinterpret_cast<void*>(slab), kSlabBytes);
    }
}

// The table entry of the slab holding `block` as a block in use, or the table's end.
auto InUse(Slabs& slabs, uintptr_t block)
{
    const auto slab = slabs.used.find(SlabOf(block));
    if (slab == slabs.used.end() || block != BlockAt(slab->first, SlotOf(block)) || (slab->second & BitOf(block)) == 0)
        return slabs.used.end();
    return slab;
}

} // namespace

void* MemoryHuge_Alloc()
{
    Slabs& slabs = TheSlabs();
    if (slabs.freeBlocks.empty()) {
        AddSlab(slabs, slabs.spare != 0 ? slabs.spare : MapSlab());
        slabs.spare = 0;
    }
    const uintptr_t block = slabs.freeBlocks.back();
    slabs.freeBlocks.pop_back();
    slabs.used[SlabOf(block)] |= BitOf(block);
    slabs.total += static_cast<int64_t>(kMemoryHugeBlockBytes);
    return reinterpret_cast<void*>(block);
}

bool MemoryHuge_Free(void* block)
{
    Slabs& slabs = TheSlabs();
    const auto at = reinterpret_cast<uintptr_t>(block);
    const auto slab = InUse(slabs, at);
    if (slab == slabs.used.end()) return false;
    slab->second &= uint8_t(~BitOf(at));
    slabs.total -= static_cast<int64_t>(kMemoryHugeBlockBytes);
    slabs.freeBlocks.push_back(at);
    if (slab->second == 0) RetireSlab(slabs, slab->first);
    return true;
}

bool MemoryHuge_Owns(const void* block)
{
    Slabs& slabs = TheSlabs();
    return InUse(slabs, reinterpret_cast<uintptr_t>(block)) != slabs.used.end();
}

int64_t MemoryHuge_Total() { return TheSlabs().total; }
