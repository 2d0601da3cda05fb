// The step's input phases: keyboard, joystick and mouse events.
#include "IO/IO_ViewMouseMap.h"
#include "IO/IO_Joystick.h"
#include "IO/IO_Keyboard.h"
#include "IO/IO_Main.h"
#include "IO/IO_Mouse.h"
#include "IO/IO_VirtualButtons.h"
#include "Object/Object_Instance.h"
#include "Option/Option_RunnerOptions.h"
#include "Run/Run_Dispatch.h"
#include "Run/Run_Step.h"

// HandleMouse refreshes these once a step; the mouse-over tests read them instead of asking for
// the position again.
float g_MouseX = 0, g_MouseY = 0, g_MousePreviousX = 0, g_MousePreviousY = 0;
uint32_t g_JoystickFlags = JOYSTICK_DETECT_AGAIN;

namespace {

constexpr int32_t EVENT_MOUSE_ENTER = 10;
constexpr int32_t EVENT_MOUSE_LEAVE = 11;

// -1 not computed yet, else whether some object has a joystick event.
int32_t g_joystickEventsUsed = -1;

bool IsJoystickEvent(int32_t sub)
{
    // Two joysticks with the same layout: 16 to 19 and 31 to 34 are axis directions, 21 to 28 and
    // 36 to 43 are buttons. The ranges must match the bases that HandleJoystick passes.
    return (sub >= 16 && sub <= 19) || (sub >= 21 && sub <= 28) || (sub >= 31 && sub <= 34) || (sub >= 36 && sub <= 43);
}

bool JoystickEventsUsed()
{
    if (g_joystickEventsUsed < 0) {
        // The scan of the object lists runs once and its answer holds until Step_Reset, so
        // joystick events added to the lists later go unnoticed until then.
        g_joystickEventsUsed = 0;
        for (int32_t sub = 0; sub < OBJECT_LIST_SUBEVENTS && g_joystickEventsUsed == 0; ++sub) {
            const ObjectIndexList* list = ObjectLists_Get(EVENT_MOUSE, sub);
            if (IsJoystickEvent(sub) && list != nullptr && list->count > 0) g_joystickEventsUsed = 1;
        }
    }
    return g_joystickEventsUsed != 0;
}

bool MouseOver(CInstance* instance)
{
    return instance->CollisionPoint(g_MouseX, g_MouseY, true);
}

// The events of one joystick: axes past the dead zone, then held buttons.
void DispatchJoystick(int32_t systemJoystick, int32_t axisBase, int32_t buttonBase)
{
    JoystickPosition position{};
    if (!Joystick_ReadPosition(systemJoystick, &position)) return;
    // Values from 20000 to 44000 count as centred. For the first joystick, x = 10000 gives event
    // 16 and x = 50000 gives 17; the y axis is tested separately, so a diagonal gives two events.
    if (position.x < 20000) Joystick_DispatchGlobal(axisBase);
    if (position.x > 44000) Joystick_DispatchGlobal(axisBase + 1);
    if (position.y < 20000) Joystick_DispatchGlobal(axisBase + 2);
    if (position.y > 44000) Joystick_DispatchGlobal(axisBase + 3);
    // Bit 0 is button 1: with base 20 it gives event 21, and bit 7 gives 28.
    for (int32_t n = 1; n <= 8; ++n)
        if (position.buttons & (1u << (n - 1))) Joystick_DispatchGlobal(buttonBase + n);
}

} // namespace

void Step_Reset()
{
    g_joystickEventsUsed = -1;
    g_JoystickFlags = JOYSTICK_DETECT_AGAIN;
    g_MouseX = g_MouseY = g_MousePreviousX = g_MousePreviousY = 0;
}

void Joystick_DetectAgain()
{
    g_JoystickFlags |= JOYSTICK_DETECT_AGAIN;
}

void Keyboard_DispatchDown(int32_t key)
{
    Dispatch_Event(EVENT_KEYBOARD, key);
}

void Keyboard_DispatchPressed(int32_t key)
{
    Dispatch_Event(EVENT_KEYPRESS, key);
}

void Keyboard_DispatchReleased(int32_t key)
{
    Dispatch_Event(EVENT_KEYRELEASE, key);
}

void HandleKeyboard()
{
    bool anyDown = false, anyPressed = false, anyReleased = false;
    // Starts at 8, which keeps codes 0 and 1 free for the summary events after the loop.
    for (int32_t key = 8; key <= 255; ++key) {
        const bool pressed = Input_KeyPressed(key) != 0;
        // A key pressed and let go between two steps may no longer be down; the pressed test still
        // gives it its down event, ahead of the pressed one.
        if (Input_KeyDown(key) || pressed) {
            anyDown = true;
            Keyboard_DispatchDown(key);
            if (pressed) {
                anyPressed = true;
                Keyboard_DispatchPressed(key);
            }
        }
        if (Input_KeyReleased(key)) {
            anyReleased = true;
            Keyboard_DispatchReleased(key);
        }
    }
    // Code 1 stands for some key and 0 for none, for each kind of event. Holding one key without a
    // new press gives down 1, pressed 0 and released 0.
    Keyboard_DispatchDown(anyDown ? 1 : 0);
    Keyboard_DispatchPressed(anyPressed ? 1 : 0);
    Keyboard_DispatchReleased(anyReleased ? 1 : 0);
}

void Joystick_DispatchGlobal(int32_t sub)
{
    Dispatch_Event(EVENT_MOUSE, sub);
}

