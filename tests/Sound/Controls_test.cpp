// Gains, fades, pitch, track positions, the listener and the emitters, read
// back from the records and from OpenAL's sources.
#include "Sound/Audio_Control.h"
#include "Sound/SoundTestSupport.h"

#include "Graphics_API/ConsoleLog.h"

#include <AL/al.h>

namespace ControlsTests {

// Drives the gain, pitch, position, mask, emitter and listener calls against a small game with a
// single tone, then compares what the engine recorded with what OpenAL was given. The same calls
// accept either the sound's index, 0, or the instance id that a play returned, and many tests
// contrast the two levels. Gains and positions are read from OpenAL after a tick where the test
// depends on the per-frame update, while pitch is read straight after the call. Refused calls are
// recognised by their log text or by a value that stayed as it was.
class Controls : public SoundFixture {
protected:
    // Sound 0: a 3 s tone.
    void SetUp() override
    {
        SoundFixture::SetUp();
        DataFile::Writer w = DataFile::SmallGame();
        DataFile::SoundSpec tone;
        tone.name = "tone";
        DataFile::Sond(w, {tone});
        DataFile::Audo(w, {{SoundTest::ToneWave(3.0)}});
        ASSERT_TRUE(LoadAndPrepare(w));
    }

    static AudioVoice* VoiceOf(int32_t instance)
    {
        // Matches on the id alone, so a voice that has been stopped is still found while its
        // record keeps the id; the stop and emitter tests depend on that. Tests use the result
        // unchecked, so the instance must have been played successfully first.
        for (auto& v : g_Audio.voices)
            if (v->instanceId == instance) return v.get();
        return nullptr;
    }

