/*
 * Turns regions of binary buffers into playable sounds, chains such sounds on play queues, and
 * passes microphone input back as binary buffers. Audio_QueueSound makes a piece with
 * Audio_CreateBufferSound and queues it on the voice of the play queue; Audio_UpdatePlayQueues
 * later takes finished pieces off, releases them and raises an event for each. Sounds and queues
 * live in slot tables, and an id is the table's base plus the slot. For recording,
 * Audio_EnumRecorders must fill the device list first; then a recorder is started, drained by
 * Audio_DeliverRecordings and stopped.
 */
#include "Sound/Audio_Buffer.h"

#include "Platform/Console.h"
#include "Base/Error.h"
#include "Buffer/Buffer_Class.h"
#include "Buffer/Buffer_Manager.h"
#include "IO/IO_Async.h"
#include "Sound/Audio_Emitter.h"
#include "Sound/Audio_Main.h"
#include "Sound/Audio_Sound.h"
#include "Support/Support_DsPool.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <string>

namespace {

// Rates outside these limits are clamped, not refused.
constexpr int32_t kMinRate = 1000;
constexpr int32_t kMaxRate = 48000;
constexpr size_t kBufferSoundGrowth = 16;
// Capacity of the capture device's own store, in samples. Audio_DeliverRecordings has to drain it
// before it fills.
constexpr ALCsizei kCaptureSamples = 32000;
// Recorded sound is held back until more than this much is waiting, so events carry blocks rather
// than a few samples each. At 16000 Hz that means more than 1600 samples.
constexpr double kDeliverSeconds = 0.1;

// A record is stored only once its device has been opened. There is no destructor to close the
// device, so Audio_StopRecording does that before dropping the record.
struct AudioRecorder {
    int32_t sampleRate = AUDIO_RECORD_RATE;
    int32_t format = AL_FORMAT_MONO16;
    std::string deviceName;
    bool recording = false;
    ALCdevice* device = nullptr;
};

// The position is the recorder number given to the caller, so a stopped recorder leaves an empty
// slot for reuse instead of shifting the others.
std::vector<std::unique_ptr<AudioRecorder>> s_recorders;
// Names from the latest Audio_EnumRecorders call; device numbers are positions in this list.
std::vector<std::string> s_devices;

bool KnownFormat(int32_t format)
{
    return format == AUDIO_FORMAT_U8 || format == AUDIO_FORMAT_S16;
}

bool KnownLayout(int32_t channels)
{
    return channels == AUDIO_MONO || channels == AUDIO_STEREO || channels == AUDIO_3D;
}

// A 3D sound is stored as mono, since OpenAL positions only mono buffers in space.
ALenum OpenALFormat(int32_t format, int32_t channels)
{
    const bool stereo = channels == AUDIO_STEREO;
    if (format == AUDIO_FORMAT_U8) return stereo ? AL_FORMAT_STEREO8 : AL_FORMAT_MONO8;
    return stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
}

// Gives null for an id outside the table and for an emptied slot alike. The subtraction is done in
// 64 bits so that a very negative id cannot overflow.
AudioSound* BufferSound(int32_t id)
{
    const int64_t slot = int64_t(id) - AUDIO_BUFFER_SOUND_BASE;
    return slot >= 0 && slot < int64_t(g_AudioBufferSounds.size()) ? g_AudioBufferSounds[size_t(slot)].get() : nullptr;
}

AudioSound* PlayQueue(int32_t id)
{
    const int64_t slot = int64_t(id) - AUDIO_QUEUE_BASE;
    return slot >= 0 && slot < int64_t(g_AudioPlayQueues.size()) ? g_AudioPlayQueues[size_t(slot)].get() : nullptr;
}

// Frees a buffer sound's record: its voices stopped at once, its binary
// buffer's use count returned, its OpenAL buffer deleted.
void ReleaseBufferSound(size_t slot)
{
    // Voices go first because OpenAL will not delete a buffer that a source still holds.
    const int32_t id = AUDIO_BUFFER_SOUND_BASE + int32_t(slot);
    for (auto& v : g_Audio.voices)
        if (v->active && v->soundId == id) Audio_StopVoice(v.get(), true);
    // The binary buffer may no longer exist by now, hence the lookup by index.
    if (IBuffer* b = Buffer_ByIndex(g_AudioBufferSounds[slot]->bufferIndex)) b->m_InUse = std::max(b->m_InUse - 1, 0);
    g_AudioBufferSounds[slot].reset();
}

// `buffer` is the index of the binary buffer the piece was made from, or -1 when no record
// matched. The shutdown flag marks pieces handed back because the queue is being freed.
void RaisePlayback(int32_t queue, int32_t buffer, bool shutdown)
{
    AsyncResult_Queue(CreateDsMap({{"queue_id", double(queue), nullptr},
                                   {"buffer_id", double(buffer), nullptr},
                                   {"queue_shutdown", shutdown ? 1.0 : 0.0, nullptr}}),
                      74);
}

AudioRecorder* Recorder(int32_t index)
{
    return index >= 0 && size_t(index) < s_recorders.size() ? s_recorders[size_t(index)].get() : nullptr;
}

} // namespace

