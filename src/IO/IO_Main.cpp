/*
 * Brings window input into the game once a step and ties the input and request services to the
 * start and end of a run. Window input gathers in g_windowInput; Input_Update clears the last
 * step's press, release and wheel values, then either replays a recorded step or takes a snapshot
 * and adds gamepads and virtual buttons. IO_RegisterModule hands function pointers to other
 * modules, IO_Init prepares the input state and IO_Shutdown releases it together with the web
 * requests.
 */
#include "IO/IO_Main.h"

#include "Base/Error_Context.h"
#include "Code/Code_BuiltinServices.h"
#include "Graphics_API/Graphics_DebugOverlay.h"
#include "Host_Joystick.h"
#include "Host_Window.h"
#include "IO/IO_Async.h"
#include "IO/IO_GameInput.h"
#include "IO/IO_Gamepad.h"
#include "IO/IO_Http.h"
#include "IO/IO_Keyboard.h"
#include "IO/IO_Mouse.h"
#include "IO/IO_Record.h"
#include "IO/IO_VirtualButtons.h"
#include "IO/IO_Window.h"
#include "Option/Option_RunnerOptions.h"
#include "Option/Option_RunnerState.h"
#include "Support/Support_SaveArea.h"
#include "Support/Support_Stream.h"

#include <cstring>
#include <string>

GameInputState g_gameInput;

namespace {

// Only the program's first snapshot carries the game side over to the window side.
bool g_snapshotTaken = false;

// Clears both sides, since a button left down in the window state would return with the next
// snapshot. The pointer position is kept.
void ClearMouseDevice0()
{
    MouseState& g = g_gameInput.mouse[0];
    WindowInputState& w = g_windowInput;
    g.lastButton = g.currentButton = w.lastButton = w.currentButton = 0;
    g.wheelUp = g.wheelDown = w.wheelUp = w.wheelDown = 0;
    for (uint8_t* table : {g.down, g.pressed, g.released, w.buttonDown, w.buttonPressed, w.buttonReleased})
        std::memset(table, 0, 3);
}

// The game side over the window side (the first snapshot only).
void CarryGameSideOver()
{
    // The snapshot copies the other way straight afterwards. Without this step, a value set on the
    // game side alone before then, such as a current key from Input_SetCurrentKey, would be lost.
    const KeyboardState& k = g_gameInput.keyboard;
    const MouseState& m = g_gameInput.mouse[0];
    WindowInputState& w = g_windowInput;
    std::memcpy(w.keyboardString, k.string, sizeof w.keyboardString);
    w.lastChar = k.lastChar;
    w.lastKey = k.lastKey;
    w.currentKey = k.currentKey;
    std::memcpy(w.keyDown, k.down, KEYBOARD_KEYS);
    std::memcpy(w.keyPressed, k.pressed, KEYBOARD_KEYS);
    std::memcpy(w.keyReleased, k.released, KEYBOARD_KEYS);
    w.lastButton = m.lastButton;
    w.currentButton = m.currentButton;
    std::memcpy(w.buttonDown, m.down, 3);
    std::memcpy(w.buttonPressed, m.pressed, 3);
    std::memcpy(w.buttonReleased, m.released, 3);
    w.wheelUp = m.wheelUp;
    w.wheelDown = m.wheelDown;
}

// Whole files for the streams: from the save area, else the game folder.
uint8_t* ReadExistingFile(const char* name, int64_t* length)
{
    const std::string path = SaveArea_FindExisting(name);
    // With no such file the length is left untouched, so the caller has to test the pointer first.
    return path.empty() ? nullptr : File_ReadWhole(path, length);
}

void InstallServices()
{
    BuiltinServices& s = g_builtinServices;
    s.getMouseButton = Input_GetMouseButton;
    s.getMouseLastButton = Input_GetLastMouseButton;
    s.setMouseButton = Input_SetMouseButton;
    s.setMouseLastButton = Input_SetLastMouseButton;
    s.getKeyboardKey = Input_GetCurrentKey;
    s.getKeyboardLastKey = Input_GetLastKey;
    s.setKeyboardKey = Input_SetCurrentKey;
    s.setKeyboardLastKey = Input_SetLastKey;
    s.getKeyboardLastChar = Input_GetLastChar;
    s.setKeyboardLastChar = Input_SetLastChar;
    s.getKeyboardString = Input_GetKeyboardString;
    s.setKeyboardString = Input_SetKeyboardString;
    s.asyncLoad = AsyncRequests_AsyncLoad;
    g_errorHooks.clearInput = Input_Clear;
    g_debugOverlayHooks.leftPressAt = Input_LeftPressAt;
    MemoryStream_SetFileReader(ReadExistingFile);
}

} // namespace

void Input_Clear()
{
    Input_ClearKeyboard();
    ClearMouseDevice0();
}

