// The sprite built-ins of the resource group through CallBuiltin: queries,
// sprites made from PNG files, surfaces and copies, merges and alpha from
// another sprite, each drawn offscreen and checked by pixels (and their
// collision masks), and the messages of misuse.
#include "Function/SpriteBuiltinsFixture.h"

#include "DataFile/DataFileWriter.h"
#include "Fixtures/CaptureConsole.h"
#include "Function/Function_Resource.h"
#include "Graphics_API/Graphics_ImageDecode.h"
#include "Graphics_API/Graphics_PNG.h"
#include "Object/Object_InstanceMap.h"
#include "Runner/Runner_State.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace ResourceSpritesTests {

// Calls the sprite built-ins by name and judges them by their answers, by pixels read back with At
// after drawing, and by the messages they leave. Sprites 0 and 1 come with the base fixture: 0 has
// four frames of 16 × 16 in red, green, blue and white, and 1 is a green one, so the first sprite
// a test makes gets index 2. PNG files are written to a temporary game folder that SetUp creates
// and TearDown removes. Console text is collected in m_log, while reported errors are looked up
// with Reported.
Value Text(const char* text)
{
    Value v;
    ValueMakeString(v.v, text);
    return v;
}

std::string TextOf(const Value& v)
{
    const char* text = ValueStringText(v.v);
    return text != nullptr ? text : "<none>";
}

// Adds to the base fixture a game folder of its own and a console that keeps what is written to
// it. The base is set up first and torn down last, so its sprites and room exist throughout a
// test.
class ResourceSprites : public SpriteBuiltinsTest {
protected:
    void SetUp() override
    {
        SpriteBuiltinsTest::SetUp();
        Resource_RegisterBuiltins();
        // The process id in the name keeps test programs that run side by side out of each other's
        // folder.
        m_folder = std::filesystem::temp_directory_path() / ("lw-resource-sprites-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
        g_Runner.gameFolder = m_folder.string() + "/";
        // This folder lies inside the game folder and is not created here;
        // SavedStripsHoldEveryFrame relies on the save itself to make it.
        g_Runner.savePrePend = m_folder.string() + "/save/";
        m_savedConsole = g_runnerConsole;
        // The global console now points at a member of the fixture. TearDown must put the old one
        // back, or the pointer would outlive the object.
        g_runnerConsole = &m_log;
    }
    void TearDown() override
    {
        g_runnerConsole = m_savedConsole;
        std::filesystem::remove_all(m_folder);
        g_Runner.gameFolder.clear();
        g_Runner.savePrePend.clear();
        SpriteBuiltinsTest::TearDown();
    }

    // A PNG in the game's folder of width × height pixels from `colourAt` (ARGB).
    template <class ColourAt>
    void WritePng(const char* name, int32_t width, int32_t height, ColourAt colourAt)
    {
        // Pixels lie row by row, so (x, y) is at y * width + x. The cast comes before the
        // multiplication so that the product is worked out in size_t.
        std::vector<uint32_t> argb(size_t(width) * height);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) argb[size_t(y) * width + x] = colourAt(x, y);
        DataFile::WriteBytes((m_folder / name).string(), DataFile::EncodePNG(argb.data(), width, height));
    }

    // For routines that take one sprite index and answer a number.
    double Query(const char* routine, int32_t sprite) { return Number(CallNamed(routine, {Real(sprite)})); }

    std::filesystem::path m_folder;
    CaptureConsole m_log;
    tagIConsole* m_savedConsole = nullptr;
};

