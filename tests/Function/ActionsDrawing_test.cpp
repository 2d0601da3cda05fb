// The legacy drawing actions checked by pixels on the offscreen window: the
// health bar with its colour tables and the gradients.
#include "Function/GraphicsBuiltinsFixture.h"
#include "Function/GraphicsCall.h"

#include "Function/Function_Action.h"
#include "Option/Option_RunnerState.h"

namespace {

class ActionDrawing : public GraphicsBuiltinsTest {
protected:
    void SetUp() override
    {
        GraphicsBuiltinsTest::SetUp();
        Action_RegisterBuiltins();
    }

    void TearDown() override
    {
        g_RunGlobals = RunGlobals{};
        GraphicsBuiltinsTest::TearDown();
    }

    // How many pixels of the row between x0 and x1 are not black.
    int LitInRow(int y, int x0, int x1)
    {
        int lit = 0;
        for (int x = x0; x < x1; ++x) lit += (At(x, y) & 0xFFFFFF) != 0 ? 1 : 0;
        return lit;
    }
};

TEST_F(ActionDrawing, HealthBarFillsByHealthInTheColoursOfItsTable)
{
    g_RunGlobals.health = 25;
    // Bar argument 0: red at empty, yellow at half, green at full; back 0: no back.
    CallNamed("action_draw_health", {Real(100), Real(100), Real(300), Real(120), Real(0), Real(0)});
    const uint32_t filled = At(120, 110);
    EXPECT_NEAR(double((filled >> 16) & 0xFF), 255, 3) << std::hex << filled;
    EXPECT_NEAR(double((filled >> 8) & 0xFF), 128, 8) << "halfway between red and yellow";
    EXPECT_NEAR(double(filled & 0xFF), 0, 3);
    EXPECT_NEAR(LitInRow(110, 101, 299), 50, 3) << "a quarter of the width";

    // Back 4 (white) and bar 13 (all 0x00FF00, green) at full health.
    g_RunGlobals.health = 100;
    CallNamed("action_draw_health", {Real(100), Real(200), Real(300), Real(220), Real(4), Real(13)});
    EXPECT_EQ(At(200, 210) & 0xFFFFFF, 0x00FF00u);
}

TEST_F(ActionDrawing, GradientsRunAcrossOrDown)
{
    CallNamed("action_draw_gradient_hor", {Real(0), Real(0), Real(100), Real(50), Real(0x0000FF), Real(0xFF0000)});
    EXPECT_GT((At(2, 25) >> 16) & 0xFF, 0xE0u) << "red on the left";
    EXPECT_GT(At(97, 25) & 0xFF, 0xE0u) << "blue on the right";
    CallNamed("action_draw_gradient_vert", {Real(200), Real(0), Real(300), Real(100), Real(0x0000FF), Real(0xFF0000)});
    EXPECT_GT((At(250, 2) >> 16) & 0xFF, 0xE0u) << "red at the top";
    EXPECT_GT(At(250, 97) & 0xFF, 0xE0u) << "blue at the bottom";
}

} // namespace
