// What comes out of the speakers: each scene plays in a child run whose
// OpenAL device is the wave-file writer, and the written wave is measured.
// The waves are kept in the build folder as capture_<scene>.wav.
//
// A scene keeps the device's time, the seconds of sound mixed so far, which
// are the seconds written to the wave: it waits for the device to have mixed
// up to a time, and marks each action with the device's time at it, so the
// wave is measured where the action is heard however late a busy machine
// runs the mixer or the scene.
#include "Sound/Audio_Control.h"
#include "Sound/Audio_Ogg.h"
#include "Sound/SoundTestSupport.h"
#include "Sound/WaveCapture.h"

#include "Buffer/Buffer_Class.h"
#include "Buffer/Buffer_Manager.h"
#include "Code/Code_Function.h"
#include "Function/Function_Sound.h"
#include "Sound/Audio_Buffer.h"
#include "Sound/Sound_MP3.h"

#include <AL/alc.h>
#include <AL/alext.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

using WaveCapture::Level;
using WaveCapture::Recording;

namespace HeardTests {

// The sounds every scene has: 0 a 0.5 s WAV tone, 1 the same tone as an Ogg
// stream from memory, 2 a 0.1 s WAV tone, 3 a 2 s WAV tone; all 440 Hz at
// half of full scale.
class WaveScene : public SoundFixture {
protected:
    void Play(const std::string& scene)
    {
        DataFile::Writer w = DataFile::SmallGame();
        std::vector<DataFile::SoundSpec> sounds(4);
        const char* names[] = {"wav", "ogg", "blip", "long"};
        for (int i = 0; i < 4; ++i) {
            sounds[size_t(i)].name = names[i];
            sounds[size_t(i)].audioIndex = i;
        }
        sounds[1].kind = AUDIO_KIND_STREAM_MEMORY;
        DataFile::Sond(w, sounds);
        DataFile::Audo(w, {{SoundTest::ToneWave(0.5)},
                           {SoundTest::ToneOgg(m_folder.string(), 0.5)},
                           {SoundTest::ToneWave(0.1)},
                           {SoundTest::ToneWave(2.0)}});
        ASSERT_TRUE(Load(w));
        Sound_Prepare(); // opens the device: the wave starts here
        ASSERT_TRUE(OpenDeviceClock()) << "the device cannot tell its time";
        Audio_PrepareSounds();
        RunScene(scene);
    }

    bool OpenDeviceClock()
    {
        m_device = alcGetContextsDevice(alcGetCurrentContext());
        if (m_device == nullptr || !alcIsExtensionPresent(m_device, "ALC_SOFT_device_clock")) return false;
        m_clock = reinterpret_cast<LPALCGETINTEGER64VSOFT>(alcGetProcAddress(m_device, "alcGetInteger64vSOFT"));
        return m_clock != nullptr;
    }

    // The nanoseconds of sound the device has mixed (a block being mixed
    // counts once it is done).
    int64_t Mixed() const
    {
        ALCint64SOFT nanoseconds = 0;
        m_clock(m_device, ALC_DEVICE_CLOCK_SOFT, 1, &nanoseconds);
        return nanoseconds;
    }
    double Now() const { return double(Mixed()) * 1e-9; }

    // Ends the scene as failed when the device has mixed nothing for 20 s.
    class StallGuard {
    public:
        explicit StallGuard(const WaveScene& scene) : m_scene(scene), m_mixed(scene.Mixed()) {}
        void Check()
        {
            const int64_t mixed = m_scene.Mixed();
            if (mixed != m_mixed) {
                m_mixed = mixed;
                m_since = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - m_since > std::chrono::seconds(20)) {
                ADD_FAILURE() << "the device mixed nothing for 20 s at " << double(mixed) * 1e-9 << " s";
                std::exit(1);
            }
        }

    private:
        const WaveScene& m_scene;
        int64_t m_mixed;
        std::chrono::steady_clock::time_point m_since = std::chrono::steady_clock::now();
    };

    static void Nap() { std::this_thread::sleep_for(std::chrono::microseconds(500)); }

    // Waits until the device has mixed `seconds`.
    void WaitFor(double seconds)
    {
        StallGuard guard(*this);
        while (Now() < seconds) {
            Nap();
            guard.Check();
        }
    }

    // Frames at 30 a second of the device's time (the fade rate without a
    // room) until it has mixed `seconds`.
    void Until(double seconds)
    {
        for (double frame = Now(); frame < seconds; frame += 1.0 / 30) {
            WaitFor(frame);
            SoundTick();
        }
        WaitFor(seconds);
    }

