/*
 * Draws one frame of the current room. DrawRoom is the way in: it settles the application surface,
 * draws the room into it (or straight to the back buffer) through DrawTheRoom, once per visible
 * view or once for the whole room, then copies the surface out and finishes with the GUI events
 * and the cursor. DrawTheRoom orders backgrounds, tiles, instances and particle systems by depth,
 * or hands a layered room to Draw_RoomLayers. The passes share g_transformState and PortScale, so
 * steps that change them for their own use save and restore them. The ApplicationSurface switches
 * only record wishes, which the next frame takes up before it draws anything.
 */
#include "Graphics/Graphics_DrawRoom.h"

#include "Background/Background_Main.h"
#include "Base/Error.h"
#include "Graphics/Graphics_Camera.h"
#include "Graphics/Graphics_DrawLayers.h"
#include "IO/IO_ViewMouseMap.h"
#include "Graphics/Graphics_Views.h"
#include "IO/IO_Window.h"
#include "Graphics_API/Graphics_BackgroundMask.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_Device.h"
#include "Graphics_API/Graphics_Surface.h"
#include "IO/IO_WindowInput.h"
#include "Object/Object_Main.h"
#include "Option/Option_Header.h"
#include "Option/Option_RunnerState.h"
#include "Particle/Particle_Main.h"
#include "Room/Room_Layers.h"
#include "Room/Room_Main.h"
#include "Run/Run_Dispatch.h"
#include "Run/Run_Hooks.h"
#include "Skeleton/Skeleton_Resource.h"
#include "Sprite/Sprite_Main.h"
#include "Support/Support_ChunkRegistry.h"
#include "Code/Code_BuiltinServices.h"

#include <algorithm>
#include <cmath>

// Holds the switches' wishes and whether the surface is in use this frame; the surface's id and
// current size live in g_applicationSurface.
ApplicationSurfaceRecord ApplicationSurface;

