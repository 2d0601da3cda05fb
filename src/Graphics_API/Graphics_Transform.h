// The three transform matrices (view, projection, world) with the device
// binding, the 2-D camera and view area, the viewport and render size, the
// world-matrix stack, 3-D mode and the depth of 2-D vertices, and the visible
// rectangle used to skip off-screen sprites.
#pragma once

#include "Graphics_API/Graphics_Matrix.h"

#include <cstdint>

enum : int32_t { MATRIX_VIEW = 0, MATRIX_PROJECTION = 1, MATRIX_WORLD = 2 };
constexpr int32_t TRANSFORM_STACK_SIZE = 51;

struct IntRect {
    int32_t left, top, right, bottom;
};

struct TransformState {
    Matrix4 matrices[3] = {MATRIX4_IDENTITY, MATRIX4_IDENTITY, MATRIX4_IDENTITY};
    Matrix4 worldView = MATRIX4_IDENTITY;
    Matrix4 worldViewProjection = MATRIX4_IDENTITY;
    bool halfPixelCorrection = true;
    float primitiveOffsetX = 1.0f, primitiveOffsetY = 1.0f;
    float projectionNear = 1.0f, projectionFar = 32000.0f;
    bool orthographic = false;
    bool scriptCamera = false;
    float viewX = -1.0f, viewY = -1.0f, viewWidth = -1.0f, viewHeight = -1.0f, viewAngle = -1.0f;
    IntRect viewBounds{0, 0, 0, 0};
    IntRect visibleRect{0, 0, 0, 0};
    bool viewDirty = false;
    int32_t viewportX = 0, viewportY = 0, viewportWidth = 0, viewportHeight = 0;
    int32_t renderWidth = 0, renderHeight = 0;
    Matrix4 stack[TRANSFORM_STACK_SIZE];
    int32_t stackTop = -1;
    bool mode3D = false;
    bool perspective = true;
    float depth = 0.0f;
    bool version2 = false; // the data file's major version is 2 or more
};
extern TransformState g_transformState;

// Back to the state at program start (identity matrices, empty stack).
void Transform_Init();

void Matrix_Get(int32_t index, Matrix4* out);
void Matrix_Set(int32_t index, const Matrix4& matrix);

bool Graphics_Set3DMode(bool on);
void Graphics_SetPerspective(bool on);
void Graphics_SetDepth(float z);

void Graphics_SetProjection(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ,
                            float upX, float upY, float upZ);
void Graphics_SetProjectionExt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ,
                               float upX, float upY, float upZ, float fieldOfView, float aspect, float zNear,
                               float zFar);
void Graphics_SetProjectionOrtho(float x, float y, float width, float height, float angle);
void Graphics_SetProjectionPerspective(float x, float y, float width, float height, float angle);

void Transform_SetIdentity();
void Transform_SetTranslation(float x, float y, float z);
void Transform_SetScaling(float x, float y, float z);
void Transform_SetRotationX(float degrees);
void Transform_SetRotationY(float degrees);
void Transform_SetRotationZ(float degrees);
void Transform_SetRotationAxis(float x, float y, float z, float degrees);
void Transform_AddTranslation(float x, float y, float z);
void Transform_AddScaling(float x, float y, float z);
void Transform_AddRotationX(float degrees);
void Transform_AddRotationY(float degrees);
void Transform_AddRotationZ(float degrees);
void Transform_AddRotationAxis(float x, float y, float z, float degrees);

void Transform_StackClear();
bool Transform_StackIsEmpty();
bool Transform_Push();
bool Transform_Pop();
bool Transform_StackTop();
bool Transform_StackDiscard();
void Transform_Vertex(float* x, float* y, float* z);

void Graphics_MarkViewDirty();
void Graphics_UpdateVisibleRect();
IntRect Graphics_ComputeViewBounds(float x, float y, float width, float height, float angle);
// Keeps the view area in the transform state and computes its bounds.
void Graphics_RecordViewArea(float x, float y, float width, float height, float angle);
void Graphics_SetViewArea(float x, float y, float width, float height, float angle);
void Graphics_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
void Graphics_GetRenderSize(int32_t* width, int32_t* height);
void Graphics_SetRenderSize(int32_t width, int32_t height);
