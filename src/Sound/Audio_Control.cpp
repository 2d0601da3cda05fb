/*
 * Reads and changes gain, pitch, track position and listener mask, with the range of the id
 * deciding what is meant: from AUDIO_INSTANCE_BASE up it is looked up as one voice, below that as
 * a sound or, for track position, a play queue. A gain or pitch change to a sound is stored on it
 * and then carried to its live voices, while one to an instance touches that voice alone. Fades
 * are only prepared here, as a step and a frame count held beside the gain.
 */
#include "Sound/Audio_Control.h"

#include "Platform/Console.h"
#include "Sound/Audio_Emitter.h"
#include "Sound/Audio_Main.h"
#include "Sound/Audio_Ogg.h"
#include "Sound/Audio_Sound.h"

#include <AL/al.h>

#include <algorithm>
#include <cmath>

namespace {

// Keeps the pitch above zero: a request of 0 or less becomes 0.0039, about 1/256.
constexpr float kMinPitch = 0.0039f, kMaxPitch = 256.0f;

bool Off()
{
    return !Audio_SoundOn() || !Audio_EngineInUse();
}

// Judges whether the voice has a source worth updating, not its loudness: a voice at gain 0
// passes.
bool Audible(const AudioVoice* v)
{
    return v->active && v->stopping == 0 && Audio_VoiceSource(v) != 0;
}

// Fade or set: `gain`, `step` and `frames` belong to a sound or a voice.
// Answers true when the value was set at once (the caller pushes it).
bool ApplyGain(float& gain, float& step, int32_t& frames, float target, int32_t milliseconds)
{
    // A fade leaves the gain itself alone: going from 1.0 to 0.25 over 30 frames stores a step of
    // -0.025 a frame.
    if (milliseconds != 0) {
        frames = Audio_FramesFor(milliseconds);
        step = (target - gain) / float(frames);
        return false;
    }
    // An equal gain is skipped only when no fade runs; during a fade it must go on, so that
    // clearing the frame count ends the fade.
    if (target == gain && frames == 0) return false;
    gain = target;
    frames = 0;
    return true;
}

// The voice a track-position query reads: a play queue's, an instance's.
AudioVoice* TrackVoice(int32_t id)
{
    return id >= AUDIO_INSTANCE_BASE ? Audio_FindVoice(id) : Audio_FindQueueVoice(id);
}

} // namespace

void Audio_SetVoiceGain(AudioVoice* v, float gain, int32_t milliseconds)
{
    if (v == nullptr) return;
    // The gain is stored whether or not the voice is audible; only the push depends on that. A
    // negative gain is not raised to 0 here, as it is in Audio_SetSoundGain.
    if (ApplyGain(v->gain, v->fadeStep, v->fadeFrames, gain, milliseconds) && Audible(v)) Audio_PushVoiceGain(v);
}

void Audio_SetSoundGain(int32_t id, float gain, int32_t milliseconds)
{
    if (Off()) return;
    gain = std::max(gain, 0.0f);
    if (id >= AUDIO_INSTANCE_BASE) {
        Audio_SetVoiceGain(Audio_FindVoice(id), gain, milliseconds);
        return;
    }
    AudioSound* s = Audio_GetSound(id);
    if (s == nullptr) return;
    // When a fade was set up the voices are left alone, since the sound's gain has not moved yet.
    if (!ApplyGain(s->gain, s->fadeStep, s->fadeFrames, gain, milliseconds)) return;
    for (auto& v : g_Audio.voices)
        if (v->soundId == id && Audible(v.get())) Audio_PushVoiceGain(v.get());
}

float Audio_GetSoundGain(int32_t id)
{
    // During a fade the answer is the gain reached so far, not the target.
    if (Off()) return 0.0f;
    if (id >= AUDIO_INSTANCE_BASE) {
        const AudioVoice* v = Audio_FindVoice(id);
        return v != nullptr ? v->gain : 0.0f;
    }
    const AudioSound* s = Audio_GetSound(id);
    return s != nullptr ? s->gain : 0.0f;
}

void Audio_SetGroupGain(int32_t groupId, float gain, int32_t milliseconds)
{
    // The index in the asset list serves as the sound id. Each member works out its own step from
    // its own gain, so sounds at different gains still head for the same target.
    for (size_t i = 0; i < g_AudioAssets.size(); ++i)
        if (g_AudioAssets[i] && g_AudioAssets[i]->groupId == groupId)
            Audio_SetSoundGain(int32_t(i), gain, milliseconds);
}

