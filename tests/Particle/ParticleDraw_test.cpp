// Particle systems drawn on the offscreen device: the shape quads in the
// vertex batch, drawing order, additive blending, the end of a pass, the
// depth services; and two contact sheets saved in the build folder for
// people to look at: the 14 shapes ("particle_shapes.png") and one of each
// simple effect ("particle_effects.png").
#include "DataFile/DataFileWriter.h"
#include "DataFile/DataFileWriter_Textures.h"
#include "Graphics_API/Graphics_BuiltInImages.h"
#include "Graphics_API/Graphics_GPUState.h"
#include "Graphics_API/Graphics_Primitives.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Graphics_TextureObject.h"
#include "Graphics_API/GraphicsTestWindow.h"
#include "ParticleFixture.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Main.h"
#include "Sprite/Sprite_NameMap.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace ParticleDrawTests {

// The clear colour as a colour value (blue 0x30, green 0x20, red 0x10).
constexpr uint32_t kClearColour = 0x302010u;

// Colour values (red in the low byte) of a small palette.
constexpr uint32_t kPalette[] = {0x4080FF, 0x40C0FF, 0x50FF80, 0xFFD040, 0xFF70B0, 0x8060FF, 0xFFFFFF};

// Takes red from a screen pixel, where it lies above green and blue. Colour values given to the
// particle types hold red in the low byte instead, so this must not be used on them.
uint32_t Red(uint32_t argb)
{
    return (argb >> 16) & 0xFF;
}
uint32_t Blue(uint32_t argb)
{
    return argb & 0xFF;
}

// Opens a device and clears it to a known colour before each test, so that a test can draw a
// system and compare pixels or read the pending vertices. Drawn particles wait in the batch until
// it is flushed, which Screen does before it reads.
class ParticleDrawTest : public GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        ASSERT_TRUE(Open(640, 480));
        Draw_InitState();
        BuiltInImage_SetTable(g_builtInImages, g_builtInImagesSize);
        Particle_Init();
        Batch_SetMethod(VB_METHOD_MEMORY);
        Start_Frame();
        Graphics_SetViewport(0, 0, 640, 480);
        Graphics_SetViewArea(0, 0, 640, 480, 0);
        Graphics_MarkViewDirty();
        Device_Clear(0xFF000000u | kClearColour, 1.0f, 0, 7);
        // Read back right after the clear, before anything is drawn. Comparing with a real pixel
        // avoids converting the clear colour, whose red and blue are swapped on the screen:
        // 0x302010 is seen as 0x102030 with full alpha.
        m_background = Pixel(639, 479);
    }
    void TearDown() override
    {
        // Pending vertices are drawn while the textures and the device still exist; the device's
        // own teardown comes last for the same reason.
        GraphicsFlush();
        Particle_Quit();
        Sprite_FreeAll();
        Texture_FreeAll();
        GraphicsTest::TearDown();
    }

    // The screen after the pending batch is drawn.
    std::vector<uint32_t> Screen()
    {
        // Without the flush the read would miss particles that are still in the batch.
        GraphicsFlush();
        return Read(0, 0, 640, 480);
    }

    static void Save(const std::string& name, const std::vector<uint32_t>& screen)
    {
        // When the variable is not set, the sheet goes to the current directory.
        const char* dir = std::getenv("LW_TEST_BINARY_DIR");
        DataFile::WriteBytes(std::string(dir != nullptr ? dir : ".") + "/" + name,
                             DataFile::EncodePNG(screen.data(), 640, 480));
    }

    // Pixels of the rectangle that differ from the background.
    int Lit(const std::vector<uint32_t>& screen, int x0, int y0, int x1, int y1)
    {
        // The right and bottom edges are excluded, so cx - 40 to cx + 40 covers 80 columns.
        // Nothing is clipped: the rectangle must lie within the 640 × 480 screen.
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += screen[size_t(y) * 640 + size_t(x)] != m_background;
        return n;
    }

    // A still particle of the type's shape at (x, y) in a new system.
    static int32_t OneParticle(int32_t type, float x, float y)
    {
        // The caller owns the returned system. One left alive goes when the scene clears the
        // tables.
        const int32_t system = ParticleSystem_Create();
        ParticleSystem_CreateParticles(system, x, y, type, 1);
        return system;
    }

    // As a member it is made before SetUp opens the device and goes after TearDown, so its last
    // clearing of the tables runs after the device's teardown.
    ParticleScene m_scene;
    uint32_t m_background = 0;
};

