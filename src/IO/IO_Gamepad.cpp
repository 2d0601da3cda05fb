/*
 * Reads controllers and joysticks into uniform pads and answers for their values by pad index.
 * Gamepad_Init builds the slot table, controller pads first and joystick pads behind them;
 * Gamepad_Update polls both kinds into Gamepad::Store, and the device-change functions attach and
 * detach pads through Gamepad_SetConnected, which posts the event. The shared state is g_gamepads:
 * controllerPads and joystickPads own the pads, while slots, freePads and devices hold plain
 * pointers to them and must not outlive them. A script code goes through Gamepad_MapButton or
 * Gamepad_MapAxis first, and the result is what ButtonValue and AxisValue understand.
 */
#include "IO/IO_Gamepad.h"

#include "Platform/Console.h"
#include "Host_Gamepad.h"
#include "IO/IO_Async.h"
#include "Option/Option_Header.h"
#include "Option/Option_RunnerOptions.h"
#include "Support/Support_DsPool.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

GamepadState g_gamepads;

namespace {

constexpr int32_t kControllerButtons = 16, kControllerAxes = 4;
constexpr int32_t kJoystickButtons = 128, kJoystickAxes = 40;
// Axes 32 to 39 carry the four hats as sine and cosine of their angle.
constexpr int32_t kHatAxes = 32;
// The function-class bit of games that use game-pad functions.
constexpr uint64_t kGamepadFunctionClass = 4;

// Internal codes by script code (gp_face1 first), for controllers and joysticks.
constexpr int32_t kControllerButtonOf[16] = {12, 13, 14, 15, 8, 9, 10, 11, 5, 4, 6, 7, 0, 1, 2, 3};
// The last four entries read the first hat as buttons: 0x1021 is axis 33 (cosine) when positive,
// so up; 0x3021 the same axis when negative, so down; 0x3020 and 0x1020 are axis 32 (sine) for
// left and right.
constexpr int32_t kJoystickButtonOf[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0x1021, 0x3021, 0x3020, 0x1020};
// 0x8001 and 0x8003 are axes 1 and 3 with the inverted bit, so both vertical axes change sign on
// controllers but not on joysticks.
constexpr int32_t kControllerAxisOf[4] = {0, 0x8001, 2, 0x8003};
constexpr int32_t kJoystickAxisOf[4] = {0, 1, 2, 5};

// While this is false the controller slots exist but are neither polled nor connected.
bool ControllersOn()
{
    return g_gamepads.controllersLoaded && (g_GameHeader.functionClasses & kGamepadFunctionClass) != 0;
}

// Gives -1 for a pad outside the table, so a pad must be in its slot before an event is posted for
// it.
int32_t SlotOf(const Gamepad* pad)
{
    const auto& slots = g_gamepads.slots;
    auto found = std::find(slots.begin(), slots.end(), pad);
    return found == slots.end() ? -1 : int32_t(found - slots.begin());
}

void PostEvent(const Gamepad* pad, const char* what)
{
    const int32_t map = CreateDsMap({{"event_type", 0, what}, {"pad_index", double(SlotOf(pad)), nullptr}});
    AsyncResult_Queue(map, GAMEPAD_SYSTEM_EVENT);
}

// Each pad is its own heap object, so raw pointers to it stay valid while the owning vector grows.
std::unique_ptr<Gamepad> MakePad(int32_t buttons, int32_t axes)
{
    auto pad = std::make_unique<Gamepad>(buttons, axes);
    g_runnerConsole->Output("GAMEPAD: %d axis values (last) at %p\n", axes, static_cast<void*>(pad->previousAxes.data()));
    return pad;
}

// Joysticks attached now that are not controllers, newest first as the list keeps them.
std::vector<JoystickDevice> EnumerateJoysticks()
{
    std::vector<JoystickDevice> found;
    for (const HostJoystickInfo& info : Host_JoysticksList())
        found.insert(found.begin(), JoystickDevice{info.id, info.name, info.name, nullptr});
    return found;
}

// Null once all pads are taken; the joystick then stays listed without a pad. The pad returned
// last is handed out first.
Gamepad* TakeFreePad()
{
    if (g_gamepads.freePads.empty())
        return nullptr;
    Gamepad* pad = g_gamepads.freePads.back();
    g_gamepads.freePads.pop_back();
    return pad;
}

// With 8 joystick pads the table has 12 entries, controllers at 0 to 3 and joysticks at 4 to 11;
// with 0 it has just the four controllers.
void CreateSlots(int32_t joystickPads)
{
    GamepadState& g = g_gamepads;
    g.slots.assign(size_t(joystickPads) + GAMEPAD_CONTROLLER_SLOTS, nullptr);
    g.controllerPads.clear();
    for (int32_t i = 0; i < GAMEPAD_CONTROLLER_SLOTS; ++i) {
        g.controllerPads.push_back(MakePad(kControllerButtons, kControllerAxes));
        g.slots[size_t(i)] = g.controllerPads.back().get();
    }
    if (joystickPads > 0) {
        int32_t given = 0;
        for (JoystickDevice& device : g.devices) {
            if (given++ >= joystickPads) break;
            // The pad is only assigned here. It becomes connected, and its event is posted, at the
            // first successful poll.
            device.pad = TakeFreePad();
            if (device.pad != nullptr) device.pad->description = device.productName;
        }
        for (size_t i = 0; i < g.joystickPads.size() && int32_t(i) < joystickPads; ++i)
            g.slots[GAMEPAD_CONTROLLER_SLOTS + i] = g.joystickPads[i].get();
    }
    // Comes last because connecting a pad looks up its index in the finished table.
    Gamepad_CheckXInput();
}

void UpdateControllerPad(Gamepad* pad, int32_t slot, const HostControllerState& state)
{
    float buttons[kControllerButtons];
    for (int32_t i = 0; i < kControllerButtons; ++i)
        buttons[i] = (state.buttons >> i) & 1 ? 1.0f : 0.0f;
    // The analogue triggers replace whatever bits 10 and 11 held; a reading of 128 gives 0.5.
    buttons[10] = float(state.leftTrigger) / 256.0f;
    buttons[11] = float(state.rightTrigger) / 256.0f;
    const float axes[kControllerAxes] = {float(state.thumbLX) / 32768.0f, float(state.thumbLY) / 32768.0f,
                                         float(state.thumbRX) / 32768.0f, float(state.thumbRY) / 32768.0f};
    pad->Store(buttons, axes);
    // Sent with every poll, so a changed vibration value reaches the device at the next step; 0.5
    // goes out as 32767.
    Host_ControllerSetRumble(slot, uint16_t(pad->vibrationLeft * 65535.0f), uint16_t(pad->vibrationRight * 65535.0f));
}

void PollJoysticks()
{
    for (JoystickDevice& device : g_gamepads.devices) {
        HostJoystickState state;
        // A failed read disconnects the pad but keeps the device and its pad together, so a later
        // good read connects the same pad index again.
        if (!Host_JoystickGetState(device.id, &state)) {
            if (device.pad != nullptr) Gamepad_SetConnected(device.pad, false);
            continue;
        }
        if (device.pad == nullptr) continue;
        // Store copies all 128 buttons and 40 axes, so the arrays have the full size and start at
        // zero for whatever the device does not report.
        float buttons[kJoystickButtons] = {};
        for (int32_t i = 0; i < state.buttonCount; ++i)
            buttons[i] = state.buttons[i] != 0 ? 1.0f : 0.0f;
        float axes[kJoystickAxes] = {};
        for (int32_t i = 0; i < HOST_JOYSTICK_AXES; ++i)
            axes[i] = float(state.axes[i]) / 1000.0f;
        for (int32_t k = 0; k < HOST_JOYSTICK_HATS; ++k) {
            // A centred hat leaves both of its axes at 0, which reads as no direction.
            if ((state.hats[k] & 0xFFFF) == HOST_HAT_CENTRED) continue;
            // The hat angle is in hundredths of a degree: 0 gives cosine 1 (up), 9000 gives sine 1
            // (right), and 4500 about 0.707 on both, a diagonal. The constant is slightly below
            // pi, so 18000 gives a sine near 0.0000006 instead of 0.
            const double angle = double(state.hats[k]) * 3.141592025756836 / 18000.0;
            axes[kHatAxes + 2 * k] = float(std::sin(angle));
            axes[kHatAxes + 2 * k + 1] = float(std::cos(angle));
        }
        device.pad->Store(buttons, axes);
        Gamepad_SetConnected(device.pad, true);
    }
}

const char* KindText(HostControllerKind kind)
{
    switch (kind) {
    case HostControllerKind::Gamepad: return "STANDARD GAMEPAD";
    case HostControllerKind::Wheel: return "WHEEL";
    case HostControllerKind::ArcadeStick: return "ARCADE STICK";
    case HostControllerKind::FlightStick: return "FLIGHT STICK";
    case HostControllerKind::DancePad: return "DANCE PAD";
    case HostControllerKind::Guitar: return "GUITAR";
    case HostControllerKind::DrumKit: return "DRUM KIT";
    // Null tells the caller to leave the description alone.
    default: return nullptr;
    }
}

} // namespace

