// Colours, render states and shapes through their built-ins, checked by the
// results and by the pixels drawn on the offscreen device.
#include "Function/GraphicsBuiltinsFixture.h"

#include "Option/Option_RunnerState.h"

#include <cmath>

namespace GraphicsShapesTests {

// Calls the colour, draw-state, shape, blend and pixel-reading built-ins by name and checks what
// they return, what they draw or which error they report. Rows of ColourCase pass through Call,
// which turns plain numbers into Value arguments. Draw colours carry red in the low byte, so red
// is 0x0000FF, while At gives alpha, red, green and blue from the top byte down, so the same red
// reads as 0xFFFF0000. The colour, blend mode and write mask set by one call hold for the draws
// after it, so the order of calls within a test matters.
struct ColourCase {
    const char* name;
    std::vector<double> arguments;
    double expected;
};

// A braced argument list has its length fixed where it is written, so each run-time count needs a
// case of its own. An empty row and a row of more than three both reach the default and pass no
// arguments; a built-in with four arguments needs another case first.
Value Call(const char* name, const std::vector<double>& arguments)
{
    // Up to three arguments are enough for the colour built-ins.
    std::vector<Value> v;
    for (double d : arguments) v.push_back(Real(d));
    switch (v.size()) {
    case 1: return CallNamed(name, {v[0]});
    case 2: return CallNamed(name, {v[0], v[1]});
    case 3: return CallNamed(name, {v[0], v[1], v[2]});
    default: return CallNamed(name, {});
    }
}


TEST_F(GraphicsBuiltinsTest, ColourArithmetic)
{
    // The packed value is red + green × 256 + blue × 65536, so blue 255 alone gives 16711680.
    // Merging works on each channel and rounds to the nearest whole number: from 0x0000FF to
    // 0xFF0000 by 0.25, red is 255 × 0.75 = 191.25, giving 0xBF, and blue is 255 × 0.25 = 63.75,
    // giving 0x40.
    const ColourCase cases[] = {
        {"make_colour_rgb", {255, 0, 0}, 255},
        {"make_color_rgb", {0, 0, 255}, 16711680},
        {"make_colour", {300, 0, 0}, 300}, // no clamping: red spills into green
        {"make_color", {-1, 0, 0}, -1},
        {"colour_get_red", {-1}, -1},
        {"color_get_green", {65280}, 255},
        {"colour_get_blue", {0xABCDEF}, 0xAB},
        {"merge_colour", {0, 255, 0.5}, 128},
        {"merge_color", {0x0000FF, 0xFF0000, 0.25}, 0x4000BF},
        // Hue 0 and hue 255 both name red; 85 green, 170 blue.
        {"make_colour_hsv", {0, 255, 255}, 0x0000FF},
        {"make_colour_hsv", {255, 255, 255}, 0x0000FF},
        {"make_colour_hsv", {85, 255, 255}, 0x00FF00},
        {"make_colour_hsv", {170, 255, 255}, 0xFF0000},
        {"make_colour_hsv", {256 + 85, 255, 255}, 0x00FF00}, // the low byte of each argument
        {"make_colour_hsv", {0, 0, 128}, 0x808080},
        {"colour_get_hue", {0x00FF00}, 85},
        {"colour_get_saturation", {0x808080}, 0},
        {"colour_get_value", {0x0000FF}, 255},
    };
    // All expected values are whole numbers, so exact comparison of doubles is enough.
    for (const ColourCase& c : cases) EXPECT_EQ(Number(Call(c.name, c.arguments)), c.expected) << c.name;
}

TEST_F(GraphicsBuiltinsTest, DrawColourAlphaAndStates)
{
    CallNamed("draw_set_colour", {Real(16777215)});
    // Alpha is kept as a byte: 0.5 × 255 = 127.5 is cut to 127, so the getter returns 127 / 255,
    // about 0.498, and not the 0.5 that was set.
    CallNamed("draw_set_alpha", {Real(0.5)});
    EXPECT_EQ(Number(CallNamed("draw_get_colour", {})), 16777215);
    EXPECT_DOUBLE_EQ(Number(CallNamed("draw_get_alpha", {})), double(127.0f / 255.0f));
    // Alpha above 1 is held at 1 and does not wrap round in the byte.
    CallNamed("draw_set_alpha", {Real(2)});
    EXPECT_DOUBLE_EQ(Number(CallNamed("draw_get_alpha", {})), 1.0);
    CallNamed("draw_set_alpha_test", {Real(1)});
    CallNamed("draw_set_alpha_test_ref_value", {Real(200)});
    EXPECT_EQ(Number(CallNamed("draw_get_alpha_test", {})), 1);
    EXPECT_EQ(Number(CallNamed("draw_get_alpha_test_ref_value", {})), 200);
    // Only the switch is put back; the reference value stays at 200.
    CallNamed("draw_set_alpha_test", {Real(0)});
}

// A scene of every shape family in the draw colour, checked at points inside
// and outside each shape.
TEST_F(GraphicsBuiltinsTest, ShapesDrawWhereAsked)
{
    // The background is dark grey and not black, so the black right half of the health bar checked
    // below cannot be mistaken for a spot where nothing was drawn.
    CallNamed("draw_clear", {Real(0x202020)});
    CallNamed("draw_set_colour", {Real(0x0000FF)}); // red
    CallNamed("draw_rectangle", {Real(10), Real(10), Real(60), Real(40), Real(0)});
    CallNamed("draw_set_colour", {Real(0x00FF00)});
    CallNamed("draw_rectangle", {Real(80), Real(10), Real(130), Real(40), Real(0.3)}); // 0.3 fills
    // The same 0.3 that fills the rectangle above gives an outline here, so the two built-ins do
    // not convert their last argument in the same way.
    CallNamed("draw_triangle", {Real(150), Real(10), Real(200), Real(10), Real(150), Real(60), Real(0.3)}); // outline
    CallNamed("draw_set_colour", {Real(0xFF0000)});                                                      // blue
    CallNamed("draw_circle", {Real(300), Real(100), Real(30), Real(0)});
    CallNamed("draw_line_width", {Real(10), Real(200), Real(200), Real(200), Real(6)});
    CallNamed("draw_circle_colour", {Real(400), Real(100), Real(20), Real(0xFFFFFF), Real(0xFFFFFF), Real(0)});
    CallNamed("draw_rectangle_colour", {Real(450), Real(10), Real(500), Real(60), Real(0x00FFFF), Real(0x00FFFF),
                                        Real(0x00FFFF), Real(0x00FFFF), Real(0)});
    // The bar runs from x 10 to 110, so an amount of 50 puts the split at x 60, between the two
    // points sampled below.
    CallNamed("draw_healthbar", {Real(10), Real(300), Real(110), Real(320), Real(50), Real(0), Real(0x0000FF),
                                 Real(0x00FF00), Real(0), Real(1), Real(0)});
    EXPECT_EQ(At(30, 25), 0xFFFF0000u);
    EXPECT_EQ(At(100, 25), 0xFF00FF00u);
    EXPECT_EQ(At(160, 20), 0xFF202020u); // inside the outlined triangle
    EXPECT_EQ(At(300, 100), 0xFF0000FFu);
    // This is 40 above the centre, beyond the radius of 30.
    EXPECT_EQ(At(300, 60), 0xFF202020u);
    EXPECT_EQ(At(100, 200), 0xFF0000FFu);
    // A width of 6 reaches 3 to each side of y 200, so y 195 is still background.
    EXPECT_EQ(At(100, 195), 0xFF202020u);
    EXPECT_EQ(At(400, 100), 0xFFFFFFFFu);
    EXPECT_EQ(At(475, 35), 0xFFFFFF00u);
    // Half full: the left half in the middle colour, the right half the back.
    const uint32_t left = At(20, 310), right = At(100, 310);
    EXPECT_EQ(right, 0xFF000000u);
    // Midway between red and green both channels lie near 0x7F. The bound of 0x60 leaves room for
    // rounding, yet pure red or pure green would fail one of the two checks.
    EXPECT_GT((left >> 16) & 0xFF, 0x60u);
    EXPECT_GT((left >> 8) & 0xFF, 0x60u);
}

TEST_F(GraphicsBuiltinsTest, BlendModesMixWithTheTarget)
{
    // Red covers x 0 to 100 and the next rectangles cover x 50 to 150, so the point at x 75
    // carries the result of each mode into the next step.
    CallNamed("draw_set_colour", {Real(0x0000FF)});
    CallNamed("draw_rectangle", {Real(0), Real(0), Real(100), Real(100), Real(0)});
    CallNamed("draw_set_blend_mode", {Real(1)}); // add
    CallNamed("draw_set_colour", {Real(0x00FF00)});
    CallNamed("draw_rectangle", {Real(50), Real(0), Real(150), Real(100), Real(0)});
    EXPECT_EQ(At(75, 50), 0xFFFFFF00u);
    CallNamed("draw_set_blend_mode", {Real(3)}); // subtract
    // Taking red away from the yellow left by the addition leaves green. The alpha byte is masked
    // out of the check, so only the colour is fixed here.
    CallNamed("draw_set_colour", {Real(0x0000FF)});
    CallNamed("draw_rectangle", {Real(50), Real(0), Real(150), Real(100), Real(0)});
    EXPECT_EQ(At(75, 50) & 0xFFFFFFu, 0x00FF00u);
    // Mode 7 is expected to cover the target: opaque blue replaces the green, with full alpha
    // whatever the subtraction left there.
    CallNamed("draw_set_blend_mode", {Real(7)}); // normal
    CallNamed("draw_set_colour", {Real(0xFF0000)});
    CallNamed("draw_rectangle", {Real(50), Real(0), Real(150), Real(100), Real(0)});
    EXPECT_EQ(At(75, 50), 0xFF0000FFu);
    CallNamed("draw_set_blend_mode_ext", {Real(2), Real(2)}); // one, one
    // Both factors are one, so red is added to the blue already there and gives magenta.
    CallNamed("draw_set_colour", {Real(0x0000FF)});
    CallNamed("draw_rectangle", {Real(50), Real(0), Real(150), Real(100), Real(0)});
    EXPECT_EQ(At(75, 50), 0xFFFF00FFu);
    CallNamed("draw_set_blend_mode", {Real(0)});
    // Red is the one channel switched off. White drawn over an area this test has not touched
    // therefore leaves red at 0 and shows as cyan.
    CallNamed("draw_set_colour_write_enable", {Real(0), Real(1), Real(1), Real(1)});
    CallNamed("draw_set_colour", {Real(0xFFFFFF)});
    CallNamed("draw_rectangle", {Real(200), Real(0), Real(300), Real(100), Real(0)});
    EXPECT_EQ(At(250, 50), 0xFF00FFFFu);
    CallNamed("draw_set_colour_write_enable", {Real(1), Real(1), Real(1), Real(1)});
}

TEST_F(GraphicsBuiltinsTest, GetPixelReadsTheDrawnColour)
{
    CallNamed("draw_set_colour", {Real(0x0000FF)});
    CallNamed("draw_rectangle", {Real(0), Real(0), Real(20), Real(20), Real(0)});
    // The extended form adds alpha in the top byte: 4278190335 is 0xFF0000FF, while the plain form
    // returns just the colour, 255.
    EXPECT_EQ(Number(CallNamed("draw_getpixel_ext", {Real(5), Real(5)})), 4278190335.0);
    EXPECT_EQ(Number(CallNamed("draw_getpixel", {Real(5), Real(5)})), 255);
    // A point outside the target reads as 0.
    EXPECT_EQ(Number(CallNamed("draw_getpixel", {Real(-5), Real(5)})), 0);
}

TEST_F(GraphicsBuiltinsTest, UserPrimitiveAndMissingPath)
{
    // Four corners in Z order form two triangles that share the edge from (100, 0) to (0, 100).
    // The point checked lies on that edge, so a gap between the triangles would show.
    CallNamed("draw_primitive_begin", {Real(5)}); // triangle strip
    CallNamed("draw_vertex_colour", {Real(0), Real(0), Real(0x00FF00), Real(1)});
    CallNamed("draw_vertex_colour", {Real(100), Real(0), Real(0x00FF00), Real(1)});
    CallNamed("draw_vertex_colour", {Real(0), Real(100), Real(0x00FF00), Real(1)});
    CallNamed("draw_vertex_colour", {Real(100), Real(100), Real(0x00FF00), Real(1)});
    CallNamed("draw_primitive_end", {});
    EXPECT_EQ(At(50, 50), 0xFF00FF00u);
    // This test makes no path, so index 0 names none. The message is matched in the exact wording
    // the built-in reports.
    CallNamed("draw_path", {Real(0), Real(0), Real(0), Real(1)});
    EXPECT_TRUE(Reported("Trying to drawn non-existing path."));
}

// Wrong kinds raise the getter's error; with errors caught the call goes on
// with the neutral value and draws at 0.
TEST_F(GraphicsBuiltinsTest, WrongArgumentKindsGiveTheGetterError)
{
    CatchErrors caught;
    CallNamed("draw_set_colour", {Row({1})});
    EXPECT_NE(caught.Take(), "");
    EXPECT_EQ(Number(CallNamed("draw_get_colour", {})), 0);
    Value colour = CallNamed("make_colour_rgb", {Row({1}), Real(1), Real(0)});
    EXPECT_NE(caught.Take(), "");
    // The array given for red counts as 0, and green still adds 1 × 256, so one bad argument does
    // not discard the others.
    EXPECT_EQ(Number(colour), 256);
}

TEST_F(GraphicsBuiltinsTest, DrawEventSwitch)
{
    CallNamed("draw_enable_drawevent", {Real(0)});
    EXPECT_FALSE(g_RunGlobals.automaticDraw);
    // The flag sits in shared run state, so it is switched on again before the test ends.
    CallNamed("draw_enable_drawevent", {Real(1)});
    EXPECT_TRUE(g_RunGlobals.automaticDraw);
    // The level is held to the range 0 to 1: -3 becomes 0 and 5 becomes 1.
    CallNamed("draw_set_swf_aa_level", {Real(-3)});
    EXPECT_EQ(Number(CallNamed("draw_get_swf_aa_level", {})), 0);
    CallNamed("draw_set_swf_aa_level", {Real(5)});
    EXPECT_EQ(Number(CallNamed("draw_get_swf_aa_level", {})), 1);
}

} // namespace GraphicsShapesTests
