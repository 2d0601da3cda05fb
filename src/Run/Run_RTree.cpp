/*
 * Keeps instance rectangles in a tree of nested boxes, so that a search can skip a branch whose
 * box it misses. An insertion goes down to the level asked for and splits full nodes; a split
 * passes up from parent to parent and may give the tree a new root. A removal takes underfilled
 * nodes out and inserts their branches again at the same level, which keeps every leaf at level 0.
 * A branch's rectangle must cover everything below it, or searches would miss entries. The tree
 * owns its nodes but not the instances.
 */
#include "Run/Run_RTree.h"

#include <algorithm>

namespace {

using Branch = RTree::Branch;
using Node = RTree::Node;

// Areas in single precision, without the +1 of inclusive bounds.
float Area(const RTreeRect& r)
{
    // A box one unit thin has area 0: columns 0 to 9 in row 5 give 9 * 0.
    return static_cast<float>(r.maxX - r.minX) * static_cast<float>(r.maxY - r.minY);
}

RTreeRect Combine(const RTreeRect& a, const RTreeRect& b)
{
    return {std::min(a.minX, b.minX), std::min(a.minY, b.minY), std::max(a.maxX, b.maxX), std::max(a.maxY, b.maxY)};
}

RTreeRect NodeCover(const Node* node)
{
    // Reads the first branch without a check, so the node must not be empty; Cover tests the root
    // for this.
    RTreeRect cover = node->branch[0].rect;
    for (int32_t i = 1; i < node->count; ++i) cover = Combine(cover, node->branch[i].rect);
    return cover;
}

// Moves the last branch into the place of branch i.
void DisconnectBranch(Node* node, int32_t i)
{
    // This changes the branch order, and with it the order in which later searches visit entries.
    node->branch[i] = node->branch[node->count - 1];
    --node->count;
}

// The branch needing the least growth to take the rectangle; on equal growth
// the smaller, then the first.
int32_t PickBranch(const RTreeRect& rect, const Node* node)
{
    int32_t best = 0;
    float bestGrowth = 0, bestArea = 0;
    for (int32_t i = 0; i < node->count; ++i) {
        const float area = Area(node->branch[i].rect);
        // Growth is 0 when the branch already covers the rectangle. A box of area 100 that would
        // become 150 has growth 50 and loses to one going from 400 to 420.
        const float growth = Area(Combine(rect, node->branch[i].rect)) - area;
        if (i == 0 || growth < bestGrowth) {
            best = i;
            bestGrowth = growth;
            bestArea = area;
        } else if (growth == bestGrowth && area < bestArea) {
            best = i;
            bestArea = area;
        }
    }
    return best;
}

} // namespace

// The last block counts as full from the start, so the first TakeNode allocates one.
RTree::RTree(int32_t nodesPerBlock) : m_nodesPerBlock(nodesPerBlock), m_usedInLastBlock(nodesPerBlock)
{
    m_root = TakeNode();
    m_root->level = 0;
}

RTree::~RTree()
{
    for (Node* block : m_blocks) delete[] block;
}

RTree::Node* RTree::TakeNode()
{
    Node* node;
    if (m_free != nullptr) {
        node = m_free;
        m_free = node->branch[0].child;
    } else {
        if (m_usedInLastBlock == m_nodesPerBlock) {
            m_blocks.push_back(new Node[static_cast<size_t>(m_nodesPerBlock)]);
            m_usedInLastBlock = 0;
        }
        node = &m_blocks.back()[m_usedInLastBlock++];
    }
    node->count = 0;
    // The level is left invalid, so the caller must set it before the node joins the tree.
    node->level = -1;
    return node;
}

void RTree::GiveNode(Node* node)
{
    // The link overwrites the first branch's child, so whatever the node still holds must be read
    // before it is given back.
    node->branch[0].child = m_free;
    m_free = node;
}

RTreeRect RTree::Cover() const
{
    return m_root->count > 0 ? NodeCover(m_root) : RTreeRect{0, 0, 0, 0};
}

void RTree::Insert(const RTreeRect& rect, CInstance* data)
{
    InsertBranch(Branch{rect, nullptr, data}, 0);
}

