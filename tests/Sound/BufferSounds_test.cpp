// Buffer sounds made from binary buffers, play queues and their event 74,
// the recorders' answers on a machine without a capture device, and the
// debug overlay's rows of the sources that play them.
#include "Sound/Audio_Buffer.h"
#include "Sound/Audio_DebugOverlay.h"
#include "Sound/SoundTestSupport.h"

#include "Base/Error.h"
#include "Buffer/Buffer_Class.h"
#include "Buffer/Buffer_Manager.h"
#include "Graphics_API/ConsoleLog.h"
#include "IO/IO_Async.h"
#include "Support/Support_DsPool.h"

#include <cmath>

namespace BufferSoundsTests {

// Turns 440 Hz tone buffers into sounds and play queues and checks their lengths, refusals, buffer
// use counts and overlay rows. The fixture loads a small game before each test and frees the
// buffers after it. Playback news arrives indirectly: a test passes Raise to
// AsyncRequests_Process, Raise copies the fields of each event 74 into a Playback, and the queue
// test reads them from s_playback in order of arrival. Nothing shows up in that list until the
// requests have been processed.
struct Playback {
    double queue, buffer, shutdown;
};
// Global because Raise is a plain function and cannot capture a test's state. SetUp empties it, so
// a test sees its own events alone.
std::vector<Playback> s_playback;

// A missing map or key yields -99, which differs from the 0 and 1 expected of the shutdown field,
// so an absent key cannot pass for a valid answer. The key is a temporary string value and is
// freed after the lookup.
double RealOf(const CDS_Map* map, const char* key)
{
    RValue k;
    ValueMakeUndefined(k);
    ValueSetString(k, key);
    const DsMapEntry* e = map != nullptr ? map->Find(k) : nullptr;
    ValueFree(k);
    return e != nullptr ? e->value.val : -99;
}

// The map is looked up while the event is being raised and its numbers are copied out, so the
// record does not depend on the map afterwards. Other event numbers are ignored.
void Raise(int32_t event)
{
    const CDS_Map* map = DsMap_Get(AsyncRequests_AsyncLoad());
    if (event == 74)
        s_playback.push_back({RealOf(map, "queue_id"), RealOf(map, "buffer_id"), RealOf(map, "queue_shutdown")});
}

class BufferSounds : public SoundFixture {
protected:
    // The stale error text has to go before a test calls Reported. A failed load is a fatal
    // failure, on which GoogleTest skips the test body but still runs TearDown.
    void SetUp() override
    {
        SoundFixture::SetUp();
        s_playback.clear();
        Error_Shutdown();
        ASSERT_TRUE(LoadAndPrepare(DataFile::SmallGame()));
    }
    // Buffers go last: sounds and queues count as users of their buffers, and some tests end with
    // such sounds still alive.
    void TearDown() override
    {
        SoundFixture::TearDown();
        AsyncRequests_Clear();
        Buffer_FreeAll();
    }

