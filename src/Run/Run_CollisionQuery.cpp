/*
 * Answers spatial questions by joining a source of candidates with an exact test passed in as a
 * callable. Command_RTreeRoute chooses the source for most target queries that can use the tree:
 * FirstCandidate walks the instance lists, while FirstInIndex searches the R-tree, whose hits are
 * only box overlaps and so still pass through the target filter and the same exact test. Placement
 * queries stand self at the asked position through TrialPlace while they run. Nearest and furthest
 * compare instance positions, whereas the distance functions measure from bounding boxes.
 */
#include "Run/Run_CollisionQuery.h"

#include "Object/Object_Instance.h"
#include "Object/Object_InstanceMap.h"
#include "Object/Object_Main.h"
#include "Room/Room_Main.h"
#include "Run/Run_Collision.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// Targets from 0 to 99999 are object indices, those from 100000 on are instance ids, and negative
// ones are special values.
constexpr int32_t kAll = -3, kOther = -2, kIdBase = 100000;

// Truncates toward zero and never overflows the cast: 12.9 gives 12, -3.7 gives -3, 1e20 gives
// 2147483647, and NaN gives 0. The clamp is done in double because a float cannot hold 2147483647
// exactly.
int32_t Trunc(float v)
{
    if (!(v == v)) return 0;
    return static_cast<int32_t>(std::clamp(std::trunc(double(v)), -2147483648.0, 2147483647.0));
}

// Calls test(instance) on the target's live candidates in order until one
// answers true, and gives that one (null for none).
template <class Test>
CInstance* FirstCandidate(int32_t target, Test test)
{
    if (target == kAll) {
        if (g_currentRoom.room == nullptr) return nullptr;
        for (CInstance* i = g_currentRoom.room->m_active.head; i != nullptr;) {
            // Read before the test, so the walk does not depend on the current instance's link
            // afterwards.
            CInstance* next = i->m_next;
            if (Instance_IsLive(i) && test(i)) return i;
            i = next;
        }
    } else if (target >= 0 && target < kIdBase) {
        ObjectRecord* object = Object_Get(target);
        if (object == nullptr) return nullptr;
        for (auto* node = object->m_instancesRecursive.First(); node != nullptr;) {
            auto* next = node->next;
            if (Instance_IsLive(node->value) && test(node->value)) return node->value;
            node = next;
        }
    } else if (target >= kIdBase) {
        CInstance* i = InstanceMap::Find(target);
        if (i != nullptr && Instance_IsLive(i) && test(i)) return i;
    }
    // Also reached for other negative targets such as -1 and -2, which callers have to resolve
    // beforehand.
    return nullptr;
}

// Needed on the tree route because a search returns instances of any object. An object target also
// accepts instances of its descendants.
bool MatchesTarget(const CInstance* i, int32_t target)
{
    if (target == kAll) return true;
    if (target >= kIdBase) return i->id == target;
    return i->object_index == target || (i->m_object != nullptr && i->m_object->HasAncestor(target));
}

// The first entry of the index search that is live, matches the target and
// passes the test.
template <class Search, class Test>
CInstance* FirstInIndex(Search search, int32_t target, Test test)
{
    // Moved instances are filed under their new boxes first, or the search could miss them.
    Collision_UpdateMoved();
    CInstance* found = nullptr;
    search([&](CInstance* i) {
        // For the search, true means go on and false means stop, the opposite of the test's own
        // answer.
        if (!Instance_IsLive(i) || !MatchesTarget(i, target) || !test(i)) return true;
        found = i;
        return false;
    });
    return found;
}

// Self stands at (x, y) with its box there for the life of the trial, and
// then gets back its position and box untouched, so that the index entry
// and the moved list stay as they were.
class TrialPlace {
public:
    TrialPlace(CInstance* self, float x, float y)
        : m_self(self), m_x(self->x), m_y(self->y), m_box{self->bbox_left, self->bbox_top, self->bbox_right,
                                                          self->bbox_bottom},
          m_dirty(self->m_bboxDirty)
    {
        self->x = x;
        self->y = y;
        // The false keeps this computation from refiling self in the index under the trial box.
        Compute_BoundingBox(self, false);
    }
    ~TrialPlace()
    {
        m_self->x = m_x;
        m_self->y = m_y;
        m_self->bbox_left = m_box[0];
        m_self->bbox_top = m_box[1];
        m_self->bbox_right = m_box[2];
        m_self->bbox_bottom = m_box[3];
        // A box that was dirty before the trial must be dirty again, as the restored edges are the
        // old ones.
        m_self->m_bboxDirty = m_dirty;
    }
    // A copy would restore self a second time, possibly after it had moved on.
    TrialPlace(const TrialPlace&) = delete;
    TrialPlace& operator=(const TrialPlace&) = delete;

private:
    CInstance* m_self;
    float m_x, m_y;
    int32_t m_box[4];
    uint8_t m_dirty;
};

// The option alone is not enough, since the tree stays null until an instance joins it.
bool IndexAvailable()
{
    return Collision_IndexOn() && Collision_Index() != nullptr;
}

