/*
 * Keeps every opened SDL device in g_padHost: recognised controllers in fixed slots, other
 * joysticks in a map. Host_GamepadsStart has to succeed before anything can be opened;
 * Host_ControllersRefresh then fills and empties the slots, while joysticks are opened one at a
 * time on request. The state readers update the devices themselves before copying values, so they
 * do not depend on the pump. Nothing here takes a lock around the shared state.
 */
#include "Host_Gamepad.h"

#include "Host_Joystick.h"

#include <SDL.h>

#include <algorithm>
#include <map>

namespace {

struct GamepadHost {
    bool started = false;
    // A null entry is a free slot. A controller keeps its slot until a refresh finds it detached
    // or the support stops.
    SDL_GameController* controllers[HOST_CONTROLLER_SLOTS] = {};
    // Keyed by SDL's instance id, not the device index, because indexes shift when devices come
    // and go.
    std::map<int32_t, SDL_Joystick*> joysticks;
    uint64_t lastScan = 0; // SDL ticks of the pump's last device update
};
GamepadHost g_padHost;

// SDL keeps device state current from its event pump; the runner may read
// pads between pumps (and tests have no window), so read the devices now.
void UpdateDevices()
{
    SDL_GameControllerUpdate();
}

SDL_GameController* Controller(int32_t slot)
{
    if (!g_padHost.started || slot < 0 || slot >= HOST_CONTROLLER_SLOTS)
        return nullptr;
    return g_padHost.controllers[slot];
}

// Compares instance ids, the one value that an opened controller and a listed device have in
// common.
bool InSlot(SDL_JoystickID id)
{
    for (SDL_GameController* c : g_padHost.controllers)
        if (c != nullptr && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) == id)
            return true;
    return false;
}

// SDL opens devices by index, so an id has to be turned back into its present index; -1 means the
// device is gone.
int DeviceIndexOf(int32_t id)
{
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == id)
            return i;
    return -1;
}

// SDL's -32768 .. 32767 with down positive into -32768 .. 32767 with up positive.
int16_t Upward(int16_t value)
{
    // Negated in 32 bits because -(-32768) is 32768, which int16_t cannot hold; the minimum brings
    // it to 32767. At the other end 32767 becomes -32767.
    return int16_t(std::min(32767, -int32_t(value)));
}

// SDL's trigger 0 .. 32767 into 0 .. 255.
uint8_t TriggerByte(int16_t value)
{
    // Seven bits are dropped: 32767 >> 7 is 255 and 127 >> 7 is 0. Clamping first keeps a negative
    // reading from wrapping to a large byte.
    return uint8_t(std::clamp<int32_t>(value, 0, 32767) >> 7);
}

} // namespace

bool Host_GamepadsStart()
{
    if (g_padHost.started)
        return true;
    // Pads answer whether or not the window has the focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // SDL's event pump would update the devices at every call; ours does it.
    SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
    // Both hints are set before this call so that they already hold when the subsystem comes up.
    // After a failure started stays false, and a later call tries again.
    g_padHost.started = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    return g_padHost.started;
}

bool Host_GamepadsStarted()
{
    return g_padHost.started;
}

void Host_GamepadsStop()
{
    if (!g_padHost.started)
        return;
    // Devices are closed while the subsystem still runs, since their handles are not valid after
    // it quits. The loop takes each slot by reference so that it really is emptied for a later
    // start.
    for (SDL_GameController*& c : g_padHost.controllers) {
        if (c != nullptr)
            SDL_GameControllerClose(c);
        c = nullptr;
    }
    for (auto& [id, joystick] : g_padHost.joysticks)
        SDL_JoystickClose(joystick);
    g_padHost.joysticks.clear();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    g_padHost.started = false;
}

