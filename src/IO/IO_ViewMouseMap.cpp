/*
 * Maps pointer positions from the window into the room, and room positions into a view's port. A
 * window position first loses the letterbox offset, is then scaled to the application surface and
 * made relative to the port's corner. From there it goes through the camera's inverse matrix when
 * g_transformState.version2 is set, or through the view rectangle and its angle otherwise.
 * Window_MouseToRoom chooses the view, and the query functions at the end feed it the game-side
 * mouse position. Rooms and cameras are reached through g_viewMapHooks, and each missing hook has
 * a fallback.
 */
#include "IO/IO_ViewMouseMap.h"

#include "Graphics_API/Graphics_Device.h"
#include "Graphics_API/Graphics_Transform.h"
#include "IO/IO_Mouse.h"

#include <cmath>

ViewMouseMapState ViewMouseMap;
ApplicationSurfaceView g_applicationSurfaceView;
ViewMapHooks g_viewMapHooks{};

namespace {

constexpr float kPi = 3.1415927f;

// Float to integer toward zero; values an integer cannot hold give 0.
int32_t Truncate(double value)
{
    // Written as a negated range test so that NaN, which fails every comparison, also gives 0. The
    // test is needed because casting a value that does not fit is undefined.
    if (!(value > -2147483648.0 && value < 2147483648.0))
        return 0;
    return static_cast<int32_t>(value);
}

// Float to the nearest integer, halves to even.
int32_t Nearest(float value)
{
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    return Truncate(std::nearbyint(value));
}

struct DrawnArea {
    int32_t x, y, right, bottom;
};

DrawnArea Letterbox()
{
    DrawnArea a{};
    Window_GetLetterboxRect(&a.x, &a.y, &a.right, &a.bottom);
    return a;
}

// Application-surface pixels per client pixel over the drawn width or height,
// computed in double precision and kept as a float.
float SurfaceRatio(int32_t surfaceSide, int32_t drawnSide)
{
    // A drawn side of 0, as in a client area without size, gives ratio 0 instead of a division by
    // zero.
    return drawnSide != 0 ? static_cast<float>(double(surfaceSide) / double(drawnSide)) : 0.0f;
}

// The position in the port's own coordinates (scaled to the application surface).
float PortPosition(float position, bool vertical)
{
    const ApplicationSurfaceView& surface = g_applicationSurfaceView;
    const DeviceState& device = g_deviceState;
    DrawnArea area = Letterbox();
    // The bars on both sides are equally wide, hence twice the offset: a client width of 1920 with
    // an offset of 240 leaves 1440 drawn pixels.
    float ratio = vertical ? SurfaceRatio(surface.height, device.client.height - 2 * area.y)
                           : SurfaceRatio(surface.width, device.client.width - 2 * area.x);
    float scale = vertical ? surface.portScaleY : surface.portScaleX;
    // Cut to a whole number before use: surface 640 over 1280 drawn pixels is 0.5, so with port
    // scale 1 position 301 gives 150.
    return float(Truncate(ratio / scale * position));
}

bool IsScreenView(int32_t index, const ViewMapRoom& room)
{
    const ViewMouseMapEntry& e = ViewMouseMap.entries[index];
    // The test against 8 must stay before viewVisible, which has eight elements while the map has
    // 32. Entries 8 to 31 therefore do not count as screen views.
    return e.active && index < 8 && room.viewVisible[index] && e.surfaceId == -1;
}

} // namespace