// The vectors get their final sizes here, filled with zeros. Store and the range checks rely on
// the counts matching them, so neither may change later.
Gamepad::Gamepad(int32_t buttonCount, int32_t axisCount)
    : buttonCount(buttonCount), axisCount(axisCount), previousButtons(size_t(buttonCount)),
      buttons(size_t(buttonCount)), axes(size_t(axisCount)), previousAxes(size_t(axisCount))
{
}

// Both arrays must hold at least buttonCount and axisCount values. Keeping the old reading lets
// ButtonValue answer for the step before.
void Gamepad::Store(const float* newButtons, const float* newAxes)
{
    previousButtons = buttons;
    previousAxes = axes;
    std::copy(newButtons, newButtons + buttonCount, buttons.begin());
    std::copy(newAxes, newAxes + axisCount, axes.begin());
}

float Gamepad::ButtonValue(int32_t code, bool previous) const
{
    if (code < 0) return 0.0f;
    const std::vector<float>& b = previous ? previousButtons : buttons;
    // The flag bits must be stripped before the range check. Code 0x3021 leaves index 33 with the
    // negative bit: a value of -1 there reads as 1, a positive one as 0. The dead zone only gates
    // the value here and does not rescale it.
    if (code & GP_CODE_OTHER_KIND) {
        const std::vector<float>& a = previous ? previousAxes : axes;
        const int32_t rest = code & ~(GP_CODE_OTHER_KIND | GP_CODE_IGNORED);
        const int32_t index = rest & ~GP_CODE_NEGATIVE;
        if (index >= axisCount) return 0.0f;
        const float v = a[size_t(index)];
        if (rest & GP_CODE_NEGATIVE) return v < -axisDeadZone ? std::fabs(v) : 0.0f;
        return v > axisDeadZone ? v : 0.0f;
    }
    return code < buttonCount ? b[size_t(code)] : 0.0f;
}

