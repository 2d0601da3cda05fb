// A lit 3-D scene drawn offscreen: perspective projection, depth test,
// culling, fog, an ambient light and two lights (one directional, one point),
// every solid, and a textured model written to a file, loaded back and drawn.
// Key pixels are checked and the picture is saved as "scene_3d.png" in the
// build folder.
#include "Graphics_API/ShaderFixture.h"

#include "Graphics_API/Graphics_3D.h"
#include "Graphics_API/Graphics_GPUState.h"
#include "Graphics_API/Graphics_Light.h"
#include "Graphics_API/Graphics_Model.h"

#include <filesystem>

namespace Scene3DTests {

class Scene3DTest : public ShaderTest {
protected:
    void TearDown() override
    {
        Model_FreeAll();
        ShaderTest::TearDown();
    }

    // A camera above and in front of the origin, z up, looking at the origin.
    static void LookAtScene()
    {
        Graphics_Set3DMode(true);
        Graphics_SetProjectionExt(0, -520, 300, 0, 0, 0, 0, 0, 1, 60, 640.0f / 480.0f, 1, 2000);
    }

    // A checker of two ARGB colours, 8 × 8 cells on 64 × 64 pixels.
    static int32_t CheckerTexture(uint32_t a, uint32_t b)
    {
        std::vector<uint32_t> pixels(64 * 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                pixels[size_t(y * 64 + x)] = ((x / 8 + y / 8) % 2) ? a : b;
        return Texture_Create(64, 64, pixels.data(), uint32_t(pixels.size() * 4));
    }

    // Projects a world point to the pixel it lands on.
    static void ToScreen(float x, float y, float z, int* px, int* py)
    {
        Matrix4 view, projection, both;
        Matrix_Get(MATRIX_VIEW, &view);
        Matrix_Get(MATRIX_PROJECTION, &projection);
        Matrix_Multiply(&both, view, projection);
        const float w = x * both.m[0][3] + y * both.m[1][3] + z * both.m[2][3] + both.m[3][3];
        Matrix_TransformPoint(both, &x, &y, &z);
        *px = int((x / w + 1.0f) * 320.0f);
        *py = int((1.0f - y / w) * 240.0f);
    }

    uint32_t AtWorld(float x, float y, float z)
    {
        int px = 0, py = 0;
        ToScreen(x, y, z, &px, &py);
        return At(px, py);
    }
};

TEST_F(Scene3DTest, ALitSceneOfEveryShapeAndATexturedModel)
{
    const std::string path = (std::filesystem::path(::testing::TempDir()) / "scene_ground.txt").string();
    // The ground: a textured floor (seen from above, so its first corner is
    // at the far side) and a low textured block, saved and loaded into a
    // second model.
    const int32_t written = Model_Create();
    Model_Floor(written, -400, 500, 0, 400, -300, 0, 4, 4);
    Model_Block(written, -360, -260, 0, -260, -160, 20, 1, 1);
    ASSERT_TRUE(Model_Save(written, path));
    const int32_t ground = Model_Create();
    ASSERT_TRUE(Model_Load(ground, path));
    ASSERT_EQ(Model_Get(ground)->primitives.size(), 2u);
    const int32_t checker = CheckerTexture(0xFFE0E0E0u, 0xFF607080u);

    Device_Clear(0xFF201810u, 1.0f, 0, 7);
    LookAtScene();
    Graphics_SetCulling(true);
    Graphics_SetFog(true, 0x806040, 600, 1000);
    Light_DefineAmbient(0x404040);
    Light_DefineDirection(0, 0.5f, 1.0f, -2.0f, 0xB0B0B0);
    Light_DefinePoint(1, -10, -220, 60, 140, 0x80FFFF);
    Light_Enable(0, true);
    Light_Enable(1, true);
    Graphics_SetLighting(true);

    Draw_SetColour(0xFFFFFF);
    Model_Draw(ground, 0, 0, 0, checker);
    Draw_SetColour(0x2020E0); // red
    Draw3D_Block(-220, -120, 0, -120, -20, 100, -1, 1, 1);
    Draw_SetColour(0x20C020); // green
    Draw3D_Cylinder(-60, -100, 0, 40, 0, 140, -1, 1, 1, true, 24);
    Draw_SetColour(0xE04020); // blue
    Draw3D_Cone(100, -120, 0, 200, -20, 160, -1, 1, 1, true, 24);
    Draw_SetColour(0x20D0E0); // yellow
    Draw3D_Ellipsoid(240, -160, 0, 340, -60, 100, -1, 1, 1, 24);
    Draw_SetColour(0xC040C0); // magenta
    Draw3D_Wall(-200, 250, 0, 200, 250, 160, -1, 1, 1);
    GraphicsFlush();

    // Lit faces: the block's top (facing the light and up) is brighter than
    // its front (facing away from the light), both red.
    const uint32_t top = AtWorld(-170, -70, 100);
    const uint32_t front = AtWorld(-170, -120, 50);
    EXPECT_GT(Red(top), Green(top) + 60) << std::hex << top;
    EXPECT_GT(Red(top), Red(front) + 30) << std::hex << top << " " << front;
    // Depth: the cylinder stands in front of the wall.
    const uint32_t cylinder = AtWorld(-10, -100, 60);
    EXPECT_GT(Green(cylinder), Red(cylinder) + 40) << std::hex << cylinder;
    // Fog: the far end of the floor takes the fog colour (red 0x40, green
    // 0x60, blue 0x80); the near end keeps the checker's grey.
    const uint32_t far = AtWorld(380, 480, 0);
    EXPECT_NEAR(Red(far), 0x40, 6) << std::hex << far;
    EXPECT_NEAR(Green(far), 0x60, 6) << std::hex << far;
    EXPECT_NEAR(Blue(far), 0x80, 6) << std::hex << far;
    const uint32_t near = AtWorld(0, -280, 0);
    EXPECT_NEAR(Red(near), Green(near), 24) << std::hex << near;
    // Background above the scene keeps the clear colour.
    EXPECT_EQ(At(320, 4) & 0xFFFFFF, 0x101820u);
    SavePicture("scene_3d");
    // The point light in front of the cylinder: drawn again without it, the
    // cylinder's front is darker.
    Light_Enable(1, false);
    Draw_SetColour(0x20C020);
    Draw3D_Cylinder(-60, -100, 0, 40, 0, 140, -1, 1, 1, true, 24);
    const uint32_t unlit = AtWorld(-10, -100, 60);
    EXPECT_GT(Green(cylinder), Green(unlit) + 30) << std::hex << cylinder << " " << unlit;
    Texture_Free(checker);
}

TEST_F(Scene3DTest, CullingDropsTheFacesTurnedAwayAndTheDepthTestHidesWhatIsBehind)
{
    LookAtScene();
    Graphics_SetCulling(false);
    Graphics_SetHidden(false);
    // Without the depth test the large block behind, drawn last, covers the
    // top of the red one in front.
    auto drawBoth = [] {
        Draw_SetColour(0x0000FF);
        Draw3D_Block(-50, -50, 0, 50, 50, 100, -1, 1, 1);
        Draw_SetColour(0x00FF00);
        Draw3D_Block(-300, 150, 0, 300, 250, 400, -1, 1, 1);
    };
    drawBoth();
    EXPECT_EQ(AtWorld(0, -20, 100) & 0xFFFFFF, 0x00FF00u);
    Device_Clear(0xFF000000u, 1.0f, 0, 7);
    Graphics_SetHidden(true);
    drawBoth();
    EXPECT_EQ(AtWorld(0, -20, 100) & 0xFFFFFF, 0xFF0000u);
    // A wall faces one way: seen from its back with culling on, nothing.
    Device_Clear(0xFF000000u, 1.0f, 0, 7);
    Graphics_SetCulling(true);
    Draw_SetColour(0xFFFFFF);
    Draw3D_Wall(-100, 0, 0, 100, 0, 100, -1, 1, 1);
    const uint32_t seen = AtWorld(0, 0, 50);
    Device_Clear(0xFF000000u, 1.0f, 0, 7);
    Draw3D_Wall(100, 0, 0, -100, 0, 100, -1, 1, 1);
    const uint32_t turned = AtWorld(0, 0, 50);
    EXPECT_NE((seen | turned) & 0xFFFFFF, 0u);
    EXPECT_EQ((seen & turned) & 0xFFFFFF, 0u) << std::hex << seen << " " << turned;
}

TEST_F(Scene3DTest, FlatShadingTakesEachTrianglesFirstVertex)
{
    LookAtScene();
    Graphics_SetCulling(false);
    const auto triangle = [] {
        Draw3D_PrimitiveBegin(PRIM_TRIANGLELIST, -1);
        Draw3D_VertexColour(-100, 0, 0, 0x0000FF, 1);
        Draw3D_VertexColour(100, 0, 0, 0x00FF00, 1);
        Draw3D_VertexColour(0, 0, 150, 0xFF0000, 1);
        Draw3D_PrimitiveEnd();
    };
    triangle();
    const uint32_t smooth = AtWorld(0, 0, 50);
    EXPECT_TRUE(Red(smooth) > 40 && Green(smooth) > 40 && Blue(smooth) > 40) << std::hex << smooth;
    // Vertices of their own colour carry bit 0 (blue's lowest) as their mark.
    Graphics_SetShading(false);
    triangle();
    EXPECT_EQ(AtWorld(0, 0, 50) & 0xFFFFFF, 0xFF0001u);
    EXPECT_EQ(AtWorld(60, 0, 10) & 0xFFFFFF, 0xFF0001u);
    Graphics_SetShading(true);
}

TEST_F(Scene3DTest, ColoursFollowThePerspectiveAlongARecedingFloor)
{
    LookAtScene();
    Graphics_SetCulling(false);
    // Black at the near edge, white at the far one: halfway along the floor in
    // the world is half grey; interpolated along the screen it would be far
    // lighter, the far half being squeezed into fewer rows.
    const float nearY = -100, farY = 1000;
    Draw3D_PrimitiveBegin(PRIM_TRIANGLELIST, -1);
    for (const auto& [x, y] : {std::pair{-100.0f, nearY}, {100.0f, nearY}, {100.0f, farY}, {100.0f, farY},
                               {-100.0f, farY}, {-100.0f, nearY}})
        Draw3D_VertexColour(x, y, 0, y == nearY ? 0x000000 : 0xFFFFFF, 1);
    Draw3D_PrimitiveEnd();
    const uint32_t halfway = AtWorld(0, (nearY + farY) / 2, 0);
    EXPECT_NEAR(int(Red(halfway)), 128, 12) << std::hex << halfway;
}

} // namespace Scene3DTests