    static float SourceFloat(int32_t instance, ALenum what)
    {
        float value = 0;
        alGetSourcef(Audio_VoiceSource(VoiceOf(instance)), what, &value);
        return value;
    }
};


TEST_F(Controls, FadesRunOverFramesOfTheRoomSpeed)
{
    // 1000 / 33 and 500 / 33 are cut down to 30 and 15; 10 / 33 would give 0, but the shortest
    // fade still takes one frame.
    struct Case {
        int32_t milliseconds, frames;
    };
    // 30 frames a second without a room: 33 ms a frame.
    for (const Case c : {Case{1000, 30}, Case{10, 1}, Case{500, 15}}) EXPECT_EQ(Audio_FramesFor(c.milliseconds), c.frames);

    const int32_t instance = Audio_PlaySound(0, 5, 1);
    Audio_SetSoundGain(instance, 0.5f, 1000);
    // The fade takes 30 frames, so frame 29 must still be above the target and frame 30 must land
    // on it. Together the two checks catch a fade that is one frame too short or too long.
    Ticks(29);
    EXPECT_GT(Audio_GetSoundGain(instance), 0.5f);
    Ticks(1);
    EXPECT_NEAR(Audio_GetSoundGain(instance), 0.5f, 1e-5f);
    EXPECT_NEAR(SourceFloat(instance, AL_GAIN), 0.5f, 1e-5f);
}

TEST_F(Controls, DirectGainsAreNotLimitedButFadesClampThem)
{
    Audio_SetSoundGain(0, 2.0f, 0);
    EXPECT_FLOAT_EQ(Audio_GetSoundGain(0), 2.0f);
    const int32_t instance = Audio_PlaySound(0, 5, 1);
    EXPECT_FLOAT_EQ(SourceFloat(instance, AL_GAIN), 2.0f);
    // Both ends of this fade, 2.0 and 1.5, lie above 1, so a reading of exactly 1.0 after one tick
    // can only come from the clamp.
    Audio_SetSoundGain(0, 1.5f, 1000);
    Ticks(1);
    EXPECT_FLOAT_EQ(Audio_GetSoundGain(0), 1.0f);
    // A direct gain has no upper limit here, but it does have a lower one: -3 is kept as 0.
    Audio_SetSoundGain(0, -3.0f, 0);
    EXPECT_FLOAT_EQ(Audio_GetSoundGain(0), 0.0f);
}

TEST_F(Controls, TheHeardGainIsVoiceTimesSoundTimesEmitter)
{
    const int32_t emitter = Audio_EmitterCreate();
    Audio_EmitterSetGain(emitter, 0.5f);
    Audio_SetSoundGain(0, 0.8f, 0);
    const int32_t instance = Audio_PlaySoundOn(emitter, 0, 1, 5);
    // The product is 0.1. The three factors differ, so leaving one out shows: 0.2 without the
    // emitter, 0.125 without the sound, 0.4 without the voice.
    Audio_SetSoundGain(instance, 0.25f, 0);
    Ticks(1);
    EXPECT_NEAR(SourceFloat(instance, AL_GAIN), 0.25f * 0.8f * 0.5f, 1e-6f);
}

TEST_F(Controls, AStoppingInstanceTakesNoGain)
{
    const int32_t instance = Audio_PlaySound(0, 5, 1);
    Audio_StopSound(instance);
    // Stopping has already taken the voice's gain to 0; accepting 0.5 now would make a sound that
    // is on its way out audible again.
    Audio_SetSoundGain(instance, 0.5f, 0);
    EXPECT_FLOAT_EQ(VoiceOf(instance)->gain, 0.0f);
}

TEST_F(Controls, PitchIsClampedAndAnInstancesPitchGoesStraightToItsSource)
{
    // The order matters: 1.5 comes last because sound 0 keeps it, and the 3.0 expected below is
    // 2.0 × 1.5.
    for (const auto& [asked, kept] : {std::pair{0.0f, 0.0039f}, std::pair{1000.0f, 256.0f}, std::pair{1.5f, 1.5f}}) {
        Audio_SetSoundPitch(0, asked);
        EXPECT_FLOAT_EQ(Audio_GetSoundPitch(0), kept);
    }
    const int32_t emitter = Audio_EmitterCreate();
    const int32_t instance = Audio_PlaySoundOn(emitter, 0, 1, 5);
    Audio_EmitterSetPitch(emitter, 2.0f);
    EXPECT_FLOAT_EQ(SourceFloat(instance, AL_PITCH), 3.0f); // emitter × sound
    // An instance's pitch replaces the product of emitter and sound on the source instead of
    // multiplying it, and needs no tick to get there.
    Audio_SetSoundPitch(instance, 0.5f);
    EXPECT_FLOAT_EQ(SourceFloat(instance, AL_PITCH), 0.5f);
    EXPECT_FLOAT_EQ(Audio_GetSoundPitch(instance), 0.5f);
    Audio_EmitterSetPitch(emitter, -1.0f); // ignored
    EXPECT_FLOAT_EQ(Audio_GetEmitter(emitter)->pitch, 2.0f);
}

TEST_F(Controls, TrackPositionsOfSoundsAndInstances)
{
    Audio_SetTrackPos(0, 5.0f); // beyond the 3 s sound: nothing changes
    EXPECT_FLOAT_EQ(Audio_GetTrackPos(0), 0.0f);
    Audio_SetTrackPos(0, 2.0f);
    EXPECT_FLOAT_EQ(Audio_GetTrackPos(0), 2.0f);
    // The position set on the sound is where a new instance starts. Playback moves on before the
    // reading, hence "at least 2.0" here and the tolerance after the seek below.
    const int32_t instance = Audio_PlaySound(0, 5, 0);
    EXPECT_GE(Audio_GetTrackPos(instance), 2.0f);
    Audio_SetTrackPos(instance, 0.5f);
    EXPECT_NEAR(Audio_GetTrackPos(instance), 0.5f, 0.1f);
    StartConsoleLog();
    // No queue is created: the id being in the queue range is enough for the refusal.
    Audio_SetTrackPos(AUDIO_QUEUE_BASE, 1.0f);
    StopConsoleLog();
    EXPECT_EQ(g_consoleLog, "Error: audio_sound_set_track_position not supported on sound queues.\n");
}

TEST_F(Controls, ListenerMasksOfInstances)
{
    const int32_t instance = Audio_PlaySound(0, 5, 1);
    EXPECT_EQ(Audio_GetSoundListenerMask(0), 1);
    Audio_SetSoundListenerMask(instance, 6);
    EXPECT_EQ(Audio_GetSoundListenerMask(instance), 6);
    EXPECT_EQ(Audio_GetSoundListenerMask(0), 1);
}

TEST_F(Controls, EmittersAreReusedWithTheirSettingsAndGrowByEight)
{
    const int32_t first = Audio_EmitterCreate();
    ASSERT_EQ(first, 0);
    const AudioEmitter* e = Audio_GetEmitter(first);
    EXPECT_FLOAT_EQ(e->falloffReference, 100.0f);
    EXPECT_FLOAT_EQ(e->falloffMaximum, 100000.0f);
    EXPECT_FLOAT_EQ(e->falloffFactor, 1.0f);
    EXPECT_EQ(e->listenerMask, 1);
    // Set before the emitter is freed, so that finding x = 10 after the slot is handed out again
    // proves the settings outlive the free.
    Audio_EmitterSetPosition(first, 10, 20, 0);
    Audio_EmitterFree(first);
    EXPECT_FALSE(Audio_EmitterExists(first));
    EXPECT_EQ(Audio_EmitterCreate(), first);
    EXPECT_FLOAT_EQ(Audio_GetEmitter(first)->position.x, 10.0f);
    // Slots 1 to 7 fill the first block of eight; the next emitter gets index 8 and the table
    // grows to 16, which leaves index 100 out of range below.
    for (int i = 1; i < 8; ++i) EXPECT_EQ(Audio_EmitterCreate(), i);
    EXPECT_EQ(Audio_EmitterCreate(), 8);
    EXPECT_EQ(g_AudioEmitters.size(), 16u);
    // A negative emitter gain is ignored and the old value stays, unlike a negative sound gain,
    // which becomes 0.
    Audio_EmitterSetGain(first, -1.0f);
    EXPECT_FLOAT_EQ(Audio_GetEmitter(first)->gain, 1.0f);
    EXPECT_EQ(Audio_GetEmitter(100), nullptr);
}

TEST_F(Controls, EmittedVoicesFollowTheirEmitterAndLeaveWhenFreed)
{
    const int32_t emitter = Audio_EmitterCreate();
    Audio_EmitterSetFalloff(emitter, 50, 500, 2);
    const int32_t instance = Audio_PlaySoundOn(emitter, 0, 1, 5);
    EXPECT_FLOAT_EQ(SourceFloat(instance, AL_REFERENCE_DISTANCE), 50.0f);
    EXPECT_FLOAT_EQ(SourceFloat(instance, AL_ROLLOFF_FACTOR), 2.0f);
    Audio_EmitterSetPosition(emitter, 30, 40, 0);
    Ticks(1);
    float position[3] = {};
    alGetSourcefv(Audio_VoiceSource(VoiceOf(instance)), AL_POSITION, position);
    EXPECT_FLOAT_EQ(position[0], 30.0f);
    EXPECT_FLOAT_EQ(position[1], 40.0f);
    Audio_EmitterFree(emitter);
    Ticks(3);
    EXPECT_FALSE(Audio_IsPlaying(instance));
    // The ended voice must let go of the emitter, since that slot can be handed out again to
    // another user.
    EXPECT_EQ(VoiceOf(instance)->emitter, nullptr);
    StartConsoleLog();
    EXPECT_EQ(Audio_PlaySoundOn(emitter, 0, 0, 5), -1);
    StopConsoleLog();
    EXPECT_EQ(g_consoleLog, "Audio_PlaySound Attempting to play sound on inactive emitter 0\n");
}

TEST_F(Controls, TheListenerAndTheDistanceModel)
{
    AudioListener_SetPosition(1, 5, 5, 5); // only listener 0 exists
    EXPECT_FLOAT_EQ(g_AudioListener->position.x, 0.0f);
    EXPECT_FLOAT_EQ(g_AudioListener->orientation[2], 1.0f); // looking along +z at start
    AudioListener_SetPosition(0, 5, 6, 7);
    Ticks(1);
    float position[3] = {};
    alGetListenerfv(AL_POSITION, position);
    EXPECT_FLOAT_EQ(position[1], 6.0f);
    Audio_SetListenerGain(0, -3.0f);
    EXPECT_FLOAT_EQ(Audio_GetListenerGain(0), 0.0f);
    EXPECT_FLOAT_EQ(Audio_GetListenerGain(1), 0.0f);
    EXPECT_EQ(alGetInteger(AL_DISTANCE_MODEL), AL_INVERSE_DISTANCE);
    Audio_SetFalloffModel(4);
    EXPECT_EQ(alGetInteger(AL_DISTANCE_MODEL), AL_LINEAR_DISTANCE_CLAMPED);
    StartConsoleLog();
    // An unknown model is logged and leaves the model chosen before it in force.
    Audio_SetFalloffModel(7);
    StopConsoleLog();
    EXPECT_EQ(g_consoleLog, "Attempting to set audio falloff to unknown model\n");
    EXPECT_EQ(alGetInteger(AL_DISTANCE_MODEL), AL_LINEAR_DISTANCE_CLAMPED);
}

} // namespace ControlsTests
