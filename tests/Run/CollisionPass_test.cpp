// The step's collision pass with and without the collision index: events
// once per overlapping pair per step, solid instances moved back, and the
// index kept consistent when instances are destroyed or moved inside a
// collision event.
#include "Function/Function_Instance.h"
#include "Run/CollisionFixture.h"

#include <map>
#include <set>

namespace CollisionPassTests {

constexpr int32_t FIRST_ID = 100001;
enum Obj : int32_t { OBJ_A = 0, OBJ_B = 1 };
enum Code : int32_t { A_MEETS_B = 0, B_MEETS_A = 1 };

class CollisionPass : public CollisionFixture, public ::testing::WithParamInterface<bool> {
protected:
    // obj_a and obj_b have collision events with each other.
    void Start(std::vector<DataFile::RoomInstanceSpec> instances, bool bSolid = false)
    {
        UseIndex(GetParam());
        StartGame({ObjectWith("obj_a", SPR_BOX, {{4, OBJ_B, A_MEETS_B}}),
                   ObjectWith("obj_b", SPR_DISC, {{4, OBJ_A, B_MEETS_A}}, bSolid)},
                  {RoomWith(std::move(instances))});
    }

    // (self, other) of each collision event of the last passes.
    static std::multiset<std::pair<int32_t, int32_t>> Fired()
    {
        std::multiset<std::pair<int32_t, int32_t>> fired;
        for (const LoopGame::Call& c : LoopGame::Of(EVENT_COLLISION)) fired.insert({c.id, c.number});
        return fired;
    }

    // Every entry of the index is an instance of the room (those destroyed in
    // this step stay until they are deleted), and every live one is in it
    // once, under its current box.
    static void ExpectIndexMatchesRoom()
    {
        if (!Collision_IndexOn()) return;
        Collision_UpdateMoved();
        ASSERT_NE(Collision_Index(), nullptr);
        std::map<CInstance*, int> entries;
        const RTreeRect everything{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
        Collision_Index()->Search(everything, [&](CInstance* i) {
            ++entries[i];
            return true;
        });
        std::set<CInstance*> inRoom;
        for (CInstance* i = g_currentRoom.room->m_active.head; i != nullptr; i = i->m_next) {
            inRoom.insert(i);
            if (!Instance_IsLive(i)) continue;
            ASSERT_EQ(entries[i], 1) << "instance " << i->id;
            const RTreeRect key = Collision_Key(i);
            int found = 0;
            Collision_Index()->Search(key, [&](CInstance* e) { return !(e == i && ++found); });
            EXPECT_EQ(found, 1) << "instance " << i->id << " is found under its box";
        }
        for (auto& [instance, count] : entries) EXPECT_TRUE(inRoom.count(instance)) << "an entry of a deleted instance";
    }

    void DestroyAndMoveInEvents(int32_t pairs)
    {
        std::vector<DataFile::RoomInstanceSpec> instances;
        for (int32_t n = 0; n < pairs; ++n) {
            const int32_t x = (n % 20) * 40, y = (n / 20) * 40;
            instances.push_back({x, y, OBJ_A, FIRST_ID + 2 * n});
            instances.push_back({x + 8, y, OBJ_B, FIRST_ID + 2 * n + 1});
        }
        Start(instances);
        LoopGame::actions[A_MEETS_B] = [](CInstance* self, CInstance* other) {
            Command_DestroyInstance(other);
            self->SetPosition(self->x + 5000, self->y);
        };
        LoopGame::actions[B_MEETS_A] = [](CInstance* self, CInstance*) { self->SetPosition(-100, -100); };
        for (int step = 0; step < 3; ++step) {
            Collision_Pass();
            ExpectIndexMatchesRoom();
            g_currentRoom.room->RemoveDestroyed();
            ExpectIndexMatchesRoom();
        }
        int32_t left = 0;
        for (CInstance* i = g_currentRoom.room->m_active.head; i != nullptr; i = i->m_next) ++left;
        EXPECT_EQ(left, pairs) << "every b destroyed";
        EXPECT_EQ(LoopGame::Of(EVENT_COLLISION, OBJ_B).size(), size_t(pairs)) << "each pair fired once";
    }
};

TEST_P(CollisionPass, OverlappingPairFiresOncePerStepEachWay)
{
    Start({{100, 100, OBJ_A, FIRST_ID}, {110, 100, OBJ_B, FIRST_ID + 1}, {400, 100, OBJ_B, FIRST_ID + 2}});
    for (int step = 0; step < 3; ++step) {
        LoopGame::calls.clear();
        Collision_Pass();
        EXPECT_EQ(Fired(), (std::multiset<std::pair<int32_t, int32_t>>{{FIRST_ID, OBJ_B}, {FIRST_ID + 1, OBJ_A}}))
            << "step " << step << ": stationary pairs fire every step";
    }
}

TEST_P(CollisionPass, SolidInstancesAreBackWhereTheyWereWhenTheEventRuns)
{
    Start({{100, 100, OBJ_A, FIRST_ID}, {140, 100, OBJ_B, FIRST_ID + 1}}, true);
    CInstance* a = I(FIRST_ID);
    float seenX = -1;
    LoopGame::actions[A_MEETS_B] = [&](CInstance* self, CInstance*) { seenX = self->x; };
    a->xprevious = 100;
    a->SetPosition(120, 100); // into the solid disc
    a->hspeed = 20;
    Collision_Pass();
    EXPECT_EQ(seenX, 100.0f);
    EXPECT_EQ(a->x, 100.0f) << "moving on by its speed would collide again";
}

TEST_P(CollisionPass, PassRunsInTheStepsCollisionPhase)
{
    Start({{100, 100, OBJ_A, FIRST_ID}, {110, 100, OBJ_B, FIRST_ID + 1}});
    Run_Frame();
    EXPECT_EQ(Fired().size(), 2u);
}

// Many pairs whose events destroy the other instance and move self far away:
// the index stays consistent through the deletions (also past the count that
// rebuilds it) and the moves.
TEST_P(CollisionPass, DestroyingAndMovingInsideEventsKeepsTheIndexConsistent)
{
    DestroyAndMoveInEvents(12);
}

TEST_P(CollisionPass, DestroyingManyInsideEventsRebuildsAConsistentIndex)
{
    DestroyAndMoveInEvents(300);
}

TEST_P(CollisionPass, SameObjectPairsFireBothWays)
{
    UseIndex(GetParam());
    StartGame({ObjectWith("obj_a", SPR_BOX, {{4, OBJ_A, A_MEETS_B}})},
              {RoomWith({{100, 100, OBJ_A, FIRST_ID}, {110, 100, OBJ_A, FIRST_ID + 1}})});
    Collision_Pass();
    // Without the index each ordering of the pair is tried; with it, the pair
    // is proposed once.
    std::multiset<std::pair<int32_t, int32_t>> once{{FIRST_ID, OBJ_A}, {FIRST_ID + 1, OBJ_A}};
    std::multiset<std::pair<int32_t, int32_t>> twice = once;
    twice.insert(once.begin(), once.end());
    EXPECT_EQ(Fired(), GetParam() ? once : twice);
}

INSTANTIATE_TEST_SUITE_P(Routes, CollisionPass, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Index" : "Pairs"; });

} // namespace CollisionPassTests
