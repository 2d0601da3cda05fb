// Voices on the source pool: instance ids, allocation and stealing by
// priority, deferred and immediate stops, pause and resume, the channel
// count, and what the tick does with finished voices.
#include "Sound/SoundTestSupport.h"

#include "Graphics_API/ConsoleLog.h"

#include <AL/al.h>

namespace VoicesTests {

// Gives each test a running engine with two sounds, and helpers that look behind the public calls
// at the voice table and the OpenAL sources.
class Voices : public SoundFixture {
protected:
    // Sound 0: a long tone, sound 1: a very short one.
    void SetUp() override
    {
        // The base step comes first: it resets the options, registers the chunk readers that Load
        // looks up and creates the folder. A failed assertion further down keeps the test body
        // from running.
        SoundFixture::SetUp();
        DataFile::Writer w = DataFile::SmallGame();
        DataFile::SoundSpec longTone, shortTone;
        longTone.name = "long";
        shortTone.name = "short";
        shortTone.audioIndex = 1;
        DataFile::Sond(w, {longTone, shortTone});
        DataFile::Audo(w, {{SoundTest::ToneWave(3.0)}, {SoundTest::ToneWave(0.02)}});
        ASSERT_TRUE(LoadAndPrepare(w));
    }

    // Searches the table for the voice that holds this instance id; null when none does. Comparing
    // the pointer with an entry of g_Audio.voices shows which slot a play was given.
    static AudioVoice* VoiceOf(int32_t instance)
    {
        for (auto& v : g_Audio.voices)
            if (v->instanceId == instance) return v.get();
        return nullptr;
    }

    // Asks OpenAL for the value, so a test sees what the source really has and not what the
    // voice's record says.
    static float SourceFloat(const AudioVoice* v, ALenum what)
    {
        float value = 0;
        alGetSourcef(Audio_VoiceSource(v), what, &value);
        return value;
    }