void Window_GetLetterboxRect(int32_t* xOffset, int32_t* yOffset, int32_t* right, int32_t* bottom)
{
    const DeviceState& device = g_deviceState;
    const ApplicationSurfaceView& surface = g_applicationSurfaceView;
    int32_t w = device.screen.width, h = device.screen.height;
    *xOffset = 0;
    *yOffset = 0;
    *right = w;
    *bottom = h;
    // Without aspect keeping, or without a surface in use, the whole screen set above is the drawn
    // area. The size tests also protect the divisions below.
    if (!device.keepAspect || !surface.inUse || surface.width <= 0 || surface.height <= 0)
        return;
    float aspect = float(surface.width) / float(surface.height);
    // The screen is taller than the surface's shape, so the bars go above and below. Screen
    // 1000x1000 with surface 1600x900 draws 562.5 high, giving a top of 218 and a bottom of 780.
    if (float(h) > float(w) / aspect) {
        float drawnHeight = (float(surface.height) / float(surface.width)) * float(w);
        *yOffset = Truncate((float(h) - drawnHeight) * 0.5f);
        *bottom = Truncate(float(*yOffset) + drawnHeight);
    } else {
        // Bars left and right: screen 1920x1080 with surface 640x480 draws 1440 wide, from 240 to
        // 1680.
        float drawnWidth = float(h) * aspect;
        *xOffset = Truncate((float(w) - drawnWidth) * 0.5f);
        *right = Truncate(float(*xOffset) + drawnWidth);
    }
}

void ViewMouseMap_Set(int32_t index, float portX, float portY, float portWidth, float portHeight, float viewX,
                      float viewY, float viewWidth, float viewHeight, float angle, int32_t surfaceId, int32_t cameraId)
{
    if (index < 0 || index >= VIEW_MAP_ENTRIES)
        return;
    ViewMouseMapEntry& e = ViewMouseMap.entries[index];
    // The old flag has to be read before the entry is overwritten; setting an active entry again
    // must not raise the count twice.
    if (!e.active)
        ++ViewMouseMap.activeCount;
    // Values go in by the struct's declaration order, view before port, which is the reverse of
    // the parameter order.
    e = ViewMouseMapEntry{true,  viewX, viewY, viewWidth, viewHeight, portX, portY, portWidth, portHeight,
                          angle, surfaceId, cameraId};
}

void ViewMouseMap_Clear(int32_t index)
{
    if (index < 0 || index >= VIEW_MAP_ENTRIES)
        return;
    ViewMouseMapEntry& e = ViewMouseMap.entries[index];
    if (e.active)
        --ViewMouseMap.activeCount;
    // The old geometry stays in the entry; the mapping functions test active before they use it.
    e.active = false;
}

void ViewMouseMap_Reset()
{
    for (ViewMouseMapEntry& e : ViewMouseMap.entries)
        e.active = false;
    ViewMouseMap.activeCount = 0;
}

void ViewMouseMap_WindowToRoom(int32_t index, float x, float y, int32_t* roomX, int32_t* roomY)
{
    if (index < 0 || index >= VIEW_MAP_ENTRIES)
        return;
    const ViewMouseMapEntry& e = ViewMouseMap.entries[index];
    // A zero port side would divide by zero below. Returning here leaves the outputs alone, so
    // callers fill them beforehand.
    if (!e.active || e.portWidth == 0.0f || e.portHeight == 0.0f)
        return;
    float px = PortPosition(x, false) - float(Truncate(e.portX));
    float py = PortPosition(y, true) - float(Truncate(e.portY));

    if (g_transformState.version2) {
        Matrix4 viewProjection, inverse;
        // Without a camera the position inside the port is the answer.
        if (!g_viewMapHooks.camera || !g_viewMapHooks.camera(e.cameraId, &viewProjection, &inverse)) {
            *roomX = Truncate(px);
            *roomY = Truncate(py);
            return;
        }
        // From port position to the range -1 to 1: 160 in a port 640 wide gives -0.5.
        float nx = (px / e.portWidth) * 2.0f - 1.0f, ny = (py / e.portHeight) * 2.0f - 1.0f;
        // Row-vector layout with the translation in row 3; depth counts as 0 and there is no
        // division by w.
        const float(*m)[4] = inverse.m;
        *roomX = Truncate(nx * m[0][0] + ny * m[1][0] + m[3][0]);
        *roomY = Truncate(nx * m[0][1] + ny * m[1][1] + m[3][1]);
        return;
    }

    // Scaled from port size to view size: 100 in a port 320 wide showing a view 640 wide gives
    // 200.
    float dx = px * e.viewWidth / e.portWidth, dy = py * e.viewHeight / e.portHeight;
    if (std::fabs(e.angle) < 0.01f) {
        *roomX = Nearest(e.viewX + dx);
        *roomY = Nearest(e.viewY + dy);
        return;
    }
    // The negative angle undoes the turn that ViewMouseMap_RoomToPort makes with the positive one;
    // both signs must change together.
    float a = -e.angle * kPi / 180.0f;
    // The turn is about the view's centre. With angle 90 and a 100x100 view at (0, 0), the
    // unrotated point (100, 50) becomes (50, 100).
    float ddx = dx - e.viewWidth / 2.0f, ddy = dy - e.viewHeight / 2.0f;
    *roomX = Nearest(e.viewX + e.viewWidth / 2.0f + ddx * std::cos(a) + ddy * std::sin(a));
    *roomY = Nearest(e.viewY + e.viewHeight / 2.0f - ddx * std::sin(a) + ddy * std::cos(a));
}

