// Collision categories: objects that share a collision event get slots whose
// masks hold each other's bits, a child with as many partners as its parent
// shares its slot, the 33rd category object is refused, and bodies touch
// only what their masks allow.
#include "Physics/PhysicsRoom.h"

#include "Physics/Physics_Contacts.h"

namespace CategoriesTests {

// The tests name an object by its index in the list given to StartWorld, both in a collision
// event's second value and in an instance's third, so reordering that list changes which objects
// are partners. Instances are looked up by the ids from 100001 on.
class PhysicsCategories : public PhysicsRoom {
protected:
    // The parent is an index into the same object list: in the slot-sharing test, 1 means
    // obj_parent.
    static DataFile::ObjectSpec Child(const char* name, int32_t parent, std::vector<DataFile::EventSpec> events)
    {
        DataFile::ObjectSpec o = Object(name, std::move(events));
        o.parent = parent;
        return o;
    }

    // Box2D puts a new fixture at the head of the body's list, so this returns the newest one. The
    // instance must already have a body.
    static b2Fixture* FirstFixture(int32_t id) { return Body(I(id))->m_body->GetFixtureList(); }
};

class PhysicsPairOrder : public PhysicsCategories, public ::testing::WithParamInterface<bool> {};

TEST_P(PhysicsPairOrder, PairedObjectsGetSlotsHoldingEachOthersBitsWhicheverIsBoundFirst)
{
    StartWorld({Object("obj_a", {{EVENT_COLLISION, 1, 0}}), Object("obj_b", {{EVENT_COLLISION, 0, 1}})},
               {{0, 0, 0, 100001}, {50, 0, 1, 100002}});
    // With the parameter true, 100002 is bound first. Slots are then expected in binding order,
    // not in object order.
    const int32_t first = GetParam() ? 100002 : 100001, second = GetParam() ? 100001 : 100002;
    BindBox(I(first), 4, 4, 1);
    BindBox(I(second), 4, 4, 1);
    const PhysicsCategorySlot* slots = World()->m_slots;
    EXPECT_EQ(slots[0].objectIndex, I(first)->object_index);
    EXPECT_EQ(slots[1].objectIndex, I(second)->object_index);
    // Slot n carries the bit 1 << n, so slots 0 and 1 hold 1 and 2, and each mask is the other
    // slot's category.
    EXPECT_EQ(slots[0].categoryBits, 1u);
    EXPECT_EQ(slots[1].categoryBits, 2u);
    EXPECT_EQ(slots[0].maskBits, 2u);
    EXPECT_EQ(slots[1].maskBits, 1u);
    // The earlier body's filter was refreshed when the later one was made.
    EXPECT_EQ(PhysicsFilter_Mask(FirstFixture(first)), 2u);
    EXPECT_EQ(PhysicsFilter_Category(FirstFixture(second)), 2u);
}

INSTANTIATE_TEST_SUITE_P(EitherFirst, PhysicsPairOrder, ::testing::Bool());

TEST_F(PhysicsCategories, AnObjectWithoutCollisionEventsTouchesNothing)
{
    // Only obj_a declares an event. Being named by it is enough for obj_b to collide, while
    // obj_loner neither names a partner nor is named.
    StartWorld({Object("obj_a", {{EVENT_COLLISION, 1, 0}}), Object("obj_b", {}), Object("obj_loner", {})},
               {{0, 0, 0, 100001}, {0, 0, 1, 100002}, {0, 0, 2, 100003}});
    BindBox(I(100001), 4, 4, 1);
    BindBox(I(100002), 4, 4, 1);
    BindBox(I(100003), 4, 4, 1);
    // -1 means no slot; category and mask are then both zero.
    EXPECT_EQ(Body(I(100003))->m_categorySlot, -1);
    EXPECT_EQ(PhysicsFilter_Category(FirstFixture(100003)), 0u);
    EXPECT_EQ(PhysicsFilter_Mask(FirstFixture(100003)), 0u);
    PhysicsContactFilter filter;
    EXPECT_TRUE(filter.ShouldCollide(FirstFixture(100001), FirstFixture(100002)));
    EXPECT_FALSE(filter.ShouldCollide(FirstFixture(100001), FirstFixture(100003)));
}

TEST_F(PhysicsCategories, TheGroupDecidesForTwoFixturesOfOneNonZeroGroup)
{
    StartWorld({Object("obj_a", {}), Object("obj_b", {})}, {{0, 0, 0, 100001}, {0, 0, 1, 100002}});
    // Neither object has a collision event, so their masks alone would refuse the pair. The true
    // result for group 3 can therefore come only from the group.
    for (const int16 group : {int16(3), int16(-3)}) {
        for (int32_t id : {100001, 100002}) {
            PhysicsFixture* f = BoxFixture(4, 4, 1);
            f->m_definition.filter.groupIndex = group;
            World()->BindFixture(f, I(id), 0, 0);
        }
        PhysicsContactFilter filter;
        EXPECT_EQ(filter.ShouldCollide(FirstFixture(100001), FirstFixture(100002)), group > 0) << group;
        // Destroying both bodies lets the next round start with fresh ones that hold just the
        // fixture of the new group.
        for (int32_t id : {100001, 100002}) g_instanceHooks.destroyPhysicsBody(I(id));
    }
}

TEST_F(PhysicsCategories, AChildWithAsManyPartnersAsItsParentSharesItsSlot)
{
    // obj_parent and obj_same each have one partner (obj_wall); obj_more has two.
    StartWorld({Object("obj_wall", {}), Object("obj_parent", {{EVENT_COLLISION, 0, 0}}),
                Child("obj_same", 1, {{EVENT_COLLISION, 0, 0}}),
                Child("obj_more", 1, {{EVENT_COLLISION, 0, 0}, {EVENT_COLLISION, 4, 0}}), Object("obj_ball", {})},
               {{0, 0, 1, 100001}, {0, 0, 2, 100002}, {0, 0, 3, 100003}, {0, 0, 0, 100004}});
    // The wall is bound last, after the three objects that name it, yet its mask must still hold
    // their bits.
    for (int32_t id : {100001, 100002, 100003, 100004}) BindBox(I(id), 4, 4, 1);
    EXPECT_EQ(Body(I(100002))->m_categorySlot, Body(I(100001))->m_categorySlot);
    EXPECT_NE(Body(I(100003))->m_categorySlot, Body(I(100001))->m_categorySlot);
    // The wall's mask holds the parent's slot and obj_more's.
    const PhysicsCategorySlot& wall = World()->m_slots[Body(I(100004))->m_categorySlot];
    // Two bits cover three partners, because obj_same adds none of its own.
    EXPECT_EQ(wall.maskBits, World()->m_slots[Body(I(100001))->m_categorySlot].categoryBits |
                                 World()->m_slots[Body(I(100003))->m_categorySlot].categoryBits);
}

TEST_F(PhysicsCategories, TheThirtyThirdCategoryObjectIsReportedAndItsBodyTouchesNothing)
{
    // 33 objects with a collision event each with obj_target (object 33).
    std::vector<DataFile::ObjectSpec> objects;
    std::vector<DataFile::RoomInstanceSpec> instances;
    for (int32_t i = 0; i < 33; ++i) {
        const std::string name = "obj_" + std::to_string(i);
        objects.push_back(Object(name.c_str(), {{EVENT_COLLISION, 33, 0}}));
        instances.push_back({0, 0, i, 100001 + i});
    }
    objects.push_back(Object("obj_target", {}));
    StartWorld(objects, instances);
    // Matching slot numbers 0 to 31 also show that obj_target, which has no instance here, uses up
    // no slot.
    for (int32_t i = 0; i < 32; ++i) {
        BindBox(I(100001 + i), 4, 4, 1);
        EXPECT_EQ(Body(I(100001 + i))->m_categorySlot, i);
    }
    // No error yet: all 32 slots can be filled without a report, so the message below belongs to
    // the next binding.
    EXPECT_EQ(LastError(), "");
    BindBox(I(100033), 4, 4, 1);
    EXPECT_NE(LastError().find("Unable to assign a collision category for object obj_32.\nConsider using parenting "
                               "to reduce collision overheads where possible."),
              std::string::npos)
        << LastError();
    EXPECT_EQ(Body(I(100033))->m_categorySlot, -1);
    EXPECT_EQ(PhysicsFilter_Category(FirstFixture(100033)), 0u);
    EXPECT_EQ(PhysicsFilter_Mask(FirstFixture(100033)), 0u);
}

TEST_F(PhysicsCategories, AFixtureAddedToAnExistingBodyRefreshesNoOtherBody)
{
    // obj_b gets two instances so that one can still be without a body when the last step needs a
    // new one.
    StartWorld({Object("obj_a", {{EVENT_COLLISION, 1, 0}}), Object("obj_b", {})},
               {{0, 0, 0, 100001}, {0, 0, 1, 100002}, {0, 0, 1, 100003}});
    BindBox(I(100001), 4, 4, 1);
    BindBox(I(100002), 4, 4, 1);
    b2Fixture* stale = FirstFixture(100001);
    // Zeroing the mask by hand plants a marker: a refresh would put back 2, the bit of obj_b's
    // slot.
    PhysicsFilter_Set(stale, 1, 0, 0);
    // This body already exists, so the marker must survive.
    BindBox(I(100002), 2, 2, 1);
    EXPECT_EQ(PhysicsFilter_Mask(stale), 0u);
    // Here a new body is made, which refreshes the others and restores the mask.
    BindBox(I(100003), 4, 4, 1);
    EXPECT_EQ(PhysicsFilter_Mask(stale), 2u);
}

} // namespace CategoriesTests
