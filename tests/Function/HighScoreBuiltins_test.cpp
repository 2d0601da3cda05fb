// The high-score built-ins called by name: the table through them, and
// draw_highscore's rows checked by pixels over the "boxes" font (see
// Font/FontFixture.h); a picture of the table in the game's fonts is saved as
// "highscore_table.png" in the build folder.
#include "Function/GraphicsBuiltinsFixture.h"

#include "Font/FontFixture.h"
#include "Function/Function_Interaction.h"
#include "IO/IO_Keyboard.h"
#include "Option/Option_RunnerState.h"
#include "Run/Run_Score.h"

namespace HighScoreBuiltinsTests {

// Runs the high-score built-ins over the graphics fixture. The score table, its display settings
// and the current score are globals that outlive a test, so SetUp and TearDown put them back
// between tests.
class HighScoreBuiltinsTest : public GraphicsBuiltinsTest {
protected:
    void SetUp() override
    {
        GraphicsBuiltinsTest::SetUp();
        InitInteractionFunctions();
        FontTest::StartFonts();
        // The table and the display settings start from fresh objects before the clear, so texts
        // or fonts set by an earlier test cannot show up in a later one.
        g_highScores = HighScoreTable{};
        g_highScoreDisplay = HighScoreDisplay{};
        HighScore_Clear();
        Draw_SetColour(0xFFFFFF);
    }
    void TearDown() override
    {
        // Undoes the work of SetUp in reverse: the fonts stop while the graphics of the base
        // fixture are still up, and the base teardown comes last.
        FontTest::StopFonts();
        DataFile_ClearDamage();
        g_RunGlobals.score = 0;
        GraphicsBuiltinsTest::TearDown();
    }
    bool Load(DataFile::Writer& w) { return FontTest::LoadAllChunks(w, m_block); }
    // A result of another kind turns into a text that no test expects, so a wrong kind fails the
    // name comparison instead of being read as a string.
    static std::string Name(int place)
    {
        Value v = CallNamed("highscore_name", {Real(place)});
        return ValueKind(v.v) == VALUE_STRING ? ValueStringText(v.v) : "<not a string>";
    }

