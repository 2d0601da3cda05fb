#include "Graphics_API/Graphics_Transform.h"

#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_Device.h"
#include "Graphics_API/Graphics_GPUState.h"
#include "Graphics_API/Graphics_Shader.h"
#include "Host_Window.h"

#include <algorithm>
#include <cmath>

TransformState g_transformState;

namespace {

constexpr double kPi = 3.14159265358979323846;

const uint32_t kDeviceTransform[3] = {D3DTS_VIEW, D3DTS_PROJECTION, D3DTS_WORLD};

void UpdateProducts()
{
    TransformState& t = g_transformState;
    Matrix_Multiply(&t.worldView, t.matrices[MATRIX_WORLD], t.matrices[MATRIX_VIEW]);
    Matrix_Multiply(&t.worldViewProjection, t.worldView, t.matrices[MATRIX_PROJECTION]);
}

void SetWorld(const Matrix4& world)
{
    Matrix_Set(MATRIX_WORLD, world);
    Graphics_MarkViewDirty();
}

void MultiplyWorld(const Matrix4& transform)
{
    Matrix4 world;
    Matrix_Multiply(&world, g_transformState.matrices[MATRIX_WORLD], transform);
    SetWorld(world);
}

void SetLookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ, float upX, float upY,
               float upZ)
{
    const float eye[3] = {eyeX, eyeY, eyeZ}, target[3] = {targetX, targetY, targetZ}, up[3] = {upX, upY, upZ};
    Matrix4 view;
    Matrix_BuildLookAt(&view, eye, target, up);
    Matrix_Set(MATRIX_VIEW, view);
}

// The 2-D camera over an area: looking down the z axis at its centre, turned
// by the angle, with an orthographic projection (y down unless flipped up) or
// a perspective one that shows exactly the area on the plane z = 0.
void SetCamera2D(float x, float y, float width, float height, float angle, bool perspective, bool yUp)
{
    TransformState& t = g_transformState;
    float centreX = x + width / 2.0f, centreY = y + height / 2.0f;
    float a = -angle * GRAPHICS_DEG_TO_RAD;
    SetLookAt(centreX, centreY, perspective ? -width : -16000.0f, centreX, centreY, 0.0f, std::sin(a), std::cos(a),
              0.0f);
    Matrix4 projection;
    if (perspective)
        Matrix_BuildPerspective(&projection, 1.0f, height / width, 1.0f, 32000.0f);
    else
        Matrix_BuildOrtho(&projection, width, yUp ? height : -height, 1.0f, 32000.0f);
    t.projectionNear = 1.0f;
    t.projectionFar = 32000.0f;
    t.orthographic = !perspective;
    Matrix_Set(MATRIX_PROJECTION, projection);
}

// A turn about the axis (x, y, z) by minus the angle, so that it turns the
// same way as the x, y and z rotations for the same angle.
Matrix4 AxisRotation(float x, float y, float z, float degrees)
{
    const float axis[3] = {x, y, z};
    Matrix4 m;
    Matrix_BuildRotationAxis(&m, axis, -degrees * GRAPHICS_DEG_TO_RAD);
    return m;
}

} // namespace

void Transform_Init()
{
    g_transformState = TransformState{};
}

void Matrix_Get(int32_t index, Matrix4* out)
{
    if (index >= 0 && index < 3)
        *out = g_transformState.matrices[index];
}

void Matrix_Set(int32_t index, const Matrix4& matrix)
{
    TransformState& t = g_transformState;
    if (!g_deviceState.device || index < 0 || index > 2)
        return;
    GraphicsFlush();
    Matrix4 stored = matrix;
    if (index == MATRIX_PROJECTION && t.halfPixelCorrection && t.viewportWidth > 0 && t.viewportHeight > 0) {
        stored.m[3][0] -= 1.0f / float(t.viewportWidth);
        stored.m[3][1] += 1.0f / float(t.viewportHeight);
    }
    t.matrices[index] = stored;
    UpdateProducts();
    g_deviceState.device->SetTransform(kDeviceTransform[index], &stored.m[0][0]);
    if (index == MATRIX_PROJECTION)
        Graphics_SetFogRange();
    Shader_MatricesChanged();
    Shader_UploadMatrices();
}

bool Graphics_Set3DMode(bool on)
{
    TransformState& t = g_transformState;
    if (t.mode3D != on) {
        GraphicsFlush();
        t.mode3D = on;
        t.perspective = on;
        Graphics_SetHidden(Graphics_GetHidden());
    }
    return true;
}

void Graphics_SetPerspective(bool on)
{
    g_transformState.perspective = on;
}

