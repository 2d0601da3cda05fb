// The game-pad built-ins: answers read from the pad objects of the game-pad
// layer. Every result is a real, 0 for a pad index outside the table.
#include "Function/Function_Gamepad.h"

#include "Platform/Console.h"
#include "Base/Error.h"
#include "Code/Code_Function.h"
#include "Function/Function_Arguments.h"
#include "IO/IO_Gamepad.h"

#include <algorithm>

namespace {

// Answers script questions about game pads and changes their settings, working on the pad objects
// that Gamepad_Get returns. Most routines fetch their pad through PadArgument, which puts 0 in the
// result first, so they write an answer only when there is a pad. Those that read buttons and axes
// or drive the pad go through ReadingPad, and script button and axis numbers are mapped for the
// given pad before a value is read. Gamepad_RegisterBuiltins publishes the table and then loads
// the controller interface.
template <TRoutine routine, int reads>
constexpr TRoutine Reads = Builtin_ReadsAtLeast<routine, reads>;

// Because the result is already 0 when this returns, a caller can stop at a null pad without
// writing anything, and the setters answer 0 as well.
Gamepad* PadArgument(RValue& result, RValue* args)
{
    ValueSetReal(result, 0.0);
    return Gamepad_Get(GetArgInt32(args, 0));
}

BUILTIN_ROUTINE(F_GamepadIsSupported) { ValueSetReal(result, g_gamepads.controllersLoaded ? 1.0 : 0.0); }

BUILTIN_ROUTINE(F_GamepadGetDeviceCount) { ValueSetReal(result, Gamepad_Count()); }

BUILTIN_ROUTINE(F_GamepadIsConnected)
{
    if (Gamepad* pad = PadArgument(result, args)) ValueSetReal(result, pad->connected ? 1.0 : 0.0);
}

BUILTIN_ROUTINE(F_GamepadGetDescription)
{
    // PadArgument is not used here because it would put a real in the result; this answer is a
    // text, empty for a bad index.
    const Gamepad* pad = Gamepad_Get(GetArgInt32(args, 0));
    ValueSetString(result, pad != nullptr ? pad->description.c_str() : "");
}

// A setting from 0 to 1; a value outside is refused with the message.
void SetUnitSetting(float& setting, double value, const char* refusal)
{
    // Both ends are accepted. A refused value such as 1.5 leaves the old setting in place.
    if (value < 0.0 || value > 1.0) Error_Report(refusal, false);
    else setting = float(value);
}

BUILTIN_ROUTINE(F_GamepadGetButtonThreshold)
{
    if (Gamepad* pad = PadArgument(result, args)) ValueSetReal(result, pad->buttonThreshold);
}

BUILTIN_ROUTINE(F_GamepadSetButtonThreshold)
{
    if (Gamepad* pad = PadArgument(result, args))
        SetUnitSetting(pad->buttonThreshold, GetArgReal(args, 1), "Button threshold is outside the accepted range");
}

BUILTIN_ROUTINE(F_GamepadGetAxisDeadzone)
{
    if (Gamepad* pad = PadArgument(result, args)) ValueSetReal(result, pad->axisDeadZone);
}

BUILTIN_ROUTINE(F_GamepadSetAxisDeadzone)
{
    if (Gamepad* pad = PadArgument(result, args))
        SetUnitSetting(pad->axisDeadZone, GetArgReal(args, 1), "Axis dead zone is outside the accepted range");
}

BUILTIN_ROUTINE(F_GamepadButtonCount)
{
    // A pad can be in the table without being connected; it then reports 0 buttons.
    if (Gamepad* pad = PadArgument(result, args)) ValueSetReal(result, pad->connected ? pad->buttonCount : 0);
}

BUILTIN_ROUTINE(F_GamepadAxisCount)
{
    if (Gamepad* pad = PadArgument(result, args)) ValueSetReal(result, pad->connected ? pad->axisCount : 0);
}

// The pad of a reading built-in, or null (result 0) for a bad pad index; a
// missing controller interface is noted on the log first.
Gamepad* ReadingPad(RValue& result, RValue* args)
{
    // Comes before the index is looked at, so the note is made for a bad pad index too.
    Gamepad_NoteMissingSupport();
    return PadArgument(result, args);
}

enum class Edge { Held, Pressed, Released };

template <Edge edge>
BUILTIN_ROUTINE(F_GamepadButtonCheck)
{
    Gamepad* pad = ReadingPad(result, args);
    if (pad == nullptr) return;
    const int32_t code = Gamepad_MapButton(GetArgInt32(args, 0), GetArgInt32(args, 1));
    // A button without a mapping leaves the 0 that PadArgument wrote.
    if (code < 0) return;
    // The current and the previous value are measured against the same threshold. With a threshold
    // of 0.5, going from 0.2 to 0.7 counts as pressed and held, and going from 0.7 to 0.2 counts
    // as released.
    const bool now = pad->ButtonValue(code, false) >= pad->buttonThreshold;
    const bool before = pad->ButtonValue(code, true) >= pad->buttonThreshold;
    const bool answer = edge == Edge::Held ? now : edge == Edge::Pressed ? now && !before : !now && before;
    ValueSetReal(result, answer ? 1.0 : 0.0);
}

BUILTIN_ROUTINE(F_GamepadButtonValue)
{
    // Gives the value itself, without comparing it with the button threshold.
    if (Gamepad* pad = ReadingPad(result, args))
        ValueSetReal(result, pad->ButtonValue(Gamepad_MapButton(GetArgInt32(args, 0), GetArgInt32(args, 1)), false));
}

BUILTIN_ROUTINE(F_GamepadAxisValue)
{
    if (Gamepad* pad = ReadingPad(result, args))
        ValueSetReal(result, pad->AxisValue(Gamepad_MapAxis(GetArgInt32(args, 0), GetArgInt32(args, 1))));
}

BUILTIN_ROUTINE(F_GamepadSetVibration)
{
    if (Gamepad* pad = ReadingPad(result, args)) {
        // Strengths outside 0 to 1 are pulled to the nearest end, not refused as in
        // SetUnitSetting: 1.7 becomes 1.0.
        pad->vibrationLeft = float(std::clamp(GetArgReal(args, 1), 0.0, 1.0));
        pad->vibrationRight = float(std::clamp(GetArgReal(args, 2), 0.0, 1.0));
    }
}

BUILTIN_ROUTINE(F_GamepadSetColour)
{
    if (ReadingPad(result, args) == nullptr) return;
    const uint32_t colour = GetArgUint32(args, 1);
    // Script colours hold red in the lowest byte, while the logged number has it above green and
    // blue: 0x336699 splits into red 0x99, green 0x66 and blue 0x33 and is printed as 0x1996633.
    const uint32_t red = colour & 0xFF, green = (colour >> 8) & 0xFF, blue = (colour >> 16) & 0xFF;
    g_runnerConsole->Output("setting pad color to 0x%x\n", 0x01000000u + red * 0x10000u + green * 0x100u + blue);
}

// Both spellings of the colour setter share one routine. The number given to Reads must cover the
// highest argument the body reads.
const BuiltinTableEntry kGamepadBuiltins[] = {
    {"gamepad_is_supported", F_GamepadIsSupported, 0, true},
    {"gamepad_get_device_count", F_GamepadGetDeviceCount, 0, true},
    {"gamepad_is_connected", Reads<F_GamepadIsConnected, 1>, 1, true},
    {"gamepad_get_description", Reads<F_GamepadGetDescription, 1>, 1, true},
    {"gamepad_get_button_threshold", Reads<F_GamepadGetButtonThreshold, 1>, 1, true},
    {"gamepad_set_button_threshold", Reads<F_GamepadSetButtonThreshold, 2>, 2, true},
    {"gamepad_get_axis_deadzone", Reads<F_GamepadGetAxisDeadzone, 1>, 1, true},
    {"gamepad_set_axis_deadzone", Reads<F_GamepadSetAxisDeadzone, 2>, 2, true},
    {"gamepad_button_count", Reads<F_GamepadButtonCount, 1>, 1, true},
    {"gamepad_button_check", Reads<F_GamepadButtonCheck<Edge::Held>, 2>, 2, true},
    {"gamepad_button_check_pressed", Reads<F_GamepadButtonCheck<Edge::Pressed>, 2>, 2, true},
    {"gamepad_button_check_released", Reads<F_GamepadButtonCheck<Edge::Released>, 2>, 2, true},
    {"gamepad_button_value", Reads<F_GamepadButtonValue, 2>, 2, true},
    {"gamepad_axis_count", Reads<F_GamepadAxisCount, 1>, 1, true},
    {"gamepad_axis_value", Reads<F_GamepadAxisValue, 2>, 2, true},
    {"gamepad_set_vibration", Reads<F_GamepadSetVibration, 3>, 3, true},
    {"gamepad_set_color", Reads<F_GamepadSetColour, 2>, 2, true},
    {"gamepad_set_colour", Reads<F_GamepadSetColour, 2>, 2, true},
};

} // namespace

void Gamepad_RegisterBuiltins()
{
    Builtin_RegisterTable(kGamepadBuiltins);
    // Comes after registration, so the names are there for scripts whatever the loading brings.
    Gamepad_LoadXInput();
}
