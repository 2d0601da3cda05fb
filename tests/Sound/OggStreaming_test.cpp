// Ogg Vorbis: whole decoding at load, streaming from files and memory on the
// worker threads (looping, seeking, stopping, damaged streams), bounded
// memory for long files, sync groups, and the workers' end at shutdown.
#include "Sound/Audio_Control.h"
#include "Sound/Audio_DebugOverlay.h"
#include "Sound/Audio_Ogg.h"
#include "Sound/SoundTestSupport.h"

#include "Graphics_API/ConsoleLog.h"

#include <AL/al.h>

#include <fstream>

using DataFile::AudioEntrySpec;
using DataFile::SoundSpec;

namespace OggStreamingTests {

// The kind decides how the sound is read: 100 streams from the file beside the game, 102 streams
// from the image in memory, 103 decodes the image at load. The audio index picks the entry in the
// list given to Audo. The kind 100 sounds pass 0 too, but are read by file name.
SoundSpec Ogg(const char* name, int32_t kind, int32_t audioIndex)
{
    SoundSpec s;
    s.name = name;
    s.kind = kind;
    s.extension = ".ogg";
    s.fileName = std::string(name) + ".ogg";
    s.audioIndex = audioIndex;
    return s;
}

// Resident memory of the process in bytes.
int64_t ResidentBytes()
{
    // The second number in statm is the resident size in pages, so it is multiplied by the page
    // size. If the file cannot be opened, both numbers stay 0 and the result is 0.
    std::ifstream statm("/proc/self/statm");
    int64_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

class OggStreaming : public SoundFixture {
protected:
    // The sounds: 0 a 0.4 s tone streamed from memory, 1 the same decoded at
    // load, 2 streamed from "tone.ogg" beside the game, 3 a missing file,
    // 4 a damaged image streamed from memory, 5 the damaged image decoded at
    // load, 6 a very short tone streamed from memory.
    void Prepare(std::vector<uint8_t> damaged = {})
    {
        const std::vector<uint8_t> tone = SoundTest::ToneOgg(m_folder.string(), 0.4);
        AudioFiles::WriteFile(Beside("tone.ogg"), tone);
        // An empty argument asks for the default damage: the tone cut to a third of its size with
        // altered bytes. A test that passes its own image gets that image unchanged.
        if (damaged.empty()) {
            damaged = tone;
            damaged.resize(damaged.size() / 3);
            // The first 200 bytes stay as they were; after them every seventh byte (200, 207, 214
            // and so on) is changed. XOR with a value other than zero alters each byte it touches.
            for (size_t i = 200; i < damaged.size(); i += 7) damaged[i] ^= 0x5A;
        }
        DataFile::Writer w = DataFile::SmallGame();
        DataFile::Sond(w, {Ogg("mem", 102, 0), Ogg("whole", 103, 0), Ogg("tone", 100, 0), Ogg("missing", 100, 0),
                           Ogg("damaged", 102, 1), Ogg("damaged_whole", 103, 1), Ogg("blip", 102, 2)});
        DataFile::Audo(w, {AudioEntrySpec{tone}, AudioEntrySpec{damaged},
                           AudioEntrySpec{SoundTest::ToneOgg(m_folder.string(), 0.05)}});
        ASSERT_TRUE(LoadAndPrepare(w));
    }

    // Runs ticks until the instance no longer plays, for at most the given seconds, so a stream
    // that never ends fails an expectation and does not block the test run.
    static bool Ends(int32_t instance, double seconds = 3.0)
    {
        return TickUntil([instance] { return !Audio_IsPlaying(instance); }, seconds);
    }
};


TEST_F(OggStreaming, DecodedAtLoadIntoOneBuffer)
{
    Prepare();
    const AudioSound* whole = Audio_GetSound(1);
    EXPECT_GT(whole->alBuffer, 0);
    EXPECT_FALSE(whole->IsStreamed());
    EXPECT_NEAR(Audio_GetSoundLength(1), 0.4f, 0.01f);
    EXPECT_EQ(Audio_GetSound(5)->alBuffer, 0); // the damaged image gives no buffer
}

TEST_F(OggStreaming, StreamsFromMemoryAndFilePlayAndEnd)
{
    Prepare();
    // Both sounds hold the same 0.4 s tone, one read from memory and one from the file, so the
    // same expectations fit both.
    for (const int32_t sound : {0, 2}) {
        SCOPED_TRACE(sound);
        const int32_t instance = Audio_PlaySound(sound, 5, 0);
        EXPECT_TRUE(Audio_IsPlaying(instance));
        // Both rounds look at voice 0. The second can do so because the first ends by checking
        // that the voice was released, which leaves it free for the next play.
        EXPECT_TRUE(g_Audio.voices[0]->streamed);
        Ticks(5, 16);
        EXPECT_TRUE(Audio_IsPlaying(instance));
        EXPECT_TRUE(Ends(instance));
        EXPECT_FALSE(g_Audio.voices[0]->active); // released by the streamer's update
    }
    EXPECT_NEAR(Audio_GetSoundLength(2), 0.4f, 0.01f);
    EXPECT_EQ(Audio_GetSound(2)->sampleRate, SoundTest::kRate);
}

TEST_F(OggStreaming, AMissingFileIsReportedAndNotHeard)
{
    Prepare();
    StartConsoleLog();
    const int32_t instance = Audio_PlaySound(3, 5, 0);
    StopConsoleLog();
    // The play still returns an instance number above the base, so the number alone does not tell
    // a caller that the sound is heard; Audio_IsPlaying does. The log is closed straight after the
    // play, which means the message comes from the call itself and not from a later tick.
    EXPECT_GT(instance, AUDIO_INSTANCE_BASE);
    EXPECT_FALSE(Audio_IsPlaying(instance));
    EXPECT_NE(g_consoleLog.find("COggAudio::PlaySound- could not find audio file for sound missing.ogg\n"),
              std::string::npos);
}

TEST_F(OggStreaming, DamagedStreamsEndWithAMessageAndNeverHang)
{
    // The noise is computed from the index, so it is the same on every run. It begins with "OggS",
    // the mark that opens an Ogg page, so that the reader does not turn it away at the first four
    // bytes.
    const std::vector<uint8_t> noise = [] {
        std::vector<uint8_t> bytes(4000);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 131 + 7);
        std::memcpy(bytes.data(), "OggS", 4);
        return bytes;
    }();
    std::vector<uint8_t> truncated = SoundTest::ToneOgg(m_folder.string(), 0.4);
    truncated.resize(truncated.size() / 2);
    struct Case {
        const char* what;
        std::vector<uint8_t> image;
    };
    // The empty image of the first case makes Prepare build its own damaged tone.
    const Case cases[] = {{"corrupted", {}}, {"noise", noise}, {"truncated", truncated}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prepare(c.image);
        // Capture starts after Prepare, which has already tried to decode the damaged sound 5 at
        // load. The message looked for below therefore has to come from the two streamed plays.
        StartConsoleLog();
        // The looping play has to end as well: a stream that cannot be opened must not be started
        // over and over because it loops.
        const int32_t once = Audio_PlaySound(4, 5, 0), looping = Audio_PlaySound(4, 5, 1);
        EXPECT_TRUE(Ends(once));
        EXPECT_TRUE(Ends(looping));
        StopConsoleLog();
        EXPECT_NE(g_consoleLog.find("ov_open_callbacks error"), std::string::npos) << g_consoleLog;
        EXPECT_EQ(Audio_GetSound(5)->alBuffer, 0);
        Sound_Quit(); // the workers stop and are joined
        // The tables are emptied only after the workers have been joined, since a worker may still
        // be reading a sound's image. The next round then calls Prepare with no sounds left from
        // this one.
        Sound_Clear();
        Audio_FreeSounds();
    }
}

TEST_F(OggStreaming, AShortLoopFillsBuffersByWrappingAndKeepsPlaying)
{
    Prepare();
    const int32_t instance = Audio_PlaySound(6, 5, 1); // 0.05 s, far less than one 16 KB buffer
    Ticks(25, 16);
    EXPECT_TRUE(Audio_IsPlaying(instance));
    const float position = Audio_GetTrackPos(instance);
    EXPECT_GE(position, 0.0f);
    EXPECT_LE(position, Audio_GetSoundLength(6)); // wraps at the length
    Audio_StopSound(instance);
    EXPECT_TRUE(Ends(instance));
}

TEST_F(OggStreaming, APlayStoppedInTheSameFrameNeverStarts)
{
    Prepare();
    // No tick runs between the play and the two stops, so the start is still waiting in the
    // channel when the stops arrive.
    const int32_t instance = Audio_PlaySound(0, 5, 0);
    AudioVoice* v = g_Audio.voices[0].get();
    Audio_StopVoice(v, true);
    Audio_StopVoice(v, true);
    OggThread* worker = g_OggAudio.Worker(0);
    // The worker's thread uses the same channel record, so its command is read under the worker's
    // mutex. The check in between is an EXPECT because an ASSERT that failed would return with the
    // mutex still locked.
    worker->mutex.Lock();
    EXPECT_EQ(worker->channels[0]->command, OGG_CMD_STOP); // one stop replaces the start
    worker->mutex.Unlock();
    EXPECT_TRUE(Ends(instance, 1.0));
    ALint state = 0;
    alGetSourcei(Audio_VoiceSource(v), AL_SOURCE_STATE, &state);
    // The source may be in its initial state or stopped, depending on how far it got; only playing
    // would be wrong.
    EXPECT_NE(state, AL_PLAYING);
}

TEST_F(OggStreaming, SourcesAreServedByWorkerSModFourChannelSDivFour)
{
    Prepare();
    // The plays loop so that none ends and gives its source back. The six of them then hold
    // sources 0 to 5.
    for (int i = 0; i < 6; ++i) Audio_PlaySound(0, 5, 1);
    SOggChannel* ch = g_OggAudio.FindChannel(5, -1);
    ASSERT_NE(ch, nullptr);
    // Source 5 belongs to worker 5 mod 4 = 1 and there to channel 5 div 4 = 1. Four workers with
    // 32 channels each cover sources 0 to 127, so 128 is the first number without a channel.
    EXPECT_EQ(ch, g_OggAudio.Worker(1)->channels[1].get());
    EXPECT_EQ(ch->source, g_Audio.sources[5]);
    EXPECT_EQ(g_OggAudio.ChannelsPerThread(), 32);
    EXPECT_EQ(g_OggAudio.FindChannel(128, -1), nullptr);
}

TEST_F(OggStreaming, SeekingMovesTheTrackPosition)
{
    Prepare();
    const std::vector<int16_t> samples = AudioFiles::Tone(440, 4.0, SoundTest::kRate, 1, 0.5);
    ASSERT_TRUE(AudioFiles::WriteOgg(Beside("long.ogg"), samples, 1, SoundTest::kRate, 0.0f));
    const int32_t stream = Audio_CreateStream("long.ogg");
    // A stream created from a file name reports a length of 0, although the file holds 4 s.
    EXPECT_NEAR(Audio_GetSoundLength(stream), 0.0f, 0.001f);
    const int32_t instance = Audio_PlaySound(stream, 5, 0);
    Ticks(3, 16);
    // The stream has run for only three ticks, so its position is still close to 0. A seek that
    // was ignored would leave it far below 2.5 after the next ticks. The upper bound leaves one
    // second for playback past the target.
    Audio_SetTrackPos(instance, 2.5f);
    Ticks(3, 16);
    EXPECT_GE(Audio_GetTrackPos(instance), 2.5f);
    EXPECT_LT(Audio_GetTrackPos(instance), 3.5f);
}

TEST_F(OggStreaming, ALongFileStreamsInBoundedMemory)
{
    Prepare();
    const int32_t rate = 22050;
    ASSERT_TRUE(AudioFiles::WriteOgg(Beside("three_minutes.ogg"), AudioFiles::Tone(440, 180.0, rate, 1, 0.4),
                                     1, rate, 0.0f));
    // Warm the worker up on the short file first.
    const int32_t warm = Audio_PlaySound(2, 5, 0);
    EXPECT_TRUE(Ends(warm));
    const int32_t stream = Audio_CreateStream("three_minutes.ogg");
    // The first reading is taken after the warm-up play, so memory that a worker keeps from its
    // first stream does not count as growth caused by the long file.
    const int64_t before = ResidentBytes();
    const int32_t instance = Audio_PlaySound(stream, 5, 0);
    // The jumps reach widely separated parts of the file without waiting three minutes. The last
    // one lands 5 s before the end, so the stream must still be playing after its six ticks.
    for (const float at : {30.0f, 90.0f, 150.0f, 175.0f}) {
        Audio_SetTrackPos(instance, at);
        Ticks(6, 16);
        EXPECT_TRUE(Audio_IsPlaying(instance));
    }
    const int64_t grown = ResidentBytes() - before;
    // The whole file decoded would be 180 s × 22050 × 2 bytes = 7.9 MB.
    EXPECT_LT(grown, 1024 * 1024) << grown;
    // The length is still 0 after playing, unlike that of sound 2, which is in the game's data and
    // reports 0.4 s.
    EXPECT_NEAR(Audio_GetSoundLength(stream), 0.0f, 0.001f);
}

TEST_F(OggStreaming, ShutdownJoinsTheWorkersAndAPreparedGameStreamsAgain)
{
    Prepare();
    Audio_PlaySound(0, 5, 1);
    Audio_PlaySound(0, 5, 1);
    // Without a running worker the shutdown below would have nothing to join and would prove
    // nothing. The first play uses source 0, which worker 0 serves.
    ASSERT_TRUE(g_OggAudio.Worker(0)->created);
    const int32_t group = g_OggAudio.CreateSyncGroup(true);
    // The sound is handed to the group with -1 as its source, because a group plays through a
    // source of its own.
    g_OggAudio.PlaySound(-1, Audio_GetSound(0), false, 0, group);
    g_OggAudio.StartSyncGroup(group);
    Ticks(3, 16);
    // Nothing is stopped beforehand: two looping voices and a started group are still in use when
    // the shutdown begins.
    Sound_Quit();
    EXPECT_EQ(g_OggAudio.ThreadCount(), 0);
    EXPECT_EQ(g_OggAudio.SyncGroup(group), nullptr);
    // A restarted game prepares its sounds again and streams as before.
    Sound_Clear();
    Audio_FreeSounds();
    Prepare();
    const int32_t instance = Audio_PlaySound(0, 5, 0);
    Ticks(3, 16);
    EXPECT_TRUE(Audio_IsPlaying(instance));
}

// A game that ends through exit() while a stream and a sync group play:
// the workers are stopped before the records they read are freed (the
// sanitizer build reports the read of a freed record otherwise).
TEST_F(OggStreaming, AnExitWhileStreamsPlayEndsCleanly)
{
    // The threadsafe style runs the test program again for the child process and does not merely
    // fork, which would be unreliable in a process that may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Prepare is called inside the statement so that the sounds and workers belong to the child
    // that exits. Code 3 tells the planned exit from a crash or a normal end.
    EXPECT_EXIT(
        {
            Prepare();
            Audio_PlaySound(0, 5, 1);
            const int32_t group = g_OggAudio.CreateSyncGroup(true);
            g_OggAudio.PlaySound(-1, Audio_GetSound(0), false, 0, group);
            g_OggAudio.StartSyncGroup(group);
            Ticks(3, 16);
            std::exit(3);
        },
        testing::ExitedWithCode(3), "");
}

TEST_F(OggStreaming, SyncGroupsPlayTheirMembersTogether)
{
    Prepare();
    const int32_t group = g_OggAudio.CreateSyncGroup(true);
    EXPECT_FALSE(g_OggAudio.SyncGroupIsPlaying(group));
    // Adding a sound to a group returns its place in the group, counted from 0.
    EXPECT_EQ(g_OggAudio.PlaySound(-1, Audio_GetSound(0), false, 0, group), 0);
    // Sound 2 streams from a file and is given straight to the group, not through Audio_PlaySound,
    // so its path is resolved here first. Sound 0 is read from memory and needs no path.
    ASSERT_TRUE(Audio_ResolveStreamPath(Audio_GetSound(2)));
    EXPECT_EQ(g_OggAudio.PlaySound(-1, Audio_GetSound(2), false, 0, group), 1);
    g_OggAudio.StartSyncGroup(group);
    // The group counts as playing from the start call on, before any tick. Its source is looked at
    // only after some ticks, when mixed buffers have had time to reach it.
    EXPECT_TRUE(g_OggAudio.SyncGroupIsPlaying(group));
    Ticks(10, 16);
    OggSyncGroup* g = g_OggAudio.SyncGroup(group);
    ALint state = 0;
    alGetSourcei(g->source, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PLAYING);
    // 8192 frames of one 16-bit channel are 16 KB.
    EXPECT_EQ(g->framesPerBuffer, 8192); // mono members
    const double position = g_OggAudio.SyncGroupPosition(group);
    EXPECT_GT(position, 0.0);
    g_OggAudio.StopSyncGroup(group);
    EXPECT_FALSE(g_OggAudio.SyncGroupIsPlaying(group));
    // An index that names no group gives -1, which cannot be mistaken for a real position.
    EXPECT_EQ(g_OggAudio.SyncGroupPosition(group + 1), -1.0);
}

TEST_F(OggStreaming, ASyncGroupTakesAtMostOneSoundPerChannel)
{
    Prepare();
    const int32_t group = g_OggAudio.CreateSyncGroup(false);
    // The limit of 32 equals ChannelsPerThread. Each call must return the next place, 0 to 31, and
    // the loop stops at the first that does not.
    for (int i = 0; i < 32; ++i) ASSERT_EQ(g_OggAudio.PlaySound(-1, Audio_GetSound(0), false, 0, group), i);
    StartConsoleLog();
    EXPECT_EQ(g_OggAudio.PlaySound(-1, Audio_GetSound(0), false, 0, group), -1);
    StopConsoleLog();
    EXPECT_EQ(g_consoleLog, "Too many sounds added to sync group, not adding this one.\n");
    // The refused sound leaves the count as it was.
    EXPECT_EQ(g_OggAudio.SyncGroup(group)->added, 32);
}

// The sync-group overlay that audio_sync_group_debug chooses: the count of
// groups, then the chosen group's figures, its queued buffers and a line per
// channel coloured by the group source's state.
TEST_F(OggStreaming, TheSyncGroupOverlayShowsTheChosenGroup)
{
    Prepare();
    g_OggAudio.SetDebugSyncGroup(-1);
    EXPECT_FALSE(AudioDebugOverlay_SyncView().shown) << "no group chosen";
    const int32_t group = g_OggAudio.CreateSyncGroup(false);
    g_OggAudio.CreateSyncGroup(false);
    // Two groups exist and this index is past both. The view is still shown, but with only the
    // count in its heading and -1 for the queued buffers.
    g_OggAudio.SetDebugSyncGroup(group + 5);
    AudioSyncDebugView view = AudioDebugOverlay_SyncView();
    EXPECT_TRUE(view.shown);
    EXPECT_EQ(view.heading, "Audio Sync Count 2") << "a chosen index that names no group";
    EXPECT_EQ(view.queued, -1);

    g_OggAudio.PlaySound(-1, Audio_GetSound(0), false, 0, group);
    g_OggAudio.SetDebugSyncGroup(group);
    view = AudioDebugOverlay_SyncView();
    EXPECT_EQ(view.heading, "Audio Sync Count 2 Debug " + std::to_string(group) + ", 1 channels, 0 fails");
    ASSERT_EQ(view.channels.size(), 1u);
    // rfind with position 0 tests whether the text starts with the given words; the rest of the
    // line is left open. The group has a member but has not been started, so the line has NULL in
    // place of a file name and a length of 0 bytes.
    EXPECT_EQ(view.channels[0].text.rfind("Channel 0 : NULL : 0 bytes 1 channels 44100 hz ", 0), 0u)
        << "no sound opened yet: " << view.channels[0].text;
    EXPECT_EQ(view.channels[0].colour, 0xFF00FFFFu) << "the source has not started";

    g_OggAudio.StartSyncGroup(group);
    Ticks(10, 16);
    view = AudioDebugOverlay_SyncView();
    EXPECT_GT(view.queued, 0);
    ASSERT_EQ(view.channels.size(), 1u);
    EXPECT_EQ(view.channels[0].colour, 0xFF00FF00u) << "playing and heard";
    EXPECT_EQ(view.channels[0].text.rfind("Channel 0 : mem.ogg : ", 0), 0u) << view.channels[0].text;
    EXPECT_EQ(view.channels[0].text.find(" : 0 bytes"), std::string::npos) << "the stream's length once playing";
    // The choice is kept in the global g_OggAudio, so it is put back to none for the tests that
    // run after this one.
    g_OggAudio.SetDebugSyncGroup(-1);
}

TEST(OggSyncMix, SumsAreClampedAndGainsRamp)
{
    struct Case {
        int16_t mixed, sample;
        float from, to;
        int16_t expected;
    };
    // 30000 + 30000 = 60000 is held at 32767, and the negative sum at -32767, not -32768, so the
    // limits are symmetric. In the last case the gain applies to the added sample only: 100 + 200
    // × 0.5 = 200.
    const Case cases[] = {{30000, 30000, 1, 1, 32767}, {-30000, -30000, 1, 1, -32767}, {100, 200, 0.5f, 0.5f, 200}};
    for (const Case& c : cases) {
        int16_t mix[2] = {c.mixed, c.mixed};
        const int16_t samples[2] = {c.sample, c.sample};
        // The third argument is a size in bytes: 4 for two 16-bit samples here, 2000 for the
        // thousand below.
        OggSyncGroup_Mix(mix, samples, 4, c.from, c.to);
        EXPECT_EQ(mix[0], c.expected);
    }
    // A gain change from 0 to 1 ramps across the piece instead of stepping.
    std::vector<int16_t> mix(1000, 0), ones(1000, 10000);
    OggSyncGroup_Mix(mix.data(), ones.data(), 2000, 0.0f, 1.0f);
    // Sample i gets the gain i / 1000: 0 at the first, 0.5 × 10000 = 5000 in the middle and 9990
    // at the last. The full gain is reached only after the piece, so a next piece starting at 1
    // would continue without a jump. The tolerance of 20 allows for rounding along the ramp.
    EXPECT_EQ(mix[0], 0);
    EXPECT_NEAR(mix[500], 5000, 20);
    EXPECT_NEAR(mix[999], 9990, 20);
}

} // namespace OggStreamingTests