void Graphics_SetDepth(float z)
{
    TransformState& t = g_transformState;
    t.depth = (t.mode3D || t.version2) ? std::clamp(z, -16000.0f, 16000.0f) : 0.0f;
}

void Graphics_SetProjection(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ,
                            float upX, float upY, float upZ)
{
    SetLookAt(eyeX, eyeY, eyeZ, targetX, targetY, targetZ, upX, upY, upZ);
    Graphics_MarkViewDirty();
}

void Graphics_SetProjectionExt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ,
                               float upX, float upY, float upZ, float fieldOfView, float aspect, float zNear,
                               float zFar)
{
    TransformState& t = g_transformState;
    SetLookAt(eyeX, eyeY, eyeZ, targetX, targetY, targetZ, upX, upY, upZ);
    Matrix4 projection;
    Matrix_BuildPerspectiveFov(&projection, static_cast<float>(fieldOfView * kPi / 180.0), aspect, zNear, zFar);
    t.projectionNear = zNear;
    t.projectionFar = zFar;
    t.orthographic = false;
    t.scriptCamera = false;
    Matrix_Set(MATRIX_PROJECTION, projection);
    Graphics_MarkViewDirty();
}

void Graphics_SetProjectionOrtho(float x, float y, float width, float height, float angle)
{
    SetCamera2D(x, y, width, height, angle, false, false);
    g_transformState.scriptCamera = true;
    Graphics_MarkViewDirty();
}

void Graphics_SetProjectionPerspective(float x, float y, float width, float height, float angle)
{
    SetCamera2D(x, y, width, height, angle, true, false);
    g_transformState.scriptCamera = false;
    Graphics_MarkViewDirty();
}

void Transform_SetIdentity()
{
    Matrix4 m;
    Matrix_Identity(&m);
    SetWorld(m);
}

void Transform_SetTranslation(float x, float y, float z)
{
    Matrix4 m;
    Matrix_BuildTranslation(&m, x, y, z);
    SetWorld(m);
}

void Transform_SetScaling(float x, float y, float z)
{
    Matrix4 m;
    Matrix_BuildScaling(&m, x, y, z);
    SetWorld(m);
}

void Transform_SetRotationX(float degrees)
{
    Matrix4 m;
    Matrix_BuildRotationX(&m, degrees);
    SetWorld(m);
}

void Transform_SetRotationY(float degrees)
{
    Matrix4 m;
    Matrix_BuildRotationY(&m, degrees);
    SetWorld(m);
}

void Transform_SetRotationZ(float degrees)
{
    Matrix4 m;
    Matrix_BuildRotationZ(&m, degrees);
    SetWorld(m);
}

void Transform_SetRotationAxis(float x, float y, float z, float degrees)
{
    SetWorld(AxisRotation(x, y, z, degrees));
}

void Transform_AddTranslation(float x, float y, float z)
{
    Matrix4 m;
    Matrix_BuildTranslation(&m, x, y, z);
    MultiplyWorld(m);
}

void Transform_AddScaling(float x, float y, float z)
{
    Matrix4 m;
    Matrix_BuildScaling(&m, x, y, z);
    MultiplyWorld(m);
}

void Transform_AddRotationX(float degrees)
{
    Matrix4 m;
    Matrix_BuildRotationX(&m, degrees);
    MultiplyWorld(m);
}

void Transform_AddRotationY(float degrees)
{
    Matrix4 m;
    Matrix_BuildRotationY(&m, degrees);
    MultiplyWorld(m);
}

void Transform_AddRotationZ(float degrees)
{
    Matrix4 m;
    Matrix_BuildRotationZ(&m, degrees);
    MultiplyWorld(m);
}

void Transform_AddRotationAxis(float x, float y, float z, float degrees)
{
    MultiplyWorld(AxisRotation(x, y, z, degrees));
}

void Transform_StackClear()
{
    g_transformState.stackTop = -1;
}

bool Transform_StackIsEmpty()
{
    return g_transformState.stackTop < 0;
}

bool Transform_Push()
{
    TransformState& t = g_transformState;
    if (t.stackTop >= TRANSFORM_STACK_SIZE - 1)
        return false;
    ++t.stackTop;
    t.stack[t.stackTop] = t.matrices[MATRIX_WORLD];
    return true;
}

bool Transform_Pop()
{
    TransformState& t = g_transformState;
    if (t.stackTop < 0)
        return false;
    SetWorld(t.stack[t.stackTop]);
    --t.stackTop;
    return true;
}

bool Transform_StackTop()
{
    TransformState& t = g_transformState;
    if (t.stackTop < 0)
        return false;
    Matrix_Set(MATRIX_WORLD, t.stack[t.stackTop]);
    return true;
}

