/*
 * Calls the input built-ins directly as routines, not by name, and checks them against the state
 * the window procedure builds. Simulated keys and buttons go into the event queue, a Step takes
 * them out, and only then do the checks see them. The joystick tests differ: they move a virtual
 * SDL device and read it at once, with no step between. Tests that leave keys or buttons down
 * release them and pump the queue, because the input state is shared.
 */
#include "Base/Error.h"
#include "Base/Error_Context.h"
#include "Function/Function_Input.h"
#include "IO/InputTestSupport.h"
#include "IO/IO_Joystick.h"
#include "Runner/Runner_State.h"
#include "Support/Support_ChunkRegistry.h"
#include "Code/Code_BuiltinServices.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace InputBuiltinsTests {

RValue Real(double value)
{
    RValue v;
    ValueMakeReal(v, value);
    return v;
}

// Returns NAN when the routine leaves no real, so a missing result never equals an expected
// number. One test uses this to see that a call with too few arguments gave none.
double Call(TRoutine routine, std::vector<RValue> args = {})
{
    RValue result;
    ValueMakeUndefined(result);
    routine(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    return ValueKind(result) == VALUE_REAL ? result.val : NAN;
}

// Copies the text before freeing the result, and gives a marker text if the result is not a
// string.
std::string CallText(TRoutine routine, std::vector<RValue> args)
{
    RValue result;
    ValueMakeUndefined(result);
    routine(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    std::string text = ValueKind(result) == VALUE_STRING ? ValueStringText(result) : "<not a string>";
    ValueFree(result);
    return text;
}

using InputBuiltinsTest = InputTest;

TEST_F(InputBuiltinsTest, TheModuleInstallsItsServices)
{
    // Starts from empty registries, so that the services checked below can only come from the
    // registration that follows.
    Runner_ClearRegistries();
    IO_RegisterModule();
    // The module's services: the built-in variables and the error reporter.
    EXPECT_EQ(g_builtinServices.getKeyboardString, &Input_GetKeyboardString);
    // Gives the error reporter something to clear: reporting an error must empty the typed text.
    Input_SetKeyboardString("typed");
    Error_ReportRuntime("an error", false);
    EXPECT_STREQ(Input_GetKeyboardString(), "");
}

TEST_F(InputBuiltinsTest, KeyPressComesBackThroughTheWindowProcedure)
{
    // Only queues the key. The direct check stays 0 until the step has passed the event through
    // the window procedure.
    Call(F_KeyboardKeyPress, {Real(65)});
    EXPECT_EQ(Call(F_KeyboardCheckDirect, {Real(65)}), 0); // not yet taken from the queue
    Step();
    EXPECT_EQ(Input_KeyPressed(65), 1);
    EXPECT_EQ(Call(F_KeyboardCheckDirect, {Real(65)}), 1);
    Call(F_KeyboardKeyRelease, {Real(65)});
    Step();
    EXPECT_EQ(Input_KeyReleased(65), 1);
    EXPECT_EQ(Call(F_KeyboardCheckDirect, {Real(65)}), 0);
    // 300 lies outside the key codes and simply reads as not held.
    EXPECT_EQ(Call(F_KeyboardCheckDirect, {Real(300)}), 0);

    // Keypad digits, the keypad's centre without Num Lock, sides of Shift and
    // Control, F16.
    for (int32_t vk : {VK_NUMPAD0 + 5, int(VK_CLEAR), int(VK_RSHIFT), int(VK_RCONTROL), 0x7F, int(VK_DECIMAL)}) {
        Call(F_KeyboardKeyPress, {Real(vk)});
        Step();
        EXPECT_EQ(Input_KeyPressed(vk), 1) << vk;
        Call(F_KeyboardKeyRelease, {Real(vk)});
        // The release is processed before the next key, so each press is seen as a new one.
        Step();
    }
    Call(F_KeyboardKeyPress, {Real(0xFF)}); // no key gives this code
    Call(F_KeyboardKeyPress, {Real(-5)});
    Step();
    // VK_DECIMAL was the last key of the loop; the two codes that match no key must not replace
    // it.
    EXPECT_EQ(Input_GetLastKey(), VK_DECIMAL);
}

TEST_F(InputBuiltinsTest, NumLockIsTheRunnersOwn)
{
    // The new state is answered at once, before the simulated key press has passed through the
    // window.
    Call(F_KeyboardSetNumlock, {Real(1)});
    EXPECT_EQ(Call(F_KeyboardGetNumlock), 1);
    Step(); // the simulated press and release went through the window
    EXPECT_EQ(Input_KeyReleased(VK_NUMLOCK), 1);
    EXPECT_EQ(Call(F_KeyboardGetNumlock), 1);
    Call(F_KeyboardSetNumlock, {Real(1)}); // already on: nothing
    Step();
    // Setting the state it already has must not simulate a key, since a second press would switch
    // it back.
    EXPECT_EQ(Input_KeyReleased(VK_NUMLOCK), 0);
    Call(F_KeyboardSetNumlock, {Real(0)});
    EXPECT_EQ(Call(F_KeyboardGetNumlock), 0);
    // Takes the last simulated press and release out of the queue, so that they do not reach the
    // next test.
    Step();
}

TEST_F(InputBuiltinsTest, MouseChecksOfDeviceZero)
{
    // 0 asks whether no button is held and -1 whether one is, so the two answers swap once the
    // left button goes down. 4 names no button and gives 0.
    EXPECT_EQ(Call(F_MouseCheckButton, {Real(0)}), 1);
    EXPECT_EQ(Call(F_MouseCheckButton, {Real(-1)}), 0);
    Button(SDL_BUTTON_LEFT, true);
    Step();
    EXPECT_EQ(Call(F_MouseCheckButton, {Real(-1)}), 1);
    EXPECT_EQ(Call(F_MouseCheckButton, {Real(0)}), 0);
    EXPECT_EQ(Call(F_MouseCheckButton, {Real(4)}), 0);
    EXPECT_EQ(Call(F_MouseCheckButtonPressed, {Real(1)}), 1);
    Button(SDL_BUTTON_LEFT, false);
    Step();
    EXPECT_EQ(Call(F_MouseCheckButtonReleased, {Real(1)}), 1);
    // Too few arguments: reported, no result.
    EXPECT_TRUE(std::isnan(Call(F_MouseCheckButton)));
}

TEST_F(InputBuiltinsTest, WaitsEndAtAKeyAButtonOrTheEndOfTheRun)
{
    // The waits go on only while the run does. The key is queued before the call because the wait
    // blocks this same thread and nothing else could supply it.
    RunState = 1;
    Key(SDL_SCANCODE_B, true);
    Call(F_KeyboardWait);
    EXPECT_EQ(g_windowInput.lastKey, 'B');
    Button(SDL_BUTTON_RIGHT, true);
    Call(F_MouseWait);
    // The runner numbers the right button 2, unlike SDL, where it is 3.
    EXPECT_EQ(g_windowInput.lastButton, 2);
    Step();
    // The wait took the key from the queue, but the next step must still report it as pressed.
    EXPECT_EQ(Input_KeyPressed('B'), 1);
    RunState = 0; // the window closed: no key will come
    Call(F_KeyboardWait);
    Call(F_MouseWait);
    EXPECT_EQ(g_windowInput.lastKey, 0);
    // Both are released and pumped through, so that neither stays held for later tests.
    Key(SDL_SCANCODE_B, false);
    Button(SDL_BUTTON_RIGHT, false);
    Host_PumpMessages();
}

// Adds one virtual joystick to the window fixture. The tests rely on it being the first device, so
// they are skipped when a real one is attached.
class JoystickTest : public InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
        if (SDL_NumJoysticks() != 0)
            GTEST_SKIP() << "a real joystick is attached";
    }
    void TearDown() override
    {
        // TearDown also runs after a skip or a failed Attach, so both steps check what was really
        // opened. The handle is closed before the device is detached.
        if (m_stick != nullptr)
            SDL_JoystickClose(m_stick);
        if (m_index >= 0)
            SDL_JoystickDetachVirtual(m_index);
        InputTest::TearDown();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    // Takes the numbers of controls so that tests can leave some out. An ASSERT in here ends only
    // this helper, not the test that called it.
    void Attach(int axes, int buttons, int hats)
    {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = static_cast<Uint16>(axes);
        desc.nbuttons = static_cast<Uint16>(buttons);
        desc.nhats = static_cast<Uint16>(hats);
        desc.name = "Test Stick";
        m_index = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_EQ(m_index, 0);
        m_stick = SDL_JoystickOpen(m_index);
        ASSERT_NE(m_stick, nullptr);
    }
    int m_index = -1;
    SDL_Joystick* m_stick = nullptr;
};

TEST_F(JoystickTest, NoJoystickGivesTheNeutralAnswers)
{
    EXPECT_EQ(Call(F_JoystickExists, {Real(1)}), 0);
    // Directions are numbered like the keypad's key codes: 101 is VK_NUMPAD0 + 5, the centre.
    EXPECT_EQ(Call(F_JoystickDirection, {Real(1)}), 101);
    EXPECT_EQ(Call(F_JoystickPov, {Real(1)}), -1);
    EXPECT_EQ(Call(F_JoystickXpos, {Real(1)}), 0);
    EXPECT_EQ(Call(F_JoystickAxes, {Real(1)}), 0);
    EXPECT_EQ(Call(F_JoystickHasPov, {Real(1)}), 0);
    EXPECT_EQ(CallText(F_JoystickName, {Real(1)}), "");
    JoystickPosition position;
    EXPECT_FALSE(Joystick_ReadPosition(0, &position));
}

TEST_F(JoystickTest, FirstJoystickAnswersForEveryIdButTwo)
{
    Attach(6, 12, 1);
    for (int id : {0, 1, 3})
        EXPECT_EQ(Call(F_JoystickExists, {Real(id)}), 1) << id;
    // Id 2 alone means a second joystick, which is not attached; the other ids tried fall back to
    // the first.
    EXPECT_EQ(Call(F_JoystickExists, {Real(2)}), 0);
    EXPECT_EQ(CallText(F_JoystickName, {Real(1)}), "Test Stick");
    EXPECT_EQ(Call(F_JoystickAxes, {Real(1)}), 6);
    EXPECT_EQ(Call(F_JoystickButtons, {Real(1)}), 12);
    EXPECT_EQ(Call(F_JoystickHasPov, {Real(1)}), 1);

    // At rest: the centre.
    EXPECT_EQ(Call(F_JoystickDirection, {Real(1)}), 101);
    EXPECT_EQ(Call(F_JoystickXpos, {Real(1)}), 0);
    EXPECT_EQ(Call(F_JoystickPov, {Real(1)}), -1);

    SDL_JoystickSetVirtualAxis(m_stick, 0, -32768);
    SDL_JoystickSetVirtualAxis(m_stick, 1, 32767);
    SDL_JoystickSetVirtualAxis(m_stick, 5, 16384);
    SDL_JoystickSetVirtualHat(m_stick, 0, SDL_HAT_RIGHT);
    SDL_JoystickSetVirtualButton(m_stick, 2, 1);
    // 97 is VK_NUMPAD0 + 1, the keypad's lower left: X is at its minimum and Y, which grows
    // downwards, at its maximum.
    EXPECT_EQ(Call(F_JoystickDirection, {Real(1)}), 97); // down-left
    EXPECT_EQ(Call(F_JoystickXpos, {Real(1)}), -1);
    // The position runs from 0 to 65535 and is divided by 32767, so the far end comes out slightly
    // above 1. The expected value repeats the float arithmetic to match exactly.
    EXPECT_EQ(Call(F_JoystickYpos, {Real(1)}), float(65535) / 32767.0f - 1.0f);
    EXPECT_NEAR(Call(F_JoystickVpos, {Real(1)}), 0.5, 0.001);
    // The hat is given in degrees clockwise from up, so right is 90 and upper left is 315; -1
    // means centred.
    EXPECT_EQ(Call(F_JoystickPov, {Real(1)}), 90);
    // Scripts count buttons from 1, so SDL's button 2 is their button 3. Numbers outside 1 to 32,
    // such as 0 and 33, read as not held.
    EXPECT_EQ(Call(F_JoystickCheckButton, {Real(1), Real(3)}), 1);
    EXPECT_EQ(Call(F_JoystickCheckButton, {Real(1), Real(2)}), 0);
    EXPECT_EQ(Call(F_JoystickCheckButton, {Real(1), Real(33)}), 0);
    EXPECT_EQ(Call(F_JoystickCheckButton, {Real(1), Real(0)}), 0);
    JoystickPosition position;
    ASSERT_TRUE(Joystick_ReadPosition(0, &position));
    // SDL's -32768 to 32767 is shifted to 0 to 65535, so the two ends used above give 0 and 65535.
    EXPECT_EQ(position.x, 0u);
    EXPECT_EQ(position.y, 65535u);
    // The buttons are a bit mask: SDL's button 2 sets the bit 1 << 2, which is 4.
    EXPECT_EQ(position.buttons, 4u);

    SDL_JoystickSetVirtualHat(m_stick, 0, SDL_HAT_LEFTUP);
    SDL_JoystickSetVirtualAxis(m_stick, 0, 32767);
    SDL_JoystickSetVirtualAxis(m_stick, 1, -32768);
    EXPECT_EQ(Call(F_JoystickPov, {Real(1)}), 315);
    EXPECT_EQ(Call(F_JoystickDirection, {Real(1)}), 105); // up-right
}

TEST_F(JoystickTest, AStickWithoutHatOrExtraAxesHasNoCapabilities)
{
    Attach(2, 4, 0);
    EXPECT_EQ(Call(F_JoystickHasPov, {Real(0)}), 0);
    // A missing hat answers just like a centred one, so only F_JoystickHasPov tells the two apart.
    EXPECT_EQ(Call(F_JoystickPov, {Real(0)}), -1);
    EXPECT_EQ(Call(F_JoystickZpos, {Real(0)}), 0); // an axis it lacks rests at the centre
}

} // namespace InputBuiltinsTests
