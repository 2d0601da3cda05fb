// Collision tests of the posed rig, whose only bounding polygon is the
// 16 × 16 box around its root: the posed box, points, lines, rectangles,
// ellipses, another rig and a sprite's frame.
#include "Skeleton/SkeletonFixture.h"
#include "Sprite/Sprite_Class.h"

#include <array>

namespace CollisionTests {

using Placement = SkeletonAnimation::Placement;

constexpr Placement kAt100{0, 100, 100, 1, 1, 0};
constexpr Placement kDoubled{0, 100, 100, 2, 2, 0};

TEST(SkeletonCollision, ThePosedBoxFollowsPlaceAndScale)
{
    SkeletonAnimation s(SkeletonRig::ReadAssets());
    int32_t box[4];
    ASSERT_TRUE(s.GetBoundingBox(box, kAt100));
    EXPECT_EQ(std::vector<int32_t>(box, box + 4), (std::vector<int32_t>{92, 92, 108, 108}));
    ASSERT_TRUE(s.GetBoundingBox(box, kDoubled));
    EXPECT_EQ(std::vector<int32_t>(box, box + 4), (std::vector<int32_t>{84, 84, 116, 116}));

    ASSERT_TRUE(s.SetAttachment("hitbox", nullptr));
    s.GetSkeleton().x = 0; // a change, so the next pose updates the bounds
    EXPECT_FALSE(s.GetBoundingBox(box, kAt100)) << "no bounding polygon left";
}

TEST(SkeletonCollision, PointsLinesRectanglesAndEllipses)
{
    SkeletonAnimation s(SkeletonRig::ReadAssets());
    struct Case {
        const char* what;
        bool (*test)(SkeletonAnimation&, const Placement&);
        bool atOne, doubled;
    };
    const Case cases[] = {
        {"point at the root", [](SkeletonAnimation& a, const Placement& p) { return a.CollisionPoint(p, 100, 100); },
         true, true},
        {"point 12 to the right", [](SkeletonAnimation& a, const Placement& p) { return a.CollisionPoint(p, 112, 100); },
         false, true},
        {"line through the box", [](SkeletonAnimation& a, const Placement& p) { return a.CollisionLine(p, 80, 100, 120, 100); },
         true, true},
        {"line above the box",
         [](SkeletonAnimation& a, const Placement& p) { return a.CollisionLine(p, 80, 89, 120, 89); }, false, true},
        {"rectangle over a corner",
         [](SkeletonAnimation& a, const Placement& p) { return a.CollisionRectangle(p, 105, 105, 150, 150); }, true, true},
        {"rectangle beside the box",
         [](SkeletonAnimation& a, const Placement& p) { return a.CollisionRectangle(p, 110, 80, 150, 120); }, false, true},
        {"ellipse round the root",
         [](SkeletonAnimation& a, const Placement& p) { return a.CollisionEllipse(p, 90, 95, 110, 105); }, true, true},
        {"ellipse whose box only meets the corner",
         [](SkeletonAnimation& a, const Placement& p) { return a.CollisionEllipse(p, 106, 106, 130, 130); }, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.test(s, kAt100), c.atOne);
        EXPECT_EQ(c.test(s, kDoubled), c.doubled);
    }
}

TEST(SkeletonCollision, AnotherRigAndASpriteFrame)
{
    const auto assets = SkeletonRig::ReadAssets();
    SkeletonAnimation s(assets), other(assets);
    EXPECT_TRUE(s.CollisionSkeleton(kAt100, other, {0, 110, 104, 1, 1, 0}));
    EXPECT_FALSE(s.CollisionSkeleton(kAt100, other, {0, 130, 100, 1, 1, 0}));

    // A precise 8 × 8 sprite whose mask is solid only in its right half.
    CSprite sprite;
    sprite.m_width = sprite.m_height = 8;
    sprite.m_masksUnpacked = true;
    sprite.m_masks.assign(1, std::vector<uint8_t>(64, 0));
    for (int y = 0; y < 8; ++y)
        for (int x = 4; x < 8; ++x) sprite.m_masks[0][size_t(y * 8 + x)] = 1;
    const auto at = [](float x, float angle) { return Placement{0, x, 96, 1, 1, angle}; };
    const auto boxAt = [](int32_t x) { return std::array<int32_t, 4>{x, 96, x + 7, 103}; };
    // At x = 105 the solid half (109..112) lies right of the box (ends at 108).
    EXPECT_FALSE(s.CollisionSprite(kAt100, sprite, at(105, 0), boxAt(105).data()));
    EXPECT_TRUE(s.CollisionSprite(kAt100, sprite, at(102, 0), boxAt(102).data()));
    // Turned half round about its origin (its top-left corner) the solid half faces left, into the box.
    EXPECT_TRUE(s.CollisionSprite(kAt100, sprite, at(112, 180), std::array<int32_t, 4>{104, 88, 112, 96}.data()));
    sprite.m_precise = false;
    EXPECT_TRUE(s.CollisionSprite(kAt100, sprite, at(105, 0), boxAt(105).data())) << "an imprecise frame is solid";
}

} // namespace CollisionTests