bool Transform_StackDiscard()
{
    TransformState& t = g_transformState;
    if (t.stackTop < 0)
        return false;
    --t.stackTop;
    return true;
}

void Transform_Vertex(float* x, float* y, float* z)
{
    Matrix_TransformPoint(g_transformState.matrices[MATRIX_WORLD], x, y, z);
}

void Graphics_MarkViewDirty()
{
    g_transformState.viewDirty = true;
}

void Graphics_UpdateVisibleRect()
{
    TransformState& t = g_transformState;
    if (!t.viewDirty)
        return;
    Matrix4 inverse;
    if (!Matrix_Inverse(&inverse, t.matrices[MATRIX_WORLD]))
        inverse = t.matrices[MATRIX_WORLD];
    const IntRect& b = t.viewBounds;
    const float corners[4][2] = {{float(b.left), float(b.top)},
                                 {float(b.right), float(b.top)},
                                 {float(b.right), float(b.bottom)},
                                 {float(b.left), float(b.bottom)}};
    IntRect r{0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        float x = corners[i][0], y = corners[i][1], z = 0.0f;
        Matrix_TransformPoint(inverse, &x, &y, &z);
        int32_t ix = static_cast<int32_t>(x), iy = static_cast<int32_t>(y);
        if (i == 0) {
            r = IntRect{ix, iy, ix, iy};
        } else {
            r.left = std::min(r.left, ix);
            r.top = std::min(r.top, iy);
            r.right = std::max(r.right, ix);
            r.bottom = std::max(r.bottom, iy);
        }
    }
    t.visibleRect = r;
    t.viewDirty = false;
}

IntRect Graphics_ComputeViewBounds(float x, float y, float width, float height, float angle)
{
    IntRect bounds;
    if (std::fabs(angle) < 0.001f) {
        bounds = IntRect{static_cast<int32_t>(x - 0.999f), static_cast<int32_t>(y - 0.999f),
                         static_cast<int32_t>(x + width + 0.999f), static_cast<int32_t>(y + height + 0.999f)};
    } else {
        // Converted in double precision, so that quarter turns give exact
        // sides (cos 90 degrees is below a float's resolution of the sides).
        double a = double(angle) * kPi / 180.0;
        float c = float(std::fabs(std::cos(a))), s = float(std::fabs(std::sin(a)));
        float rotatedWidth = c * width + s * height, rotatedHeight = s * width + c * height;
        bounds = IntRect{static_cast<int32_t>(x + (width - rotatedWidth) / 2.0f),
                         static_cast<int32_t>(y + (height - rotatedHeight) / 2.0f),
                         static_cast<int32_t>(x + (width + rotatedWidth) / 2.0f),
                         static_cast<int32_t>(y + (height + rotatedHeight) / 2.0f)};
    }
    g_transformState.viewBounds = bounds;
    return bounds;
}

void Graphics_RecordViewArea(float x, float y, float width, float height, float angle)
{
    TransformState& t = g_transformState;
    t.viewX = x;
    t.viewY = y;
    t.viewWidth = width;
    t.viewHeight = height;
    t.viewAngle = angle;
    Graphics_ComputeViewBounds(x, y, width, height, angle);
}

void Graphics_SetViewArea(float x, float y, float width, float height, float angle)
{
    Graphics_RecordViewArea(x, y, width, height, angle);
    const TransformState& t = g_transformState;
    bool perspective = t.mode3D && t.perspective;
    SetCamera2D(x, y, width, height, angle, perspective, t.mode3D);
}

void Graphics_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height)
{
    TransformState& t = g_transformState;
    if (!g_deviceState.device)
        return;
    GraphicsFlush();
    t.viewportX = x;
    t.viewportY = y;
    t.viewportWidth = width;
    t.viewportHeight = height;
    Device_SetViewportRect(x, y, width, height);
}

void Graphics_GetRenderSize(int32_t* width, int32_t* height)
{
    *width = g_transformState.renderWidth;
    *height = g_transformState.renderHeight;
}

void Graphics_SetRenderSize(int32_t width, int32_t height)
{
    TransformState& t = g_transformState;
    width = std::min(width, Host_GetSystemMetrics(SM_CXSCREEN));
    height = std::min(height, Host_GetSystemMetrics(SM_CYSCREEN));
    if (width == t.renderWidth && height == t.renderHeight)
        return;
    t.renderWidth = width;
    t.renderHeight = height;
    Graphics_SetViewport(0, 0, width, height);
    Graphics_SetViewArea(0.0f, 0.0f, float(width), float(height), 0.0f);
}
