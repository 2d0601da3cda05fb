/*
 * Holds the listener and the emitters that place sounds in space. Positions and velocities are
 * only stored by their setters and reach OpenAL later, through AudioListener_Push and
 * AudioEmitter_UpdateAll, while listener gain, emitter pitch and falloff are sent at once. An
 * emitter and its voices point at each other: AudioEmitter_AddVoice makes the link, and removing,
 * clearing or the update pass undoes both sides. An emitter's id is its index in the list, and
 * freeing it only marks the slot for reuse.
 */
#include "Sound/Audio_Emitter.h"

#include "Platform/Console.h"
#include "Sound/Audio_Main.h"
#include "Sound/Audio_Sound.h"

#include <AL/al.h>
#include <AL/alc.h>

std::unique_ptr<AudioListener> g_AudioListener;
std::vector<std::unique_ptr<AudioEmitter>> g_AudioEmitters;
int32_t g_AudioListenerMask = 1;

namespace {

constexpr size_t kEmitterGrowth = 8;

AudioListener* Listener(int32_t index)
{
    // There is one listener, so every index but 0 yields null and the setters then do nothing.
    return index == 0 ? g_AudioListener.get() : nullptr;
}

// An emitter the setters may act on: engine in use, slot in range and filled.
AudioEmitter* Emitter(int32_t index)
{
    // The active flag is not tested, so a freed emitter whose slot is still filled is returned
    // too; Audio_EmitterExists checks the flag itself.
    return Audio_EngineInUse() ? Audio_GetEmitter(index) : nullptr;
}

void ReportListenerError(const char* format)
{
    // Reading the error also clears it, so calling this after each OpenAL call ties a message to
    // the step that failed. The format must take one integer.
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) g_runnerConsole->Output(format, error);
}

} // namespace

AudioEmitter::AudioEmitter()
{
    Reset();
}

void AudioEmitter::Reset()
{
    position = {};
    velocity = {};
    active = false;
    falloffReference = 100.0f;
    falloffMaximum = 100000.0f;
    falloffFactor = 1.0f;
    gain = 1.0f;
    pitch = 1.0f;
    listenerMask = g_AudioListenerMask;
    // Drops the list without touching the voices' own pointers to this emitter, so an emitter with
    // linked voices needs them unlinked first.
    voices.clear();
}

void AudioListener_Create()
{
    g_AudioListener = std::make_unique<AudioListener>();
}

void AudioListener_Push()
{
    const AudioListener* l = g_AudioListener.get();
    // OpenAL calls need a current context; without one the stored values simply wait for a later
    // push. Gain is not part of this, as Audio_SetListenerGain sends it itself.
    if (l == nullptr || alcGetCurrentContext() == nullptr) return;
    alListener3f(AL_POSITION, l->position.x, l->position.y, l->position.z);
    ReportListenerError("Error setting listener position %d\n");
    alListener3f(AL_VELOCITY, l->velocity.x, l->velocity.y, l->velocity.z);
    ReportListenerError("Error setting listener velocity %d\n");
    // Six floats: the forward vector, then the up vector.
    alListenerfv(AL_ORIENTATION, l->orientation);
    ReportListenerError("Error setting listener orientation %d\n");
}

void AudioListener_SetPosition(int32_t index, float x, float y, float z)
{
    if (AudioListener* l = Listener(index)) l->position = {x, y, z};
}

void AudioListener_SetVelocity(int32_t index, float x, float y, float z)
{
    if (AudioListener* l = Listener(index)) l->velocity = {x, y, z};
}

void AudioListener_SetOrientation(int32_t index, const float values[6])
{
    if (AudioListener* l = Listener(index))
        for (int i = 0; i < 6; ++i) l->orientation[i] = values[i];
}

