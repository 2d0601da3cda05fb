/*
 * Drives the instance activation built-ins against a four-instance room and checks both halves of
 * their work. A call changes an instance's m_deactivated flag at once and queues the change;
 * UpdateActiveLists later moves instances between the room's active and deactivated lists and
 * empties the queue. Tests therefore look at flags right after a call, but at the lists only after
 * the update.
 */
#include "Variable/BuiltinFixture.h"

#include "Run/Run_Activation.h"
#include "Sprite/Sprite_Main.h"

#include <algorithm>

namespace ActivationTests {

constexpr int32_t FIRST_ID = 100001;
enum Object : int32_t { OBJ_A = 0, OBJ_B = 1, OBJ_C = 2 };

// obj_b is a child of obj_a. The room holds a (0, 0), b (50, 50), c (100, 100)
// and a (200, 200).
class Activation : public BuiltinFixture {
protected:
    void SetUp() override
    {
        BuiltinFixture::SetUp();
        auto b = Object("obj_b", {});
        b.parent = OBJ_A;
        StartGame({Object("obj_a", {}), b, Object("obj_c", {})},
                  {RoomWith({{0, 0, OBJ_A, FIRST_ID}, {50, 50, OBJ_B, FIRST_ID + 1}, {100, 100, OBJ_C, FIRST_ID + 2},
                             {200, 200, OBJ_A, FIRST_ID + 3}})});
    }

    // Looks the instance up by id, not through a list, so it also finds instances that have moved
    // to the deactivated list.
    static CInstance* I(int32_t n) { return InstanceMap::Find(FIRST_ID + n); }

