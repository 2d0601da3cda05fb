// Vector sprites: streams written by the data-file writer, read from a SPRT
// record and from a ".kws" file, drawn offscreen with each fill kind, a clip
// and the anti-aliasing fringe (checked by pixels and saved as
// "vector_sprites.png" in the build folder), and damaged streams refused.
#include "Platform/Console.h"
#include "DataFile/DataFileWriter_Sprites.h"
#include "DataFile/DataFileWriter_Vector.h"
#include "Fixtures/CaptureConsole.h"
#include "Graphics_API/Graphics_Primitives.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/GraphicsTestWindow.h"
#include "Runner/Runner_DataChunks.h"
#include "Runner/Runner_State.h"
#include "Sprite/Sprite_Main.h"
#include "Sprite/Sprite_NameMap.h"
#include "Sprite/Sprite_Vector.h"
#include "Support/Support_ChunkRegistry.h"
#include "Support/Support_DataFile.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace VectorSpriteTests {

using namespace DataFile;

constexpr uint32_t RED = 0xFFFF0000u, GREEN = 0xFF00FF00u, BLUE = 0xFF0000FFu, BLACK = 0xFF000000u;

// Within 2 on each channel: a solid fill's colour is taken times the draw
// colour over 256, so full channels come out at 254.
bool Near(uint32_t a, uint32_t b)
{
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 2) return false;
    return true;
}

// A square of side 20 pixels (400 twentieths) at the origin, filled with fill style 0.
VectorItemSpec Square(VectorFillSpec fill)
{
    VectorItemSpec item;
    item.shapes.resize(1);
    item.shapes[0].fills = {fill};
    item.shapes[0].meshes = {VectorRectangle(0, 0, 400, 400, 0)};
    return item;
}

VectorFillSpec Solid(uint32_t colour)
{
    VectorFillSpec f;
    f.colour = colour;
    return f;
}

VectorObjectSpec Placed(int32_t item, int32_t depth, float x, float y, int32_t clipDepth = 0)
{
    VectorObjectSpec o;
    o.item = item;
    o.depth = depth;
    o.clipDepth = clipDepth;
    o.matrix = {1, 0, x * 20, 0, 1, y * 20};
    return o;
}

// Items: 0 red square, 1 linear gradient square (red to blue along x),
// 2 bitmap item (2 × 1: green, blue), 3 square filled with that bitmap,
// 4 green square. Frame 0: the red, gradient and bitmap squares side by side
// and a clip (a red square at depth 4, clipping up to depth 5) over which a
// green square twice as wide shows only inside the clip. Frame 1: one green
// square.
VectorStreamSpec Stream()
{
    VectorStreamSpec s;
    VectorFillSpec gradient;
    gradient.type = 2;
    gradient.kind = 0;
    // Shape x 0 … 400 onto the gradient square -16384 … 16384.
    gradient.matrix = {32768.0f / 400.0f, 0, -16384, 0, 32768.0f / 400.0f, -16384};
    gradient.stops = {{0, RED}, {255, BLUE}};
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
    bitmapFill.matrix = {2.0f / 400.0f, 0, 0, 0, 1.0f / 400.0f, 0}; // the square onto the 2 × 1 image
    s.items = {Square(Solid(RED)), Square(gradient), bitmap, Square(bitmapFill), Square(Solid(GREEN))};
    VectorObjectSpec wide = Placed(4, 5, 60, 0);
    wide.matrix[0] = 2;
    s.frames.resize(2);
    s.frames[0].objects = {Placed(0, 1, 0, 0), Placed(1, 2, 20, 0), Placed(3, 3, 40, 0), Placed(0, 4, 60, 0, 5),
                           wide};
    s.frames[1].objects = {Placed(4, 1, 0, 0)};
    s.bounds[1] = 1600;
    s.bounds[3] = 400;
    return s;
}

