// The legacy sound system: the sounds and audio chunks read when the options
// do not choose the audio engine, slots of four sources, volume fades over
// ticks, music names, sounds added from files.
#include "Sound/SoundTestSupport.h"
#include "Sound/Sound_Hardware.h"

#include <AL/al.h>

namespace LegacySoundTests {

class LegacySound : public SoundFixture {
protected:
    // Sound 0 "click": a 2 s WAV sample; sound 1 "theme": music by file name.
    void SetUp() override
    {
        SoundFixture::SetUp();
        g_RunnerOptions.flags &= ~OPTION_USE_AUDIO_ENGINE;
        DataFile::Writer w = DataFile::SmallGame();
        DataFile::SoundSpec click, theme;
        click.name = "click";
        click.kind = 0;
        click.fileName = "click.wav";
        click.volume = 0.5f;
        click.group = 1; // the preload flag
        theme.name = "theme";
        theme.kind = 1;
        theme.extension = ".mid";
        theme.fileName = "theme.mid";
        theme.audioIndex = 5; // no such entry
        DataFile::Sond(w, {click, theme});
        DataFile::Audo(w, {{SoundTest::ToneWave(2.0)}});
        ASSERT_TRUE(LoadAndPrepare(w));
    }

    static ALint State(ALuint source)
    {
        ALint state = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        return state;
    }
};


TEST_F(LegacySound, TheChunksFillTheTableAndPreloadedSamplesGetASlot)
{
    EXPECT_FALSE(Audio_EngineInUse());
    ASSERT_EQ(Sound_Count(), 2);
    EXPECT_STREQ(Sound_GetName(1), "theme");
    EXPECT_STREQ(Sound_GetName(2), "<undefined>");
    EXPECT_EQ(Sound_Find("click"), 0);
    SoundAsset* click = Sound_ByIndex(0);
    ASSERT_GE(click->handle, 0);
    EXPECT_NE(Sound_Slot(click->handle)->sample, nullptr);
    EXPECT_EQ(Sound_ByIndex(1)->waveData, nullptr);
    // Audio-engine calls do nothing while the legacy system is in use.
    EXPECT_EQ(Audio_PlaySound(0, 5, 0), -1);
}

TEST_F(LegacySound, FivePlaysCycleTheFourSources)
{
    SoundAsset* click = Sound_ByIndex(0);
    HardwareSound* h = Sound_Slot(SoundGetHardwareHandle(click))->sample.get();
    for (int i = 0; i < 4; ++i) Sound_Play(click->fileName.c_str(), click->handle, false);
    for (ALuint s : h->sources) EXPECT_EQ(State(s), AL_PLAYING);
    EXPECT_EQ(h->next, 0);
    Sound_Play(click->fileName.c_str(), click->handle, false); // restarts the first
    EXPECT_EQ(h->next, 1);
    EXPECT_TRUE(Sound_IsPlaying(click->fileName.c_str(), click->handle));
    Sound_Stop(click->fileName.c_str(), click->handle);
    EXPECT_FALSE(Sound_IsPlaying(click->fileName.c_str(), click->handle));
}

TEST_F(LegacySound, VolumeChangesReachPlayingSourcesOverTicks)
{
    SoundAsset* click = Sound_ByIndex(0);
    HardwareSound* h = Sound_Slot(click->handle)->sample.get();
    Ticks(2); // the preload's volume change to 0.5 takes one tick
    EXPECT_FLOAT_EQ(h->volume, 0.5f);
    Sound_Play(click->fileName.c_str(), click->handle, true);
    float gain = 0;
    alGetSourcef(h->sources[0], AL_GAIN, &gain);
    EXPECT_FLOAT_EQ(gain, 0.5f); // volume × master at the start
    Sound_SetVolume(click->handle, 1.0f, 1000); // 30 steps at 30 frames a second
    EXPECT_EQ(h->fadeSteps, 30);
    Ticks(15);
    alGetSourcef(h->sources[0], AL_GAIN, &gain);
    EXPECT_NEAR(gain, 0.75f, 1e-5f);
    alGetSourcef(h->sources[1], AL_GAIN, &gain);
    EXPECT_FLOAT_EQ(gain, 1.0f); // not playing: untouched
}

TEST_F(LegacySound, MidiMusicIsPlayedFromItsMp3AndStoppedByName)
{
    Sound_Play("theme.mid", -1, true);
    EXPECT_EQ(SoundHardware::MusicName(), "theme.mp3");
    Sound_Play("other.MP3", -1, false); // upper case: a sample, not music
    EXPECT_EQ(SoundHardware::MusicName(), "theme.mp3");
    Sound_Stop("theme.mp3", -1);
    EXPECT_EQ(SoundHardware::MusicName(), "");
}

TEST_F(LegacySound, SoundsAddedFromFilesAndDiscarded)
{
    AudioFiles::WriteFile(Beside("added.wav"), SoundTest::ToneWave(0.2));
    EXPECT_EQ(Sound_Add("missing.wav", 0, true), -1);
    const int32_t index = Sound_Add("added.wav", 0, true);
    ASSERT_EQ(index, 2);
    EXPECT_STREQ(Sound_GetName(index), "added");
    SoundAsset* added = Sound_ByIndex(index);
    EXPECT_EQ(added->extension, ".wav");
    const int32_t slot = added->handle;
    EXPECT_NE(Sound_Slot(slot)->sample, nullptr);
    added->Discard();
    EXPECT_GT(SoundGetHardwareHandle(added), slot); // a later use takes a new slot
    EXPECT_TRUE(Sound_Delete(index));
    EXPECT_FALSE(Sound_IsValid(index));
    EXPECT_FALSE(Sound_Delete(index));
}

} // namespace LegacySoundTests
