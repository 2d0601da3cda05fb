#include "Graphics_API/Graphics_Bitmap.h"
#include "Platform/MemoryManager.h"
#include "Sprite/SpriteFixture.h"

#include <cstring>

namespace MaskTests {

// A mask of w × h bytes with the listed pixels solid.
std::vector<uint8_t> MaskWith(int32_t w, int32_t h, std::initializer_list<std::pair<int, int>> solid)
{
    std::vector<uint8_t> mask(size_t(w) * h, 0);
    for (auto [x, y] : solid) mask[size_t(y) * w + x] = 1;
    return mask;
}

// An own frame image of ARGB pixels: alpha 0 everywhere but the listed pixels.
CBitmap32* ImageWith(int32_t w, int32_t h, std::initializer_list<std::pair<int, int>> opaque, uint32_t pixel)
{
    auto* pixels = static_cast<uint32_t*>(MemoryManager::Alloc(size_t(w) * h * 4, __FILE__, __LINE__, true));
    for (auto [x, y] : opaque) pixels[y * w + x] = pixel;
    return CBitmap32::ConstructFromPixels(pixels, w, h);
}

SpriteRect Box(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return SpriteRect{left, top, right, bottom};
}


class MaskTest : public SpriteFixture {
protected:
    // Sprite 0 and 1: 4 × 4, origin 0, one mask each as given.
    void LoadPair(std::vector<uint8_t> mask0, std::vector<uint8_t> mask1)
    {
        DataFile::Writer w = Game();
        DataFile::SpriteSpec a = Sprite("a", 4, 4, 0, 0, {0}), b = Sprite("b", 4, 4, 0, 0, {1});
        a.precise = b.precise = true;
        a.masks = {std::move(mask0)};
        b.masks = {std::move(mask1)};
        DataFile::Sprt(w, {a, b});
        ASSERT_TRUE(Load(w));
    }

