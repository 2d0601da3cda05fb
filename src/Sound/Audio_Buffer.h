// Sound made from and captured into binary buffers. A buffer sound turns
// bytes of a buffer into one OpenAL buffer; a play queue is a sound whose one
// voice plays buffer sounds queued one after another, telling the script
// through event 74 when a piece is done; a recorder captures 16-bit mono at
// 16000 Hz and hands the samples over in new buffers through event 73.
#pragma once

#include <cstdint>

struct AudioVoice;

// Sample formats (the binary buffer data types accepted) and channel layouts.
enum : int32_t {
    AUDIO_FORMAT_U8 = 1,
    AUDIO_FORMAT_S16 = 4,
};
enum : int32_t {
    AUDIO_MONO = 0,
    AUDIO_STEREO = 1,
    AUDIO_3D = 2,
};

constexpr int32_t AUDIO_QUEUE_PRIORITY = 10;
constexpr int32_t AUDIO_RECORD_RATE = 16000;

// A buffer sound from `length` bytes (0: the rest) at `offset` of binary
// buffer `buffer`; its id, or -1.
int32_t Audio_CreateBufferSound(int32_t buffer, int32_t format, int32_t rate, int32_t offset, int32_t length,
                                int32_t channels);
int32_t Audio_FreeBufferSound(int32_t id);
// Every buffer sound released (shutdown), the buffers' use counts returned.
void Audio_FreeBufferSounds();

int32_t Audio_CreatePlayQueue(int32_t format, int32_t rate, int32_t channels);
// Queues a buffer sound made from the buffer; the queue voice's instance id, or -1.
int32_t Audio_QueueSound(int32_t queue, int32_t buffer, int32_t offset, int32_t length);
int32_t Audio_FreePlayQueue(int32_t queue);
// Frees the buffer sounds the voice's source has finished and raises event
// 74 for each when the voice plays a queue.
void Audio_UnqueueProcessed(AudioVoice* voice, int32_t queue, bool shutdown);
// The tick's pass over the play queues.
void Audio_UpdatePlayQueues();

// Recording devices: the list rebuilt (its length), a device's map, a
// recorder opened on a device (its index) and closed.
int32_t Audio_EnumRecorders();
int32_t Audio_GetRecorderInfo(int32_t device);
int32_t Audio_StartRecording(int32_t device);
int32_t Audio_StopRecording(int32_t recorder);
// The tick's capture delivery: more than 100 ms captured goes out as event 73.
void Audio_DeliverRecordings();
