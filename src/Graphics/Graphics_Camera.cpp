/*
 * Keeps the cameras in one table that owns them and turns their 2-D view values into matrices. A
 * camera gets its id from the table, Update runs its script or rebuilds its matrices from area,
 * angle and target, and Apply hands the result to the device. Matrices set through SetViewMat and
 * SetProjMat keep the inverses, the product and the 2-D flag in step with them. Camera scripts run
 * on a dummy instance held by the table, so CreateScriptInstance has to come first.
 * Camera_InstallHooks connects the table to rooms, view mapping and sprites, which name cameras by
 * id.
 */
#include "Graphics/Graphics_Camera.h"

#include "Base/Error_Context.h"
#include "Code/RValue.h"
#include "Graphics/Graphics_ViewFollow.h"
#include "IO/IO_ViewMouseMap.h"
#include "Graphics_API/Graphics_Transform.h"
#include "Object/Object_Instance.h"
#include "Room/Room_Class.h"
#include "Run/Run_Hooks.h"
#include "Script/Script_Main.h"
#include "Sprite/Sprite_Class.h"

#include <cmath>

int32_t g_DefaultCameraId = -1;

namespace {

// Owns the cameras. Ids stay ascending because Create appends with a growing nextId and Destroy
// erases in place; Find depends on that order.
struct CameraTable {
    int32_t nextId = 0;
    Camera* active = nullptr;
    CInstance* scriptInstance = nullptr;
    std::vector<Camera*> cameras; // ascending ids; `capacity` is the array's room
    int32_t capacity = 1;
    // Index of Find's last hit, tried first on the next search. It is a hint, so Find checks range
    // and id before using it.
    int32_t lastFound = 0;
};
CameraTable g_cameras;

// Reads the matrix by flat row-major index: 11 is row 2, column 3, and 12 is the x translation in
// row 3.
float Element(const Matrix4& m, int n)
{
    return m.m[n / 4][n % 4];
}

void InverseOrSelf(Matrix4* out, const Matrix4& m)
{
    if (!Matrix_Inverse(out, m)) *out = m;
}

// (x, y, z, 1) × m without the division by w.
void Transform(const Matrix4& m, const float in[3], double out[3])
{
    for (int c = 0; c < 3; ++c)
        out[c] = double(in[0]) * m.m[0][c] + double(in[1]) * m.m[1][c] + double(in[2]) * m.m[2][c] + m.m[3][c];
}

double Length(const double a[3], const double b[3])
{
    const double dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    const double sum = dx * dx + dy * dy + dz * dz;
    // A zero distance gives 0, and so does a NaN sum, because the comparison is then false.
    return sum > 0 ? std::sqrt(sum) : 0.0;
}

void LookAt(Camera& camera, float centreX, float centreY, float eyeZ)
{
    // Degrees to radians, negated: angle 0 gives up = (0, 1, 0), angle 90 gives up = (-1, 0, 0).
    const float a = -camera.m_angle * 0.01745329238474369f;
    const float eye[3] = {centreX, centreY, eyeZ}, target[3] = {centreX, centreY, 0.0f};
    const float up[3] = {std::sin(a), std::cos(a), 0.0f};
    Matrix4 view;
    Matrix_BuildLookAt(&view, eye, target, up);
    camera.SetViewMat(view);
}

} // namespace

Camera::Camera() = default;

// Stores the value and marks it; the matrices stay as they were until Update rebuilds them. The
// other view value setters work the same way.
void Camera::SetViewX(float v)
{
    m_viewX = v;
    m_viewValuesChanged = 1;
}

void Camera::SetViewY(float v)
{
    m_viewY = v;
    m_viewValuesChanged = 1;
}

void Camera::SetViewWidth(float v)
{
    m_viewWidth = v;
    m_viewValuesChanged = 1;
}

void Camera::SetViewHeight(float v)
{
    m_viewHeight = v;
    m_viewValuesChanged = 1;
}

void Camera::SetViewAngle(float v)
{
    m_angle = v;
    m_viewValuesChanged = 1;
}

void Camera::UpdateProducts()
{
    // View first, then projection, because points are row vectors multiplied from the left.
    Matrix_Multiply(&m_viewProjection, m_view, m_projection);
    InverseOrSelf(&m_inverseViewProjection, m_viewProjection);
    bool flat = true;
    // The projection may not mix x, y and depth or put depth into w, and the view may not let x or
    // y change depth. The view's elements 1 and 4 are not tested, so a camera turned about the z
    // axis still counts as 2-D.
    for (int n : {11, 4, 8, 1, 9, 2, 6}) flat = flat && Element(m_projection, n) == 0.0f;
    for (int n : {2, 6}) flat = flat && Element(m_view, n) == 0.0f;
    m_is2D = flat ? 1 : 0;
}

