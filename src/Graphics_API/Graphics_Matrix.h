// 4 × 4 single-precision matrices: row-major, used with row vectors (a point
// p becomes p × M), left-handed, angles in degrees where the name says so.
#pragma once

struct Matrix4 {
    float m[4][4];
};

constexpr Matrix4 MATRIX4_IDENTITY{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// Degrees to radians, the factor the transforms use.
constexpr float GRAPHICS_DEG_TO_RAD = 0.01745329238474369f;

void Matrix_Identity(Matrix4* out);
// out := a × b (out may be a or b).
void Matrix_Multiply(Matrix4* out, const Matrix4& a, const Matrix4& b);
// The general inverse by cofactors; false (out unchanged) when the
// determinant is 0.
bool Matrix_Inverse(Matrix4* out, const Matrix4& m);

void Vector_Normalise(float v[3]);

// View and projection builders (equal to the left-handed builders of the
// Direct3D helper library). The projections give the identity when width or
// height is 0 or near equals far.
void Matrix_BuildLookAt(Matrix4* out, const float eye[3], const float target[3], const float up[3]);
void Matrix_BuildPerspective(Matrix4* out, float width, float height, float zNear, float zFar);
void Matrix_BuildPerspectiveFov(Matrix4* out, float fieldOfViewRadians, float aspect, float zNear, float zFar);
void Matrix_BuildOrtho(Matrix4* out, float width, float height, float zNear, float zFar);

// Transform builders (angles in degrees).
void Matrix_BuildTranslation(Matrix4* out, float x, float y, float z);
void Matrix_BuildScaling(Matrix4* out, float x, float y, float z);
void Matrix_BuildRotationX(Matrix4* out, float degrees);
void Matrix_BuildRotationY(Matrix4* out, float degrees);
void Matrix_BuildRotationZ(Matrix4* out, float degrees);
// Rotation by radians about a normalised copy of the axis.
void Matrix_BuildRotationAxis(Matrix4* out, const float axis[3], float radians);

// (x, y, z, 1) × m, keeping x, y and z.
void Matrix_TransformPoint(const Matrix4& m, float* x, float* y, float* z);
