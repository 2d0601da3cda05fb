// The audio engine's sound records and the one integer space that names them:
// asset sounds from the "SOND" and "AUDO" chunks, run-time streams, and the
// readers of those chunks and of "AGRP". Main thread, except the group
// preparation (Audio_PrepareGroupSounds) which a group loader runs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Id ranges: assets from 0, buffer sounds, play queues, streams, then playing
// instances (the first instance id is AUDIO_INSTANCE_BASE + 1).
constexpr int32_t AUDIO_BUFFER_SOUND_BASE = 100000;
constexpr int32_t AUDIO_QUEUE_BASE = 200000;
constexpr int32_t AUDIO_STREAM_BASE = 300000;
constexpr int32_t AUDIO_INSTANCE_BASE = 400000;

// Storage kinds of the sounds chunk.
enum AudioSoundKind : int32_t {
    AUDIO_KIND_STREAM_FILE = 100,
    AUDIO_KIND_WAV = 101,
    AUDIO_KIND_STREAM_MEMORY = 102,
    AUDIO_KIND_DECODE_AT_LOAD = 103,
};

struct AudioSound {
    AudioSound() = default;
    ~AudioSound();
    AudioSound(const AudioSound&) = delete;
    AudioSound& operator=(const AudioSound&) = delete;

    std::string fileName;            // assets: the entry's file name; streams: the full path
    float gain = 1.0f;
    float pitch = 1.0f;
    const uint8_t* data = nullptr;   // the audio entry (byte count, then the image), checked to fit
    int32_t bufferIndex = 0;
    int32_t audioIndex = 0;
    int32_t alBuffer = -1;           // OpenAL buffer name; 0 or -1 for none
    float fadeStep = 0.0f;
    int32_t fadeFrames = 0;
    bool streamedFromFile = false;
    bool ogg = false;
    bool decodeAtLoad = false;
    bool destroyed = false;          // streams only
    const uint8_t* oggImage = nullptr;
    int32_t oggImageSize = 0;
    std::string resolvedPath;        // where a streamed file was found; empty until then
    float length = -1.0f;            // seconds, -1 while unknown
    int32_t sampleRate = 0;
    int32_t channels = 1;
    int64_t sampleCount = 0;         // samples per channel of a streamed sound
    float startPosition = 0.0f;      // seconds; new instances start there
    int32_t groupId = 0;
    // Play queues only: the sample format (1 or 4) and the channel layout.
    // The queue's voice is the one voice whose sound id is the queue's.
    int32_t queueFormat = 0;
    int32_t queueChannelLayout = 0;
    bool playQueue = false;

    // Plays through the Ogg streamer and never has a buffer of its own.
    bool IsStreamed() const { return streamedFromFile || ogg; }
    // Releases the OpenAL buffer when there is one.
    void ReleaseBuffer();
};

using AudioSoundTable = std::vector<std::unique_ptr<AudioSound>>;

// The tables (emptied by Audio_FreeSounds).
extern AudioSoundTable g_AudioAssets;
extern std::vector<std::string> g_AudioAssetNames;
extern AudioSoundTable g_AudioBufferSounds;
extern AudioSoundTable g_AudioPlayQueues;
extern AudioSoundTable g_AudioStreams;

// The first empty slot of a run-time table, which grows by `growth` empty
// slots when it has none.
size_t Audio_FreeSlot(AudioSoundTable& table, size_t growth);

// Sound off ("-noaudio"), and the audio engine chosen by the options chunk
// and started (Audio_Init).
bool Audio_SoundOn();
bool Audio_EngineInUse();
// The options chunk asks for the audio engine (else the legacy system reads
// the sound chunks).
bool Audio_EngineChosen();

// Chunk readers. Audio_WAVs binds the records of one group to the entries of
// an audio chunk whose offsets count from `block` (`blockSize` bytes long);
// entries that do not fit leave their records without data.
bool Audio_Load(uint8_t* payload, uint32_t length, uint8_t* block);
bool Audio_WAVs(const uint8_t* payload, uint32_t length, const uint8_t* block, uint64_t blockSize, int32_t groupId);
bool AudioGroup_Load(uint8_t* payload, uint32_t length, uint8_t* block);

// Starts decoding, on worker threads, the group-0 sounds that are decoded
// at load, from the sounds chunk's and the audio chunk's payloads; their
// preparation then takes the PCM. Only entries the loader would accept
// silently are started.
void Audio_DecodeAheadAtLoad(const uint8_t* sounds, uint32_t soundsLength, const uint8_t* audio, uint32_t audioLength);
// Preparation: every group-0 asset at the prepare step (which then drops
// sounds decoded ahead and not taken); one sound; one group.
void Audio_PrepareSounds();
void Audio_PrepareSound(AudioSound* sound, int32_t groupId);
void Audio_PrepareGroupSounds(int32_t groupId);

AudioSound* Audio_GetSound(int32_t id);
int32_t Audio_FindSound(const char* name);
const char* Audio_GetSoundName(int32_t index);
int32_t Audio_SoundCount();

// Finds a streamed file beside the game at first use; false when missing
// (`lookedUp`, when given, receives the path looked at).
bool Audio_ResolveStreamPath(AudioSound* sound, std::string* lookedUp = nullptr);

int32_t Audio_CreateStream(const char* fileName);
int32_t Audio_DestroyStream(int32_t id);

float Audio_GetSoundLength(int32_t id);
int32_t Audio_GetSoundType(int32_t id);
std::string Audio_GetName(int32_t id);
bool AudioSoundExists(int32_t id);

// Before the chunks are read and at shutdown: every record released.
void Audio_FreeSounds();
