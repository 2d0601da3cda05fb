#include "Platform/Platform_HashIterator.h"

#include <gtest/gtest.h>

#include <vector>

namespace HashIteratorTests {

// Buckets in order, each chain from its first node; null past the last
// bucket and for an empty table.
TEST(HashIterator, VisitsBucketsInOrderThenEnds)
{
    CHash<int> table(8);
    int values[] = {10, 11, 12, 13};
    table.Insert(3, &values[0]);
    table.Insert(11, &values[1]); // bucket 3, after key 3
    table.Insert(1, &values[2]);
    table.Insert(7, &values[3]);

    HashIterator<int> it;
    std::vector<int> seen;
    for (int* v = it.Start(&table); v != nullptr; v = it.Next()) seen.push_back(*v);
    EXPECT_EQ(seen, (std::vector<int>{12, 10, 11, 13}));
    EXPECT_EQ(it.Next(), nullptr);

    CHash<int> empty(4);
    EXPECT_EQ(it.Start(&empty), nullptr);
    EXPECT_EQ(it.Next(), nullptr);
}

} // namespace HashIteratorTests