// All checks come before a slot or an OpenAL buffer is taken, so a refused call leaves nothing to
// undo.
int32_t Audio_CreateBufferSound(int32_t bufferIndex, int32_t format, int32_t rate, int32_t offset, int32_t length,
                                int32_t channels)
{
    if (!KnownFormat(format)) {
        Error_ReportRuntime("audio_create_buffer_sound: unsupported format (use buffer_u8,buffer_s16)", false);
        return -1;
    }
    IBuffer* buffer = Buffer_ByIndex(bufferIndex);
    if (buffer == nullptr) {
        g_runnerConsole->Output("audio_create_buffer_sound: Invalid buffer id: %d\n", bufferIndex);
        return -1;
    }
    const int32_t used = buffer->GetUsedSize();
    if (used == 0) {
        g_runnerConsole->Output("audio_create_buffer_sound: not queueing data, buffer %d is empty\n", bufferIndex);
        return -1;
    }
    rate = std::clamp(rate, kMinRate, kMaxRate);
    if (!KnownLayout(channels)) {
        Error_ReportRuntime("audio_create_buffer_sound: channels should be audio_mono, audio_stereo, or audio_3d",
                            false);
        return -1;
    }
    // A negative offset counts as the start of the buffer.
    offset = std::max(offset, 0);
    // The region must lie inside the used bytes: a negative length, or an
    // offset past the end with length 0, is refused like one too long.
    const int64_t bytesWanted = length == 0 ? int64_t(used) - offset : int64_t(length);
    // A length of 0 means everything from the offset on: 1000 used bytes and offset 400 give 600.
    // The sum is taken in 64 bits so that a huge length cannot wrap round and pass.
    if (length < 0 || bytesWanted <= 0 || int64_t(offset) + bytesWanted > used) {
        g_runnerConsole->Output("audio_create_buffer_sound: not enough data in buffer to create sound with offset %d "
                                "length %d",
                                offset, length);
        return -1;
    }
    // These two make up the frame size. Stereo 16-bit frames take 4 bytes, so a request for 1003
    // bytes keeps 1000.
    const int32_t channelCount = channels == AUDIO_STEREO ? 2 : 1;
    const int32_t bytesPerSample = format == AUDIO_FORMAT_S16 ? 2 : 1;
    // OpenAL takes whole sample frames only; a trailing part frame is dropped.
    const int32_t bytes = int32_t(bytesWanted - bytesWanted % (channelCount * bytesPerSample));

    const size_t slot = Audio_FreeSlot(g_AudioBufferSounds, kBufferSoundGrowth);

    ALuint name = 0;
    alGenBuffers(1, &name);
    Audio_CheckALError("Audio_CreateBufferSound(1)");
    // OpenAL copies the bytes, so later writes to the binary buffer do not change the sound.
    alBufferData(name, OpenALFormat(format, channels), buffer->m_pData + offset, bytes, rate);
    Audio_CheckALError("Audio_CreateBufferSound(2)");

    auto sound = std::make_unique<AudioSound>();
    sound->alBuffer = int32_t(name);
    sound->channels = channelCount;
    sound->sampleRate = rate;
    // Length in seconds: 176400 bytes of stereo 16-bit sound at 44100 Hz give 1.
    sound->length = float(double(bytes) / (double(rate) * channelCount * bytesPerSample));
    sound->bufferIndex = bufferIndex;
    g_AudioBufferSounds[slot] = std::move(sound);
    // Matched by the decrement in ReleaseBufferSound, so each sound must be released through it.
    ++buffer->m_InUse;
    return AUDIO_BUFFER_SOUND_BASE + int32_t(slot);
}