void ViewMouseMap_RoomToPort(int32_t index, float roomX, float roomY, int32_t* portX, int32_t* portY)
{
    *portX = Nearest(roomX);
    *portY = Nearest(roomY);
    // From here on each early return leaves the rounded room position as the result.
    if (index < 0 || index >= VIEW_MAP_ENTRIES)
        return;
    const ViewMouseMapEntry& e = ViewMouseMap.entries[index];
    if (!e.active || e.viewWidth == 0.0f || e.viewHeight == 0.0f)
        return;

    if (g_transformState.version2) {
        Matrix4 viewProjection, inverse;
        if (!g_viewMapHooks.camera || !g_viewMapHooks.camera(e.cameraId, &viewProjection, &inverse))
            return;
        const float(*v)[4] = viewProjection.m;
        // The forward matrix may be a perspective one, so its w is computed and divided out before
        // -1 to 1 is stretched over the port.
        float w = roomX * v[0][3] + roomY * v[1][3] + v[3][3];
        float cx = (roomX * v[0][0] + roomY * v[1][0] + v[3][0]) / w;
        float cy = (roomX * v[0][1] + roomY * v[1][1] + v[3][1]) / w;
        *portX = Truncate((cx * 0.5f + 0.5f) * e.portWidth + e.portX);
        *portY = Truncate((cy * 0.5f + 0.5f) * e.portHeight + e.portY);
        return;
    }

    // The inverse scaling of ViewMouseMap_WindowToRoom. The result is in port coordinates, with
    // neither surface scale nor letterbox offset applied.
    float dx = (roomX - e.viewX) * e.portWidth / e.viewWidth, dy = (roomY - e.viewY) * e.portHeight / e.viewHeight;
    if (std::fabs(e.angle) < 0.01f) {
        *portX = Nearest(e.portX + dx);
        *portY = Nearest(e.portY + dy);
        return;
    }
    float a = e.angle * kPi / 180.0f;
    float ddx = dx - e.portWidth / 2.0f, ddy = dy - e.portHeight / 2.0f;
    *portX = Nearest(e.portX + e.portWidth / 2.0f + ddx * std::cos(a) + ddy * std::sin(a));
    *portY = Nearest(e.portY + e.portHeight / 2.0f - ddx * std::sin(a) + ddy * std::cos(a));
}

