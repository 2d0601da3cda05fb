/*
 * Answers script calls about the keyboard, mouse, joysticks and file dialogs by turning their
 * arguments into host calls and storing a number or string in `result`. Routines that read
 * arguments check the count first through HasArguments or JoystickCaps. Joystick and direct key
 * queries ask the host at the time of the call, while the mouse checks go through the input
 * module. The two waits block the caller, clearing the last key or button and then pumping
 * messages until the window side sets a new one. The file pickers block on a dialog as well and
 * put the chosen path on a whitelist before returning it.
 */
#include "Function/Function_Input.h"

#include "Base/Error.h"
#include "Function/Function_Arguments.h"
#include "IO/IO_Window.h"
#include "Host_Joystick.h"
#include "Host_Keyboard.h"
#include "Host_VirtualKeys.h"
#include "Host_Window.h"
#include "IO/IO_FileDialog.h"
#include "IO/IO_GameInput.h"
#include "IO/IO_Joystick.h"
#include "IO/IO_Main.h"
#include "IO/IO_Mouse.h"
#include "Support/Support_PathWhitelist.h"
#include "IO/IO_Record.h"
#include "Option/Option_RunnerState.h"
#include "Platform/Platform_Timing.h"

#include <cstdio>

namespace {

// 50 ms, so a waiting run pumps at most about 20 times a second and may notice a key up to one
// step late.
constexpr int64_t WAIT_STEP_MICROSECONDS = 50000;

// False after reporting "<routine>() - wrong number of arguments" when fewer
// arguments came than the routine reads.
bool HasArguments(int argc, int needed)
{
    // Extra arguments are accepted. On false most callers return at once and leave `result` as it
    // was.
    if (argc >= needed)
        return true;
    Builtin_ReportArgumentCount();
    return false;
}

// The joystick argument: 2 names the second system joystick, anything else the first.
int32_t JoystickArg(RValue* args)
{
    return GetArgInt32(args, 0) == 2 ? 1 : 0;
}

// Tests for a positive state because the sign carries a different fact: F_KeyboardCheckDirect
// reads a negative state as a key held down.
bool NumLockOn()
{
    return Host_GetKeyState(VK_NUMLOCK) > 0;
}

// `flag` must be a single JOY_RETURN bit, since it both tells the host which axis to read and
// selects the field below. A joystick that does not answer gives 0, the same value as a centred
// stick.
void JoystickAxis(RValue& result, int argc, RValue* args, uint32_t flag)
{
    if (!HasArguments(argc, 1))
        return;
    HostJoyInfo info;
    double position = 0.0;
    if (Host_JoyGetPosEx(JoystickArg(args), flag, &info)) {
        // The order follows the flag bits: JOY_RETURNZ is 4, or 1 << 2, so it picks index 2,
        // info.z.
        const uint32_t axes[] = {info.x, info.y, info.z, info.r, info.u, info.v};
        // Maps the raw range to about -1 to 1: 0 gives -1, 32767 gives 0 and 65535 gives just over
        // 1.
        for (int axis = 0; axis < 6; ++axis)
            if (flag == (1u << axis))
                position = static_cast<float>(axes[axis]) / 32767.0f - 1.0f;
    }
    ValueSetReal(result, position);
}

// The capabilities of the argument's joystick, false when it does not answer.
bool JoystickCaps(int argc, RValue* args, HostJoyCaps* caps)
{
    // The count is tested first, so the argument is not read when it is missing. `caps` may be
    // used only after a true result.
    return HasArguments(argc, 1) && Host_JoyGetDevCaps(JoystickArg(args), caps);
}

// Shared by the three button checks, which differ only in the function they pass. Device 0 is
// always the one asked.
void MouseCheck(RValue& result, int argc, RValue* args, int32_t (*check)(int32_t kind, int32_t device))
{
    if (HasArguments(argc, 1))
        ValueSetReal(result, check(GetArgInt32(args, 0), 0));
}

// The file-name pickers: the input state cleared around the dialog, and a
// chosen path on the read (open) or write (save) whitelist.
void PickFile(RValue& result, int argc, RValue* args, bool save, bool extended)
{
    // The plain pickers read a filter and a name; the extended ones also need a folder and a
    // title.
    if (!HasArguments(argc, extended ? 4 : 2))
        return;
    const char* filter = GetArgString(args, 0);
    const char* name = GetArgString(args, 1);
    const char* folder = extended ? GetArgString(args, 2) : nullptr;
    const char* title = extended ? GetArgString(args, 3) : nullptr;
    // Cleared before the dialog and again after it, so that keys or buttons from either side of
    // the blocking call do not linger in the input state.
    Input_Clear();
    const char* chosen = save ? FileDialog_Save(filter, name, folder, title) : FileDialog_Open(filter, name, folder, title);
    // Only a path that was really chosen is whitelisted; a null from the dialog adds nothing.
    if (chosen != nullptr)
        Whitelist_Add(save ? PathWhitelist_Write : PathWhitelist_Read, chosen, false);
    ValueSetString(result, chosen != nullptr ? chosen : "");
    Input_Clear();
}

// Pumps and sleeps until the window side's last key (or button) is set, or
// the run ends (the window closed). A played-back run does not wait: its
// steps come from the record file, which holds the key that ended the wait.
void WaitUntil(const int32_t& windowSideLast)
{
    // `windowSideLast` is a reference so that the loop sees what the message pump writes. With a
    // copy the value would stay 0 and only the end of the run could stop the wait.
    if (Input_IsPlayingBack())
        return;
    for (;;) {
        // Pumping comes before the test and the sleep, so a key already waiting in the message
        // queue ends the wait without a pause.
        Runner_PumpMessages();
        if (windowSideLast != 0 || RunState == 0)
            return;
        Timing_Sleep(WAIT_STEP_MICROSECONDS);
    }
}

} // namespace

