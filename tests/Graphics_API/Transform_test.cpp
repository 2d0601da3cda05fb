/*
 * Checks the global transform state: view bounds, the world matrix stack, depth limits,
 * projections and the visible rectangle derived from them. Cases on the plain fixture work on the
 * state without opening a window, while those on GraphicsTest open a device and can compare its
 * matrices too. Matrices keep their translation in row 3 and points are multiplied from the left,
 * so a transform added later applies later.
 */
#include "Graphics_API/GraphicsTestWindow.h"

#include <cstring>

namespace TransformTests {

// The transform state at its start values afterwards (3-D mode also set the
// device's depth test).
class TransformTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        Graphics_Set3DMode(false);
        Transform_Init();
    }
};
using WorldStack = TransformTest;
using Depth = TransformTest;

TEST(ViewBounds, CasesOfTheViewArea)
{
    struct Case {
        float x, y, width, height, angle;
        IntRect expected;
    };
    // Fractional corners grow by one unit before truncation: 10.5 gives 9.5 and so 9 on the left,
    // 10.5 + 100 + 1 = 111.5 and so 111 on the right. At 45 degrees the half diagonal of the
    // square is 70.71, so the edges -20.71 and 120.71 become -20 and 120.
    const Case cases[] = {
        {10.5f, 20.5f, 100, 50, 0, {9, 19, 111, 71}},
        {0, 0, 100, 50, 90, {25, -25, 75, 75}},       // turned a quarter about its centre (50, 25)
        {0, 0, 100, 50, -90, {25, -25, 75, 75}},
        {0, 0, 100, 50, 0.0005f, {0, 0, 100, 50}},    // below 0.001 degrees counts as unturned
        {-10.5f, -20.5f, 30, 40, 0, {-11, -21, 20, 20}}, // truncated toward zero on both sides
        {0, 0, 100, 100, 45, {-20, -20, 120, 120}},
    };
    for (const Case& c : cases) {
        IntRect r = Graphics_ComputeViewBounds(c.x, c.y, c.width, c.height, c.angle);
        EXPECT_EQ(r.left, c.expected.left) << c.angle;
        EXPECT_EQ(r.top, c.expected.top) << c.angle;
        EXPECT_EQ(r.right, c.expected.right) << c.angle;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.angle;
    }
}

TEST_F(WorldStack, HoldsFiftyOneMatricesAndRefusesUnderflow)
{
    Transform_Init();
    EXPECT_TRUE(Transform_StackIsEmpty());
    for (int i = 0; i < TRANSFORM_STACK_SIZE; ++i)
        EXPECT_TRUE(Transform_Push()) << i;
    EXPECT_FALSE(Transform_Push());
    // stackTop is the index of the last filled place, so 51 pushes leave it at 50, and the refused
    // push does not move it.
    EXPECT_EQ(g_transformState.stackTop, 50);

    Transform_StackClear();
    // The copy is compared byte for byte below, because a refused call on an empty stack must
    // leave the world matrix untouched.
    Matrix4 before = g_transformState.matrices[MATRIX_WORLD];
    EXPECT_FALSE(Transform_Pop());
    EXPECT_FALSE(Transform_StackTop());
    EXPECT_FALSE(Transform_StackDiscard());
    EXPECT_EQ(std::memcmp(&before, &g_transformState.matrices[MATRIX_WORLD], sizeof before), 0);
}

TEST_F(Depth, LimitedIn3DModeAndWithVersion2DataOnly)
{
    Transform_Init();
    Graphics_SetDepth(20000.0f);
    // With neither condition met the new depth is ignored, not limited: it stays at 0 instead of
    // becoming 16000.
    EXPECT_EQ(g_transformState.depth, 0.0f); // 2-D, major version 1
    g_transformState.version2 = true;
    Graphics_SetDepth(-20000.0f);
    EXPECT_EQ(g_transformState.depth, -16000.0f);
    // Version 2 is switched off again so that 3-D mode alone has to let the depth through.
    g_transformState.version2 = false;
    Graphics_Set3DMode(true);
    Graphics_SetDepth(20000.0f);
    EXPECT_EQ(g_transformState.depth, 16000.0f);
    // A value within -16000 to 16000 is stored unchanged.
    Graphics_SetDepth(12.5f);
    EXPECT_EQ(g_transformState.depth, 12.5f);
}

TEST_F(GraphicsTest, ProjectionsGetTheHalfPixelCorrection)
{
    ASSERT_TRUE(Open(640, 480));
    Graphics_SetViewport(0, 0, 640, 480);
    Matrix4 ortho;
    // The height is negative, which turns y to grow downwards.
    Matrix_BuildOrtho(&ortho, 640, -480, 1, 32000);
    Matrix_Set(MATRIX_PROJECTION, ortho);
    Matrix4 stored;
    Matrix_Get(MATRIX_PROJECTION, &stored);
    // Clip space is 2 wide across 640 pixels, so half a pixel is 1/640. The vertical shift has the
    // opposite sign because clip-space y grows upwards while pixel rows grow downwards.
    EXPECT_FLOAT_EQ(stored.m[3][0], ortho.m[3][0] - 1.0f / 640.0f);
    EXPECT_FLOAT_EQ(stored.m[3][1], ortho.m[3][1] + 1.0f / 480.0f);

    // The device holds the same matrix, and the product follows it.
    float device[16];
    g_deviceState.device->GetTransform(D3DTS_PROJECTION, device);
    EXPECT_EQ(std::memcmp(device, &stored.m[0][0], sizeof device), 0);
    // This is the x translation of view times projection, written out for a world matrix that adds
    // nothing.
    EXPECT_FLOAT_EQ(g_transformState.worldViewProjection.m[3][0],
                    g_transformState.matrices[MATRIX_VIEW].m[3][0] * stored.m[0][0] + stored.m[3][0]);
}

