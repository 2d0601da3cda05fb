// Contacts: collision events for both instances of a touching pair with the
// points and normals of the contact, one entry a pair an update holding a
// manifold a library step, newest entries first, the ninth manifold dropped,
// sensors, and entries whose fixtures went away meanwhile.
#include "Physics/PhysicsRoom.h"

#include <algorithm>

namespace ContactsTests {

class PhysicsContacts : public PhysicsRoom {
protected:
    // Boxes (object 0; 16 x 16 pixels) resting on a floor (object 1, top at
    // y 190), each with a collision event with the other: routine 0 for the
    // boxes, routine 1 for the floor.
    void StartBoxesOnFloor(std::vector<float> boxXs, int32_t speed = 60)
    {
        std::vector<DataFile::RoomInstanceSpec> instances = {{100, 200, 1, 100001}};
        int32_t id = 100002;
        for (float x : boxXs) instances.push_back({int32_t(x), 182, 0, id++});
        StartWorld({Object("obj_box", {{EVENT_COLLISION, 1, 0}}), Object("obj_floor", {{EVENT_COLLISION, 0, 1}})},
                   instances, speed);
        BindBox(I(100001), 100, 10, 0);
        for (int32_t i = 100002; i < id; ++i) BindBox(I(i), 8, 8, 1);
    }

    struct Seen {
        int32_t self, other;
        double points, x0, y0, normalY0, x3;
    };

    // Records what each collision event reads of its contact.
    void RecordContacts(std::vector<Seen>& seen)
    {
        auto record = [&seen](CInstance* self, CInstance* other) {
            seen.push_back({self->id, other->id, Real("phy_collision_points", self), Real("phy_collision_x", self, 0),
                            Real("phy_collision_y", self, 0), Real("phy_col_normal_y", self, 0),
                            Real("phy_collision_x", self, 3)});
        };
        LoopGame::actions[0] = record;
        LoopGame::actions[1] = record;
    }
};

TEST_F(PhysicsContacts, ATouchingPairRaisesTheCollisionEventForBothInstancesWithThePoints)
{
    StartBoxesOnFloor({100});
    std::vector<Seen> seen;
    RecordContacts(seen);
    Run_DoStep();
    ASSERT_EQ(seen.size(), 2u);
    std::sort(seen.begin(), seen.end(), [](const Seen& a, const Seen& b) { return a.self < b.self; });
    EXPECT_EQ(seen[0].self, 100001);
    EXPECT_EQ(seen[0].other, 100002);
    EXPECT_EQ(seen[1].self, 100002);
    EXPECT_EQ(seen[1].other, 100001);
    for (const Seen& s : seen) {
        EXPECT_EQ(s.points, 2); // one manifold of two points: the box's bottom corners
        EXPECT_NEAR(s.x0, s.x0 < 100 ? 92 : 108, 0.5);
        EXPECT_NEAR(s.y0, 190, 0.5);
        EXPECT_NEAR(std::fabs(s.normalY0), 1, 1e-5);
        EXPECT_TRUE(std::isnan(s.x3)); // no fourth point
    }
    // Events 4 with the other's object as sub-event.
    EXPECT_EQ(LoopGame::Of(EVENT_COLLISION, 1).size(), 1u);
    EXPECT_EQ(LoopGame::Of(EVENT_COLLISION, 0).size(), 1u);
    // Outside the events there is no contact to read.
    EXPECT_EQ(Real("phy_collision_points", I(100002)), 0);
    EXPECT_TRUE(std::isnan(Real("phy_collision_x", I(100002), 0)));
}

TEST_F(PhysicsContacts, TwoSubStepsGiveOneEntryOfTwoManifoldsWhosePointsAreCounted)
{
    StartBoxesOnFloor({100}, 30); // update speed 30 ...
    World()->m_updateSpeed = 60;   // ... now two steps an update
    std::vector<Seen> seen;
    RecordContacts(seen);
    Run_DoStep();
    ASSERT_EQ(seen.size(), 2u); // one event each
    for (const Seen& s : seen) {
        EXPECT_EQ(s.points, 4);
        EXPECT_FALSE(std::isnan(s.x3)); // the second manifold's second point
    }
}

TEST_F(PhysicsContacts, ANinthManifoldOfOnePairIsDroppedWithAWarning)
{
    StartBoxesOnFloor({100});
    World()->m_updateSpeed = 9 * 60;
    std::vector<Seen> seen;
    RecordContacts(seen);
    LogCapture log;
    Run_DoStep();
    EXPECT_NE(log.console.text.find("WARNING: Too many manifolds in collision\n"), std::string::npos);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].points, 16);
}