void Camera::SetViewMat(const Matrix4& m)
{
    m_view = m;
    InverseOrSelf(&m_inverseView, m);
    UpdateProducts();
}

void Camera::SetProjMat(const Matrix4& m)
{
    m_projection = m;
    InverseOrSelf(&m_inverseProjection, m);
    UpdateProducts();
}

void Camera::BuildOrtho(float centreX, float centreY)
{
    // With the eye at z = -16000 and a depth range of 1 to 32000, the view takes in z from -15999
    // to 16000.
    LookAt(*this, centreX, centreY, -16000.0f);
    Matrix4 projection;
    Matrix_BuildOrtho(&projection, m_viewWidth, m_viewHeight, 1.0f, 32000.0f);
    SetProjMat(projection);
}

void Camera::BuildPerspective(float centreX, float centreY)
{
    // The eye stands as far from z = 0 as the view is wide, and the projection is 1 wide at
    // distance 1. For 640 by 480 that is 1 by 0.75 at distance 1, so 640 by 480 at distance 640,
    // on the plane z = 0.
    LookAt(*this, centreX, centreY, -m_viewWidth);
    Matrix4 projection;
    Matrix_BuildPerspective(&projection, 1.0f, -m_viewHeight / m_viewWidth, 1.0f, 32000.0f);
    SetProjMat(projection);
}

bool Camera_IsOrthographic(const Camera* camera)
{
    // Element 11 is how much depth goes into w; at 0 there is no perspective. A null camera counts
    // as not orthographic.
    return camera != nullptr && Element(camera->m_projection, 11) == 0.0f;
}

void Camera::Apply()
{
    if (Camera_IsOrthographic(this)) {
        // Midpoints of the left, right, top and bottom edges of clip space. Taken back to the
        // world, their distances give the visible width and height, even when the matrices were
        // set directly and m_viewWidth does not match them.
        const float a[3] = {-1, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0}, d[3] = {0, -1, 0};
        double pa[3], pb[3], pc[3], pd[3];
        Transform(m_inverseViewProjection, a, pa);
        Transform(m_inverseViewProjection, b, pb);
        Transform(m_inverseViewProjection, c, pc);
        Transform(m_inverseViewProjection, d, pd);
        const float width = float(Length(pa, pb)), height = float(Length(pd, pc));
        // The translation row holds the negated centre when the view is not turned: element 12 of
        // -320 and a width of 640 give x = 320 - 320 = 0.
        const float x = -Element(m_view, 12) - width * 0.5f;
        const float y = -Element(m_view, 13) - height * 0.5f;
        const double upLength = Length(pd, pc);
        const double ux = (pc[0] - pd[0]) / upLength, uy = (pc[1] - pd[1]) / upLength;
        double angle = std::acos(uy);
        // acos covers just 0 to 180 degrees, so the sign of ux picks the half: (1, 0) gives 90 and
        // (-1, 0) gives 360 - 90 = 270.
        if (ux < 0) angle = 6.2831854820251465 - angle;
        const float degrees = float(angle / 6.2831854820251465 * 360.0);
        Graphics_RecordViewArea(x, y, width, height, degrees);
        Graphics_MarkViewDirty();
    }
    Matrix_Set(MATRIX_VIEW, m_view);
    // Negates clip-space y for the device alone; m_projection and the stored products stay
    // unflipped for the code that reads them.
    Matrix4 flip = MATRIX4_IDENTITY;
    flip.m[1][1] = -1.0f;
    Matrix4 projection;
    Matrix_Multiply(&projection, m_projection, flip);
    Matrix_Set(MATRIX_PROJECTION, projection);
}

void Camera::RebuildAroundCentre()
{
    const float cx = m_viewX + m_viewWidth / 2, cy = m_viewY + m_viewHeight / 2;
    if (Camera_IsOrthographic(this)) BuildOrtho(cx, cy);
    else BuildPerspective(cx, cy);
}

