// The sound device opened ahead on a thread of its own (while the window is
// made): the sounds use it, a run that ends before its sounds are prepared
// closes it, and with sound off none stays open.
#include "Sound/SoundTestSupport.h"
#include "Sound/Sound_Hardware.h"

#include <AL/alc.h>

namespace DeviceOpenTests {

using DeviceOpen = SoundFixture;

TEST_F(DeviceOpen, TheDeviceOpenedAheadIsTheOneTheSoundsUse)
{
    SoundHardware::BeginOpen();
    ASSERT_TRUE(Sound_Prepare());
    EXPECT_TRUE(SoundHardware::Initialised());
    EXPECT_NE(alcGetCurrentContext(), nullptr);
    Sound_Quit();
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
}

TEST_F(DeviceOpen, ARunEndingBeforeItsSoundsAreReadyClosesTheDevice)
{
    SoundHardware::BeginOpen();
    Sound_Quit();
    EXPECT_FALSE(SoundHardware::Initialised());
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    // The next run opens it again.
    SoundHardware::BeginOpen();
    ASSERT_TRUE(Sound_Prepare());
    EXPECT_NE(alcGetCurrentContext(), nullptr);
}

TEST_F(DeviceOpen, WithSoundOffNoDeviceStaysOpen)
{
    g_RunnerOptions.audio = false;
    SoundHardware::BeginOpen();
    ASSERT_TRUE(Sound_Prepare());
    EXPECT_FALSE(SoundHardware::Initialised());
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
}

} // namespace DeviceOpenTests
