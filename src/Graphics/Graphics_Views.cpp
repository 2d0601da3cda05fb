/*
 * Prepares the screen side of each frame and copies the finished application surface out. Views
 * are moved first, and their ports then give the mouse map and the port scale. GUI drawing goes
 * through one computed pair of matrices: the forward one becomes the view matrix, the inverse one
 * takes back-buffer positions to GUI space. The settings structs are shared state, so a change to
 * the GUI settings takes effect at the next GUI setup, or at once while the GUI pass runs.
 */
#include "Graphics/Graphics_Views.h"

#include "Graphics/Graphics_Camera.h"
#include "Graphics/Graphics_DrawRoom.h"
#include "Graphics/Graphics_ViewFollow.h"
#include "IO/IO_ViewMouseMap.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_Device.h"
#include "Graphics_API/Graphics_Display.h"
#include "Graphics_API/Graphics_GPUState.h"
#include "Graphics_API/Graphics_Shader.h"
#include "Graphics_API/Graphics_Surface.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Graphics_TextureObject.h"
#include "Graphics_API/Graphics_Transform.h"
#include "Option/Option_Header.h"
#include "Room/Room_Main.h"

#include <algorithm>
#include <cmath>

PortScaleState PortScale;
GUISettingsState GUISettings;

namespace {

// The sign of the GUI projection's height; no camera of this build flips it.
constexpr float kGuiFlipSign = 1.0f;

// The unset marker is 2 to the power 31, which a float holds exactly, so a plain comparison is
// reliable.
bool GuiOffsetSet(float offset)
{
    return offset != GUI_OFFSET_UNSET;
}

// The view stays where it is when its object is negative or no live instance is found.
void FollowTarget(RoomView& view)
{
    if (view.object < 0) return;
    CInstance* target = View_FindTarget(view.object);
    if (target == nullptr) return;
    const ViewFollowArea area =
        View_Follow(target, view.xview, view.yview, view.wview, view.hview, float(view.hborder), float(view.vborder),
                    float(view.hspeed), float(view.vspeed));
    view.xview = area.x;
    view.yview = area.y;
}

} // namespace

void Draw_UpdateViews()
{
    RoomObject* room = g_currentRoom.room;
    if (room == nullptr) return;
    if (!room->m_viewsEnabled) {
        // Every slot is cleared, so that no mapping from an earlier frame survives once views are
        // off.
        for (int32_t i = 0; i < ROOM_VIEW_SLOTS; ++i) ViewMouseMap_Clear(i);
        return;
    }
    for (RoomView* view : room->m_views) {
        if (!view->visible) continue;
        // With the new behaviour a view's movement is left to its camera; otherwise the view
        // record itself is moved. Both happen before the mouse map below reads the positions.
        if (g_NewBehaviour) {
            if (Camera* camera = CameraManager::GetCamera(view->cameraId)) camera->Update();
        } else {
            FollowTarget(*view);
        }
    }
    // The start values lie far outside normal ports, so the first visible view replaces them. Two
    // ports spanning 0 to 1280 on a surface 1920 wide give a horizontal scale of 1.5.
    float left = 999999, top = 999999, right = -999999, bottom = -999999;
    for (int32_t i = 0; i < ROOM_VIEW_SLOTS; ++i) {
        ViewMouseMap_Clear(i);
        const RoomView& v = *room->m_views[i];
        if (!v.visible) continue;
        ViewMouseMap_Set(i, float(v.xport), float(v.yport), float(v.wport), float(v.hport), v.xview, v.yview,
                         v.wview, v.hview, v.angle, v.surfaceId, v.cameraId);
        left = std::min(left, float(v.xport));
        // The sum is made in 64 bits because port and width together could overflow an int32_t.
        right = std::max(right, float(int64_t(v.xport) + v.wport));
        top = std::min(top, float(v.yport));
        bottom = std::max(bottom, float(int64_t(v.yport) + v.hport));
    }
    PortScale.x = float(g_applicationSurface.width) / (right - left);
    PortScale.y = float(g_applicationSurface.height) / (bottom - top);
    g_applicationSurfaceView.portScaleX = PortScale.x;
    g_applicationSurfaceView.portScaleY = PortScale.y;
}