// The update script wins over the target, and the target over changed view values. With a script
// nothing is rebuilt here, so the script has to set the matrices itself.
void Camera::Update()
{
    if (m_updateScript != -1) {
        RunScript(m_updateScript);
        return;
    }
    if (m_target != -1) {
        CInstance* instance = View_FindTarget(m_target);
        // When the target cannot be found the camera stays where it was, matrices included.
        if (instance == nullptr) return;
        const ViewFollowArea area = View_Follow(instance, m_viewX, m_viewY, m_viewWidth, m_viewHeight, m_borderX,
                                                m_borderY, m_speedX, m_speedY);
        m_viewX = area.x;
        m_viewY = area.y;
        RebuildAroundCentre();
        return;
    }
    if (m_viewValuesChanged) RebuildAroundCentre();
}

void Camera::RunScript(int32_t script)
{
    // Without the dummy instance the script is skipped silently.
    if (script == -1 || g_cameras.scriptInstance == nullptr) return;
    // The event's object field carries the camera id while the script runs and is put back
    // afterwards, so nested runs unwind correctly. No member is read after the call, which matters
    // if the script destroys this camera.
    const int32_t savedObject = g_currentEvent.object;
    g_currentEvent.object = m_id;
    RValue result;
    ValueMakeUndefined(result);
    Script_Execute(script, g_cameras.scriptInstance, g_cameras.scriptInstance, 0, &result, nullptr);
    ValueFree(result);
    g_currentEvent.object = savedObject;
}

void Camera::BeginScript()
{
    RunScript(m_beginScript);
}

void Camera::EndScript()
{
    RunScript(m_endScript);
}

// ---------------------------------------------------------------------------
// The table.

Camera* CameraManager::Create()
{
    CameraTable& t = g_cameras;
    auto* camera = new Camera();
    // Ids are not reused after Destroy; numbering starts over only in Reset.
    camera->m_id = t.nextId++;
    // Counted here rather than asked of the vector: it doubles when full, so five cameras give 8.
    if (static_cast<int32_t>(t.cameras.size()) == t.capacity) t.capacity *= 2;
    t.cameras.push_back(camera);
    return camera;
}

Camera* CameraManager::CreateFromView(const RoomView& view)
{
    Camera* camera = Create();
    camera->m_viewX = view.xview;
    camera->m_viewY = view.yview;
    camera->m_viewWidth = view.wview;
    camera->m_viewHeight = view.hview;
    camera->m_borderX = float(view.hborder);
    camera->m_borderY = float(view.vborder);
    camera->m_speedX = float(view.hspeed);
    camera->m_speedY = float(view.vspeed);
    camera->m_angle = 0;
    camera->m_target = view.object;
    // Builds the matrices at once, so the camera can be applied before its first Update.
    camera->BuildOrtho(camera->m_viewX + camera->m_viewWidth / 2, camera->m_viewY + camera->m_viewHeight / 2);
    return camera;
}

Camera* CameraManager::Clone(int32_t id)
{
    const Camera* source = GetCamera(id);
    if (source == nullptr) return nullptr;
    // Create may move the table's pointers but not the cameras, so source stays valid.
    Camera* camera = Create();
    camera->m_viewX = source->m_viewX;
    camera->m_viewY = source->m_viewY;
    camera->m_viewWidth = source->m_viewWidth;
    camera->m_viewHeight = source->m_viewHeight;
    camera->m_speedX = source->m_speedX;
    camera->m_speedY = source->m_speedY;
    camera->m_borderX = source->m_borderX;
    camera->m_borderY = source->m_borderY;
    camera->m_angle = source->m_angle;
    camera->m_target = source->m_target;
    camera->m_beginScript = source->m_beginScript;
    camera->m_endScript = source->m_endScript;
    camera->m_updateScript = source->m_updateScript;
    // The setters work out the inverses, product and 2-D flag again; the products are final after
    // the second call, when both matrices are in place.
    camera->SetViewMat(source->m_view);
    camera->SetProjMat(source->m_projection);
    return camera;
}

int32_t CameraManager::Find(int32_t id)
{
    CameraTable& t = g_cameras;
    const int32_t count = static_cast<int32_t>(t.cameras.size());
    if (t.lastFound < count && t.cameras[t.lastFound] != nullptr && t.cameras[t.lastFound]->m_id == id)
        return t.lastFound;
    for (int32_t i = 0; i < count; ++i) {
        const Camera* c = t.cameras[i];
        if (c == nullptr) continue;
        // Ids ascend, so a larger one ends the search: among 0, 2, 5 a search for 3 stops at 5.
        if (c->m_id > id) return -1;
        if (c->m_id == id) {
            t.lastFound = i;
            return i;
        }
    }
    return -1;
}