int32_t Audio_FreeBufferSound(int32_t id)
{
    if (BufferSound(id) == nullptr) return 0;
    ReleaseBufferSound(size_t(id - AUDIO_BUFFER_SOUND_BASE));
    return 1;
}

// Each sound is released singly before the table is cleared, so that its voices stop and its use
// count is returned.
void Audio_FreeBufferSounds()
{
    for (size_t slot = 0; slot < g_AudioBufferSounds.size(); ++slot)
        if (g_AudioBufferSounds[slot]) ReleaseBufferSound(slot);
    g_AudioBufferSounds.clear();
}

// Makes only a record, with no sound data and no voice; the voice comes with the first piece
// queued.
int32_t Audio_CreatePlayQueue(int32_t format, int32_t rate, int32_t channels)
{
    if (!KnownLayout(channels)) {
        Error_ReportRuntime("audio_create_play_queue: channels should be audio_mono, audio_stereo, or audio_3d", false);
        return -1;
    }
    rate = std::clamp(rate, kMinRate, kMaxRate);
    if (!KnownFormat(format)) {
        Error_ReportRuntime("audio_create_play_queue: unsupported format (use buffer_u8,buffer_s16)", false);
        return -1;
    }
    const size_t slot = Audio_FreeSlot(g_AudioPlayQueues, 1);
    auto queue = std::make_unique<AudioSound>();
    queue->playQueue = true;
    queue->alBuffer = 0;
    queue->length = 0.0f;
    queue->sampleRate = rate;
    // Kept for the pieces: Audio_QueueSound builds each one with the queue's format, rate and
    // layout, since OpenAL wants the buffers queued on one source to share a format.
    queue->queueFormat = format;
    queue->queueChannelLayout = channels;
    g_AudioPlayQueues[slot] = std::move(queue);
    const int32_t id = AUDIO_QUEUE_BASE + int32_t(slot);
    g_runnerConsole->Output("create queue %d\n", id);
    return id;
}

// Returns the voice's instance id, which stays the same for further pieces while the queue keeps
// its voice, or -1 when nothing was queued.
int32_t Audio_QueueSound(int32_t queueId, int32_t bufferIndex, int32_t offset, int32_t length)
{
    if (!Audio_SoundOn() || !Audio_EngineInUse()) return -1;
    const AudioSound* queue = PlayQueue(queueId);
    if (queue == nullptr) {
        g_runnerConsole->Output("audio_queue_buffer_sound : Invalid queue id: %d\n", queueId);
        return -1;
    }
    const int32_t piece = Audio_CreateBufferSound(bufferIndex, queue->queueFormat, queue->sampleRate, offset, length,
                                                  queue->queueChannelLayout);
    if (piece < 0) {
        g_runnerConsole->Output("audio_queue_buffer_sound : Invalid buffer sound id: %d\n", piece);
        return -1;
    }
    AudioVoice* voice = Audio_FindQueueVoice(queueId);
    if (voice == nullptr) {
        voice = Audio_AllocVoice(queueId, float(AUDIO_QUEUE_PRIORITY));
        if (voice == nullptr) {
            // Without a voice the piece would never be played or unqueued, so it is given back
            // here along with its use count.
            Audio_FreeBufferSound(piece);
            return -1;
        }
        voice->instanceId = Audio_TakeInstanceId();
        voice->soundId = queueId;
        voice->gain = 1.0f;
        voice->fadeFrames = 0;
        voice->listenerMask = g_AudioListenerMask;
        voice->loop = false;
        voice->priority = float(AUDIO_QUEUE_PRIORITY);
        Audio_SetUpPlainSource(Audio_VoiceSource(voice), queue);
    }
    const ALuint source = Audio_VoiceSource(voice);
    const ALuint pieceBuffer = ALuint(BufferSound(piece)->alBuffer);
    if (pieceBuffer != 0) {
        // Clears an older error so that the check after queueing reports that call alone.
        alGetError();
        alSourceQueueBuffers(source, 1, &pieceBuffer);
        if (alGetError() != AL_NO_ERROR) g_runnerConsole->Output("audio_queue_buffer_sound : OpenAL Error queueing buffer\n");
        // OpenAL does not count buffers of a looping source as processed, so a looping queue would
        // never give its pieces back.
        alSourcei(source, AL_LOOPING, AL_FALSE);
    }
    if (alGetError() != AL_NO_ERROR)
        g_runnerConsole->Output("audio_queue_buffer_sound : OpenAL Error playing queued sound\n");
    return voice->instanceId;
}

