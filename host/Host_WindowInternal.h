// Shared between the host window's files: the window record and its lookup.
#pragma once

#include "Host_Window.h"

#include <SDL.h>

struct HostWindow {
    SDL_Window* sdl = nullptr;
    HostWindowProc procedure = nullptr;
    uint32_t style = 0;
    bool everShown = false;
    bool destroyed = false;
    int contextUsers = 0;  // graphics contexts made on this window
    HostRect frame{};      // frame thickness: left, top, right, bottom
    int reportedWidth = -1; // client size last sent with WM_SIZE
    int reportedHeight = -1;
    int createdWidth = 0;   // client size at creation: the offscreen driver's
    int createdHeight = 0;  // drawing surface keeps it for good
    HostIcon* bigIcon = nullptr;
    HostIcon* smallIcon = nullptr;
    HostIcon* shownIcon = nullptr; // the icon last handed to SDL
};

// The live window with that SDL window id, or null.
HostWindow* HostWindow_FromId(uint32_t windowId);
// The first live window (the runner has one).
HostWindow* HostWindow_Main();
// The size of the window's OpenGL drawing surface in pixels.
void HostWindow_SurfaceSize(const HostWindow* window, int* width, int* height);
// Called by the event translation before the key is dispatched.
void HostKeys_Set(int vk, bool down);
bool HostKeys_Down(int vk);
// Queues the character a made-up press of the key types; it reaches the
// window as WM_CHAR after the key's own messages, with the Shift, Control,
// Alt and Caps Lock state of that moment. False when none could be queued.
bool HostKeys_QueueTyped(int vk);
// Sends WM_SIZE unless the client size was already reported (a size change
// made through the host is reported at once, SDL reports it again later).
void HostWindow_ReportSize(HostWindow* window, uintptr_t kind, int width, int height);
// Releases a destroyed window once no graphics context uses it.
void HostWindow_ReleaseIfUnused(HostWindow* window);
// Applies the icon sent with WM_SETICON.
void HostWindow_ApplyIcon(HostWindow* window, uintptr_t kind, HostIcon* icon);
// Translates one SDL event into window messages.
void HostWindow_TranslateEvent(const SDL_Event& event);

// Graphics contexts keep their window alive until they are released.
void Host_AttachContext(HostWindow* window);
void Host_DetachContext(HostWindow* window);
