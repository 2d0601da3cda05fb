// The collision index: an R-tree over integer rectangles whose leaf entries
// name instances, at most 6 and at least 2 branches a node, with the
// quadratic split. Nodes come from blocks of a pool and go back to its free
// list, so that insertions and removals allocate nothing once it has grown.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

class CInstance;

// Inclusive on both axes.
struct RTreeRect {
    int32_t minX, minY, maxX, maxY;
};

inline bool RTreeRect_Overlap(const RTreeRect& a, const RTreeRect& b)
{
    return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

class RTree {
public:
    static constexpr int MAX_BRANCHES = 6;
    static constexpr int MIN_BRANCHES = 2;

    struct Node;
    struct Branch {
        RTreeRect rect;
        Node* child;    // inner nodes
        CInstance* data; // leaves
    };
    struct Node {
        int32_t count;
        int32_t level; // 0 for a leaf
        Branch branch[MAX_BRANCHES];
        bool IsLeaf() const { return level == 0; }
    };

    explicit RTree(int32_t nodesPerBlock = 1024);
    ~RTree();
    RTree(const RTree&) = delete;
    RTree& operator=(const RTree&) = delete;

    void Insert(const RTreeRect& rect, CInstance* data);
    // Removes the entry holding `data` found under the rectangle; true when
    // there was none.
    bool Remove(const RTreeRect& rect, CInstance* data);

    // Calls visit(data) for every leaf entry overlapping the rectangle, depth
    // first in branch order, until it answers false; the number of
    // overlapping entries met.
    template <class Visit>
    int32_t Search(const RTreeRect& rect, Visit&& visit) const
    {
        int32_t found = 0;
        auto meets = [&rect](const RTreeRect& r) { return RTreeRect_Overlap(rect, r); };
        Walk(m_root, meets, visit, found);
        return found;
    }

    // The same for the entries whose box the segment crosses (box right and
    // bottom edges at max + 1).
    template <class Visit>
    int32_t SearchSegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Visit&& visit) const
    {
        if (x2 < x1) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        int32_t found = 0;
        const Segment segment{x1, y1, x2 - x1, y2 - y1};
        auto meets = [&segment](const RTreeRect& r) { return SegmentMeets(segment, r); };
        Walk(m_root, meets, visit, found);
        return found;
    }

    // The rectangle covering every entry (all 0 when empty).
    RTreeRect Cover() const;
    const Node* Root() const { return m_root; }

private:
    struct Segment {
        int32_t x, y, dx, dy;
    };

    // Depth first over the branches that `meets` accepts; false when the
    // visit ended the walk.
    template <class Meets, class Visit>
    static bool Walk(const Node* node, Meets& meets, Visit& visit, int32_t& found)
    {
        for (int32_t i = 0; i < node->count; ++i) {
            const Branch& b = node->branch[i];
            if (!meets(b.rect)) continue;
            if (node->IsLeaf()) {
                ++found;
                if (!visit(b.data)) return false;
            } else if (!Walk(b.child, meets, visit, found)) {
                return false;
            }
        }
        return true;
    }

    static bool SegmentMeets(const Segment& s, const RTreeRect& r);

    Node* TakeNode();
    void GiveNode(Node* node);
    void InsertBranch(const Branch& branch, int32_t level);
    bool InsertRec(const Branch& branch, Node* node, Node** split, int32_t level);
    bool AddBranch(Node* node, const Branch& branch, Node** split);
    void SplitNode(Node* node, const Branch& extra, Node** split);
    bool RemoveRec(const RTreeRect& rect, CInstance* data, Node* node);

    std::vector<Node*> m_blocks;
    int32_t m_nodesPerBlock;
    int32_t m_usedInLastBlock;
    Node* m_free = nullptr; // linked through the first branch's child
    Node* m_root;
    std::vector<Node*> m_reinsert; // nodes emptied by a removal
};
