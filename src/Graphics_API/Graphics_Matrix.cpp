/*
 * Builds, multiplies and inverts 4 × 4 matrices and applies them to points. Each builder lays down
 * the identity and then overwrites just the entries it needs, so a projection given unusable sizes
 * can return with the identity in place. Translation sits in row 3, and in Matrix_Multiply a acts
 * on a point before b. No state is kept between calls.
 */
#include "Graphics_API/Graphics_Matrix.h"

#include <cmath>
#include <cstring>

namespace {

float Dot(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void Cross(float out[3], const float a[3], const float b[3])
{
    // Worked out aside so that out may be a or b.
    float r[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    std::memcpy(out, r, sizeof r);
}

} // namespace

void Matrix_Identity(Matrix4* out)
{
    std::memset(out, 0, sizeof *out);
    out->m[0][0] = out->m[1][1] = out->m[2][2] = out->m[3][3] = 1.0f;
}

void Matrix_Multiply(Matrix4* out, const Matrix4& a, const Matrix4& b)
{
    // Gathered aside, since writing into an aliased out would feed new values into later sums.
    Matrix4 r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            r.m[row][col] = a.m[row][0] * b.m[0][col] + a.m[row][1] * b.m[1][col] + a.m[row][2] * b.m[2][col] +
                            a.m[row][3] * b.m[3][col];
    *out = r;
}

bool Matrix_Inverse(Matrix4* out, const Matrix4& matrix)
{
    const float* m = &matrix.m[0][0];
    float inv[16];
    // These are the cofactors, already transposed. For a diagonal of 2, 4, 5 and 1, inv[0] is 4 ×
    // 5 × 1 = 20, the determinant 40 and the final entry 0.5.
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // Expands along row 0, whose cofactors the transposing put at 0, 4, 8 and 12.
    float determinant = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    if (determinant == 0.0f)
        return false;
    // out is first written here, so it may be the input matrix.
    float* o = &out->m[0][0];
    for (int i = 0; i < 16; ++i)
        o[i] = inv[i] / determinant;
    return true;
}

void Vector_Normalise(float v[3])
{
    float length = std::sqrt(Dot(v, v));
    // A zero vector stays zero instead of dividing by 0.
    if (length > 0.0f) {
        v[0] /= length;
        v[1] /= length;
        v[2] /= length;
    }
}

void Matrix_BuildLookAt(Matrix4* out, const float eye[3], const float target[3], const float up[3])
{
    // With eye (0, 0, -10), target at the origin and up (0, 1, 0), z is (0, 0, 1), x is (1, 0, 0)
    // and m[3][2] is 10: the origin lands 10 ahead of the camera.
    float z[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    Vector_Normalise(z);
    float upUnit[3] = {up[0], up[1], up[2]};
    Vector_Normalise(upUnit);
    float x[3], y[3];
    // Up must not be parallel to z, or x and y come out zero. It need not be at a right angle, as
    // y is rebuilt from z and x.
    Cross(x, upUnit, z);
    Vector_Normalise(x);
    Cross(y, z, x);
    Vector_Normalise(y);
    Matrix_Identity(out);
    // Axes fill columns, so a row vector's product is its dot product with each axis.
    for (int i = 0; i < 3; ++i) {
        out->m[i][0] = x[i];
        out->m[i][1] = y[i];
        out->m[i][2] = z[i];
    }
    out->m[3][0] = -Dot(x, eye);
    out->m[3][1] = -Dot(y, eye);
    out->m[3][2] = -Dot(z, eye);
}

void Matrix_BuildPerspective(Matrix4* out, float width, float height, float zNear, float zFar)
{
    Matrix_Identity(out);
    if (width == 0.0f || height == 0.0f || zNear == zFar)
        return;
    // Sizes are measured at the near plane: x = width / 2 at z = zNear gives x = w = zNear, so 1
    // after the divide.
    out->m[0][0] = 2.0f * zNear / width;
    out->m[1][1] = 2.0f * zNear / height;
    // Depth runs from 0 at zNear to 1 at zFar after dividing by w, which m[2][3] sets to the view
    // z. Planes 1 and 101 give 1.01 and -1.01, so z = 101 yields 101 / 101 = 1.
    out->m[2][2] = zFar / (zFar - zNear);
    out->m[2][3] = 1.0f;
    out->m[3][2] = -zNear * zFar / (zFar - zNear);
    out->m[3][3] = 0.0f;
}

void Matrix_BuildPerspectiveFov(Matrix4* out, float fieldOfViewRadians, float aspect, float zNear, float zFar)
{
    Matrix_Identity(out);
    // Half the vertical angle sets the scale: 90 degrees gives 1 / tan(45°) = 1, and aspect 2 then
    // makes x 0.5. Angle 0 gives infinity, which the test below turns into the identity.
    float yScale = 1.0f / std::tan(fieldOfViewRadians / 2.0f);
    if (aspect == 0.0f || zNear == zFar || !std::isfinite(yScale))
        return;
    out->m[0][0] = yScale / aspect;
    out->m[1][1] = yScale;
    out->m[2][2] = zFar / (zFar - zNear);
    out->m[2][3] = 1.0f;
    out->m[3][2] = -zNear * zFar / (zFar - zNear);
    out->m[3][3] = 0.0f;
}

void Matrix_BuildOrtho(Matrix4* out, float width, float height, float zNear, float zFar)
{
    Matrix_Identity(out);
    if (width == 0.0f || height == 0.0f || zNear == zFar)
        return;
    out->m[0][0] = 2.0f / width;
    out->m[1][1] = 2.0f / height;
    // w stays 1, so depth is linear: planes 1 and 11 give 0.1 and -0.1, taking z = 11 to 1.
    out->m[2][2] = 1.0f / (zFar - zNear);
    out->m[3][2] = zNear / (zNear - zFar);
}

void Matrix_BuildTranslation(Matrix4* out, float x, float y, float z)
{
    Matrix_Identity(out);
    out->m[3][0] = x;
    out->m[3][1] = y;
    out->m[3][2] = z;
}

void Matrix_BuildScaling(Matrix4* out, float x, float y, float z)
{
    Matrix_Identity(out);
    out->m[0][0] = x;
    out->m[1][1] = y;
    out->m[2][2] = z;
}

void Matrix_BuildRotationX(Matrix4* out, float degrees)
{
    // Positive angles turn the opposite way to Matrix_BuildRotationAxis: 90 degrees takes (0, 1,
    // 0) to (0, 0, -1) here, to (0, 0, 1) there. The Y and Z builders do likewise.
    float a = degrees * GRAPHICS_DEG_TO_RAD, c = std::cos(a), s = std::sin(a);
    Matrix_Identity(out);
    out->m[1][1] = c;
    out->m[1][2] = -s;
    out->m[2][1] = s;
    out->m[2][2] = c;
}

void Matrix_BuildRotationY(Matrix4* out, float degrees)
{
    float a = degrees * GRAPHICS_DEG_TO_RAD, c = std::cos(a), s = std::sin(a);
    Matrix_Identity(out);
    out->m[0][0] = c;
    out->m[0][2] = s;
    out->m[2][0] = -s;
    out->m[2][2] = c;
}

void Matrix_BuildRotationZ(Matrix4* out, float degrees)
{
    float a = degrees * GRAPHICS_DEG_TO_RAD, c = std::cos(a), s = std::sin(a);
    Matrix_Identity(out);
    out->m[0][0] = c;
    out->m[0][1] = -s;
    out->m[1][0] = s;
    out->m[1][1] = c;
}

void Matrix_BuildRotationAxis(Matrix4* out, const float axis[3], float radians)
{
    float v[3] = {axis[0], axis[1], axis[2]};
    // The formula needs a unit axis; a zero one stays zero and leaves just the cosine on the
    // diagonal.
    Vector_Normalise(v);
    float x = v[0], y = v[1], z = v[2];
    float c = std::cos(radians), s = std::sin(radians), t = 1.0f - c;
    Matrix_Identity(out);
    out->m[0][0] = c + t * x * x;
    out->m[0][1] = t * x * y + s * z;
    out->m[0][2] = t * x * z - s * y;
    out->m[1][0] = t * x * y - s * z;
    out->m[1][1] = c + t * y * y;
    out->m[1][2] = t * y * z + s * x;
    out->m[2][0] = t * x * z + s * y;
    out->m[2][1] = t * y * z - s * x;
    out->m[2][2] = c + t * z * z;
}

void Matrix_TransformPoint(const Matrix4& m, float* x, float* y, float* z)
{
    // Saved first, as the writes below replace the inputs. w is dropped, so no perspective divide
    // happens.
    float px = *x, py = *y, pz = *z;
    *x = px * m.m[0][0] + py * m.m[1][0] + pz * m.m[2][0] + m.m[3][0];
    *y = px * m.m[0][1] + py * m.m[1][1] + pz * m.m[2][1] + m.m[3][1];
    *z = px * m.m[0][2] + py * m.m[1][2] + pz * m.m[2][2] + m.m[3][2];
}