void HandleJoystick()
{
    // Without joystick events in the game the devices are not read at all.
    if (g_RunnerOptions.noDirectInput || !JoystickEventsUsed()) return;
    if (g_JoystickFlags & JOYSTICK_DETECT_AGAIN) {
        // Cleared before the reads, so a joystick that no longer answers loses its bit. It is then
        // left alone until detection is asked for again.
        g_JoystickFlags = 0;
        JoystickPosition position{};
        if (Joystick_ReadPosition(0, &position)) g_JoystickFlags |= 1;
        if (Joystick_ReadPosition(1, &position)) g_JoystickFlags |= 2;
    }
    if (g_JoystickFlags & 1) DispatchJoystick(0, 16, 20);
    if (g_JoystickFlags & 2) DispatchJoystick(1, 31, 35);
}

void Mouse_DispatchLocal(int32_t sub)
{
    Dispatch_Walk(EVENT_MOUSE, sub, EventStamp_Take(), [sub](CInstance* instance) {
        // Tested at each instance's turn, so an earlier handler that moves an instance can change
        // whether it is hit.
        if (MouseOver(instance)) Event_Perform(instance, instance, EVENT_MOUSE, sub);
    });
}

void Mouse_DispatchGlobal(int32_t sub)
{
    Dispatch_Event(EVENT_MOUSE, sub);
}

void Mouse_DispatchEnterLeave()
{
    // One update of each instance's mouse-over history; an instance whose
    // object has both events is updated once (its stamp then equals the pass's).
    const int64_t update = EventStamp_Take();
    // Only objects listed for one of the two events are visited, so other instances keep an old
    // history.
    for (int32_t sub : {EVENT_MOUSE_ENTER, EVENT_MOUSE_LEAVE}) {
        const ObjectIndexList* list = ObjectLists_Get(EVENT_MOUSE, sub);
        for (int32_t i = 0; list != nullptr && i < list->count; ++i) {
            ObjectRecord* object = Object_Get(list->items[i]);
            for (auto* node = object != nullptr ? object->m_instances.First() : nullptr; node != nullptr;) {
                auto* next = node->next;
                CInstance* instance = node->value;
                if (Instance_IsLive(instance) && instance->m_creationStamp < update) {
                    instance->m_creationStamp = update;
                    const int32_t inside = MouseOver(instance) ? 1 : 2;
                    // Bits 0 and 1 say inside or outside now, bits 2 and 3 which of them changed.
                    // From outside (2) to inside (1) gives 1 | (3 << 2) = 13, which passes the
                    // enter test with 5. From inside to outside gives 14, which passes the leave
                    // test with 10. Staying inside gives 1 and neither.
                    instance->m_mouseOver = inside | ((inside ^ (instance->m_mouseOver & 3)) << 2);
                }
                node = next;
            }
        }
    }
    // The histories are complete before the first event runs, so an enter handler that moves
    // instances does not alter who receives leave in this pass.
    Dispatch_Walk(EVENT_MOUSE, EVENT_MOUSE_ENTER, EventStamp_Take(), [](CInstance* instance) {
        if ((instance->m_mouseOver & 5) == 5) Event_Perform(instance, instance, EVENT_MOUSE, EVENT_MOUSE_ENTER);
    });
    Dispatch_Walk(EVENT_MOUSE, EVENT_MOUSE_LEAVE, EventStamp_Take(), [](CInstance* instance) {
        if ((instance->m_mouseOver & 10) == 10) Event_Perform(instance, instance, EVENT_MOUSE, EVENT_MOUSE_LEAVE);
    });
}

void HandleMouse()
{
    ProfilePhase profile(PHASE_HANDLE_MOUSE);
    // The old position is saved before it is overwritten, and the new one must be in place before
    // the dispatches below test against it.
    g_MousePreviousX = g_MouseX;
    g_MousePreviousY = g_MouseY;
    g_MouseX = static_cast<float>(Input_GetMouseRoomX(0));
    g_MouseY = static_cast<float>(Input_GetMouseRoomY(0));
    bool anyHeld = false;
    for (int32_t b = 1; b <= 3; ++b) {
        // A press counts as held even if the button is already up again. Button 1 gives local
        // event 0 and global event 50.
        if (!Input_MouseButtonDown(b, 0) && !Input_MouseButtonPressed(b, 0)) continue;
        anyHeld = true;
        Mouse_DispatchLocal(b - 1);
        Mouse_DispatchGlobal(49 + b);
    }
    // Local event 3 means no button, so one held button of the three suppresses it.
    if (!anyHeld) Mouse_DispatchLocal(3);
    for (int32_t b = 1; b <= 3; ++b) {
        if (!Input_MouseButtonPressed(b, 0)) continue;
        Mouse_DispatchLocal(3 + b);
        // Sent once for each pressed button, between its local event and its own global one:
        // button 2 gives 5, 12, 54.
        Mouse_DispatchGlobal(12);
        Mouse_DispatchGlobal(52 + b);
    }
    for (int32_t b = 1; b <= 3; ++b) {
        if (!Input_MouseButtonReleased(b, 0)) continue;
        Mouse_DispatchLocal(6 + b);
        // The same pattern for releases: button 2 gives 8, 13, 57.
        Mouse_DispatchGlobal(13);
        Mouse_DispatchGlobal(55 + b);
    }
    Mouse_DispatchEnterLeave();
    if (Input_MouseWheelUp(0)) Mouse_DispatchGlobal(60);
    if (Input_MouseWheelDown(0)) Mouse_DispatchGlobal(61);
}