    // Waits until the mixer has just mixed a block and rests: the wave writer
    // mixes a block (about 23 ms) whenever a block's time has passed, then
    // sleeps for half a block at least, unless it is catching up.
    void WaitForTheMixerToRest()
    {
        StallGuard guard(*this);
        for (;;) {
            for (const int64_t mixed = Mixed(); Mixed() == mixed; Nap()) guard.Check();
            const int64_t mixed = Mixed();
            Nap();
            if (Mixed() == mixed) return;
        }
    }

    // Runs the action, and the sound tick that hands it to the device, while
    // the mixer rests, and answers the marked time: the next block the mixer
    // mixes, from that time on, has the action. When it mixed meanwhile (this
    // thread was held up), the mark would be unsure: the scene ends, to be run
    // again.
    double At(const char* mark, const std::function<void()>& action)
    {
        WaitForTheMixerToRest();
        const int64_t before = Mixed();
        action();
        SoundTick();
        if (Mixed() != before) {
            std::fprintf(stderr, "The device mixed while \"%s\" was done: the scene is run again\n", mark);
            std::exit(WaveCapture::kRunAgain);
        }
        WaveCapture::Mark(mark, double(before) * 1e-9);
        return double(before) * 1e-9;
    }

    // Frames go on until `done` holds, for what a worker thread does (a
    // stream, the music, a sync group) however late it runs; 20 s of the
    // device's time at most.
    void UntilDone(const std::function<bool()>& done, const char* what)
    {
        const double end = Now() + 20;
        while (!done() && Now() < end) Until(Now() + 1.0 / 30);
        if (!done()) {
            ADD_FAILURE() << what << " after 20 s";
            std::exit(1);
        }
    }
    void WhilePlaying(const std::function<bool()>& playing)
    {
        UntilDone([&] { return !playing(); }, "still playing");
    }

    // The sound's instance; the marked time in `at`.
    int32_t PlayMarked(const char* mark, int32_t sound, int32_t loop = 0, double* at = nullptr)
    {
        int32_t instance = -1;
        const double marked = At(mark, [&] { instance = Audio_PlaySound(sound, 5, loop); });
        if (at != nullptr) *at = marked;
        return instance;
    }

