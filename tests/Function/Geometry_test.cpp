/*
 * Pins the answers of the geometry hit tests where a small change would alter them: on edges, with
 * corners in reverse order and for flat triangles. The point tests answer true or false, while the
 * tests of a rectangle against a shape grade the overlap as 0 for none, 1 for wholly inside and 2
 * for partly, with one exception for triangles noted below. The functions are called directly; the
 * last test goes through a built-in's calling form instead.
 */
#include "Function/Function_Geometry.h"

#include <gtest/gtest.h>

namespace GeometryTests {

// Edges count as inside, but the corners are not sorted: x1 = 10 with x2 = 0 makes an empty range
// that even (5, 5) fails.
TEST(Geometry, PointInRectangleUsesTheCornersAsGiven)
{
    EXPECT_TRUE(Geometry_PointInRectangle({10, 5}, 0, 0, 10, 10)) << "on the edge";
    EXPECT_TRUE(Geometry_PointInRectangle({0, 0}, 0, 0, 10, 10));
    EXPECT_FALSE(Geometry_PointInRectangle({5, 5}, 10, 0, 0, 10)) << "x1 > x2";
    EXPECT_FALSE(Geometry_PointInRectangle({5, 10.01f}, 0, 0, 10, 10));
}

// Corner p1 is inside, but p2, p3 and the edge between them are not, so (5, 5) fails where (4.9,
// 5) passes.
TEST(Geometry, PointInTriangle)
{
    const GeometryPoint p1{0, 0}, p2{10, 0}, p3{0, 10};
    struct Case {
        GeometryPoint p;
        bool inside;
    } cases[] = {
        {{0, 0}, true},   // p1
        {{10, 0}, false}, // p2
        {{0, 10}, false}, // p3
        {{5, 5}, false},  // on the edge p2-p3
        {{2, 2}, true},   {{-1, 2}, false}, {{2, -0.5f}, false}, {{4.9f, 5}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Geometry_PointInTriangle(c.p, p1, p2, p3), c.inside) << c.p.x << ", " << c.p.y;
    EXPECT_FALSE(Geometry_PointInTriangle({1, 1}, {0, 0}, {2, 2}, {4, 4})) << "degenerate";
    EXPECT_FALSE(Geometry_PointInTriangle({0, 0}, {0, 0}, {2, 2}, {4, 4}));
}

TEST(Geometry, PointInCircleIncludesTheCircle)
{
    // 9 + 16 = 25 equals the radius squared; 4.01 gives about 25.08 and falls outside.
    EXPECT_TRUE(Geometry_PointInCircle({3, 4}, 0, 0, 5));
    EXPECT_FALSE(Geometry_PointInCircle({3, 4.01f}, 0, 0, 5));
}

// Here corners may come in either order. In the flat-across-tall row neither rectangle has a
// corner in the other, so comparing corners alone would miss the overlap.
TEST(Geometry, RectangleInRectangle)
{
    struct Case {
        float s[4], d[4];
        int result;
        const char* what;
    } cases[] = {
        {{0, 0, 10, 10}, {0, 0, 10, 10}, 1, "itself"},
        {{2, 2, 4, 4}, {0, 0, 10, 10}, 1, "wholly inside"},
        {{4, 4, 2, 2}, {10, 10, 0, 0}, 1, "corners given backwards"},
        {{10, 0, 20, 10}, {0, 0, 10, 10}, 2, "sharing an edge"},
        {{-5, 4, 15, 6}, {4, -5, 6, 15}, 2, "a wide flat one across a tall thin one"},
        {{0, 0, 10, 10}, {2, 2, 4, 4}, 2, "the destination inside the source"},
        {{5, 5, 15, 15}, {0, 0, 10, 10}, 2, "overlapping corners"},
        {{11, 0, 20, 10}, {0, 0, 10, 10}, 0, "apart in x"},
        {{0, 11, 10, 20}, {0, 0, 10, 10}, 0, "apart in y"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Geometry_RectangleInRectangle(c.s[0], c.s[1], c.s[2], c.s[3], c.d[0], c.d[1], c.d[2], c.d[3]),
                  c.result)
            << c.what;
}

TEST(Geometry, RectangleInTriangle)
{
    const GeometryPoint p1{0, 0}, p2{100, 0}, p3{0, 100};
    EXPECT_EQ(Geometry_RectangleInTriangle(10, 10, 20, 20, p1, p2, p3), 1);
    EXPECT_EQ(Geometry_RectangleInTriangle(40, 40, 60, 60, p1, p2, p3), 2);
    EXPECT_EQ(Geometry_RectangleInTriangle(200, 200, 300, 300, p1, p2, p3), 0);
    // Answers 0 although the triangle is covered, whereas RectangleInCircle answers 2 for a circle
    // inside the rectangle.
    EXPECT_EQ(Geometry_RectangleInTriangle(-10, -10, 500, 500, {10, 10}, {20, 10}, {10, 20}), 0)
        << "a large rectangle around a small triangle";
}

TEST(Geometry, RectangleInCircle)
{
    EXPECT_EQ(Geometry_RectangleInCircle(-3, -4, 3, 4, 0, 0, 5), 1) << "all corners on the circle";
    EXPECT_EQ(Geometry_RectangleInCircle(-1, -1, 1, 1, 0, 0, 5), 1);
    EXPECT_EQ(Geometry_RectangleInCircle(0, 0, 10, 10, 0, 0, 5), 2);
    EXPECT_EQ(Geometry_RectangleInCircle(-10, -10, 10, 10, 0, 0, 5), 2) << "the circle inside the rectangle";
    EXPECT_EQ(Geometry_RectangleInCircle(6, 6, 10, 10, 0, 0, 5), 0);
}

TEST(Geometry, BuiltinsAnswerReals)
{
    RValue args[10];
    const float values[] = {5, 5, 0, 0, 10, 10};
    for (int i = 0; i < 6; ++i) ValueMakeReal(args[i], values[i]);
    RValue result;
    // Starts as undefined so that the kind check proves the routine wrote its result.
    ValueMakeUndefined(result);
    F_PointInRectangle(result, nullptr, nullptr, 6, args);
    EXPECT_EQ(ValueKind(result), VALUE_REAL);
    EXPECT_EQ(result.val, 1.0);
}

} // namespace GeometryTests