void Audio_SetSoundPitch(int32_t id, float pitch)
{
    if (Off()) return;
    pitch = std::clamp(pitch, kMinPitch, kMaxPitch);
    if (id >= AUDIO_INSTANCE_BASE) {
        AudioVoice* v = Audio_FindVoice(id);
        if (v == nullptr) return;
        v->pitch = pitch;
        if (const uint32_t source = Audio_VoiceSource(v)) alSourcef(source, AL_PITCH, pitch);
        return;
    }
    if (AudioSound* s = Audio_GetSound(id)) s->pitch = pitch;
    // Each live voice gets the product of sound and emitter pitch: 2.0 with an emitter at 0.5
    // plays at 1.0. A voice without an emitter counts as 1.
    for (auto& v : g_Audio.voices) {
        if (v->soundId != id || !v->active || v->stopping != 0) continue;
        const float emitterPitch = v->emitter != nullptr ? v->emitter->pitch : 1.0f;
        alSourcef(Audio_VoiceSource(v.get()), AL_PITCH, pitch * emitterPitch);
    }
}

float Audio_GetSoundPitch(int32_t id)
{
    if (Off()) return 1.0f;
    if (id >= AUDIO_INSTANCE_BASE) {
        const AudioVoice* v = Audio_FindVoice(id);
        return v != nullptr ? v->pitch : 1.0f;
    }
    const AudioSound* s = Audio_GetSound(id);
    return s != nullptr ? s->pitch : 1.0f;
}

void Audio_SetTrackPos(int32_t id, float seconds)
{
    if (Off()) return;
    seconds = std::max(seconds, 0.0f);
    if (id >= AUDIO_QUEUE_BASE && id < AUDIO_STREAM_BASE) {
        g_runnerConsole->Output("Error: audio_sound_set_track_position not supported on sound queues.\n");
        return;
    }
    if (id < AUDIO_INSTANCE_BASE) {
        AudioSound* s = Audio_GetSound(id);
        // For a sound only the start position changes, and voices already playing do not move. A
        // position at or past the length is ignored rather than clamped.
        if (s != nullptr && seconds < Audio_GetSoundLength(id)) s->startPosition = seconds;
        return;
    }
    AudioVoice* v = Audio_FindVoice(id);
    if (v == nullptr) return;
    if (v->streamed) {
        g_OggAudio.SetPosition(v->sourceIndex, seconds);
    } else if (Audio_VoiceIsPlaying(v)) {
        alSourcef(Audio_VoiceSource(v), AL_SEC_OFFSET, seconds);
        Audio_CheckALError("Set track position failed");
    }
}

float Audio_GetTrackPos(int32_t id)
{
    if (Off()) return 0.0f;
    const bool queue = id >= AUDIO_QUEUE_BASE && id < AUDIO_STREAM_BASE;
    if (id < AUDIO_INSTANCE_BASE && !queue) {
        const AudioSound* s = Audio_GetSound(id);
        return s != nullptr ? s->startPosition : 0.0f;
    }
    AudioVoice* v = TrackVoice(id);
    AudioSound* s = v != nullptr ? Audio_GetSound(v->soundId) : nullptr;
    if (s == nullptr) return 0.0f;
    const uint32_t source = Audio_VoiceSource(v);
    if (!v->streamed) {
        float offset = 0.0f;
        alGetSourcef(source, AL_SEC_OFFSET, &offset);
        return offset;
    }
    if (v->stopRequested) return 0.0f;
    // The rate may not be known yet, so it is read from the file; it is tested again below because
    // it is the divisor.
    if (s->sampleRate <= 0) g_OggAudio.ReadInfo(s);
    ALint sampleOffset = 0;
    alGetSourcei(source, AL_SAMPLE_OFFSET, &sampleOffset);
    Audio_CheckALError("Audio_GetTrackPos");
    const SOggChannel* channel = g_OggAudio.FindChannel(v->sourceIndex, -1);
    if (channel == nullptr || s->sampleRate <= 0) return 0.0f;
    // Samples are 16-bit, so one stereo frame takes 4 bytes; an unset channel count is taken as
    // mono.
    const int32_t samplesPerBuffer = OGG_BUFFER_BYTES / (std::max(s->channels, 1) * 2);
    // The source's offset covers only buffers still queued, so the consumed ones are added. With 4
    // consumed buffers of 11025 frames and an offset of 22050 at 44100 Hz this gives 1.5 seconds,
    // plus the pending seek.
    float position = float(double(samplesPerBuffer) * channel->buffersConsumed.load() + sampleOffset) /
                         float(s->sampleRate) +
                     channel->pendingSeek;
    // With a length of 10, position 23 becomes 3 for a looping voice and 10 otherwise. An unknown
    // length of 0 skips this.
    if (s->length > 0.0f && position > s->length) position = v->loop ? std::fmod(position, s->length) : s->length;
    return position;
}

int32_t Audio_GetSoundListenerMask(int32_t id)
{
    if (Off() || id < AUDIO_INSTANCE_BASE) return 1;
    const AudioVoice* v = Audio_FindVoice(id);
    return v != nullptr ? v->listenerMask : 1;
}

void Audio_SetSoundListenerMask(int32_t id, int32_t mask)
{
    if (Off() || id < AUDIO_INSTANCE_BASE) return;
    if (AudioVoice* v = Audio_FindVoice(id)) v->listenerMask = mask;
}