TEST_F(ParticleDrawTest, TheShapeSheetShowsEveryShapeTintedByItsColour)
{
    const int32_t system = ParticleSystem_Create();
    // Shapes fill a grid of five columns with cells of 128 × 160. Shape 7 is in column 2 of row 1,
    // centred at (64 + 256, 80 + 160) = (320, 240).
    for (int32_t shape = 0; shape < PARTICLE_SHAPE_COUNT; ++shape) {
        const int32_t type = ParticleType_Create();
        ParticleType_Shape(type, shape);
        ParticleType_Size(type, 1.25f, 1.25f, 0, 0);
        ParticleType_Colour1(type, kPalette[shape % 7]);
        ParticleSystem_CreateParticles(system, float(64 + (shape % 5) * 128), float(80 + (shape / 5) * 160), type, 1);
    }
    ParticleSystem_Draw(system);
    const std::vector<uint32_t> screen = Screen();
    Save("particle_shapes.png", screen);
    for (int32_t shape = 0; shape < PARTICLE_SHAPE_COUNT; ++shape) {
        const int cx = 64 + (shape % 5) * 128, cy = 80 + (shape / 5) * 160;
        // The quad reaches 40 pixels to each side of the centre.
        EXPECT_GT(Lit(screen, cx - 40, cy - 40, cx + 40, cy + 40), 0) << "shape " << shape;
        // Nothing reaches past the 80 × 80 quad of a size-1.25 particle.
        EXPECT_EQ(Lit(screen, cx - 60, cy - 60, cx - 41, cy + 60), 0) << "shape " << shape;
    }
    // The disk's middle shows its colour (0x40C0FF: red FF, green C0, blue 40) exactly.
    EXPECT_EQ(screen[size_t(80) * 640 + 192], 0xFFFFC040u);
}

TEST_F(ParticleDrawTest, TheEffectSheetShowsEachEffectInItsCell)
{
    // The room is as large as one cell. Rain then lives 160 × 0.2 = 32 steps and snow 80, so drops
    // from the first of their 30 and 60 steps are still there when drawn.
    m_scene.UseRoom(160, 160);
    // Steps each effect runs before it is drawn; rain and snow are started every step.
    static const int kSteps[EFFECT_KIND_COUNT] = {6, 6, 6, 12, 8, 8, 4, 4, 4, 40, 30, 60};
    for (int32_t kind = 0; kind < EFFECT_KIND_COUNT; ++kind) {
        const bool falling = kind == EF_RAIN || kind == EF_SNOW;
        // Removes the previous kind from the shared upper system. Its picture is not lost, because
        // it was already drawn in the previous round.
        Effect_Clear();
        for (int step = 0; step < kSteps[kind]; ++step) {
            // The falling kinds build up over time: medium rain adds 5 drops a step, 150 in 30
            // steps. The others are started once and then only age.
            if (step == 0 || falling) EffectCreate(false, kind, 80, 80, 1, kPalette[kind % 7]);
            ParticleSystem_UpdateAll();
        }
        const int cx = (kind % 4) * 160, cy = (kind / 4) * 160;
        // The particles live in room coordinates around (80, 80), and the system's position shifts
        // them to their cell at drawing. Kind 5 gets the offset (160, 160) and appears around
        // (240, 240).
        ParticleSystem_Position(g_effects.systemAbove, float(cx), float(cy));
        ParticleSystem_Draw(g_effects.systemAbove);
    }
    const std::vector<uint32_t> screen = Screen();
    Save("particle_effects.png", screen);
    for (int32_t kind = 0; kind < EFFECT_KIND_COUNT; ++kind) {
        const int cx = (kind % 4) * 160, cy = (kind / 4) * 160;
        // Asks for more than 40 changed pixels, so that a few stray ones from a neighbouring cell
        // do not pass for an effect.
        EXPECT_GT(Lit(screen, cx, cy, cx + 160, cy + 160), 40) << "effect " << kind;
    }
}