float Gamepad::AxisValue(int32_t code) const
{
    if (code < 0) return 0.0f;
    // A button read as an axis skips the dead zone and the inversion.
    if (code & GP_CODE_OTHER_KIND) {
        const int32_t index = code & ~GP_CODE_OTHER_KIND;
        return index < buttonCount ? buttons[size_t(index)] : 0.0f;
    }
    float sign = 1.0f;
    if (code & GP_CODE_INVERTED) {
        sign = -1.0f;
        code &= ~GP_CODE_INVERTED;
    }
    if (code >= axisCount) return 0.0f;
    float v = axes[size_t(code)];
    const float d = axisDeadZone;
    if (d > 0.0f) {
        if (std::fabs(v) < d) return 0.0f;
        // Rescales what lies beyond the dead zone so the value rises from 0 without a jump: with a
        // zone of 0.2, a reading of 0.6 gives 0.4 / 0.8 = 0.5, and 1 stays 1.
        const float scaled = (std::fabs(v) - d) / (1.0f - d);
        v = v < 0.0f ? -scaled : scaled;
    }
    return v * sign;
}

// Has to run before Gamepad_Init, whose first controller check does nothing while the flag is
// false.
void Gamepad_LoadXInput()
{
    g_gamepads.controllersLoaded = Host_GamepadsStart();
}