void Input_WaitForKey()
{
    // Both sides are zeroed before waiting. A key left in g_windowInput from earlier would
    // otherwise end the wait on its first pass.
    g_gameInput.keyboard.lastKey = 0;
    g_windowInput.lastKey = 0;
    WaitUntil(g_windowInput.lastKey);
}

void Input_WaitForMouseButton()
{
    // The same reset as for keys, on mouse 0 and the window's button. It also takes place in a
    // played-back run, where WaitUntil then returns at once.
    g_gameInput.mouse[0].lastButton = 0;
    g_windowInput.lastButton = 0;
    WaitUntil(g_windowInput.lastButton);
}

void F_KeyboardGetNumlock(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    ValueSetReal(result, NumLockOn() ? 1 : 0);
}

void F_KeyboardSetNumlock(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!HasArguments(argc, 1))
        return;
    const bool on = GetArgBool(args, 0);
    // The host is called only when the wanted state differs from the present one, so setting the
    // same state twice has no further effect.
    if (on != NumLockOn())
        Host_SetNumLock(on);
}

void F_KeyboardKeyPress(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    // The event is queued for the host, with true for down; F_KeyboardKeyRelease queues the
    // matching up event with false.
    if (HasArguments(argc, 1))
        Host_QueueKey(GetArgInt32(args, 0), true);
}

void F_KeyboardKeyRelease(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    if (HasArguments(argc, 1))
        Host_QueueKey(GetArgInt32(args, 0), false);
}

void F_KeyboardCheckDirect(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!HasArguments(argc, 1))
        return;
    const int32_t key = GetArgInt32(args, 0);
    // The range test runs before the host query, so a key outside 0 to KEYBOARD_KEYS - 1 answers 0
    // without being looked up.
    ValueSetReal(result, key >= 0 && key < KEYBOARD_KEYS && Host_GetKeyState(key) < 0 ? 1 : 0);
}

void F_MouseCheckButton(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    MouseCheck(result, argc, args, Input_DeviceMouseCheck);
}

void F_MouseCheckButtonPressed(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    MouseCheck(result, argc, args, Input_DeviceMousePressedCheck);
}