void Audio_SetListenerGain(int32_t index, float gain)
{
    // With sound off or the engine not in use the gain is dropped, not kept for later.
    if (!Audio_SoundOn() || !Audio_EngineInUse() || index != 0 || !g_AudioListener) return;
    g_AudioListener->gain = gain < 0.0f ? 0.0f : gain;
    alListenerf(AL_GAIN, g_AudioListener->gain);
}

float Audio_GetListenerGain(int32_t index)
{
    return index == 0 && g_AudioListener ? g_AudioListener->gain : 0.0f;
}

int32_t Audio_EmitterCreate()
{
    if (!Audio_EngineInUse()) return -1;
    // The lowest free slot wins, whether it was never filled or holds a freed emitter.
    for (size_t i = 0; i < g_AudioEmitters.size(); ++i) {
        auto& slot = g_AudioEmitters[i];
        if (!slot) slot = std::make_unique<AudioEmitter>();
        if (!slot->active) {
            slot->active = true;
            return int32_t(i);
        }
    }
    const size_t index = g_AudioEmitters.size();
    // Reached only when every slot is active. With 8 in use, the ninth emitter gets index 8 and
    // the list grows to 16, the other new slots staying null until needed. The emitters are
    // allocated separately, so pointers held by voices survive the resize.
    g_AudioEmitters.resize(index + kEmitterGrowth);
    g_AudioEmitters[index] = std::make_unique<AudioEmitter>();
    g_AudioEmitters[index]->active = true;
    return int32_t(index);
}

void Audio_EmitterFree(int32_t index)
{
    AudioEmitter* e = Emitter(index);
    if (e == nullptr) return;
    // Voices already stopping or without a source are passed over. The emitter object itself stays
    // allocated, so pointers to it remain valid.
    for (AudioVoice* v : e->voices)
        if (v != nullptr && v->active && v->stopping == 0 && Audio_VoiceSource(v) != 0) Audio_StopSound(v->instanceId);
    e->active = false;
}

bool Audio_EmitterExists(int32_t index)
{
    const AudioEmitter* e = Emitter(index);
    return e != nullptr && e->active;
}

AudioEmitter* Audio_GetEmitter(int32_t index)
{
    return index >= 0 && size_t(index) < g_AudioEmitters.size() ? g_AudioEmitters[size_t(index)].get() : nullptr;
}

void Audio_EmitterSetPosition(int32_t index, float x, float y, float z)
{
    if (AudioEmitter* e = Emitter(index)) e->position = {x, y, z};
}

void Audio_EmitterSetVelocity(int32_t index, float x, float y, float z)
{
    if (AudioEmitter* e = Emitter(index)) e->velocity = {x, y, z};
}

void Audio_EmitterSetGain(int32_t index, float gain)
{
    AudioEmitter* e = Emitter(index);
    // A negative gain is ignored and the old one kept, unlike the listener's gain, which is raised
    // to 0.
    if (e != nullptr && gain >= 0.0f) e->gain = gain;
}

void Audio_EmitterSetPitch(int32_t index, float pitch)
{
    AudioEmitter* e = Emitter(index);
    if (e == nullptr || pitch < 0.0f) return;
    e->pitch = pitch;
    for (AudioVoice* v : e->voices) {
        if (v == nullptr || !v->active || v->stopping != 0 || Audio_VoiceSource(v) == 0) continue;
        // Uses the same product as Audio_SetSoundPitch, so either call leaves the source at the
        // same pitch: an emitter at 1.5 with a sound at 2.0 gives 3.0.
        if (const AudioSound* s = Audio_GetSound(v->soundId)) alSourcef(Audio_VoiceSource(v), AL_PITCH, pitch * s->pitch);
    }
}

