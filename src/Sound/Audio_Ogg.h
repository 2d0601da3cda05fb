// Ogg Vorbis for the audio engine: whole decoding at load (DecompressOgg),
// streaming on four worker threads (source s is served by worker s mod 4,
// channel s / 4), and sync groups that mix several streams sample-aligned
// on one source of their own. The main thread only posts commands under a
// worker's mutex and collects results once a frame (COggAudio::Update).
#pragma once

#include "Platform/Platform_DecodeAhead.h"
#include "Platform/Platform_Mutex.h"
#include "Platform/Platform_Thread.h"

#include <tremor/ivorbisfile.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct AudioSound;
struct AudioVoice;

constexpr int OGG_BUFFER_BYTES = 16384;
constexpr int OGG_THREAD_COUNT = 4;

// Command byte of a channel (written by the main thread, read by the worker).
enum : uint8_t {
    OGG_CMD_START = 0x01,
    OGG_CMD_LOOP = 0x02,
    OGG_CMD_PAUSED = 0x04,
    OGG_CMD_STOP = 0x08,
    OGG_CMD_SEEK = 0x10,
};

enum OggChannelState : int32_t { OGG_IDLE = 0, OGG_PLAYING = 1, OGG_LOOPING = 2, OGG_ENDED = 3 };

// Worker messages: formatted by the worker into its text, printed by the
// main thread with the prefix "(%d): ".
struct OggMessages {
    std::string text;
    bool pending = false;
    void Append(Mutex& mutex, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void Flush(Mutex& mutex, int32_t index, bool prefix);
};

struct SOggChannel {
    SOggChannel();
    ~SOggChannel();
    SOggChannel(const SOggChannel&) = delete;
    SOggChannel& operator=(const SOggChannel&) = delete;

    OggVorbis_File file{};
    bool open = false;
    int32_t streamChannels = 1;
    int32_t streamRate = 0;
    std::unique_ptr<uint8_t[]> pcm;   // two halves of OGG_BUFFER_BYTES
    int32_t half = 0;
    uint32_t buffers[2] = {0, 0};
    uint32_t source = 0;
    int32_t sourceIndex = -1;         // -1 for a sync group's channel
    AudioSound* sound = nullptr;
    size_t readPosition = 0;          // in-memory images only
    int32_t state = OGG_IDLE;
    bool buffersGenerated = false;
    bool active = false;              // under the owner's mutex
    uint8_t command = 0;              // under the owner's mutex
    AudioSound* pendingSound = nullptr;
    std::atomic<int32_t> buffersConsumed{0};
    int64_t seekMilliseconds = 0;
    float pendingSeek = 0.0f;         // seconds, under the owner's mutex
    float lastGain = 1.0f;
    int64_t totalSamples = INT64_MAX;

    // Opens the sound's stream (file or memory); false with a message.
    bool OpenStream(AudioSound* streamSound, OggMessages* messages, Mutex* mutex);
    void CloseStream();
    // Decodes up to one half; loops back to the start when asked. Bytes made.
    int32_t Decode(bool loop, OggMessages& messages, Mutex& mutex);
    void GenerateBuffers();
};

struct OggThread {
    OggMessages messages;
    bool quit = false;
    bool created = false;
    std::vector<std::unique_ptr<SOggChannel>> channels;
    int32_t index = 0;
    std::vector<uint8_t> snapshot;
    Mutex mutex{"OggMutex"};
    Thread thread;
};

// A sync group's two mix buffers of 16-bit samples.
struct alignas(128) OggMixBuffers {
    int16_t samples[2][OGG_BUFFER_BYTES / 2];
};

struct OggSyncGroup {
    OggMessages messages;
    bool failed = false;
    bool quit = false;
    bool created = false;
    std::vector<std::unique_ptr<SOggChannel>> channels;
    int32_t added = 0;
    int32_t index = 0;
    Mutex mutex{"OggMutex"};
    Thread thread;
    std::atomic<int64_t> framesMixedShown{0};
    int64_t framesMixed = 0;
    int32_t restarts = 0;
    bool startRequest = false, stopRequest = false, pauseRequest = false, resumeRequest = false;
    bool loop = false;
    bool playing = false;
    std::unique_ptr<OggMixBuffers> mix;
    uint32_t buffers[2] = {0, 0};
    uint32_t source = 0;
    int32_t mixIndex = 0;
    // The worker's own state.
    int32_t mixed = 0;                     // leading channels mixed
    int32_t format = 0, rate = 44100, framesPerBuffer = 0;

    ~OggSyncGroup();
};

class COggAudio {
public:
    void Init(int32_t threadCount, int32_t sourceCount);
    int32_t PlaySound(int32_t sourceIndex, AudioSound* sound, bool loop, float offset, int32_t syncGroup);
    void StopSound(int32_t sourceIndex);
    void PauseSound(int32_t sourceIndex);
    void ResumeSound(int32_t sourceIndex);
    void SetPosition(int32_t sourceIndex, float seconds);
    SOggChannel* FindChannel(int32_t sourceIndex, int32_t syncGroup);
    void ReadInfo(AudioSound* sound);
    void Update(std::vector<std::unique_ptr<AudioVoice>>& voices);
    void Shutdown();

    int32_t CreateSyncGroup(bool loop);
    void DestroySyncGroup(int32_t index);
    void StartSyncGroup(int32_t index);
    void StopSyncGroup(int32_t index);
    void PauseSyncGroup(int32_t index);
    void ResumeSyncGroup(int32_t index);
    bool SyncGroupIsPlaying(int32_t index);
    double SyncGroupPosition(int32_t index);
    void SetDebugSyncGroup(int32_t index) { m_debugGroup = index; }
    int32_t DebugSyncGroup() const { return m_debugGroup; }
    // Slots of the sync-group table that hold a group.
    int32_t SyncGroupsInUse() const;

    int32_t ThreadCount() const { return m_threadCount; }
    int32_t ChannelsPerThread() const { return m_threadCount > 0 ? m_channelTotal / m_threadCount : 0; }
    OggThread* Worker(int32_t index) { return index >= 0 && size_t(index) < m_threads.size() ? m_threads[size_t(index)].get() : nullptr; }
    OggSyncGroup* SyncGroup(int32_t index);

private:
    // Stops and joins the workers still running, saying nothing.
    void JoinWorkers();
    // The worker and channel serving a source; starts the worker when needed.
    SOggChannel* ThreadFor(int32_t sourceIndex, OggThread** thread, bool start);

    std::vector<std::unique_ptr<OggThread>> m_threads;
    std::vector<std::unique_ptr<OggSyncGroup>> m_syncGroups;
    int32_t m_threadCount = 0;
    int32_t m_channelTotal = 0;
    int32_t m_debugGroup = -1;
};
extern COggAudio g_OggAudio;

// Decodes an in-memory Ogg image whole into a new OpenAL buffer; 0 on
// failure. It takes the PCM decoded ahead for the image when there is some.
uint32_t DecompressOgg(AudioSound* sound);
// Starts decoding whole Ogg images on worker threads, for DecompressOgg to
// take; the images must stay until they are taken or the decode ahead is
// finished, which drops what was not taken.
void Audio_DecodeAhead(const std::vector<EncodedBytes>& images);
void Audio_FinishDecodeAhead();

// Mixes `bytes` of 16-bit samples into `mix`, the gain ramping from `from` to
// `to` across them; clamped to ±32767.
void OggSyncGroup_Mix(int16_t* mix, const int16_t* samples, int32_t bytes, float from, float to);