    // Each step waits for the device's time from the step before it, so a
    // late step never shortens the next.
    void RunScene(const std::string& scene)
    {
        Until(0.2);
        double play = 0;
        if (scene == "wav" || scene == "ogg") {
            const int32_t instance = PlayMarked("play", scene == "wav" ? 0 : 1);
            WhilePlaying([&] { return Audio_IsPlaying(instance); });
            Until(Now() + 0.3);
        } else if (scene == "gain") {
            const int32_t instance = PlayMarked("play", 3, 1, &play);
            Until(play + 0.4);
            const double quiet = At("quiet", [&] { Audio_SetSoundGain(instance, 0.25f, 0); });
            Until(quiet + 0.4);
        } else if (scene == "pitch") {
            Audio_SetSoundPitch(3, 2.0f);
            PlayMarked("play", 3, 0, &play);
            Until(play + 0.5);
        } else if (scene == "loop") {
            const int32_t instance = PlayMarked("play", 2, 1, &play);
            Until(play + 0.6);
            const double stop = At("stop", [&] { Audio_StopSound(instance); });
            Until(stop + 0.2);
        } else if (scene == "fade") {
            const int32_t instance = PlayMarked("play", 3, 1, &play);
            Until(play + 0.25);
            // 500 ms at 30 frames a second, and three frames more; every third
            // frame is marked, and heard three steps quieter than the one before.
            const double fade = At("fade", [&] { Audio_SetSoundGain(instance, 0.0f, 500); });
            for (int frame = 1; frame <= 18; ++frame) {
                WaitFor(fade + frame / 30.0);
                if (frame % 3 == 0)
                    At(("frame" + std::to_string(frame)).c_str(), [] {});
                else
                    SoundTick();
            }
            WaveCapture::Mark("faded", Now());
            Until(Now() + 0.3);
        } else if (scene == "position") {
            // Near (at the reference distance) on one side, then four times as far on the other.
            int32_t instance = -1;
            play = At("play", [&] { instance = Audio_PlaySoundAt(3, -100, 0, 0, 100, 100000, 1, 1, 5); });
            Until(play + 0.4);
            const double far = At("far", [&] {
                Audio_StopAll(true);
                instance = Audio_PlaySoundAt(3, 400, 0, 0, 100, 100000, 1, 1, 5);
            });
            Until(far + 0.4);
            Audio_StopSound(instance);
        } else if (scene == "builtins") {
            ScriptedScene();
        } else if (scene == "queue") {
            // Three 0.3 s pieces of one tone, queued and played as one.
            const int32_t queue = Audio_CreatePlayQueue(AUDIO_FORMAT_S16, SoundTest::kRate, AUDIO_MONO);
            const auto tone = AudioFiles::Tone(440, 0.9, SoundTest::kRate, 1, 0.5);
            const int32_t piece = int32_t(tone.size() / 3);
            for (int i = 0; i < 3; ++i) {
                const int32_t buffer = Buffer_Create(piece * 2, 0, 1);
                std::memcpy(Buffer_ByIndex(buffer)->m_pData, tone.data() + i * piece, size_t(piece) * 2);
                Audio_QueueSound(queue, buffer, 0, 0);
            }
            PlayMarked("play", queue, 0, &play);
            Until(play + 1.2);
        } else if (scene == "mp3") {
            const std::string wav = m_folder.string() + "/tone.wav", mp3 = m_folder.string() + "/tone.mp3";
            DataFile::WriteBytes(wav, AudioFiles::WaveImage(AudioFiles::Tone(440, 1.0, 44100, 1, 0.5), 1, 44100));
            std::system(("lame --quiet '" + wav + "' '" + mp3 + "'").c_str());
            At("play", [&] { MP3_Play(mp3.c_str(), false); });
            WhilePlaying(MP3_IsPlaying);
            Until(Now() + 0.3);
        } else if (scene == "sync") {
            // One stream alone, then two copies of it in a sync group.
            const int32_t alone = PlayMarked("play", 1);
            WhilePlaying([&] { return Audio_IsPlaying(alone); });
            Until(Now() + 0.3);
            const int32_t group = g_OggAudio.CreateSyncGroup(false);
            g_OggAudio.PlaySound(-1, Audio_GetSound(1), false, 0, group);
            g_OggAudio.PlaySound(-1, Audio_GetSound(1), false, 0, group);
            At("group", [&] { g_OggAudio.StartSyncGroup(group); });
            // The group's thread has begun playing once it has mixed ahead.
            UntilDone([&] { return g_OggAudio.SyncGroupPosition(group) > 0; }, "the group has not begun");
            Until(Now() + 0.7);
        }
        Sound_Quit(); // closes the device and finishes the wave
    }

    // Calls a built-in by name with real arguments; its real result.
    static double Script(const char* name, std::initializer_list<double> numbers)
    {
        int id = -1;
        Builtin_Find(name, &id);
        std::vector<RValue> args;
        for (double n : numbers) {
            args.emplace_back();
            ValueMakeReal(args.back(), n);
        }
        RValue result;
        ValueMakeUndefined(result);
        Builtin_Call(id, result, nullptr, nullptr, int(args.size()), args.data());
        return result.val;
    }

    // What a script does through the audio built-ins: a loop played, paused,
    // resumed, made quieter and higher and stopped; then a sound on an
    // emitter to one side, heard from the other side once the listener moves.
    void ScriptedScene()
    {
        Builtin_FreeAll();
        Sound_RegisterBuiltins();
        double id = -1;
        double at = At("play", [&] { id = Script("audio_play_sound", {3, 5, 1}); });
        const std::pair<const char*, std::function<void()>> steps[] = {
            {"pause", [&] { Script("audio_pause_sound", {id}); }},
            {"resume", [&] { Script("audio_resume_sound", {id}); }},
            {"gain", [&] { Script("audio_sound_gain", {id, 0.25, 0}); }},
            {"pitch", [&] { Script("audio_sound_pitch", {id, 2}); }},
            {"stop", [&] { Script("audio_stop_sound", {id}); }},
            {"emitter",
             [&] {
                 const double emitter = Script("audio_emitter_create", {});
                 Script("audio_emitter_position", {emitter, -100, 0, 0});
                 Script("audio_play_sound_on", {emitter, 3, 1, 5});
             }},
            {"listener", [&] { Script("audio_listener_position", {-200, 0, 0}); }},
        };
        for (const auto& [mark, action] : steps) {
            // The silence after the stop lasts longer.
            Until(at + (std::strcmp(mark, "emitter") == 0 ? 0.5 : 0.3));
            at = At(mark, action);
        }
        Until(at + 0.3);
    }