    static std::vector<int32_t> DeactivatedIds()
    {
        std::vector<int32_t> ids;
        for (CInstance* i = g_currentRoom.room->m_deactivated.head; i != nullptr; i = i->m_next) ids.push_back(i->id);
        // Sorted so that the order in which instances were moved does not matter; Ids must be
        // given ascending numbers to match.
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    static std::vector<int32_t> Ids(std::initializer_list<int32_t> n)
    {
        std::vector<int32_t> ids;
        for (int32_t k : n) ids.push_back(FIRST_ID + k);
        return ids;
    }
};

TEST_F(Activation, DeactivateAllSparesSelfWhenAsked)
{
    Call("instance_deactivate_all", {Num(1)}, I(2));
    EXPECT_EQ(I(2)->m_deactivated, 0);
    EXPECT_EQ(I(0)->m_deactivated, 1) << "flagged at once";
    EXPECT_EQ(g_currentRoom.room->m_active.count, 4) << "the lists change after the phase";
    UpdateActiveLists();
    EXPECT_EQ(ActiveIds(), Ids({2}));
    EXPECT_EQ(DeactivatedIds(), Ids({0, 1, 3}));
    EXPECT_EQ(g_ActivationQueue.count, 0);
}

TEST_F(Activation, DeactivateAllReachesInstancesActivatedEarlierInTheStep)
{
    Call("instance_deactivate_object", {Num(FIRST_ID + 1)});
    UpdateActiveLists();
    Call("instance_activate_object", {Num(FIRST_ID + 1)});
    EXPECT_EQ(I(1)->m_deactivated, 0);
    // Instance 1 has its flag cleared but is still linked in the deactivated list. A walk of the
    // active list alone would miss it, and the update would bring it back.
    Call("instance_deactivate_all", {Num(0)});
    EXPECT_EQ(I(1)->m_deactivated, 1) << "still on the deactivated list, but live again, so it is found";
    UpdateActiveLists();
    EXPECT_TRUE(ActiveIds().empty());
}

TEST_F(Activation, DeactivatingAndActivatingInOnePhaseLeavesItActive)
{
    Call("instance_deactivate_object", {Num(FIRST_ID + 2)});
    Call("instance_activate_object", {Num(FIRST_ID + 2)});
    // The flag is back at 0 when the update runs, so the two queued changes must cancel out.
    UpdateActiveLists();
    EXPECT_EQ(ActiveIds().size(), 4u);
    EXPECT_TRUE(DeactivatedIds().empty());
}

TEST_F(Activation, ObjectTargetsIncludeDescendants)
{
    Call("instance_activate_object", {Num(OBJ_A)});
    EXPECT_EQ(g_ActivationQueue.count, 0) << "all already active: nothing changes";
    // Instance 1 is an obj_b and goes too, as obj_a is its parent; instance 2, an obj_c, stays.
    Call("instance_deactivate_object", {Num(OBJ_A)});
    UpdateActiveLists();
    EXPECT_EQ(DeactivatedIds(), Ids({0, 1, 3}));
    EXPECT_EQ(CallReal("instance_exists", {Num(OBJ_A)}), 0.0);
    Call("instance_activate_object", {Num(OBJ_B)});
    EXPECT_EQ(CallReal("instance_exists", {Num(OBJ_A)}), 1.0)
        << "activated in this step, not yet back in obj_a's lists";
    UpdateActiveLists();
    EXPECT_EQ(DeactivatedIds(), Ids({0, 3}));
    Call("instance_activate_all");
    UpdateActiveLists();
    EXPECT_TRUE(DeactivatedIds().empty());
}

TEST_F(Activation, SelfIsDeactivatedEvenWhenMarkedForDeletion)
{
    I(0)->m_markedForDeletion = 1;
    // Target -1 stands for the self passed to the call and -2 for the other, so the last call
    // reaches I(3) without any self.
    Call("instance_deactivate_object", {Num(-1)}, I(0));
    EXPECT_EQ(I(0)->m_deactivated, 1);
    Call("instance_activate_object", {Num(-1)}, I(0));
    EXPECT_EQ(I(0)->m_deactivated, 1) << "activation skips instances marked for deletion";
    Call("instance_deactivate_object", {Num(-2)}, nullptr, I(3));
    EXPECT_EQ(I(3)->m_deactivated, 1);
}

// Instances without sprite and mask are tested by position, the region closed.
TEST_F(Activation, RegionByPosition)
{
    // The arguments are left, top, width and height, so the region runs from (50, 50) to (100,
    // 100), with b and c exactly on its corners. The fifth argument picks inside or outside, the
    // sixth spares self.
    Call("instance_deactivate_region", {Num(50), Num(50), Num(50), Num(50), Num(1), Num(0)});
    UpdateActiveLists();
    EXPECT_EQ(DeactivatedIds(), Ids({1, 2})) << "inside, edges included";
    Call("instance_activate_region", {Num(0), Num(0), Num(60), Num(60), Num(1)});
    UpdateActiveLists();
    EXPECT_EQ(DeactivatedIds(), Ids({2}));
}

// With a sprite the bounding box decides; a box touching the region stays.
TEST_F(Activation, RegionOutsideByBoundingBox)
{
    const int32_t sprite = Sprite_AddNew();
    g_instanceHooks.computeBoundingBox = [](CInstance* i) {
        i->bbox_left = static_cast<int32_t>(i->x) - 10;
        i->bbox_top = static_cast<int32_t>(i->y) - 10;
        i->bbox_right = static_cast<int32_t>(i->x) + 10;
        i->bbox_bottom = static_cast<int32_t>(i->y) + 10;
        i->m_bboxDirty = 0;
    };
    // Marking the boxes dirty makes the region test compute them through the hook above. b gets
    // 40..60, clear of the region; a at 0 gets -10..10, also clear, but is self.
    for (int n = 0; n < 4; ++n) {
        I(n)->sprite_index = sprite;
        I(n)->m_bboxDirty = 1;
    }
    // The region 110..190: c's box (90..110) touches it, a's box at 200 (190..210) touches it.
    Call("instance_deactivate_region", {Num(110), Num(110), Num(80), Num(80), Num(0), Num(1)}, I(0));
    UpdateActiveLists();
    EXPECT_EQ(DeactivatedIds(), Ids({1})) << "self (a at 0, 0) is spared; b lies outside";
    // The hook is a global, so it is taken out here to keep it from serving later tests.
    g_instanceHooks.computeBoundingBox = nullptr;
    Sprite_FreeAll();
}

TEST_F(Activation, CollectionsSkipInstancesMarkedForDeletion)
{
    // The flags are set by hand and no lists are updated, so instance 2 is still linked as active:
    // the collectors go by the flag, and instance 1 appears in neither result.
    I(1)->m_markedForDeletion = 1;
    I(2)->m_deactivated = 1;
    auto ids = [](const std::vector<CInstance*>& list) {
        std::vector<int32_t> out;
        for (CInstance* i : list) out.push_back(i->id);
        return out;
    };
    EXPECT_EQ(ids(Activation_CollectActive()), Ids({0, 3}));
    EXPECT_EQ(ids(Activation_CollectInactive()), Ids({2}));
}

} // namespace ActivationTests