TEST_F(ResourceSprites, QueriesAnswerTheSpriteOrMinusOne)
{
    const struct {
        const char* routine;
        // The answers expected for sprite 0, the one with four frames, and for index 7, which no
        // sprite has.
        double four, missing;
    } rows[] = {
        {"sprite_exists", 1, 0},         {"sprite_get_number", 4, -1},      {"sprite_get_width", 16, -1},
        {"sprite_get_height", 16, -1},   {"sprite_get_xoffset", 0, -1},     {"sprite_get_bbox_right", 15, -1},
        {"sprite_get_bbox_bottom", 15, -1}, {"sprite_get_transparent", 1, -1}, {"sprite_get_bbox_mode", 0, -1},
    };
    // Edges of the box are inclusive, so a sprite 16 wide ends at 15. For a missing sprite
    // sprite_exists gives 0, the other queries here -1.
    for (const auto& row : rows) {
        EXPECT_EQ(Query(row.routine, 0), row.four) << row.routine;
        EXPECT_EQ(Query(row.routine, 7), row.missing) << row.routine;
    }
    EXPECT_EQ(TextOf(CallNamed("sprite_get_name", {Real(1)})), "spr_green");
    EXPECT_EQ(TextOf(CallNamed("sprite_name", {Real(9)})), "<undefined>");
    EXPECT_EQ(Number(CallNamed("sprite_get_tpe", {Real(0), Real(0)})), 0.0);
    EXPECT_EQ(Number(CallNamed("sprite_add_sprite", {Real(0)})), -1.0);
    // The text is compared whole, so it also shows that the queries above wrote nothing to the
    // console, those for missing sprites included.
    EXPECT_EQ(m_log.Take(), "unsupported function");
}

TEST_F(ResourceSprites, OffsetAndBoxEditsMarkTheInstancesThatShowTheSprite)
{
    m_self->sprite_index = 0;
    m_self->m_bboxDirty = 0;
    // The instance is linked into the list of deactivated ones, so the edits below have to reach
    // it there as well. Its box depends on the sprite's offset and box and must be worked out anew
    // after either changes.
    InstanceList_Append(m_room->m_deactivated, m_self);
    CallNamed("sprite_set_offset", {Real(0), Real(8), Real(4)});
    EXPECT_EQ(Query("sprite_get_xoffset", 0), 8.0);
    EXPECT_EQ(Query("sprite_get_yoffset", 0), 4.0);
    EXPECT_EQ(m_self->m_bboxDirty, 1);
    // Cleared again so that the mark checked at the end can't be left over from the offset edit.
    m_self->m_bboxDirty = 0;
    CallNamed("sprite_set_bbox", {Real(0), Real(2), Real(3), Real(10), Real(11)});
    EXPECT_EQ(Query("sprite_get_bbox_left", 0), 0.0) << "a box is set only in the manual mode";
    // Mode 2 is the manual one. The same sprite_set_bbox call that had no effect in mode 0 now
    // takes hold.
    CallNamed("sprite_set_bbox_mode", {Real(0), Real(2)});
    CallNamed("sprite_set_bbox", {Real(0), Real(2), Real(3), Real(10), Real(11)});
    EXPECT_EQ(Query("sprite_get_bbox_mode", 0), 2.0);
    EXPECT_EQ(Query("sprite_get_bbox_left", 0), 2.0);
    EXPECT_EQ(Query("sprite_get_bbox_bottom", 0), 11.0);
    EXPECT_EQ(m_self->m_bboxDirty, 1);
    // Undoes the append before the base fixture clears up its instance and room.
    InstanceList_Unlink(m_room->m_deactivated, m_self);
}