// Takes finished pieces off the voice's source, oldest first, and releases them. It serves both
// the regular update and the freeing of a queue, which differ only in the flag sent with the
// event.
void Audio_UnqueueProcessed(AudioVoice* voice, int32_t queueId, bool shutdown)
{
    const ALuint source = Audio_VoiceSource(voice);
    if (source == 0) return;
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    // Only a live queue tells its script; at shutdown the queues go first.
    const bool tell = PlayQueue(voice->soundId) != nullptr;
    for (ALint i = 0; i < processed; ++i) {
        ALuint done = 0;
        alSourceUnqueueBuffers(source, 1, &done);
        // The OpenAL name leads back to the piece's record. The binary buffer's index is copied
        // out before the release destroys that record.
        int32_t bufferIndex = -1;
        for (size_t slot = 0; slot < g_AudioBufferSounds.size(); ++slot) {
            const AudioSound* s = g_AudioBufferSounds[slot].get();
            if (s == nullptr || ALuint(s->alBuffer) != done) continue;
            bufferIndex = s->bufferIndex;
            // The piece is already off the source, so its buffer can be deleted. The queue's voice
            // plays on, because its soundId is the queue's id and not the piece's.
            ReleaseBufferSound(slot);
            break;
        }
        if (tell) RaisePlayback(queueId, bufferIndex, shutdown);
    }
}

// Has to be called regularly, since finished pieces are found by polling. A queue that has no
// voice has nothing to take off and is passed over.
void Audio_UpdatePlayQueues()
{
    for (size_t slot = 0; slot < g_AudioPlayQueues.size(); ++slot) {
        if (!g_AudioPlayQueues[slot]) continue;
        const int32_t id = AUDIO_QUEUE_BASE + int32_t(slot);
        if (AudioVoice* v = Audio_FindQueueVoice(id)) Audio_UnqueueProcessed(v, id, false);
    }
}

int32_t Audio_FreePlayQueue(int32_t queueId)
{
    if (PlayQueue(queueId) == nullptr) return 0;
    if (AudioVoice* v = Audio_FindQueueVoice(queueId)) {
        const ALuint source = Audio_VoiceSource(v);
        // Stopping a source marks its whole queue as processed, but has no effect on one that was
        // never played. Starting it first makes sure every piece can be unqueued below.
        alSourcePlay(source);
        alSourceStop(source);
        // Must come before the queue's record is dropped: once PlayQueue finds nothing, no events
        // are raised.
        Audio_UnqueueProcessed(v, queueId, true);
        Audio_StopVoice(v, true);
    }
    g_AudioPlayQueues[size_t(queueId - AUDIO_QUEUE_BASE)].reset();
    return 1;
}

int32_t Audio_EnumRecorders()
{
    s_devices.clear();
    // The names lie one after another, each ended by a zero, with an empty name closing the list.
    // For "Mic", "Line" and the closing zero, the pointer steps 4 and then 5 characters and the
    // loop stops with two devices.
    const ALCchar* names = alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
    while (names != nullptr && *names != '\0') {
        s_devices.emplace_back(names);
        names += s_devices.back().size() + 1;
    }
    return int32_t(s_devices.size());
}

// Describes a device from the last enumeration. Format, rate and channels are the fixed ones
// Audio_StartRecording opens a device with, not what the hardware can do.
int32_t Audio_GetRecorderInfo(int32_t device)
{
    const int32_t count = int32_t(s_devices.size());
    if (device < 0 || device > count) {
        g_runnerConsole->Output("audio_get_recorder_info: device %d not available\n", device);
        return -1;
    }
    if (device == count) {
        g_runnerConsole->Output("audio_get_recorder_info: device %d no longer attached\n", device);
        return -1;
    }
    return CreateDsMap({{"name", 0, s_devices[size_t(device)].c_str()},
                        {"index", double(device), nullptr},
                        {"data_format", double(AUDIO_FORMAT_S16), nullptr},
                        {"sample_rate", double(AUDIO_RECORD_RATE), nullptr},
                        {"channels", double(AUDIO_MONO), nullptr}});
}