// Unlike the port scale, the size is measured from (0, 0), not from the leftmost port: a single
// port at 100 with width 640 needs 740. The result is limited to the display, and the render size
// is set only when it differs from the current one.
void Draw_SetBackbufferForRoom()
{
    const RoomObject* room = g_currentRoom.room;
    if (room == nullptr) return;
    int32_t width = room->m_width, height = room->m_height;
    if (room->m_viewsEnabled) {
        // Ports come from the file: their far edges are summed in 64 bits.
        int64_t right = 8, bottom = 8;
        for (const RoomView* v : room->m_views) {
            if (!v->visible) continue;
            right = std::max(right, int64_t(v->xport) + v->wport);
            bottom = std::max(bottom, int64_t(v->yport) + v->hport);
        }
        width = int32_t(std::min<int64_t>(right, INT32_MAX));
        height = int32_t(std::min<int64_t>(bottom, INT32_MAX));
    }
    width = std::min(width, Display_GetWidth());
    height = std::min(height, Display_GetHeight());
    int32_t currentWidth, currentHeight;
    Graphics_GetRenderSize(&currentWidth, &currentHeight);
    if (width != currentWidth || height != currentHeight) Graphics_SetRenderSize(width, height);
}

// The matrix scales GUI coordinates and moves them into a view space centred on the back buffer;
// the inverse starts from pixels counted from the top-left, hence the half width and height in it.
// Example: a back buffer 1280 wide with 960 drawn and a GUI width of 480 gives scale 2 and offset
// -480. The inverse offset is then -(640 - 480) / 2 = -80, so pixel 160 maps to GUI x 0.
GUITransform Draw_ComputeGUIMatrices()
{
    const float w = float(g_deviceState.screen.width), h = float(g_deviceState.screen.height);
    int32_t left, top, right, bottom;
    Window_GetLetterboxRect(&left, &top, &right, &bottom);
    const float drawnWidth = float(right - left), drawnHeight = float(bottom - top);
    const GUISettingsState& g = GUISettings;
    GUITransform r{};
    if (g.maximise) {
        // A maximised GUI starts from the whole back buffer and ignores the letterbox; an offset
        // that was given is added in pixels, unscaled.
        r.xOffset = -std::floor(w * 0.5f) + (GuiOffsetSet(g.xOffset) ? g.xOffset : 0.0f);
        r.yOffset = -std::floor(h * 0.5f) + (GuiOffsetSet(g.yOffset) ? g.yOffset : 0.0f);
        r.xScale = g.xScale;
        r.yScale = g.yScale;
    } else {
        r.xScale = g.width < 0 ? 1.0f : drawnWidth / float(g.width);
        r.yScale = g.height < 0 ? 1.0f : drawnHeight / float(g.height);
        r.xOffset = -std::floor(drawnWidth * 0.5f);
        r.yOffset = -std::floor(drawnHeight * 0.5f);
    }
    Matrix_BuildScaling(&r.matrix, r.xScale, r.yScale, 1.0f);
    r.matrix.m[3][0] = r.xOffset;
    r.matrix.m[3][1] = r.yOffset;
    r.matrix.m[3][2] = 1.0f;
    Matrix_BuildScaling(&r.inverse, 1.0f / r.xScale, 1.0f / r.yScale, 1.0f);
    r.inverse.m[3][0] = -(w * 0.5f + r.xOffset) / r.xScale;
    r.inverse.m[3][1] = -(h * 0.5f + r.yOffset) / r.yScale;
    r.inverse.m[3][2] = -1.0f;
    return r;
}

void Draw_ApplyGUITransform()
{
    const GUITransform r = Draw_ComputeGUIMatrices();
    const float w = float(g_deviceState.screen.width), h = float(g_deviceState.screen.height);
    Matrix_Set(MATRIX_VIEW, r.matrix);
    GUISettings.inverse = r.inverse;
    TransformState& t = g_transformState;
    // The edges of the back buffer taken back to GUI space, rounded outwards so that partly
    // covered units count as visible. With scale 2, offset -480 and width 1280 they run from -80
    // to 560.
    t.viewBounds = IntRect{static_cast<int32_t>(std::floor((-w * 0.5f - r.xOffset) / r.xScale)),
                           static_cast<int32_t>(std::floor((-h * 0.5f - r.yOffset) / r.yScale)),
                           static_cast<int32_t>(std::ceil((w * 0.5f - r.xOffset) / r.xScale)),
                           static_cast<int32_t>(std::ceil((h * 0.5f - r.yOffset) / r.yScale))};
    Graphics_MarkViewDirty();
}