TEST_F(GraphicsTest, WorldTransformsComposeAndTheStackRestoresThem)
{
    ASSERT_TRUE(Open());
    Transform_SetTranslation(10, 0, 0);
    Transform_AddScaling(2, 2, 1); // applies after the translation
    float x = 1, y = 1, z = 0;
    Transform_Vertex(&x, &y, &z);
    // The order shows in the number: (1 + 10) × 2 = 22, whereas scaling first would give 12.
    EXPECT_FLOAT_EQ(x, 22.0f);
    EXPECT_FLOAT_EQ(y, 2.0f);

    ASSERT_TRUE(Transform_Push());
    // Replaces the world between push and pop, so the same point reaches 22 again only if the pop
    // brought the saved matrix back.
    Transform_SetRotationZ(90);
    ASSERT_TRUE(Transform_Pop());
    x = 1, y = 1, z = 0;
    Transform_Vertex(&x, &y, &z);
    EXPECT_FLOAT_EQ(x, 22.0f);

    // All four rotations agree on the direction of a positive angle.
    Transform_SetRotationZ(30);
    Matrix4 fixed = g_transformState.matrices[MATRIX_WORLD];
    // Setting a rotation replaces the world. If it were added to the one before, the angle would
    // be 60 and the comparison would fail.
    Transform_SetRotationAxis(0, 0, 1, 30);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(g_transformState.matrices[MATRIX_WORLD].m[r][c], fixed.m[r][c], 1e-6f);
}

TEST_F(GraphicsTest, VisibleRectangleFollowsTheInverseWorld)
{
    ASSERT_TRUE(Open());
    // Called for its effect on the stored view bounds, which the visible rectangle is worked out
    // from; the returned rectangle is not needed.
    Graphics_ComputeViewBounds(0, 0, 100, 50, 0);
    Transform_SetTranslation(10, 20, 0);
    Graphics_UpdateVisibleRect();
    // A reference, so it shows the current state. The inverse world subtracts the translation: 0 -
    // 10 = -10 on the left and 100 - 10 = 90 on the right.
    const IntRect& r = g_transformState.visibleRect;
    EXPECT_EQ(r.left, -10);
    EXPECT_EQ(r.top, -20);
    EXPECT_EQ(r.right, 90);
    EXPECT_EQ(r.bottom, 30);
    EXPECT_FALSE(g_transformState.viewDirty);

    // A world with no inverse is used as it is.
    Transform_SetScaling(0, 0, 0);
    // A zero scale cannot be inverted. Applied directly, it sends the corners to 0, so the
    // rectangle collapses.
    Graphics_UpdateVisibleRect();
    EXPECT_EQ(g_transformState.visibleRect.left, 0);
    EXPECT_EQ(g_transformState.visibleRect.right, 0);
}

TEST_F(GraphicsTest, ViewAreaSetsTheTwoDimensionalCamera)
{
    ASSERT_TRUE(Open(640, 480));
    Graphics_SetViewArea(100, 50, 320, 240, 0);
    EXPECT_TRUE(g_transformState.orthographic);
    EXPECT_FALSE(g_transformState.viewDirty);
    EXPECT_FALSE(g_transformState.scriptCamera);
    // The area's corners land on the clip-space corners, y growing downwards
    // (before the half-pixel shift of the projection).
    Matrix4 product = g_transformState.worldViewProjection;
    // Takes the projection's half-pixel shift back out of the product. Adding to row 3 is enough
    // because w stays 1 in an orthographic view.
    product.m[3][0] += 1.0f / 640.0f;
    product.m[3][1] -= 1.0f / 480.0f;
    float x = 100, y = 50, z = 0;
    Matrix_TransformPoint(product, &x, &y, &z);
    EXPECT_NEAR(x, -1.0f, 1e-5f);
    EXPECT_NEAR(y, 1.0f, 1e-5f);
    // The opposite corner of the area: 100 + 320 = 420 and 50 + 240 = 290.
    x = 420, y = 290, z = 0;
    Matrix_TransformPoint(product, &x, &y, &z);
    EXPECT_NEAR(x, 1.0f, 1e-5f);
    EXPECT_NEAR(y, -1.0f, 1e-5f);

    // Setting an orthographic projection directly marks the camera as the script's and the view as
    // out of date, both of which the view area had left false. The perspective call then clears
    // the script and orthographic flags.
    Graphics_SetProjectionOrtho(0, 0, 640, 480, 0);
    EXPECT_TRUE(g_transformState.scriptCamera);
    EXPECT_TRUE(g_transformState.viewDirty);
    Graphics_SetProjectionPerspective(0, 0, 640, 480, 0);
    EXPECT_FALSE(g_transformState.scriptCamera);
    EXPECT_FALSE(g_transformState.orthographic);
}

} // namespace TransformTests
