// The text built-ins called by name as compiled code calls them, over the
// "boxes" font (glyphs that are solid rectangles of known sizes, see
// Font/FontFixture.h), checked by pixels; and a picture of every drawing form
// in the game's kind of fonts for people to look at.
#include "Function/GraphicsBuiltinsFixture.h"

#include "Font/FontFixture.h"

namespace GraphicsTextTests {

constexpr double RED = 0x0000FF, BLUE = 0xFF0000, WHITE = 0xFFFFFF;

struct Box {
    int left, top, right, bottom; // inclusive; left > right when nothing is lit
};

class TextBuiltinsTest : public GraphicsBuiltinsTest {
protected:
    void SetUp() override
    {
        GraphicsBuiltinsTest::SetUp();
        FontTest::StartFonts();
        DataFile::Writer w = FontTest::BoxGame();
        ASSERT_TRUE(Load(w)) << DataFile_DamageReason();
        Draw_SetColour(0xFFFFFF);
    }

    void TearDown() override
    {
        FontTest::StopFonts();
        DataFile_ClearDamage();
        GraphicsBuiltinsTest::TearDown();
    }

    bool Load(DataFile::Writer& w) { return FontTest::LoadAllChunks(w, m_block); }

    // The lit pixels inside a rectangle of the back buffer, after the batch
    // is drawn.
    Box LitBox(int x0, int y0, int x1, int y1)
    {
        GraphicsFlush();
        const std::vector<uint32_t> pixels = Read(x0, y0, x1 - x0, y1 - y0);
        Box box = {x1, y1, -1, -1};
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if ((pixels[size_t((y - y0) * (x1 - x0) + (x - x0))] & 0xFFFFFF) != 0) {
                    box.left = std::min(box.left, x);
                    box.top = std::min(box.top, y);
                    box.right = std::max(box.right, x);
                    box.bottom = std::max(box.bottom, y);
                }
        return box;
    }