void Window_MouseToRoom(int32_t windowX, int32_t windowY, int32_t* roomX, int32_t* roomY)
{
    const DeviceState& device = g_deviceState;
    DrawnArea area = Letterbox();
    // Negative when the pointer is over the left or top bar.
    float mx = float(windowX - area.x), my = float(windowY - area.y);
    ViewMapRoom room{};
    bool hasRoom = g_viewMapHooks.currentRoom && g_viewMapHooks.currentRoom(&room);
    int32_t qualifying = 0;
    // Without a room the loop does not run, so room's zeroed fields are not consulted.
    for (int32_t i = 0; hasRoom && i < VIEW_MAP_ENTRIES; ++i)
        qualifying += IsScreenView(i, room) ? 1 : 0;

    // With no screen view the whole room is stretched over the drawn area: room width 1000 over
    // 500 pixels turns 100 into 200. Without a room the scale stays 1.
    if (qualifying == 0) {
        float scaleX = 1.0f, scaleY = 1.0f;
        if (hasRoom) {
            int32_t drawnWidth = device.client.width - 2 * area.x, drawnHeight = device.client.height - 2 * area.y;
            scaleX = drawnWidth != 0 ? float(room.width) / float(drawnWidth) : 0.0f;
            scaleY = drawnHeight != 0 ? float(room.height) / float(drawnHeight) : 0.0f;
        }
        *roomX = Truncate(mx * scaleX);
        *roomY = Truncate(my * scaleY);
        return;
    }

    // The highest-numbered view under the pointer wins; with none hit, the
    // lowest-numbered view's mapping stands.
    *roomX = Truncate(mx);
    *roomY = Truncate(my);
    for (int32_t i = VIEW_MAP_ENTRIES - 1; i >= 0; --i) {
        if (!IsScreenView(i, room))
            continue;
        const ViewMouseMapEntry& e = ViewMouseMap.entries[i];
        ViewMouseMap_WindowToRoom(i, mx, my, roomX, roomY);
        bool hit;
        // With cameras the hit is tested in port coordinates, otherwise with the mapped position
        // in the view rectangle. Left and top edges belong to the rectangle, right and bottom do
        // not, so adjoining views do not both claim a point.
        if (g_transformState.version2) {
            float p = PortPosition(mx, false), q = PortPosition(my, true);
            hit = e.portX <= p && p < e.portX + e.portWidth && e.portY <= q && q < e.portY + e.portHeight;
        } else {
            float x = float(*roomX), y = float(*roomY);
            hit = e.viewX <= x && x < e.viewX + e.viewWidth && e.viewY <= y && y < e.viewY + e.viewHeight;
        }
        if (hit)
            return;
    }
}

// Device 0's pointer through one view. An entry that maps nothing leaves the
// drawn area's horizontal offset in both outputs.
static void ViewMouse(int32_t view, int32_t* x, int32_t* y)
{
    DrawnArea area = Letterbox();
    int32_t windowX = 0, windowY = 0;
    Input_GetDeviceWindowMouse(0, &windowX, &windowY);
    *x = area.x;
    *y = area.x;
    ViewMouseMap_WindowToRoom(view, float(windowX - area.x), float(windowY - area.y), x, y);
}

int32_t Window_GetViewMouseX(int32_t view)
{
    // Left unset on purpose-free grounds: ViewMouse writes both before anything reads them.
    int32_t x, y;
    ViewMouse(view, &x, &y);
    return x;
}

int32_t Window_GetViewMouseY(int32_t view)
{
    int32_t x, y;
    ViewMouse(view, &x, &y);
    return y;
}

void Input_GetDeviceMouseRoom(int32_t device, int32_t* x, int32_t* y)
{
    *x = 0;
    *y = 0;
    if (device < 0 || device > 9)
        return;
    int32_t windowX = 0, windowY = 0;
    Input_GetDeviceWindowMouse(device, &windowX, &windowY);
    ViewMapRoom room{};
    // Without a room there is nothing to map to, so the window position is returned as it is,
    // letterbox offset included.
    if (!g_viewMapHooks.currentRoom || !g_viewMapHooks.currentRoom(&room)) {
        *x = windowX;
        *y = windowY;
        return;
    }
    Window_MouseToRoom(windowX, windowY, x, y);
}

// Both coordinates are computed for each call and one is dropped, as a rotated view needs x and y
// together.
int32_t Input_GetMouseRoomX(int32_t device)
{
    int32_t x = 0, y = 0;
    Input_GetDeviceMouseRoom(device, &x, &y);
    return x;
}

int32_t Input_GetMouseRoomY(int32_t device)
{
    int32_t x = 0, y = 0;
    Input_GetDeviceMouseRoom(device, &x, &y);
    return y;
}