    // A buffer of `bytes` used bytes of a 16-bit 440 Hz tone (silence past the tone).
    static int32_t ToneBuffer(int32_t bytes, int32_t rate = 16000)
    {
        const int32_t index = Buffer_Create(bytes, 1 /* grow */, 1);
        IBuffer* b = Buffer_ByIndex(index);
        // Samples are written straight into the buffer's memory, two bytes each: 32000 bytes hold
        // 16000 samples, one second at the default rate. The amplitude of 12000 stays within 16
        // bits.
        auto* samples = reinterpret_cast<int16_t*>(b->m_pData);
        for (int32_t i = 0; i < bytes / 2; ++i) samples[i] = int16_t(12000 * std::sin(2 * M_PI * 440 * i / rate));
        return index;
    }
    // A substring match on the last error. An older message could satisfy it, so the error is
    // cleared before the call under test.
    static bool Reported(const char* text)
    {
        return g_error.last.find(text) != std::string::npos;
    }
};


TEST_F(BufferSounds, LengthsFollowFormatChannelsAndRate)
{
    const int32_t buffer = ToneBuffer(32000);
    struct Case {
        int32_t format, rate, channels;
        float seconds;
        int32_t storedRate;
    };
    // Length is bytes / (sample size × channels × stored rate), over 32000 bytes. Stereo halves
    // the first result to 0.5 s, and 3D counts as one channel. The rate is clamped before the
    // division: 500 becomes 1000, giving 16000 / 1000 = 16 s and not 32, and 96000 becomes 48000,
    // giving a third of a second.
    const Case cases[] = {
        {AUDIO_FORMAT_S16, 16000, AUDIO_MONO, 1.0f, 16000},  {AUDIO_FORMAT_S16, 16000, AUDIO_STEREO, 0.5f, 16000},
        {AUDIO_FORMAT_U8, 16000, AUDIO_3D, 2.0f, 16000},     {AUDIO_FORMAT_S16, 500, AUDIO_MONO, 16.0f, 1000},
        {AUDIO_FORMAT_S16, 96000, AUDIO_MONO, 1.0f / 3, 48000},
    };
    for (const Case& c : cases) {
        const int32_t id = Audio_CreateBufferSound(buffer, c.format, c.rate, 0, 0, c.channels);
        ASSERT_GE(id, AUDIO_BUFFER_SOUND_BASE);
        EXPECT_NEAR(Audio_GetSound(id)->length, c.seconds, 1e-4f) << c.rate << " " << c.channels;
        EXPECT_EQ(Audio_GetSound(id)->sampleRate, c.storedRate);
        EXPECT_NEAR(Audio_GetSoundLength(id), c.seconds, 1e-3f);
        EXPECT_EQ(Audio_FreeBufferSound(id), 1);
    }
    EXPECT_EQ(Audio_FreeBufferSound(AUDIO_BUFFER_SOUND_BASE), 0) << "freed already";
}

TEST_F(BufferSounds, RegionsAndArgumentsAreChecked)
{
    const int32_t buffer = ToneBuffer(1000);
    // Length 0 means everything from the offset to the end: 1000 - 100 = 900 one-byte samples at
    // 1000 Hz, or 0.9 s.
    const int32_t rest = Audio_CreateBufferSound(buffer, AUDIO_FORMAT_U8, 1000, 100, 0, AUDIO_MONO);
    ASSERT_GE(rest, 0);
    EXPECT_NEAR(Audio_GetSound(rest)->length, 0.9f, 1e-4f) << "900 bytes after the offset";
    // The sound holds one use of the buffer for as long as it exists, and freeing it gives that
    // use back.
    EXPECT_EQ(Buffer_ByIndex(buffer)->m_InUse, 1);
    Audio_FreeBufferSound(rest);
    EXPECT_EQ(Buffer_ByIndex(buffer)->m_InUse, 0);

    struct Case {
        const char* name;
        int32_t buffer, format, offset, length, channels;
        const char* console; // the console line, or
        const char* error;   // the runtime error reported
    };
    // Each row has one bad argument or region and fills either console or error. In the first, 900
    // + 200 = 1100 exceeds the 1000 bytes. Console texts are compared whole, so the newline
    // counts: the invalid id line ends in one, the region lines do not.
    const Case cases[] = {
        {"too long", buffer, AUDIO_FORMAT_S16, 900, 200, AUDIO_MONO,
         "audio_create_buffer_sound: not enough data in buffer to create sound with offset 900 length 200", nullptr},
        {"negative length", buffer, AUDIO_FORMAT_S16, 0, -10, AUDIO_MONO,
         "audio_create_buffer_sound: not enough data in buffer to create sound with offset 0 length -10", nullptr},
        {"offset past the end", buffer, AUDIO_FORMAT_S16, 2000, 0, AUDIO_MONO,
         "audio_create_buffer_sound: not enough data in buffer to create sound with offset 2000 length 0", nullptr},
        {"no buffer", 77, AUDIO_FORMAT_S16, 0, 0, AUDIO_MONO, "audio_create_buffer_sound: Invalid buffer id: 77\n",
         nullptr},
        {"format", buffer, 5, 0, 0, AUDIO_MONO, nullptr,
         "audio_create_buffer_sound: unsupported format (use buffer_u8,buffer_s16)"},
        {"channels", buffer, AUDIO_FORMAT_S16, 0, 0, 3, nullptr,
         "audio_create_buffer_sound: channels should be audio_mono, audio_stereo, or audio_3d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Error_Shutdown();
        StartConsoleLog();
        EXPECT_EQ(Audio_CreateBufferSound(c.buffer, c.format, 16000, c.offset, c.length, c.channels), -1);
        StopConsoleLog();
        if (c.error != nullptr) {
            EXPECT_TRUE(Reported(c.error)); // as a runtime error, not a console line of its own
        } else {
            EXPECT_EQ(g_consoleLog, c.console);
        }
    }
    // A trailing half sample frame is dropped rather than refused by OpenAL.
    StartConsoleLog();
    // 999 bytes hold 499 whole 16-bit samples, so 998 bytes are used and the sound lasts 0.499 s.
    const int32_t odd = Audio_CreateBufferSound(buffer, AUDIO_FORMAT_S16, 1000, 0, 999, AUDIO_MONO);
    StopConsoleLog();
    EXPECT_EQ(g_consoleLog, "");
    EXPECT_NEAR(Audio_GetSound(odd)->length, 0.499f, 1e-4f);
}

TEST_F(BufferSounds, AQueuePlaysItsBuffersInOrderAndTellsWhenEachIsDone)
{
    EXPECT_EQ(Audio_CreatePlayQueue(AUDIO_FORMAT_S16, 16000, 4), -1);
    EXPECT_TRUE(Reported("audio_create_play_queue: channels should be audio_mono, audio_stereo, or audio_3d"));
    StartConsoleLog();
    const int32_t queue = Audio_CreatePlayQueue(AUDIO_FORMAT_S16, 16000, AUDIO_MONO);
    StopConsoleLog();
    // The queue number is spelled out here and in the last message of this test, so a change of
    // numbering affects both.
    EXPECT_EQ(g_consoleLog, "create queue 200000\n");
    const int32_t pieces[] = {ToneBuffer(3200), ToneBuffer(3200), ToneBuffer(3200)}; // 0.1 s each
    int32_t instance = -1;
    for (int32_t b : pieces) instance = Audio_QueueSound(queue, b, 0, 0);
    EXPECT_GT(instance, AUDIO_INSTANCE_BASE);
    // The first piece now stands in the queue twice, in the order 0, 1, 2, 0, and has two uses.
    EXPECT_EQ(Audio_QueueSound(queue, pieces[0], 0, 0), instance) << "one voice per queue";
    EXPECT_GT(Audio_PlaySound(queue, 5, 0), AUDIO_INSTANCE_BASE);
    EXPECT_EQ(Audio_PlaySound(queue, 5, 0), -1) << "it plays already";
    // Finished pieces are only noticed by ticking, and their events only reach Raise when the
    // requests are processed, so the condition does both until the first record appears.
    ASSERT_TRUE(TickUntil([] {
        AsyncRequests_Process(Raise);
        return !s_playback.empty();
    }));
    EXPECT_EQ(s_playback[0].queue, queue);
    EXPECT_EQ(s_playback[0].buffer, pieces[0]);
    EXPECT_EQ(s_playback[0].shutdown, 0);
    EXPECT_EQ(Buffer_ByIndex(pieces[0])->m_InUse, 1) << "queued twice, done once";

    // Freeing the queue frees what is still queued, each with its event.
    const size_t before = s_playback.size();
    EXPECT_EQ(Audio_FreePlayQueue(queue), 1);
    AsyncRequests_Process(Raise);
    // Four pieces went in and at least one is done, so three at most are left. Asking for two
    // leaves room for a second piece that finished in the meantime.
    ASSERT_GE(s_playback.size(), before + 2);
    for (size_t i = before; i < s_playback.size(); ++i) {
        EXPECT_EQ(s_playback[i].queue, queue);
        EXPECT_EQ(s_playback[i].shutdown, 1);
    }
    for (int32_t b : pieces) EXPECT_EQ(Buffer_ByIndex(b)->m_InUse, 0);
    EXPECT_EQ(Audio_FreePlayQueue(queue), 0);
    StartConsoleLog();
    EXPECT_EQ(Audio_QueueSound(queue, pieces[0], 0, 0), -1);
    StopConsoleLog();
    EXPECT_EQ(g_consoleLog, "audio_queue_buffer_sound : Invalid queue id: 200000\n");
}

TEST_F(BufferSounds, RecordersAnswerForDevicesThatAreNotThere)
{
    const int32_t count = Audio_EnumRecorders();
    ASSERT_GE(count, 0);
    StartConsoleLog();
    // The index equal to the count and the one after it get different messages from the info
    // routine. Indices derive from the count, so the test holds for whatever number of devices is
    // found.
    EXPECT_EQ(Audio_GetRecorderInfo(count), -1);
    EXPECT_EQ(Audio_GetRecorderInfo(count + 1), -1);
    EXPECT_EQ(Audio_StartRecording(count), -1);
    EXPECT_EQ(Audio_StartRecording(-1), -1);
    EXPECT_EQ(Audio_StopRecording(0), -1);
    StopConsoleLog();
    const std::string c = std::to_string(count), next = std::to_string(count + 1);
    EXPECT_EQ(g_consoleLog, "audio_get_recorder_info: device " + c + " no longer attached\n" +
                                "audio_get_recorder_info: device " + next + " not available\n" +
                                "audio_start_recording: device " + c + " not available\n" +
                                "audio_start_recording: device -1 out of range\n" +
                                "audio_stop_recording : recorder 0 is not currently recording\n");
}

TEST_F(BufferSounds, TheDebugOverlayHasOneRowPerPlayingSource)
{
    EXPECT_TRUE(AudioDebugOverlay_Rows().empty()) << "nothing plays: no row, no heading";
    const int32_t queue = Audio_CreatePlayQueue(AUDIO_FORMAT_S16, 16000, AUDIO_MONO);
    for (int i = 0; i < 3; ++i) Audio_QueueSound(queue, ToneBuffer(16000), 0, 0); // 0.5 s each
    Audio_PlaySound(queue, 5, 0);
    const int32_t single = Audio_CreateBufferSound(ToneBuffer(32000), AUDIO_FORMAT_S16, 16000, 0, 0, AUDIO_MONO);
    Audio_PlaySound(single, 5, 1);
    std::vector<AudioDebugRow> rows = AudioDebugOverlay_Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].queued, 3);
    EXPECT_EQ(rows[1].queued, 1) << "a single buffer shows one bar";
    EXPECT_EQ(rows[1].gain, 65536);
    const float start = rows[1].played;
    // The rows are fetched anew on each try, and their number is checked before rows[1] is read,
    // since a source that stopped would leave a shorter list.
    ASSERT_TRUE(TickUntil([&] {
        rows = AudioDebugOverlay_Rows();
        return rows.size() == 2 && rows[1].played > start + 0.1f;
    })) << "the marker moves on as the buffer plays";
    EXPECT_LE(rows[1].played, 1.0f);
    AudioDebugOverlay_Draw(); // through the overlay's drawing entries
}

} // namespace BufferSoundsTests
