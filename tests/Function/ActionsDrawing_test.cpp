// The legacy drawing actions checked by pixels on the offscreen window: the
// score and lives with their captions, the health bar with its colour tables
// and the gradients.
#include "Function/GraphicsBuiltinsFixture.h"
#include "Function/GraphicsCall.h"

#include "Font/Font_Text.h"
#include "Function/Function_Action.h"
#include "Graphics_API/Graphics_BuiltInImages.h"
#include "Graphics_API/Graphics_PNG.h"
#include "Graphics_API/Graphics_TextureObject.h"
#include "Option/Option_RunnerState.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class ActionDrawing : public GraphicsBuiltinsTest {
protected:
    void SetUp() override
    {
        GraphicsBuiltinsTest::SetUp();
        Action_RegisterBuiltins();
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

} // namespace
