// The collision index's R-tree: splits, removal with reinsertion, stale keys,
// and searches that agree with a brute-force walk over every entry.
#include "Run/Run_RTree.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace RTreeTests {

// Entries are named by fake instance pointers; the tree never follows them.
CInstance* Entry(intptr_t n)
{
    return reinterpret_cast<CInstance*>(n * 16 + 16);
}

std::set<CInstance*> Found(const RTree& tree, const RTreeRect& rect)
{
    std::set<CInstance*> found;
    tree.Search(rect, [&](CInstance* data) {
        found.insert(data);
        return true;
    });
    return found;
}

// Every node but the root holds at least the minimum; levels fall by one a step.
void ExpectWellFormed(const RTree::Node* node, bool root)
{
    if (!root) {
        EXPECT_GE(node->count, RTree::MIN_BRANCHES);
    }
    EXPECT_LE(node->count, RTree::MAX_BRANCHES);
    if (node->IsLeaf()) return;
    for (int32_t i = 0; i < node->count; ++i) {
        EXPECT_EQ(node->branch[i].child->level, node->level - 1);
        ExpectWellFormed(node->branch[i].child, false);
    }
}

TEST(RTree, SeventhEntrySplitsTheRootIntoTwoNodes)
{
    RTree tree(4);
    for (int32_t n = 0; n < 7; ++n) tree.Insert(RTreeRect{n * 10, 0, n * 10 + 5, 5}, Entry(n));
    const RTree::Node* root = tree.Root();
    EXPECT_EQ(root->level, 1);
    ASSERT_EQ(root->count, 2);
    EXPECT_GE(root->branch[0].child->count, 2);
    EXPECT_GE(root->branch[1].child->count, 2);
    EXPECT_EQ(root->branch[0].child->count + root->branch[1].child->count, 7);
    EXPECT_EQ(Found(tree, RTreeRect{0, 0, 1000, 1000}).size(), 7u);
}

TEST(RTree, SearchStopsWhenTheVisitAnswersFalse)
{
    RTree tree;
    for (int32_t n = 0; n < 20; ++n) tree.Insert(RTreeRect{0, 0, 10, 10}, Entry(n));
    int32_t visits = 0;
    const int32_t met = tree.Search(RTreeRect{5, 5, 5, 5}, [&](CInstance*) { return ++visits < 3; });
    EXPECT_EQ(visits, 3);
    EXPECT_EQ(met, 3);
    EXPECT_EQ(tree.Search(RTreeRect{10, 10, 20, 20}, [](CInstance*) { return true; }), 20) << "bounds inclusive";
    EXPECT_EQ(tree.Search(RTreeRect{11, 0, 20, 20}, [](CInstance*) { return true; }), 0);
}

TEST(RTree, AStaleKeyIsNotFoundButTheCoverFindsTheEntry)
{
    RTree tree;
    for (int32_t n = 0; n < 30; ++n) tree.Insert(RTreeRect{n * 20, n * 7, n * 20 + 9, n * 7 + 9}, Entry(n));
    EXPECT_TRUE(tree.Remove(RTreeRect{2000, 2000, 2001, 2001}, Entry(4))) << "not under a stale key";
    EXPECT_FALSE(tree.Remove(tree.Cover(), Entry(4)));
    EXPECT_EQ(Found(tree, tree.Cover()).count(Entry(4)), 0u);
    EXPECT_EQ(Found(tree, tree.Cover()).size(), 29u);
    ExpectWellFormed(tree.Root(), true);
}

// Random insertions, removals and searches against a plain map of boxes.
TEST(RTree, RandomChangesAgreeWithABruteForceWalk)
{
    RTree tree(8);
    std::map<CInstance*, RTreeRect> boxes;
    uint32_t state = 12345;
    auto next = [&](int32_t n) {
        state = state * 1103515245u + 12345u;
        return int32_t((state >> 8) % uint32_t(n));
    };
    for (int32_t step = 0; step < 4000; ++step) {
        const int32_t action = next(10);
        CInstance* e = Entry(next(300));
        const int32_t x = next(1000), y = next(1000);
        const RTreeRect rect{x, y, x + next(60), y + next(60)};
        if (action < 6) {
            if (boxes.count(e)) {
                EXPECT_FALSE(tree.Remove(boxes[e], e));
            }
            tree.Insert(rect, e);
            boxes[e] = rect;
        } else if (action < 8) {
            EXPECT_EQ(tree.Remove(boxes.count(e) ? boxes[e] : rect, e), boxes.count(e) == 0);
            boxes.erase(e);
        } else {
            std::set<CInstance*> expected;
            for (auto& [entry, box] : boxes)
                if (RTreeRect_Overlap(box, rect)) expected.insert(entry);
            ASSERT_EQ(Found(tree, rect), expected) << "step " << step;
        }
    }
    ExpectWellFormed(tree.Root(), true);
    for (auto& [entry, box] : boxes) EXPECT_FALSE(tree.Remove(box, entry));
    EXPECT_EQ(tree.Root()->count, 0);
}

// A segment meets a box when it crosses the box's pixels (right and bottom
// edges one past the maximum).
TEST(RTree, SegmentSearchFindsTheBoxesTheSegmentCrosses)
{
    RTree tree;
    tree.Insert(RTreeRect{10, 10, 19, 19}, Entry(0));
    tree.Insert(RTreeRect{40, 0, 49, 9}, Entry(1));
    tree.Insert(RTreeRect{0, 40, 9, 49}, Entry(2));
    struct Case {
        int32_t x1, y1, x2, y2;
        std::set<CInstance*> hits;
    };
    const Case cases[] = {
        {0, 15, 60, 15, {Entry(0)}},             // straight across the first
        {60, 15, 0, 15, {Entry(0)}},             // the same backwards
        {0, 0, 60, 60, {Entry(0)}},              // the diagonal misses the other two
        {0, 20, 9, 29, {}},                      // passes under the first box's corner
        {45, 20, 45, 0, {Entry(1)}},             // vertical
        {0, 30, 30, 0, {Entry(0)}},              // the other diagonal
        {20, 0, 20, 100, {}},                    // just right of the first box (its edge is 20)
    };
    for (const Case& c : cases) {
        std::set<CInstance*> found;
        tree.SearchSegment(c.x1, c.y1, c.x2, c.y2, [&](CInstance* e) {
            found.insert(e);
            return true;
        });
        EXPECT_EQ(found, c.hits) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
    }
}

} // namespace RTreeTests