void Audio_EmitterSetFalloff(int32_t index, float reference, float maximum, float factor)
{
    AudioEmitter* e = Emitter(index);
    if (e == nullptr) return;
    e->falloffReference = reference;
    e->falloffMaximum = maximum;
    e->falloffFactor = factor;
    for (AudioVoice* v : e->voices) {
        if (!Audio_VoiceIsPlaying(v)) continue;
        const ALuint source = Audio_VoiceSource(v);
        alSourcef(source, AL_MAX_DISTANCE, maximum);
        alSourcef(source, AL_REFERENCE_DISTANCE, reference);
        alSourcef(source, AL_ROLLOFF_FACTOR, factor);
        // One check serves all three calls, because OpenAL keeps the first error until it is read.
        if (alGetError() != AL_NO_ERROR) g_runnerConsole->Output("Error updating emitter\n");
    }
}

void Audio_EmitterSetListenerMask(int32_t index, int32_t mask)
{
    // Voices already linked keep their mask; the new one is copied to a voice only when
    // AudioEmitter_AddVoice links it.
    if (AudioEmitter* e = Emitter(index)) e->listenerMask = mask;
}

void AudioEmitter_AddVoice(AudioEmitter* e, AudioVoice* voice)
{
    voice->emitter = e;
    voice->listenerMask = e->listenerMask;
    // Empty slots and those of inactive voices are taken over first, so the list grows only when
    // all its voices are active.
    for (AudioVoice*& slot : e->voices) {
        if (slot == nullptr || !slot->active) {
            slot = voice;
            return;
        }
    }
    e->voices.push_back(voice);
}

void AudioEmitter_RemoveVoice(AudioEmitter* e, AudioVoice* voice)
{
    // The slot is emptied rather than erased, which keeps the list's size and any iterators into
    // it intact.
    for (AudioVoice*& slot : e->voices)
        if (slot == voice) slot = nullptr;
    voice->emitter = nullptr;
}

void AudioEmitter_UpdateAll()
{
    for (auto& e : g_AudioEmitters) {
        if (!e || !e->active) continue;
        // Taken by reference so that a finished voice's slot can be emptied in the list itself.
        for (AudioVoice*& v : e->voices) {
            if (v == nullptr) continue;
            if (Audio_VoiceIsPlaying(v)) {
                const ALuint source = Audio_VoiceSource(v);
                alSource3f(source, AL_POSITION, e->position.x, e->position.y, e->position.z);
                alSource3f(source, AL_VELOCITY, e->velocity.x, e->velocity.y, e->velocity.z);
                if (alGetError() != AL_NO_ERROR) g_runnerConsole->Output("Error updating emitter\n");
                continue;
            }
            // A voice that no longer plays is marked free and unlinked from both sides. Its fields
            // must be reset before the slot is set to null, since they are reached through that
            // same slot.
            v->active = false;
            v->stopping = 0;
            v->stopRequested = false;
            v->emitter = nullptr;
            v = nullptr;
        }
    }
}

void AudioEmitter_ClearVoices()
{
    // Inactive emitters are included, as a freed one may still list voices. The voices must still
    // exist when this runs, because it writes to each of them.
    for (auto& e : g_AudioEmitters) {
        if (!e) continue;
        for (AudioVoice* v : e->voices)
            if (v != nullptr) v->emitter = nullptr;
        e->voices.clear();
    }
}

void Audio_SetFalloffModel(int32_t model)
{
    if (!Audio_SoundOn()) return;
    // The script's model number indexes this table directly, so 2 selects the clamped inverse
    // model. The order is therefore fixed, and the bound of 6 below must follow the table's size.
    static const ALenum kModels[] = {AL_NONE,
                                     AL_INVERSE_DISTANCE,
                                     AL_INVERSE_DISTANCE_CLAMPED,
                                     AL_LINEAR_DISTANCE,
                                     AL_LINEAR_DISTANCE_CLAMPED,
                                     AL_EXPONENT_DISTANCE,
                                     AL_EXPONENT_DISTANCE_CLAMPED};
    if (model < 0 || model > 6) {
        g_runnerConsole->Output("Attempting to set audio falloff to unknown model\n");
        return;
    }
    // Sets the model for the whole context, so it affects all emitters and not just one.
    alDistanceModel(kModels[model]);
}