void Gamepad_Init()
{
    GamepadState& g = g_gamepads;
    g.devices.clear();
    g.freePads.clear();
    // Without joysticks no joystick pads are made, and pad indices end at 3.
    if (g_RunnerOptions.noDirectInput) {
        CreateSlots(0);
        return;
    }
    if (Host_GamepadsStart()) {
        for (JoystickDevice& device : EnumerateJoysticks())
            if (Host_JoystickOpen(device.id)) g.devices.push_back(device);
    }
    g.joystickPads.clear();
    for (int32_t i = 0; i < GAMEPAD_JOYSTICK_PADS; ++i)
        g.joystickPads.push_back(MakePad(kJoystickButtons, kJoystickAxes));
    // Pushed in reverse so that the first pad is on top of the stack: the newest joystick then
    // gets the first joystick pad, index 4.
    for (auto it = g.joystickPads.rbegin(); it != g.joystickPads.rend(); ++it)
        g.freePads.push_back(it->get());
    CreateSlots(GAMEPAD_JOYSTICK_PADS);
}

void Gamepad_Update()
{
    if (!g_RunnerOptions.noDirectInput) PollJoysticks();
    if (!ControllersOn()) return;
    for (int32_t slot = 0; slot < GAMEPAD_CONTROLLER_SLOTS && slot < Gamepad_Count(); ++slot) {
        Gamepad* pad = g_gamepads.slots[size_t(slot)];
        // Polling only notices losses; a controller is connected by Gamepad_CheckXInput alone.
        if (!pad->connected) continue;
        HostControllerState state;
        if (!Host_ControllerGetState(slot, &state)) {
            pad->description.clear();
            Gamepad_SetConnected(pad, false);
        } else {
            UpdateControllerPad(pad, slot, state);
        }
    }
}

// Compares each slot with its pad's flag, so only slots that changed post an event and running it
// again is harmless.
void Gamepad_CheckXInput()
{
    if (!ControllersOn()) return;
    Host_ControllersRefresh();
    for (int32_t slot = 0; slot < GAMEPAD_CONTROLLER_SLOTS && slot < Gamepad_Count(); ++slot) {
        Gamepad* pad = g_gamepads.slots[size_t(slot)];
        HostControllerState state;
        if (!Host_ControllerGetState(slot, &state)) {
            if (pad->connected) {
                pad->description.clear();
                Gamepad_SetConnected(pad, false);
            }
            continue;
        }
        if (pad->connected) continue;
        std::string name;
        HostControllerKind kind;
        // A wheel named "X" becomes "X (WHEEL)". The text is set before the pad is announced.
        if (Host_ControllerGetInfo(slot, &name, &kind))
            if (const char* text = KindText(kind)) pad->description = name + " (" + text + ")";
        Gamepad_SetConnected(pad, true);
    }
}