class VectorSpriteTest : public GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        ASSERT_TRUE(Open(640, 480));
        Draw_InitState();
        Runner_ClearRegistries();
        DataFile_RegisterOwnReaders();
        SpriteNameMap::Init();
        StartClearedFrame();
        m_saved = g_runnerConsole;
        g_runnerConsole = &m_log;
    }
    void TearDown() override
    {
        g_runnerConsole = m_saved;
        g_vectorAntialias = VectorAntialiasState{};
        GraphicsFlush();
        Sprite_FreeAll();
        Texture_FreeAll();
        Runner_ClearRegistries();
        DataFile_SetBlock(nullptr, 0);
        DataFile_ClearDamage();
        GraphicsTest::TearDown();
    }

    // Reads a SPRT chunk holding one vector sprite with the stream.
    bool LoadRecord(const std::vector<uint8_t>& stream)
    {
        Writer w;
        w.Gen8(HeaderSpec{});
        SpriteSpec s;
        s.name = "spr_vector";
        s.versioned = true;
        s.type = 1;
        s.vectorStream = stream;
        Sprt(w, {s});
        w.Strg();
        m_block = w.Build();
        DataFile_SetBlock(m_block.data(), uint32_t(m_block.size()));
        bool ok = true;
        DataFile_ForEachChunk(m_block.data(), uint32_t(m_block.size()), [&ok](const DataChunk& c) {
            if (std::memcmp(c.tag, "SPRT", 4) == 0) ok = Sprite_LoadChunk(c.payload, c.length, g_DataFile.base);
            return true;
        });
        return ok && !DataFile_IsDamaged();
    }

    uint32_t At(int x, int y)
    {
        GraphicsFlush();
        return Pixel(x, y);
    }

    std::vector<uint8_t> m_block;
    CaptureConsole m_log;
    tagIConsole* m_saved = nullptr;
};


// Each fill kind and the clip, drawn at (100, 100): the frame's pixels as
// expected, and a picture of both frames for people.
TEST_F(VectorSpriteTest, FillsAndClipsDrawAsTheStreamSays)
{
    ASSERT_TRUE(LoadRecord(VectorStream(Stream())));
    CSprite* sprite = Sprite_ByIndex(0);
    ASSERT_EQ(sprite->m_type, SPRITE_VECTOR);
    EXPECT_EQ(sprite->m_numFrames, 2);
    SpriteDraw(sprite, 0, 100, 100, 1, 1, 0, 0xFFFFFF, 1);
    SpriteDraw(sprite, -1, 100, 140, 2, 2, 0, 0xFFFFFF, 1); // frame -1 is the last frame
    EXPECT_PRED2(Near, At(110, 110), RED);
    const uint32_t left = At(121, 110), right = At(138, 110);
    EXPECT_GT(left >> 16 & 0xFF, 0xC0u) << std::hex << left << " starts red";
    EXPECT_GT(right & 0xFF, 0xC0u) << std::hex << right << " ends blue";
    EXPECT_PRED2(Near, At(141, 110), GREEN) << "left texel of the bitmap";
    EXPECT_PRED2(Near, At(158, 110), BLUE) << "right texel";
    EXPECT_PRED2(Near, At(170, 110), GREEN) << "inside the clip";
    EXPECT_PRED2(Near, At(190, 110), BLACK) << "the wide square outside its clip";
    EXPECT_PRED2(Near, At(139, 179), GREEN) << "frame 1 scaled by 2";
    EXPECT_PRED2(Near, At(141, 150), BLACK);

    const std::vector<uint32_t> screen = Read(0, 0, 640, 480);
    const char* dir = std::getenv("LW_TEST_BINARY_DIR");
    EXPECT_TRUE(WriteBytes(std::string(dir != nullptr ? dir : ".") + "/vector_sprites.png",
                           EncodePNG(screen.data(), 640, 480)));
}

