// Bounding boxes, the instance tests and the collision queries: the queries
// answer as a brute-force walk over every instance of the room does, on a
// fixture of boxes, precise discs and bars at several scales and angles,
// with and without the collision index.
#include "Function/Function_Instance.h"
#include "Run/CollisionFixture.h"
#include "Run/Run_CollisionQuery.h"

#include <functional>
#include <set>

namespace CollisionQueryTests {

constexpr int32_t FIRST_ID = 100001;
// The values follow the order in which StartMixedRoom passes its objects to StartGame; tests that
// start their own game use plain indices instead.
enum Obj : int32_t { OBJ_BOX = 0, OBJ_DISC = 1, OBJ_BAR = 2, OBJ_CHILD = 3, OBJ_NONE = 4 };

// A small deterministic generator, so that a failing case can be replayed.
struct Lcg {
    uint32_t state;
    uint32_t Next()
    {
        // Unsigned overflow wraps modulo 2^32, which is part of the recurrence.
        state = state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods (the lowest one just
        // alternates), so they are dropped. The 24 bits left also fit an int32_t.
        return state >> 8;
    }
    // Gives 0 to n - 1; n must be positive, as 0 would divide by zero.
    int32_t Below(int32_t n) { return int32_t(Next() % uint32_t(n)); }
};

class CollisionQuery : public CollisionFixture {
protected:
    // Forty instances of the four sprite objects over a 400 × 400 square.
    void StartMixedRoom(bool index)
    {
        // Chosen before the game starts, so that the room is set up under the route being tested.
        UseIndex(index);
        DataFile::ObjectSpec child = ObjectWith("obj_child", SPR_DISC);
        // A child of the box with a disc for its sprite: a query for OBJ_BOX must also find these
        // instances, and test them by their own mask.
        child.parent = OBJ_BOX;
        std::vector<DataFile::RoomInstanceSpec> instances;
        // The fixed seed gives the same room with and without the index. Adding or reordering
        // draws below changes every instance after that point.
        Lcg random{7};
        // Drawn separately for x and y, so shapes are stretched and mirrored on one axis as well
        // as on both.
        const float scales[] = {1, 0.5f, 2, -1};
        const float angles[] = {0, 30, 90, 0};
        for (int32_t n = 0; n < 40; ++n) {
            DataFile::RoomInstanceSpec s;
            s.x = random.Below(400);
            s.y = random.Below(400);
            // Below(4) stops at OBJ_CHILD, so obj_none gets no instance in this room.
            s.object = random.Below(4);
            s.id = FIRST_ID + n;
            s.xscale = scales[random.Below(4)];
            s.yscale = scales[random.Below(4)];
            s.rotation = angles[random.Below(4)];
            instances.push_back(s);
        }
        StartGame({ObjectWith("obj_box", SPR_BOX), ObjectWith("obj_disc", SPR_DISC), ObjectWith("obj_bar", SPR_BAR),
                   child, Object("obj_none", {})},
                  {RoomWith(instances)});
    }

    // Knows the three kinds of target in the agreement table: all, an instance id and an object
    // index. Self, other and noone are not resolved here.
    static bool Matches(const CInstance* i, int32_t target)
    {
        if (target == TARGET_ALL) return true;
        if (target >= INSTANCE_ID_BASE) return i->id == target;
        return i->object_index == target || i->m_object->HasAncestor(target);
    }

    // Every live instance of the room that matches the target and passes the test.
    static std::set<CInstance*> BruteForce(int32_t target, const std::function<bool(CInstance*)>& test)
    {
        // The set keeps membership but not list order, which is why ExpectAgrees walks the active
        // list again to find the first match.
        std::set<CInstance*> found;
        for (CInstance* i = g_currentRoom.room->m_active.head; i != nullptr; i = i->m_next)
            if (Instance_IsLive(i) && Matches(i, target) && test(i)) found.insert(i);
        return found;
    }

    // The query's answer is one of the brute force's instances, or null when
    // there are none; without the index and with target -3 it is the first of
    // the active list.
    static void ExpectAgrees(CInstance* answer, const std::set<CInstance*>& expected, int32_t target,
                             const std::string& what)
    {
        // Nothing may be found, so this case returns before the checks below, which read the
        // answer's id.
        if (expected.empty()) {
            EXPECT_EQ(answer, nullptr) << what;
            return;
        }
        // A fatal failure leaves only this helper, which is enough to keep the next line from
        // reading the id of a null answer.
        ASSERT_NE(answer, nullptr) << what;
        EXPECT_TRUE(expected.count(answer)) << what << " answered " << answer->id;
        // The index yields matches in its own order, so any member of the expected set is accepted
        // there.
        if (Collision_IndexOn() || target != TARGET_ALL) return;
        for (CInstance* i = g_currentRoom.room->m_active.head; i != nullptr; i = i->m_next) {
            if (!expected.count(i)) continue;
            EXPECT_EQ(answer, i) << what << ": not the first of the active list";
            break;
        }
    }