// Whether any instance of the room (solid ones only when asked) would meet
// self at (x, y).
bool PlaceTaken(CInstance* self, float x, float y, bool solidOnly)
{
    TrialPlace trial(self, x, y);
    const auto meets = [&](CInstance* i) {
        return (!solidOnly || i->solid) && Collision_Instance(i, self, true);
    };
    if (IndexAvailable()) {
        Collision_UpdateMoved();
        bool taken = false;
        // The key is taken from self's trial box, so the search covers the asked position and not
        // the real one.
        Collision_Index()->Search(Collision_Key(self), [&](CInstance* i) {
            if (i->m_markedForDeletion || i->m_deactivated || i->id == self->id || !meets(i)) return true;
            taken = true;
            return false;
        });
        return taken;
    }
    if (g_currentRoom.room == nullptr) return false;
    for (CInstance* i = g_currentRoom.room->m_active.head; i != nullptr; i = i->m_next)
        if (meets(i)) return true;
    return false;
}

// The candidate whose squared distance to (x, y) wins by `better`.
template <class Better>
CInstance* Extreme(float x, float y, int32_t target, float start, Better better)
{
    if (target != kAll && (target < 0 || target >= kIdBase)) return nullptr;
    CInstance* best = nullptr;
    float bestValue = start;
    FirstCandidate(target, [&](CInstance* i) {
        const float dx = i->x - x, dy = i->y - y;
        const float d = dx * dx + dy * dy;
        // The callers compare strictly, so on a tie the first instance in list order stays.
        if (better(d, bestValue)) {
            bestValue = d;
            best = i;
        }
        return false;
    });
    return best;
}

// The distance from a value to the span [low, high] (0 within it).
float SpanGap(float v, float low, float high)
{
    return v < low ? low - v : v > high ? v - high : 0.0f;
}

} // namespace

// An object with fewer instances than the level of the tree's root is cheaper to walk: with the
// root at level 2, one instance takes the list and two take the tree. Without an index an unknown
// object gets 2, and FirstCandidate then finds nothing for it.
int32_t Command_RTreeRoute(int32_t target)
{
    if (target >= kIdBase || target < 0 || !IndexAvailable()) return 2;
    const ObjectRecord* object = Object_Get(target);
    if (object == nullptr) return -1;
    return object->m_instancesRecursive.Count() < Collision_Index()->Root()->level ? 2 : 1;
}

CInstance* Command_CollisionPoint(CInstance* self, float x, float y, int32_t target, bool precise, bool notMe)
{
    // Asking for self while excluding self can have no answer. With a null self, notMe excludes
    // nobody.
    if (notMe && self != nullptr && target == self->id) return nullptr;
    return FirstCandidate(target, [&](CInstance* i) { return !(notMe && i == self) && i->CollisionPoint(x, y, precise); });
}

CInstance* Command_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                    bool precise, bool notMe)
{
    if (notMe && self != nullptr && target == self->id) return nullptr;
    return FirstCandidate(target, [&](CInstance* i) {
        return !(notMe && i == self) && i->CollisionEllipse(x1, y1, x2, y2, precise);
    });
}

CInstance* Command_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                      bool precise, bool notMe)
{
    if (notMe && self != nullptr && target == self->id) return nullptr;
    const auto test = [&](CInstance* i) {
        return !(notMe && i == self) && i->CollisionRectangle(x1, y1, x2, y2, precise);
    };
    const int32_t route = Command_RTreeRoute(target);
    if (route == -1) return nullptr;
    if (route == 2) return FirstCandidate(target, test);
    // The corners may come in any order, and the tree takes whole numbers: x1 20.9 and x2 10.6
    // search from 10 to 20. The exact test still gets the unrounded values.
    const RTreeRect box{Trunc(std::min(x1, x2)), Trunc(std::min(y1, y2)), Trunc(std::max(x1, x2)),
                        Trunc(std::max(y1, y2))};
    return FirstInIndex([&](auto visit) { Collision_Index()->Search(box, visit); }, target, test);
}

CInstance* Command_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                 bool precise, bool notMe)
{
    if (notMe && self != nullptr && target == self->id) return nullptr;
    const auto test = [&](CInstance* i) { return !(notMe && i == self) && i->CollisionLine(x1, y1, x2, y2, precise); };
    const int32_t route = Command_RTreeRoute(target);
    if (route == -1) return nullptr;
    if (route == 2) return FirstCandidate(target, test);
    // Only the search uses truncated end points; CollisionLine tests the segment as given.
    return FirstInIndex(
        [&](auto visit) { Collision_Index()->SearchSegment(Trunc(x1), Trunc(y1), Trunc(x2), Trunc(y2), visit); },
        target, test);
}

CInstance* Command_InstancePosition(float x, float y, int32_t target)
{
    return FirstCandidate(target, [&](CInstance* i) { return i->CollisionPoint(x, y, true); });
}

bool Command_PositionOccupied(float x, float y, int32_t target)
{
    return Command_InstancePosition(x, y, target) != nullptr;
}