TEST_F(PhysicsContacts, EntriesAreTakenNewestFirstAndMergedByFixturePair)
{
    PhysicsContactStack stack;
    b2Fixture* f = reinterpret_cast<b2Fixture*>(alignof(b2Fixture)); // only compared, never read
    b2Fixture *a = f, *b = f + 1, *c = f + 2;
    b2Manifold m{};
    m.pointCount = 1;
    for (int i = 0; i < 12; ++i) stack.Push(i % 2 ? c : a, i % 2 ? a + 3 + i : b, m, {});
    EXPECT_EQ(stack.Count(), 7);        // (a, b) once, six others
    EXPECT_EQ(stack.Capacity(), 10);
    stack.Push(b, a, m, {});           // (b, a) is the pair (a, b)
    EXPECT_EQ(stack.Count(), 7);
    for (int i = 0; i < 5; ++i) stack.Push(a, c + 100 + i, m, {});
    EXPECT_EQ(stack.Capacity(), 20);   // grown by ten
    PhysicsContact* newest = stack.Pop();
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(newest->fixtureB, c + 104);
    PhysicsContact* oldest = nullptr;
    while (PhysicsContact* entry = stack.Pop()) oldest = entry;
    ASSERT_NE(oldest, nullptr);
    EXPECT_EQ(oldest->fixtureA, a);
    EXPECT_EQ(oldest->manifoldCount, 7); // six pushes of (a, b) and one of (b, a)
    EXPECT_EQ(stack.Pop(), nullptr);
}

TEST_F(PhysicsContacts, EachPairKeepsItsOwnManifoldsInArrivalOrderFromStepToStep)
{
    PhysicsContactStack stack;
    b2Fixture* f = reinterpret_cast<b2Fixture*>(alignof(b2Fixture)); // only compared, never read
    // Manifold k of a push carries its point count k % 2 + 1 and its mark k
    // in the world normal's x.
    auto push = [&](b2Fixture* a, b2Fixture* b, int k) {
        b2Manifold m{};
        m.pointCount = k % 2 + 1;
        stack.Push(a, b, m, {float(k), 0, 0, 0, 0, 0});
    };
    for (int round = 0; round < 2; ++round) {
        // Pairs (f, f+1) and (f+2, f+3) interleaved, one pair only once.
        const int base = round * 100;
        push(f, f + 1, base + 1);
        push(f + 2, f + 3, base + 2);
        push(f + 1, f, base + 3);
        push(f + 4, f + 5, base + 4);
        push(f + 2, f + 3, base + 5);
        push(f, f + 1, base + 7);
        ASSERT_EQ(stack.Count(), 3);
        const struct {
            int entry;
            std::vector<int> marks;
            int points;
        } expected[] = {{0, {1, 3, 7}, 6}, {1, {2, 5}, 3}, {2, {4}, 1}};
        for (const auto& e : expected) {
            const PhysicsContact* entry = stack.Entry(e.entry);
            ASSERT_EQ(entry->manifoldCount, int32_t(e.marks.size())) << round << " " << e.entry;
            for (size_t i = 0; i < e.marks.size(); ++i)
                EXPECT_EQ(stack.Manifold(*entry, int32_t(i)).world.normalX, float(base + e.marks[i])) << round;
            EXPECT_EQ(stack.PointCount(*entry), e.points) << round << " " << e.entry;
        }
        while (stack.Pop() != nullptr) {}
    }
}