    // Moves one instance per round, then puts the same questions to the queries and to the brute
    // force. With 60 rounds, 5 targets and 2 precisions, each of the four shapes is compared 600
    // times.
    void RunAgreementTable()
    {
        CInstance* self = I(FIRST_ID);
        const int32_t targets[] = {TARGET_ALL, OBJ_BOX, OBJ_DISC, OBJ_BAR, FIRST_ID + 5};
        Lcg random{99};
        for (int32_t round = 0; round < 60; ++round) {
            // Some instances move between queries, so that the index follows them.
            CInstance* mover = I(FIRST_ID + random.Below(40));
            mover->SetPosition(float(random.Below(400)), float(random.Below(400)));
            // Points run from -10 to 409 on each axis, so some lie off the square that holds the
            // instances' positions.
            const float x = float(random.Below(420)) - 10, y = float(random.Below(420)) - 10;
            // The offset runs from -60 to 59, so the second corner is often left of or above the
            // first; both sides must cope with swapped corners.
            const float x2 = x + float(random.Below(120)) - 60, y2 = y + float(random.Below(120)) - 60;
            // A radius of 0 can come up and makes an ellipse without width or height.
            const float r = float(random.Below(40));
            for (int32_t target : targets) {
                for (bool precise : {false, true}) {
                    const std::string where = "round " + std::to_string(round) + " target " + std::to_string(target) +
                                              (precise ? " precise" : " box");
                    ExpectAgrees(Command_CollisionPoint(self, x, y, target, precise, false),
                                 BruteForce(target, [&](CInstance* i) { return i->CollisionPoint(x, y, precise); }),
                                 target, "point " + where);
                    // The last argument leaves self out, so the brute force has to exclude it too;
                    // the other three shapes pass false and may answer self.
                    ExpectAgrees(Command_CollisionRectangle(self, x, y, x2, y2, target, precise, true),
                                 BruteForce(target, [&](CInstance* i) {
                                     return i != self && i->CollisionRectangle(x, y, x2, y2, precise);
                                 }),
                                 target, "rectangle " + where);
                    ExpectAgrees(Command_CollisionEllipse(self, x - r, y - r, x + r, y + r, target, precise, false),
                                 BruteForce(target, [&](CInstance* i) {
                                     return i->CollisionEllipse(x - r, y - r, x + r, y + r, precise);
                                 }),
                                 target, "circle " + where);
                    ExpectAgrees(Command_CollisionLine(self, x, y, x2, y2, target, precise, false),
                                 BruteForce(target, [&](CInstance* i) { return i->CollisionLine(x, y, x2, y2, precise); }),
                                 target, "line " + where);
                }
                const float sx = self->x, sy = self->y;
                std::set<CInstance*> meeting;
                // Collision_Instance uses self's current position, so self is moved for the brute
                // force. It must be back before the query, which gets the place as arguments and
                // has to restore self on its own.
                self->SetPosition(x, y);
                meeting = BruteForce(target, [&](CInstance* i) { return Collision_Instance(i, self, true); });
                self->SetPosition(sx, sy);
                ExpectAgrees(Command_InstancePlace(self, x, y, target), meeting, target,
                             "instance_place round " + std::to_string(round) + " target " + std::to_string(target));
                EXPECT_EQ(self->x, sx);
                // There is no self to leave out here, and the point is tested against the masks,
                // as the true in the brute force shows.
                EXPECT_EQ(Command_PositionMeeting(x, y, target),
                          !BruteForce(target, [&](CInstance* i) { return i->CollisionPoint(x, y, true); }).empty());
            }
            const float sx = self->x, sy = self->y;
            self->SetPosition(x, y);
            // Every instance counts, solid or not; self needs no exclusion, because an instance
            // never collides with itself.
            const bool empty = BruteForce(TARGET_ALL, [&](CInstance* i) { return Collision_Instance(i, self, true); }).empty();
            self->SetPosition(sx, sy);
            EXPECT_EQ(Command_PlaceEmpty(self, x, y), empty) << "place_empty round " << round;
        }
    }
};

TEST_F(CollisionQuery, BoundingBoxFollowsOriginScaleAndAngle)
{
    StartGame({ObjectWith("obj_box", SPR_BOX), Object("obj_none", {})},
              {RoomWith({{100, 100, 0, FIRST_ID}, {7, 9, 1, FIRST_ID + 1}})});
    struct Case {
        float x, xscale, angle;
        bool index;
        int32_t left, top, right, bottom;
    };
    // Edges are inclusive: left is 100 - 16 = 84 and right 84 + 32 - 1 = 115. At scale 2 left is
    // 100 - 32 = 68 and right 68 + 64 - 1 = 131. At 45 degrees a corner is 16 times the root of 2,
    // about 22.6, from the origin, so left is 77.4, giving 77.
    const Case cases[] = {
        {100, 1, 0, false, 84, 84, 115, 115},    // origin (16, 16) of a 32 × 32 frame
        {100, 2, 0, false, 68, 84, 131, 115},    // twice as wide about the origin
        {100, -1, 0, false, 84, 84, 115, 115},   // mirrored: the edges swap
        {100.6f, 1, 0, false, 85, 84, 116, 115}, // rounded
        {100.6f, 1, 0, true, 84, 84, 115, 115},  // truncated with the index on
        {100, 1, 90, false, 84, 84, 115, 115},
        {100, 1, 45, false, 77, 77, 122, 122},
    };
    CInstance* i = I(FIRST_ID);
    for (const Case& c : cases) {
        // The option decides how fractions are handled: at x = 100.6 the left edge is 84.6, which
        // becomes 85 without the index and 84 with it.
        UseIndex(c.index);
        i->x = c.x;
        i->image_xscale = c.xscale;
        i->image_angle = c.angle;
        // The fields were written directly, without SetPosition, so the box is computed explicitly
        // before it is read.
        Compute_BoundingBox(i, false);
        EXPECT_EQ((std::vector<int32_t>{i->bbox_left, i->bbox_top, i->bbox_right, i->bbox_bottom}),
                  (std::vector<int32_t>{c.left, c.top, c.right, c.bottom}))
            << "x " << c.x << " xscale " << c.xscale << " angle " << c.angle;
    }
    // Without a sprite the box shrinks to the position itself, yet even a point exactly there does
    // not hit it.
    CInstance* bare = I(FIRST_ID + 1);
    Compute_BoundingBox(bare, false);
    EXPECT_EQ((std::vector<int32_t>{bare->bbox_left, bare->bbox_top, bare->bbox_right, bare->bbox_bottom}),
              (std::vector<int32_t>{7, 9, 7, 9}));
    EXPECT_FALSE(bare->CollisionPoint(7, 9, false)) << "no sprite: nothing to meet";
    // Far beyond the int32_t range, where a plain cast would be undefined behaviour; the
    // conversion has to clamp.
    i->x = 1e30f;
    Compute_BoundingBox(i, false);
    EXPECT_EQ(i->bbox_left, INT32_MAX) << "far-off positions saturate";
}

TEST_F(CollisionQuery, BoxesThatOnlyTouchDoNotCollide)
{
    StartGame({ObjectWith("obj_box", SPR_BOX)}, {RoomWith({{100, 100, 0, FIRST_ID}, {132, 100, 0, FIRST_ID + 1}})});
    CInstance *a = I(FIRST_ID), *b = I(FIRST_ID + 1);
    EXPECT_FALSE(Collision_Instance(a, b, true)) << "a.right + 1 = b.left";
    // b's box now starts at 131 - 16 = 115, the column where a's ends; one shared column is enough
    // to collide.
    b->SetPosition(131, 100);
    EXPECT_TRUE(Collision_Instance(a, b, true));
    EXPECT_FALSE(Collision_Instance(a, a, true)) << "never with itself";
    // Set while the boxes still overlap, so only the mark can account for the change of answer.
    b->m_markedForDeletion = 1;
    EXPECT_FALSE(Collision_Instance(a, b, true)) << "never with an instance marked for deletion";
}

TEST_F(CollisionQuery, PreciseTestsUseTheMaskOnlyWhenAsked)
{
    StartGame({ObjectWith("obj_disc", SPR_DISC)}, {RoomWith({{100, 100, 0, FIRST_ID}})});
    CInstance* disc = I(FIRST_ID);
    struct Case {
        float x, y;
        bool box, mask;
    };
    // The disc's box is (84, 84)-(115, 115); its corners lie outside the disc.
    for (Case c : {Case{100, 100, true, true}, Case{85, 85, true, false}, Case{84, 100, true, true},
                   Case{83, 100, false, false}, Case{116, 100, false, false}}) {
        // (85, 85) is mask pixel (1, 1), 14.5 from the centre on both axes: 420.5 exceeds the
        // squared radius 256, so the mask misses. (84, 100) is pixel (0, 16), at 15.5 and 0.5:
        // 240.5 is inside.
        EXPECT_EQ(disc->CollisionPoint(c.x, c.y, false), c.box) << c.x << "," << c.y;
        EXPECT_EQ(disc->CollisionPoint(c.x, c.y, true), c.mask) << c.x << "," << c.y;
    }
    // The rectangle reaches mask pixels 0 to 3 on each axis. Even (3, 3) is 12.5 from the centre
    // both ways, 312.5 squared, so no set pixel is touched.
    EXPECT_TRUE(disc->CollisionRectangle(80, 80, 87, 87, false));
    EXPECT_FALSE(disc->CollisionRectangle(80, 80, 87, 87, true)) << "the corner of the box only";
    EXPECT_TRUE(disc->CollisionLine(60, 100, 140, 100, true));
    EXPECT_FALSE(disc->CollisionLine(80, 90, 90, 80, true)) << "across the corner";
    // An ellipse of zero width is the rectangle test.
    EXPECT_EQ(disc->CollisionEllipse(100, 60, 100, 140, true), disc->CollisionRectangle(100, 60, 100, 140, true));
    // The circle has centre (80, 80) and radius 20, so it covers the box's corner at (84, 84).
    EXPECT_TRUE(disc->CollisionEllipse(60, 60, 100, 100, false));
}

TEST_F(CollisionQuery, QueriesAgreeWithABruteForceWalkWithoutTheIndex)
{
    StartMixedRoom(false);
    RunAgreementTable();
}

TEST_F(CollisionQuery, QueriesAgreeWithABruteForceWalkWithTheIndex)
{
    StartMixedRoom(true);
    ASSERT_NE(Collision_Index(), nullptr);
    // With a single level a search would never descend from one node to another, and the table
    // would leave that path untested.
    ASSERT_GE(Collision_Index()->Root()->level, 1) << "forty entries make more than one level";
    RunAgreementTable();
}

// Two boxes at (100, 100) and (110, 100), a solid one at (300, 100), a plain
// one at (500, 100) and a bare instance of an object without sprite.
class Queries : public CollisionQuery {
protected:
    void SetUp() override
    {
        // The base makes the sprites first, because the objects below refer to them by index.
        CollisionQuery::SetUp();
        DataFile::ObjectSpec wall = ObjectWith("obj_wall", SPR_BOX, {}, true);
        // Only the wall is solid, which is what separates place_free from place_empty in the
        // tests.
        StartGame({ObjectWith("obj_box", SPR_BOX), wall, Object("obj_none", {})},
                  {RoomWith({{100, 100, 0, FIRST_ID},
                             {110, 100, 0, FIRST_ID + 1},
                             {300, 100, 1, FIRST_ID + 2},
                             {500, 100, 0, FIRST_ID + 3},
                             {700, 700, 2, FIRST_ID + 4}})});
    }
};

TEST_F(Queries, BuiltinsAnswerTheirEdgeCases)
{
    CInstance* self = I(FIRST_ID);
    EXPECT_EQ(CallReal("place_meeting", {Num(100), Num(100), Num(TARGET_SELF)}, self), 0.0) << "never meets itself";
    EXPECT_EQ(CallReal("place_meeting", {Num(100), Num(100), Num(TARGET_ALL)}, self), 1.0);
    EXPECT_EQ(CallReal("place_meeting", {Num(100), Num(100), Num(TARGET_OTHER)}, self, I(FIRST_ID + 1)), 1.0);
    EXPECT_EQ(CallReal("place_meeting", {Num(100), Num(100), Num(TARGET_NOONE)}, self), 0.0);
    EXPECT_EQ(CallReal("place_free", {Num(500), Num(100)}, self), 1.0) << "a plain instance there";
    EXPECT_EQ(CallReal("place_empty", {Num(500), Num(100)}, self), 0.0);
    EXPECT_EQ(CallReal("place_free", {Num(300), Num(100)}, self), 0.0) << "the wall is solid";
    EXPECT_EQ(self->x, 100.0f) << "place tests leave self where it was";

    // The last argument leaves self out. That empties a search for self's own id, while a search
    // for all goes on to the neighbour, whose box 94..125 also holds x = 100.
    EXPECT_EQ(CallReal("collision_point", {Num(100), Num(100), Num(FIRST_ID), Num(0), Num(1)}, self), TARGET_NOONE)
        << "not me with self's own id";
    EXPECT_EQ(CallReal("collision_point", {Num(100), Num(100), Num(FIRST_ID), Num(0), Num(0)}, self), FIRST_ID);
    EXPECT_EQ(CallReal("collision_point", {Num(100), Num(100), Num(TARGET_ALL), Num(0), Num(1)}, self), FIRST_ID + 1);
    // The circle's top is at y = 140 - 30 = 110, inside the box 84..115 of the plain instance.
    EXPECT_EQ(CallReal("collision_circle", {Num(500), Num(140), Num(30), Num(0), Num(0), Num(0)}, self), FIRST_ID + 3);
    // The line crosses the plain boxes too, so the answer shows that the object argument filters
    // them out.
    EXPECT_EQ(CallReal("collision_line", {Num(0), Num(100), Num(1000), Num(100), Num(1), Num(0), Num(0)}, self),
              FIRST_ID + 2);
    EXPECT_EQ(CallReal("instance_position", {Num(300), Num(100), Num(TARGET_ALL)}, self), FIRST_ID + 2);
    // At x = 290 self's box would be 274..305, which overlaps the wall's 284..315.
    EXPECT_EQ(CallReal("instance_place", {Num(290), Num(100), Num(1)}, self), FIRST_ID + 2);
    EXPECT_EQ(CallReal("position_empty", {Num(900), Num(100)}, self), 1.0);
    // Uses Call so that the kind of the result can be checked as well as its value.
    RValue meeting = Call("position_meeting", {Num(300), Num(100), Num(1)}, self);
    EXPECT_EQ(meeting.kind, VALUE_BOOL);
    EXPECT_EQ(meeting.val, 1.0);
    EXPECT_EQ(CallReal("position_meeting", {Num(300), Num(100), Num(42)}, self), 0.0) << "no such object";

    EXPECT_EQ(CallReal("instance_nearest", {Num(101), Num(100), Num(TARGET_ALL)}, self), FIRST_ID)
        << "self counts";
    EXPECT_EQ(CallReal("instance_nearest", {Num(105), Num(100), Num(0)}, self), FIRST_ID)
        << "a tie goes to the earlier";
    EXPECT_EQ(CallReal("instance_nearest", {Num(105), Num(100), Num(FIRST_ID)}, self), TARGET_NOONE)
        << "an id is not searched";
    // The instance without sprite counts too: it is about 990 away, the plain box at (500, 100)
    // about 510.
    EXPECT_EQ(CallReal("instance_furthest", {Num(0), Num(0), Num(TARGET_ALL)}, self), FIRST_ID + 4);

    EXPECT_EQ(CallReal("distance_to_object", {Num(FIRST_ID + 1)}, self), 0.0) << "overlapping boxes";
    // Self is not measured against itself; with nothing else to measure, the result is this large
    // number, not 0.
    EXPECT_EQ(CallReal("distance_to_object", {Num(TARGET_SELF)}, self), 1000000.0);
    EXPECT_EQ(CallReal("distance_to_point", {Num(100), Num(100)}, self), 0.0);
    EXPECT_EQ(CallReal("distance_to_point", {Num(118), Num(119)}, self), 5.0) << "box 84..115: gaps 3 and 4";
}

TEST_F(Queries, DistancesAndSnapsMeasureAsTheBoxesSay)
{
    CInstance *self = I(FIRST_ID), *other = I(FIRST_ID + 3);
    // Boxes 3 apart horizontally and 4 vertically.
    other->SetPosition(self->x + 34, self->y + 35);
    // The other box starts at (118, 119) and self's ends at (115, 115), so the gaps are 3 and 4
    // and the distance is 5.
    EXPECT_EQ(CallReal("distance_to_object", {Num(FIRST_ID + 3)}, self), 5.0);
    // An error of 0.0005 still counts as snapped and 0.002 no longer does. A vertical snap of 0
    // places no demand on y.
    self->SetPosition(32.0005f, 10);
    EXPECT_EQ(CallReal("place_snapped", {Num(16), Num(0)}, self), 1.0);
    self->SetPosition(32.002f, 10);
    EXPECT_EQ(CallReal("place_snapped", {Num(16), Num(0)}, self), 0.0);
}

} // namespace CollisionQueryTests