void Host_GamepadsPump()
{
    if (!g_padHost.started)
        return;
    const uint64_t now = SDL_GetTicks64();
    // With nothing attached, a pump 100 ms after the last scan returns here and one after 250 ms
    // goes on. Only this function moves lastScan; updates made by the readers do not count.
    if (SDL_NumJoysticks() == 0 && now - g_padHost.lastScan < HOST_HOTPLUG_SCAN_MS)
        return;
    g_padHost.lastScan = now;
    SDL_JoystickUpdate();
}

void Host_ControllersRefresh()
{
    if (!g_padHost.started)
        return;
    UpdateDevices();
    // Departed controllers are closed first, so their slots are free for arrivals in the same
    // call.
    for (SDL_GameController*& c : g_padHost.controllers) {
        if (c != nullptr && !SDL_GameControllerGetAttached(c)) {
            SDL_GameControllerClose(c);
            c = nullptr;
        }
    }
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        // A controller that already has a slot is skipped; otherwise each refresh would open it
        // again into another one.
        if (!SDL_IsGameController(i) || InSlot(SDL_JoystickGetDeviceInstanceID(i)))
            continue;
        // The first null entry gives the lowest free slot. If opening fails the entry stays null
        // and the next refresh can try again.
        SDL_GameController** free = std::find(std::begin(g_padHost.controllers), std::end(g_padHost.controllers), nullptr);
        if (free == std::end(g_padHost.controllers))
            break;
        *free = SDL_GameControllerOpen(i);
    }
}

