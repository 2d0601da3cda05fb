// Voices: every playing sound instance is one AudioVoice on one OpenAL source
// of a fixed pool. Play calls allocate a voice (a free one, a new one, or the
// least important one), give it a new instance id and start its source; the
// audio tick once a frame finishes deferred stops, advances fades and pushes
// gains and emitter positions. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct AudioSound;
struct AudioEmitter;

struct AudioVoice {
    bool loop = false;
    bool active = false;
    int32_t stopping = 0;        // deferred stop: 0 none, 1 and 2 pending
    bool streamed = false;
    bool stopRequested = false;
    int32_t sourceIndex = -1;    // voice i always uses source i
    int32_t instanceId = 0;
    int32_t soundId = 0;
    float priority = 1.0f;
    float pitch = 1.0f;
    float gain = 1.0f;
    float fadeStep = 0.0f;
    int32_t fadeFrames = 0;
    int32_t listenerMask = 1;
    AudioEmitter* emitter = nullptr;
};

struct AudioEngine {
    std::vector<uint32_t> sources;                    // OpenAL source names
    std::vector<std::unique_ptr<AudioVoice>> voices;  // never more than maxVoices
    int32_t maxVoices = 127;
    bool inUse = false;
};
extern AudioEngine g_Audio;

constexpr float AUDIO_DEFAULT_MAX_DISTANCE = 100000.0f;
constexpr float AUDIO_STOPPING_PRIORITY = -1000000000.0f;

void Audio_Init();
void Audio_CreateSources(int32_t count);
void Audio_SetChannelCount(int32_t count);
void Audio_Tick();
void Audio_Shutdown();

AudioVoice* Audio_AllocVoice(int32_t soundId, float priority);
bool Audio_StartVoice(AudioSound* sound, AudioVoice* voice);

int32_t Audio_PlaySound(int32_t soundId, double priority, int32_t loop);
int32_t Audio_PlaySoundAt(int32_t soundId, double x, double y, double z, double reference, double maximum,
                          double factor, int32_t loop, double priority);
int32_t Audio_PlaySoundOn(int32_t emitter, int32_t soundId, int32_t loop, double priority);

void Audio_StopVoice(AudioVoice* voice, bool immediate);
void Audio_ReleaseVoice(AudioVoice* voice);
void Audio_StopSound(int32_t id);
void Audio_StopAll(bool immediate);
void Audio_StopGroup(int32_t groupId);
bool Audio_GroupIdle(int32_t groupId);

void Audio_PauseSound(int32_t id);
void Audio_ResumeSound(int32_t id);
void Audio_PauseAll();
void Audio_ResumeAll();
bool Audio_IsPlaying(int32_t id);
bool Audio_IsPaused(int32_t id);

bool Audio_VoiceIsPlaying(const AudioVoice* voice);
bool Audio_VoiceIsPaused(const AudioVoice* voice);
// The active voice with that instance id and no stop pending.
AudioVoice* Audio_FindVoice(int32_t instanceId);
// The first voice of a sound (a play queue's one voice) with no stop
// pending, active or not.
AudioVoice* Audio_FindQueueVoice(int32_t soundId);
// A source that plays at the listener: the default maximum distance, the
// sound's gain and pitch, relative position and velocity 0.
void Audio_SetUpPlainSource(uint32_t source, const AudioSound* sound);
// A new instance id for a voice that starts (never reused).
int32_t Audio_TakeInstanceId();
// The OpenAL source of a voice (0 when it has none).
uint32_t Audio_VoiceSource(const AudioVoice* voice);
// Pushes AL_GAIN = voice gain × sound gain × emitter gain.
void Audio_PushVoiceGain(AudioVoice* voice);

// Frames of a fade of `milliseconds`: at the game clock's rate, else the
// room's speed, else 30 frames a second; at least 1.
int32_t Audio_FramesFor(int32_t milliseconds);

// Prints "OpenAL error: %d (%s)\n" when OpenAL reports an error.
void Audio_CheckALError(const char* label);