    std::vector<uint8_t> m_block;
};

double Measure(const char* name, std::initializer_list<Value> arguments)
{
    return Number(CallNamed(name, arguments));
}

TEST_F(TextBuiltinsTest, FontAndAlignmentSetters)
{
    CallNamed("draw_set_font", {Real(0)});
    EXPECT_EQ(Text_GetFont(), 0);
    CallNamed("draw_set_font", {Real(9)});
    EXPECT_EQ(Text_GetFont(), -1) << "an index naming no font selects the built-in font";
    Draw_SetFont(0);
    EXPECT_EQ(Text_GetFont(), 0);
    Draw_SetFont(-7);
    EXPECT_EQ(Text_GetFont(), -1);

    CallNamed("draw_set_halign", {Real(2)});
    CallNamed("draw_set_valign", {Real(1)});
    EXPECT_EQ(Text_GetHAlign(), TEXT_ALIGN_RIGHT);
    EXPECT_EQ(Text_GetVAlign(), TEXT_ALIGN_MIDDLE);
    CallNamed("draw_set_halign", {Real(5)});
    Draw_SetVAlign(-1);
    EXPECT_EQ(Text_GetHAlign(), TEXT_ALIGN_LEFT);
    EXPECT_EQ(Text_GetVAlign(), TEXT_ALIGN_TOP);
    Draw_SetHAlign(1);
    Draw_SetVAlign(2);
    EXPECT_EQ(Text_GetHAlign(), TEXT_ALIGN_CENTRE);
    EXPECT_EQ(Text_GetVAlign(), TEXT_ALIGN_BOTTOM);
}

// Widths are sums of shifts (letters 8, W 16, space 4, a missing character
// the fallback's 7); heights the tallest glyph (10) plus the separation per
// further line.
TEST_F(TextBuiltinsTest, MeasuresInTheCurrentFont)
{
    Draw_SetFont(0);
    EXPECT_EQ(Measure("string_width", {Str("ab")}), 16);
    EXPECT_EQ(Measure("string_width", {Str("abc#W")}), 24) << "the wider line";
    EXPECT_EQ(Measure("string_width", {Str("a\\#b")}), 23) << "an escaped # is drawn as the missing glyph";
    EXPECT_EQ(Measure("string_height", {Str("a")}), 10);
    EXPECT_EQ(Measure("string_height", {Str("a#b")}), 20);
    EXPECT_EQ(Measure("string_width_ext", {Str("hello world"), Real(99), Real(50)}), 40) << "wrapped at 50";
    EXPECT_EQ(Measure("string_width_ext", {Str("hello world"), Real(99), Real(-1)}), 84);
    EXPECT_EQ(Measure("string_height_ext", {Str("hello world"), Real(12), Real(50)}), 22);
    EXPECT_EQ(Measure("string_height_ext", {Str("hello world"), Real(-1), Real(50)}), 20);
    EXPECT_EQ(Measure("string_height_ext", {Str("hello"), Real(-1), Real(0)}), 0) << "limit 0 gives no lines";

    // The text argument must be a string: a number is the getter's error and measures 0.
    CatchErrors errors;
    EXPECT_EQ(Measure("string_width", {Real(42)}), 0);
    EXPECT_EQ(errors.Take(), "string_width argument 1 incorrect type (0) expecting a String (KWGS)");

    // Measuring leaves the caller's string as it was ("#" is converted in a copy).
    Value text = Str("a#b");
    CallNamed("string_width", {text});
    EXPECT_STREQ(ValueStringText(text.v), "a#b");
}

// Argument 2 may be of any kind: reals are written as `string` writes them.
// The boxes font has no digits, so each digit is the 7-wide fallback box
// (4 lit pixels) and "." its own 3-wide glyph.
TEST_F(TextBuiltinsTest, DrawsValuesOfAnyKindAsText)
{
    Draw_SetFont(0);
    CallNamed("draw_text", {Real(10), Real(10), Real(1.5)});
    const Box decimals = LitBox(0, 0, 100, 40);
    EXPECT_EQ(decimals.left, 10);
    EXPECT_EQ(decimals.right, 30) << "1.50: four characters";
    EXPECT_EQ(decimals.top, 10);
    EXPECT_EQ(decimals.bottom, 19);
    CallNamed("draw_text", {Real(10), Real(50), Real(42)});
    EXPECT_EQ(LitBox(0, 40, 100, 80).right, 20) << "42: two characters, no decimals";
}

// Each drawing form where its arguments put the text: positions, alignment,
// separation, wrap width, scale and angle.
TEST_F(TextBuiltinsTest, DrawingFormsPlaceTheText)
{
    Draw_SetFont(0);
    struct Case {
        const char* name;
        std::vector<double> before, after; // the arguments around the text "ab#ab"
        Box expected; // nothing lit when right < left
        int halign = 0, valign = 0;
    };
    const std::vector<Case> cases = {
        {"draw_text", {10, 10}, {}, {11, 10, 24, 29}}, // second line 10 lower, both 16 wide
        {"draw_text_ext", {110, 10}, {30, -1}, {111, 10, 124, 49}},
        {"draw_text_ext", {210, 10}, {-1, 0}, {210, 10, 0, 0}}, // limit 0: nothing lit
        {"draw_text_transformed", {310, 10}, {2, 2, 0}, {312, 10, 339, 49}},
        {"draw_text_ext_transformed", {410, 10}, {25, -1, 1, 1, 0}, {411, 10, 424, 44}},
        {"draw_text", {100, 150}, {}, {93, 130, 106, 149}, TEXT_ALIGN_CENTRE, TEXT_ALIGN_BOTTOM},
        {"draw_text", {250, 150}, {}, {235, 140, 248, 159}, TEXT_ALIGN_RIGHT, TEXT_ALIGN_MIDDLE},
        // Turned a quarter to the left: the lines run upwards, the second to the right of the first.
        {"draw_text_transformed", {350, 200}, {1, 1, 90}, {350, 185, 369, 198}},
        {"draw_text_colour", {10, 250}, {RED, RED, BLUE, BLUE, 1}, {11, 250, 24, 269}},
        {"draw_text_ext_colour", {110, 250}, {30, -1, RED, RED, BLUE, BLUE, 1}, {111, 250, 124, 289}},
        {"draw_text_transformed_colour", {210, 250}, {2, 1, 0, WHITE, WHITE, WHITE, WHITE, 1}, {212, 250, 239, 269}},
        {"draw_text_ext_transformed_colour", {310, 250}, {15, -1, 1, 2, 0, WHITE, WHITE, WHITE, WHITE, 1},
         {311, 250, 324, 299}},
    };
    for (const Case& c : cases) {
        Text_SetHAlign(c.halign);
        Text_SetVAlign(c.valign);
        std::vector<Value> values;
        for (double v : c.before) values.push_back(Real(v));
        values.push_back(Str("ab#ab"));
        for (double v : c.after) values.push_back(Real(v));
        int id = -1;
        ASSERT_TRUE(Builtin_Find(c.name, &id)) << c.name;
        std::vector<RValue*> pointers;
        for (Value& v : values) pointers.push_back(&v.v);
        Value result;
        CallBuiltin(nullptr, nullptr, &result.v, int(pointers.size()), id, pointers.data());
        const Box lit = LitBox(std::max(c.expected.left - 20, 0), std::max(c.expected.top - 20, 0),
                               c.expected.left + 60, c.expected.top + 60);
        const Box& e = c.expected;
        const bool same = e.right < e.left ? lit.right < lit.left
                                           : lit.left == e.left && lit.top == e.top && lit.right == e.right &&
                                                 lit.bottom == e.bottom;
        EXPECT_TRUE(same)
            << c.name << " at " << c.before[0] << "," << c.before[1] << ": lit " << lit.left << "," << lit.top
            << " to " << lit.right << "," << lit.bottom;
    }
}

TEST_F(TextBuiltinsTest, ColoursComeFromTheDrawStateOrTheCorners)
{
    Draw_SetFont(0);
    Draw_SetColour(0x00FF00);
    CallNamed("draw_text", {Real(10), Real(10), Str("W")});
    EXPECT_EQ(At(15, 15), 0xFF00FF00u) << "the draw colour";
    CallNamed("draw_text_colour", {Real(10), Real(40), Str("W"), Real(RED), Real(RED), Real(BLUE), Real(BLUE), Real(1)});
    const uint32_t top = At(15, 40), bottom = At(15, 49);
    EXPECT_GT((top >> 16) & 0xFF, 0xC0u);
    EXPECT_LT(top & 0xFF, 0x40u);
    EXPECT_GT(bottom & 0xFF, 0xC0u);
    EXPECT_LT((bottom >> 16) & 0xFF, 0x40u);
    CallNamed("draw_text_colour", {Real(40), Real(40), Str("W"), Real(WHITE), Real(WHITE), Real(WHITE), Real(WHITE),
                                   Real(0.5)});
    EXPECT_NEAR(double((At(45, 45) >> 8) & 0xFF), 128, 3) << "half alpha over black";
}

TEST_F(TextBuiltinsTest, BuiltInFontWhenTheIndexNamesNone)
{
    CallNamed("draw_set_font", {Real(3)});
    CallNamed("draw_text", {Real(20), Real(20), Str("AB")});
    const Box lit = LitBox(0, 0, 120, 60);
    EXPECT_GE(lit.left, 19);
    EXPECT_LE(lit.right, 50);
    EXPECT_GE(lit.top, 19);
    EXPECT_LE(lit.bottom, 36);
    EXPECT_GT(lit.right - lit.left, 10);
    EXPECT_GT(Measure("string_width", {Str("AB")}), 10);
}

TEST_F(TextBuiltinsTest, FontTextures)
{
    Value texture = CallNamed("font_get_texture", {Real(0)});
    ASSERT_EQ(ValueKind(texture.v), VALUE_PTR);
    EXPECT_EQ(reinterpret_cast<intptr_t>(texture.v.ptr), TexturePageEntry_Handle(Font_Get(0)->GetPageEntry()));
    EXPECT_EQ(Reals(CallNamed("font_get_uvs", {Real(0), Real(0)})), (std::vector<double>{0, 0, 1, 1}));

    for (const char* name : {"font_get_texture", "font_get_uvs"}) {
        Error_ReportRuntime("an earlier error", false);
        const Value missing = CallNamed(name, {Real(4), Real(0)});
        EXPECT_EQ(ValueKind(missing.v), VALUE_UNDEFINED) << name;
        EXPECT_TRUE(Reported("trying to get texture from non-existing font")) << name;
    }
}

// The game's kind of fonts (a 24- and a 12-point face rasterised into the
// data file) and the built-in font, every drawing form through its built-in;
// saved as "text_builtins.png" in the build folder.
TEST_F(TextBuiltinsTest, PictureOfEveryForm)
{
    DataFile::Writer w;
    std::string error;
    ASSERT_TRUE(FontTest::GameFontsGame(w, error)) << error;
    FontTest::StopFonts();
    FontTest::StartFonts();
    ASSERT_TRUE(Load(w)) << DataFile_DamageReason();

    CallNamed("draw_clear", {Real(0x402818)});
    CallNamed("draw_set_font", {Real(0)});
    CallNamed("draw_set_halign", {Real(1)});
    CallNamed("draw_set_colour", {Real(0x40E0FF)});
    CallNamed("draw_text", {Real(320), Real(10), Str("DEEP DRILL SQUAD")});
    CallNamed("draw_text_colour", {Real(320), Real(50), Str("FOUR COLOURS"), Real(0x0000FF), Real(0x00FFFF),
                                   Real(0xFF0000), Real(0xFF00FF), Real(1)});
    CallNamed("draw_set_font", {Real(1)});
    CallNamed("draw_set_colour", {Real(0xFFFFFF)});
    CallNamed("draw_text_ext", {Real(160), Real(100), Str("draw_text_ext wraps a long line of words at 200 pixels"),
                                Real(16), Real(200)});
    CallNamed("draw_set_halign", {Real(0)});
    CallNamed("draw_text_transformed", {Real(340), Real(110), Str("transformed x2"), Real(2), Real(2), Real(0)});
    CallNamed("draw_text_ext_transformed", {Real(60), Real(330), Str("turned 30#two lines"), Real(-1), Real(-1),
                                            Real(1.5), Real(1.5), Real(30)});
    CallNamed("draw_text_transformed_colour", {Real(300), Real(200), Str("transformed colour"), Real(1.5), Real(1.5),
                                               Real(-10), Real(0x30FF30), Real(0x30FFFF), Real(0xFF9040),
                                               Real(0xFF60FF), Real(1)});
    CallNamed("draw_text_ext_colour", {Real(300), Real(270), Str("ext colour,#value 1.5 = "), Real(18), Real(-1),
                                       Real(0xFFFFFF), Real(0xFFFFFF), Real(0x3030FF), Real(0x3030FF), Real(1)});
    CallNamed("draw_text", {Real(470), Real(288), Real(1.5)});
    CallNamed("draw_set_valign", {Real(2)});
    CallNamed("draw_text_ext_transformed_colour", {Real(300), Real(400), Str("ext transformed colour"), Real(-1),
                                                   Real(-1), Real(1), Real(1), Real(5), Real(0xFFFFFF),
                                                   Real(0xFFFFFF), Real(0x40A0FF), Real(0x40A0FF), Real(0.8)});
    CallNamed("draw_set_valign", {Real(0)});
    CallNamed("draw_set_font", {Real(-1)});
    CallNamed("draw_text", {Real(20), Real(440), Str("built-in font: 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ")});

    GraphicsFlush();
    const std::vector<uint32_t> screen = Read(0, 0, 640, 480);
    auto lit = [&](int x0, int y0, int x1, int y1) { return FontTest::LitCount(screen, x0, y0, x1, y1); };
    EXPECT_GT(lit(150, 10, 490, 40), 200) << "title";
    EXPECT_GT(lit(60, 100, 260, 160), 200) << "wrapped";
    EXPECT_GT(lit(340, 110, 640, 150), 200) << "scaled";
    EXPECT_GT(lit(20, 440, 600, 460), 200) << "built-in font";

    EXPECT_TRUE(FontTest::SavePicture("text_builtins.png", screen));
}

} // namespace GraphicsTextTests