int32_t Audio_StartRecording(int32_t device)
{
    const int32_t count = int32_t(s_devices.size());
    if (device < 0 || device > count) {
        g_runnerConsole->Output("audio_start_recording: device %d out of range\n", device);
        return -1;
    }
    if (device == count) {
        g_runnerConsole->Output("audio_start_recording: device %d not available\n", device);
        return -1;
    }
    const std::string& name = s_devices[size_t(device)];
    // Recorders are matched by name and not by number, because a new enumeration may have
    // renumbered the devices since one was started.
    size_t slot = 0;
    while (slot < s_recorders.size() && !(s_recorders[slot] && s_recorders[slot]->deviceName == name)) ++slot;
    if (slot < s_recorders.size() && s_recorders[slot]->recording) {
        g_runnerConsole->Output("audio_start_recording: device %d already recording\n", device);
        return -1;
    }
    if (slot == s_recorders.size()) {
        // The first empty slot is reused before the table grows. If opening the device then fails,
        // the slot stays empty for a later call.
        slot = 0;
        while (slot < s_recorders.size() && s_recorders[slot]) ++slot;
        if (slot == s_recorders.size()) s_recorders.emplace_back();
        ALCdevice* capture = alcCaptureOpenDevice(name.c_str(), AUDIO_RECORD_RATE, AL_FORMAT_MONO16, kCaptureSamples);
        Audio_CheckALError("alcCaptureOpenDevice");
        if (capture == nullptr) {
            g_runnerConsole->Output("audio_start_recording : Unable to open recording device '%s'\n", name.c_str());
            return -1;
        }
        s_recorders[slot] = std::make_unique<AudioRecorder>();
        s_recorders[slot]->deviceName = name;
        s_recorders[slot]->device = capture;
    }
    AudioRecorder* r = s_recorders[slot].get();
    alcCaptureStart(r->device);
    Audio_CheckALError("alcCaptureStart");
    r->recording = true;
    return int32_t(slot);
}

int32_t Audio_StopRecording(int32_t index)
{
    AudioRecorder* r = Recorder(index);
    if (r == nullptr || !r->recording) {
        g_runnerConsole->Output("audio_stop_recording : recorder %d is not currently recording\n", index);
        return -1;
    }
    // The device must be closed while the record still holds its pointer. Samples not yet
    // delivered are lost with it.
    alcCaptureStop(r->device);
    alcCaptureCloseDevice(r->device);
    s_recorders[size_t(index)].reset();
    return 0;
}

void Audio_DeliverRecordings()
{
    for (size_t slot = 0; slot < s_recorders.size(); ++slot) {
        AudioRecorder* r = s_recorders[slot].get();
        if (r == nullptr || !r->recording) continue;
        ALCint samples = 0;
        alcGetIntegerv(r->device, ALC_CAPTURE_SAMPLES, 1, &samples);
        // Samples below the threshold stay in the device and are counted again on the next call.
        if (double(samples) / r->sampleRate <= kDeliverSeconds) continue;
        // Capture is mono 16-bit, so a sample takes two bytes: 4800 samples need 9600.
        const int32_t bytes = samples * 2;
        const int32_t index = Buffer_Create(bytes, BUFFER_FAST, 0);
        IBuffer* buffer = Buffer_ByIndex(index);
        alcCaptureSamples(r->device, buffer->m_pData, samples);
        // OpenAL writes straight into the buffer's memory, so the used size has to be set by hand.
        buffer->m_UsedSize = bytes;
        // Each block goes out in a new buffer, and Buffer_Delete is passed along with its index as
        // the means to free it. channel_index is the recorder number that Audio_StartRecording
        // returned.
        AsyncResult_QueueWithBuffer(CreateDsMap({{"buffer_id", double(index), nullptr},
                                                 {"channel_index", double(slot), nullptr},
                                                 {"data_len", double(bytes), nullptr}}),
                                    index, 73, Buffer_Delete);
    }
}
