/*
 * Maps surface ids to texture slots and routes drawing, target changes and pixel reads to the
 * texture and render-target layers. Creation, resize and free share the path through
 * Surface_ReleaseTexture, which takes a bound surface off the device before its texture goes.
 * Target 0 works as a stack: each set saves the view and the target ids, and a reset restores
 * them, so sets and resets have to be paired. The application surface keeps a second copy of its
 * size beside the table, and the code that makes or resizes surfaces updates both.
 */
#include "Graphics_API/Graphics_Surface.h"

#include "Base/Error.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_Device.h"
#include "Graphics_API/Graphics_Readback.h"
#include "Graphics_API/Graphics_RenderTarget.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Graphics_TextureObject.h"
#include "Graphics_API/Graphics_Transform.h"
#include "Platform/MemoryManager.h"

#include <map>

// The functions here write its size, but the only thing they do to its id is reset it to none.
ApplicationSurfaceState g_applicationSurface;
SurfaceServices g_surfaceServices;

namespace {

constexpr float kDegreesToRadians = 3.1415927f / 180.0f;

// The map gives ids in ascending order and keeps a Surface pointer valid while other records come
// and go; erasing that record ends it. The targets array holds the surface id bound at each
// render-target index, -1 for none, and savedCount is both the depth of the save stack and the
// index of its next free entry.
struct SurfaceTable {
    std::map<int32_t, Surface> records;
    int32_t nextId = 0;
    int32_t targets[SURFACE_TARGET_COUNT] = {-1, -1, -1, -1};
    SurfaceTargetSave saved[SURFACE_SAVE_STACK_SIZE] = {};
    int32_t savedCount = 0;
};
SurfaceTable g_surfaces;

TextureObject* SurfaceObject(const Surface* surface)
{
    return surface ? Texture_Get(surface->textureSlot) : nullptr;
}

// The view area, through the default camera for data files of major version 2 or more.
void ApplyViewArea(float x, float y, float width, float height, float angle)
{
    if (g_transformState.version2 && g_surfaceServices.applyDefaultCamera)
        g_surfaceServices.applyDefaultCamera(x, y, width, height, angle);
    else
        Graphics_SetViewArea(x, y, width, height, angle);
}

// Shared by both create calls. A negative id takes the next free one, while an id of zero or more
// must already be in the table, so callers cannot pick a fresh id themselves. With nextId 3 and
// record 3 present, the new surface gets 4 and nextId becomes 5; that id stays used up even if the
// texture then fails.
int32_t CreateWithTexture(int32_t width, int32_t height, int32_t id, bool depth, int32_t formatSelector)
{
    Surface* surface = nullptr;
    if (id < 0) {
        id = g_surfaces.nextId;
        while (g_surfaces.records.count(id))
            ++id;
        g_surfaces.nextId = id + 1;
        surface = &g_surfaces.records[id];
        surface->id = id;
    } else {
        surface = Surface_Get(id);
        if (!surface)
            return -1;
        // A surface made again keeps no texture of its old size.
        if (surface->textureSlot >= 0)
            surface = Surface_ReleaseTexture(id);
    }
    // The size is checked before a texture is asked for, so a zero, negative or oversized side
    // takes the same failure path as a refused texture.
    bool sizeOk = width > 0 && height > 0 && width <= TEXTURE_MAX_SIDE && height <= TEXTURE_MAX_SIDE;
    int32_t slot = sizeOk ? Texture_CreateEmpty(width, height, true, depth, formatSelector) : -1;
    bool application = id == g_applicationSurface.id;
    if (slot < 0) {
        // The application surface reports 1 by 1 after a failure instead of -1, so code that
        // divides by its size still gets a positive number.
        if (application)
            g_applicationSurface.width = g_applicationSurface.height = 1;
        g_surfaces.records.erase(id);
        return -1;
    }
    surface->textureSlot = slot;
    surface->width = width;
    surface->height = height;
    if (application) {
        g_applicationSurface.width = width;
        g_applicationSurface.height = height;
    }
    return id;
}

} // namespace

// Assigning a fresh table drops the records without releasing their texture slots, so call this
// when no surface holds a texture.
void Surface_Init()
{
    g_surfaces = SurfaceTable{};
    g_applicationSurface = ApplicationSurfaceState{};
}

void Surface_Shutdown()
{
    Surface_FreeAll();
}

int32_t Surface_Create(int32_t width, int32_t height, int32_t id)
{
    return CreateWithTexture(width, height, id, false, 0);
}

int32_t Surface_CreateSpecial(int32_t width, int32_t height, int32_t id, int32_t formatSelector)
{
    return CreateWithTexture(width, height, id, true, formatSelector);
}

std::vector<int32_t> Surface_Ids()
{
    std::vector<int32_t> ids;
    ids.reserve(g_surfaces.records.size());
    for (const auto& record : g_surfaces.records) ids.push_back(record.first);
    return ids;
}

bool Surface_Exists(int32_t id)
{
    return g_surfaces.records.count(id) != 0;
}