Camera* CameraManager::GetCamera(int32_t id)
{
    const int32_t i = Find(id);
    return i < 0 ? nullptr : g_cameras.cameras[i];
}

int32_t CameraManager::Destroy(int32_t id)
{
    CameraTable& t = g_cameras;
    const int32_t i = Find(id);
    if (i < 0) return -1;
    Camera* camera = t.cameras[i];
    // Cleared before the delete so that GetActive never returns this freed camera.
    if (t.active == camera) t.active = nullptr;
    delete camera;
    t.cameras.erase(t.cameras.begin() + i);
    t.lastFound = 0;
    return id;
}

void CameraManager::SetActive(int32_t id)
{
    if (id == -1) {
        g_cameras.active = nullptr;
        return;
    }
    // An unknown id leaves the active camera as it is; -1 is the way to clear it.
    if (Camera* camera = GetCamera(id)) g_cameras.active = camera;
}

Camera* CameraManager::GetActive()
{
    return g_cameras.active;
}

void CameraManager::Reset()
{
    CameraTable& t = g_cameras;
    for (Camera* c : t.cameras) delete c;
    t.cameras.clear();
    t.nextId = 0;
    t.active = nullptr;
    t.scriptInstance = nullptr;
    t.lastFound = 0;
}

void CameraManager::CreateScriptInstance()
{
    // A repeated call keeps the instance already there.
    if (g_cameras.scriptInstance == nullptr) g_cameras.scriptInstance = new CInstance(0.0f, 0.0f, 0, -1, false);
}

void CameraManager::FreeScriptInstance()
{
    delete g_cameras.scriptInstance;
    g_cameras.scriptInstance = nullptr;
}

void CameraManager::FreeAll()
{
    // Has to come before Reset, which clears the pointer without deleting the instance.
    FreeScriptInstance();
    Reset();
    g_cameras.cameras.shrink_to_fit();
    g_cameras.capacity = 1;
    g_DefaultCameraId = -1;
}

int32_t CameraManager::Count()
{
    return static_cast<int32_t>(g_cameras.cameras.size());
}

int32_t CameraManager::Capacity()
{
    return g_cameras.capacity;
}

// ---------------------------------------------------------------------------
// Hooks of the rooms and the view mapping.

namespace {

int32_t CreateFromViewHook(const RoomView& view)
{
    return CameraManager::CreateFromView(view)->GetID();
}

void DestroyHook(int32_t id)
{
    CameraManager::Destroy(id);
}

int32_t CloneHook(int32_t id)
{
    const Camera* camera = CameraManager::Clone(id);
    // Create starts ids at 0, so -1 cannot be mistaken for a clone.
    return camera != nullptr ? camera->GetID() : -1;
}

bool CameraMatrices(int32_t id, Matrix4* viewProjection, Matrix4* inverseViewProjection)
{
    const Camera* camera = CameraManager::GetCamera(id);
    // Both outputs are left untouched when the id is unknown.
    if (camera == nullptr) return false;
    *viewProjection = camera->GetViewProjMat();
    *inverseViewProjection = camera->GetInverseViewProjMat();
    return true;
}

} // namespace

void Camera_InstallHooks()
{
    g_roomHooks.cameraCreateFromView = CreateFromViewHook;
    g_roomHooks.cameraDestroy = DestroyHook;
    g_roomHooks.cameraClone = CloneHook;
    g_viewMapHooks.camera = CameraMatrices;
    g_spriteHooks.perspectiveCameraActive = [] {
        const Camera* camera = CameraManager::GetActive();
        // Having no active camera gives the same answer as an orthographic one.
        return camera != nullptr && !Camera_IsOrthographic(camera);
    };
    g_roomDrawHooks.createScriptCamera = CameraManager_CreateScriptInstance;
    g_roomDrawHooks.freeScriptCamera = CameraManager_FreeScriptInstance;
    g_roomDrawHooks.cameraInverseViewProjection = Camera_GetInverseViewProjMat;
}

// Entry points the room changes and the mouse mapping call.
void CameraManager_CreateScriptInstance()
{
    CameraManager::CreateScriptInstance();
}

void CameraManager_FreeScriptInstance()
{
    CameraManager::FreeScriptInstance();
}

bool Camera_GetInverseViewProjMat(int32_t cameraId, float* out)
{
    const Camera* camera = CameraManager::GetCamera(cameraId);
    if (camera == nullptr) return false;
    const Matrix4& m = camera->GetInverseViewProjMat();
    for (int n = 0; n < 16; ++n) out[n] = Element(m, n);
    return true;
}