void RTree::InsertBranch(const Branch& branch, int32_t level)
{
    Node* sibling = nullptr;
    if (!InsertRec(branch, m_root, &sibling, level)) return;
    Node* root = TakeNode();
    root->level = m_root->level + 1;
    // The old root is one half of the split, so its cover is taken anew. The new root is empty, so
    // neither AddBranch can split and no place for a sibling is needed.
    AddBranch(root, Branch{NodeCover(m_root), m_root, nullptr}, nullptr);
    AddBranch(root, Branch{NodeCover(sibling), sibling, nullptr}, nullptr);
    m_root = root;
}

// True when the node split, the new sibling in *split.
bool RTree::InsertRec(const Branch& branch, Node* node, Node** split, int32_t level)
{
    // Level 0 takes new entries; higher levels take back the subtrees of a node that a removal
    // dissolved.
    if (node->level == level) return AddBranch(node, branch, split);
    const int32_t i = PickBranch(branch.rect, node);
    Node* sibling = nullptr;
    if (!InsertRec(branch, node->branch[i].child, &sibling, level)) {
        node->branch[i].rect = Combine(branch.rect, node->branch[i].rect);
        return false;
    }
    // The child gave some branches to the sibling, so its box is computed afresh and may shrink.
    node->branch[i].rect = NodeCover(node->branch[i].child);
    return AddBranch(node, Branch{NodeCover(sibling), sibling, nullptr}, split);
}

bool RTree::AddBranch(Node* node, const Branch& branch, Node** split)
{
    if (node->count < MAX_BRANCHES) {
        node->branch[node->count++] = branch;
        return false;
    }
    SplitNode(node, branch, split);
    return true;
}

// The quadratic split of a full node and one more branch into two groups.
void RTree::SplitNode(Node* node, const Branch& extra, Node** split)
{
    constexpr int32_t total = MAX_BRANCHES + 1;
    Branch branches[total];
    float areas[total];
    // The branches are copied out first because the same node is refilled below as group 0, which
    // keeps the parent's pointer to it valid.
    std::copy(node->branch, node->branch + MAX_BRANCHES, branches);
    branches[MAX_BRANCHES] = extra;
    RTreeRect cover = branches[0].rect;
    for (int32_t i = 0; i < total; ++i) {
        cover = Combine(cover, branches[i].rect);
        areas[i] = Area(branches[i].rect);
    }

    // Seeds: the pair that would waste the most area together.
    float worst = -Area(cover) - 1;
    int32_t seed0 = 0, seed1 = 1;
    for (int32_t a = 0; a < total - 1; ++a) {
        for (int32_t b = a + 1; b < total; ++b) {
            // Waste is negative for boxes that overlap strongly: two equal boxes of area 100 give
            // 100 - 200 = -100. The starting value therefore lies below minus the whole cover.
            const float waste = Area(Combine(branches[a].rect, branches[b].rect)) - areas[a] - areas[b];
            if (waste > worst) {
                worst = waste;
                seed0 = a;
                seed1 = b;
            }
        }
    }

    int32_t group[total];
    std::fill(group, group + total, -1);
    int32_t count[2] = {0, 0};
    RTreeRect groupCover[2];
    float groupArea[2];
    auto assign = [&](int32_t i, int32_t g) {
        groupCover[g] = count[g] == 0 ? branches[i].rect : Combine(groupCover[g], branches[i].rect);
        groupArea[g] = Area(groupCover[g]);
        group[i] = g;
        ++count[g];
    };
    assign(seed0, 0);
    assign(seed1, 1);
    // With 7 branches and a minimum of 2, a group may take 5 at most; the loop then stops and the
    // rest go to the other group.
    constexpr int32_t most = total - MIN_BRANCHES;
    while (count[0] + count[1] < total && count[0] < most && count[1] < most) {
        float biggest = -1;
        int32_t chosen = -1, chosenGroup = 0;
        for (int32_t i = 0; i < total; ++i) {
            if (group[i] != -1) continue;
            const float growth0 = Area(Combine(branches[i].rect, groupCover[0])) - groupArea[0];
            const float growth1 = Area(Combine(branches[i].rect, groupCover[1])) - groupArea[1];
            // The branch with the strongest preference goes first. Growths of 20 and 5 give -15,
            // so group 1 is preferred with a difference of 15.
            float difference = growth1 - growth0;
            int32_t g = 0;
            if (difference < 0) {
                g = 1;
                difference = -difference;
            }
            if (difference > biggest) {
                biggest = difference;
                chosen = i;
                chosenGroup = g;
            } else if (difference == biggest && count[g] < count[chosenGroup]) {
                // On equal preference the branch whose group is smaller at this point wins, which
                // evens out the groups.
                chosen = i;
                chosenGroup = g;
            }
        }
        assign(chosen, chosenGroup);
    }
    // If group 0 is full at 5, the leftovers fill group 1 up to its minimum of 2. When nothing is
    // left over, this value goes unused.
    const int32_t rest = count[0] >= most ? 1 : 0;
    for (int32_t i = 0; i < total; ++i)
        if (group[i] == -1) group[i] = rest;

    Node* sibling = TakeNode();
    sibling->level = node->level;
    node->count = 0;
    for (int32_t i = 0; i < total; ++i) AddBranch(group[i] == 0 ? node : sibling, branches[i], nullptr);
    *split = sibling;
}

