// The matrix built-ins: a matrix is an array whose first row holds 16
// numbers, row-major, used with row vectors (translation in elements 12 to
// 14). Reading and setting the device's view, projection and world matrices,
// the builders, the product, transforming a point, the view frustum's planes
// and a script-side matrix stack of 51 entries.
#include "Base/Error.h"
#include "Code/Code_Function.h"
#include "Function/Function_3DRoutines.h"
#include "Function/Function_Arguments.h"
#include "Function/Function_Graphics.h"
#include "Graphics_API/Graphics_Matrix.h"
#include "Graphics_API/Graphics_Transform.h"

#include <cmath>
#include <cstring>

namespace {

// Highest usable index, not a count: entry 0 is the base, which leaves room for 50 pushes above
// it.
constexpr int32_t kStackTop = 50;
constexpr float kPi = 3.14159265358979f;

// entries[top] is the current matrix, and top stays within 0 to kStackTop between calls. Entries
// above top are leftovers that a push overwrites before they can be read.
struct MatrixStack {
    Matrix4 entries[kStackTop + 1];
    int32_t top = 0;
};
MatrixStack g_matrixStack;

// Each plane is (a, b, c, d), with a*x + b*y + c*z + d at or above zero on the inner side. Until
// frustum_build runs all planes are zero, so every sphere with a radius of zero or more passes the
// test.
struct FrustumPlanes {
    float planes[6][4] = {};
};
FrustumPlanes g_frustum;

void MatrixResult(RValue& result, const Matrix4& m)
{
    double values[16];
    // Flattens row by row: i = 14 reads row 3, column 2, the z translation.
    for (int i = 0; i < 16; ++i)
        values[i] = m.m[i / 4][i % 4];
    Graphics_MakeArrayResult(result, 16, values);
}

// The first row of an array value when it holds exactly 16 values.
bool ReadMatrix(RValue& value, Matrix4* out)
{
    // The order matters: kind, then pointer, then row count, so rows[0] is touched only once it
    // exists. Any further rows are ignored.
    if (ValueKind(value) != VALUE_ARRAY || !value.pArray || value.pArray->rowCount < 1)
        return false;
    const ArrayRow& row = value.pArray->rows[0];
    if (row.length != 16)
        return false;
    // Elements are narrowed to float, so a matrix passed through script code keeps single
    // precision only. On the failure paths above, out is left unwritten and the caller must not
    // use it.
    for (int i = 0; i < 16; ++i)
        out->m[i / 4][i % 4] = float(ValueToReal(row.elements[i]));
    return true;
}

// Lets callers report a value that is no array separately from an array of the wrong shape, which
// ReadMatrix refuses.
bool IsArray(const RValue& value)
{
    return ValueKind(value) == VALUE_ARRAY && value.pArray;
}

// Reports the error itself, so a caller only has to return on false. The range test relies on the
// matrix constants being consecutive, with MATRIX_VIEW lowest and MATRIX_WORLD highest.
bool MatrixType(RValue* args, int32_t* type)
{
    *type = GetArgInt32(args, 0);
    if (*type >= MATRIX_VIEW && *type <= MATRIX_WORLD)
        return true;
    Error_ReportRuntime("Illegal matrix type", true);
    return false;
}

BUILTIN_ROUTINE(F_MatrixGet)
{
    int32_t type = 0;
    if (!MatrixType(args, &type))
        return;
    Matrix4 m;
    Matrix_Get(type, &m);
    MatrixResult(result, m);
}

BUILTIN_ROUTINE(F_MatrixSet)
{
    int32_t type = 0;
    if (!MatrixType(args, &type))
        return;
    Matrix4 m;
    // The array is read in full before Matrix_Set is called, so an illegal one leaves the current
    // matrix as it was.
    if (!ReadMatrix(args[1], &m)) {
        Error_ReportRuntime("Illegal matrix", true);
        return;
    }
    Matrix_Set(type, m);
}

BUILTIN_ROUTINE(F_MatrixBuildIdentity)
{
    MatrixResult(result, MATRIX4_IDENTITY);
}

BUILTIN_ROUTINE(F_MatrixBuild)
{
    // The count is tested first because the loops below index all nine arguments.
    if (argc != 9) {
        Error_ReportRuntime("Illegal argument count or type", true);
        return;
    }
    for (int i = 0; i < 9; ++i)
        if (!ValueIsNumber(args[i])) {
            Error_ReportRuntime("Illegal argument type", true);
            return;
        }
    // Order of the values: translation x, y, z, then rotation about x, y, z in degrees, then scale
    // x, y, z.
    float v[9];
    for (int i = 0; i < 9; ++i)
        v[i] = GetArgFloat(args, i);
    const float toRadians = kPi / 180.0f;
    const float cx = std::cos(v[3] * toRadians), sx = std::sin(v[3] * toRadians);
    const float cy = std::cos(v[4] * toRadians), sy = std::sin(v[4] * toRadians);
    const float cz = std::cos(v[5] * toRadians), sz = std::sin(v[5] * toRadians);
    const float scaleX = v[6], scaleY = v[7], scaleZ = v[8];
    // For a row vector this rotates about y, then x, then z, then scales, then translates. Each
    // scale multiplies a whole column, so it acts on the output axis after the rotation. With a z
    // rotation of 90, x scale 2 and the rest neutral, the point (0, 1, 0) becomes (2, 0, 0).
    const Matrix4 m{{
        {(cy * cz + sx * sy * sz) * scaleX, (sx * sy * cz - cy * sz) * scaleY, cx * sy * scaleZ, 0},
        {cx * sz * scaleX, cx * cz * scaleY, -sx * scaleZ, 0},
        {(sx * cy * sz - sy * cz) * scaleX, (sx * cy * cz + sy * sz) * scaleY, cx * cy * scaleZ, 0},
        {v[0], v[1], v[2], 1},
    }};
    MatrixResult(result, m);
}

BUILTIN_ROUTINE(F_MatrixBuildLookAt)
{
    const float eye[3] = {GetArgFloat(args, 0), GetArgFloat(args, 1), GetArgFloat(args, 2)};
    const float target[3] = {GetArgFloat(args, 3), GetArgFloat(args, 4), GetArgFloat(args, 5)};
    const float up[3] = {GetArgFloat(args, 6), GetArgFloat(args, 7), GetArgFloat(args, 8)};
    Matrix4 m;
    Matrix_BuildLookAt(&m, eye, target, up);
    MatrixResult(result, m);
}

BUILTIN_ROUTINE(F_MatrixBuildOrtho)
{
    Matrix4 m;
    Matrix_BuildOrtho(&m, GetArgFloat(args, 0), GetArgFloat(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3));
    MatrixResult(result, m);
}

BUILTIN_ROUTINE(F_MatrixBuildPerspective)
{
    const float width = GetArgFloat(args, 0), height = GetArgFloat(args, 1);
    // Only exact zeros are refused; negative sizes go through to the builder.
    if (width == 0.0f || height == 0.0f) {
        Error_ReportRuntime("matrix_build_projection_perspective() - can't have width or height of zero", true);
        return;
    }
    Matrix4 m;
    Matrix_BuildPerspective(&m, width, height, GetArgFloat(args, 2), GetArgFloat(args, 3));
    MatrixResult(result, m);
}

BUILTIN_ROUTINE(F_MatrixBuildPerspectiveFov)
{
    const float fieldOfView = GetArgFloat(args, 0), aspect = GetArgFloat(args, 1);
    if (fieldOfView == 0.0f || aspect == 0.0f) {
        Error_ReportRuntime("matrix_build_projection_perspective_fov() - can't have fov or aspect of zero", true);
        return;
    }
    Matrix4 m;
    // Scripts give the angle in degrees and the builder takes radians: 60 becomes about 1.047.
    Matrix_BuildPerspectiveFov(&m, fieldOfView * kPi / 180.0f, aspect, GetArgFloat(args, 2), GetArgFloat(args, 3));
    MatrixResult(result, m);
}

BUILTIN_ROUTINE(F_MatrixMultiply)
{
    if (argc != 2) {
        Error_ReportRuntime("Illegal argument count", true);
        return;
    }
    if (!IsArray(args[0]) || !IsArray(args[1])) {
        Error_ReportRuntime("Illegal argument type", true);
        return;
    }
    Matrix4 a, b;
    if (!ReadMatrix(args[0], &a) || !ReadMatrix(args[1], &b)) {
        Error_ReportRuntime("Illegal matrix", true);
        return;
    }
    Matrix4 m;
    // The operands keep the script's order, just as F_FrustumBuild passes view before projection.
    Matrix_Multiply(&m, a, b);
    MatrixResult(result, m);
}

BUILTIN_ROUTINE(F_MatrixTransformVertex)
{
    if (!IsArray(args[0])) {
        Error_ReportRuntime("Illegal argument type", true);
        return;
    }
    Matrix4 m;
    if (!ReadMatrix(args[0], &m)) {
        Error_ReportRuntime("Illegal matrix", true);
        return;
    }
    float x = GetArgFloat(args, 1), y = GetArgFloat(args, 2), z = GetArgFloat(args, 3);
    // The coordinates are passed by address and overwritten with the transformed point, which goes
    // back as a three-element array.
    Matrix_TransformPoint(m, &x, &y, &z);
    const double values[3] = {x, y, z};
    Graphics_MakeArrayResult(result, 3, values);
}

// Takes a snapshot of the current view and projection. Later changes to either do not reach the
// stored planes, so scripts must build again before testing spheres.
BUILTIN_ROUTINE(F_FrustumBuild)
{
    Matrix4 view, projection, m;
    Matrix_Get(MATRIX_VIEW, &view);
    Matrix_Get(MATRIX_PROJECTION, &projection);
    Matrix_Multiply(&m, view, projection);
    // Column j of m: (m[0][j], m[1][j], m[2][j], m[3][j]); each plane is a sum
    // or difference of the last column and another.
    const struct {
        // In order: w + x, w - x, w - y, w + y, z, w - z. The near plane is the z column alone
        // because depth runs from 0 to w, not from -w to w.
        int column;
        float sign; // 0: the column alone
    } planes[6] = {{0, 1}, {0, -1}, {1, -1}, {1, 1}, {2, 0}, {2, -1}};
    for (int p = 0; p < 6; ++p) {
        float* plane = g_frustum.planes[p];
        for (int r = 0; r < 4; ++r) {
            const float other = m.m[r][planes[p].column];
            plane[r] = planes[p].sign == 0 ? other : m.m[r][3] + planes[p].sign * other;
        }
        // Scaling the normal to length 1 turns the plane equation into a distance, which is what
        // lets the sphere test add a radius to it. The fourth value must be divided too. A plane
        // with a zero normal is left alone to avoid dividing by zero.
        const float length = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
        if (length > 0.0f)
            for (int r = 0; r < 4; ++r)
                plane[r] /= length;
    }
    ValueSetReal(result, 0);
}

BUILTIN_ROUTINE(F_FrustumTestSphere)
{
    const float x = GetArgFloat(args, 0), y = GetArgFloat(args, 1), z = GetArgFloat(args, 2);
    const float radius = GetArgFloat(args, 3);
    for (const float* p : g_frustum.planes)
        if (p[0] * x + p[1] * y + p[2] * z + p[3] + radius < 0.0f) {
            ValueSetReal(result, 0);
            return;
        }
    ValueSetReal(result, 1);
}

// The script matrix stack.

void StackClear()
{
    // Only the base needs resetting, since higher entries are rewritten by the push that reaches
    // them.
    g_matrixStack.top = 0;
    g_matrixStack.entries[0] = MATRIX4_IDENTITY;
}

BUILTIN_ROUTINE(F_MatrixStackPush)
{
    MatrixStack& s = g_matrixStack;
    if (s.top >= kStackTop) {
        Error_ReportRuntime("matrix_stack_push() - stack is full", true);
        return;
    }
    // Without an argument the push duplicates the current top, so a following matrix_stack_set can
    // change the copy and a pop restores the old one.
    Matrix4 next = s.entries[s.top];
    if (argc >= 1) {
        if (!IsArray(args[0])) {
            Error_ReportRuntime("matrix_stack_push() - argument must be matrix", false);
            return;
        }
        Matrix4 m;
        if (!ReadMatrix(args[0], &m)) {
            Error_ReportRuntime("matrix_stack_multiply() - matrix not valid", true);
            return;
        }
        // The new matrix is combined with the current top, so each entry already holds the
        // accumulated product of those below it.
        Matrix_Multiply(&next, s.entries[s.top], m);
    }
    // top moves only here, after every check, so a failed push leaves the stack unchanged. From
    // top 49 this fills entry 50, the last one.
    s.entries[++s.top] = next;
}

BUILTIN_ROUTINE(F_MatrixStackPop)
{
    // Popping at the base takes top to -1, and StackClear brings it back to 0 with an identity,
    // discarding any matrix that matrix_stack_set had put there.
    if (--g_matrixStack.top < 0)
        StackClear();
}

BUILTIN_ROUTINE(F_MatrixStackSet)
{
    if (argc != 1 || !IsArray(args[0])) {
        Error_ReportRuntime("matrix_stack_set() - expects matrix", false);
        return;
    }
    Matrix4 m;
    if (!ReadMatrix(args[0], &m)) {
        Error_ReportRuntime("matrix_stack_set() - Illegal matrix", true);
        return;
    }
    // Replaces the top outright; unlike a push, nothing is multiplied in.
    g_matrixStack.entries[g_matrixStack.top] = m;
}

BUILTIN_ROUTINE(F_MatrixStackClear)
{
    StackClear();
}

BUILTIN_ROUTINE(F_MatrixStackTop)
{
    MatrixResult(result, g_matrixStack.entries[g_matrixStack.top]);
}

BUILTIN_ROUTINE(F_MatrixStackIsEmpty)
{
    // Not empty: the result keeps what the caller passed in.
    if (g_matrixStack.top == 0)
        ValueSetReal(result, 1);
}

// Routines that read args without testing argc are wrapped in Builtin_ReadsAtLeast with the number
// they read. The bare ones either check argc themselves or read no arguments; a new entry should
// follow the same split.
const BuiltinTableEntry kMatrixBuiltins[] = {
    {"matrix_get", Builtin_ReadsAtLeast<F_MatrixGet, 1>, 1, true},
    {"matrix_set", Builtin_ReadsAtLeast<F_MatrixSet, 2>, 2, true},
    {"matrix_build_identity", F_MatrixBuildIdentity, 0, true},
    {"matrix_build", F_MatrixBuild, 9, true},
    {"matrix_build_lookat", Builtin_ReadsAtLeast<F_MatrixBuildLookAt, 9>, 9, true},
    {"matrix_build_projection_ortho", Builtin_ReadsAtLeast<F_MatrixBuildOrtho, 4>, 4, true},
    {"matrix_build_projection_perspective", Builtin_ReadsAtLeast<F_MatrixBuildPerspective, 4>, 4, true},
    {"matrix_build_projection_perspective_fov", Builtin_ReadsAtLeast<F_MatrixBuildPerspectiveFov, 4>, 4, true},
    {"matrix_multiply", F_MatrixMultiply, 2, true},
    {"matrix_transform_vertex", Builtin_ReadsAtLeast<F_MatrixTransformVertex, 4>, 4, true},
    {"frustum_build", F_FrustumBuild, 0, true},
    {"frustum_test_sphere", Builtin_ReadsAtLeast<F_FrustumTestSphere, 4>, 4, true},
};

const BuiltinTableEntry kMatrixStackBuiltins[] = {
    {"matrix_stack_push", F_MatrixStackPush, 0, true},
    {"matrix_stack_pop", F_MatrixStackPop, 0, true},
    {"matrix_stack_set", F_MatrixStackSet, 1, true},
    {"matrix_stack_clear", F_MatrixStackClear, 0, true},
    {"matrix_stack_top", F_MatrixStackTop, 0, true},
    {"matrix_stack_is_empty", F_MatrixStackIsEmpty, 0, true},
};

} // namespace

void Matrix_RegisterBuiltins()
{
    Builtin_RegisterTable(kMatrixBuiltins);
}

void MatrixStack_RegisterBuiltins()
{
    // Sets the base to identity before scripts can reach the stack, as top and push both read
    // entry 0 straight away.
    StackClear();
    Builtin_RegisterTable(kMatrixStackBuiltins);
}