// A 100 × 20 strip in three frames, added in the newer form: three 33 × 20
// frames (the last column dropped), precise off; each frame draws
// its own third and the transparent corner leaves a hole in the mask.
TEST_F(ResourceSprites, StripsFromPngFilesDrawFrameByFrame)
{
    // 100 / 3 gives 33 with 1 left over. The leftover column, x = 99, is white, a colour that none
    // of the three frames should contain.
    WritePng("strip.png", 100, 20, [](int32_t x, int32_t y) -> uint32_t {
        if (x < 4 && y < 4) return 0;
        return x < 33 ? RED : x < 66 ? GREEN : x < 99 ? BLUE : WHITE;
    });
    const double added = Number(CallNamed("sprite_add", {Text("strip.png"), Real(3), Real(0), Real(0), Real(0), Real(0)}));
    ASSERT_EQ(added, 2.0);
    EXPECT_EQ(Query("sprite_get_number", 2), 3.0);
    EXPECT_EQ(Query("sprite_get_width", 2), 33.0);
    EXPECT_EQ(Query("sprite_get_precise", 2), 0.0);
    // The frames are drawn 40 apart but are 33 wide, which leaves a gap of 7 columns. The second
    // starts at 40 and ends at 72, so x = 73 must still show the background; x = 60 is 20 columns
    // into it.
    for (int f = 0; f < 3; ++f) CallNamed("draw_sprite", {Real(2), Real(f), Real(40.0 * f), Real(100)});
    EXPECT_EQ(At(20, 110), RED);
    EXPECT_EQ(At(60, 110), GREEN);
    EXPECT_EQ(At(100, 110), BLUE);
    EXPECT_EQ(At(2, 101), BLACK) << "the transparent corner";
    EXPECT_EQ(At(73, 110), BLACK) << "a frame is 33 wide";

    // The older form (8 arguments), precise with the background removed: the
    // colour of the bottom-left pixel leaves the mask.
    WritePng("spot.png", 16, 16, [](int32_t x, int32_t y) { return x >= 6 && x < 10 && y >= 6 && y < 10 ? RED : WHITE; });
    const double precise = Number(CallNamed(
        "sprite_add", {Text("spot.png"), Real(1), Real(1), Real(1), Real(0), Real(1), Real(0), Real(0)}));
    const CSprite* sprite = Sprite_ByIndex(int32_t(precise));
    ASSERT_NE(sprite, nullptr);
    ASSERT_TRUE(sprite->HasMasks());
    // (1, 1) is white and drops out of the mask, while (7, 7) is red and stays. The box follows
    // what is left, from 6 to 9 inclusive.
    EXPECT_EQ(sprite->MaskAt(0, 1, 1), 0);
    EXPECT_EQ(sprite->MaskAt(0, 7, 7), 1);
    EXPECT_EQ(Query("sprite_get_bbox_left", int32_t(precise)), 6.0);
    EXPECT_EQ(Query("sprite_get_bbox_bottom", int32_t(precise)), 9.0);
    // A file that isn't there and a path that leads above the game folder both answer -1.
    EXPECT_EQ(Number(CallNamed("sprite_add", {Text("none.png"), Real(1), Real(0), Real(0), Real(0), Real(0)})), -1.0);
    EXPECT_EQ(Number(CallNamed("sprite_add", {Text("../escape.png"), Real(1), Real(0), Real(0), Real(0), Real(0)})),
              -1.0);
}

// A duplicate of a data-file sprite holds its frames as images; merging
// appends another duplicate's frames resized to its size, and alpha from a
// sprite whose left half is white and right half black hides the right half.
TEST_F(ResourceSprites, DuplicatesMergeAndTakeAlphaFromAnotherSprite)
{
    // Sprite 0 still has its frames from the data file and not as images, so it can't be merged
    // into until it has been duplicated.
    CallNamed("sprite_merge", {Real(0), Real(1)});
    EXPECT_TRUE(Reported("sprite_merge() requires the destination sprite to have been duplicated"));
    const int32_t copy = int32_t(Number(CallNamed("sprite_duplicate", {Real(0)})));
    const int32_t green = int32_t(Number(CallNamed("sprite_duplicate", {Real(1)})));
    ASSERT_EQ(copy, 2);
    // Four frames and one make five, and the new one goes to the end: frame 4 is green, while 0 to
    // 3 keep their colours.
    CallNamed("sprite_merge", {Real(copy), Real(green)});
    EXPECT_EQ(Query("sprite_get_number", copy), 5.0);
    // Steps of 20 keep the 16 wide frames apart, and x = 20 * f + 8 reads the middle of each.
    for (int f = 0; f < 5; ++f) CallNamed("draw_sprite", {Real(copy), Real(f), Real(20.0 * f), Real(0)});
    const uint32_t expected[5] = {RED, GREEN, BLUE, WHITE, GREEN};
    for (int f = 0; f < 5; ++f) EXPECT_EQ(At(20 * f + 8, 8), expected[f]) << "frame " << f;

    WritePng("half.png", 16, 16, [](int32_t x, int32_t) { return x < 8 ? WHITE : BLACK; });
    const int32_t mask = int32_t(Number(CallNamed("sprite_add", {Text("half.png"), Real(1), Real(0), Real(0), Real(0), Real(0)})));
    // The mask sprite has one frame, yet the check below draws frame 3 of the copy, so that one
    // frame has to serve for later frames too.
    CallNamed("sprite_set_alpha_from_sprite", {Real(copy), Real(mask)});
    // Wipes the row of frames drawn before, so that black at (12, 48) is the background showing
    // through. Frame 3 is white and would be seen there if its right half still had alpha.
    CallNamed("draw_clear", {Real(0)});
    CallNamed("draw_sprite", {Real(copy), Real(3), Real(0), Real(40)});
    EXPECT_EQ(At(4, 48), WHITE);
    EXPECT_EQ(At(12, 48), BLACK) << "alpha taken from the black half";

    CallNamed("sprite_set_alpha_from_sprite", {Real(0), Real(mask)});
    EXPECT_TRUE(Reported("sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated"));
}

