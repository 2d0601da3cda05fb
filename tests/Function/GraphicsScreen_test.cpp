// Screen capture into PNG files and the window built-ins against the real
// SDL window of the offscreen driver.
#include "Function/GraphicsBuiltinsFixture.h"

#include "Host_Window.h"
#include "Option/Option_RunnerState.h"

#include <SDL.h>
#include <png.h>

#include <filesystem>
#include <unistd.h>

namespace GraphicsScreenTests {

namespace fs = std::filesystem;

// Adds a save folder of its own and a drawn scene to the graphics fixture. The base SetUp runs
// first because drawing needs its window and registered built-ins, and the base TearDown runs last
// for the same reason.
class ScreenBuiltinsTest : public GraphicsBuiltinsTest {
protected:
    void SetUp() override
    {
        GraphicsBuiltinsTest::SetUp();
        // The process id keeps test processes that run at the same time out of each other's
        // folder. Ids are reused, so anything left under the same name is removed first.
        m_folder = fs::temp_directory_path() / ("lw-screen-" + std::to_string(::getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder / "save");
        // Used as a prefix for file names, hence the slash at the end.
        g_Runner.savePrePend = (m_folder / "save").string() + "/";
        // A scene of four colour bands and a dark square.
        const double bands[4] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};
        // Each band is 160 pixels wide, from 0 to 159 up to 480 to 639, and together they fill the
        // 640 columns.
        for (int i = 0; i < 4; ++i) {
            CallNamed("draw_set_colour", {Real(bands[i])});
            CallNamed("draw_rectangle", {Real(i * 160), Real(0), Real(i * 160 + 159), Real(479), Real(0)});
        }
        CallNamed("draw_set_colour", {Real(0x000080)});
        CallNamed("draw_rectangle", {Real(0), Real(0), Real(300), Real(200), Real(0)});
        // Sends the drawing on to the back buffer before a test reads or saves it.
        GraphicsFlush();
    }

    void TearDown() override
    {
        g_Runner.savePrePend.clear();
        fs::remove_all(m_folder);
        GraphicsBuiltinsTest::TearDown();
    }

    // A PNG file as ARGB words (the back buffer's form).
    static std::vector<uint32_t> Decode(const fs::path& path, uint32_t* width, uint32_t* height)
    {
        // The simplified libpng interface needs a zeroed struct with its version set. On failure
        // the result is empty and the sizes keep the caller's values.
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
        // Bytes in the order B, G, R, A read as 0xAARRGGBB words on a little-endian machine: 00 00
        // FF FF becomes 0xFFFF0000.
        image.format = PNG_FORMAT_BGRA;
        // PNG_IMAGE_SIZE counts bytes, and one pixel takes four.
        std::vector<uint32_t> words(PNG_IMAGE_SIZE(image) / 4);
        if (!png_image_finish_read(&image, nullptr, words.data(), 0, nullptr)) return {};
        *width = image.width;
        *height = image.height;
        return words;
    }