void F_MouseCheckButtonReleased(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    MouseCheck(result, argc, args, Input_DeviceMouseReleasedCheck);
}

void F_JoystickExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    HostJoyInfo info;
    // A successful position read is the proof of presence; the position itself is dropped.
    if (HasArguments(argc, 1))
        ValueSetReal(result, Host_JoyGetPos(JoystickArg(args), &info) ? 1 : 0);
}

void F_JoystickDirection(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (HasArguments(argc, 1))
        ValueSetReal(result, Joystick_Direction(JoystickArg(args)));
}

void F_JoystickName(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    HostJoyCaps caps;
    if (!HasArguments(argc, 1))
        return;
    // Checks the count itself instead of using JoystickCaps, which would not tell a missing
    // argument from a silent joystick.
    ValueSetString(result, Host_JoyGetDevCaps(JoystickArg(args), &caps) ? caps.name.c_str() : "");
}

void F_JoystickAxes(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    HostJoyCaps caps;
    // `result` is written on every path here: a missing argument is reported and still yields 0,
    // as does a joystick that does not answer.
    ValueSetReal(result, JoystickCaps(argc, args, &caps) ? caps.numAxes : 0);
}

void F_JoystickButtons(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    HostJoyCaps caps;
    ValueSetReal(result, JoystickCaps(argc, args, &caps) ? caps.numButtons : 0);
}

void F_JoystickHasPov(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    HostJoyCaps caps;
    ValueSetReal(result, JoystickCaps(argc, args, &caps) && caps.caps != 0 ? 1 : 0);
}

void F_JoystickCheckButton(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!HasArguments(argc, 2))
        return;
    const int32_t button = GetArgInt32(args, 1);
    HostJoyInfo info;
    // Buttons count from 1 and bits from 0: button 3 tests 1u << 2, which is 4. The range test
    // comes first to keep the shift within 0 to 31, and the unsigned 1 is needed for button 32,
    // the top bit.
    const bool down = button >= 1 && button <= 32 && Host_JoyGetPosEx(JoystickArg(args), JOY_RETURNBUTTONS, &info) &&
                      (info.buttons & (1u << (button - 1))) != 0;
    ValueSetReal(result, down ? 1 : 0);
}

void F_JoystickXpos(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    JoystickAxis(result, argc, args, JOY_RETURNX);
}

void F_JoystickYpos(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    JoystickAxis(result, argc, args, JOY_RETURNY);
}

void F_JoystickZpos(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    JoystickAxis(result, argc, args, JOY_RETURNZ);
}

void F_JoystickRpos(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    JoystickAxis(result, argc, args, JOY_RETURNR);
}

void F_JoystickUpos(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    JoystickAxis(result, argc, args, JOY_RETURNU);
}

void F_JoystickVpos(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    JoystickAxis(result, argc, args, JOY_RETURNV);
}

void F_JoystickPov(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!HasArguments(argc, 1))
        return;
    HostJoyInfo info;
    double degrees = -1;
    // The host reports hundredths of a degree: 9000 becomes 90. A centred hat reads 65535, or
    // 655.35, which fails the limit and leaves -1.
    if (Host_JoyGetPosEx(JoystickArg(args), JOY_RETURNPOV, &info) && info.pov / 100.0 <= 360.0)
        degrees = info.pov / 100.0;
    ValueSetReal(result, degrees);
}

void F_KeyboardWait(RValue&, CInstance*, CInstance*, int, RValue*)
{
    Input_WaitForKey();
}

void F_MouseWait(RValue&, CInstance*, CInstance*, int, RValue*)
{
    Input_WaitForMouseButton();
}

void F_GetOpenFilename(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    PickFile(result, argc, args, false, false);
}

void F_GetSaveFilename(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    PickFile(result, argc, args, true, false);
}

void F_GetOpenFilenameExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    PickFile(result, argc, args, false, true);
}

void F_GetSaveFilenameExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    PickFile(result, argc, args, true, true);
}