TEST_F(ResourceSprites, AssignAndMergeRefuseMissingSprites)
{
    const struct {
        const char* routine;
        const char* text;
    } rows[] = {
        {"sprite_assign", "Cannot assign to or from non-existing sprite"},
        {"sprite_merge", "Cannot merge to or from non-existing sprite"},
    };
    // Sprite 0 exists and 12 does not, so one missing side is enough for the refusal.
    for (const auto& row : rows) {
        CallNamed(row.routine, {Real(0), Real(12)});
        EXPECT_TRUE(Reported(row.text)) << row.routine;
    }
    EXPECT_EQ(Number(CallNamed("sprite_duplicate", {Real(12)})), -1.0);
    // -1 means there was nothing to delete and 1 that the sprite is gone, which sprite_exists then
    // confirms.
    EXPECT_EQ(Number(CallNamed("sprite_delete", {Real(12)})), -1.0);
    EXPECT_EQ(Number(CallNamed("sprite_delete", {Real(1)})), 1.0);
    EXPECT_EQ(Query("sprite_exists", 1), 0.0);
    // Assigning copies the data-file frames: the copy draws what the source draws.
    const int32_t target = int32_t(Number(CallNamed("sprite_duplicate", {Real(0)})));
    CallNamed("sprite_assign", {Real(target), Real(0)});
    // Assigning replaces the frames: the count stays 4, where a merge would have made it 8.
    EXPECT_EQ(Query("sprite_get_number", target), 4.0);
    CallNamed("draw_sprite", {Real(target), Real(2), Real(0), Real(0)});
    EXPECT_EQ(At(8, 8), BLUE);
}

// A sprite from a 64 × 64 surface area, and a frame added from it to a
// 16 × 16 sprite (shrunk to 16 × 16); an area that gives no image still
// gives a new, empty sprite.
TEST_F(ResourceSprites, SpritesFromSurfacesFollowTheirPixels)
{
    const double surface = Number(CallNamed("surface_create", {Real(64), Real(64)}));
    CallNamed("surface_set_target", {Real(surface)});
    CallNamed("draw_clear", {Real(0x0000FF)}); // red
    // Colours are passed with blue in the high byte, so 0xFF0000 is blue. The surface ends up red
    // for x below 32 and blue from there on.
    CallNamed("draw_rectangle_colour", {Real(32), Real(0), Real(63), Real(63), Real(0xFF0000), Real(0xFF0000),
                                        Real(0xFF0000), Real(0xFF0000), Real(0)});
    // Drawing has to leave the surface again before the sprites are drawn where At reads them.
    CallNamed("surface_reset_target", {});
    const double made = Number(CallNamed("sprite_create_from_surface", {Real(surface), Real(0), Real(0), Real(64),
                                                                        Real(64), Real(0), Real(0), Real(0), Real(0)}));
    EXPECT_EQ(Query("sprite_get_width", int32_t(made)), 64.0);
    const int32_t copy = int32_t(Number(CallNamed("sprite_duplicate", {Real(1)})));
    // The 64 × 64 area shrinks by 4 to fit the copy, so the border between red and blue moves from
    // 32 to 8. Drawn at x = 100, the frame is red at 103, blue at 112 and over by 116.
    CallNamed("sprite_add_from_surface", {Real(copy), Real(surface), Real(0), Real(0), Real(64), Real(64), Real(0),
                                          Real(0)});
    EXPECT_EQ(Query("sprite_get_number", copy), 2.0);
    EXPECT_EQ(Query("sprite_get_width", copy), 16.0);
    CallNamed("draw_sprite", {Real(made), Real(0), Real(0), Real(200)});
    CallNamed("draw_sprite", {Real(copy), Real(1), Real(100), Real(200)});
    EXPECT_EQ(At(10, 210), RED);
    EXPECT_EQ(At(50, 210), BLUE);
    EXPECT_EQ(At(103, 203), RED);
    EXPECT_EQ(At(112, 203), BLUE);
    EXPECT_EQ(At(117, 203), BLACK) << "shrunk to 16 wide";

    // There is no surface 99, but the call still hands out a valid index. A script can recognise
    // the failure by the frame count of 0, not by the result.
    const double empty = Number(CallNamed("sprite_create_from_surface", {Real(99), Real(0), Real(0), Real(8), Real(8),
                                                                         Real(0), Real(0), Real(0), Real(0)}));
    EXPECT_EQ(Query("sprite_exists", int32_t(empty)), 1.0);
    EXPECT_EQ(Query("sprite_get_number", int32_t(empty)), 0.0);
    CallNamed("surface_free", {Real(surface)});
}

