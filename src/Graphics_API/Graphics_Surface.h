// Surfaces: off-screen images that scripts draw into and then draw, save or
// copy. Each surface is a texture slot over a render-target texture object,
// named by a surface id of its own; ids are handed out ascending and never
// reused. Setting a surface as target 0 pushes a render-target level and the
// view state, resetting pops both. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

class TBitmap;

struct Surface {
    int32_t id = 0;
    int32_t textureSlot = -1; // -1 while the surface has no texture
    int32_t width = 0;
    int32_t height = 0;
};

// The room drawing's application surface, kept in step by create and resize.
constexpr int32_t APPLICATION_SURFACE_NONE = -17899859; // bit pattern FEEEDEAD
struct ApplicationSurfaceState {
    int32_t id = APPLICATION_SURFACE_NONE;
    int32_t width = -1, height = -1;
};
extern ApplicationSurfaceState g_applicationSurface;

// What the targets ask of the cameras and the room drawing; each may be null
// (without a camera hook the plain view area is set instead).
struct SurfaceServices {
    // Data files of major version 2 or more: the view area through the default camera.
    void (*applyDefaultCamera)(float x, float y, float width, float height, float angle);
    // While the room drawing draws its GUI events, a reset re-applies the GUI set-up.
    bool (*guiPassActive)();
    void (*applyGUIProjection)();
};
extern SurfaceServices g_surfaceServices;

constexpr int32_t SURFACE_TARGET_COUNT = 4;
constexpr int32_t SURFACE_SAVE_STACK_SIZE = 36;

// The view state saved by every set of target 0.
struct SurfaceTargetSave {
    int32_t viewport[4];
    int32_t viewArea[4]; // truncated toward zero
    float angle;
    int32_t scriptCamera;
    int32_t targets[SURFACE_TARGET_COUNT];
};

// The table starts empty with next id 0; shutdown frees every surface.
void Surface_Init();
void Surface_Shutdown();

// A negative id takes a new one; an existing id gets a new texture.
// Returns the id, or -1 (the record is removed when no texture could be made).
int32_t Surface_Create(int32_t width, int32_t height, int32_t id);
// As Surface_Create, with the depth flag and the format selector of the texture.
int32_t Surface_CreateSpecial(int32_t width, int32_t height, int32_t id, int32_t formatSelector);
bool Surface_Exists(int32_t id);
// Every surface's id, in the table's order (ascending).
std::vector<int32_t> Surface_Ids();
Surface* Surface_Get(int32_t id);
int32_t Surface_GetWidth(int32_t id);
int32_t Surface_GetHeight(int32_t id);
int32_t Surface_GetTexture(int32_t id);
// The application surface only when forced.
void Surface_Free(int32_t id, bool force);
bool Surface_Resize(int32_t id, int32_t width, int32_t height);
Surface* Surface_ReleaseTexture(int32_t id);
void Surface_FreeAll();

bool Surface_SetTarget(int32_t index, int32_t id);
bool Surface_ResetTarget();
// The surface id that is render target index (0..3) now, -1 for none.
int32_t Surface_CurrentTarget(int32_t index);
// Saved view states not yet popped (the room drawing reports an unbalanced stack).
int32_t Surface_SavedTargetCount();

// Drawing through the surface's texture slot; angles in degrees, colours are
// colour values. False when the surface is missing (or the slot refuses).
bool Surface_Draw(int32_t id, float x, float y);
bool Surface_DrawExt(int32_t id, float x, float y, float xScale, float yScale, float angle, uint32_t colour,
                     float alpha);
bool Surface_DrawStretched(int32_t id, float x, float y, float width, float height, uint32_t colour, float alpha);
// Reports "Trying to use non-existing surface." for a missing surface.
bool Surface_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y, float xScale,
                      float yScale, uint32_t colour, float alpha);
bool Surface_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                         float xScale, float yScale, float angle, uint32_t colour1, uint32_t colour2,
                         uint32_t colour3, uint32_t colour4, float alpha);
bool Surface_DrawTiled(int32_t id, float x, float y, float xScale, float yScale, bool horizontal, bool vertical,
                       float regionLeft, float regionTop, float regionWidth, float regionHeight, uint32_t colour,
                       float alpha);

// A new 32-bit bitmap with that rectangle of the surface, or null.
TBitmap* Surface_GetBitmap(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height);