TEST_F(PhysicsContacts, APairWhoseFixtureWasForgottenStartsANewEntry)
{
    PhysicsContactStack stack;
    b2Fixture* f = reinterpret_cast<b2Fixture*>(alignof(b2Fixture)); // only compared, never read
    b2Manifold m{};
    // Enough pairs to grow the array and its index several times.
    for (int i = 0; i < 100; ++i) stack.Push(f, f + 1 + i, m, {});
    for (int i = 0; i < 100; ++i) stack.Push(f + 1 + i, f, m, {});
    EXPECT_EQ(stack.Count(), 100);
    stack.ForgetFixture(f + 5);
    stack.Push(f, f + 5, m, {});
    EXPECT_EQ(stack.Count(), 101);
    EXPECT_EQ(stack.Entry(4)->fixtureB, nullptr);
    EXPECT_EQ(stack.Entry(4)->manifoldCount, 2);
    EXPECT_EQ(stack.Entry(100)->manifoldCount, 1);
    while (stack.Pop() != nullptr) {}
    // Emptied, the stack starts again from the first entry.
    stack.Push(f, f + 1, m, {});
    EXPECT_EQ(stack.Count(), 1);
    EXPECT_EQ(stack.Entry(0)->manifoldCount, 1);
}

TEST_F(PhysicsContacts, EventsRunForTheNewestEntryFirst)
{
    StartBoxesOnFloor({60, 140});
    std::vector<Seen> seen;
    RecordContacts(seen);
    World()->World()->Step(1.0f / 60, 10, 10);
    const PhysicsContactStack& stack = World()->Contacts();
    ASSERT_EQ(stack.Count(), 2);
    // The box of each entry, oldest first.
    int32_t boxes[2];
    for (int32_t i = 0; i < 2; ++i) {
        const PhysicsContact* e = stack.Entry(i);
        const CInstance* a = PhysicsBody_Instance(e->fixtureA->GetBody());
        const CInstance* b = PhysicsBody_Instance(e->fixtureB->GetBody());
        boxes[i] = a->id == 100001 ? b->id : a->id;
    }
    World()->DispatchContacts();
    ASSERT_EQ(seen.size(), 4u);
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(seen[i].self == boxes[1] || seen[i].other == boxes[1]) << i;
    for (int i = 2; i < 4; ++i) EXPECT_TRUE(seen[i].self == boxes[0] || seen[i].other == boxes[0]) << i;
}

TEST_F(PhysicsContacts, ASensorGivesAnEntryOnlyWhenItsContactBegins)
{
    StartWorld({Object("obj_box", {{EVENT_COLLISION, 1, 0}}), Object("obj_floor", {})},
               {{100, 200, 1, 100001}, {100, 190, 0, 100002}}, 60, 0);
    BindBox(I(100001), 100, 10, 0);
    PhysicsFixture* sensor = BoxFixture(8, 8, 1);
    sensor->m_definition.isSensor = true;
    World()->BindFixture(sensor, I(100002), 0, 0);
    Steps(3);
    EXPECT_EQ(LoopGame::Of(EVENT_COLLISION).size(), 1u);
}

TEST_F(PhysicsContacts, EntriesNamingADestroyedBodysFixturesAreSkippedAndReadNothing)
{
    StartBoxesOnFloor({60, 140});
    std::vector<Seen> seen;
    int events = 0;
    // The first event destroys the floor's body (as an object change does);
    // the other instance of that entry still has its event, with no contact
    // to read, and the other box's entry is dropped.
    LoopGame::actions[0] = LoopGame::actions[1] = [&](CInstance* self, CInstance*) {
        if (events++ == 0) g_instanceHooks.destroyPhysicsBody(I(100001));
        else seen.push_back({self->id, 0, Real("phy_collision_points", self), 0, 0, 0, 0});
    };
    Run_DoStep();
    EXPECT_EQ(events, 2);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].points, 0);
    EXPECT_EQ(I(100001)->m_physicsBody, nullptr);
    Steps(2); // the boxes fall through where the floor was
    EXPECT_GT(I(100002)->y, 182);
}

TEST_F(PhysicsContacts, ARemovedFixtureIsForgottenByTheEntriesThatNameIt)
{
    StartBoxesOnFloor({60, 140});
    int events = 0;
    LoopGame::actions[0] = LoopGame::actions[1] = [&](CInstance*, CInstance*) {
        if (events++ == 0) Body(I(100001))->RemoveFixture(0);
    };
    Run_DoStep();
    EXPECT_EQ(events, 2);
}

} // namespace ContactsTests