void Draw_SetupGUIProjection()
{
    const int32_t w = g_deviceState.screen.width, h = g_deviceState.screen.height;
    Graphics_SetViewport(0, 0, w, h);
    Matrix4 projection;
    // The negative height turns the y axis over, so that GUI y grows downwards.
    Matrix_BuildOrtho(&projection, float(w), -(kGuiFlipSign * float(h)), 1.0f, 32000.0f);
    Matrix_Set(MATRIX_PROJECTION, projection);
    Draw_ApplyGUITransform();
}

void Draw_SetGUISize(int32_t width, int32_t height)
{
    GUISettingsState& g = GUISettings;
    g.width = width;
    g.height = height;
    // Setting a size leaves maximise mode and drops its scales and offsets, so the two modes never
    // mix.
    g.maximise = false;
    g.xOffset = g.yOffset = GUI_OFFSET_UNSET;
    g.xScale = g.yScale = 1.0f;
    if (g.guiPass) Draw_ApplyGUITransform();
}

void Draw_SetGUIMaximise(int32_t argumentCount, float xScale, float yScale, float xOffset, float yOffset)
{
    GUISettingsState& g = GUISettings;
    g.maximise = true;
    g.width = g.height = -1;
    // Values beyond the argument count are ignored and replaced by defaults, whatever the caller
    // passed in them.
    g.xScale = argumentCount > 0 ? xScale : 1.0f;
    g.yScale = argumentCount > 1 ? yScale : 1.0f;
    g.xOffset = argumentCount > 2 ? xOffset : GUI_OFFSET_UNSET;
    g.yOffset = argumentCount > 3 ? yOffset : GUI_OFFSET_UNSET;
    if (g.guiPass) Draw_ApplyGUITransform();
}

DrawArea Draw_FitApplicationSurface(int32_t surfaceWidth, int32_t surfaceHeight, float x, float y, float width,
                                    float height, bool keepAspect)
{
    DrawArea area{x, y, width, height};
    // The height check also keeps the aspect division away from zero.
    if (!keepAspect || surfaceHeight <= 0) return area;
    const float aspect = float(surfaceWidth) / float(surfaceHeight);
    // A surface of 1280 by 720 in an area of 800 by 600 becomes 450 high and moves down by 75. One
    // of 800 by 600 in 1280 by 720 takes the other branch: 960 wide, moved right by 160.
    if (height > width / aspect) {
        area.height = width / aspect;
        area.y += (height - area.height) * 0.5f;
    } else if (width / aspect > height) {
        area.width = aspect * height;
        area.x += (width - area.width) * 0.5f;
    }
    return area;
}

namespace {

// Whether a white, opaque quad over (0, 0) to (width, height) lands on a
// target of that size pixel for texel, each pixel's centre sampling next to
// its texel's centre with point filtering: the transforms take x and y
// there with no turn (within a thousandth of a pixel), z into the clip range
// and w to 1, and no shader of the script's is set.
bool QuadMapsOneToOne(float width, float height)
{
    const TransformState& t = g_transformState;
    const Matrix4& p = t.worldViewProjection;
    const float z = t.depth * p.m[2][2] + p.m[3][2];
    // Where the transforms put a point, in pixels, against where it belongs.
    auto off = [&](float x, float y, int axis, float wanted) {
        const float ndc = x * p.m[0][axis] + y * p.m[1][axis] + t.depth * p.m[2][axis] + p.m[3][axis];
        const float pixels = axis == 0 ? (ndc + 1.0f) * 0.5f * width : (1.0f - ndc) * 0.5f * height;
        return std::fabs(pixels - wanted) > 1e-3f;
    };
    // Four corners are enough: with w held at 1 by the test below, the mapping is linear between
    // them.
    for (float x : {0.0f, width})
        for (float y : {0.0f, height})
            if (off(x, y, 0, x - 0.5f) || off(x, y, 1, y - 0.5f)) return false;
    return p.m[0][3] == 0.0f && p.m[1][3] == 0.0f && p.m[2][3] == 0.0f && p.m[3][3] == 1.0f && z >= 0.0f &&
           z <= 1.0f && g_shaderState.wanted == nullptr && GPUState::GetSamplerState(0, GPU_SAMP_MAGPOINT) != 0 &&
           GPUState::GetSamplerState(0, GPU_SAMP_MINPOINT) != 0;
}

} // namespace

