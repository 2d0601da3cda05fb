/*
 * Pins down the vertices, colours and batching that the drawing calls produce. A test draws
 * something, then asks for the open batch's kind and vertex count, takes its vertices through
 * LastBatch, or reads target pixels through At. Colour, alpha, depth and circle precision are
 * shared drawing state, so a value set in a test also shapes the later draws of that test. Colours
 * are passed with red in the low byte but appear in vertices and pixels as alpha, red, green, blue
 * from the top byte down, which is why red, 0x0000FF, is expected as 0xFFFF0000.
 */
#include "Graphics_API/DrawingTestWindow.h"

#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Graphics_TexturePage.h"
#include "Graphics_API/Graphics_UserPrimitive.h"

#include <cmath>
#include <functional>

namespace PrimitivesTests {

using Primitives = DrawingTest;

constexpr uint32_t kWhite = 0xFFFFFFu;
constexpr uint32_t kRed = 0x0000FFu; // colour value: red in the low byte

// The small tolerance allows for rounding in offsets, nudges and the sine and cosine tables.
void ExpectAt(const VertexPosColourUV& v, float x, float y)
{
    EXPECT_NEAR(v.x, x, 1e-4f);
    EXPECT_NEAR(v.y, y, 1e-4f);
}

// The same check for the layout without texture coordinates, which lines, wide lines and circles
// use.
void ExpectAt(const VertexPosColour& v, float x, float y)
{
    EXPECT_NEAR(v.x, x, 1e-4f);
    EXPECT_NEAR(v.y, y, 1e-4f);
}

TEST_F(Primitives, DrawColourAndAlpha)
{
    EXPECT_EQ(g_drawState.colour, 0xFF000000u);
    Draw_SetAlpha(0.5f);
    // 0.5 * 255 is 127.5, and the fraction is dropped. Draw_GetAlpha therefore gives back 127 /
    // 255, about 0.498, and not 0.5.
    EXPECT_EQ(g_drawState.alpha, 127u);
    EXPECT_FLOAT_EQ(Draw_GetAlpha(), 127.0f / 255.0f);
    Draw_SetColour(0x123456u);
    // 0x123456 has red 0x56, green 0x34 and blue 0x12. Stored with red above blue and the alpha
    // 0x7F on top, it becomes 0x7F563412; Draw_GetColour swaps the channels back.
    EXPECT_EQ(g_drawState.colour, 0x7F563412u);
    EXPECT_EQ(Draw_GetColour(), 0x7F123456u); // the alpha stays on top
    // Alpha is limited to 0..1 before it becomes a byte, so 2.0 gives 0xFF and -1.0 gives 0.
    Draw_SetAlpha(2.0f);
    EXPECT_EQ(g_drawState.colour, 0xFF563412u);
    Draw_SetAlpha(-1.0f);
    EXPECT_EQ(g_drawState.alpha, 0u);
}

TEST_F(Primitives, CirclePrecisionIsAMultipleOfFourWithinLimits)
{
    // Values are held to 4..64 and rounded down to a multiple of four: 30 becomes 28, 63 becomes
    // 60, and -5 is raised to 4. A multiple of four puts table entries exactly on the quarter
    // turns.
    const struct {
        int32_t in, out;
    } cases[] = {{30, 28}, {2, 4}, {100, 64}, {24, 24}, {-5, 4}, {63, 60}};
    for (const auto& c : cases) {
        Draw_SetCirclePrecision(c.in);
        EXPECT_EQ(g_drawState.circlePrecision, c.out) << c.in;
    }
    Draw_SetCirclePrecision(24);
    // With 24 steps, entry 6 is 6 * 360 / 24 = 90 degrees.
    EXPECT_NEAR(g_drawState.circleCos[6], 0.0f, 1e-6f);
    EXPECT_NEAR(g_drawState.circleSin[6], 1.0f, 1e-6f);
    // The table has one entry more than the precision, so a shape can close at 360 degrees without
    // wrapping its index.
    EXPECT_NEAR(g_drawState.circleCos[24], 1.0f, 1e-6f);
}

// The primitive kind and vertex count of the batch a shape leaves open.
TEST_F(Primitives, ShapesWriteTheirVertexCounts)
{
    // The curved counts rest on a precision of 24. A filled circle is 24 triangles of 3 vertices,
    // 72, and its outline 24 points plus a closing one, 25. A round rectangle is a first vertex,
    // four arcs of 24 / 4 + 1 = 7 and a closing vertex, 30. Shapes built from several kinds, such
    // as an arrow with its shaft or an outline with its corner points, show just the last batch
    // they opened.
    const struct {
        const char* name;
        std::function<void()> draw;
        int32_t kind, count;
    } cases[] = {
        {"point", [] { Draw_Point(1, 1); }, PRIM_POINTLIST, 1},
        {"line", [] { Draw_Line(1, 1, 5, 5); }, PRIM_LINELIST, 2},
        {"wide line", [] { Draw_LineWidth(1, 1, 5, 5, 3); }, PRIM_TRIANGLEFAN, 4},
        {"filled triangle", [] { Draw_Triangle(0, 0, 5, 0, 0, 5, false); }, PRIM_TRIANGLELIST, 3},
        {"triangle outline", [] { Draw_Triangle(0, 0, 5, 0, 0, 5, true); }, PRIM_LINESTRIP, 4},
        {"filled rectangle", [] { Draw_Rectangle(0, 0, 5, 5, false); }, PRIM_TRIANGLELIST, 6},
        {"rectangle outline ends with its corners", [] { Draw_Rectangle(0, 0, 5, 5, true); }, PRIM_POINTLIST, 4},
        {"coloured rectangle", [] { Draw_RectangleColour(0, 0, 5, 5, 1, 2, 3, 4, false); }, PRIM_TRIANGLEFAN, 5},
        {"coloured outline", [] { Draw_RectangleColour(0, 0, 5, 5, 1, 2, 3, 4, true); }, PRIM_LINESTRIP, 5},
        {"filled circle", [] { Draw_Circle(50, 50, 10, false); }, PRIM_TRIANGLELIST, 72},
        {"circle outline", [] { Draw_Circle(50, 50, 10, true); }, PRIM_LINESTRIP, 25},
        {"filled ellipse", [] { Draw_Ellipse(0, 0, 40, 20, false); }, PRIM_TRIANGLELIST, 72},
        {"filled round rectangle", [] { Draw_RoundRect(0, 0, 40, 20, 10, 10, false); }, PRIM_TRIANGLEFAN, 30},
        {"round rectangle outline", [] { Draw_RoundRect(0, 0, 40, 20, 10, 10, true); }, PRIM_LINESTRIP, 30},
        {"arrow head", [] { Draw_Arrow(0, 0, 30, 0, 9); }, PRIM_TRIANGLELIST, 3},
        {"button: two triangles and a rectangle in one batch", [] { Draw_Button(0, 0, 20, 20, true); },
         PRIM_TRIANGLELIST, 12},
    };
    for (const auto& c : cases) {
        // Without the flush, a shape could join the batch of the case before it and the count
        // would cover both.
        GraphicsFlush();
        c.draw();
        EXPECT_EQ(Batch_OpenKind(), c.kind) << c.name;
        EXPECT_EQ(Batch_OpenVertexCount(), c.count) << c.name;
    }
}

TEST_F(Primitives, LikeShapesShareOneBatch)
{
    GraphicsFlush();
    Draw_Rectangle(0, 0, 5, 5, false);
    Draw_Triangle(0, 0, 5, 0, 0, 5, false);
    Draw_Button(0, 0, 20, 20, true);
    // All three shapes are triangle lists in the textured layout, so their 21 vertices add up in a
    // single batch.
    EXPECT_EQ(Batch_OpenVertexCount(), 6 + 3 + 12);
    GraphicsFlush();
    for (int i = 0; i < 3; ++i)
        Draw_PointColour(float(i), 0, 0x00FF00u);
    EXPECT_EQ(Batch_OpenVertexCount(), 3);
    // The colour layout of lines and the textured one of triangles do not mix.
    Draw_Line(0, 0, 5, 5);
    Draw_Triangle(0, 0, 5, 0, 0, 5, false);
    // The line could not join the points, nor the triangle the line, so the open batch holds the
    // triangle's three vertices alone.
    EXPECT_EQ(Batch_OpenVertexCount(), 3);
}

TEST_F(Primitives, ZeroLengthWideLinesAndArrowsDrawNothing)
{
    GraphicsFlush();
    Draw_LineWidth(5, 5, 5, 5, 4);
    Draw_Arrow(5, 5, 5, 5, 4);
    // -1 means that no batch is open. Two equal ends give no direction to build a width or an
    // arrow head from, so both calls have to return before they add a vertex.
    EXPECT_EQ(Batch_OpenKind(), -1);
}

TEST_F(Primitives, PointsAndLinesAreOffsetByOnePixelAtTheDrawingDepth)
{
    g_transformState.depth = 5.0f;
    Draw_SetColour(kRed);
    Draw_LineColour(2, 3, 10, 20, kRed, kWhite);
    auto line = LastBatch<VertexPosColour>(2);
    // Both ends move by (1, 1): (2, 3) becomes (3, 4), and (10, 20) becomes (11, 21).
    ExpectAt(line[0], 3, 4);
    ExpectAt(line[1], 11, 21);
    EXPECT_EQ(line[0].z, 5.0f);
    EXPECT_EQ(line[0].colour, 0xFFFF0000u);
    EXPECT_EQ(line[1].colour, 0xFFFFFFFFu);

    Draw_LineWidthColour(0, 0, 10, 0, 4, kRed, kWhite);
    auto fan = LastBatch<VertexPosColour>(4);
    // A width of 4 reaches 2 to either side of the line. With the one-pixel offset, y becomes 0 +
    // 2 + 1 = 3 on one side and 0 - 2 + 1 = -1 on the other. Vertices 0 and 3 belong to the start
    // and take its colour; 1 and 2 belong to the end.
    ExpectAt(fan[0], 1, 3);
    ExpectAt(fan[1], 11, 3);
    ExpectAt(fan[2], 11, -1);
    ExpectAt(fan[3], 1, -1);
    EXPECT_EQ(fan[0].colour, 0xFFFF0000u);
    EXPECT_EQ(fan[1].colour, 0xFFFFFFFFu);
    EXPECT_EQ(fan[2].colour, 0xFFFFFFFFu);
    EXPECT_EQ(fan[3].colour, 0xFFFF0000u);
}

TEST_F(Primitives, FilledRectangleCoversTheOrderedCornersPlusOne)
{
    Draw_Rectangle(10, 10, 0, 0, false);
    auto v = LastBatch<VertexPosColourUV>(6);
    // The reversed corners are sorted to (0, 0)-(10, 10), then the right and bottom edges grow by
    // one to 11. That makes the named corner part of the fill: pixels 0 to 10 are covered, and
    // pixel 11 is not.
    const float expected[6][2] = {{0, 0}, {11, 0}, {11, 11}, {11, 11}, {0, 11}, {0, 0}};
    for (int i = 0; i < 6; ++i)
        ExpectAt(v[i], expected[i][0], expected[i][1]);

    Draw_SetColour(kWhite);
    Draw_Rectangle(10, 10, 0, 0, false);
    EXPECT_EQ(At(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(At(10, 10), 0xFFFFFFFFu);
    EXPECT_EQ(At(11, 5), 0xFF000000u);
    EXPECT_EQ(At(5, 11), 0xFF000000u);
}

// Points and lines are offset by one pixel, which the projection's half-pixel
// correction brings back onto the pixels named.
TEST_F(Primitives, PointsAndOutlinesLightThePixelsNamed)
{
    Draw_SetColour(kWhite);
    Draw_Rectangle(2, 2, 8, 8, true);
    // The outline's edges are in an earlier batch; the open one holds the four corner points.
    auto corners = LastBatch<VertexPosColourUV>(4);
    ExpectAt(corners[0], 3, 3);
    ExpectAt(corners[2], 9, 9);
    Draw_Rectangle(2, 2, 8, 8, true);
    for (auto [x, y] : {std::pair{2, 2}, {8, 2}, {8, 8}, {2, 8}, {5, 2}, {2, 5}, {8, 5}, {5, 8}})
        EXPECT_EQ(At(x, y), 0xFFFFFFFFu) << x << "," << y;
    // These stay black: the inside, and the diagonal neighbours of the corners. (3, 3) is where
    // the first corner's vertex lies, so a lit pixel there would mean the offset was not brought
    // back.
    for (auto [x, y] : {std::pair{5, 5}, {9, 9}, {1, 1}, {3, 3}})
        EXPECT_EQ(At(x, y), 0xFF000000u) << x << "," << y;
    Draw_Point(20, 30);
    EXPECT_EQ(At(20, 30), 0xFFFFFFFFu);
    EXPECT_EQ(At(21, 31), 0xFF000000u);
}

TEST_F(Primitives, ColouredRectangleNudgesWholeRightAndBottomEdges)
{
    Draw_RectangleColour(0, 0, 20, 10, 0x0000FFu, 0x00FF00u, 0xFF0000u, kWhite, false);
    auto v = LastBatch<VertexPosColourUV>(5);
    ExpectAt(v[0], 0, 0);
    // The right edge is 20, plus 1 to cover the last pixel, plus a nudge of 0.01 because 20 is a
    // whole number. Vertex 4 repeats vertex 0 to close the fan.
    ExpectAt(v[1], 21.01f, 0);
    ExpectAt(v[2], 21.01f, 11.01f);
    ExpectAt(v[3], 0, 11.01f);
    ExpectAt(v[4], 0, 0);
    EXPECT_EQ(v[0].colour, 0xFFFF0000u);
    EXPECT_EQ(v[1].colour, 0xFF00FF00u);
    EXPECT_EQ(v[2].colour, 0xFF0000FFu);
    EXPECT_EQ(v[3].colour, 0xFFFFFFFFu);
    EXPECT_EQ(v[4].colour, 0xFFFF0000u);

    Draw_RectangleColour(0, 0, 20.5f, 10, 0, 0, 0, 0, false);
    // 20.5 is not whole, so it gets the 1 but no nudge: 21.5.
    ExpectAt(LastBatch<VertexPosColourUV>(5)[1], 21.5f, 0);
    // Reversed corners are put in order after the offset, so the second
    // corner's offset lands on the left.
    Draw_RectangleColour(20, 10, 0, 0, 0, 0, 0, 0, false);
    auto reversed = LastBatch<VertexPosColourUV>(5);
    ExpectAt(reversed[0], 1, 1);
    // The first corner's 20 gets no offset of 1, but once sorted it is a whole right edge and
    // takes the nudge: 20.01.
    ExpectAt(reversed[2], 20.01f, 10.01f);
}

TEST_F(Primitives, CirclesFollowThePrecisionTables)
{
    Draw_Circle(100, 100, 10, true);
    auto outline = LastBatch<VertexPosColour>(25);
    // The centre moves to (101, 101) by the one-pixel offset, and angle 0 adds the radius of 10 to
    // x.
    ExpectAt(outline[0], 111, 101);
    ExpectAt(outline[6], 101, 111); // a quarter turn, y downwards
    ExpectAt(outline[12], 91, 101);
    ExpectAt(outline[24], 111, 101);

    Draw_CircleColour(100, 100, 10, kRed, kWhite, false);
    auto filled = LastBatch<VertexPosColour>(72);
    // Each triangle is stored as the centre followed by two rim points. Index 0 is therefore the
    // centre, in the first colour, and index 71 the last rim point, which meets the first one
    // again.
    ExpectAt(filled[0], 101, 101);
    EXPECT_EQ(filled[0].colour, 0xFFFF0000u);
    ExpectAt(filled[1], 111, 101);
    EXPECT_EQ(filled[1].colour, 0xFFFFFFFFu);
    ExpectAt(filled[71], 111, 101);

    Draw_SetColour(kWhite);
    Draw_Circle(100, 100, 10, false);
    EXPECT_EQ(At(101, 101), 0xFFFFFFFFu);
    // 8 pixels above the centre is inside the radius of 10; 12 below it, in the next check, is
    // outside.
    EXPECT_EQ(At(101, 93), 0xFFFFFFFFu);
    EXPECT_EQ(At(101, 113), 0xFF000000u);
}

TEST_F(Primitives, RoundRectangleArcsSitInTheCorners)
{
    // Eight steps give 8 / 4 + 1 = 3 vertices an arc, so the fan has 1 + 4 * 3 + 1 = 14, and the
    // arcs start at indices 1, 4, 7 and 10. The corner sizes of 10 are full widths, hence arcs of
    // radius 5.
    Draw_SetCirclePrecision(8);
    Draw_RoundRectColour(0, 0, 39, 19, 10, 10, kRed, kWhite, false);
    auto v = LastBatch<VertexPosColourUV>(14);
    // Box (1, 1)-(40.01, 20.01) after the nudge and the offset: centre
    // (20.505, 10.505), arcs of radius 5 moved out by (14.505, 4.505).
    ExpectAt(v[0], 20.505f, 10.505f);
    EXPECT_EQ(v[0].colour, 0xFFFF0000u);
    ExpectAt(v[1], 40.01f, 15.01f);  // bottom-right arc, angle 0
    ExpectAt(v[3], 35.01f, 20.01f);  // angle 90
    ExpectAt(v[4], 6.0f, 20.01f);    // bottom-left arc from 90
    ExpectAt(v[7], 1.0f, 6.0f);      // top-left arc from 180
    ExpectAt(v[9], 6.0f, 1.0f);      // ... to 270
    ExpectAt(v[12], 40.01f, 6.0f);   // top-right arc ends at 360
    ExpectAt(v[13], v[1].x, v[1].y); // closing copy of the first arc vertex
    EXPECT_EQ(v[1].colour, 0xFFFFFFFFu);

    Draw_RoundRect(0, 0, 39, 19, 10, 10, true);
    auto outline = LastBatch<VertexPosColourUV>(14);
    // The outline uses the same 14 places but puts the first arc vertex where the fan has its
    // centre. A centre there would draw a stray line from the middle to the edge.
    ExpectAt(outline[0], outline[1].x, outline[1].y); // starts on the perimeter
}

TEST_F(Primitives, RoundRectangleRadiiAreLimitedToTheBox)
{
    Draw_SetCirclePrecision(4);
    Draw_RoundRect(0, 0, 3, 3, 100, 100, false);
    auto v = LastBatch<VertexPosColourUV>(10);
    // Box (1, 1)-(4.01, 4.01): the radii become the box size and the arcs meet.
    for (const auto& vertex : v) {
        EXPECT_GE(vertex.x, 1.0f - 1e-4f);
        EXPECT_LE(vertex.x, 4.01f + 1e-4f);
    }
    // The corner size of 100 is cut to the box's 3.01, so the radius is 1.505 and the arcs are not
    // moved out at all: 2.505 + 1.505 = 4.01.
    ExpectAt(v[1], 4.01f, 2.505f);
}

TEST_F(Primitives, ArrowHeadPointsAtTheEnd)
{
    Draw_Arrow(0, 0, 30, 0, 9);
    auto head = LastBatch<VertexPosColourUV>(3);
    // The base of the head lies 9 back from the tip, at 30 - 9 = 21, and reaches a third of the
    // size, 3, to either side. Unlike a line's ends, the head is not offset by one pixel.
    ExpectAt(head[0], 21, 3);
    ExpectAt(head[1], 30, 0);
    ExpectAt(head[2], 21, -3);
    // The head is never longer than the shaft.
    Draw_Arrow(0, 0, 0, 6, 100);
    auto clipped = LastBatch<VertexPosColourUV>(3);
    // The size of 100 is cut to the shaft's length of 6, so the base sits at the start and is 6 /
    // 3 = 2 wide on either side.
    ExpectAt(clipped[0], -2, 0);
    ExpectAt(clipped[2], 2, 0);
}

TEST_F(Primitives, ButtonShadesByItsState)
{
    Draw_SetColour(0x808080u);
    Draw_Button(10, 10, 30, 30, true);
    // Vertices 0 to 2 are the first edge triangle, 3 to 5 the second, and 6 to 11 the face drawn
    // over them.
    auto v = LastBatch<VertexPosColourUV>(12);
    EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);
    EXPECT_EQ(v[3].colour, 0xFF808080u);
    ExpectAt(v[6], 12, 12); // the face, inset by 2
    Draw_Button(10, 10, 30, 30, false);
    EXPECT_EQ(LastBatch<VertexPosColourUV>(12)[0].colour, 0xFF808080u);
}

TEST_F(Primitives, HealthBarAtZeroDrawsOnlyTheBackAndBorder)
{
    // A white target sets the green back and the black border apart from pixels that were not
    // drawn.
    Draw_Clear(0xFFFFFFFFu);
    Draw_HealthBar(10, 10, 109, 19, 0, 0x00FF00u, kRed, 0x00FFFFu, 0xFF0000u, 0, true, true);
    // The back covers the box; the black border runs just outside it.
    for (auto [x, y] : {std::pair{10, 10}, {50, 15}, {109, 19}, {11, 11}})
        EXPECT_EQ(At(x, y), 0xFF00FF00u) << x << "," << y;
    // One point just outside each side of the box. The check at (50, 22) shows that the border
    // does not spread further.
    for (auto [x, y] : {std::pair{9, 15}, {50, 9}, {110, 15}, {50, 20}})
        EXPECT_EQ(At(x, y), 0xFF000000u) << x << "," << y;
    EXPECT_EQ(At(50, 22), 0xFFFFFFFFu);
}

TEST_F(Primitives, HealthBarFillsByAmountAndDirection)
{
    // Half full from the left: the bar ends in the middle in the middle colour.
    Draw_HealthBar(0, 0, 100, 10, 50, 0, kRed, 0xFF0000u, kWhite, 0, false, false);
    // The four colours are back, minimum, middle and maximum. At 50 the bar ends at x = 50 in the
    // plain middle colour, blue; the right half stays black because the back is switched off.
    EXPECT_EQ(At(25, 5), 0xFF0000FFu);
    EXPECT_EQ(At(75, 5), 0xFF000000u);
    // A quarter from the right blends the minimum towards the middle by 0.5.
    Draw_HealthBar(0, 20, 100, 30, 25, 0, 0x000000u, 0x0000FEu, kWhite, 1, false, false);
    auto bar = LastBatch<VertexPosColourUV>(5);
    // Direction 1 grows from the right, so 25 of 100 covers x from 75 on. 25 is halfway from 0 to
    // 50, which blends red 0x00 and 0xFE to 0x7F.
    ExpectAt(bar[0], 75, 20);
    EXPECT_EQ(bar[0].colour, 0xFF7F0000u);
    // Above 100 counts as full, from the bottom.
    Draw_HealthBar(0, 40, 10, 60, 150, 0, 0, 0, kWhite, 3, false, false);
    auto full = LastBatch<VertexPosColourUV>(5);
    ExpectAt(full[0], 0, 40);
    // 150 is held to 100, where the colour is the maximum, and the bar reaches up to the top at y
    // = 40.
    EXPECT_EQ(full[0].colour, 0xFFFFFFFFu);
}

TEST_F(Primitives, DrawAlphaBlendsOverTheTarget)
{
    Draw_SetColour(kRed);
    Draw_SetAlpha(0.5f);
    Draw_Point(20, 20);
    uint32_t pixel = At(20, 20);
    // Alpha 127 of 255 over black leaves about 127 of the red; the tolerance covers rounding in
    // the blend.
    EXPECT_NEAR(int((pixel >> 16) & 0xFF), 127, 1);
    EXPECT_EQ(pixel & 0xFFFF, 0u);
}

TEST_F(Primitives, ClearTakesTheAlphaAsAByte)
{
    Draw_ClearAlpha(0x0000FFu, 0.5f);
    // 0.5 becomes the byte 0x7F as in Draw_SetAlpha, and the target keeps it without blending.
    EXPECT_EQ(At(0, 0), 0x7FFF0000u);
    Draw_Clear(0xFF00FF00u);
    // The last pixel of the 640 x 480 target shows that the clear reaches the far corner.
    EXPECT_EQ(At(639, 479), 0xFF00FF00u);
}

// ---------------------------------------------------------------------------
// User primitives.

TEST_F(Primitives, UserPrimitiveNeedsAWholePrimitive)
{
    Draw_PrimitiveBegin(PRIM_TRIANGLELIST, -1);
    Draw_Vertex(0, 0);
    Draw_Vertex(10, 0);
    // Flushing before the end call closes any other batch, so a batch open afterwards could come
    // only from Draw_PrimitiveEnd. Two vertices make no triangle, so there must be none.
    GraphicsFlush();
    Draw_PrimitiveEnd();
    EXPECT_EQ(Batch_OpenKind(), -1);

    Draw_PrimitiveBegin(9, -1); // no such kind
    // Six vertices would be enough for any valid kind, so it is the kind alone that stops the
    // draw.
    for (int i = 0; i < 6; ++i)
        Draw_Vertex(float(i), 0);
    Draw_PrimitiveEnd();
    EXPECT_EQ(Batch_OpenKind(), -1);
}

TEST_F(Primitives, UserPrimitiveKeepsAtMost1001Vertices)
{
    Draw_PrimitiveBegin(PRIM_POINTLIST, -1);
    // One vertex more than is kept; the surplus one is dropped and the rest are still drawn.
    // Wrapping at 600 keeps the points within the target's width.
    for (int i = 0; i < 1002; ++i)
        Draw_Vertex(float(i % 600), float(i / 600));
    EXPECT_EQ(Draw_PrimitiveVertexCount(), 1001);
    Draw_PrimitiveEnd();
    EXPECT_EQ(Batch_OpenVertexCount(), 1001);
}

TEST_F(Primitives, UserPrimitiveVerticesTakeTheirColourAndDepth)
{
    g_transformState.depth = -3.0f;
    Draw_SetColour(kWhite);
    Draw_PrimitiveBegin(PRIM_TRIANGLESTRIP, -1);
    // A vertex without a colour of its own takes the current drawing colour, and one without a
    // depth argument takes the transform's depth.
    Draw_Vertex(0, 0);
    Draw_VertexColour(10, 0, kRed, 0.5f);
    Draw_VertexTexture(0, 10, 0.25f, 0.75f);
    Draw_VertexTextureColour(10, 10, 1, 1, 0xFF0000u, 2.0f);
    Draw_PrimitiveEnd();
    EXPECT_EQ(Batch_OpenKind(), PRIM_TRIANGLESTRIP);
    auto v = LastBatch<VertexPosColourUV>(4);
    EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);
    EXPECT_EQ(v[0].z, -3.0f);
    EXPECT_EQ(v[1].colour, 0x7FFF0000u);
    EXPECT_EQ(v[2].u, 0.25f);
    EXPECT_EQ(v[2].v, 0.75f);
    // The alpha of 2.0 is held to 1, so the top byte is 0xFF.
    EXPECT_EQ(v[3].colour, 0xFF0000FFu);
}

TEST_F(Primitives, UserPrimitiveDrawsWithItsTexture)
{
    // A 2 x 2 texture: red, green / blue, white.
    const uint32_t pixels[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    int32_t slot = Texture_Create(2, 2, pixels, sizeof pixels);
    ASSERT_GE(slot, 0);
    // Multiplying by white leaves the texture's colours as they are, so the pixels can be compared
    // with the texels directly.
    Draw_SetColour(kWhite);
    Draw_PrimitiveBegin(PRIM_TRIANGLEFAN, slot);
    Draw_VertexTexture(0, 0, 0, 0);
    Draw_VertexTexture(20, 0, 1, 0);
    Draw_VertexTexture(20, 20, 1, 1);
    Draw_VertexTexture(0, 20, 0, 1);
    Draw_PrimitiveEnd();
    // Each texel covers about 10 x 10 pixels of the 20 x 20 quad, and the samples stay well away
    // from the seams between them.
    EXPECT_EQ(At(2, 2), 0xFFFF0000u);
    EXPECT_EQ(At(17, 2), 0xFF00FF00u);
    EXPECT_EQ(At(2, 17), 0xFF0000FFu);
    EXPECT_EQ(At(17, 17), 0xFFFFFFFFu);
    Texture_Free(slot);
}

TEST_F(Primitives, TexturePageEntriesMapTextureCoordinatesIntoTheirRectangle)
{
    std::vector<uint32_t> page(256 * 256, 0xFFFFFFFFu);
    int32_t slot = Texture_Create(256, 256, page.data(), uint32_t(page.size() * 4));
    ASSERT_GE(slot, 0);
    // A 32 x 32 rectangle at (64, 0) of the 256 x 256 page. Coordinate (1, 1) maps to (96 / 256,
    // 32 / 256) = (0.375, 0.125), and (0, 0.5) to (64 / 256, 16 / 256) = (0.25, 0.0625).
    TexturePageEntry entry{64, 0, 32, 32, 0, 0, 32, 32, 32, 32, int16_t(slot)};
    Draw_PrimitiveBegin(PRIM_POINTLIST, TexturePageEntry_Handle(&entry));
    Draw_VertexTexture(5, 5, 1, 1);
    Draw_VertexTexture(6, 6, 0, 0.5f);
    Draw_PrimitiveEnd();
    auto v = LastBatch<VertexPosColourUV>(2);
    EXPECT_FLOAT_EQ(v[0].u, 0.375f);
    EXPECT_FLOAT_EQ(v[0].v, 0.125f);
    EXPECT_FLOAT_EQ(v[1].u, 0.25f);
    EXPECT_FLOAT_EQ(v[1].v, 0.0625f);
    // The entry is a local variable, so its handle has to be given up before the entry goes out of
    // scope.
    TexturePageEntry_ReleaseHandle(&entry);
    Texture_Free(slot);
}

TEST_F(Primitives, IllegalTexturesAreRefusedAndDrawUntextured)
{
    // 5 names no slot; a number above 16384 that is no live handle is refused too.
    for (int64_t texture : {int64_t(5), int64_t(20000), int64_t(TEXTURE_PAGE_HANDLE_BASE) + 77}) {
        Error_Init();
        g_error.dialogEnabled = false;
        Draw_PrimitiveBegin(PRIM_POINTLIST, texture);
        EXPECT_NE(LastError().find("Illegal texture supplied."), std::string::npos) << texture;
        Draw_Vertex(1, 1);
        Draw_PrimitiveEnd();
        // A refused texture does not cancel the primitive: its vertex is still batched.
        EXPECT_EQ(Batch_OpenVertexCount(), 1) << texture;
        // Otherwise the next pass's point could join this batch and the count would be 2.
        GraphicsFlush();
    }
}

} // namespace PrimitivesTests