void Input_Init()
{
    std::memset(g_gameInput.pointers, 0, sizeof g_gameInput.pointers);
    Input_Clear();
    Input_ResetKeyMap();
    const RunnerOptions& o = g_RunnerOptions;
    // Without a file name neither option has an effect, and a record file still open is closed.
    // The playback option is passed on as it is, so it decides the mode when both are set.
    if ((o.recordInput || o.playbackInput) && !o.inputFile.empty())
        Input_OpenRecordFile(o.inputFile.c_str(), o.playbackInput);
    else
        Input_CloseRecordFile();
    VirtualButtons_Create();
}

void Input_End()
{
    Gamepad_Shutdown();
    Host_JoyCloseAll();
    Input_CloseRecordFile();
    VirtualButtons_Free();
}

void Input_Snapshot()
{
    GameInputState& g = g_gameInput;
    KeyboardState& k = g.keyboard;
    MouseState& m = g.mouse[0];
    WindowInputState& w = g_windowInput;
    if (!g_snapshotTaken) {
        g_snapshotTaken = true;
        CarryGameSideOver();
    }
    // Starts from the last known position, which also stays in force when there is no window or
    // the host gives no cursor position.
    HostPoint cursor{g.cursorX, g.cursorY};
    if (g_windowState.handle != nullptr && Host_GetCursorPos(&cursor)) {
        g.cursorX = cursor.x;
        g.cursorY = cursor.y;
    }
    m.windowX = g.windowXCopy = w.mouseX;
    m.windowY = g.windowYCopy = w.mouseY;
    Input_SetWindowPointer(0, g_RunnerInputTable[0], w.mouseX, w.mouseY);

    k.lastChar = w.lastChar;
    std::memcpy(k.string, w.keyboardString, sizeof k.string);
    k.lastKey = w.lastKey;
    k.currentKey = w.currentKey;
    std::memcpy(k.down, w.keyDown, KEYBOARD_KEYS);
    m.lastButton = w.lastButton;
    m.currentButton = w.currentButton;
    std::memcpy(m.down, w.buttonDown, 3);
    m.wheelUp = w.wheelUp;
    m.wheelDown = w.wheelDown;
    // Merged, not copied: the window flags are zeroed below, so a second snapshot in the same step
    // would otherwise wipe out a press already taken over. With the merge 1 | 0 stays 1.
    for (int32_t key = 0; key < KEYBOARD_KEYS; ++key) {
        k.pressed[key] |= w.keyPressed[key];
        k.released[key] |= w.keyReleased[key];
    }
    for (int32_t b = 0; b < 3; ++b) {
        m.pressed[b] |= w.buttonPressed[b];
        m.released[b] |= w.buttonReleased[b];
    }

    // Presses, releases and wheel moves are handed over once; left standing, they would be
    // reported again in every step. The down tables and the current and last values describe a
    // lasting state and are kept.
    std::memset(w.keyPressed, 0, KEYBOARD_KEYS);
    std::memset(w.keyReleased, 0, KEYBOARD_KEYS);
    w.wheelUp = w.wheelDown = 0;
    std::memset(w.buttonPressed, 0, 3);
    std::memset(w.buttonReleased, 0, 3);
}

void Input_Update()
{
    KeyboardState& k = g_gameInput.keyboard;
    // Has to come before the snapshot, which only adds to these flags; without it a press would
    // stay set from step to step.
    std::memset(k.pressed, 0, KEYBOARD_KEYS);
    std::memset(k.released, 0, KEYBOARD_KEYS);
    // Covers every mouse entry, although the snapshot fills only the first.
    for (MouseState& m : g_gameInput.mouse) {
        m.wheelUp = m.wheelDown = 0;
        std::memset(m.pressed, 0, 3);
        std::memset(m.released, 0, 3);
    }
    // During playback the recorded step stands in for the snapshot, the gamepads and the virtual
    // buttons, so none of them is read here.
    if (Input_IsPlayingBack()) {
        Input_ReadRecordedStep();
        return;
    }
    Input_Snapshot();
    Gamepad_Update();
    VirtualButtons_Update();
    // Comes last, after the snapshot, the gamepads and the virtual buttons have been updated for
    // this step.
    if (Input_IsRecording())
        Input_WriteRecordedStep();
}

void PointerSlots_Copy()
{
    // The copy is made byte by byte, so both tables must keep the same size and the same entry
    // layout.
    static_assert(sizeof g_gameInput.pointers == sizeof g_RunnerInputTable);
    std::memcpy(g_gameInput.pointers, g_RunnerInputTable, sizeof g_gameInput.pointers);
}

void IO_RegisterModule()
{
    InstallServices();
}

void IO_Init()
{
    Input_Init();
}

void IO_Shutdown()
{
    Input_End();
    // Joins the worker threads before the request list is cleared, because a running worker still
    // writes to its own record.
    Http_Shutdown();
    AsyncRequests_Clear();
}
