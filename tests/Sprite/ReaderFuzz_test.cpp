// Vector sprite streams over their seed corpus and mutations of it (see
// Fixtures/ReaderFuzz.h), on the offscreen graphics device: each stream is
// loaded into a sprite and its frames drawn. The libFuzzer target
// VectorSprite runs the same entry. No stream may crash, hang or leak.
#include "DataFile/DataFileWriter_Vector.h"
#include "Fixtures/ReaderFuzz.h"
#include "Graphics_FuzzRead.h"

namespace ReaderFuzzTests {

using namespace DataFile;
using ReaderFuzz::Bytes;

VectorItemSpec Square(VectorFillSpec fill)
{
    VectorItemSpec item;
    item.shapes.resize(1);
    item.shapes[0].fills = {fill};
    item.shapes[0].lineColours = {0xFF000000u};
    item.shapes[0].meshes = {VectorRectangle(0, 0, 400, 400, 0)};
    return item;
}

VectorObjectSpec Placed(int32_t item, int32_t depth, float x, int32_t clipDepth = 0)
{
    VectorObjectSpec o;
    o.item = item;
    o.depth = depth;
    o.clipDepth = clipDepth;
    o.matrix = {1, 0, x * 20, 0, 1, 0};
    return o;
}

// One solid square (in both header forms), and a stream with a gradient, a
// bitmap item, a bitmap fill and a clip over two frames.
std::vector<Bytes> VectorSpriteSeeds()
{
    VectorFillSpec solid;
    solid.colour = 0xFFFF0000u;
    VectorStreamSpec plain;
    plain.items = {Square(solid)};
    plain.frames.resize(1);
    plain.frames[0].objects = {Placed(0, 1, 0)};
    plain.bounds[1] = plain.bounds[3] = 400;
    VectorStreamSpec old = plain;
    old.version = 4;

    VectorFillSpec gradient;
    gradient.type = 2;
    gradient.kind = 1;
    gradient.matrix = {32768.0f / 400.0f, 0, -16384, 0, 32768.0f / 400.0f, -16384};
    gradient.stops = {{0, 0xFFFF0000u}, {128, 0x8000FF00u}, {255, 0xFF0000FFu}};
    VectorItemSpec bitmap;
    bitmap.type = 2;
    bitmap.id = 7;
    bitmap.format = 6;
    bitmap.width = 2;
    bitmap.height = 1;
    bitmap.data = {0, 255, 0, 255, 0, 0, 255, 255};
    VectorFillSpec bitmapFill;
    bitmapFill.type = 3;
    bitmapFill.kind = 1;
    bitmapFill.bitmapId = 7;
    bitmapFill.matrix = {2.0f / 400.0f, 0, 0, 0, 1.0f / 400.0f, 0};
    VectorStreamSpec rich;
    rich.items = {Square(solid), Square(gradient), bitmap, Square(bitmapFill)};
    rich.frames.resize(2);
    rich.frames[0].objects = {Placed(0, 1, 0), Placed(1, 2, 20), Placed(3, 3, 40), Placed(0, 4, 60, 5),
                              Placed(1, 5, 50)};
    rich.frames[1].objects = {Placed(3, 1, 0)};
    rich.bounds[1] = 1600;
    rich.bounds[3] = 400;
    return {VectorStream(plain), VectorStream(old), VectorStream(rich)};
}

// Bounds far past the 32-bit range, gradient stops far outside 0 to 255 and
// a colour multiplier at the 32-bit limit (the VectorSprite fuzz target
// found the conversions and products of these overflowing): the sizes are
// held at the ends of the range and every frame draws.
TEST(SpriteReaderFuzz, OutOfRangeBoundsStopsAndColoursAreHeld)
{
    VectorFillSpec gradient;
    gradient.type = 2;
    gradient.stops = {{INT32_MIN, 0xFFFF0000u}, {67108865, 0xFF0000FFu}};
    VectorFillSpec solid;
    VectorStreamSpec s;
    s.items = {Square(gradient), Square(solid)};
    s.frames.resize(1);
    s.frames[0].objects = {Placed(0, 1, 0), Placed(1, 2, 10)};
    for (int32_t& m : s.frames[0].objects[1].multiply) m = INT32_MAX;
    s.bounds[0] = s.bounds[2] = -1e30f;
    s.bounds[1] = s.bounds[3] = 1e30f;
    const Bytes stream = VectorStream(s);
    ReaderFuzz::InOwnProcess([&] {
        ASSERT_TRUE(FuzzSupport::OpenGraphics());
        CSprite sprite;
        ASSERT_TRUE(sprite.LoadVector(stream.data(), uint32_t(stream.size()), 0, 0));
        EXPECT_EQ(sprite.m_width, 2147483520);
        EXPECT_EQ(sprite.m_bbox.left, INT32_MIN);
        EXPECT_EQ(sprite.m_radius, 2147483520);
        FuzzGraphics::VectorSprite(stream.data(), stream.size());
    });
}

TEST(SpriteReaderFuzz, VectorSpriteSurvivesItsCorpusAndMutations)
{
    ReaderFuzz::Run("VectorSprite", FuzzGraphics::VectorSprite, VectorSpriteSeeds, 3000);
}

} // namespace ReaderFuzzTests
