/*
 * Checks how mouse events turn into button, wheel and position state for a game, read per device.
 * Events reach the window side when messages are pumped and the game side at the next input
 * update, so most tests work in whole steps and the position test splits them. Pointer slot 0
 * takes another path: the window procedure fills g_RunnerInputTable at once, and PointerSlots_Copy
 * brings it to the game side.
 */
#include "IO/InputTestSupport.h"

#include "Runner/Runner_State.h"

namespace MouseTests {

using MouseTest = InputTest;

// Unlike a key tapped within one step, which gives both a press and a release, a button clicked
// within one step loses its press. The last button still becomes 1.
TEST_F(MouseTest, AClickInsideOneStepIsAReleaseOnly)
{
    Button(SDL_BUTTON_LEFT, true, 10, 20);
    Button(SDL_BUTTON_LEFT, false, 10, 20);
    Step();
    EXPECT_EQ(Input_MouseButtonReleased(1, 0), 1);
    EXPECT_EQ(Input_MouseButtonPressed(1, 0), 0);
    EXPECT_EQ(Input_MouseButtonDown(1, 0), 0);
    EXPECT_EQ(Input_DeviceMouseReleasedCheck(1, 0), 1);
    EXPECT_EQ(Input_DeviceMousePressedCheck(MB_ANY, 0), 0);
    EXPECT_EQ(Input_GetLastMouseButton(0), 1);
    EXPECT_EQ(Input_GetMouseButton(0), 0);
}

TEST_F(MouseTest, AHeldButtonIsPressedThenDownThenReleased)
{
    Button(SDL_BUTTON_RIGHT, true);
    Step();
    // The right button is number 2 and the middle one 3, the reverse of SDL's numbering.
    EXPECT_EQ(Input_MouseButtonDown(2, 0), 1);
    EXPECT_EQ(Input_MouseButtonPressed(2, 0), 1);
    Step();
    EXPECT_EQ(Input_MouseButtonDown(2, 0), 1);
    EXPECT_EQ(Input_MouseButtonPressed(2, 0), 0);
    EXPECT_EQ(Input_GetMouseButton(0), 2);
    Button(SDL_BUTTON_RIGHT, false);
    Step();
    EXPECT_EQ(Input_MouseButtonDown(2, 0), 0);
    EXPECT_EQ(Input_MouseButtonReleased(2, 0), 1);
    Step();
    EXPECT_EQ(Input_MouseButtonReleased(2, 0), 0);
}

TEST_F(MouseTest, DeviceChecksOfAnyNoneAndEachButton)
{
    Step();
    EXPECT_EQ(Input_DeviceMouseCheck(MB_NONE, 0), 1);
    EXPECT_EQ(Input_DeviceMouseCheck(MB_ANY, 0), 0);
    Button(SDL_BUTTON_MIDDLE, true);
    Step();
    // The middle button is held on device 0. Devices run from 0 to 9: device 1 is valid and idle,
    // so MB_NONE gives 1 there, but a device out of range gives 0 even for MB_NONE.
    const struct {
        int32_t kind, device, expected;
    } cases[] = {{MB_NONE, 0, 0}, {MB_ANY, 0, 1}, {1, 0, 0}, {3, 0, 1}, {4, 0, 0}, {-2, 0, 0}, {MB_ANY, 1, 0},
                 {MB_NONE, 1, 1}, {MB_ANY, 10, 0}, {MB_NONE, -1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(Input_DeviceMouseCheck(c.kind, c.device), c.expected) << c.kind << " on " << c.device;
    EXPECT_EQ(Input_DeviceMousePressedCheck(3, 0), 1);
    Button(SDL_BUTTON_MIDDLE, false);
    Host_PumpMessages();
}

TEST_F(MouseTest, WheelCountsForOneStep)
{
    Wheel(1);
    Step();
    EXPECT_EQ(Input_MouseWheelUp(0), 1);
    EXPECT_EQ(Input_MouseWheelDown(0), 0);
    // The wheel state is a flag and not a count: two steps down still read as 1.
    Wheel(-2);
    Step();
    EXPECT_EQ(Input_MouseWheelUp(0), 0);
    EXPECT_EQ(Input_MouseWheelDown(0), 1);
    Step();
    EXPECT_EQ(Input_MouseWheelDown(0), 0);
    EXPECT_EQ(Input_MouseWheelUp(11), 0);
}

TEST_F(MouseTest, PositionIsTakenAtTheSnapshotAndLeftButtonFillsPointerSlotZero)
{
    Move(30, 40);
    Host_PumpMessages();
    EXPECT_EQ(Input_GetWindowMouseX(), 0); // the game side waits for the step
    Input_Update();
    EXPECT_EQ(Input_GetWindowMouseX(), 30);
    EXPECT_EQ(Input_GetWindowMouseY(), 40);
    EXPECT_EQ(g_gameInput.windowXCopy, 30);
    // Starting from -1 shows that a device out of range writes zeros instead of leaving the
    // variables alone.
    int32_t x = -1, y = -1;
    Input_GetDeviceWindowMouse(10, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);

    Button(SDL_BUTTON_LEFT, true, 12, 34);
    Host_PumpMessages();
    EXPECT_EQ(g_RunnerInputTable[0], 0x80000003u);
    EXPECT_EQ(g_RunnerInputTable[1], 12u);
    EXPECT_EQ(g_RunnerInputTable[2], 34u);
    PointerSlots_Copy();
    EXPECT_EQ(g_gameInput.pointers[0].flags, 0x80000003u);
    EXPECT_EQ(g_gameInput.pointers[0].x, 12);
    Button(SDL_BUTTON_LEFT, false, 13, 35);
    Button(SDL_BUTTON_RIGHT, true, 50, 50); // only the left button feeds the slot
    Host_PumpMessages();
    EXPECT_EQ(g_RunnerInputTable[0], 0u);
    // The slot keeps the place of the left release, x = 13; had the right press fed it, this would
    // be 50.
    EXPECT_EQ(g_RunnerInputTable[1], 13u);
    Button(SDL_BUTTON_RIGHT, false);
    Host_PumpMessages();
}

TEST_F(MouseTest, SettersAndClearIgnoreBadButtonsAndDevices)
{
    Input_SetMouseButton(2, 3);
    Input_SetMouseButton(4, 3);
    Input_SetMouseButton(1, 10);
    Input_SetLastMouseButton(0, 3);
    // Only the first call took effect: button 4 did not replace the 2, and device 10 still reads 0
    // below.
    EXPECT_EQ(Input_GetMouseButton(3), 2);
    EXPECT_EQ(Input_GetLastMouseButton(3), 0);
    EXPECT_EQ(Input_GetMouseButton(10), 0);

    Button(SDL_BUTTON_LEFT, true);
    Step();
    Input_ClearMouseButton(1, 0);
    EXPECT_EQ(Input_MouseButtonDown(1, 0), 0);
    Step(); // cleared on the window side too
    EXPECT_EQ(Input_MouseButtonDown(1, 0), 0);
    // Neither a bad button nor a bad device has an effect to check; the calls just have to return.
    Input_ClearMouseButton(0, 0);
    Input_ClearMouseButton(1, 12);
    Button(SDL_BUTTON_LEFT, false);
    Host_PumpMessages();
}

} // namespace MouseTests
