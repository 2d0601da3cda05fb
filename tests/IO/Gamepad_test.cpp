// Game pads read from SDL's virtual devices: a standard controller in the
// controller slots, plain joysticks in the joystick pads, hot-plugging
// through the window's device-change message with its events 75, and the
// built-ins' mapping, thresholds and dead zones.
#include "Platform/Console.h"
#include "Code/Code_Function.h"
#include "Fixtures/CaptureConsole.h"
#include "Fixtures/DsMapText.h"
#include "Function/Function_Gamepad.h"
#include "IO/IO_Async.h"
#include "IO/IO_Gamepad.h"
#include "IO/InputTestSupport.h"
#include "Option/Option_RunnerOptions.h"
#include "Support/Support_DsPool.h"

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace GamepadTests {

// One served event, copied out of the map so that a test can read it after the map is gone or
// reused. The numeric fields are compared directly with slot numbers.
struct PadEvent {
    int32_t event;
    std::string type;
    double padIndex;
};
// Events pile up over all the steps of a test, so the expected sizes count from SetUp and not from
// the last step. A test that wants a fresh count clears the vector itself.
std::vector<PadEvent> s_events;

// Passed to AsyncRequests_Process as its callback. The async_load map describes the event being
// served, so its texts are copied here, during the call.
void RecordEvent(int32_t event)
{
    const CDS_Map* map = DsMap_Get(AsyncRequests_AsyncLoad());
    s_events.push_back({event, DsMapText(map, "event_type"), std::atof(DsMapText(map, "pad_index").c_str())});
}

// A virtual device, opened so that the test can move its controls.
struct VirtualDevice {
    int index = -1;
    // The handle is what the SDL_JoystickSetVirtual calls need to move a control; Detach sets it
    // to null so that it is closed once.
    SDL_Joystick* handle = nullptr;
    SDL_JoystickID id = -1;

    // Closes the test's own handle, then unplugs the device. Setting index to -1 makes a second
    // call do nothing, which matters because TearDown detaches every device again, including those
    // a test has already unplugged.
    void Detach()
    {
        if (handle != nullptr) SDL_JoystickClose(handle);
        handle = nullptr;
        if (index >= 0) SDL_JoystickDetachVirtual(DeviceIndex());
        index = -1;
    }
    // SDL renumbers device indices when a device comes or goes, so the index saved at attachment
    // can be stale. The instance id stays with the device and is searched for here; -1 means that
    // it is no longer listed.
    int DeviceIndex() const
    {
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) return i;
        return -1;
    }
};

// Runs the real built-ins against virtual devices. A test attaches a device, moves its controls
// through the handle, lets StepAndServe carry the change into the pads and the event list, and
// then asks the built-ins by name. Moving a control has no effect on the answers until a step has
// run.
class GamepadTest : public InputTest {
protected:
    CaptureConsole console;
    tagIConsole* savedConsole = nullptr;
    // Holds every device a test attached, so that none stays plugged in for the next test.
    std::vector<VirtualDevice> devices;

    void SetUp() override
    {
        // The global console is replaced before anything is registered and put back last in
        // TearDown, so output in between lands in the capture. The pointer must not outlive this
        // fixture, which owns the capture.
        savedConsole = g_runnerConsole;
        g_runnerConsole = &console;
        s_events.clear();
        Builtin_FreeAll();
        Gamepad_RegisterBuiltins(); // starts the controller interface, as registration does
        InputTest::SetUp();         // the window: Gamepad_Init finds what is attached
    }
    void TearDown() override
    {
        // Devices are unplugged while the window still exists; only then does the base fixture
        // release the pads.
        for (VirtualDevice& d : devices) d.Detach();
        InputTest::TearDown(); // Input_End releases the pads
        // Drops events that were queued but not served, before the data structures are shut down.
        AsyncRequests_Clear();
        Ds_Shutdown();
        Builtin_FreeAll();
        // Option tests change these global options, so the defaults are restored for whatever runs
        // next.
        g_RunnerOptions = RunnerOptions{};
        g_runnerConsole = savedConsole;
    }