    ALCdevice* m_device = nullptr;
    LPALCGETINTEGER64VSOFT m_clock = nullptr;
};

Recording Heard(const std::string& scene)
{
    Recording r;
    std::string error;
    EXPECT_TRUE(WaveCapture::Record(scene, r, error)) << error;
    EXPECT_EQ(r.rate, WaveCapture::kRate);
    return r;
}

// The level of the 440 Hz tone at half of full scale in the mono mix, after
// OpenAL's panning of a centred source on two speakers (0.6 each).
constexpr double kToneLevel = 0.6 * 0.5 / 1.41421356;


// The child's side: runs the scene named in the environment.
TEST_F(WaveScene, DISABLED_Play)
{
    const std::string scene = WaveCapture::SceneName();
    if (!scene.empty()) Play(scene);
}

TEST(Heard, AWavToneAtItsTimeLengthPitchAndLevel)
{
    const Recording r = Heard("wav");
    ASSERT_FALSE(r.left.empty());
    const double onset = r.At("play");
    EXPECT_NEAR(r.latency, 0.0, 0.015); // heard from the mark on, to the 10 ms windows of the onset search
    EXPECT_NEAR(WaveCapture::End(r, 0.02) - onset, 0.5, 0.03);
    EXPECT_NEAR(WaveCapture::Frequency(r, onset + 0.05, onset + 0.45), 440.0, 4.0);
    EXPECT_NEAR(Level(r, onset + 0.05, onset + 0.45) / kToneLevel, 1.0, 0.05);
    EXPECT_LT(Level(r, 0, onset - 0.02), 0.001); // silence before
}

TEST(Heard, AnOggStreamAtItsTimeLengthPitchAndLevel)
{
    const Recording r = Heard("ogg");
    ASSERT_FALSE(r.left.empty());
    const double onset = r.At("play");
    EXPECT_GE(r.latency, -0.015);
    // The play is posted to a worker thread, which runs late on a busy machine.
    EXPECT_LT(r.latency, 1.5);
    EXPECT_NEAR(WaveCapture::End(r, 0.02) - onset, 0.5, 0.04);
    EXPECT_NEAR(WaveCapture::Frequency(r, onset + 0.05, onset + 0.45), 440.0, 4.0);
    EXPECT_NEAR(Level(r, onset + 0.05, onset + 0.45) / kToneLevel, 1.0, 0.08);
}

TEST(Heard, GainScalesTheLevel)
{
    const Recording r = Heard("gain");
    const double quiet = r.At("quiet");
    EXPECT_NEAR(Level(r, quiet + 0.06, quiet + 0.3) / Level(r, quiet - 0.3, quiet - 0.03), 0.25, 0.025);
}

TEST(Heard, PitchTwoDoublesTheFrequency)
{
    const Recording r = Heard("pitch");
    const double onset = r.At("play");
    EXPECT_NEAR(WaveCapture::Frequency(r, onset + 0.05, onset + 0.4), 880.0, 8.0);
    // Twice as fast: the 2 s tone lasts 1 s (the scene ends first).
    EXPECT_GT(WaveCapture::End(r, 0.02) - onset, 0.45);
}

TEST(Heard, ALoopPlaysOnUntilStopped)
{
    const Recording r = Heard("loop");
    const double onset = r.At("play"), stop = r.At("stop");
    for (double t = onset + 0.02; t < stop - 0.05; t += 0.05) EXPECT_GT(Level(r, t, t + 0.03), 0.1) << t;
    EXPECT_NEAR(WaveCapture::End(r, 0.02), stop, 0.03);
}

TEST(Heard, AFadeLowersTheLevelStepByStepToSilence)
{
    const Recording r = Heard("fade");
    const double fade = r.At("fade");
    const double before = Level(r, fade - 0.2, fade - 0.02);
    double previous = before;
    for (int frame = 3; frame <= 12; frame += 3) {
        const double marked = r.marks.at("frame" + std::to_string(frame));
        const double level = Level(r, marked + 0.01, marked + 0.03);
        EXPECT_LT(level, previous) << "frame " << frame;
        previous = level;
    }
    // 500 ms at 30 frames a second: 15 steps, silent after them.
    EXPECT_LT(Level(r, r.At("faded") + 0.05, r.At("faded") + 0.25), before * 0.02);
}

TEST(Heard, PositionPansAndDistanceAttenuates)
{
    const Recording r = Heard("position");
    const double near = r.At("play"), far = r.At("far");
    const double nearLeft = Level(r, near + 0.05, far - 0.05, 0), nearRight = Level(r, near + 0.05, far - 0.05, 1);
    const double farLeft = Level(r, far + 0.05, far + 0.3, 0), farRight = Level(r, far + 0.05, far + 0.3, 1);
    // The two places lie on opposite sides of the listener.
    EXPECT_GT(std::max(nearLeft, nearRight), 3 * std::min(nearLeft, nearRight));
    EXPECT_EQ(nearLeft > nearRight, farRight > farLeft);
    // Inverse distance: 100 / (100 + 1 × (400 − 100)) = 0.25.
    EXPECT_NEAR(std::max(farLeft, farRight) / std::max(nearLeft, nearRight), 0.25, 0.02);
}

TEST(Heard, ASyncGroupStartsItsMembersTogether)
{
    const Recording r = Heard("sync");
    const double alone = r.At("play");
    const double single = Level(r, alone + 0.05, alone + 0.45);
    const double onset = WaveCapture::Onset(r, r.At("group") - 0.05, 0.02);
    ASSERT_GT(onset, 0);
    // Two copies sample-aligned add up to twice the amplitude; out of step they
    // would not. The loudest 50 ms window counts: a busy machine may starve
    // the group's source for a moment.
    double loudest = 0;
    for (double t = onset + 0.05; t < onset + 0.45; t += 0.05) loudest = std::max(loudest, Level(r, t, t + 0.05));
    EXPECT_NEAR(loudest / single, 2.0, 0.1);
}

TEST(Heard, ScriptsPlayPauseResumeGainPitchStopAndPlaceThroughTheBuiltIns)
{
    const Recording r = Heard("builtins");
    const double play = r.At("play"), pause = r.At("pause"), resume = r.At("resume"), gain = r.At("gain"),
                 pitch = r.At("pitch"), stop = r.At("stop");
    const double full = Level(r, play + 0.05, pause - 0.05);
    EXPECT_NEAR(full / kToneLevel, 1.0, 0.1);
    EXPECT_LT(Level(r, pause + 0.08, resume - 0.02), 0.01) << "paused";
    EXPECT_NEAR(Level(r, resume + 0.08, gain - 0.02) / full, 1.0, 0.1) << "resumed";
    EXPECT_NEAR(Level(r, gain + 0.08, pitch - 0.02) / full, 0.25, 0.04);
    EXPECT_NEAR(WaveCapture::Frequency(r, pitch + 0.08, stop - 0.02), 880.0, 15.0);
    EXPECT_LT(Level(r, stop + 0.2, r.At("emitter") - 0.05), 0.01) << "stopped";

    // An emitter is heard from its side until the listener moves past it.
    const double emitter = r.At("emitter"), listener = r.At("listener");
    const double left = Level(r, emitter + 0.08, listener - 0.02, 0), right = Level(r, emitter + 0.08, listener - 0.02, 1);
    const double movedLeft = Level(r, listener + 0.08, listener + 0.28, 0),
                 movedRight = Level(r, listener + 0.08, listener + 0.28, 1);
    EXPECT_GT(std::max(left, right), 3 * std::min(left, right));
    EXPECT_EQ(left > right, movedRight > movedLeft) << "the listener passed the emitter";
}

TEST(Heard, AQueuePlaysItsPiecesAsOneSound)
{
    const Recording r = Heard("queue");
    const double onset = r.At("play");
    for (double t = onset + 0.02; t < onset + 0.85; t += 0.05) EXPECT_GT(Level(r, t, t + 0.03), 0.1) << t;
    EXPECT_NEAR(WaveCapture::End(r, 0.02) - onset, 0.9, 0.05);
    EXPECT_NEAR(WaveCapture::Frequency(r, onset + 0.05, onset + 0.85), 440.0, 4.0);
}

TEST(Heard, MusicFromAnMp3File)
{
    const Recording r = Heard("mp3");
    const double onset = WaveCapture::Onset(r, r.marks.at("play"), 0.02);
    ASSERT_GT(onset, 0);
    EXPECT_NEAR(WaveCapture::End(r, 0.02) - onset, 1.0, 0.08);
    EXPECT_NEAR(WaveCapture::Frequency(r, onset + 0.1, onset + 0.9), 440.0, 4.0);
    EXPECT_NEAR(Level(r, onset + 0.1, onset + 0.9) / kToneLevel, 1.0, 0.1);
}

} // namespace HeardTests