Surface* Surface_Get(int32_t id)
{
    auto it = g_surfaces.records.find(id);
    return it == g_surfaces.records.end() ? nullptr : &it->second;
}

// The application surface answers from its own size copy, without a table lookup, so it still has
// a size while its record is missing.
int32_t Surface_GetWidth(int32_t id)
{
    if (id == g_applicationSurface.id)
        return g_applicationSurface.width;
    const Surface* surface = Surface_Get(id);
    return surface ? surface->width : -1;
}

int32_t Surface_GetHeight(int32_t id)
{
    if (id == g_applicationSurface.id)
        return g_applicationSurface.height;
    const Surface* surface = Surface_Get(id);
    return surface ? surface->height : -1;
}

int32_t Surface_GetTexture(int32_t id)
{
    const Surface* surface = Surface_Get(id);
    return surface ? surface->textureSlot : -1;
}

// Keeps the record and frees just the texture, so a resize can give the same id a new one. Returns
// null for an unknown id, which callers use as their existence test.
Surface* Surface_ReleaseTexture(int32_t id)
{
    Surface* surface = Surface_Get(id);
    if (!surface)
        return nullptr;
    for (int32_t target : g_surfaces.targets) {
        if (target == id) {
            // Unbinds the surface before its texture is freed. The loop must stop here because the
            // reset rewrites the targets array it is walking.
            Surface_ResetTarget();
            break;
        }
    }
    Texture_Free(surface->textureSlot);
    surface->textureSlot = -1;
    return surface;
}

void Surface_Free(int32_t id, bool force)
{
    if (id == g_applicationSurface.id && !force)
        return;
    // Draws still waiting in the batch may use this texture, so they go out before it is freed.
    GraphicsFlush();
    if (Surface_ReleaseTexture(id))
        g_surfaces.records.erase(id);
}

// Releases the old texture and creates a new one under the same id; the contents are not carried
// over. If the new size is refused, the create call erases the record, so after false the id may
// be gone.
bool Surface_Resize(int32_t id, int32_t width, int32_t height)
{
    GraphicsFlush();
    Surface* surface = Surface_ReleaseTexture(id);
    // Also stops a negative id, which the create call below would otherwise take as a request for
    // a new surface.
    if (!surface)
        return false;
    surface->width = surface->height = 0;
    if (id == g_applicationSurface.id)
        g_applicationSurface.width = g_applicationSurface.height = 1;
    return Surface_Create(width, height, id) == id;
}

// Releasing leaves the records in the map, so the loop's iterator stays valid; they are cleared
// together afterwards. The next id is not set back.
void Surface_FreeAll()
{
    for (auto& [id, surface] : g_surfaces.records)
        Surface_ReleaseTexture(id);
    g_surfaces.records.clear();
    g_applicationSurface.id = APPLICATION_SURFACE_NONE;
}

// Index 0 saves the current state and moves the view to the whole surface. Indices 1 to 3 just
// bind an extra target, with no save of their own.
bool Surface_SetTarget(int32_t index, int32_t id)
{
    if (index < 0 || index >= SURFACE_TARGET_COUNT || !g_deviceState.device)
        return false;
    GraphicsFlush();
    Surface* surface = Surface_Get(id);
    TextureObject* object = SurfaceObject(surface);
    // Tested before the render-target push below, so a full save stack does not leave that stack
    // one level deeper than this one.
    if (!object || g_surfaces.savedCount >= SURFACE_SAVE_STACK_SIZE)
        return false;
    if (index > 0) {
        g_surfaces.targets[index] = id;
        return RenderTarget_Set(index, object);
    }
    if (!RenderTarget_Push()) {
        Error_Report("surface stack is full - ensure surface_reset_target() is called for each surface_set_target().",
                     false);
        return false;
    }
    const TransformState& t = g_transformState;
    SurfaceTargetSave& save = g_surfaces.saved[g_surfaces.savedCount++];
    save = SurfaceTargetSave{{t.viewportX, t.viewportY, t.viewportWidth, t.viewportHeight},
                             {int32_t(t.viewX), int32_t(t.viewY), int32_t(t.viewWidth), int32_t(t.viewHeight)},
                             t.viewAngle,
                             t.scriptCamera ? 1 : 0,
                             {}};
    // Copied before targets[0] changes, so nested sets unwind in order: setting 5 and then 7 saves
    // -1 and then 5, and two resets bring back 5 and then -1.
    for (int32_t i = 0; i < SURFACE_TARGET_COUNT; ++i)
        save.targets[i] = g_surfaces.targets[i];
    if (!RenderTarget_Set(0, object))
        return false;
    Graphics_SetViewport(0, 0, surface->width, surface->height);
    ApplyViewArea(0.0f, 0.0f, float(surface->width), float(surface->height), 0.0f);
    g_surfaces.targets[0] = id;
    Graphics_MarkViewDirty();
    return true;
}