    fs::path m_folder;
};


TEST_F(ScreenBuiltinsTest, ScreenSaveWritesTheBackBuffer)
{
    CallNamed("screen_save", {Str("shot.png")});
    uint32_t width = 0, height = 0;
    const std::vector<uint32_t> saved = Decode(m_folder / "save" / "shot.png", &width, &height);
    ASSERT_EQ(width, 640u);
    ASSERT_EQ(height, 480u);
    EXPECT_EQ(saved, Read(0, 0, 640, 480));
    // A copy for people to look at.
    if (const char* build = std::getenv("LW_TEST_BINARY_DIR"))
        fs::copy_file(m_folder / "save" / "shot.png", fs::path(build) / "screen_save.png",
                      fs::copy_options::overwrite_existing);
}

TEST_F(ScreenBuiltinsTest, ScreenSavePartClipsToTheBackBuffer)
{
    // Columns -10 to 9 are asked for and only 0 to 9 exist, so the file is 10 wide and not 20.
    CallNamed("screen_save_part", {Str("strip.png"), Real(-10), Real(100), Real(20), Real(30)});
    uint32_t width = 0, height = 0;
    EXPECT_EQ(Decode(m_folder / "save" / "strip.png", &width, &height), Read(0, 100, 10, 30));
    EXPECT_EQ(width, 10u);
    // 600 + 100 passes the right edge at 640, which leaves 40 columns.
    CallNamed("screen_save_part", {Str("edge.png"), Real(600), Real(0), Real(100), Real(5)});
    EXPECT_EQ(Decode(m_folder / "save" / "edge.png", &width, &height), Read(600, 0, 40, 5));
    // An empty area writes no file at all.
    CallNamed("screen_save_part", {Str("none.png"), Real(0), Real(0), Real(0), Real(5)});
    EXPECT_FALSE(fs::exists(m_folder / "save" / "none.png"));
}

// Names that leave the save area are refused; nothing is written anywhere.
TEST_F(ScreenBuiltinsTest, NamesOutsideTheSaveAreaAreRefused)
{
    // An absolute path beside the save folder but still inside m_folder, so TearDown removes
    // whatever might land there.
    const fs::path outside = m_folder / "outside.png";
    CallNamed("screen_save", {Str(outside.c_str())});
    // Enough steps up to reach the root from the save folder, after which the name leads into
    // /tmp.
    CallNamed("screen_save", {Str("../../../../../../../../../../tmp/lw-escape.png")});
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_FALSE(fs::exists("/tmp/lw-escape.png"));
}

TEST_F(ScreenBuiltinsTest, WindowBuiltinsChangeTheRealWindow)
{
    SDL_Window* window = Host_SDLWindow(g_windowState.handle);
    CallNamed("window_set_caption", {Str("DEEP DRILL SQUAD")});
    EXPECT_STREQ(SDL_GetWindowTitle(window), "DEEP DRILL SQUAD");
    Value caption = CallNamed("window_get_caption", {});
    EXPECT_STREQ(ValueStringText(caption.v), "DEEP DRILL SQUAD");

    // A new size: nine frames apply it, the tenth resets the device.
    CallNamed("window_set_size", {Real(400), Real(300)});
    // The size is not applied at once: the countdown starts at 10 and each
    // Graphics_ServiceResetCountdown takes one off.
    EXPECT_EQ(Runner_ResetCountdown, 10);
    CallNamed("window_set_size", {Real(0), Real(300)}); // ignored
    EXPECT_EQ(Runner_ResetCountdown, 10);
    for (int frame = 0; frame < 9; ++frame) Graphics_ServiceResetCountdown();
    EXPECT_EQ(Runner_ResetCountdown, 1);
    Graphics_ServiceResetCountdown();
    // Lets the window's pending events arrive before its size is read.
    Host_PumpMessages();
    EXPECT_EQ(Runner_ResetCountdown, 0);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 300);
    EXPECT_EQ(Number(CallNamed("window_get_width", {})), 400);
    EXPECT_EQ(Number(CallNamed("window_get_height", {})), 300);

    CallNamed("window_set_fullscreen", {Real(1)});
    EXPECT_EQ(Number(CallNamed("window_get_fullscreen", {})), 1);
    // A fullscreen change waits for one service call only, unlike the ten for a new size.
    EXPECT_EQ(Runner_ResetCountdown, 1);
    Graphics_ServiceResetCountdown();
    Host_PumpMessages();
    EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN, 0u);
    CallNamed("window_set_fullscreen", {Real(0)});
    Graphics_ServiceResetCountdown();
    Host_PumpMessages();
    EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN, 0u);
    EXPECT_EQ(Number(CallNamed("window_get_fullscreen", {})), 0);

    CallNamed("window_set_colour", {Real(0x123456)});
    EXPECT_EQ(Number(CallNamed("window_get_color", {})), double(Window_GetColour()));
    EXPECT_EQ(Number(CallNamed("window_get_visible", {})), 1);
}

TEST_F(ScreenBuiltinsTest, DisplaySwitches)
{
    const double method = Number(CallNamed("display_get_windows_vertex_buffer_method", {}));
    // 7 is not an accepted method: the call answers 0 and the earlier setting stays.
    EXPECT_EQ(Number(CallNamed("display_set_windows_vertex_buffer_method", {Real(7)})), 0);
    EXPECT_EQ(Number(CallNamed("display_get_windows_vertex_buffer_method", {})), method);
    // A sample count of 3 is not taken over and becomes 0, but the device reset is still
    // scheduled.
    CallNamed("display_reset", {Real(3), Real(0)});
    EXPECT_EQ(g_deviceState.requestedMultisample, 0);
    EXPECT_EQ(Runner_ResetCountdown, 1);
    // 260 is 0x104, whose low byte is 4; the second argument switches vsync on.
    CallNamed("display_reset", {Real(256 + 4), Real(1)}); // the low byte
    EXPECT_EQ(g_deviceState.requestedMultisample, 4);
    EXPECT_TRUE(g_deviceState.vsync);
    EXPECT_EQ(Number(CallNamed("display_get_orientation", {})), 0);
    EXPECT_GT(Number(CallNamed("display_get_width", {})), 0);
}

} // namespace GraphicsScreenTests
