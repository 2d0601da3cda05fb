// A vector sprite end to end: a game run by loomwright-runner reads the box
// of a vector sprite from its data file after asking for the full-frame box,
// and makes a proportional font of its frames, whose glyphs are as wide as
// the frames' bounds.
#include "DataFile/DataFileWriter_Vector.h"
#include "Runner/BytecodeGame.h"

namespace VectorSpriteRunTests {

using BytecodeGame::CallWith;
using BytecodeGame::Dropped;
using BytecodeGame::Game;
using BytecodeGame::Printed;

// Two frames of one 20-pixel square, in twentieths of a pixel: overall
// bounds 1 to 23 across and 0.5 to 21.5 down; frame 0 spans 2 to 22 across,
// frame 1 0 to 10.
std::vector<uint8_t> ShapesStream()
{
    DataFile::VectorStreamSpec spec;
    DataFile::VectorItemSpec square;
    square.shapes.resize(1);
    square.shapes[0].fills.resize(1);
    square.shapes[0].meshes = {DataFile::VectorRectangle(0, 0, 400, 400, 0)};
    spec.items = {square};
    spec.frames.resize(2);
    spec.frames[0].objects.resize(1);
    spec.frames[1].objects.resize(1);
    const float overall[4] = {20, 460, 10, 430}, frame0[4] = {40, 440, 20, 420}, frame1[4] = {0, 200, 0, 400};
    std::copy(std::begin(overall), std::end(overall), spec.bounds);
    std::copy(std::begin(frame0), std::end(frame0), spec.frames[0].bounds);
    std::copy(std::begin(frame1), std::end(frame1), spec.frames[1].bounds);
    return DataFile::VectorStream(spec);
}

TEST(VectorSpriteRun, BoxAndFontGlyphsFollowTheVectorBounds)
{
    DataFile::SpriteSpec shapes;
    shapes.name = "spr_shapes";
    shapes.versioned = true;
    shapes.type = 1;
    shapes.vectorStream = ShapesStream();
    Game game;
    game.sprites = {shapes};
    // The font made from sprite 0 is font 0; "A" is frame 0, "B" frame 1,
    // 2 pixels apart.
    game.code = ".code room_create\n" + Dropped(CallWith("sprite_set_bbox_mode", {0, 1})) +
                Printed(CallWith("sprite_get_bbox_left", {0})) + Printed(CallWith("sprite_get_bbox_top", {0})) +
                Printed(CallWith("sprite_get_bbox_right", {0})) + Printed(CallWith("sprite_get_bbox_bottom", {0})) +
                Printed(CallWith("sprite_get_width", {0})) + Printed(CallWith("font_add_sprite", {0, 65, 1, 2})) +
                Dropped(CallWith("draw_set_font", {0})) + Printed(CallWith("string_width", {"A"})) +
                Printed(CallWith("string_width", {"AB"})) + " exit.i\n";
    game.roomCreation = "room_create";
    ScratchFolder folder;
    const auto run = BytecodeGame::Play(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    // Box 1, 0, 23, 21 (the bounds truncated); width 23. Glyph A: 2 + 22 - 2;
    // B: 2 + 10 - 0.
    EXPECT_EQ(run.Printed(), "1\n0\n23\n21\n23\n0\n22\n34\n") << run.log;
}

} // namespace VectorSpriteRunTests