// Undoes the latest set of target 0: pops the render target, then restores the camera choice, the
// target ids and the view.
bool Surface_ResetTarget()
{
    if (!g_deviceState.device)
        return false;
    // Batched draws belong to the target bound now, so they are sent before the pop changes it.
    GraphicsFlush();
    bool popped = RenderTarget_Pop();
    // With nothing saved there is no view to restore; the record of target 0 is cleared and the
    // caller gets false.
    if (g_surfaces.savedCount == 0) {
        g_surfaces.targets[0] = -1;
        return false;
    }
    if (!popped)
        return false;
    // The entry stays readable after the count drops, because the array is fixed and the slot is
    // not rewritten until the next set of target 0.
    const SurfaceTargetSave& save = g_surfaces.saved[--g_surfaces.savedCount];
    g_transformState.scriptCamera = save.scriptCamera != 0;
    for (int32_t i = 0; i < SURFACE_TARGET_COUNT; ++i)
        g_surfaces.targets[i] = save.targets[i];
    // During the GUI pass the projection is set up anew instead of using the saved viewport and
    // view area.
    if (g_surfaceServices.guiPassActive && g_surfaceServices.guiPassActive() && g_surfaceServices.applyGUIProjection) {
        g_surfaceServices.applyGUIProjection();
    } else {
        Graphics_SetViewport(save.viewport[0], save.viewport[1], save.viewport[2], save.viewport[3]);
        ApplyViewArea(float(save.viewArea[0]), float(save.viewArea[1]), float(save.viewArea[2]),
                      float(save.viewArea[3]), save.angle);
    }
    Graphics_MarkViewDirty();
    return true;
}

int32_t Surface_CurrentTarget(int32_t index)
{
    return index >= 0 && index < SURFACE_TARGET_COUNT ? g_surfaces.targets[index] : -1;
}

int32_t Surface_SavedTargetCount()
{
    return g_surfaces.savedCount;
}

bool Surface_Draw(int32_t id, float x, float y)
{
    const Surface* surface = Surface_Get(id);
    return surface && Texture_Draw(surface->textureSlot, x, y);
}

// Converts the angle for the texture call, which gets radians: 90 degrees becomes about 1.5708.
bool Surface_DrawExt(int32_t id, float x, float y, float xScale, float yScale, float angle, uint32_t colour,
                     float alpha)
{
    const Surface* surface = Surface_Get(id);
    return surface && Texture_DrawExt(surface->textureSlot, 0.0f, 0.0f, x, y, xScale, yScale,
                                      angle * kDegreesToRadians, colour, alpha);
}

// Turns a wanted size into scale factors: a 50 wide surface drawn 200 wide gets an x scale of 4.
// The checks on the stored size keep the divisions from meeting zero.
bool Surface_DrawStretched(int32_t id, float x, float y, float width, float height, uint32_t colour, float alpha)
{
    const Surface* surface = Surface_Get(id);
    if (!surface || width <= 0.0f || height <= 0.0f || surface->width <= 0 || surface->height <= 0)
        return false;
    return Texture_DrawExt(surface->textureSlot, 0.0f, 0.0f, x, y, width / float(surface->width),
                           height / float(surface->height), 0.0f, colour, alpha);
}

bool Surface_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y, float xScale,
                      float yScale, uint32_t colour, float alpha)
{
    const Surface* surface = Surface_Get(id);
    if (!surface) {
        Error_ReportRuntime("Trying to use non-existing surface.", false);
        return false;
    }
    return Texture_DrawPart(surface->textureSlot, left, top, width, height, x, y, xScale, yScale, 0.0f, colour,
                            alpha);
}

bool Surface_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                         float xScale, float yScale, float angle, uint32_t colour1, uint32_t colour2,
                         uint32_t colour3, uint32_t colour4, float alpha)
{
    const Surface* surface = Surface_Get(id);
    return surface && Texture_DrawGeneral(surface->textureSlot, left, top, width, height, x, y, xScale, yScale,
                                          angle * kDegreesToRadians, colour1, colour2, colour3, colour4, alpha);
}

bool Surface_DrawTiled(int32_t id, float x, float y, float xScale, float yScale, bool horizontal, bool vertical,
                       float regionLeft, float regionTop, float regionWidth, float regionHeight, uint32_t colour,
                       float alpha)
{
    const Surface* surface = Surface_Get(id);
    return surface && Texture_DrawTiled(surface->textureSlot, 0.0f, 0.0f, x, y, xScale, yScale, horizontal,
                                        vertical, regionLeft, regionTop, regionWidth, regionHeight, colour, alpha);
}

// Flushes first so that draws still in the batch are part of what is read. The pixel buffer
// belongs to this function and is freed once the bitmap is made; the bitmap goes to the caller.
TBitmap* Surface_GetBitmap(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!g_deviceState.device)
        return nullptr;
    GraphicsFlush();
    TextureObject* object = SurfaceObject(Surface_Get(id));
    uint32_t* pixels = object ? TextureObject_ReadPixels(object, x, y, width, height) : nullptr;
    if (!pixels)
        return nullptr;
    TBitmap* bitmap = Graphics_NewBitmap32(width, height, pixels, width, height);
    MemoryManager::Free(pixels);
    return bitmap;
}
