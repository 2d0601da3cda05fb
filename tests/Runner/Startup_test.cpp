// What every pass of the runner sets up again before its start-up.
#include "RunnerTestSupport.h"

#include "Code/Code_Function.h"
#include "Font/Font_Main.h"
#include "Font/Font_Text.h"
#include "Graphics_API/GraphicsTestWindow.h"
#include "Graphics_API/Graphics_Surface.h"
#include "Run/Run_Step.h"
#include "Support/Support_ChunkRegistry.h"

#include <gtest/gtest.h>

namespace StartupTests {

class StartupPass : public GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        g_headless = true;
    }
};

// Surface ids are never reused within a pass; a new pass starts the surface
// table again, so its first surface takes the same id as the first pass's.
TEST_F(StartupPass, EachPassStartsWithAnEmptySurfaceTable)
{
    int32_t firstIds[2];
    for (int32_t& first : firstIds) {
        ResetRunnerState();
        ASSERT_TRUE(Runner_PreInit());
        ASSERT_TRUE(Open(64, 64));
        first = Surface_Create(16, 16, -1);
        ASSERT_GE(first, 0);
        EXPECT_EQ(Surface_Create(16, 16, -1), first + 1);
        ReleaseRunnerState();
        EXPECT_FALSE(Surface_Exists(first));
    }
    EXPECT_EQ(firstIds[1], firstIds[0]);
}

// The camera built-ins come first, from the pre-initialisation; the
// graphics built-ins come with the "Graphic.." group.
TEST_F(StartupPass, CameraAndGraphicsBuiltinsAreRegistered)
{
    ResetRunnerState();
    Builtin_FreeAll();
    ASSERT_TRUE(Runner_PreInit());
    int id = -1;
    EXPECT_TRUE(Builtin_Find("camera_create", &id));
    EXPECT_EQ(id, 0);
    InitLWLFunctions();
    EXPECT_TRUE(Builtin_Find("draw_sprite_ext", &id));
    EXPECT_TRUE(Builtin_Find("draw_enable_swf_aa", &id));
    Builtin_FreeAll();
    ReleaseRunnerState();
}

// A device arriving or leaving makes the next step look for the joysticks again.
TEST_F(StartupPass, DeviceChangesMakeTheStepFindTheJoysticksAgain)
{
    ResetRunnerState();
    g_JoystickFlags = 1;
    Window_Proc(nullptr, WM_DEVICECHANGE, 0, 0);
    EXPECT_EQ(g_JoystickFlags, 1u | JOYSTICK_DETECT_AGAIN);
    g_JoystickFlags = JOYSTICK_DETECT_AGAIN;
}

// The program's start-up installs the font chunk's reader and the images
// built into the program, from which the built-in font is made.
TEST_F(StartupPass, StartUpInstallsTheFontReaderAndTheBuiltInFont)
{
    ResetRunnerState();
    ASSERT_TRUE(Runner_PreInit());
    ASSERT_TRUE(Open(64, 64));
    bool known = false;
    EXPECT_EQ(DataFile_FindChunkReader("FONT", known), &Font_LoadChunk);
    Text_SetFont(-1);
    CFontLW* builtIn = Text_PickFont();
    ASSERT_NE(builtIn, nullptr);
    EXPECT_STREQ(builtIn->GetName(), "debug");
    Text_Shutdown();
    Font_Shutdown();
    ReleaseRunnerState();
}

} // namespace StartupTests
