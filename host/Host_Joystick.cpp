/*
 * Answers position and capability queries for two joystick slots from the state SDL holds. A query
 * starts in Joystick, which brings up SDL's joystick subsystem when needed, refreshes the readings
 * and returns the slot's handle; a null handle makes the query return false with the output
 * untouched. Small helpers then turn axes, hat and buttons into the callers' ranges.
 * Host_JoyCloseAll resets the handles and the started flag together, so a later query starts
 * afresh.
 */
#include "Host_Joystick.h"

#include <SDL.h>

#include <algorithm>

namespace {

constexpr int32_t kJoysticks = 2;
SDL_Joystick* g_open[kJoysticks];
bool g_subsystemStarted = false;

// The opened SDL joystick behind a system joystick number, or null.
SDL_Joystick* Joystick(int32_t joystick)
{
    if (joystick < 0 || joystick >= kJoysticks)
        return nullptr;
    if (!g_subsystemStarted) {
        // The position queries answer whether or not the window has the focus.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        // The flag is set only after success, so a failed start is tried again at the next query.
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
            return nullptr;
        g_subsystemStarted = true;
    }
    SDL_JoystickUpdate();
    // A reference into the table, so closing and opening below change the slot itself; after a
    // failed open it stays null and the next query tries again.
    SDL_Joystick*& handle = g_open[joystick];
    if (handle != nullptr && !SDL_JoystickGetAttached(handle)) {
        SDL_JoystickClose(handle);
        handle = nullptr;
    }
    if (handle == nullptr && joystick < SDL_NumJoysticks())
        handle = SDL_JoystickOpen(joystick);
    return handle;
}

// SDL's -32,768 .. 32,767 onto 0 .. 65,535 with rest (0) at 32,767.
uint32_t Position(SDL_Joystick* handle, int axis)
{
    // A missing axis reads as centred, and so does SDL's negative count on an error.
    if (axis >= SDL_JoystickNumAxes(handle))
        return 32767;
    const int32_t value = SDL_JoystickGetAxis(handle, axis);
    // Each half is scaled by itself so that both ends and the centre come out exact: -32,768 gives
    // 0, 0 gives 32,767 and 32,767 gives 65,535. The largest product, 32,768 * 32,767, still fits
    // in 32 bits.
    if (value <= 0)
        return static_cast<uint32_t>((value + 32768) * 32767 / 32768);
    return static_cast<uint32_t>(32767 + value * 32768 / 32767);
}

uint32_t PointOfView(SDL_Joystick* handle)
{
    if (SDL_JoystickNumHats(handle) < 1)
        return JOY_POVCENTERED;
    return Host_HatAngle(SDL_JoystickGetHat(handle, 0));
}

uint32_t Buttons(SDL_Joystick* handle, int count)
{
    uint32_t bits = 0;
    for (int b = 0; b < std::min(count, SDL_JoystickNumButtons(handle)); ++b)
        if (SDL_JoystickGetButton(handle, b))
            bits |= 1u << b;
    return bits;
}

} // namespace

bool Host_JoyGetPosEx(int32_t joystick, uint32_t flags, HostJoyInfo* out)
{
    SDL_Joystick* handle = Joystick(joystick);
    if (handle == nullptr)
        return false;
    *out = HostJoyInfo{};
    out->flags = flags;
    // In the order of the JOY_RETURN bits: axis n belongs to bit 1 << n, so flags 0x5 fill x and
    // z.
    uint32_t* axes[] = {&out->x, &out->y, &out->z, &out->r, &out->u, &out->v};
    for (int axis = 0; axis < 6; ++axis)
        if (flags & (1u << axis))
            *axes[axis] = Position(handle, axis);
    if (flags & JOY_RETURNPOV)
        out->pov = PointOfView(handle);
    if (flags & JOY_RETURNBUTTONS)
        out->buttons = Buttons(handle, 32);
    return true;
}

bool Host_JoyGetPos(int32_t joystick, HostJoyInfo* out)
{
    if (!Host_JoyGetPosEx(joystick, JOY_RETURNX | JOY_RETURNY | JOY_RETURNZ | JOY_RETURNBUTTONS, out))
        return false;
    out->buttons &= 0xF;
    return true;
}

bool Host_JoyGetDevCaps(int32_t joystick, HostJoyCaps* out)
{
    SDL_Joystick* handle = Joystick(joystick);
    if (handle == nullptr)
        return false;
    const char* name = SDL_JoystickName(handle);
    out->name = name != nullptr ? name : "";
    const int axes = std::clamp(SDL_JoystickNumAxes(handle), 0, 6);
    out->numAxes = static_cast<uint32_t>(axes);
    out->numButtons = static_cast<uint32_t>(std::clamp(SDL_JoystickNumButtons(handle), 0, 32));
    out->caps = 0;
    const uint32_t axisCaps[] = {JOYCAPS_HASZ, JOYCAPS_HASR, JOYCAPS_HASU, JOYCAPS_HASV};
    // Axes 0 and 1 have no capability bit; a device with four axes gets JOYCAPS_HASZ and
    // JOYCAPS_HASR.
    for (int axis = 2; axis < axes; ++axis)
        out->caps |= axisCaps[axis - 2];
    if (SDL_JoystickNumHats(handle) > 0)
        out->caps |= JOYCAPS_HASPOV | JOYCAPS_POV4DIR;
    return true;
}

uint32_t Host_HatAngle(uint8_t hat)
{
    switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return JOY_POVCENTERED;
    }
}

void Host_JoyCloseAll()
{
    for (SDL_Joystick*& handle : g_open) {
        if (handle != nullptr)
            SDL_JoystickClose(handle);
        handle = nullptr;
    }
    if (g_subsystemStarted)
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    g_subsystemStarted = false;
}