    // A member rather than a local of Load, so that it lives on while the test draws with the
    // loaded game.
    std::vector<uint8_t> m_block;
};

TEST_F(HighScoreBuiltinsTest, TheTableThroughItsBuiltins)
{
    CallNamed("highscore_add", {Str("Ann"), Real(121.7)}); // read as the integer 121
    // The current score of 90 is lower than Ann's 121, so it must land at place 2. It is entered
    // under "DEFAULT"; the typed text is not used as the name.
    g_RunGlobals.score = 90;
    Input_SetKeyboardString("typed");
    CallNamed("highscore_add_current", {});
    EXPECT_STREQ(Input_GetKeyboardString(), "") << "the input is cleared";
    EXPECT_EQ(Number(CallNamed("highscore_value", {Real(1)})), 121);
    EXPECT_EQ(Name(1), "Ann");
    EXPECT_EQ(Name(2), "DEFAULT");
    EXPECT_EQ(Number(CallNamed("highscore_value", {Real(2)})), 90);
    // An unfilled place within the table has a placeholder name, while a place outside 1 to 10
    // gives an empty name and the value 0, as the loop below checks.
    EXPECT_EQ(Name(3), "<nobody>");
    for (double outside : {0.0, 11.0, -1.0}) {
        EXPECT_EQ(Number(CallNamed("highscore_value", {Real(outside)})), 0);
        EXPECT_EQ(Name(int(outside)), "");
    }

    CallNamed("highscore_set_strings", {Str("Best drillers"), Str("(nobody yet)"), Str("Esc closes")});
    CallNamed("highscore_set_font", {Str("DejaVu Sans"), Real(14), Real(0)});
    // Sets a font again right after highscore_set_font, so the checks below show that the later
    // call wins: "Mono" at 9 replaces "DejaVu Sans" at 14. The caption from highscore_set_strings
    // has to survive it.
    CallNamed("highscore_show_ext", {Real(0), Real(3), Real(0), Real(0xFF), Real(0xFF00), Str("Mono"), Real(9)});
    EXPECT_EQ(g_highScoreDisplay.caption, "Best drillers");
    EXPECT_EQ(g_highScoreDisplay.fontName, "Mono");
    EXPECT_EQ(g_highScoreDisplay.fontSize, 9);
    EXPECT_EQ(g_highScoreDisplay.background, 3);
    EXPECT_FALSE(g_highScoreDisplay.border);
    // Clearing empties the places but keeps the strings: place 1 now answers with the placeholder
    // set above instead of "<nobody>".
    CallNamed("highscore_clear", {});
    EXPECT_EQ(Name(1), "(nobody yet)");
    EXPECT_EQ(Number(CallNamed("highscore_value", {Real(1)})), 0);
}

TEST_F(HighScoreBuiltinsTest, RowsStepDownAndScoresEndAtTheRightEdge)
{
    DataFile::Writer w = FontTest::BoxGame();
    ASSERT_TRUE(Load(w)) << DataFile_DamageReason();
    CallNamed("draw_set_font", {Real(0)});
    // Fills all ten places with scores from 999 down to 990. They have three digits each, so every
    // row's score is equally wide, while the names alternate between two and three letters.
    for (int place = 1; place <= 10; ++place) HighScore_Set(place, place % 2 ? "ab" : "abc", 1000 - place);

    CallNamed("draw_highscore", {Real(20), Real(30), Real(300), Real(235)}); // step 20 (205 / 10, truncated)
    // Drawing has to be flushed before the pixels are read back, or rows still waiting to be drawn
    // would be missing from the picture.
    GraphicsFlush();
    const std::vector<uint32_t> screen = Read(0, 0, 640, 480);
    for (int row = 0; row < 10; ++row) {
        SCOPED_TRACE(row);
        // Row 0 starts at 30 and row 9 at 210. The text fills the upper 10 pixels of each step of
        // 20, and the lower 10 must stay dark.
        const int top = 30 + 20 * row;
        EXPECT_GT(FontTest::LitCount(screen, 20, top, 40, top + 10), 60) << "the name at the left edge";
        EXPECT_EQ(FontTest::LitCount(screen, 20, top + 10, 300, top + 20), 0) << "nothing between the rows";
        EXPECT_GT(FontTest::LitCount(screen, 280, top, 300, top + 10), 40) << "the score ends at the right edge";
        EXPECT_EQ(FontTest::LitCount(screen, 300, top, 320, top + 10), 0);
    }
    // The last step ends at 30 + 10 * 20 = 230, so the 5 pixels left over from the truncated step
    // stay empty, like the rest of the screen below.
    EXPECT_EQ(FontTest::LitCount(screen, 0, 230, 640, 480), 0);
}

TEST_F(HighScoreBuiltinsTest, PictureOfTheTable)
{
    DataFile::Writer w;
    std::string error;
    ASSERT_TRUE(FontTest::GameFontsGame(w, error)) << error;
    // SetUp has already started the fonts. They are restarted after the game data is built, so
    // that loading begins from a fresh state.
    FontTest::StopFonts();
    FontTest::StartFonts();
    ASSERT_TRUE(Load(w)) << DataFile_DamageReason();
    // Eight names leave places 9 and 10 to the placeholder. "%s%d" would come out garbled if a
    // name were used as a format string, and the empty name checks that a row without a name is
    // accepted.
    const char* names[] = {"MOLE", "AUGER", "CORE SAMPLER", "%s%d", "DIGGER", "", "PIT BOSS", "ORE HOUND"};
    int score = 98765;
    // Halving before each call gives 49382, 24691, 12345 and so on down to 385, so every entry
    // ranks below the one before and the names keep their order.
    for (const char* name : names) CallNamed("highscore_add", {Str(name), Real(score /= 2)});

    CallNamed("draw_clear", {Real(0x301808)});
    CallNamed("draw_set_font", {Real(0)});
    CallNamed("draw_set_halign", {Real(1)});
    CallNamed("draw_set_colour", {Real(0x40E0FF)});
    CallNamed("draw_text", {Real(320), Real(24), Str("TOP TEN DRILLERS")});
    CallNamed("draw_set_halign", {Real(0)});
    CallNamed("draw_set_font", {Real(1)});
    CallNamed("draw_set_colour", {Real(0xFFFFFF)});
    // The height of 350 gives a step of 35, which puts place 10 at 90 + 9 * 35 = 405, the top of
    // the last area checked below.
    CallNamed("draw_highscore", {Real(160), Real(90), Real(480), Real(440)});
    GraphicsFlush();
    const std::vector<uint32_t> screen = Read(0, 0, 640, 480);
    EXPECT_GT(FontTest::LitCount(screen, 160, 90, 320, 110), 50) << "place 1's name";
    EXPECT_GT(FontTest::LitCount(screen, 400, 90, 480, 110), 50) << "place 1's score";
    EXPECT_GT(FontTest::LitCount(screen, 160, 405, 320, 425), 50) << "place 10's name";
    EXPECT_TRUE(FontTest::SavePicture("highscore_table.png", screen));
}

} // namespace HighScoreBuiltinsTests