void Draw_ApplicationSurface(int32_t surface, float x, float y, float width, float height, bool keepAspect,
                             bool resetStates)
{
    // Vertices already queued must be drawn with the states they were queued under, before any
    // state changes.
    GraphicsFlush();
    const Surface* record = Surface_Get(surface);
    if (record == nullptr || record->textureSlot < 0) return;
    // Copied unblended: culling, depth test, lighting, fog, blending, alpha
    // and stencil tests off for the copy, then every wanted state again.
    static constexpr uint32_t kOff[] = {GPU_RS_CULLMODE,         GPU_RS_ZENABLE,         GPU_RS_LIGHTING,
                                        GPU_RS_FOGENABLE,        GPU_RS_ALPHABLENDENABLE, GPU_RS_ALPHATESTENABLE,
                                        GPU_RS_STENCILENABLE};
    uint32_t kept[std::size(kOff)];
    if (resetStates) {
        for (size_t i = 0; i < std::size(kOff); ++i) {
            kept[i] = GPUState::GetRenderState(kOff[i]);
            GPUState::SetRenderState(kOff[i], 0);
        }
        GPUState::Flush();
    }
    const DrawArea area = Draw_FitApplicationSurface(record->width, record->height, x, y, width, height, keepAspect);
    // A copy of the same size at the origin goes past the pixel pipeline: the
    // same bytes, without shading and blending every pixel.
    const float w = float(record->width), h = float(record->height);
    const TextureSlot* slot = Texture_GetSlot(record->textureSlot);
    // The copy itself is the last condition, so it is tried only when all the others hold. If it
    // fails, the quad is drawn instead.
    const bool copied = resetStates && area.x == 0.0f && area.y == 0.0f && area.width == w && area.height == h &&
                        slot && slot->texture && slot->texture->Width() == record->width &&
                        slot->texture->Height() == record->height && QuadMapsOneToOne(w, h) &&
                        g_deviceState.device->CopyTextureToTarget(slot->texture->texture) == D3D_OK;
    if (!copied)
        Surface_DrawStretched(surface, area.x, area.y, area.width, area.height, 0xFFFFFF, 1.0f);
    // The quad has to leave the batch while the states are still off; restoring them first would
    // blend or test it.
    GraphicsFlush();
    if (resetStates) {
        for (size_t i = 0; i < std::size(kOff); ++i) GPUState::SetRenderState(kOff[i], kept[i]);
        GPUState::ApplyAll();
    }
}

// Only the id is kept, so each later use looks the camera up again and copes with its absence.
void Draw_InitDefaultCamera()
{
    g_DefaultCameraId = CameraManager::Create()->GetID();
}

void Draw_SetViewAreaCamera(float x, float y, float width, float height, float angle)
{
    Camera* camera = CameraManager::GetCamera(g_DefaultCameraId);
    if (camera == nullptr) return;
    const float cx = x + width * 0.5f, cy = y + height * 0.5f;
    if (Camera_IsOrthographic(camera)) {
        camera->SetViewX(x);
        camera->SetViewY(y);
        camera->SetViewWidth(width);
        camera->SetViewHeight(height);
        camera->SetViewAngle(angle);
        camera->BuildOrtho(cx, cy);
        camera->Apply();
    } else {
        // The angle is turned from degrees to radians and negated. The eye stands one view width
        // in front of the plane z = 0, and the projection is 1 wide at distance 1, so exactly the
        // asked width is seen on that plane. At angle 0 the up vector is (0, 1, 0).
        const float a = -angle * 0.017453292f;
        const float eye[3] = {cx, cy, -width}, target[3] = {cx, cy, 0.0f}, up[3] = {std::sin(a), std::cos(a), 0.0f};
        Matrix4 view, projection;
        Matrix_BuildLookAt(&view, eye, target, up);
        Matrix_BuildPerspective(&projection, 1.0f, -height / width, 1.0f, 32000.0f);
        camera->SetViewMat(view);
        camera->SetProjMat(projection);
        camera->Apply();
        Graphics_RecordViewArea(x, y, width, height, angle);
    }
    CameraManager::SetActive(camera->GetID());
    camera->Apply();
}

// Fresh structs bring back the member defaults: a port scale of 1, a GUI size of -1, unset offsets
// and no GUI pass.
void RoomTable_ResetDrawSettings()
{
    PortScale = PortScaleState{};
    GUISettings = GUISettingsState{};
    ApplicationSurface_Reset();
}
