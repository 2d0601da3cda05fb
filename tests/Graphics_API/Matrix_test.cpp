/*
 * Checks the matrix builders against hand-worked values, both element by element and by sending
 * points through them. Points are row vectors multiplied from the left, so a matrix's rows are the
 * images of the axes and its last row is the translation. Degenerate input is covered too:
 * projections fall back to the identity, and inverting a singular matrix fails without touching
 * the output.
 */
#include "Graphics_API/Graphics_Matrix.h"

#include <gtest/gtest.h>

#include <cmath>

namespace MatrixTests {

void ExpectMatrix(const Matrix4& actual, const float (&expected)[4][4], float tolerance = 1e-5f)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.m[r][c], expected[r][c], tolerance) << "element [" << r << "][" << c << "]";
}

// The coordinates are taken by value because the transform overwrites them in place.
void ExpectPoint(const Matrix4& m, float x, float y, float z, float ex, float ey, float ez)
{
    Matrix_TransformPoint(m, &x, &y, &z);
    EXPECT_NEAR(x, ex, 1e-4f);
    EXPECT_NEAR(y, ey, 1e-4f);
    EXPECT_NEAR(z, ez, 1e-4f);
}

TEST(Matrix, LookAtIsLeftHandedWithRowVectors)
{
    // An eye on the negative z axis looking at the origin sees the origin 10
    // units ahead; a point to the right stays to the right (x), up stays up.
    const float eye[3] = {0, 0, -10}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    Matrix4 view;
    Matrix_BuildLookAt(&view, eye, target, up);
    ExpectPoint(view, 0, 0, 0, 0, 0, 10);
    ExpectPoint(view, 3, 4, 0, 3, 4, 10);

    // Looking along +x: the world z axis is the view's left (-x).
    const float eye2[3] = {5, 0, 0}, target2[3] = {6, 0, 0};
    Matrix_BuildLookAt(&view, eye2, target2, up);
    // The last row is minus the eye projected on each view axis: the eye (5, 0, 0) lies 5 along
    // the viewing direction, hence -5 in z.
    const float expected[4][4] = {{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, -5, 1}};
    ExpectMatrix(view, expected);
}

TEST(Matrix, ProjectionsMatchTheirFormulas)
{
    Matrix4 m;
    Matrix_BuildPerspective(&m, 2.0f, 4.0f, 1.0f, 101.0f);
    // For width 2, height 4, near 1 and far 101: 2 * 1 / 2 = 1, 2 * 1 / 4 = 0.5, 101 / 100 = 1.01,
    // and -1 * 1.01 in the last row.
    const float perspective[4][4] = {{1, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, 1.01f, 1}, {0, 0, -1.01f, 0}};
    ExpectMatrix(m, perspective);

    // A vertical angle of 90 degrees gives a y scale of 1 / tan(45) = 1, and the aspect of 2
    // halves it for x.
    Matrix_BuildPerspectiveFov(&m, 3.14159265f / 2.0f, 2.0f, 1.0f, 101.0f);
    const float fov[4][4] = {{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1.01f, 1}, {0, 0, -1.01f, 0}};
    ExpectMatrix(m, fov);

    Matrix_BuildOrtho(&m, 640.0f, -480.0f, 1.0f, 32000.0f);
    const float ortho[4][4] = {{2.0f / 640, 0, 0, 0}, {0, -2.0f / 480, 0, 0}, {0, 0, 1.0f / 31999, 0},
                               {0, 0, 1.0f / -31999, 1}};
    // The default tolerance is too coarse here, as 1 / 31999 is only about 3e-5.
    ExpectMatrix(m, ortho, 1e-7f);
    // Depth 1 (near) maps to 0 and 32000 (far) to 1, as Direct3D's depth range.
    ExpectPoint(m, 0, 0, 1.0f, 0, 0, 0);
    ExpectPoint(m, 0, 0, 32000.0f, 0, 0, 1);
}

TEST(Matrix, DegenerateProjectionsAreTheIdentity)
{
    struct Case {
        float width, height, zNear, zFar;
    };
    // Zero width, zero height and near equal to far would each divide by zero.
    const Case cases[] = {{0, 480, 1, 32000}, {640, 0, 1, 32000}, {640, 480, 5, 5}};
    for (const Case& c : cases) {
        Matrix4 m;
        Matrix_BuildOrtho(&m, c.width, c.height, c.zNear, c.zFar);
        ExpectMatrix(m, MATRIX4_IDENTITY.m);
        Matrix_BuildPerspective(&m, c.width, c.height, c.zNear, c.zFar);
        ExpectMatrix(m, MATRIX4_IDENTITY.m);
    }
    Matrix4 m;
    Matrix_BuildPerspectiveFov(&m, 1.0f, 0.0f, 1.0f, 100.0f);
    ExpectMatrix(m, MATRIX4_IDENTITY.m);
}

TEST(Matrix, RotationsTurnTheSameWayForTheSameAngle)
{
    Matrix4 z;
    Matrix_BuildRotationZ(&z, 90.0f);
    const float rows[4][4] = {{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    ExpectMatrix(z, rows);
    ExpectPoint(z, 1, 0, 0, 0, -1, 0);

    // The axis form by minus the angle equals the fixed-axis forms.
    struct Case {
        float axis[3];
        void (*build)(Matrix4*, float);
    };
    // The axes of length 2 and 5 check that the axis form does not depend on the axis's length.
    const Case cases[] = {{{1, 0, 0}, Matrix_BuildRotationX},
                          {{0, 2, 0}, Matrix_BuildRotationY},
                          {{0, 0, 5}, Matrix_BuildRotationZ}};
    for (const Case& c : cases) {
        for (float degrees : {30.0f, -75.0f, 200.0f}) {
            Matrix4 fixed, axis;
            c.build(&fixed, degrees);
            Matrix_BuildRotationAxis(&axis, c.axis, -degrees * GRAPHICS_DEG_TO_RAD);
            ExpectMatrix(axis, fixed.m);
        }
    }
}

TEST(Matrix, ProductAppliesTheLeftMatrixFirst)
{
    Matrix4 scale, move, both;
    Matrix_BuildScaling(&scale, 2, 3, 4);
    Matrix_BuildTranslation(&move, 10, 20, 30);
    Matrix_Multiply(&both, scale, move);
    // Scaled, then moved: 1 * 2 + 10 = 12. In the other order below, (1 + 10) * 2 = 22.
    ExpectPoint(both, 1, 1, 1, 12, 23, 34);
    Matrix_Multiply(&both, move, scale);
    ExpectPoint(both, 1, 1, 1, 22, 63, 124);
}

TEST(Matrix, InverseUndoesAndRefusesSingularMatrices)
{
    Matrix4 rotate, move, m, inverse, product;
    Matrix_BuildRotationY(&rotate, 33.0f);
    Matrix_BuildTranslation(&move, -4, 7, 2.5f);
    Matrix_Multiply(&m, rotate, move);
    ASSERT_TRUE(Matrix_Inverse(&inverse, m));
    Matrix_Multiply(&product, m, inverse);
    ExpectMatrix(product, MATRIX4_IDENTITY.m);

    Matrix4 flat;
    Matrix_BuildScaling(&flat, 1, 0, 1);
    // Starts with known values, so a failed inverse that wrote anything would show.
    Matrix4 untouched = move;
    EXPECT_FALSE(Matrix_Inverse(&untouched, flat));
    ExpectMatrix(untouched, move.m);
}

} // namespace MatrixTests