// Matches attached joysticks to the known ones by id. Known ones move to the new list with their
// pads, so a joystick keeps its pad index, and what remains in g.devices afterwards has been
// unplugged.
void Gamepad_RescanDirectInput()
{
    GamepadState& g = g_gamepads;
    if (!Host_GamepadsStarted()) return;
    std::vector<JoystickDevice> list;
    for (JoystickDevice& found : EnumerateJoysticks()) {
        auto listed = std::find_if(g.devices.begin(), g.devices.end(),
                                   [&](const JoystickDevice& d) { return d.id == found.id; });
        if (listed != g.devices.end()) {
            list.push_back(*listed);
            g.devices.erase(listed);
            continue;
        }
        if (!Host_JoystickOpen(found.id)) continue;
        // New joysticks take pads before departed ones give theirs back below, so a pad freed by
        // this scan is first reused by a later one.
        found.pad = TakeFreePad();
        if (found.pad != nullptr) {
            found.pad->description = found.productName;
            Gamepad_SetConnected(found.pad, true);
        }
        list.push_back(found);
    }
    for (JoystickDevice& gone : g.devices) {
        if (gone.pad != nullptr) {
            Gamepad_SetConnected(gone.pad, false);
            gone.pad->description.clear();
            g.freePads.push_back(gone.pad);
        }
        Host_JoystickClose(gone.id);
    }
    g.devices = std::move(list);
}

void Gamepad_AnnounceConnected()
{
    for (const Gamepad* pad : g_gamepads.slots)
        if (pad->connected) PostEvent(pad, "gamepad discovered");
}

// The pointer lists are emptied before the pads they point to, and the joysticks are closed before
// the host side stops. No loss events are posted, and afterwards Gamepad_Count is 0, so lookups by
// index give null.
void Gamepad_Shutdown()
{
    GamepadState& g = g_gamepads;
    g.slots.clear();
    g.freePads.clear();
    g.controllerPads.clear();
    g.joystickPads.clear();
    for (const JoystickDevice& device : g.devices)
        Host_JoystickClose(device.id);
    g.devices.clear();
    g.missingLogged = false;
    g.controllersLoaded = false;
    Host_GamepadsStop();
}

Gamepad* Gamepad_Get(int32_t padIndex)
{
    if (padIndex < 0 || padIndex >= Gamepad_Count()) return nullptr;
    return g_gamepads.slots[size_t(padIndex)];
}

int32_t Gamepad_Count()
{
    return int32_t(g_gamepads.slots.size());
}

// GP_PADU (32781) is entry 12: 0 on pad 0, 0x1021 on pad 4. Codes below 32768 pass unchanged, and
// other codes that are not buttons give 0, which is a real button index and no error mark.
int32_t Gamepad_MapButton(int32_t padIndex, int32_t code)
{
    if (code < GP_FIRST_CODE) return code;
    if (code < GP_FACE1 || code > GP_PADR) return 0;
    const int32_t i = code - GP_FACE1;
    return padIndex < GAMEPAD_CONTROLLER_SLOTS ? kControllerButtonOf[i] : kJoystickButtonOf[i];
}

// GP_AXISRV (32788) is entry 3: inverted axis 3 on pad 0, axis 5 on pad 4. Unknown codes give axis
// 0.
int32_t Gamepad_MapAxis(int32_t padIndex, int32_t code)
{
    if (code < GP_FIRST_CODE) return code;
    if (code < GP_AXISLH || code > GP_AXISRV) return 0;
    const int32_t i = code - GP_AXISLH;
    return padIndex < GAMEPAD_CONTROLLER_SLOTS ? kControllerAxisOf[i] : kJoystickAxisOf[i];
}

void Gamepad_SetConnected(Gamepad* pad, bool connected)
{
    // Polling calls this every step, so without this test each step would post another event.
    if (pad->connected == connected) return;
    pad->connected = connected;
    if (!connected) {
        // Previous values are cleared as well, so a button held at the moment of loss does not
        // stay down.
        for (std::vector<float>* values : {&pad->previousButtons, &pad->buttons, &pad->axes, &pad->previousAxes})
            std::fill(values->begin(), values->end(), 0.0f);
    }
    PostEvent(pad, connected ? "gamepad discovered" : "gamepad lost");
}

// Gamepad_Shutdown resets both flags, which allows the message again in the next run.
void Gamepad_NoteMissingSupport()
{
    if (g_gamepads.controllersLoaded || g_gamepads.missingLogged) return;
    g_runnerConsole->Output("!!!!! game controller support not found. Gamepad support disabled\n");
    g_gamepads.missingLogged = true;
}
