// Positional sound: the one listener, the emitters scripts create and move,
// the global listener mask and the distance model. OpenAL does the
// attenuation; these records feed it (the tick pushes them once a frame).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct AudioVoice;

struct AudioVector {
    float x = 0, y = 0, z = 0;
};

struct AudioListener {
    AudioVector position, velocity;
    float orientation[6] = {0, 0, 1, 0, 1, 0}; // at x, y, z, up x, y, z
    float gain = 1.0f;
};

struct AudioEmitter {
    AudioEmitter();
    void Reset();

    AudioVector position, velocity;
    bool active = false;
    float falloffReference = 100.0f;
    float falloffMaximum = 100000.0f;
    float falloffFactor = 1.0f;
    float gain = 1.0f;
    float pitch = 1.0f;
    int32_t listenerMask = 1;
    std::vector<AudioVoice*> voices; // slots may be empty; the voices are the voice table's
};

extern std::unique_ptr<AudioListener> g_AudioListener;
extern std::vector<std::unique_ptr<AudioEmitter>> g_AudioEmitters;
extern int32_t g_AudioListenerMask;

// Listener (only index 0 exists).
void AudioListener_Create();
void AudioListener_Push();
void AudioListener_SetPosition(int32_t index, float x, float y, float z);
void AudioListener_SetVelocity(int32_t index, float x, float y, float z);
void AudioListener_SetOrientation(int32_t index, const float values[6]);
void Audio_SetListenerGain(int32_t index, float gain);
float Audio_GetListenerGain(int32_t index);

// Emitters: index into the emitter table; -1 when the engine is not in use.
int32_t Audio_EmitterCreate();
void Audio_EmitterFree(int32_t index);
bool Audio_EmitterExists(int32_t index);
// The emitter at an index (active or not), or null.
AudioEmitter* Audio_GetEmitter(int32_t index);
void Audio_EmitterSetPosition(int32_t index, float x, float y, float z);
void Audio_EmitterSetVelocity(int32_t index, float x, float y, float z);
void Audio_EmitterSetGain(int32_t index, float gain);
void Audio_EmitterSetPitch(int32_t index, float pitch);
void Audio_EmitterSetFalloff(int32_t index, float reference, float maximum, float factor);
void Audio_EmitterSetListenerMask(int32_t index, int32_t mask);
void AudioEmitter_AddVoice(AudioEmitter* emitter, AudioVoice* voice);
void AudioEmitter_RemoveVoice(AudioEmitter* emitter, AudioVoice* voice);
// The tick's pass: positions of playing voices, finished ones let go.
void AudioEmitter_UpdateAll();
// Every emitter's voice list emptied (the voices are going away).
void AudioEmitter_ClearVoices();

void Audio_SetFalloffModel(int32_t model);