    // Every voice of the pool playing the long sound at `priority`.
    static void FillPool(double priority)
    {
        for (int i = 0; i < 128; ++i) ASSERT_GT(Audio_PlaySound(0, priority, 1), AUDIO_INSTANCE_BASE);
        // The table grows only when no voice can be reused, so 128 entries prove that each play
        // got a voice of its own.
        ASSERT_EQ(g_Audio.voices.size(), 128u);
    }
};


TEST_F(Voices, StartUpMakes128SourcesAndEveryPlayTakesTheNextInstanceId)
{
    EXPECT_EQ(g_Audio.sources.size(), 128u);
    const int32_t first = Audio_PlaySound(0, 5, 0);
    EXPECT_GT(first, AUDIO_INSTANCE_BASE);
    EXPECT_EQ(Audio_PlaySound(0, 5, 0), first + 1);
    EXPECT_TRUE(Audio_IsPlaying(first));
    // The same call takes a sound index: 0 asks whether any instance of sound 0 is playing.
    EXPECT_TRUE(Audio_IsPlaying(0));
    EXPECT_TRUE(AudioSoundExists(first));
}

TEST_F(Voices, AMissingSoundIsReportedAndAnsweredWithMinusOne)
{
    StartConsoleLog();
    EXPECT_EQ(Audio_PlaySound(7, 5, 0), -1);
    StopConsoleLog();
    EXPECT_NE(g_consoleLog.find("Error: no sound exists for soundid 7\n"), std::string::npos);
}

TEST_F(Voices, AFullPoolStealsOnlyForAHigherPriority)
{
    FillPool(5);
    // Equal priority is not enough: 5 against a pool of 5s is refused, and 6 takes a voice.
    EXPECT_EQ(Audio_PlaySound(0, 5, 0), -1);
    const int32_t stolen = Audio_PlaySound(0, 6, 0);
    ASSERT_GT(stolen, AUDIO_INSTANCE_BASE);
    EXPECT_EQ(VoiceOf(stolen), g_Audio.voices[0].get()); // the first voice in the table
    EXPECT_TRUE(Audio_IsPlaying(stolen));
}

TEST_F(Voices, StoppingVoicesAreTakenFirst)
{
    FillPool(5);
    // The last voice is the one stopped because ordinary stealing takes the first; getting slot
    // 127 back shows that the stopping voice was preferred. No tick runs in between, so it has not
    // ended yet.
    const int32_t lastInstance = g_Audio.voices[127]->instanceId;
    Audio_StopSound(lastInstance);
    const int32_t next = Audio_PlaySound(1, 0, 0); // lower than every playing voice
    ASSERT_GT(next, AUDIO_INSTANCE_BASE);
    EXPECT_EQ(VoiceOf(next), g_Audio.voices[127].get());
}

TEST_F(Voices, ADeferredStopMutesAtOnceAndEndsAtTheNextTick)
{
    const int32_t instance = Audio_PlaySound(0, 5, 1);
    // The voice is fetched before the stop, so the later checks do not depend on finding it by its
    // id.
    AudioVoice* v = VoiceOf(instance);
    Audio_StopSound(instance);
    EXPECT_FLOAT_EQ(SourceFloat(v, AL_GAIN), 0.0f);
    EXPECT_FALSE(Audio_IsPlaying(instance)); // no longer found by its id
    EXPECT_TRUE(Audio_IsPlaying(0));          // its sound still plays until the tick
    Ticks(1);
    EXPECT_FALSE(Audio_IsPlaying(0));
    EXPECT_FALSE(v->active);
}

TEST_F(Voices, StoppingASoundStopsEveryInstanceOfIt)
{
    const int32_t a = Audio_PlaySound(0, 5, 1), b = Audio_PlaySound(0, 5, 1), other = Audio_PlaySound(1, 5, 1);
    // An argument of 0 is a sound index here, not an instance id, so both a and b stop while the
    // instance of sound 1 goes on.
    Audio_StopSound(0);
    Ticks(1);
    EXPECT_FALSE(Audio_IsPlaying(a));
    EXPECT_FALSE(Audio_IsPlaying(b));
    EXPECT_TRUE(Audio_IsPlaying(other));
    Audio_StopAll(true);
    EXPECT_FALSE(Audio_IsPlaying(other));
}

TEST_F(Voices, FinishedVoicesAreReused)
{
    const int32_t first = Audio_PlaySound(1, 5, 0);
    // The 0.02 second tone needs real time to run out, so this ticks with short sleeps, for at
    // most 3 seconds, until the voice is seen to have finished.
    ASSERT_TRUE(TickUntil([first] { return !Audio_IsPlaying(first); }));
    const int32_t second = Audio_PlaySound(1, 5, 0);
    EXPECT_EQ(g_Audio.voices.size(), 1u);
    EXPECT_EQ(VoiceOf(second), g_Audio.voices[0].get());
    // The voice object is the same, but it now carries the second id, so the first no longer names
    // anything.
    EXPECT_FALSE(AudioSoundExists(first));
}

TEST_F(Voices, PauseAndResume)
{
    const int32_t a = Audio_PlaySound(0, 5, 0), b = Audio_PlaySound(0, 5, 0);
    Audio_PauseSound(a);
    EXPECT_TRUE(Audio_IsPaused(a));
    EXPECT_TRUE(Audio_IsPlaying(a)); // a paused instance counts as playing
    EXPECT_FALSE(Audio_IsPaused(b));
    Audio_ResumeSound(a);
    EXPECT_FALSE(Audio_IsPaused(a));
    Audio_PauseAll();
    // Asked by sound index, which covers the instances of sound 0 together.
    EXPECT_TRUE(Audio_IsPaused(0));
    Audio_ResumeAll();
    EXPECT_FALSE(Audio_IsPaused(0));
}

TEST_F(Voices, TheChannelCountIsRoundedUpToFour)
{
    struct Case {
        int32_t asked;
        size_t sources;
    };
    // 5 becomes 8 and 1 becomes 4, while 128 is already a multiple of four. The 128 case comes
    // last so that the call after the loop asks for the count already in use.
    for (const Case c : {Case{5, 8}, Case{1, 4}, Case{128, 128}}) {
        SCOPED_TRACE(c.asked);
        StartConsoleLog();
        Audio_SetChannelCount(c.asked);
        StopConsoleLog();
        EXPECT_EQ(g_Audio.sources.size(), c.sources);
        EXPECT_EQ(g_Audio.maxVoices, int32_t(c.sources));
    }
    StartConsoleLog();
    Audio_SetChannelCount(128);
    StopConsoleLog();
    EXPECT_EQ(g_consoleLog, ""); // the current count changes nothing
    EXPECT_GT(Audio_PlaySound(0, 5, 0), AUDIO_INSTANCE_BASE);
}

TEST_F(Voices, NoAudioSwitchesTheEngineOff)
{
    // The engine from SetUp has to be closed first, since the audio option is looked at when the
    // sound is prepared again.
    Sound_Quit();
    g_RunnerOptions.audio = false;
    Sound_Prepare();
    EXPECT_FALSE(Audio_EngineInUse());
    EXPECT_EQ(Audio_PlaySound(0, 5, 0), -1);
    EXPECT_FALSE(Audio_IsPlaying(0));
    // The sounds are still loaded, yet with the engine off the length is -1 and sound 0 does not
    // count as existing.
    EXPECT_EQ(Audio_GetSoundLength(0), -1.0f);
    EXPECT_FALSE(AudioSoundExists(0));
    Ticks(2);
}

} // namespace VoicesTests
