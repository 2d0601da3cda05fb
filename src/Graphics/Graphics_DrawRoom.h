// The room drawing pipeline: once a step the whole frame of the current room
// (application surface, pre-draw events, every visible view or the whole
// room, post-draw events, the copy to the back buffer, the GUI events and the
// cursor sprite), and the drawing of one view (clear, draw-begin events,
// backgrounds, tiles and instances merged by depth, foregrounds, draw-end
// events). Main thread only.
#pragma once

#include "Graphics_API/Graphics_Transform.h"

#include <cstdint>

class CInstance;

// The application surface as the room drawing keeps it; its id and size live
// with the surfaces (g_applicationSurface).
struct ApplicationSurfaceRecord {
    bool enabled = true;     // wanted state (application_surface_enable)
    bool drawEnabled = true; // copied to the back buffer at the end of the frame
    bool inUse = true;       // the enabled flag as taken at the start of the frame
    int32_t keptWidth = -1, keptHeight = -1;
    bool resizePending = false;
    int32_t requestedWidth = 0, requestedHeight = 0;
};
extern ApplicationSurfaceRecord ApplicationSurface;

// Back to the start values, the size the data file's window size.
void ApplicationSurface_Reset();
// application_surface_enable, application_surface_draw_enable,
// application_surface_is_enabled, and surface_resize on the application surface.
void ApplicationSurface_Enable(bool on);
void ApplicationSurface_DrawEnable(bool on);
bool ApplicationSurface_IsEnabled();
void ApplicationSurface_RequestResize(int32_t width, int32_t height);

void DrawRoom();
void DrawTheRoom(IntRect rect);
void Draw_InstancesEvent(IntRect rect, int32_t type, int32_t number);
// Clears once with the window colour before the first event it performs
// when asked; answers whether it cleared.
bool Draw_InstancesEventWithClear(IntRect rect, int32_t type, int32_t number, bool clear);
// The depth walks: tiles, instances and particle systems; instances and
// particle systems; instances alone.
void Draw_TilesInstancesAndParticles(IntRect rect);
void Draw_InstancesAndParticles(IntRect rect);
void Draw_InstancesByDepth(IntRect rect);
// One instance: its draw event, or its sprite.
void Draw_Instance(CInstance* instance);

// The hooks of rooms, surfaces, the view mapping and the step's room drawing,
// and the camera reset of a game load.
void Draw_InstallHooks();