namespace {

constexpr uint32_t kClearColour = 1, kClearDepth = 2, kClearStencil = 4;

Size32 BackBuffer()
{
    return g_deviceState.screen;
}

IntRect WholeBackBuffer()
{
    const Size32 b = BackBuffer();
    return IntRect{0, 0, b.width, b.height};
}

// Sets the rectangle that DrawTile culls against, so it has to be called before a walk that draws
// tiles.
void SetVisibleRect(IntRect rect)
{
    g_transformState.viewBounds = rect;
    Graphics_MarkViewDirty();
}

// The view area in the form of the runtime: through the default camera in the
// layer runtime, else the plain 2-D view area.
void SetViewArea(float x, float y, float width, float height, float angle)
{
    if (g_NewBehaviour) Draw_SetViewAreaCamera(x, y, width, height, angle);
    else Graphics_SetViewArea(x, y, width, height, angle);
}

// The OR fills the top byte so that the clear is opaque: 0x00102030 becomes 0xFF102030. Depth and
// stencil are cleared along with the colour.
void ClearWithWindowColour()
{
    Device_Clear(Window_GetColour() | 0xFF000000u, 1.0f, 0, kClearColour | kClearDepth | kClearStencil);
}

// Asked when an instance's turn comes, not once for the whole list, so an instance hidden or
// deactivated by an earlier event of the same pass is left out.
bool IsDrawn(const CInstance* instance)
{
    return !instance->m_markedForDeletion && !instance->m_deactivated && instance->visible;
}

// The live room's active list runs from the lowest depth to the highest, an
// instance after older ones of its depth; drawing walks it backwards, so the
// highest depth comes first and the newest instance of a depth before older ones.
CInstance* FirstDrawn(const RoomObject* room)
{
    return room->m_active.tail;
}

// Called twice per room drawing over the same slots: with false before the depth walk, for slots
// behind everything, and with true after it, for slots in front. Slots are drawn in array order,
// so a later one covers an earlier one.
void DrawBackgroundSlots(const RoomObject* room, IntRect rect, bool foreground)
{
    for (const RoomBackground* slot : room->m_backgrounds) {
        if (!slot->visible || (slot->foreground != 0) != foreground) continue;
        Background* background = Background_Get(slot->index);
        if (background == nullptr) continue;
        // DrawTiled is given the area as a corner and a size, hence the subtractions.
        background->DrawTiled(slot->x, slot->y, slot->xscale, slot->yscale, slot->tileHorizontal != 0,
                              slot->tileVertical != 0, float(rect.left), float(rect.top), float(rect.right - rect.left),
                              float(rect.bottom - rect.top), slot->blend, slot->alpha);
    }
}

void DrawTile(const RoomTile& tile)
{
    Background* background = Background_Get(tile.background);
    if (background == nullptr) return;
    // A negative scale puts the far corner left of or above the tile's position, so the tests
    // below take the lesser and greater of the two. A 32 wide tile at x 100 with xscale -1 spans
    // 68 to 100. A tile that just touches the edge of the view is still drawn.
    const float x2 = tile.x + float(tile.width) * tile.xscale, y2 = tile.y + float(tile.height) * tile.yscale;
    const IntRect& r = g_transformState.viewBounds;
    if (std::max(tile.x, x2) < float(r.left) || std::min(tile.x, x2) > float(r.right)) return;
    if (std::max(tile.y, y2) < float(r.top) || std::min(tile.y, y2) > float(r.bottom)) return;
    background->DrawPart(float(tile.left), float(tile.top), float(tile.width), float(tile.height), tile.x, tile.y,
                         tile.xscale, tile.yscale, tile.blend, tile.alpha);
}

// Caps the depth below the 12000 used for the background slots, so something at depth 15000 is set
// at 11000 and stays in front of them. Only the depth handed to the graphics state is capped; the
// walks still sort by the real value.
void SetWalkDepth(float depth)
{
    Graphics_SetDepth(std::min(depth, 11000.0f));
}

// Whether some object has the event, itself or through a parent: a pass that
// no object has skips the walk over every instance of the room (while none of
// its events runs, none can give an object the event on the way).
bool AnyObjectHasEvent(int32_t type, int32_t number)
{
    for (int32_t i = 0, count = Object_Count(); i < count; ++i)
        if (const ObjectRecord* object = Object_Get(i); object != nullptr && Object_HasEvent(object, type, number))
            return true;
    return false;
}

// The event pass over the room's depth list; the clear (when asked) comes
// just before the first event performed.
bool PerformForInstances(int32_t type, int32_t number, bool clear)
{
    bool cleared = false;
    if (g_currentRoom.room == nullptr || !AnyObjectHasEvent(type, number)) return false;
    // The layer walk keeps the same promise about the clear, so the caller can't tell the two
    // apart.
    if (Layer_RoomHasLayers(g_currentRoom.room)) return Draw_LayerInstancesEvent(type, number, clear);
    for (CInstance* i = FirstDrawn(g_currentRoom.room); i != nullptr;) {
        // Read before the event runs, because the event is free to change the list around its own
        // instance.
        CInstance* next = i->m_previous;
        if (IsDrawn(i) && i->m_object != nullptr && Object_HasEvent(i->m_object, type, number)) {
            if (clear && !cleared) {
                ClearWithWindowColour();
                cleared = true;
            }
            Event_Perform(i, i, type, number);
        }
        i = next;
    }
    // False also when no drawn instance had the event; DrawRoom then still owes the clear.
    return cleared;
}

void DrawCursor()
{
    CSprite* sprite = Sprite_ByIndex(g_RunGlobals.cursorSprite);
    if (sprite == nullptr) return;
    const Size32 b = BackBuffer();
    Matrix4 view;
    // Moves the middle of the back buffer to the view's origin, so the mouse position can be used
    // as it is: with 1280 by 720 the shift is (-640, -360), and a cursor at (640, 360) lands in
    // the centre.
    Matrix_BuildTranslation(&view, -float(b.width) * 0.5f, -float(b.height) * 0.5f, 16000.0f);
    Matrix_Set(MATRIX_VIEW, view);
    TransformState& t = g_transformState;
    // The flag is raised for this one draw only and then put back as it was found.
    const bool scriptCamera = t.scriptCamera;
    t.scriptCamera = true;
    SpriteDraw(sprite, g_RunGlobals.stepCount, float(g_windowInput.mouseX), float(g_windowInput.mouseY), 1, 1, 0,
               0xFFFFFF, 1);
    t.scriptCamera = scriptCamera;
}

// Step 2 of the frame: the application surface made, resized or freed.
void KeepApplicationSurface()
{
    ApplicationSurfaceRecord& s = ApplicationSurface;
    ApplicationSurfaceState& a = g_applicationSurface;
    if (s.enabled) {
        // First frame after the surface was switched back on: inUse still tells of the frame
        // before. While it was off the size followed the back buffer, so the size kept by
        // ApplicationSurface_Enable has to be restored before the surface is created.
        if (!s.inUse && s.keptWidth > 0 && s.keptHeight > 0) {
            a.width = s.keptWidth;
            a.height = s.keptHeight;
        }
        if (!Surface_Exists(a.id)) {
            if (a.width <= 0 || a.height <= 0) {
                a.width = BackBuffer().width;
                a.height = BackBuffer().height;
            }
            // Held in locals so that the size recorded afterwards is the one asked for, whatever
            // Surface_Create leaves in the record.
            const int32_t width = a.width, height = a.height;
            a.id = Surface_Create(width, height, -1);
            a.width = width;
            a.height = height;
            g_transformState.renderWidth = width;
            g_transformState.renderHeight = height;
        }
        // Comes after the creation because a resize needs a surface to work on. A request made
        // while the surface is off stays pending until it is on again.
        if (s.resizePending) {
            s.resizePending = false;
            Surface_Resize(a.id, s.requestedWidth, s.requestedHeight);
            a.width = s.requestedWidth;
            a.height = s.requestedHeight;
        }
    } else {
        // With the surface off its size follows the back buffer, so the viewport DrawRoom takes
        // from it for a room without views covers the whole back buffer.
        a.width = BackBuffer().width;
        a.height = BackBuffer().height;
        if (Surface_Exists(a.id)) Surface_Free(a.id, true);
        a.id = APPLICATION_SURFACE_NONE;
    }
    // Tests the surface itself and not just the switch: if the creation failed, the frame is drawn
    // straight to the back buffer.
    s.inUse = s.enabled && Surface_Exists(a.id);
    g_applicationSurfaceView.width = a.width;
    g_applicationSurfaceView.height = a.height;
    g_applicationSurfaceView.inUse = s.inUse;
}

// Draws the room through one view, onto the view's own surface if it has one, else onto its port
// on the current target. The port scale is restored afterwards, so each view starts from the same
// one.
void DrawView(RoomView& view)
{
    const PortScaleState scale = PortScale;
    const bool toSurface = Surface_Exists(view.surfaceId);
    if (toSurface) {
        // Sends off what is still batched while the old target is set; otherwise it would end up
        // on the view's surface.
        GraphicsFlush();
        Surface_SetTarget(0, view.surfaceId);
        Graphics_SetViewport(0, 0, Surface_GetWidth(view.surfaceId), Surface_GetHeight(view.surfaceId));
    } else {
        // Ports are scaled and cut to whole pixels: a width of 333 at scale 1.5 gives 499.
        Graphics_SetViewport(static_cast<int32_t>(double(view.xport) * scale.x),
                             static_cast<int32_t>(double(view.yport) * scale.y),
                             static_cast<int32_t>(double(view.wport) * scale.x),
                             static_cast<int32_t>(double(view.hport) * scale.y));
    }
    if (g_NewBehaviour) {
        CameraManager::SetActive(view.cameraId);
        if (Camera* camera = CameraManager::GetActive()) {
            // The script runs before the camera is applied, so what it changes on the camera
            // counts for this very drawing.
            camera->BeginScript();
            camera->Apply();
        }
    } else {
        Graphics_SetViewArea(view.xview, view.yview, view.wview, view.hview, view.angle);
    }
    DrawTheRoom(g_transformState.viewBounds);
    if (toSurface) Surface_ResetTarget();
    PortScale = scale;
    if (g_NewBehaviour) {
        // Asks again for the active camera instead of keeping the pointer from above, since
        // scripts have run in between.
        if (Camera* camera = CameraManager::GetActive()) camera->EndScript();
        CameraManager::SetActive(-1);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// The application surface's switches.

void ApplicationSurface_Reset()
{
    // The surface's id is left alone; only the wishes and the size go back to their starting
    // values.
    ApplicationSurface = ApplicationSurfaceRecord{};
    g_applicationSurface.width = g_GameHeader.windowWidth;
    g_applicationSurface.height = g_GameHeader.windowHeight;
}

void ApplicationSurface_Enable(bool on)
{
    ApplicationSurfaceRecord& s = ApplicationSurface;
    // Keeps the size only while the surface is on. Switching it off twice therefore doesn't
    // overwrite the kept size with the back buffer's, which g_applicationSurface holds by then.
    if (s.enabled) {
        s.keptWidth = g_applicationSurface.width;
        s.keptHeight = g_applicationSurface.height;
    }
    s.enabled = on;
}

// With this off the room is still drawn into the surface, but DrawRoom doesn't copy it to the back
// buffer.
void ApplicationSurface_DrawEnable(bool on)
{
    ApplicationSurface.drawEnabled = on;
}

bool ApplicationSurface_IsEnabled()
{
    return ApplicationSurface.enabled;
}

// Takes effect at the next frame; of several requests made before it, the last one wins.
void ApplicationSurface_RequestResize(int32_t width, int32_t height)
{
    ApplicationSurface.requestedWidth = width;
    ApplicationSurface.requestedHeight = height;
    ApplicationSurface.resizePending = true;
}

// ---------------------------------------------------------------------------
// The frame.

void DrawRoom()
{
    RoomObject* room = g_currentRoom.room;
    if (room == nullptr) return;
    ProfilePhase profile(PHASE_DRAW_ROOM);
    TransformState& t = g_transformState;
    KeepApplicationSurface();
    const ApplicationSurfaceRecord& s = ApplicationSurface;
    const bool mode3D = t.mode3D;
    if (g_NewBehaviour) Graphics_Set3DMode(false);
    const Size32 back = BackBuffer();
    Graphics_SetViewport(0, 0, back.width, back.height);
    SetViewArea(0, 0, float(back.width), float(back.height), 0);
    PortScale = PortScaleState{};
    // Only with the surface in use: the room then goes elsewhere, and the back buffer can be
    // cleared even after the room is drawn. Without the surface, the late clear would wipe out the
    // room.
    const bool clearFirst = room->m_clearDisplayBuffer && s.inUse;
    const bool cleared = Draw_InstancesEventWithClear(WholeBackBuffer(), 8, 76, clearFirst);
    // Event 76 clears just before its first performer. If there was none, the clear waits until
    // just before event 77.
    const bool clearOwed = clearFirst && !cleared;
    if (g_NewBehaviour) Graphics_Set3DMode(mode3D);
    if (s.inUse) Surface_SetTarget(0, g_applicationSurface.id);
    Draw_UpdateViews();
    // DepthWalk merges the tiles in array order, so they have to be sorted before any view is
    // drawn.
    if (!Layer_RoomHasLayers(room)) room->SortTiles();

    if (room->m_viewsEnabled) {
        if (room->m_clearViewBackground) ClearWithWindowColour();
        for (int32_t v = 0; v < ROOM_VIEW_SLOTS; ++v) {
            // Set before the view is drawn, so that events run during it find the right view
            // number.
            g_RunGlobals.currentView = v;
            if (room->m_views[v]->visible) DrawView(*room->m_views[v]);
        }
        GraphicsFlush();
    } else {
        g_RunGlobals.currentView = 0;
        GraphicsFlush();
        Graphics_SetViewport(0, 0, g_applicationSurface.width, g_applicationSurface.height);
        // The view area is the whole room and the viewport the whole target, so a 640 by 480 room
        // on a 1280 by 960 surface is drawn at twice its size.
        SetViewArea(0, 0, float(room->m_width), float(room->m_height), 0);
        DrawTheRoom(t.viewBounds);
    }
    if (s.inUse) Surface_ResetTarget();

    // Read after the room was drawn, so a mode set by the room's own events outlasts the flat
    // passes below.
    const bool postMode3D = t.mode3D;
    Graphics_Set3DMode(false);
    Graphics_SetViewport(0, 0, back.width, back.height);
    Graphics_SetViewArea(0, 0, float(back.width), float(back.height), 0);
    // Event 77 runs with the default port scale; the one left by the room is put back before the
    // surface is copied.
    const PortScaleState scale = PortScale;
    PortScale = PortScaleState{};
    if (clearOwed) ClearWithWindowColour();
    Draw_InstancesEvent(WholeBackBuffer(), 8, 77);
    // A target set by an event and never reset would take the drawing meant for the back buffer,
    // so the frame ends here, without the surface copy, the GUI events and the cursor.
    if (Surface_SavedTargetCount() != 0) {
        Error_Report("Unbalanced surface stack. You MUST use surface_reset_target() for each set.", false);
        return;
    }
    PortScale = scale;
    if (s.inUse && s.drawEnabled)
        Draw_ApplicationSurface(g_applicationSurface.id, 0, 0, float(back.width), float(back.height),
                                g_deviceState.keepAspect, true);

    const bool perspective = t.perspective;
    Graphics_Set3DMode(false);
    Graphics_SetDepth(0);
    // Raised around the three GUI events only; the surface code reads it through the GuiPassActive
    // hook.
    GUISettings.guiPass = true;
    Draw_SetupGUIProjection();
    // A copy, so all three events get the same rectangle even if one of them changes the view
    // bounds.
    const IntRect gui = t.viewBounds;
    Draw_InstancesEvent(gui, 8, 74);
    Draw_InstancesEvent(gui, 8, 64);
    Draw_InstancesEvent(gui, 8, 75);
    GUISettings.guiPass = false;
    DrawCursor();
    Graphics_Set3DMode(postMode3D);
    // Restored after the 3D mode, so that the call above can't override it.
    t.perspective = perspective;
    g_RunGlobals.currentView = 0;
}

// Needs a current room, which DrawRoom has checked. A room without layers gets the cheapest walk
// that covers its contents: the full merge if it has tiles or no instances, the merge without
// tiles if there are particles to draw, else the plain instance walk.
void DrawTheRoom(IntRect rect)
{
    const RoomObject* room = g_currentRoom.room;
    ProfilePhase profile(PHASE_DRAW_THE_ROOM);
    SetVisibleRect(rect);
    uint32_t flags = 0;
    if (g_transformState.mode3D || g_NewBehaviour) flags |= kClearDepth;
    if (room->m_drawBackgroundColour) flags |= kClearColour;
    // Any clear takes depth and stencil with it: a flag value of 1 becomes 7, and 2 becomes 6,
    // which leaves the colour alone. With no flag set, what is already on the target stays.
    if (flags != 0) Device_Clear(room->m_colour | 0xFF000000u, 1.0f, 0, flags | kClearDepth | kClearStencil);
    // Has to come before event 72, whose marks decide what the background slots below may leave
    // out.
    BackgroundMask_Forget();
    Draw_InstancesEvent(rect, 8, 72);
    if (Layer_RoomHasLayers(room)) {
        Draw_RoomLayers(rect);
    } else {
        Graphics_SetDepth(12000);
        // What the draw-begin event marked as certainly hidden gets no background.
        BackgroundMask_Begin();
        DrawBackgroundSlots(room, rect, false);
        BackgroundMask_End();
        // With neither tiles nor instances the first walk draws the particle systems alone.
        if (room->m_tileCount > 0 || room->m_active.head == nullptr) Draw_TilesInstancesAndParticles(rect);
        else if (ParticleSystem_MaxDrawDepth() > PARTICLE_NO_DEPTH) Draw_InstancesAndParticles(rect);
        else Draw_InstancesByDepth(rect);
        // In front of the walk's usual depths, as the foreground slots are drawn over it; event 73
        // then goes further forward still.
        Graphics_SetDepth(-12000);
        DrawBackgroundSlots(room, rect, true);
    }
    Graphics_SetDepth(-13000);
    Draw_InstancesEvent(rect, 8, 73);
}

void Draw_InstancesEvent(IntRect rect, int32_t type, int32_t number)
{
    SetVisibleRect(rect);
    PerformForInstances(type, number, false);
}

bool Draw_InstancesEventWithClear(IntRect rect, int32_t type, int32_t number, bool clear)
{
    SetVisibleRect(rect);
    return PerformForInstances(type, number, clear);
}

namespace {

// Tiles (when asked), instances and particle systems merged by depth, highest
// first: at equal depths an instance goes before a particle system and both
// before a tile. Particle depths at or below -1e8 are not drawn.
void DepthWalk(bool withTiles, bool alwaysSetDepth)
{
    const RoomObject* room = g_currentRoom.room;
    const bool setDepth = alwaysSetDepth || g_transformState.mode3D;
    // Zero without tiles, so the tile branch below is never taken.
    const int32_t tileCount = withTiles ? room->m_tileCount : 0;
    const auto nextInstance = [](CInstance* i) {
        while (i != nullptr && !IsDrawn(i)) i = i->m_previous;
        return i;
    };
    const auto nextTile = [room, tileCount](int32_t t) {
        while (t < tileCount && !room->m_tiles[t].visible) ++t;
        return t;
    };
    CInstance* instance = nextInstance(FirstDrawn(room));
    int32_t tile = nextTile(0);
    float particles = ParticleSystem_MaxDrawDepth();
    for (;;) {
        const bool tileLeft = tile < tileCount, particlesLeft = particles > -1e8f;
        if (instance == nullptr && !tileLeft && !particlesLeft) break;
        // Strict against instances but not against tiles, which gives the order at equal depths.
        // With all three at 100, the particles fail the first test and the instance is drawn; then
        // 100 >= 100 lets the particles go before the tile.
        if (particlesLeft && (instance == nullptr || particles > instance->depth) &&
            (!tileLeft || particles >= room->m_tiles[tile].depth)) {
            if (setDepth) SetWalkDepth(particles);
            ParticleSystem_DrawAtDepth(particles);
            particles = ParticleSystem_NextDrawDepthBelow(particles);
        } else if (instance != nullptr && (!tileLeft || room->m_tiles[tile].depth <= instance->depth)) {
            // The neighbour is read before drawing, but whether it is drawn is tested afterwards,
            // so a draw event can still hide the instance that follows.
            CInstance* next = instance->m_previous;
            if (setDepth) SetWalkDepth(instance->depth);
            Draw_Instance(instance);
            instance = nextInstance(next);
        } else {
            if (setDepth) SetWalkDepth(room->m_tiles[tile].depth);
            DrawTile(room->m_tiles[tile]);
            tile = nextTile(tile + 1);
        }
    }
    GraphicsFlush();
}

} // namespace

void Draw_TilesInstancesAndParticles(IntRect)
{
    DepthWalk(true, true);
}

void Draw_InstancesAndParticles(IntRect)
{
    DepthWalk(false, false);
}

// The same order as DepthWalk without the merge. Depth is set only in 3D mode; in a flat room the
// drawing order alone decides what covers what.
void Draw_InstancesByDepth(IntRect)
{
    const bool setDepth = g_transformState.mode3D;
    for (CInstance* i = FirstDrawn(g_currentRoom.room); i != nullptr;) {
        CInstance* next = i->m_previous;
        if (IsDrawn(i)) {
            if (setDepth) SetWalkDepth(i->depth);
            Draw_Instance(i);
        }
        i = next;
    }
    GraphicsFlush();
}

void Draw_Instance(CInstance* instance)
{
    // An object with this event, its own or inherited, draws itself entirely; the sprite below is
    // only the default for the others.
    if (instance->m_object != nullptr && Object_HasEvent(instance->m_object, 8, 0)) {
        Event_Perform(instance, instance, 8, 0);
        return;
    }
    CSprite* sprite = Sprite_ByIndex(instance->sprite_index);
    if (sprite == nullptr) return;
    // Set only while the default sprite is drawn, and null again afterwards; the event branch
    // above never sets it.
    Draw_CurrentInstance = instance;
    if (instance->image_xscale == 1.0f && instance->image_yscale == 1.0f && instance->image_angle == 0.0f &&
        instance->image_blend == 0xFFFFFF && instance->image_alpha == 1.0f)
        SpriteDrawSimple(sprite, static_cast<int32_t>(std::floor(instance->image_index)), instance->x, instance->y);
    else
        SpriteDraw(sprite, static_cast<int32_t>(instance->image_index), instance->x, instance->y,
                   instance->image_xscale, instance->image_yscale, instance->image_angle, instance->image_blend,
                   instance->image_alpha);
    Draw_CurrentInstance = nullptr;
}

// ---------------------------------------------------------------------------
// Hooks.

namespace {

// Without a room it answers false and leaves the output untouched.
bool CurrentRoom(ViewMapRoom* out)
{
    const RoomObject* room = g_currentRoom.room;
    if (room == nullptr) return false;
    out->width = room->m_width;
    out->height = room->m_height;
    for (int32_t i = 0; i < ROOM_VIEW_SLOTS; ++i) {
        out->viewVisible[i] = room->m_views[i]->visible != 0;
        out->viewSurface[i] = room->m_views[i]->surfaceId;
    }
    return true;
}

bool GuiPassActive()
{
    return GUISettings.guiPass;
}

// Checks that the surface exists, so callers get -1 and not the id of a freed surface.
int32_t ApplicationSurfaceId()
{
    return Surface_Exists(g_applicationSurface.id) ? g_applicationSurface.id : -1;
}

void ResetCamerasForLoad()
{
    // The reset comes first, or it would take the new default camera with it.
    CameraManager::Reset();
    Draw_InitDefaultCamera();
}

} // namespace

// Puts this code's functions into the hook tables through which other modules call them, so it has
// to run before the first frame is drawn through those hooks.
void Draw_InstallHooks()
{
    g_roomHooks.resetGuiDisplay = RoomTable_ResetDrawSettings;
    g_roomDrawHooks.drawRoom = DrawRoom;
    g_roomDrawHooks.setBackbufferForRoom = Draw_SetBackbufferForRoom;
    g_viewMapHooks.currentRoom = CurrentRoom;
    g_surfaceServices.applyDefaultCamera = Draw_SetViewAreaCamera;
    g_surfaceServices.guiPassActive = GuiPassActive;
    g_surfaceServices.applyGUIProjection = Draw_SetupGUIProjection;
    g_builtinServices.applicationSurface = ApplicationSurfaceId;
    DataFile_RegisterTableReset(TableReset::CamerasAndRoomDrawing, ResetCamerasForLoad);
}
