// The window's icons: loaded from the program's icon group (resource 152) at
// the large and small icon sizes, and the large one given to the window
// manager. A program without an icon gets two notes on the scripts' output
// and its window all the same.
#include "Graphics_API/GraphicsTestWindow.h"

#include "Fixtures/CaptureConsole.h"

#include <algorithm>
#include <string>
#include <vector>

namespace WindowIconTests {

// A square image of one colour.
std::vector<uint32_t> Solid(int side, uint32_t argb)
{
    return std::vector<uint32_t>(size_t(side) * side, argb);
}

// The lines about icons in a text (a window made after the first one also
// says that its class is registered already).
std::string IconNotes(const std::string& text)
{
    std::string notes;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
        if (text.compare(at, 14, "Unable to load") == 0) notes += text.substr(at, end - at);
        at = end;
    }
    return notes;
}

class WindowIconTest : public GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        m_saved = g_scriptConsole;
        g_scriptConsole = &m_script;
    }
    void TearDown() override
    {
        GraphicsTest::TearDown();
        Host_ForgetIcons(WINDOW_ICON_RESOURCE);
        Host_ForgetIcons(kScratchResource);
        g_scriptConsole = m_saved;
    }
    static constexpr int kScratchResource = 9001;
    CaptureConsole m_script;
    tagIConsole* m_saved = nullptr;
};

TEST_F(WindowIconTest, AProgramWithoutAnIconGetsTwoNotesAndItsWindow)
{
    ASSERT_TRUE(Window_Create(320, 240));
    EXPECT_EQ(IconNotes(m_script.Take()), "Unable to load icon\nUnable to load small icon\n");
    EXPECT_EQ(g_windowState.bigIcon, nullptr);
    EXPECT_EQ(g_windowState.smallIcon, nullptr);
    EXPECT_EQ(Host_WindowIcon(g_windowState.handle), nullptr);
}

TEST_F(WindowIconTest, TheWindowShowsTheGroupsLargeIconAndKeepsTheSmallOne)
{
    const uint32_t colours[] = {0xFF102030u, 0xFF405060u, 0xFF708090u};
    const int sides[] = {16, 32, 64};
    std::vector<std::vector<uint32_t>> images;
    for (int i = 0; i < 3; ++i) {
        images.push_back(Solid(sides[i], colours[i]));
        Host_RegisterIconImage(WINDOW_ICON_RESOURCE, images.back().data(), sides[i], sides[i]);
    }
    ASSERT_TRUE(Window_Create(320, 240));
    EXPECT_EQ(IconNotes(m_script.Take()), "");
    // The large icon is the 32-pixel image, the small one the 16-pixel image.
    ASSERT_EQ(Host_IconSize(g_windowState.bigIcon), 32);
    ASSERT_EQ(Host_IconSize(g_windowState.smallIcon), 16);
    EXPECT_EQ(Host_IconPixel(g_windowState.bigIcon, 31, 31), colours[1]);
    EXPECT_EQ(Host_IconPixel(g_windowState.smallIcon, 0, 15), colours[0]);
    EXPECT_EQ(Host_WindowIcon(g_windowState.handle), g_windowState.bigIcon);

    // Taking the large icon away leaves the small one on the window.
    Host_SendMessage(g_windowState.handle, WM_SETICON, ICON_BIG, 0);
    EXPECT_EQ(Host_WindowIcon(g_windowState.handle), g_windowState.smallIcon);
}

TEST_F(WindowIconTest, SizesMissingFromTheGroupAreMadeFromTheNearestLargerImage)
{
    // 64 pixels: opaque red columns between fully transparent blue ones.
    std::vector<uint32_t> stripes(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) stripes[size_t(y) * 64 + x] = x % 2 == 0 ? 0xFFFF0000u : 0x000000FFu;
    const std::vector<uint32_t> small = Solid(16, 0xFF00FF00u);
    Host_RegisterIconImage(kScratchResource, small.data(), 16, 16);
    Host_RegisterIconImage(kScratchResource, stripes.data(), 64, 64);

    struct Case {
        int size;
        int x, y;
        uint32_t expected;
    };
    const Case cases[] = {
        {16, 3, 3, 0xFF00FF00u},  // its own image
        {64, 1, 0, 0x000000FFu},  // its own image, pixel for pixel
        {32, 5, 7, 0x80FF0000u},  // from the 64 image: half covered, and by red only
        {8, 0, 0, 0xFF00FF00u},   // from the 16 image, the nearest larger one
        {128, 1, 0, 0xFFFF0000u}, // larger than any: the largest, each pixel doubled
        {128, 2, 0, 0x00000000u},
    };
    for (const Case& c : cases) {
        const HostIcon* icon = Host_LoadIcon(kScratchResource, c.size);
        ASSERT_EQ(Host_IconSize(icon), c.size);
        EXPECT_EQ(Host_IconPixel(icon, c.x, c.y), c.expected) << c.size << " at " << c.x << "," << c.y;
    }
    // Loading the same size again gives the same icon.
    EXPECT_EQ(Host_LoadIcon(kScratchResource, 32), Host_LoadIcon(kScratchResource, 32));
    EXPECT_EQ(Host_LoadIcon(kScratchResource + 1, 32), nullptr);
    EXPECT_EQ(Host_LoadIcon(kScratchResource, 0), nullptr);
}

} // namespace WindowIconTests
