// Sprites and backgrounds drawn in every form through their built-ins, from a
// data file of four coloured frames.
#include "Function/SpriteBuiltinsFixture.h"

// A negative subimage is the caller's frame: the floor of image_index for the
// built-ins, truncation for the direct entry; frames wrap.
TEST_F(SpriteBuiltinsTest, SubimageOfTheCaller)
{
    // Frames 0 to 3 of sprite 0 are red, green, blue and white. The floor of 2.7 is 2, which gives
    // blue.
    m_self->image_index = 2.7f;
    CallNamed("draw_sprite", {Real(0), Real(-1), Real(0), Real(0)}, m_self);
    EXPECT_EQ(At(8, 8), BLUE);
    // A negative fraction tells the two conversions apart: the floor of -0.5 is -1, which wraps to
    // frame 3, white, while truncation gives frame 0, red.
    m_self->image_index = -0.5f;
    CallNamed("draw_sprite_ext", {Real(0), Real(-1), Real(20), Real(0), Real(1), Real(1), Real(0), Real(0xFFFFFF),
                                  Real(1)},
              m_self);
    EXPECT_EQ(At(28, 8), WHITE);
    Draw_SpriteExt(m_self, 0, -1, 40, 0, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(At(48, 8), RED);
    // An explicit frame needs no calling instance; 5 wraps over the four frames to 1, green.
    CallNamed("draw_sprite", {Real(0), Real(5), Real(60), Real(0)});
    EXPECT_EQ(At(68, 8), GREEN);
    m_self->sprite_index = 1;
    m_self->x = 100;
    // A 16-pixel sprite at scale 2 covers x 100 to 132, so x 130 is lit and x 134 is not.
    m_self->image_xscale = 2;
    CallNamed("draw_self", {}, m_self);
    EXPECT_EQ(At(130, 8), GREEN);
    EXPECT_EQ(At(134, 8), BLACK);
}

TEST_F(SpriteBuiltinsTest, EveryDrawingForm)
{
    // The last two numbers are a size in pixels, not a factor: the frame is widened from 16 to
    // 100, so x 90 is lit and x 101 is not.
    CallNamed("draw_sprite_stretched", {Real(0), Real(0), Real(0), Real(0), Real(100), Real(8)});
    CallNamed("draw_sprite_stretched_ext", {Real(0), Real(1), Real(0), Real(40), Real(32), Real(8), Real(0x0000FF),
                                            Real(1)});
    // Just the 4 × 4 corner of the frame is drawn, ending at x 204, so x 205 stays black although
    // the whole frame would reach it.
    CallNamed("draw_sprite_part", {Real(0), Real(2), Real(0), Real(0), Real(4), Real(4), Real(200), Real(0)});
    // Four pixels at scale 2 end at x 308. The point at x 306 would be missed without the scale,
    // and x 309 lies outside.
    CallNamed("draw_sprite_part_ext", {Real(0), Real(3), Real(0), Real(0), Real(4), Real(4), Real(300), Real(0),
                                       Real(2), Real(2), Real(0xFF0000), Real(1)});
    // White at all four corners leaves the frame's own green unchanged.
    CallNamed("draw_sprite_general", {Real(0), Real(1), Real(0), Real(0), Real(16), Real(16), Real(400), Real(0),
                                      Real(1), Real(1), Real(0), Real(0xFFFFFF), Real(0xFFFFFF), Real(0xFFFFFF),
                                      Real(0xFFFFFF), Real(1)});
    // The corners go round from the top left. The point (530, 15) is lit only because the 16-pixel
    // frame is pulled out to a width of 40.
    CallNamed("draw_sprite_pos", {Real(0), Real(0), Real(500), Real(0), Real(540), Real(0), Real(540), Real(20),
                                  Real(500), Real(20), Real(1)});
    EXPECT_EQ(At(90, 4), RED);
    EXPECT_EQ(At(101, 4), BLACK);
    EXPECT_EQ(At(10, 45), BLACK); // green times red
    EXPECT_EQ(At(202, 2), BLUE);
    EXPECT_EQ(At(205, 2), BLACK);
    EXPECT_EQ(At(306, 6), BLUE); // white times blue, scaled 2
    EXPECT_EQ(At(309, 6), BLACK);
    EXPECT_EQ(At(408, 8), GREEN);
    EXPECT_EQ(At(530, 15), RED);
    // Tiled over the room (64 × 48) from (8, 8).
    CallNamed("draw_clear", {Real(0)});
    CallNamed("draw_sprite_tiled", {Real(1), Real(0), Real(8), Real(8)});
    // This point lies above and to the left of the starting tile at (8, 8), so it shows that the
    // tiling also runs backwards to the room's edge.
    EXPECT_EQ(At(2, 2), GREEN);
    EXPECT_EQ(At(60, 44), GREEN);
}

TEST_F(SpriteBuiltinsTest, BackgroundsAndTheirSpriteForm)
{
    CallNamed("draw_background", {Real(0), Real(10), Real(10)});
    EXPECT_EQ(At(12, 12), WHITE);
    CallNamed("draw_background_ext", {Real(0), Real(40), Real(10), Real(1), Real(1), Real(0), Real(0x00FF00),
                                      Real(1)});
    EXPECT_EQ(At(42, 12), GREEN);
    // The background is 16 wide and would end at x 86 unstretched, so x 105 proves the width of
    // 40.
    CallNamed("draw_background_stretched", {Real(0), Real(70), Real(10), Real(40), Real(4)});
    EXPECT_EQ(At(105, 12), WHITE);
    // A 2 × 2 part at scale 3 covers 6 pixels, x 150 to 156 and y 10 to 16, so (155, 15) is inside
    // and (157, 12) is outside.
    CallNamed("draw_background_part_ext", {Real(0), Real(0), Real(0), Real(2), Real(2), Real(150), Real(10), Real(3),
                                           Real(3), Real(0x0000FF), Real(1)});
    EXPECT_EQ(At(155, 15), RED);
    EXPECT_EQ(At(157, 12), BLACK);
    CallNamed("draw_background", {Real(5), Real(0), Real(0)});
    EXPECT_TRUE(Reported("Trying to draw non-existing background."));

    // Major version 2: the index names a sprite, drawn at frame 0.
    g_NewBehaviour = true;
    CallNamed("draw_background", {Real(1), Real(200), Real(10)});
    EXPECT_EQ(At(202, 12), GREEN);
    // The same message was already reported above. The record is cleared so that the next check
    // can pass only on a new report.
    Error_Init();
    CallNamed("draw_background", {Real(2), Real(0), Real(0)});
    EXPECT_TRUE(Reported("Trying to draw non-existing background."));
}

TEST_F(SpriteBuiltinsTest, MissingSpritesAndKinds)
{
    CallNamed("draw_sprite", {Real(9), Real(0), Real(0), Real(0)});
    EXPECT_TRUE(Reported("Trying to draw non-existing sprite."));
    // Without this the earlier message, which contains the word sprite, would make the check for
    // silence below fail.
    Error_Init();
    Draw_SpriteExt(nullptr, 9, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1); // draws nothing, says nothing
    EXPECT_FALSE(Reported("sprite"));
    // Changing the type of a loaded sprite reaches the refusals for vector and skeleton sprites
    // without needing such sprites in the data file.
    Sprite_ByIndex(1)->m_type = SPRITE_VECTOR;
    CallNamed("draw_sprite_part", {Real(1), Real(0), Real(0), Real(0), Real(4), Real(4), Real(0), Real(0)});
    EXPECT_TRUE(Reported("draw_sprite_part: not supported for vector sprites"));
    Sprite_ByIndex(1)->m_type = SPRITE_SKELETON;
    CallNamed("draw_sprite_general", {Real(1), Real(0), Real(0), Real(0), Real(4), Real(4), Real(0), Real(0), Real(1),
                                      Real(1), Real(0), Real(0), Real(0), Real(0), Real(0), Real(1)});
    EXPECT_TRUE(Reported("draw_sprite_general: not supported for skeleton based sprites"));
    Value texture = CallNamed("sprite_get_texture", {Real(1), Real(0)});
    EXPECT_EQ(Number(texture), -1);
    EXPECT_TRUE(Reported("sprite_get_texture: not supported for skeleton based sprites"));
    // The type is set back to bitmap once the refusals are checked.
    Sprite_ByIndex(1)->m_type = SPRITE_BITMAP;
    // Sprite 1 is green and the refused part would have covered (0, 0) to (4, 4), so black here
    // shows that the call stopped before drawing.
    EXPECT_EQ(At(2, 2), BLACK);
}

// Frame 1 lies at (16, 0) of the 64 × 16 page.
TEST_F(SpriteBuiltinsTest, TexturesAndCoordinatesOfFrames)
{
    const std::vector<double> uvs = Reals(CallNamed("sprite_get_uvs", {Real(0), Real(1)}));
    // A fatal check, because the lines below index the list and would read past the end of a
    // shorter one.
    ASSERT_EQ(uvs.size(), 8u);
    // Pixels are divided by the page size: left 16 / 64 = 0.25, right 32 / 64 = 0.5, bottom 16 /
    // 16 = 1.
    EXPECT_DOUBLE_EQ(uvs[0], 0.25);
    EXPECT_DOUBLE_EQ(uvs[1], 0);
    EXPECT_DOUBLE_EQ(uvs[2], 0.5);
    EXPECT_DOUBLE_EQ(uvs[3], 1);
    EXPECT_EQ(uvs[6], 1);
    Value texture = CallNamed("sprite_get_texture", {Real(0), Real(1)});
    EXPECT_EQ(Reals(CallNamed("texture_get_uvs", {texture})), uvs);
    // The background form returns just four numbers; its image fills the last quarter of the page,
    // from 48 / 64 = 0.75 to 1.
    EXPECT_EQ(Reals(CallNamed("background_get_uvs", {Real(0), Real(0)})), (std::vector<double>{0.75, 0, 1, 1}));
    // The texture draws through a user primitive, in the draw colour.
    CallNamed("draw_set_colour", {Real(0xFFFFFF)});
    // Coordinates 0 to 1 span the frame and not its page. The middle of this square would
    // otherwise sample the page just past x 32, outside frame 1, and would not be green.
    CallNamed("draw_primitive_begin_texture", {Real(5), texture});
    CallNamed("draw_vertex_texture", {Real(0), Real(0), Real(0), Real(0)});
    CallNamed("draw_vertex_texture", {Real(32), Real(0), Real(1), Real(0)});
    CallNamed("draw_vertex_texture", {Real(0), Real(32), Real(0), Real(1)});
    CallNamed("draw_vertex_texture", {Real(32), Real(32), Real(1), Real(1)});
    CallNamed("draw_primitive_end", {});
    EXPECT_EQ(At(16, 16), GREEN);
    CallNamed("sprite_get_texture", {Real(7), Real(0)});
    EXPECT_TRUE(Reported("Trying to get texture from non-existing sprite."));
    CallNamed("background_get_texture", {Real(7)});
    EXPECT_TRUE(Reported("Trying to get texture from non-existing background."));
}