bool Host_ControllerGetState(int32_t slot, HostControllerState* out)
{
    SDL_GameController* c = Controller(slot);
    if (c == nullptr)
        return false;
    UpdateDevices();
    // A controller that was unplugged still holds its slot until the next refresh, so a non-null
    // pointer alone does not mean it is there.
    if (!SDL_GameControllerGetAttached(c))
        return false;
    // The sixteen bits in the standard pad's order; 10 and 11 stay unused.
    static const SDL_GameControllerButton kBits[16] = {
        SDL_CONTROLLER_BUTTON_DPAD_UP,       SDL_CONTROLLER_BUTTON_DPAD_DOWN,     SDL_CONTROLLER_BUTTON_DPAD_LEFT,
        SDL_CONTROLLER_BUTTON_DPAD_RIGHT,    SDL_CONTROLLER_BUTTON_START,         SDL_CONTROLLER_BUTTON_BACK,
        SDL_CONTROLLER_BUTTON_LEFTSTICK,     SDL_CONTROLLER_BUTTON_RIGHTSTICK,    SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
        SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, SDL_CONTROLLER_BUTTON_INVALID,       SDL_CONTROLLER_BUTTON_INVALID,
        SDL_CONTROLLER_BUTTON_A,             SDL_CONTROLLER_BUTTON_B,             SDL_CONTROLLER_BUTTON_X,
        SDL_CONTROLLER_BUTTON_Y,
    };
    HostControllerState s;
    // The table index is the bit number: A stands at index 12 and so sets 0x1000.
    for (int bit = 0; bit < 16; ++bit)
        if (kBits[bit] != SDL_CONTROLLER_BUTTON_INVALID && SDL_GameControllerGetButton(c, kBits[bit]))
            s.buttons |= uint16_t(1u << bit);
    s.leftTrigger = TriggerByte(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    s.rightTrigger = TriggerByte(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    s.thumbLX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
    s.thumbLY = Upward(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
    s.thumbRX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX);
    s.thumbRY = Upward(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
    *out = s;
    return true;
}

bool Host_ControllerGetInfo(int32_t slot, std::string* name, HostControllerKind* kind)
{
    SDL_GameController* c = Controller(slot);
    if (c == nullptr)
        return false;
    const char* text = SDL_GameControllerName(c);
    *name = text != nullptr ? text : "";
    switch (SDL_JoystickGetType(SDL_GameControllerGetJoystick(c))) {
    case SDL_JOYSTICK_TYPE_GAMECONTROLLER: *kind = HostControllerKind::Gamepad; break;
    case SDL_JOYSTICK_TYPE_WHEEL: *kind = HostControllerKind::Wheel; break;
    case SDL_JOYSTICK_TYPE_ARCADE_STICK: *kind = HostControllerKind::ArcadeStick; break;
    case SDL_JOYSTICK_TYPE_FLIGHT_STICK: *kind = HostControllerKind::FlightStick; break;
    case SDL_JOYSTICK_TYPE_DANCE_PAD: *kind = HostControllerKind::DancePad; break;
    case SDL_JOYSTICK_TYPE_GUITAR: *kind = HostControllerKind::Guitar; break;
    case SDL_JOYSTICK_TYPE_DRUM_KIT: *kind = HostControllerKind::DrumKit; break;
    default: *kind = HostControllerKind::Other; break;
    }
    return true;
}

void Host_ControllerSetRumble(int32_t slot, uint16_t left, uint16_t right)
{
    if (SDL_GameController* c = Controller(slot))
        SDL_GameControllerRumble(c, left, right, 0);
}

std::vector<HostJoystickInfo> Host_JoysticksList()
{
    std::vector<HostJoystickInfo> list;
    if (!g_padHost.started)
        return list;
    UpdateDevices();
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        // Controllers are left out here because they are reached through their slots.
        if (SDL_IsGameController(i))
            continue;
        const char* name = SDL_JoystickNameForIndex(i);
        list.push_back({SDL_JoystickGetDeviceInstanceID(i), name != nullptr ? name : ""});
    }
    return list;
}

bool Host_JoystickOpen(int32_t id)
{
    if (!g_padHost.started)
        return false;
    // One handle is kept per id, so opening twice still needs only one Host_JoystickClose.
    if (g_padHost.joysticks.count(id) != 0)
        return true;
    const int index = DeviceIndexOf(id);
    SDL_Joystick* joystick = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    if (joystick == nullptr)
        return false;
    g_padHost.joysticks[id] = joystick;
    return true;
}

void Host_JoystickClose(int32_t id)
{
    auto found = g_padHost.joysticks.find(id);
    if (found == g_padHost.joysticks.end())
        return;
    SDL_JoystickClose(found->second);
    g_padHost.joysticks.erase(found);
}

bool Host_JoystickGetState(int32_t id, HostJoystickState* out)
{
    auto found = g_padHost.joysticks.find(id);
    if (found == g_padHost.joysticks.end())
        return false;
    SDL_Joystick* joystick = found->second;
    UpdateDevices();
    if (!SDL_JoystickGetAttached(joystick))
        return false;
    *out = HostJoystickState{};
    // Axes the device lacks keep the zero from the reset above, and those beyond the array are
    // ignored.
    const int axes = std::min(SDL_JoystickNumAxes(joystick), HOST_JOYSTICK_AXES);
    // Multiplying before dividing keeps the precision: 16384 * 1000 / 32767 gives 500. The largest
    // product, 32768000, fits in 32 bits.
    for (int a = 0; a < axes; ++a)
        out->axes[a] = std::clamp(int32_t(SDL_JoystickGetAxis(joystick, a)) * 1000 / 32767, -1000, 1000);
    // Missing hats are written too, because the zero left by the reset would read as an angle
    // pointing up.
    for (int h = 0; h < HOST_JOYSTICK_HATS; ++h)
        out->hats[h] = h < SDL_JoystickNumHats(joystick) ? Host_HatAngle(SDL_JoystickGetHat(joystick, h)) : HOST_HAT_CENTRED;
    // SDL reports a failed count as a negative number, which the clamp turns into no buttons.
    out->buttonCount = std::clamp(SDL_JoystickNumButtons(joystick), 0, HOST_JOYSTICK_BUTTONS);
    for (int b = 0; b < out->buttonCount; ++b)
        out->buttons[b] = SDL_JoystickGetButton(joystick, b);
    return true;
}