TEST_F(ParticleDrawTest, AShapeParticleIsSixVerticesAroundItsTruncatedCentre)
{
    struct Case {
        float angle;
        float x0, y0, x1, y1; // the first two corners
    };
    // Size 0.5 and x scale 2: half extents 32 and 16 about (100, 50).
    const Case cases[] = {
        {0, 68, 34, 132, 34},
        {0.005f, 68, 34, 132, 34}, // below 0.01: not turned
        {90, 84, 82, 84, 18},      // turned counter-clockwise on the screen
    };
    for (const Case& c : cases) {
        const int32_t type = ParticleType_Create();
        ParticleType_Shape(type, PT_SHAPE_SQUARE);
        ParticleType_Size(type, 0.5f, 0.5f, 0, 0);
        ParticleType_Scale(type, 2, 1);
        // Equal minimum and maximum fix the angle, so the corners can be worked out. At 90 degrees
        // the corner offset (-32, -16) becomes (-16, 32), which is (84, 82) about the centre (100,
        // 50).
        ParticleType_Orientation(type, c.angle, c.angle, 0, 0, false);
        ParticleType_Colour1(type, 0x0000FF);
        ParticleType_Alpha1(type, 0.5f);
        // The fractions show truncation: 100.7 must give a centre of 100, where rounding would
        // give 101.
        const int32_t system = OneParticle(type, 100.7f, 50.2f);
        // Empties the batch, so that the count and the pointer below concern this particle alone.
        GraphicsFlush();
        ParticleSystem_Draw(system);
        // A quad has one vertex for each corner. This is an ASSERT because the lines below index
        // up to v[3].
        ASSERT_EQ(Batch_OpenVertexCount(), 4);
        const auto* v = static_cast<const VertexPosColourUV*>(Batch_OpenVertexData());
        EXPECT_NEAR(v[0].x, c.x0, 1e-3) << c.angle;
        EXPECT_NEAR(v[0].y, c.y0, 1e-3) << c.angle;
        EXPECT_NEAR(v[1].x, c.x1, 1e-3) << c.angle;
        EXPECT_NEAR(v[1].y, c.y1, 1e-3) << c.angle;
        // 0.5 × 255 = 127.5 is cut to 127, which is 0x7F, and red moves from the low byte of the
        // colour value to the third byte of the vertex colour.
        EXPECT_EQ(v[0].colour, 0x7FFF0000u); // alpha (int)(0.5 × 255), red
        EXPECT_EQ(v[2].u, 1.0f);
        EXPECT_EQ(v[3].v, 1.0f);
        ParticleSystem_Destroy(system);
    }
}

TEST_F(ParticleDrawTest, DrawOrderDecidesWhichParticleEndsOnTop)
{
    const int32_t first = ParticleType_Create(), second = ParticleType_Create();
    ParticleType_Shape(first, PT_SHAPE_SQUARE);
    ParticleType_Colour1(first, 0x0000FF); // red
    ParticleType_Shape(second, PT_SHAPE_SQUARE);
    ParticleType_Colour1(second, 0x00FF00); // green
    for (const bool oldToNew : {true, false}) {
        const int32_t system = ParticleSystem_Create();
        // Both squares have the same size and place, so the drawing order alone decides the pixel.
        ParticleSystem_CreateParticles(system, 100, 100, first, 1);
        ParticleSystem_CreateParticles(system, 100, 100, second, 1);
        // Set after the particles exist: it changes the direction in which they are walked and not
        // how they are stored.
        ParticleSystem_DrawOrder(system, oldToNew);
        ParticleSystem_Draw(system);
        // Oldest first leaves the newest on top; newest first, the oldest.
        EXPECT_EQ(Screen()[size_t(100) * 640 + 100], oldToNew ? 0xFF00FF00u : 0xFFFF0000u);
        ParticleSystem_Destroy(system);
    }
}

TEST_F(ParticleDrawTest, AdditiveParticlesAddToWhatIsBelowAndThePassEndsInNormalBlending)
{
    const int32_t additive = ParticleType_Create(), plain = ParticleType_Create();
    ParticleType_Shape(additive, PT_SHAPE_SQUARE);
    ParticleType_Colour1(additive, 0x000080); // red 128
    ParticleType_Blend(additive, true);
    ParticleType_Shape(plain, PT_SHAPE_SQUARE);
    ParticleType_Colour1(plain, 0x008000); // green 128
    const int32_t system = ParticleSystem_Create();
    ParticleSystem_CreateParticles(system, 100, 100, additive, 1);
    ParticleSystem_CreateParticles(system, 100, 100, additive, 1);
    // Drawn after the additive pair, so its exact colour below shows that blending went back to
    // normal within the pass.
    ParticleSystem_CreateParticles(system, 300, 100, plain, 1);
    ParticleSystem_Draw(system);
    const std::vector<uint32_t> screen = Screen();
    // Two additive reds of 128 over the background's red 0x10 reach 255.
    EXPECT_EQ(Red(screen[size_t(100) * 640 + 100]), 255u);
    // Normal blending would have replaced the background's blue with 0.
    EXPECT_EQ(Blue(screen[size_t(100) * 640 + 100]), Blue(m_background));
    EXPECT_EQ(screen[size_t(100) * 640 + 300], 0xFF008000u);
    // Drawing that follows the pass relies on this state, so additive blending must not leak out
    // of it.
    EXPECT_EQ(GPUState::GetRenderState(GPU_RS_DESTBLEND), uint32_t(D3DBLEND_INVSRCALPHA));
}

