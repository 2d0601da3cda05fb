// Virtual keys, the device mouse, the GUI size and the mapping of window
// positions into it, and the pause signal that the window's loss of focus
// sends through a real SDL event.
#include "PlatformTestSupport.h"

#include "IO/IO_ViewMouseMap.h"
#include "Graphics/Graphics_Views.h"
#include "Graphics_API/GraphicsTestWindow.h"
#include "Host_Display.h"
#include "IO/IO_GameInput.h"
#include "IO/IO_VirtualButtons.h"
#include "Support/Support_DsPool.h"
#include "Run/Run_Step.h"

#include <SDL.h>

namespace DeviceTests {

// Builds the key table after the base fixture and frees it before the base is torn down, so each
// test starts with all slots free and the first handle is 1 again.
class VirtualKeys : public PlatformServicesTest {
protected:
    void SetUp() override
    {
        PlatformServicesTest::SetUp();
        VirtualButtons_Create();
    }
    void TearDown() override
    {
        VirtualButtons_Free();
        PlatformServicesTest::TearDown();
    }
    // The arguments are left, top, width, height and key code, so the stored edges are 10 + 30 =
    // 40 and 20 + 40 = 60. The answer is the new handle as text.
    std::string Add() { return Call("virtual_key_add", {10, 20, 30, 40, 65}).answer; }
};

TEST_F(VirtualKeys, AreAddedShownHiddenAndDeleted)
{
    EXPECT_EQ(Add(), "1");
    // Handles count from 1 and slots from 0, so handle 1 is slot 0. The pointer refers to the
    // table's own entry, which is why later calls show through it.
    const VirtualButton* key = VirtualButton_Get(0);
    EXPECT_EQ(key->flags, VIRTUAL_BUTTON_IN_USE);
    EXPECT_EQ(key->right, 40);
    EXPECT_EQ(key->bottom, 60);
    EXPECT_EQ(key->key, 65);
    Call("virtual_key_show", {1});
    EXPECT_EQ(key->flags, VIRTUAL_BUTTON_IN_USE | VIRTUAL_BUTTON_DRAWN);
    Call("Kiwa_HideVirtualKey", {1});
    EXPECT_EQ(key->flags, VIRTUAL_BUTTON_IN_USE);
    EXPECT_EQ(Add(), "2");
    EXPECT_EQ(Add(), "3");
    Call("virtual_key_delete", {3});
    EXPECT_EQ(VirtualButton_Get(2)->flags, 0);
    EXPECT_EQ(Add(), "3") << "slot 2 is the first free one again";
}

TEST_F(VirtualKeys, AFullTableAnswersUndefined)
{
    // Each add takes the lowest free slot, so the handles run from 1 up to the table size without
    // gaps.
    for (int i = 1; i <= VIRTUAL_BUTTON_COUNT; ++i) ASSERT_EQ(Add(), std::to_string(i));
    EXPECT_EQ(Add(), "undefined");
}

TEST_F(VirtualKeys, HandlesOutsideTheTableAreReported)
{
    // Valid handles run from 1 to the table size, so these are the nearest value outside at each
    // end and one clearly negative.
    for (int handle : {0, -4, VIRTUAL_BUTTON_COUNT + 1}) {
        for (const char* name : {"virtual_key_show", "virtual_key_hide", "virtual_key_delete"}) {
            const PlatformCall call = Call(name, {handle});
            EXPECT_NE(call.error.find("Illegal virtual key handle"), std::string::npos) << name << " " << handle;
            EXPECT_EQ(call.answer, "undefined");
        }
    }
}

// Showing or hiding a deleted key leaves its slot free for the next add.
TEST_F(VirtualKeys, ShowingADeletedKeyLeavesItsSlotFree)
{
    EXPECT_EQ(Add(), "1");
    Call("virtual_key_delete", {1});
    Call("virtual_key_show", {1});
    EXPECT_EQ(VirtualButton_Get(0)->flags, 0);
    Call("virtual_key_hide", {1});
    EXPECT_EQ(Add(), "1");
}

// These tests write the screen, surface, GUI and input globals directly, without a window or
// device. Teardown puts each back to its defaults so that no size or position carries over.
class DeviceMouse : public PlatformServicesTest {
protected:
    void TearDown() override
    {
        g_deviceState = DeviceState{};
        g_applicationSurfaceView = ApplicationSurfaceView{};
        GUISettings = GUISettingsState{};
        g_gameInput = GameInputState{};
        PlatformServicesTest::TearDown();
    }
    // A back buffer of that size; letterboxed to a surface of another aspect.
    void Screen(int32_t width, int32_t height, int32_t surfaceWidth = 0, int32_t surfaceHeight = 0)
    {
        g_deviceState.screen = {width, height};
        // A surface width of 0, the default, means no application surface: aspect keeping is off
        // as well and the whole back buffer counts as drawn.
        g_deviceState.keepAspect = surfaceWidth > 0;
        g_applicationSurfaceView.inUse = surfaceWidth > 0;
        g_applicationSurfaceView.width = surfaceWidth;
        g_applicationSurfaceView.height = surfaceHeight;
    }
};

TEST_F(DeviceMouse, EachTouchDeviceHasItsOwnRawPosition)
{
    // Each device gets a different value on both axes, so reading the wrong device or swapping x
    // and y would show.
    for (int device = 0; device < 10; ++device) {
        g_gameInput.mouse[device].windowX = 100 + device;
        g_gameInput.mouse[device].windowY = 200 + device;
    }
    for (int device = 0; device < 10; ++device) {
        EXPECT_EQ(Call("device_mouse_raw_x", {device}).answer, std::to_string(100 + device));
        EXPECT_EQ(Call("Kiwa_MouseYRaw", {device}).answer, std::to_string(200 + device));
    }
    // Devices run from 0 to 9. Outside that range the raw positions and the button check answer 0,
    // while the GUI position answers undefined.
    EXPECT_EQ(Call("device_mouse_raw_x", {10}).answer, "0");
    EXPECT_EQ(Call("device_mouse_raw_y", {-1}).answer, "0");
    EXPECT_EQ(Call("device_mouse_x_to_gui", {10}).answer, "undefined");
    EXPECT_EQ(Call("device_mouse_check_button", {10, 1}).answer, "0");
    EXPECT_EQ(Call("device_get_tilt_z").answer, "0");
}

TEST_F(DeviceMouse, WindowPositionsMapIntoTheGuiLayer)
{
    struct Case {
        const char* what;
        int32_t width, height, surfaceWidth, surfaceHeight, guiWidth, guiHeight, rawX, rawY;
        const char* x;
        const char* y;
    };
    // Half-size GUI: 301 * 400 / 800 = 150.5, which is cut to 150, and 151 * 300 / 600 = 75.5
    // becomes 75. With a letterbox the bar comes off before scaling: raw 150 - 100 = 50, raw 100
    // is the left edge at 0, and raw 900 gives 800. Without a back buffer size there is nothing to
    // scale by, so the position passes through unchanged.
    const Case cases[] = {
        {"no GUI size, no letterbox", 800, 600, 0, 0, -1, -1, 100, 50, "100", "50"},
        {"a GUI half the back buffer", 800, 600, 0, 0, 400, 300, 301, 151, "150", "75"},
        // A 4:3 surface in a 1000 x 600 window: bars of 100 pixels left and right.
        {"letterboxed, no GUI size", 1000, 600, 800, 600, -1, -1, 150, 30, "50", "30"},
        {"letterboxed, GUI 800 wide", 1000, 600, 800, 600, 800, 600, 100, 30, "0", "30"},
        {"letterboxed, the right edge", 1000, 600, 800, 600, 800, 600, 900, 600, "800", "600"},
        {"no device yet", 0, 0, 0, 0, 400, 300, 7, 9, "7", "9"},
    };
    for (const Case& c : cases) {
        Screen(c.width, c.height, c.surfaceWidth, c.surfaceHeight);
        // A size of -1 by -1 stands for no GUI size, which also clears the size set by the
        // previous row.
        Draw_SetGUISize(c.guiWidth, c.guiHeight);
        // Using device 3 shows that the mapping reads the device asked for and not the first one.
        g_gameInput.mouse[3].windowX = c.rawX;
        g_gameInput.mouse[3].windowY = c.rawY;
        EXPECT_EQ(Call("device_mouse_x_to_gui", {3}).answer, c.x) << c.what;
        EXPECT_EQ(Call("device_mouse_y_to_gui", {3}).answer, c.y) << c.what;
    }
}

// The display's own DPI, or 96 where the display tells none.
TEST_F(DeviceMouse, TheDisplaysDpi)
{
    float x = 0, y = 0;
    const bool told = Host_GetDisplayDpi(&x, &y);
    EXPECT_EQ(std::stod(Call("display_get_dpi_x").answer), told ? x : 96.0);
    EXPECT_EQ(std::stod(Call("display_get_dpi_y").answer), told ? y : 96.0);
}

TEST_F(DeviceMouse, TheGuiSizeFollowsTheBackBufferUntilSet)
{
    Screen(1024, 768);
    EXPECT_EQ(Call("display_get_gui_width").answer, "1024");
    EXPECT_EQ(Call("display_set_gui_size", {640, 360}).answer, "0");
    EXPECT_EQ(Call("display_get_gui_width").answer, "640");
    EXPECT_EQ(Call("display_get_gui_height").answer, "360");
    EXPECT_EQ(GUISettings.xOffset, GUI_OFFSET_UNSET);
    // Without arguments this drops the size set above, and the GUI follows the 1024 x 768 back
    // buffer again.
    Call("display_set_gui_maximise");
    EXPECT_EQ(Call("display_get_gui_width").answer, "1024");
    EXPECT_EQ(Call("display_get_gui_height").answer, "768");
    // Two arguments set the scale alone and leave the offsets at their unset marker; the
    // four-argument call below fills in the offsets too.
    Call("display_set_gui_maximise", {2, 3});
    EXPECT_EQ(GUISettings.xScale, 2.0f);
    EXPECT_EQ(GUISettings.yScale, 3.0f);
    EXPECT_EQ(GUISettings.xOffset, GUI_OFFSET_UNSET);
    EXPECT_EQ(GUISettings.yOffset, GUI_OFFSET_UNSET);
    Call("display_set_gui_maximise", {1, 1, 5, 6});
    EXPECT_EQ(GUISettings.xOffset, 5.0f);
    EXPECT_EQ(GUISettings.yOffset, 6.0f);
}

TEST_F(DeviceMouse, TheDrawnAreaIsTheApplicationsPosition)
{
    Screen(1000, 600, 800, 600);
    int id = -1;
    ASSERT_TRUE(Builtin_Find("application_get_position", &id));
    RValue result;
    ValueMakeUndefined(result);
    // Called directly because the result is an array whose elements are read one by one, not a
    // single value to compare as text.
    Builtin_Call(id, result, nullptr, nullptr, 0, nullptr);
    ASSERT_EQ(ValueKind(result), VALUE_ARRAY);
    double area[4] = {};
    for (int i = 0; i < 4; ++i) {
        RValue element;
        ValueMakeUndefined(element);
        ASSERT_TRUE(ArrayGetElement(element, result, i));
        area[i] = element.val;
        ValueFree(element);
    }
    ValueFree(result);
    // The elements are left, top, right and bottom. An 800-wide surface centred in 1000 pixels
    // leaves (1000 - 800) / 2 = 100 on each side, so it spans 100 to 900, and the full height is
    // used.
    EXPECT_EQ(area[0], 100);
    EXPECT_EQ(area[1], 0);
    EXPECT_EQ(area[2], 900);
    EXPECT_EQ(area[3], 600);
}

class WindowServices : public PlatformServicesTest {
protected:
    void SetUp() override
    {
        PlatformServicesTest::SetUp();
        // The last argument 0 keeps a driver already chosen in the environment; offscreen is just
        // the default. It must be set before SDL starts its video system.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        PlatformServices_InstallHooks();
    }
    void TearDown() override
    {
        CloseGraphicsWindow();
        // The hooks are global, so they are emptied to keep later tests from calling into these
        // services.
        g_windowHooks = WindowHooks{};
        g_stepServiceHooks = StepServiceHooks{};
        PlatformServicesTest::TearDown();
    }
};

TEST_F(WindowServices, WithoutAWindowNothingHasTheFocus)
{
    EXPECT_EQ(Call("window_has_focus").answer, "0");
}

// The window loses the focus to another program: the step after reports the
// pause, the one after that no longer does.
TEST_F(WindowServices, ThePauseLastsExactlyOneStepAfterTheWindowLosesFocus)
{
    ASSERT_TRUE(Window_Create(320, 240));
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(Host_SDLWindow(g_windowState.handle));
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    // Pushing only queues the event. Pumping delivers it and marks a pause as due, the next
    // platform step turns the pause on, and the step after that turns it off.
    SDL_PushEvent(&e);
    g_stepServiceHooks.platformStep();
    EXPECT_EQ(Call("os_is_paused").answer, "0") << "the event has not been pumped yet";
    Host_PumpMessages();
    EXPECT_EQ(Call("os_is_paused").answer, "0") << "the pause waits for the next step";
    g_stepServiceHooks.platformStep();
    EXPECT_EQ(m_log.Take(), "Pause event has been registered for this frame\n");
    EXPECT_EQ(Call("os_is_paused").answer, "1");
    EXPECT_EQ(Call("Kiwa_OSPauseEvent").answer, "1");
    g_stepServiceHooks.platformStep();
    EXPECT_EQ(m_log.Take(), "Pause event has been unregistered\n");
    EXPECT_EQ(Call("os_is_paused").answer, "0");
    // A further step logs nothing, so the end of the pause is reported once and no second pause
    // follows.
    g_stepServiceHooks.platformStep();
    EXPECT_EQ(m_log.Take(), "");
}

// With the device on the offscreen window: one adapter, five keys.
TEST_F(WindowServices, TheSystemInformationMapNamesEachAdaptersFacts)
{
    ASSERT_TRUE(Window_Create(320, 240));
    ASSERT_TRUE(GR_D3D_Init(g_windowState.handle, 320, 240, 0));
    ASSERT_FALSE(g_adapters.empty());
    const PlatformCall call = Call("os_get_info");
    // The built-in answers with the index of a new map, which the test destroys at the end.
    const int32_t map = std::stoi(call.answer);
    CDS_Map* info = DsMap_Get(map);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Size(), 5 * int(g_adapters.size()));
    const auto entry = [&](const char* key) -> std::string {
        RValue k;
        ValueMakeString(k, key);
        const DsMapEntry* e = info->Find(k);
        ValueFree(k);
        // String values print with quotes around them, so the bare "(none)" cannot be mistaken for
        // a stored text.
        return e == nullptr ? "(none)" : Text(e->value);
    };
    EXPECT_EQ(entry("video_adapter_0_name"), "\"" + std::string(g_adapters[0].description) + "\"");
    EXPECT_EQ(entry("video_adapter_0_device_name"), "\"" + std::string(g_adapters[0].deviceName) + "\"");
    EXPECT_NE(entry("video_adapter_0_driver_version_high"), "(none)");
    EXPECT_NE(entry("video_adapter_0_driver_version_low"), "(none)");
    const std::string guid = entry("video_adapter_0_device_identifier");
    ASSERT_EQ(guid.size(), 40u) << guid; // quotes, braces and 36 characters
    EXPECT_EQ(guid.substr(0, 2), "\"{");
    // The quote and the brace take positions 0 and 1 and the first eight digits positions 2 to 9,
    // so the first hyphen is at 10.
    EXPECT_EQ(guid[10], '-');
    EXPECT_EQ(entry("video_adapter_1_name"), "(none)");
    g_DsMapPool.Destroy(map);
}

} // namespace DeviceTests
