// Bodies made for instances of objects with physics settings: a circle or a
// polygon from the object's shape points, scaled by the instance's image
// scale, with the object's material; the shape reports; nothing without a
// sprite; and the body made again when the instance changes object.
#include "Physics/PhysicsRoom.h"

#include "Sprite/Sprite_Main.h"
#include "Sprite/Sprite_NameMap.h"

namespace ObjectShapeTests {

// Builds one-off object specs, starts a room world from them and reads back the Box2D bodies that
// result. PhysicsObject describes an object and At places an instance of it at (100, 100), and
// both lists go to StartWorld. The checks then reach the Box2D fixture through Made, or look for
// the absence of a body in m_physicsBody. Expected sizes are in metres at 0.1 per pixel, while
// points and instance positions are in pixels.
class PhysicsObjectShape : public PhysicsRoom {
protected:
    // The base room is set up before the sprite module, and the sprite added last gives the
    // default sprite index 0 of PhysicsObject something to refer to.
    void SetUp() override
    {
        PhysicsRoom::SetUp();
        SpriteNameMap::Init();
        Sprite_RegisterModule();
        Sprite_AddNew();
    }

    void TearDown() override
    {
        // The base is torn down while the sprites still exist; they are freed only afterwards.
        PhysicsRoom::TearDown();
        Sprite_FreeAll();
    }

    // Shape 0 reads the points as a centre and a point on the rim, shape 1 as polygon corners. A
    // sprite of -1 means none.
    static DataFile::ObjectSpec PhysicsObject(const char* name, int32_t shape,
                                              std::vector<std::pair<float, float>> points, int32_t sprite = 0)
    {
        DataFile::ObjectSpec o = Object(name, {});
        o.sprite = sprite;
        o.usesPhysics = true;
        o.shape = shape;
        o.points = std::move(points);
        // The four material and damping values all differ, so a value copied into the wrong field
        // fails a check.
        o.density = 0.5f;
        o.restitution = 0.25f;
        o.friction = 0.75f;
        o.linearDamping = 0.125f;
        o.group = 3;
        return o;
    }

    // The object argument is an index into the object list passed to StartWorld.
    static DataFile::RoomInstanceSpec At(int32_t id, int32_t object, float xscale = 1, float yscale = 1)
    {
        DataFile::RoomInstanceSpec spec{100, 100, object, id};
        spec.xscale = xscale;
        spec.yscale = yscale;
        return spec;
    }

