// The memory an array takes, as the memory manager counts it (its large
// blocks and its pool cells), filled by the stores the interpreter makes:
// upward, downward, every seventh element, in a scattered order, and row by
// row as a grid. Each case prints its bytes an element; each stays within
// 1.2 times 16 bytes an element plus a row's first block of 4,096 elements
// (65,536 bytes) and the row table.
#include "ValueTest.h"

#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace ArrayMemoryTests {

// Bytes the memory manager holds: its large blocks and its pools' cells in use.
int64_t HeldBytes()
{
    int64_t bytes = MemoryManager::GetTotal();
    for (const size_t size : {8, 16, 32, 64, 128}) bytes += MemoryManager::GetPoolCounts(size).inUse * int64_t(size);
    return bytes;
}

struct Case {
    const char* order;
    int32_t length;                                  // the highest index stored, plus one
    std::vector<int32_t> (*indices)(int32_t length); // the stores, in order
};

std::vector<int32_t> Upward(int32_t length)
{
    std::vector<int32_t> at;
    for (int32_t i = 0; i < length; ++i) at.push_back(i);
    return at;
}

std::vector<int32_t> Downward(int32_t length)
{
    std::vector<int32_t> at;
    for (int32_t i = length - 1; i >= 0; --i) at.push_back(i);
    return at;
}

// Every seventh element upward, the last one too: the rest are made real 0.
std::vector<int32_t> EverySeventh(int32_t length)
{
    std::vector<int32_t> at;
    for (int32_t i = 0; i < length; i += 7) at.push_back(i);
    at.push_back(length - 1);
    return at;
}

// Every element once, in an order that jumps about (a step prime to the length).
std::vector<int32_t> Scattered(int32_t length)
{
    std::vector<int32_t> at;
    int64_t i = 0;
    const int64_t step = 7919; // prime, and no length below is its multiple
    for (int32_t n = 0; n < length; ++n) {
        at.push_back(static_cast<int32_t>(i));
        i = (i + step) % length;
    }
    return at;
}

// A grid of 1,000 columns filled row by row (row * 32000 + column): `length`
// counts its cells.
std::vector<int32_t> Grid(int32_t length)
{
    std::vector<int32_t> at;
    for (int32_t cell = 0; cell < length; ++cell) at.push_back(cell / 1000 * ARRAY_ROW_STRIDE + cell % 1000);
    return at;
}

TEST(ArrayMemory, StaysNearSixteenBytesAnElementInEveryFillOrder)
{
    const Case cases[] = {
        {"upward", 1000, Upward},          {"upward", 20000, Upward},
        {"upward", 100000, Upward},        {"upward", 2000001, Upward},
        {"downward", 1000, Downward},      {"downward", 20000, Downward},
        {"downward", 100000, Downward},    {"downward", 2000001, Downward},
        {"every seventh", 100000, EverySeventh}, {"every seventh", 2000001, EverySeventh},
        {"scattered", 100000, Scattered},  {"scattered", 2000001, Scattered},
        {"grid", 100000, Grid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.order) + ", " + std::to_string(c.length) + " elements");
        const std::vector<int32_t> indices = c.indices(c.length);
        const int64_t before = HeldBytes();
        int64_t bytes = 0, elements = 0; // the elements of every row, those made real 0 among them
        int32_t rows = 0;
        {
            Value a;
            for (const int32_t index : indices) {
                RValue* element = ArrayElementToStore(a.v, index);
                ASSERT_NE(element, nullptr);
                ValueMakeReal(*element, index);
            }
            bytes = HeldBytes() - before;
            rows = a->pArray->rowCount;
            for (int32_t r = 0; r < rows; ++r) elements += a->pArray->rows[r].length;
            ASSERT_GE(elements, int64_t(indices.size()));
        }
        std::printf("array memory: %-13s %8lld elements  %10lld bytes  %6.2f bytes an element\n", c.order,
                    static_cast<long long>(elements), static_cast<long long>(bytes), double(bytes) / double(elements));
        const double bound = 1.2 * 16 * double(elements) + 16.0 * 4096 + 2 * 16.0 * rows + 256;
        EXPECT_LE(double(bytes), bound);
        EXPECT_LE(HeldBytes(), before); // all of it given back
    }
}

} // namespace ArrayMemoryTests