// sprite_save_strip writes every frame side by side into the save area.
TEST_F(ResourceSprites, SavedStripsHoldEveryFrame)
{
    // A duplicate is used because its frames are held as images. The same call on sprite 0, at the
    // end of this test, fails for want of them.
    const int32_t copy = int32_t(Number(CallNamed("sprite_duplicate", {Real(0)})));
    CallNamed("sprite_save_strip", {Real(copy), Text("strip_out.png")});
    const std::string file = (m_folder / "save" / "strip_out.png").string();
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int32_t width = 0, height = 0;
    uint32_t* pixels = Png_Decode(bytes.data(), uint32_t(bytes.size()), &width, &height);
    ASSERT_NE(pixels, nullptr) << file;
    // Four frames of 16 side by side make 64 × 16.
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 16);
    const uint32_t expected[4] = {RED, GREEN, BLUE, WHITE};
    // Reads row 8 at the middle of each frame; for f = 2 that is 8 * 64 + 16 * 2 + 8 = 552. The
    // decoded pixels are given up by Png_Release, so the comparison comes before it.
    for (int f = 0; f < 4; ++f) EXPECT_EQ(pixels[size_t(8 * 64 + 16 * f + 8)], expected[f]) << f;
    Png_Release();

    CallNamed("sprite_save_strip", {Real(0), Text("from_pages.png")});
    EXPECT_EQ(m_log.Take(), "sprite_save_strip() failed - Missing bitmap data\n");
}

TEST_F(ResourceSprites, PrefetchOfAnArrayNotesItsWrongEntries)
{
    Value array;
    const double entries[3] = {0, 0, 12};
    Graphics_MakeArrayResult(array.v, 3, entries);
    // Turns the middle one of three numbers into text, leaving a valid index, a wrong type and the
    // index of a missing sprite, in that order.
    ValueMakeString(array.v.pArray->rows[0].elements[1], "text");
    EXPECT_EQ(Number(CallNamed("sprite_prefetch_multi", {array})), 0.0);
    // A bad entry is noted and passed over, as the message about entry 2 shows. Sprite 0 is found
    // and leaves no note.
    EXPECT_EQ(m_log.Take(), "sprite_prefetch_multi: array entry 1 has wrong type\n"
                            "sprite_prefetch_multi: Sprite id 12 not found\n");
    // A plain number instead of an array is refused with -1, whereas wrong entries within an array
    // still gave 0.
    EXPECT_EQ(Number(CallNamed("sprite_flush_multi", {Real(3)})), -1.0);
    EXPECT_EQ(m_log.Take(), "sprite_flush_multi: parameter should be array of sprite indices\n");
    // The single form answers 0 even for a missing sprite, so the console message is what tells of
    // the failure.
    EXPECT_EQ(Number(CallNamed("sprite_prefetch", {Real(12)})), 0.0);
    EXPECT_EQ(m_log.Take(), "sprite_prefetch: Sprite id 12 not found\n");
}

} // namespace ResourceSpritesTests