    // Describes the device to SDL, plugs it in and opens it. The result refers into the devices
    // vector, so a further Attach may move it: finish with one reference before attaching the next
    // device. The pads learn of the device only at the next step.
    VirtualDevice& Attach(SDL_JoystickType type, int axes, int buttons, int hats, const char* name)
    {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = Uint16(type);
        desc.naxes = Uint16(axes);
        desc.nbuttons = Uint16(buttons);
        desc.nhats = Uint16(hats);
        desc.name = name;
        VirtualDevice d;
        d.index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(d.index, 0) << SDL_GetError();
        d.handle = SDL_JoystickOpen(d.index);
        d.id = SDL_JoystickInstanceID(d.handle);
        devices.push_back(d);
        return devices.back();
    }
    // With this type and the full set of controls, SDL treats the device as a game controller
    // whose control numbers equal the SDL_CONTROLLER constants. That is why the tests pass those
    // constants as virtual button and axis indices.
    VirtualDevice& AttachController(const char* name = "Test Pad")
    {
        return Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0, name);
    }
    // A flight stick with no mapping is not a game controller to SDL, so it goes to the joystick
    // pads, whose slots start at 4.
    VirtualDevice& AttachJoystick(const char* name = "Test Stick")
    {
        return Attach(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 6, 12, 1, name);
    }

    // The device change reaches the window procedure, then one step's update
    // and the asynchronous events it queued.
    static void StepAndServe()
    {
        Step();
        AsyncRequests_Process(RecordEvent);
    }

    // Looks the built-in up by name and passes every argument as a real, as a script would. A
    // result that is not a real comes back as NAN, which equals nothing, so a comparison with an
    // expected number fails. A string result is freed first.
    static double Call(const char* name, std::vector<double> arguments = {})
    {
        int id = -1;
        EXPECT_TRUE(Builtin_Find(name, &id)) << name;
        std::vector<RValue> args(arguments.size());
        for (size_t i = 0; i < args.size(); ++i) ValueMakeReal(args[i], arguments[i]);
        RValue result;
        ValueMakeUndefined(result);
        Builtin_Call(id, result, nullptr, nullptr, int(args.size()), args.data());
        if (ValueKind(result) == VALUE_STRING) {
            ValueFree(result);
            return NAN;
        }
        return ValueKind(result) == VALUE_REAL ? result.val : NAN;
    }
    // Separate from Call because the answer is a string: the text is copied before the value is
    // freed. A result of another kind gives a marker text that no expected description matches.
    static std::string Description(int pad)
    {
        int id = -1;
        Builtin_Find("gamepad_get_description", &id);
        RValue arg, result;
        ValueMakeReal(arg, pad);
        ValueMakeUndefined(result);
        Builtin_Call(id, result, nullptr, nullptr, 1, &arg);
        std::string text = ValueKind(result) == VALUE_STRING ? ValueStringText(result) : "<not a string>";
        ValueFree(result);
        return text;
    }
};