    // An own-frame sprite (no entries) of `frames` images.
    static void GiveImages(CSprite* sprite, std::vector<CBitmap32*> images)
    {
        sprite->m_entries.clear();
        sprite->m_numFrames = int32_t(images.size());
        sprite->m_width = images[0]->GetWidth();
        sprite->m_height = images[0]->GetHeight();
        sprite->m_bitmaps = std::move(images);
    }
};

TEST_F(MaskTest, PackedMasksUnpackMostSignificantBitFirst)
{
    DataFile::Writer w = Game();
    DataFile::SpriteSpec s = Sprite("m", 10, 2, 0, 0, {0});
    s.masks = {MaskWith(10, 2, {{0, 0}, {7, 0}, {8, 0}, {9, 1}})};
    DataFile::Sprt(w, {s});
    ASSERT_TRUE(Load(w));
    CSprite* sprite = Sprite_ByIndex(0);
    EXPECT_FALSE(sprite->HasMasks()); // made at the first precise test
    sprite->UnpackMasks();
    ASSERT_TRUE(sprite->HasMasks());
    EXPECT_EQ(sprite->m_masks[0], MaskWith(10, 2, {{0, 0}, {7, 0}, {8, 0}, {9, 1}}));
}

// Two unscaled, unturned sprites whose boxes overlap in one pixel collide
// exactly when both masks are solid there.
TEST_F(MaskTest, OnePixelOverlapNeedsBothMasksSolid)
{
    struct Case {
        bool firstSolid, secondSolid;
    };
    for (Case c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
        // Sprite a at (0, 0) covers 0..3; b at (3, 3) covers 3..6: overlap (3, 3)
        // is a's pixel (3, 3) and b's pixel (0, 0).
        std::vector<uint8_t> a = MaskWith(4, 4, {{0, 0}}), b = MaskWith(4, 4, {{3, 3}});
        if (c.firstSolid) a[15] = 1;
        if (c.secondSolid) b[0] = 1;
        LoadPair(a, b);
        CSprite* s0 = Sprite_ByIndex(0);
        CSprite* s1 = Sprite_ByIndex(1);
        EXPECT_EQ(s0->PreciseCollision(0, Box(0, 0, 3, 3), 0, 0, 1, 1, 0, s1, 0, Box(3, 3, 6, 6), 3, 3, 1, 1, 0),
                  c.firstSolid && c.secondSolid);
        Sprite_FreeAll();
    }
}

TEST_F(MaskTest, SpriteWithoutMasksIsSolidWhereverItsBoxIs)
{
    LoadPair(MaskWith(4, 4, {{3, 3}}), MaskWith(4, 4, {}));
    CSprite* s0 = Sprite_ByIndex(0);
    CSprite* s1 = Sprite_ByIndex(1);
    s1->m_fileMaskCount = 0; // an opaque sprite: precise checking without masks
    EXPECT_TRUE(s0->PreciseCollision(0, Box(0, 0, 3, 3), 0, 0, 1, 1, 0, s1, 0, Box(3, 3, 6, 6), 3, 3, 1, 1, 0));
    EXPECT_TRUE(s1->PointCollision(0, Box(3, 3, 6, 6), 3, 3, 1, 1, 0, 4, 4));
    EXPECT_TRUE(s1->RectangleCollision(0, Box(3, 3, 6, 6), 3, 3, 1, 1, 0, Box(5, 5, 9, 9)));
}

// 1 / 1.0000001 is not 1.0 as a float, so the scaled form runs: ten pixels
// from the position map to column 9, where the fast form would find column 10.
TEST_F(MaskTest, NearlyUnitScaleTakesTheScaledForm)
{
    ASSERT_NE(1.0f / 1.0000001f, 1.0f);
    DataFile::Writer w = Game();
    DataFile::SpriteSpec wide = Sprite("wide", 16, 1, 0, 0, {0}), dot = Sprite("dot", 1, 1, 0, 0, {1});
    wide.masks = {MaskWith(16, 1, {{10, 0}})};
    dot.masks = {MaskWith(1, 1, {{0, 0}})};
    DataFile::Sprt(w, {wide, dot});
    ASSERT_TRUE(Load(w));
    CSprite* s0 = Sprite_ByIndex(0);
    CSprite* s1 = Sprite_ByIndex(1);
    EXPECT_TRUE(s0->PreciseCollision(0, Box(0, 0, 15, 0), 0, 0, 1, 1, 0, s1, 0, Box(10, 0, 10, 0), 10, 0, 1, 1, 0));
    EXPECT_FALSE(
        s0->PreciseCollision(0, Box(0, 0, 15, 0), 0, 0, 1.0000001f, 1, 0, s1, 0, Box(10, 0, 10, 0), 10, 0, 1, 1, 0));
}

// A mapped coordinate of -0.5: the point test floors it to -1 (outside), the
// sprite-against-sprite test truncates it to 0 (inside).
TEST_F(MaskTest, MinusHalfIsOutsideForPointsAndInsideForSprites)
{
    LoadPair(MaskWith(4, 4, {{0, 0}}), MaskWith(4, 4, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
    CSprite* s0 = Sprite_ByIndex(0);
    CSprite* s1 = Sprite_ByIndex(1);
    // Scale 2 at x = 10: room x 9 gives (9 - 10) / 2 = -0.5.
    EXPECT_FALSE(s0->PointCollision(0, Box(10, 0, 17, 7), 10, 0, 2, 2, 0, 9, 0));
    EXPECT_TRUE(s0->PointCollision(0, Box(10, 0, 17, 7), 10, 0, 2, 2, 0, 10, 0));
    EXPECT_TRUE(s0->PreciseCollision(0, Box(9, 0, 17, 7), 10, 0, 2, 2, 0, s1, 0, Box(6, 0, 9, 0), 6, 0, 1, 1, 0));
}

TEST_F(MaskTest, PointOnTheRightEdgeOfTheFrameIsNotSolid)
{
    LoadPair(MaskWith(4, 4, {{3, 0}}), MaskWith(4, 4, {}));
    CSprite* s0 = Sprite_ByIndex(0);
    EXPECT_TRUE(s0->PointCollision(0, Box(0, 0, 3, 3), 0, 0, 1, 1, 0, 3, 0));
    EXPECT_FALSE(s0->PointCollision(0, Box(0, 0, 3, 3), 0, 0, 1, 1, 0, 4, 0));
}

TEST_F(MaskTest, TurnedSpriteMapsPointsThroughTheRotation)
{
    LoadPair(MaskWith(4, 4, {{3, 0}}), MaskWith(4, 4, {}));
    CSprite* s0 = Sprite_ByIndex(0);
    // Turned 90 degrees counter-clockwise about its origin at (10, 10): frame
    // pixel (3, 0) lies at room (10, 7).
    EXPECT_TRUE(s0->PointCollision(0, Box(0, 0, 20, 20), 10, 10, 1, 1, 90, 10, 7));
    EXPECT_FALSE(s0->PointCollision(0, Box(0, 0, 20, 20), 10, 10, 1, 1, 90, 10, 6));
    EXPECT_FALSE(s0->PointCollision(0, Box(0, 0, 20, 20), 10, 10, 1, 1, 90, 13, 10));
    EXPECT_TRUE(s0->PointCollision(0, Box(0, 0, 20, 20), 10, 10, 1, 1, 0, 13, 10));
}

TEST_F(MaskTest, RectangleEllipseAndLineTests)
{
    LoadPair(MaskWith(4, 4, {{2, 2}}), MaskWith(4, 4, {}));
    CSprite* s = Sprite_ByIndex(0);
    const SpriteRect box = Box(10, 10, 13, 13);
    EXPECT_TRUE(s->RectangleCollision(0, box, 10, 10, 1, 1, 0, Box(12, 12, 20, 20)));
    EXPECT_FALSE(s->RectangleCollision(0, box, 10, 10, 1, 1, 0, Box(13, 13, 20, 20)));
    // The ellipse's rectangle corner reaches (12, 12) but the ellipse does not.
    EXPECT_FALSE(s->EllipseCollision(0, box, 10, 10, 1, 1, 0, Box(12, 12, 20, 20)));
    EXPECT_TRUE(s->EllipseCollision(0, box, 10, 10, 1, 1, 0, Box(8, 8, 16, 16)));
    // A vertical segment is tested as the rectangle x 12 .. 12.
    EXPECT_TRUE(s->LineCollision(0, box, 10, 10, 1, 1, 0, 12, 0, 12, 20));
    EXPECT_FALSE(s->LineCollision(0, box, 10, 10, 1, 1, 0, 11, 0, 11, 20));
    // A diagonal through (12, 12).
    EXPECT_TRUE(s->LineCollision(0, box, 10, 10, 1, 1, 0, 10, 10, 13, 13));
    EXPECT_FALSE(s->LineCollision(0, box, 10, 10, 1, 1, 0, 10, 13, 13, 10));
}

TEST_F(MaskTest, CollisionMaskShapes)
{
    DataFile::Writer w = Game();
    DataFile::Sprt(w, {Sprite("shape", 10, 10, 0, 0, {0})});
    ASSERT_TRUE(Load(w));
    CSprite* s = Sprite_ByIndex(0);
    GiveImages(s, {ImageWith(10, 10, {}, 0)});
    // Kind 2 over the box 0..9: centre (4, 4), radii 4.5.
    s->SetCollisionMask(true, BBOX_MANUAL, Box(0, 0, 9, 9), 2, 0);
    EXPECT_EQ(s->MaskAt(0, 0, 4), 1);
    EXPECT_EQ(s->MaskAt(0, 9, 4), 0);
    EXPECT_EQ(s->MaskAt(0, 4, 0), 1);
    // Kind 1 over a clamped box.
    s->SetCollisionMask(true, BBOX_MANUAL, Box(-5, 2, 3, 40), 1, 0);
    EXPECT_EQ(s->m_bbox.left, 0);
    EXPECT_EQ(s->m_bbox.bottom, 9);
    EXPECT_EQ(s->MaskAt(0, 3, 9), 1);
    EXPECT_EQ(s->MaskAt(0, 4, 9), 0);
    EXPECT_EQ(s->MaskAt(0, 3, 1), 0);
    // Kind 3: the diamond's corners are not solid.
    s->SetCollisionMask(true, BBOX_FULL, Box(0, 0, 0, 0), 3, 0);
    EXPECT_EQ(s->MaskAt(0, 4, 4), 1);
    EXPECT_EQ(s->MaskAt(0, 0, 0), 0);
}

TEST_F(MaskTest, PreciseMaskToleranceAndSharedMasks)
{
    DataFile::Writer w = Game();
    DataFile::Sprt(w, {Sprite("frames", 4, 1, 0, 0, {0})});
    ASSERT_TRUE(Load(w));
    CSprite* s = Sprite_ByIndex(0);
    GiveImages(s, {ImageWith(4, 1, {{0, 0}}, 0x01FFFFFF), ImageWith(4, 1, {{1, 0}}, 0xFF000000),
                   ImageWith(4, 1, {{2, 0}}, 0x80FFFFFF)});
    s->SetCollisionMask(true, BBOX_AUTOMATIC, Box(0, 0, 0, 0), 0, 0);
    const auto masks0 = s->m_masks;
    s->SetCollisionMask(true, BBOX_AUTOMATIC, Box(0, 0, 0, 0), 0, 128);
    EXPECT_EQ(s->m_masks, masks0);
    EXPECT_EQ(s->MaskAt(0, 0, 0), 1);
    s->SetCollisionMask(true, BBOX_AUTOMATIC, Box(0, 0, 0, 0), 0, 0xFFFFFFFFu);
    for (int f = 0; f < 3; ++f)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(s->MaskAt(f, x, 0), 0);
    // Not separate: every later frame is united with frame 0 (not with the
    // frame before it).
    s->SetCollisionMask(false, BBOX_AUTOMATIC, Box(0, 0, 0, 0), 0, 0);
    EXPECT_EQ(s->m_masks[2], MaskWith(4, 1, {{0, 0}, {2, 0}}));
    EXPECT_EQ(s->m_masks[1], MaskWith(4, 1, {{0, 0}, {1, 0}}));
}

TEST_F(MaskTest, VectorMaskRunsAreCutAtTheMaskSize)
{
    DataFile::Writer w = Game();
    DataFile::Sprt(w, {Sprite("runs", 4, 2, 0, 0)});
    ASSERT_TRUE(Load(w));
    CSprite* s = Sprite_ByIndex(0);
    s->m_precise = true;
    // 3 empty, 2 solid, then a run of 128 solid bytes that would overrun the 8.
    const uint8_t runs0[] = {0x02, 0x81, 0xFF};
    const uint8_t* runs[] = {runs0};
    const int32_t counts[] = {3};
    s->UnpackVectorMasks(runs, counts, 1);
    ASSERT_TRUE(s->HasMasks());
    EXPECT_EQ(s->m_masks[0], std::vector<uint8_t>({0, 0, 0, 1, 1, 1, 1, 1}));
}

} // namespace MaskTests