// With anti-aliasing the fringe fades the edge outward: a pixel just outside
// the square is part red; without it, black. A version 4 stream has no edges
// and draws no fringe.
TEST_F(VectorSpriteTest, TheFringeFadesTheEdgesWhenAntialiased)
{
    VectorStreamSpec spec;
    spec.items = {Square(Solid(RED))};
    spec.frames.resize(1);
    spec.frames[0].objects = {Placed(0, 1, 0, 0)};
    ASSERT_TRUE(LoadRecord(VectorStream(spec)));
    g_vectorAntialias.enabled = true;
    SpriteDraw(Sprite_ByIndex(0), 0, 100.5f, 100.5f, 4, 4, 0, 0xFFFFFF, 1);
    const uint32_t edge = At(181, 120);
    EXPECT_GT(edge >> 16 & 0xFF, 0u) << std::hex << edge;
    EXPECT_LT(edge >> 16 & 0xFF, 0xFFu) << std::hex << edge;
    Device_Clear(0xFF000000u, 1.0f, 0, 7);
    spec.version = 4;
    ASSERT_TRUE(LoadRecord(VectorStream(spec)));
    SpriteDraw(Sprite_ByIndex(0), 0, 100.5f, 100.5f, 4, 4, 0, 0xFFFFFF, 1);
    EXPECT_PRED2(Near, At(181, 120), BLACK);
    EXPECT_PRED2(Near, At(170, 120), RED);
}

TEST_F(VectorSpriteTest, GradientStopsBlendInSteps)
{
    VectorFillStyle gradient;
    gradient.stops = {{128, 0xFF0000FFu}, {128, 0xFFFF0000u}};
    EXPECT_EQ(VectorFill_ColourAt(gradient, 128), 0xFF0000FFu);
    EXPECT_EQ(VectorFill_ColourAt(gradient, 129), 0xFFFF0000u);
    gradient.stops = {{0, 0xFF000000u}, {255, 0xFFFFFFFFu}};
    EXPECT_EQ(VectorFill_ColourAt(gradient, -40), 0xFF000000u);
    EXPECT_EQ(VectorFill_ColourAt(gradient, 400), 0xFFFFFFFFu);
    EXPECT_EQ(VectorFill_ColourAt(gradient, 128) & 0xFF, 0x7Fu);
}

// A stream whose first word is 0x80000000 followed by 6 has no JPEG tables
// and version 6; a file without masks gives precise off and the bounds' size.
TEST_F(VectorSpriteTest, KwsFilesBecomeVectorSprites)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("lw-vector-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    g_Runner.gameFolder = folder.string() + "/";
    const std::vector<uint8_t> stream = VectorStream(Stream());
    ASSERT_EQ(stream[3], 0x80);
    ASSERT_EQ(stream[4], 6);
    WriteBytes((folder / "shapes.kws").string(), stream);
    const int32_t index = Sprite_Add("shapes.kws", 1, false, false, false, false, 4, 2);
    ASSERT_GE(index, 0);
    const CSprite* sprite = Sprite_ByIndex(index);
    EXPECT_EQ(sprite->m_type, SPRITE_VECTOR);
    EXPECT_FALSE(sprite->m_precise);
    EXPECT_EQ(sprite->m_width, 80);
    EXPECT_EQ(sprite->m_height, 20);
    EXPECT_EQ(sprite->m_xOrigin, 4);
    EXPECT_EQ(sprite->m_bbox.right, 80);
    std::filesystem::remove_all(folder);
    g_Runner.gameFolder.clear();
}