CInstance* Command_InstancePlace(CInstance* self, float x, float y, int32_t target)
{
    if (self == nullptr) return nullptr;
    const int32_t route = Command_RTreeRoute(target);
    if (route == -1) return nullptr;
    // Must outlive both routes below, because the test reads self's trial position and box. The
    // result is found before self is put back.
    TrialPlace trial(self, x, y);
    const auto test = [&](CInstance* i) { return Collision_Instance(i, self, true); };
    if (route == 2) return FirstCandidate(target, test);
    const RTreeRect box = Collision_Key(self);
    return FirstInIndex([&](auto visit) { Collision_Index()->Search(box, visit); }, target, test);
}

// The target comes before the coordinates here but last in Command_InstancePlace. Swapped
// arguments would still compile, as int and float convert silently.
bool Command_PlaceMeeting(CInstance* self, int32_t target, float x, float y)
{
    return Command_InstancePlace(self, x, y, target) != nullptr;
}

// Without a self there is nothing to block, so the answer is true.
bool Command_PlaceFree(CInstance* self, float x, float y)
{
    return self == nullptr || !PlaceTaken(self, x, y, true);
}

bool Command_PlaceEmpty(CInstance* self, float x, float y)
{
    return self == nullptr || !PlaceTaken(self, x, y, false);
}

bool Command_PositionMeeting(float x, float y, int32_t target)
{
    const int32_t route = Command_RTreeRoute(target);
    if (route == -1) return false;
    if (route == 2) return Command_PositionOccupied(x, y, target);
    // On the tree route the exact test uses the truncated point too: (10.7, 5.2) is tested at (10,
    // 5). The list route tests x and y as given.
    const int32_t px = Trunc(x), py = Trunc(y);
    return FirstInIndex([&](auto visit) { Collision_Index()->Search(RTreeRect{px, py, px, py}, visit); }, target,
                        [&](CInstance* i) { return i->CollisionPoint(float(px), float(py), true); }) != nullptr;
}

CInstance* Command_InstanceNearest(float x, float y, int32_t target)
{
    // Starting from FLT_MAX lets any ordinary distance win the first comparison.
    return Extreme(x, y, target, FLT_MAX, [](float d, float best) { return d < best; });
}

CInstance* Command_InstanceFurthest(float x, float y, int32_t target)
{
    // Starting below zero lets even an instance exactly at the point win, with distance 0.
    return Extreme(x, y, target, -1.0f, [](float d, float best) { return d > best; });
}

float Instance_BoxDistance(CInstance* instance, CInstance* self)
{
    // Self counts as far away, so a search over its own object is not answered with 0 by self.
    // Self must not be null for a live instance.
    if (instance == nullptr || instance == self || !Instance_IsLive(instance)) return INSTANCE_FAR_DISTANCE;
    Collision_RefreshBox(instance);
    Collision_RefreshBox(self);
    // Each gap stays 0 while the spans overlap or touch. The 64-bit type keeps the difference of
    // two extreme edges from overflowing, and a negative gap loses its sign when squared. Gaps of
    // 3 and 4 give the distance 5.
    int64_t gapX = 0, gapY = 0;
    if (instance->bbox_right < self->bbox_left) gapX = int64_t(instance->bbox_right) - self->bbox_left;
    else if (self->bbox_right < instance->bbox_left) gapX = int64_t(instance->bbox_left) - self->bbox_right;
    if (instance->bbox_bottom < self->bbox_top) gapY = int64_t(instance->bbox_bottom) - self->bbox_top;
    else if (self->bbox_bottom < instance->bbox_top) gapY = int64_t(instance->bbox_top) - self->bbox_bottom;
    return static_cast<float>(std::sqrt(double(gapX) * double(gapX) + double(gapY) * double(gapY)));
}

// Measured to the nearest edge of the box, so a point within it gives 0.
float Command_DistanceToPoint(CInstance* self, float x, float y)
{
    Collision_RefreshBox(self);
    const float dx = SpanGap(x, float(self->bbox_left), float(self->bbox_right));
    const float dy = SpanGap(y, float(self->bbox_top), float(self->bbox_bottom));
    return std::sqrt(dx * dx + dy * dy);
}

float Command_DistanceToObject(CInstance* self, CInstance* other, int32_t target)
{
    if (target == kOther) return Instance_BoxDistance(other, self);
    if (target != kAll && (target < 0 || target >= kIdBase)) {
        // An id is looked up directly; a failed lookup ends as the far distance, like the
        // remaining negative targets.
        return target >= kIdBase ? Instance_BoxDistance(InstanceMap::Find(target), self) : INSTANCE_FAR_DISTANCE;
    }
    float best = INSTANCE_FAR_DISTANCE;
    FirstCandidate(target, [&](CInstance* i) {
        // The test never accepts, so the walk covers every live candidate. As the minimum starts
        // at the far distance, the result cannot exceed it.
        best = std::min(best, Instance_BoxDistance(i, self));
        return false;
    });
    return best;
}
