// Cameras: a view and a projection matrix with the 2-D view values a game
// works with (area, angle, followed instance, borders and speeds, scripts),
// and the camera table that names them by id. Rooms of data files of major
// version 2 and above draw each view through its camera. Main thread only.
#pragma once

#include "Graphics_API/Graphics_Matrix.h"

#include <cstdint>
#include <vector>

class CInstance;
struct RoomView;

class Camera {
public:
    Camera();

    int32_t GetID() const { return m_id; }

    float GetViewX() const { return m_viewX; }
    float GetViewY() const { return m_viewY; }
    float GetViewWidth() const { return m_viewWidth; }
    float GetViewHeight() const { return m_viewHeight; }
    float GetViewAngle() const { return m_angle; }
    void SetViewX(float v);
    void SetViewY(float v);
    void SetViewWidth(float v);
    void SetViewHeight(float v);
    void SetViewAngle(float v);

    const Matrix4& GetViewMat() const { return m_view; }
    const Matrix4& GetProjMat() const { return m_projection; }
    const Matrix4& GetViewProjMat() const { return m_viewProjection; }
    const Matrix4& GetInverseViewProjMat() const { return m_inverseViewProjection; }
    bool Is2D() const { return m_is2D != 0; }

    // Store a matrix, its inverse (the matrix itself when it has none), the
    // view-projection product with its inverse, and the 2-D flag.
    void SetViewMat(const Matrix4& m);
    void SetProjMat(const Matrix4& m);
    // Looking at (centreX, centreY) turned by the camera angle: orthographic
    // of the view size, or a perspective that shows the area on the plane z = 0.
    void BuildOrtho(float centreX, float centreY);
    void BuildPerspective(float centreX, float centreY);

    // Publishes the view values derived from the matrices as the current view
    // area (orthographic projections only) and sets the device matrices.
    void Apply();
    // The update script, or following the target, or a rebuild after the
    // view values changed.
    void Update();
    void BeginScript();
    void EndScript();

    int32_t m_id = -1;
    Matrix4 m_projection = MATRIX4_IDENTITY;
    Matrix4 m_view = MATRIX4_IDENTITY;
    Matrix4 m_viewProjection{};
    Matrix4 m_inverseProjection = MATRIX4_IDENTITY;
    Matrix4 m_inverseView = MATRIX4_IDENTITY;
    Matrix4 m_inverseViewProjection{};
    float m_viewX = 0, m_viewY = 0, m_viewWidth = 0, m_viewHeight = 0;
    float m_speedX = 0, m_speedY = 0;
    float m_borderX = 0, m_borderY = 0;
    float m_angle = 0;
    int32_t m_target = -1;
    int32_t m_beginScript = -1, m_endScript = -1, m_updateScript = -1;
    uint8_t m_is2D = 1;
    uint8_t m_viewValuesChanged = 0;

private:
    void UpdateProducts();
    void RebuildAroundCentre();
    void RunScript(int32_t script);
};

// True when the projection has the orthographic form (element 11 is 0).
bool Camera_IsOrthographic(const Camera* camera);

class CameraManager {
public:
    static Camera* Create();
    static Camera* CreateFromView(const RoomView& view);
    // A new camera with the source's view values, target, scripts and matrices.
    static Camera* Clone(int32_t id);
    static Camera* GetCamera(int32_t id);
    static int32_t Find(int32_t id);
    // -1 when the id names no camera.
    static int32_t Destroy(int32_t id);
    static void SetActive(int32_t id);
    static Camera* GetActive();
    // Every camera freed, ids start again at 0 (the array keeps its capacity).
    static void Reset();
    static void CreateScriptInstance();
    static void FreeScriptInstance();
    static void FreeAll();
    static int32_t Count();
    static int32_t Capacity();
};

// The camera used for views and areas that have none of their own (layer
// runtime); -1 when none was made.
extern int32_t g_DefaultCameraId;

// Installs the room hooks (cameras of view slots), the view-mapping camera
// lookup, and the cameras the room changes and the step's view events reach.
void Camera_InstallHooks();

// The camera-script dummy instance (major version 2 and above), for the room
// changes.
void CameraManager_CreateScriptInstance();
void CameraManager_FreeScriptInstance();
// A camera's inverse view-projection matrix (16 floats, row-major); false
// when the id names no camera.
bool Camera_GetInverseViewProjMat(int32_t cameraId, float out[16]);