TEST_F(GamepadTest, ControllerConnectsToSlotZeroAndReadsThroughTheMapping)
{
    EXPECT_EQ(Call("gamepad_is_supported"), 1);
    EXPECT_EQ(Call("gamepad_get_device_count"), 12);
    EXPECT_EQ(Call("gamepad_is_connected", {0}), 0);

    VirtualDevice& pad = AttachController();
    StepAndServe();
    // One attachment must give exactly one event, even though the step handles the device change
    // and reads the pad as well.
    ASSERT_EQ(s_events.size(), 1u);
    EXPECT_EQ(s_events[0].event, 75);
    EXPECT_EQ(s_events[0].type, "gamepad discovered");
    EXPECT_EQ(s_events[0].padIndex, 0);
    EXPECT_EQ(Call("gamepad_is_connected", {0}), 1);
    EXPECT_EQ(Description(0), "Test Pad (STANDARD GAMEPAD)");
    // Both counts describe the pad's fixed layout after mapping, not the number of controls the
    // SDL device has.
    EXPECT_EQ(Call("gamepad_button_count", {0}), 16);
    EXPECT_EQ(Call("gamepad_axis_count", {0}), 4);

    // A: gp_face1 held, then pressed on the first step only, released after.
    SDL_JoystickSetVirtualButton(pad.handle, SDL_CONTROLLER_BUTTON_A, 1);
    StepAndServe();
    EXPECT_EQ(Call("gamepad_button_check", {0, GP_FACE1}), 1);
    EXPECT_EQ(Call("gamepad_button_check_pressed", {0, GP_FACE1}), 1);
    EXPECT_EQ(Call("gamepad_button_check", {0, GP_FACE2}), 0);
    // Script constants and raw indices meet in the same pad: on a controller slot GP_FACE1 maps to
    // button 12, so both calls must agree.
    EXPECT_EQ(Call("gamepad_button_check", {0, 12}), 1) << "raw index of A";
    // Nothing moves in this step. The button is still down, but the previous step had it down too,
    // so it no longer counts as pressed.
    StepAndServe();
    EXPECT_EQ(Call("gamepad_button_check_pressed", {0, GP_FACE1}), 0);
    SDL_JoystickSetVirtualButton(pad.handle, SDL_CONTROLLER_BUTTON_A, 0);
    StepAndServe();
    EXPECT_EQ(Call("gamepad_button_check_released", {0, GP_FACE1}), 1);

    // The left stick pushed down reads positive on gp_axislv; right on gp_axislh.
    SDL_JoystickSetVirtualAxis(pad.handle, SDL_CONTROLLER_AXIS_LEFTY, 32767);
    // 16384 of 32767 is 0.50002, within the tolerance of 0.5. This holds only while no noticeable
    // dead zone is set, since one would rescale the value.
    SDL_JoystickSetVirtualAxis(pad.handle, SDL_CONTROLLER_AXIS_LEFTX, 16384);
    // A trigger pulled halfway reads 0.5 and is held at the default threshold.
    // Raw 1 of -32768..32767 is the controller's 16384 of 32767: byte 128 of 255.
    SDL_JoystickSetVirtualAxis(pad.handle, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1);
    SDL_JoystickSetVirtualButton(pad.handle, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
    StepAndServe();
    EXPECT_NEAR(Call("gamepad_axis_value", {0, GP_AXISLV}), 1.0, 1e-3);
    EXPECT_NEAR(Call("gamepad_axis_value", {0, GP_AXISLH}), 0.5, 1e-3);
    EXPECT_NEAR(Call("gamepad_button_value", {0, GP_SHOULDERLB}), 0.5, 1e-6);
    // The default threshold is 0.5 and the trigger reads 0.5, so a value that just reaches the
    // threshold already counts as held.
    EXPECT_EQ(Call("gamepad_button_check", {0, GP_SHOULDERLB}), 1);
    EXPECT_EQ(Call("gamepad_button_check", {0, GP_PADL}), 1);
    EXPECT_EQ(Call("gamepad_button_check", {0, GP_PADR}), 0);

    // Unplugged: lost, disconnected, values cleared.
    pad.Detach();
    StepAndServe();
    ASSERT_EQ(s_events.size(), 2u);
    EXPECT_EQ(s_events[1].type, "gamepad lost");
    EXPECT_EQ(s_events[1].padIndex, 0);
    EXPECT_EQ(Call("gamepad_is_connected", {0}), 0);
    // The stick was at full deflection when the device went away, so a zero here shows that the
    // old value was not kept.
    EXPECT_EQ(Call("gamepad_axis_value", {0, GP_AXISLV}), 0);
    EXPECT_EQ(Description(0), "");
}

TEST_F(GamepadTest, DeadZoneAndThresholdRules)
{
    VirtualDevice& pad = AttachController();
    StepAndServe();
    // With dead zone 0.2, a stick at 0.1 reads 0 and one at 0.6 reads 0.5
    // (negative sides alike).
    EXPECT_EQ(Call("gamepad_set_axis_deadzone", {0, 0.2}), 0);
    EXPECT_NEAR(Call("gamepad_get_axis_deadzone", {0}), 0.2, 1e-6);
    struct Case {
        int16_t raw;
        double expected;
    };
    // 19661 of 32767 is 0.6, and (0.6 - 0.2) / (1 - 0.2) gives 0.5: what lies beyond the dead zone
    // is stretched to the full range, so a stick at its end still reaches 1. 3277 is 0.1, which
    // lies inside the zone. The sign is put back afterwards.
    for (const Case& c : {Case{3277, 0.0}, Case{19661, 0.5}, Case{-19661, -0.5}, Case{-3277, 0.0}}) {
        SDL_JoystickSetVirtualAxis(pad.handle, SDL_CONTROLLER_AXIS_RIGHTX, c.raw);
        StepAndServe();
        EXPECT_NEAR(Call("gamepad_axis_value", {0, GP_AXISRH}), c.expected, 1e-3) << c.raw;
    }

    // A threshold outside 0..1 is refused with its message and keeps 0.5;
    // the dead zone likewise.
    testing::internal::CaptureStdout();
    // These messages are looked for on standard output, not in the console the fixture installed,
    // hence the separate capture around the two refused calls.
    Call("gamepad_set_button_threshold", {0, 1.5});
    EXPECT_NEAR(Call("gamepad_get_button_threshold", {0}), 0.5, 1e-6);
    Call("gamepad_set_axis_deadzone", {0, -0.1});
    // The refused call leaves the 0.2 set earlier in place; it does not fall back to a default.
    EXPECT_NEAR(Call("gamepad_get_axis_deadzone", {0}), 0.2, 1e-6);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Button threshold is outside the accepted range"), std::string::npos) << log;
    EXPECT_NE(log.find("Axis dead zone is outside the accepted range"), std::string::npos) << log;

    // A raised threshold makes the half-pulled trigger not held.
    Call("gamepad_set_button_threshold", {0, 0.75});
    // Raw 1 is the middle of the trigger's travel, so it reads about 0.5 and stays below the new
    // 0.75.
    SDL_JoystickSetVirtualAxis(pad.handle, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1);
    StepAndServe();
    EXPECT_EQ(Call("gamepad_button_check", {0, GP_SHOULDERRB}), 0);
    SDL_JoystickSetVirtualAxis(pad.handle, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    StepAndServe();
    // For a trigger, pressed means crossing the threshold between two steps: about 0.5 was below
    // 0.75 on the last step and 1 is above it now.
    EXPECT_EQ(Call("gamepad_button_check_pressed", {0, GP_SHOULDERRB}), 1);

    // Bad pad indices answer 0 (and "" for the description).
    for (double bad : {-1.0, 12.0, 1000.0}) {
        // With 12 slots the valid indices are 0 to 11, so 12 is the first one past the end.
        EXPECT_EQ(Call("gamepad_is_connected", {bad}), 0);
        EXPECT_EQ(Call("gamepad_button_check", {bad, GP_FACE1}), 0);
        EXPECT_EQ(Call("gamepad_axis_value", {bad, GP_AXISLH}), 0);
        EXPECT_EQ(Description(int(bad)), "");
    }
}

TEST_F(GamepadTest, JoystickTakesAJoystickPadAndItsHatDrivesTheDPad)
{
    VirtualDevice& stick = AttachJoystick();
    StepAndServe();
    ASSERT_EQ(s_events.size(), 1u);
    EXPECT_EQ(s_events[0].type, "gamepad discovered");
    // Slots 0 to 3 belong to controllers, so the first joystick lands in slot 4 even with all of
    // those empty.
    EXPECT_EQ(s_events[0].padIndex, 4);
    EXPECT_EQ(Description(4), "Test Stick");
    // A joystick pad reports a fixed 128 buttons and 40 axes, although this device has 12 buttons
    // and 6 axes.
    EXPECT_EQ(Call("gamepad_button_count", {4}), 128);
    EXPECT_EQ(Call("gamepad_axis_count", {4}), 40);

    // Hat to the upper right: up and right both held (sin and cos 0.707).
    SDL_JoystickSetVirtualHat(stick.handle, 0, SDL_HAT_RIGHTUP);
    SDL_JoystickSetVirtualButton(stick.handle, 9, 1);
    SDL_JoystickSetVirtualAxis(stick.handle, 5, -32767);
    StepAndServe();
    EXPECT_EQ(Call("gamepad_button_check", {4, GP_PADU}), 1);
    EXPECT_EQ(Call("gamepad_button_check", {4, GP_PADR}), 1);
    EXPECT_EQ(Call("gamepad_button_check", {4, GP_PADL}), 0);
    EXPECT_EQ(Call("gamepad_button_check", {4, GP_PADD}), 0);
    // Each of the two directions gets the sine or cosine of 45 degrees, 0.707, which is above the
    // default threshold of 0.5. Both therefore count as held on a diagonal.
    EXPECT_NEAR(Call("gamepad_button_value", {4, GP_PADU}), std::sqrt(0.5), 1e-3);
    EXPECT_EQ(Call("gamepad_button_check", {4, GP_START}), 1) << "button 9";
    EXPECT_NEAR(Call("gamepad_axis_value", {4, GP_AXISRV}), -1.0, 1e-3) << "axis 5";
    // The opposite diagonal in a single step changes all four directions, so the old ones must be
    // released as the new ones are pressed.
    SDL_JoystickSetVirtualHat(stick.handle, 0, SDL_HAT_LEFTDOWN);
    StepAndServe();
    EXPECT_EQ(Call("gamepad_button_check", {4, GP_PADL}), 1);
    EXPECT_EQ(Call("gamepad_button_check", {4, GP_PADD}), 1);
    EXPECT_EQ(Call("gamepad_button_check_released", {4, GP_PADU}), 1);

    // Unplugged: lost with its slot; another stick gets the same pad object.
    stick.Detach();
    StepAndServe();
    ASSERT_EQ(s_events.size(), 2u);
    EXPECT_EQ(s_events[1].type, "gamepad lost");
    EXPECT_EQ(s_events[1].padIndex, 4);
    AttachJoystick("Second Stick");
    StepAndServe();
    ASSERT_EQ(s_events.size(), 3u);
    EXPECT_EQ(s_events[2].type, "gamepad discovered");
    EXPECT_EQ(s_events[2].padIndex, 4);
    EXPECT_EQ(Description(4), "Second Stick");
}

TEST_F(GamepadTest, AMappingStringMakesAJoystickAController)
{
    VirtualDevice& stick = AttachJoystick("Mapped Stick");
    StepAndServe();
    ASSERT_EQ(s_events.size(), 1u);
    EXPECT_EQ(s_events[0].padIndex, 4) << "unknown to the mapping database: a joystick pad";
    // A GUID is written as 32 hexadecimal digits, and the last place is for the terminating null.
    char guid[33];
    // Must come before Detach, which closes the handle this reads from.
    SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(stick.handle), guid, sizeof guid);
    stick.Detach();
    StepAndServe();

    // The mapping database learns the device (its entries carry no name
    // checksum: characters 4 to 7): plugged in again it is controller 0,
    // its button 3 being A and axis 1 the left stick's vertical.
    std::string mapping = std::string(guid) + ",Mapped Stick,a:b3,b:b2,leftx:a0,lefty:a1,platform:Linux,";
    // Clears the name checksum in the GUID so that the entry has the form in which the database
    // keeps its devices.
    mapping.replace(4, 4, "0000");
    // SDL answers 1 for a new entry and 0 for a changed one, so this also checks that the device
    // was unknown until now. The mapping must be added before the device is plugged in again, as
    // the pad kind is chosen on discovery.
    ASSERT_EQ(SDL_GameControllerAddMapping(mapping.c_str()), 1) << SDL_GetError();
    VirtualDevice& mapped = AttachJoystick("Mapped Stick");
    StepAndServe();
    // The three events are the discovery in slot 4, its loss, and the new discovery in slot 0.
    ASSERT_EQ(s_events.size(), 3u);
    EXPECT_EQ(s_events[2].type, "gamepad discovered");
    EXPECT_EQ(s_events[2].padIndex, 0);
    EXPECT_EQ(Description(0), "Mapped Stick (FLIGHT STICK)");

    SDL_JoystickSetVirtualButton(mapped.handle, 3, 1);
    SDL_JoystickSetVirtualAxis(mapped.handle, 1, -32768);
    StepAndServe();
    // Button 3 reaches GP_FACE1 only through the a:b3 entry; GP_FACE2 listens to button 2, which
    // is up.
    EXPECT_EQ(Call("gamepad_button_check", {0, GP_FACE1}), 1);
    EXPECT_EQ(Call("gamepad_button_check", {0, GP_FACE2}), 0);
    EXPECT_NEAR(Call("gamepad_axis_value", {0, GP_AXISLV}), -1.0, 1e-3) << "pushed up";
}

// The joystick is attached first on purpose: the announcement must follow the slots, 0 before 4,
// and not the order of arrival.
TEST_F(GamepadTest, RestartAnnouncesEveryConnectedPadInSlotOrder)
{
    AttachJoystick();
    AttachController();
    StepAndServe();
    // Drops the two discoveries of the step, so that what follows comes from the announcement
    // alone.
    s_events.clear();
    Gamepad_AnnounceConnected();
    AsyncRequests_Process(RecordEvent);
    ASSERT_EQ(s_events.size(), 2u);
    EXPECT_EQ(s_events[0].padIndex, 0);
    EXPECT_EQ(s_events[1].padIndex, 4);
    for (const PadEvent& e : s_events) EXPECT_EQ(e.type, "gamepad discovered");
}

TEST_F(GamepadTest, VibrationIsClampedAndColourOnlyLogged)
{
    AttachController();
    StepAndServe();
    // 1.5 is cut to 1 and -2 is raised to 0. The stored values are read from the slot itself,
    // before any step has sent them to the device.
    Call("gamepad_set_vibration", {0, 1.5, -2});
    EXPECT_EQ(g_gamepads.slots[0]->vibrationLeft, 1.0f);
    EXPECT_EQ(g_gamepads.slots[0]->vibrationRight, 0.0f);
    StepAndServe(); // sends the motors without complaint
    // Empties the capture, so that the next Take holds only what the colour call prints.
    console.Take();
    Call("gamepad_set_colour", {0, 0x336699});
    // The colour's bytes come out in reverse order, 33 66 99 becoming 99 66 33, with a 1 in front.
    EXPECT_EQ(console.Take(), "setting pad color to 0x1996633\n");
}

// Codes that name no control map to 0; raw codes pass through.
TEST(GamepadMapping, ScriptCodesToInternalCodes)
{
    // One row holds a pad, a script code and the two results expected from the button and the axis
    // mapping.
    struct Case {
        int32_t pad, code, button, axis;
    };
    // The pad number picks the mapping: rows with pads 0 and 3 use the controller's, rows with 4
    // and 11 the joystick's. The same GP_FACE1 is button 12 on one and button 0 on the other. 7
    // names no script constant and passes unchanged, while 40000 gives 0.
    const Case cases[] = {
        {0, GP_FACE1, 12, 0},      {0, GP_PADU, 0, 0},        {0, GP_SHOULDERRB, 11, 0}, {3, GP_START, 4, 0},
        {4, GP_FACE1, 0, 0},       {4, GP_PADU, 0x1021, 0},   {4, GP_PADD, 0x3021, 0},   {11, GP_PADL, 0x3020, 0},
        {0, GP_AXISLV, 0, 0x8001}, {0, GP_AXISRV, 0, 0x8003}, {4, GP_AXISRV, 0, 5},      {4, GP_AXISLV, 0, 1},
        {0, 7, 7, 7},              {0, 40000, 0, 0},
    };
    for (const Case& c : cases) {
        // Axis constants are left out of the button check, and button constants out of the axis
        // check below; the 0 in such a row is a filler and not an expected result.
        if (c.code < GP_AXISLH || c.code > GP_AXISRV) {
            EXPECT_EQ(Gamepad_MapButton(c.pad, c.code), c.button) << c.code;
        }
        if (c.code < GP_FACE1 || c.code > GP_PADR) {
            EXPECT_EQ(Gamepad_MapAxis(c.pad, c.code), c.axis) << c.code;
        }
    }
}

// A button read as an axis, and axes read as buttons in both directions.
TEST(GamepadMapping, CrossKindCodes)
{
    Gamepad pad(4, 3);
    const float buttons[4] = {0, 0.25f, 1, 0};
    const float axes[3] = {-0.7f, 0.4f, 0.05f};
    // Stored only once, so the current values are these arrays while the previous ones are still
    // zero. The check of previous values further down relies on that.
    pad.Store(buttons, axes);
    pad.axisDeadZone = 0.1f;
    EXPECT_FLOAT_EQ(pad.AxisValue(GP_CODE_OTHER_KIND | 1), 0.25f);
    EXPECT_FLOAT_EQ(pad.AxisValue(GP_CODE_OTHER_KIND | 9), 0.0f);
    // Axis 0 stands at -0.7, so it counts as 0.7 in the negative direction and as 0 in the
    // positive one.
    EXPECT_FLOAT_EQ(pad.ButtonValue(GP_CODE_OTHER_KIND | GP_CODE_NEGATIVE | 0, false), 0.7f);
    EXPECT_FLOAT_EQ(pad.ButtonValue(GP_CODE_OTHER_KIND | 0, false), 0.0f);
    // Read as a button, an axis outside the dead zone gives its plain 0.4; read as an axis it is
    // rescaled, here to (0.4 - 0.1) / 0.9, or 0.333.
    EXPECT_FLOAT_EQ(pad.ButtonValue(GP_CODE_OTHER_KIND | GP_CODE_IGNORED | 1, false), 0.4f);
    EXPECT_FLOAT_EQ(pad.ButtonValue(GP_CODE_OTHER_KIND | 2, false), 0.0f) << "inside the dead zone";
    EXPECT_FLOAT_EQ(pad.ButtonValue(GP_CODE_OTHER_KIND | 7, false), 0.0f) << "no such axis";
    EXPECT_FLOAT_EQ(pad.ButtonValue(2, true), 0.0f) << "previous values";
    // The pad has four buttons, 0 to 3, so 4 is the first index past the end.
    EXPECT_FLOAT_EQ(pad.ButtonValue(4, false), 0.0f);
    EXPECT_FLOAT_EQ(pad.AxisValue(GP_CODE_INVERTED | 1), -(0.4f - 0.1f) / 0.9f);
}

// Puts off the fixture's SetUp so that a test can change options or the game header first. Each
// test must call Start itself: TearDown runs regardless, and without Start it would set the global
// console to null.
class GamepadOptionsTest : public GamepadTest {
protected:
    void SetUp() override {}
    void Start() { GamepadTest::SetUp(); }
};

TEST_F(GamepadOptionsTest, WithoutJoystickPadsThereAreFourSlots)
{
    // Has to be set before Start, which registers the built-ins and opens the window, the point at
    // which the pads are prepared.
    g_RunnerOptions.noDirectInput = true;
    Start();
    EXPECT_EQ(Call("gamepad_get_device_count"), 4);
    AttachJoystick();
    StepAndServe();
    // With the joystick slots gone there is no place for the stick, so it raises no event at all.
    EXPECT_TRUE(s_events.empty());
}

TEST_F(GamepadOptionsTest, GamesWithoutPadFunctionsDoNotReadControllers)
{
    // Clears the single bit of value 4 and leaves every other function class set. The built-ins
    // still answer, but an attached controller is never taken up.
    g_GameHeader.functionClasses = ~uint64_t(4);
    Start();
    AttachController();
    StepAndServe();
    EXPECT_TRUE(s_events.empty());
    EXPECT_EQ(Call("gamepad_is_connected", {0}), 0);
}

} // namespace GamepadTests
