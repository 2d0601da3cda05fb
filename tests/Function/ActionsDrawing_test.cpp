// The legacy drawing actions checked by pixels on the offscreen window: the
// score and lives with their captions, the health bar with its colour tables
// and the gradients.
#include "Function/GraphicsBuiltinsFixture.h"
#include "Function/GraphicsCall.h"
#include "Function/SpriteBuiltinsFixture.h"

#include "Font/Font_Text.h"
#include "Function/Function_Action.h"
#include "Function/Function_Math.h"
#include "Graphics_API/Graphics_BuiltInImages.h"
#include "Graphics_API/Graphics_PNG.h"
#include "Graphics_API/Graphics_TextureObject.h"
#include "Option/Option_RunnerState.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace ActionsDrawingTests {

class ActionDrawing : public GraphicsBuiltinsTest {
protected:
    void SetUp() override
    {
        GraphicsBuiltinsTest::SetUp();
        Action_RegisterBuiltins();
        InitMathFunctions(); // action_draw_variable shows its value as "string" does
        // Text in the built-in font.
        BuiltInImage_SetTable(g_builtInImages, g_builtInImagesSize);
        Text_ResetState();
    }

    void TearDown() override
    {
        GraphicsFlush();
        Text_Shutdown();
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

    // The lit pixels of a w × h area at (x, y), as a bit per pixel.
    std::vector<bool> LitArea(int x, int y, int w, int h)
    {
        GraphicsFlush();
        std::vector<bool> lit;
        for (const uint32_t p : Read(x, y, w, h)) lit.push_back((p & 0xFFFFFF) != 0);
        return lit;
    }

    // Saves the whole window as <name>.png in the build folder.
    void SavePicture(const char* name)
    {
        GraphicsFlush();
        const char* build = std::getenv("LW_TEST_BINARY_DIR");
        if (!build) return;
        std::vector<uint32_t> pixels = Read(0, 0, 640, 480);
        for (uint32_t& p : pixels) p = 0xFF000000u | ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
        Png_WriteFile((std::string(build) + "/" + name + ".png").c_str(), pixels.data(), 640, 480);
    }
};

// The caption and the number draw as the text of both would, "#" breaking
// the line: each action beside the same text drawn by the text drawing.
TEST_F(ActionDrawing, ScoreAndLivesDrawTheirCaptionFollowedByTheNumber)
{
    g_RunGlobals.score = 1250;
    g_RunGlobals.lives = 3;
    Draw_SetColour(0xFFFFFF);
    struct Case {
        const char* action;
        const char* caption;
        const char* expected;
    };
    const Case cases[] = {
        {"action_draw_score", "Score: ", "Score: 1250"},
        {"action_draw_life", "Lives:#", "Lives:\n3"},
        {"action_draw_score", "", "1250"},
    };
    for (int i = 0; i < 3; ++i) {
        const float y = 20.0f + 140.0f * float(i);
        CallNamed(cases[i].action, {Real(20), Real(y), Str(cases[i].caption)});
        std::string expected = cases[i].expected;
        Text_Draw(340, y, expected.data(), -1, -1);
    }
    SavePicture("actions_score_lives");
    int litRows[3] = {};
    for (int i = 0; i < 3; ++i) {
        const int y = 20 + 140 * i;
        const std::vector<bool> drawn = LitArea(20, y, 300, 120), reference = LitArea(340, y, 300, 120);
        EXPECT_EQ(drawn, reference) << cases[i].action << " \"" << cases[i].caption << "\"";
        EXPECT_GT(std::count(drawn.begin(), drawn.end(), true), 20) << cases[i].action;
        for (int row = 0; row < 120; ++row)
            if (std::find(drawn.begin() + row * 300, drawn.begin() + (row + 1) * 300, true) != drawn.begin() + (row + 1) * 300)
                litRows[i] = row + 1;
    }
    EXPECT_GT(litRows[1], litRows[0] * 3 / 2) << "the lives' number on a line of its own";
}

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

// The shape actions as the built-ins they follow draw them, in the colour
// action_color sets: each case probes one pixel inside the shape and one
// that it leaves black.
TEST_F(ActionDrawing, ShapesDrawInTheColourSetByTheColourAction)
{
    struct Case {
        const char* action;
        std::vector<double> args;
        int insideX, insideY, outsideX, outsideY;
    };
    const Case cases[] = {
        {"action_draw_rectangle", {10, 10, 50, 50, 0}, 30, 30, 60, 30},
        {"action_draw_rectangle", {70, 10, 110, 50, 1}, 70, 30, 90, 30},
        {"action_draw_ellipse", {130, 10, 190, 50, 0}, 160, 30, 131, 11},
        {"action_draw_line", {10, 100, 100, 100}, 50, 100, 50, 110},
        {"action_draw_arrow", {10, 150, 100, 150, 12}, 50, 150, 50, 140},
    };
    CallNamed("action_colour", {Real(0x00FF00)});
    for (const Case& c : cases) {
        std::vector<Value> args;
        for (double a : c.args) args.push_back(Real(a));
        CallNamedWith(c.action, args);
        EXPECT_EQ(At(c.insideX, c.insideY) & 0xFFFFFF, 0x00FF00u) << c.action << " " << c.args.back();
        EXPECT_EQ(At(c.outsideX, c.outsideY) & 0xFFFFFF, 0u) << c.action << " " << c.args.back();
    }
    // The arrow's head reaches across the line near its end.
    EXPECT_EQ(At(90, 147) & 0xFFFFFF, 0x00FF00u);
}

TEST_F(ActionDrawing, EllipseGradientRunsFromTheCentreToTheEdge)
{
    CallNamed("action_draw_ellipse_gradient", {Real(100), Real(100), Real(300), Real(300), Real(0x0000FF), Real(0xFF0000)});
    const uint32_t centre = At(200, 200), edge = At(200, 103);
    EXPECT_GT((centre >> 16) & 0xFF, 0xE0u) << "red in the centre";
    EXPECT_GT(edge & 0xFF, (edge >> 16) & 0xFF) << "towards blue at the edge";
}

// The text actions draw what the text drawing draws for the same text:
// "#" breaks the line and a value is shown as the string built-in shows it.
TEST_F(ActionDrawing, TextActionsDrawTheirValueAsText)
{
    Draw_SetColour(0xFFFFFF);
    struct Case {
        const char* action;
        std::vector<Value> args;
        const char* expected;
    };
    const Case cases[] = {
        {"action_draw_text", {Str("Go#on"), Real(20), Real(20)}, "Go\non"},
        {"action_draw_variable", {Real(12.5), Real(20), Real(160)}, "12.50"},
        {"action_draw_text_transformed", {Str("Go"), Real(20), Real(260), Real(1), Real(1), Real(0)}, "Go"},
    };
    for (const Case& c : cases) {
        CallNamedWith(c.action, c.args);
        const float y = float(Number(c.args[2]));
        std::string expected = c.expected;
        Text_Draw(340, y, expected.data(), -1, -1);
    }
    for (const Case& c : cases) {
        const int y = int(Number(c.args[2]));
        const std::vector<bool> drawn = LitArea(20, y, 200, 100), reference = LitArea(340, y, 200, 100);
        EXPECT_EQ(drawn, reference) << c.action;
        EXPECT_GT(std::count(drawn.begin(), drawn.end(), true), 10) << c.action;
    }
    // Twice the scale covers about four times the pixels.
    const auto lit = [&](int y) {
        const std::vector<bool> area = LitArea(20, y, 300, 100);
        return std::count(area.begin(), area.end(), true);
    };
    CallNamed("action_draw_text_transformed", {Str("Go"), Real(20), Real(370), Real(2), Real(2), Real(0)});
    EXPECT_GT(lit(370), 3 * lit(260));
}

// Sprites spr_four (0: red, green, blue, white frames) and spr_green (1), the
// white background bg_white (0), in a 64 × 48 room.
class ActionSpriteDrawing : public SpriteBuiltinsTest {
protected:
    void SetUp() override
    {
        SpriteBuiltinsTest::SetUp();
        Action_RegisterBuiltins();
    }
    void TearDown() override
    {
        g_RunGlobals = RunGlobals{};
        SpriteBuiltinsTest::TearDown();
    }
};

TEST_F(ActionSpriteDrawing, SpritesBackgroundsAndLivesAsImages)
{
    CallNamed("action_draw_sprite", {Real(0), Real(10), Real(10), Real(2)}, m_self);
    EXPECT_EQ(At(15, 15), BLUE) << "the frame asked for";
    m_self->image_index = 1;
    CallNamed("action_draw_sprite", {Real(0), Real(30), Real(10), Real(-1)}, m_self);
    EXPECT_EQ(At(35, 15), GREEN) << "the instance's frame";

    CallNamed("action_draw_background", {Real(0), Real(100), Real(10), Real(0)}, m_self);
    EXPECT_EQ(At(105, 15), WHITE);
    EXPECT_EQ(At(120, 15), BLACK) << "drawn once";
    CallNamed("draw_clear", {Real(0)});
    CallNamed("action_draw_background", {Real(0), Real(0), Real(0), Real(1)}, m_self);
    EXPECT_EQ(At(2, 2), WHITE) << "tiled over the room";
    EXPECT_EQ(At(60, 44), WHITE);

    CallNamed("draw_clear", {Real(0)});
    g_RunGlobals.lives = 3;
    CallNamed("action_draw_life_images", {Real(100), Real(100), Real(1)}, m_self);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(At(108 + 16 * i, 108), GREEN) << i;
    EXPECT_EQ(At(108 + 16 * 3, 108), BLACK) << "one image a life";
    CallNamed("action_draw_life_images", {Real(100), Real(200), Real(9)}, m_self);
    EXPECT_EQ(At(108, 208), BLACK) << "nothing for a missing sprite";
}

} // namespace ActionsDrawingTests