bool RTree::Remove(const RTreeRect& rect, CInstance* data)
{
    // The list still names nodes given back by the previous removal, and giving them back twice
    // would corrupt the free list.
    m_reinsert.clear();
    if (RemoveRec(rect, data, m_root)) return true;
    // Every branch of the emptied nodes goes back in at its node's level.
    for (size_t n = 0; n < m_reinsert.size(); ++n) {
        Node* node = m_reinsert[n];
        // The node stays off the free list until its branches are in, since a split during the
        // insertion could otherwise take and overwrite it.
        for (int32_t i = 0; i < node->count; ++i) InsertBranch(node->branch[i], node->level);
        GiveNode(node);
    }
    if (m_root->count == 1 && !m_root->IsLeaf()) {
        // An inner root with a single branch adds only depth, so its child takes over and the tree
        // loses a level. The child is read before GiveNode overwrites that field.
        Node* child = m_root->branch[0].child;
        GiveNode(m_root);
        m_root = child;
    }
    return false;
}

// True when the data was not found under the node.
bool RTree::RemoveRec(const RTreeRect& rect, CInstance* data, Node* node)
{
    if (node->IsLeaf()) {
        for (int32_t i = 0; i < node->count; ++i) {
            if (node->branch[i].data != data) continue;
            DisconnectBranch(node, i);
            return false;
        }
        return true;
    }
    for (int32_t i = 0; i < node->count; ++i) {
        // Boxes of sibling branches may overlap, so a miss in one subtree moves on to the next.
        // The rectangle given must overlap the stored one, or the entry may not be reached.
        if (!RTreeRect_Overlap(rect, node->branch[i].rect)) continue;
        Node* child = node->branch[i].child;
        if (RemoveRec(rect, data, child)) continue;
        if (child->count >= MIN_BRANCHES) {
            node->branch[i].rect = NodeCover(child);
        } else {
            // With fewer than 2 branches left, the child leaves the tree and waits for Remove to
            // insert what it still holds.
            m_reinsert.push_back(child);
            DisconnectBranch(node, i);
        }
        // Stops at the first match, so data inserted twice loses one entry per call.
        return false;
    }
    return true;
}

bool RTree::SegmentMeets(const Segment& s, const RTreeRect& r)
{
    // Widened to 64 bits so that adding 1 to the largest 32-bit coordinate does not overflow.
    const int64_t right = int64_t(r.maxX) + 1, bottom = int64_t(r.maxY) + 1;
    // Relies on dx not being negative, which SearchSegment ensures by swapping the ends.
    if (s.x >= right || r.minX > int64_t(s.x) + s.dx) return false;
    const int64_t endY = int64_t(s.y) + s.dy;
    const int64_t low = std::min<int64_t>(s.y, endY), high = std::max<int64_t>(s.y, endY);
    if (bottom <= low || r.minY > high) return false;
    // The segment clipped to the box's columns.
    auto yAt = [&](double x) { return s.dx == 0 ? double(s.y) : s.y + double(s.dy) * (x - s.x) / s.dx; };
    // The height where the segment enters the box's columns, or its own start when that is not
    // left of the box. From (0,0) to (10,20), a box starting at column 5 is entered at 10.
    const double entry = s.x < r.minX ? yAt(r.minX) : double(s.y);
    const double exit = int64_t(s.x) + s.dx > r.maxX ? yAt(r.maxX) : double(endY);
    // Both heights above the box, or both below it, mean a miss; one on each side means the
    // segment crosses it.
    if (r.minY > entry && r.minY > exit) return false;
    if (double(bottom) <= entry && double(bottom) <= exit) return false;
    return true;
}