    // Dereferences the body unchecked, so the instance must already have one. Only the head of the
    // fixture list is returned.
    static const b2Fixture* Made(int32_t id) { return Body(I(id))->m_body->GetFixtureList(); }
};

TEST_F(PhysicsObjectShape, ACircleTakesItsCentreAndRadiusFromThePointsAndTheImageScale)
{
    StartWorld({PhysicsObject("obj_ball", 0, {{8, 8}, {8, 0}})}, {At(100001, 0, 2, 2)}, 60, 0);
    ASSERT_NE(I(100001)->m_physicsBody, nullptr);
    const auto* circle = static_cast<const b2CircleShape*>(Made(100001)->GetShape());
    EXPECT_EQ(circle->GetType(), b2Shape::e_circle);
    // The points (8, 8) and (8, 0) are 8 pixels apart; scaled by 2 that is 16 pixels, or 1.6 m.
    EXPECT_FLOAT_EQ(circle->m_radius, 1.6f);
    // The body's origin is the circle's centre, 16 pixels right and down.
    EXPECT_NEAR(Body(I(100001))->m_body->GetPosition().x, 11.6f, 1e-5f);
    EXPECT_NEAR(Body(I(100001))->m_body->GetPosition().y, 11.6f, 1e-5f);
    // The body sits at pixel 116, and 116 - 16 gives back the instance's x of 100.
    EXPECT_FLOAT_EQ(Body(I(100001))->m_offsetX, -16);
    // The object's material and damping.
    EXPECT_FLOAT_EQ(Made(100001)->GetDensity(), 0.5f);
    EXPECT_FLOAT_EQ(Made(100001)->GetRestitution(), 0.25f);
    EXPECT_FLOAT_EQ(Made(100001)->GetFriction(), 0.75f);
    EXPECT_EQ(Made(100001)->GetFilterData().groupIndex, 3);
    EXPECT_FLOAT_EQ(Body(I(100001))->m_body->GetLinearDamping(), 0.125f);
    EXPECT_EQ(Body(I(100001))->m_body->GetType(), b2_dynamicBody);
    // The fixture description was dropped after the binding.
    EXPECT_EQ(PhysicsFixture_Find(1), nullptr);
    // The write-back puts the instance where it was.
    Run_DoStep();
    EXPECT_NEAR(I(100001)->x, 100, 1e-3f);
}

TEST_F(PhysicsObjectShape, ACircleScaledUnevenlyIsReportedAndKeepsItsSize)
{
    StartWorld({PhysicsObject("obj_ball", 0, {{8, 8}, {8, 0}})}, {At(100001, 0, 2, 3)}, 60, 0);
    EXPECT_NE(LastError().find("Image scale for physics object using circle collision should not vary across axes: "
                               "obj_ball"),
              std::string::npos)
        << LastError();
    // Neither scale is applied: 8 pixels stay 0.8 m, not 1.6 or 2.4.
    EXPECT_FLOAT_EQ(Made(100001)->GetShape()->m_radius, 0.8f);
}

TEST_F(PhysicsObjectShape, ACircleWithoutItsTwoPointsIsReportedAndMakesNoBody)
{
    // A lone centre point leaves no second point to measure a radius from.
    StartWorld({PhysicsObject("obj_ball", 0, {{8, 8}})}, {At(100001, 0)}, 60, 0);
    EXPECT_NE(LastError().find("Corrupt shape data for obj_ball"), std::string::npos) << LastError();
    EXPECT_EQ(I(100001)->m_physicsBody, nullptr);
}

TEST_F(PhysicsObjectShape, AMirroredPolygonKeepsItsWindingAndItsSize)
{
    // Negating x reverses the order in which these corners run, so the mirrored instance needs
    // them reordered.
    const std::vector<std::pair<float, float>> square = {{0, 0}, {16, 0}, {16, 8}, {0, 8}};
    g_error.caught = true; // an anti-clockwise polygon would raise an error here
    StartWorld({PhysicsObject("obj_box", 1, square)}, {At(100001, 0, -1, 1), At(100002, 0, 2, 1)}, 60, 0);
    g_error.caught = false;
    EXPECT_FALSE(g_error.pending) << g_error.pendingText;
    // The 16-pixel width spans -1.6 to 0 m when mirrored and 0 to 3.2 m when doubled.
    for (const auto& [id, left, right] : {std::tuple{100001, -1.6f, 0.0f}, std::tuple{100002, 0.0f, 3.2f}}) {
        const b2AABB box = Made(id)->GetAABB(0);
        const b2Vec2 origin = Body(I(id))->m_body->GetPosition();
        // Box2D pads a polygon's bounding box by b2_polygonRadius on each side.
        EXPECT_NEAR(box.lowerBound.x - origin.x, left - b2_polygonRadius, 1e-5f) << id;
        EXPECT_NEAR(box.upperBound.x - origin.x, right + b2_polygonRadius, 1e-5f) << id;
        EXPECT_NEAR(box.upperBound.y - origin.y, 0.8f + b2_polygonRadius, 1e-5f) << id;
    }
}

TEST_F(PhysicsObjectShape, NoBodyWithoutASpriteOrWithoutAWorld)
{
    StartWorld({PhysicsObject("obj_ghost", 0, {{8, 8}, {8, 0}}, -1)}, {At(100001, 0)}, 60, 0);
    EXPECT_EQ(I(100001)->m_physicsBody, nullptr);
    CInstance plain(0, 0, 100009, 0, false);
    // With a sprite set, the null world passed next is what prevents the body.
    plain.sprite_index = 0;
    plain.CreatePhysicsFixture(nullptr);
    EXPECT_EQ(plain.m_physicsBody, nullptr);
}

TEST_F(PhysicsObjectShape, ChangingObjectMakesTheBodyAgainFromTheNewObject)
{
    StartWorld({PhysicsObject("obj_ball", 0, {{8, 8}, {8, 0}}), PhysicsObject("obj_box", 1, {{0, 0}, {16, 0}, {16, 16}}),
                Object("obj_plain", {})},
               {At(100001, 0)}, 60, 0);
    const void* first = I(100001)->m_physicsBody;
    I(100001)->ChangeObject(1);
    ASSERT_NE(I(100001)->m_physicsBody, nullptr);
    EXPECT_NE(I(100001)->m_physicsBody, first);
    EXPECT_EQ(Made(100001)->GetShape()->GetType(), b2Shape::e_polygon);
    // A count of one shows that the circle's body left the world when the polygon's was made.
    EXPECT_EQ(World()->World()->GetBodyCount(), 1);
    I(100001)->ChangeObject(2);
    // obj_plain has no physics settings, so the old body goes and none replaces it.
    EXPECT_EQ(I(100001)->m_physicsBody, nullptr);
    EXPECT_EQ(World()->World()->GetBodyCount(), 0);
}

} // namespace ObjectShapeTests