// The box of a vector sprite is the shapes' overall bounds in whole pixels,
// whichever mode asks for it (a 20-pixel square at the origin gives 0, 0, 20,
// 20, one more than the last pixel of a 20-pixel frame), until the box is
// set by hand; a frame's rectangle is that frame's own bounds.
TEST_F(VectorSpriteTest, BoxesAndFrameRectanglesComeFromTheBounds)
{
    using Rect = std::array<int32_t, 4>;
    auto rect = [](SpriteRect r) { return Rect{r.left, r.top, r.right, r.bottom}; };
    struct Case {
        float bounds[4]; // twentieths: min x, max x, min y, max y
        Rect box;
        int32_t width, height;
    };
    const Case cases[] = {
        {{0, 400, 0, 400}, {0, 0, 20, 20}, 20, 20},
        {{110, 490, 65, 310}, {5, 3, 24, 15}, 24, 15}, // 5.5 to 24.5 across, 3.25 to 15.5 down
    };
    for (const Case& c : cases) {
        VectorStreamSpec spec;
        spec.items = {Square(Solid(RED))};
        spec.frames.resize(2);
        spec.frames[0].objects = {Placed(0, 1, 2, 1)};
        std::copy(std::begin(c.bounds), std::end(c.bounds), spec.bounds);
        const float frame0[4] = {40, 440, 20, 410}, frame1[4] = {0, 200, 0, 400};
        std::copy(std::begin(frame0), std::end(frame0), spec.frames[0].bounds);
        std::copy(std::begin(frame1), std::end(frame1), spec.frames[1].bounds);
        ASSERT_TRUE(LoadRecord(VectorStream(spec)));
        CSprite* sprite = Sprite_ByIndex(0);
        EXPECT_EQ(sprite->m_width, c.width);
        EXPECT_EQ(sprite->m_height, c.height);
        for (int32_t mode : {BBOX_FULL, BBOX_AUTOMATIC}) {
            sprite->SetBoundingBoxMode(mode);
            EXPECT_EQ(rect(sprite->m_bbox), c.box) << "mode " << mode;
        }
        sprite->m_transparent = false;
        sprite->ComputeBoundingBox();
        EXPECT_EQ(rect(sprite->m_bbox), c.box) << "opaque";
        sprite->SetBoundingBoxMode(BBOX_MANUAL);
        sprite->SetBoundingBox(1, 2, 3, 4);
        sprite->ComputeBoundingBox();
        EXPECT_EQ(rect(sprite->m_bbox), (Rect{1, 2, 3, 4}));

        EXPECT_EQ(rect(sprite->GetFrameRect(0)), (Rect{2, 1, 22, 20})); // 20.5 down, truncated
        EXPECT_EQ(rect(sprite->GetFrameRect(1)), (Rect{0, 0, 10, 20}));
        EXPECT_EQ(rect(sprite->GetFrameRect(2)), (Rect{0, 0, 0, 0}));
        EXPECT_EQ(rect(sprite->GetFrameRect(-1)), (Rect{0, 0, 0, 0}));
    }
}

// Counts and indices that do not fit the stream are refused with a message
// instead of being read past its end.
TEST_F(VectorSpriteTest, DamagedStreamsAreRefused)
{
    const std::vector<uint8_t> good = VectorStream(Stream());
    std::vector<std::vector<uint8_t>> damaged;
    std::vector<uint8_t> cut(good.begin(), good.begin() + good.size() / 2);
    damaged.push_back(cut);
    std::vector<uint8_t> hugeItems = good;
    hugeItems[8] = 0xFF, hugeItems[9] = 0xFF, hugeItems[10] = 0xFF, hugeItems[11] = 0x0F; // item count
    damaged.push_back(hugeItems);
    VectorStreamSpec badIndex = Stream();
    badIndex.items[0].shapes[0].meshes[0].fillTriangles[1] = 9; // past the four vertices
    damaged.push_back(VectorStream(badIndex));
    VectorStreamSpec badObject = Stream();
    badObject.frames[0].objects[0].item = 40;
    damaged.push_back(VectorStream(badObject));
    for (size_t i = 0; i < damaged.size(); ++i) {
        std::string error;
        EXPECT_EQ(VectorData_Read(damaged[i].data(), uint32_t(damaged[i].size()), &error), nullptr) << i;
        EXPECT_NE(error.find("does not fit the stream"), std::string::npos) << i << ": " << error;
    }
    EXPECT_FALSE(LoadRecord(cut));
    EXPECT_NE(m_log.Take().find("does not fit the stream"), std::string::npos);
}

} // namespace VectorSpriteTests