TEST_F(ParticleDrawTest, AParticleWithoutLifeEndsThePass)
{
    const int32_t lasting = ParticleType_Create(), none = ParticleType_Create();
    ParticleType_Shape(lasting, PT_SHAPE_SQUARE);
    ParticleType_Shape(none, PT_SHAPE_SQUARE);
    ParticleType_Life(none, 0, 0);
    const int32_t system = ParticleSystem_Create();
    ParticleSystem_CreateParticles(system, 100, 100, lasting, 1);
    ParticleSystem_CreateParticles(system, 200, 100, none, 1);
    // The same type as the first particle, so only its place behind the lifeless one can keep it
    // off the screen.
    ParticleSystem_CreateParticles(system, 300, 100, lasting, 1);
    ParticleSystem_Draw(system);
    const std::vector<uint32_t> screen = Screen();
    EXPECT_NE(screen[size_t(100) * 640 + 100], m_background);
    EXPECT_EQ(screen[size_t(100) * 640 + 200], m_background);
    EXPECT_EQ(screen[size_t(100) * 640 + 300], m_background);
}

TEST_F(ParticleDrawTest, SpriteParticlesShowTheFrameOfTheirAge)
{
    // Three 8 × 8 frames: red, green, blue.
    std::vector<uint32_t> strip(24 * 8);
    // Each row holds all three frames side by side: frame n covers columns 8n to 8n + 7.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 24; ++x)
            strip[size_t(y * 24 + x)] = x < 8 ? 0xFFFF0000u : x < 16 ? 0xFF00FF00u : 0xFF0000FFu;
    SpriteNameMap::Init();
    const int32_t sprite = Sprite_AddNew();
    ASSERT_TRUE(Sprite_ByIndex(sprite)->LoadFromPixels(strip.data(), 24, 8, 3, false, false, false, 4, 4, true));
    struct Case {
        bool animate, stretch;
        uint32_t seen; // after 4 updates of a 6-step life
    };
    const Case cases[] = {
        {false, false, 0xFFFF0000u}, // frame 0 always
        {true, false, 0xFF00FF00u},  // age 4: frame 4 wraps to 1
        {true, true, 0xFF0000FFu},   // 4 × 3 / 6 = frame 2
    };
    for (const Case& c : cases) {
        const int32_t type = ParticleType_Create();
        ParticleType_Sprite(type, sprite, c.animate, c.stretch, false);
        ParticleType_Life(type, 6, 6);
        const int32_t system = OneParticle(type, 50, 50);
        // Age 4 separates the three cases, since they land on frames 0, 1 and 2. With a life of 6
        // the particle is still alive.
        for (int i = 0; i < 4; ++i) ParticleSystem_Update(system);
        ParticleSystem_Draw(system);
        EXPECT_EQ(Screen()[size_t(50) * 640 + 50], c.seen) << c.animate << c.stretch;
        ParticleSystem_Destroy(system);
    }
}

TEST_F(ParticleDrawTest, DepthServicesWalkTheAutomaticallyDrawnSystemsDownward)
{
    const int32_t type = ParticleType_Create();
    ParticleType_Shape(type, PT_SHAPE_SQUARE);
    // The first three lie close to 10 to test the tolerance: 0.005 away on either side counts as
    // the same depth, 0.02 does not.
    const float depths[] = {10.005f, 9.995f, 10.02f, 50, -3};
    for (float depth : depths) {
        // The tables start empty, so these systems get the indices 0 to 4 that are destroyed by
        // number below.
        const int32_t system = OneParticle(type, 10, 10);
        ParticleSystem_Depth(system, depth);
    }
    const int32_t hidden = OneParticle(type, 10, 10);
    // The greatest depth of all, yet it must not show up in any answer because automatic drawing
    // is switched off.
    ParticleSystem_Depth(hidden, 100);
    ParticleSystem_AutomaticDraw(hidden, false);

    EXPECT_FLOAT_EQ(ParticleSystem_MaxDrawDepth(), 50);
    EXPECT_FLOAT_EQ(ParticleSystem_NextDrawDepthBelow(50), 10.02f);
    EXPECT_FLOAT_EQ(ParticleSystem_NextDrawDepthBelow(9.995f), -3);
    // Nothing lies below the lowest system; this value is what tells a caller walking downward to
    // stop.
    EXPECT_FLOAT_EQ(ParticleSystem_NextDrawDepthBelow(-3), PARTICLE_NO_DEPTH);
    // The count below must start from an empty batch.
    GraphicsFlush();
    ParticleSystem_DrawAtDepth(10);
    // Two systems with one quad each: 2 × 4 vertices.
    EXPECT_EQ(Batch_OpenVertexCount(), 8); // 10.005 and 9.995, not 10.02

    ParticleSystem_Destroy(0);
    ParticleSystem_Destroy(1);
    ParticleSystem_Destroy(2);
    ParticleSystem_Destroy(3);
    ParticleSystem_Destroy(4);
    // The hidden system still exists, but it does not count as something to draw.
    EXPECT_FLOAT_EQ(ParticleSystem_MaxDrawDepth(), PARTICLE_NO_DEPTH);
}

} // namespace ParticleDrawTests
