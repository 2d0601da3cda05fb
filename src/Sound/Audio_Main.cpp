/*
 * Plays sounds by pairing voice records with a fixed pool of OpenAL sources and updating them once
 * a frame. A play call goes through VoiceFor to Audio_AllocVoice, then SetUpVoice resets the
 * record, the source gets its gain, pitch and position, and Audio_StartVoice starts a buffer, a
 * queue or a stream. Stops by id or group mute at once and end in a later Audio_Tick. Audio_Init
 * must come first, since the play, stop and pause calls do nothing while g_Audio.inUse is false.
 */
#include "Sound/Audio_Main.h"

#include "Platform/Console.h"
#include "Object/Object_CurrentRoom.h"
#include "Option/Option_Header.h"
#include "Platform/GameClock.h"
#include "Sound/Audio_Buffer.h"
#include "Sound/Audio_Emitter.h"
#include "Sound/Audio_Group.h"
#include "Sound/Audio_Ogg.h"
#include "Sound/Audio_Sound.h"

#include <AL/al.h>

#include <algorithm>

AudioEngine g_Audio;

namespace {

// Instance ids grow for the life of the process and are never reused.
int32_t s_nextInstanceId = AUDIO_INSTANCE_BASE + 1;

bool IsQueueId(int32_t id)
{
    return id >= AUDIO_QUEUE_BASE && id < AUDIO_STREAM_BASE;
}

bool Off()
{
    return !Audio_SoundOn() || !g_Audio.inUse;
}

ALint SourceInt(ALuint source, ALenum what)
{
    // Starts at 0 because a failed query leaves the value unchanged. 0 is none of the OpenAL
    // source states, so a voice without a source reads as neither playing nor paused.
    ALint value = 0;
    alGetSourcei(source, what, &value);
    return value;
}

// Applies `action` to the instance an id names, or to every voice of a sound.
template <class Action>
void ForVoicesOf(int32_t id, Action action)
{
    // A smaller id names a sound. That path also visits inactive voices, so the actions passed in
    // test for activity themselves.
    if (id >= AUDIO_INSTANCE_BASE) {
        if (AudioVoice* v = Audio_FindVoice(id)) action(v);
        return;
    }
    for (auto& v : g_Audio.voices)
        if (v->soundId == id) action(v.get());
}

// Common set-up of the three play calls.
void SetUpVoice(AudioVoice* v, int32_t soundId, int32_t loop, double priority, int32_t listenerMask)
{
    // A fresh id at each set-up cuts off holders of the old one: once a voice is reused, its
    // former id finds nothing.
    v->instanceId = Audio_TakeInstanceId();
    v->soundId = soundId;
    v->loop = loop > 0;
    v->priority = float(priority);
    v->gain = 1.0f;
    v->fadeFrames = 0;
    v->pitch = 1.0f;
    v->listenerMask = listenerMask;
}

// Checks shared by the play calls: a record for the id, its group loaded,
// and a voice for it; null when any is missing.
AudioVoice* VoiceFor(int32_t soundId, double priority, AudioSound*& sound)
{
    AudioSound* s = Audio_GetSound(soundId);
    if (s == nullptr) {
        g_runnerConsole->Output("Error: no sound exists for soundid %d\n", soundId);
        return nullptr;
    }
    if (!AudioGroup_IsLoaded(s->groupId)) {
        g_runnerConsole->Output("%s: Audio Group %d is not loaded\n", Audio_GetName(soundId).c_str(), s->groupId);
        return nullptr;
    }
    sound = s;
    return Audio_AllocVoice(soundId, float(priority));
}

void ReportALError(const char* format)
{
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) g_runnerConsole->Output(format, error);
}

float ClampUnit(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

} // namespace

void Audio_CheckALError(const char* label)
{
    const ALenum error = alGetError();
    if (error == AL_NO_ERROR) return;
    if (label != nullptr) g_runnerConsole->Output("OpenAL error: %d (%s)\n", error, label);
    else g_runnerConsole->Output("OpenAL error: %d\n", error);
}

int32_t Audio_FramesFor(int32_t milliseconds)
{
    int32_t fps = 30;
    if (g_NewBehaviour) fps = int32_t(g_GameClock.GetFPS());
    else CurrentRoom_Speed(&fps);
    fps = std::max(fps, 1);
    // Whole milliseconds per frame, kept at 1 or more so the next division is defined. At 60
    // frames a second this is 16, so a 500 ms fade takes 31 frames; at 30 it is 33 and the same
    // fade takes 15.
    const int32_t perFrame = std::max(1000 / fps, 1);
    return std::max(milliseconds / perFrame, 1);
}

uint32_t Audio_VoiceSource(const AudioVoice* voice)
{
    if (voice == nullptr || voice->sourceIndex < 0 || size_t(voice->sourceIndex) >= g_Audio.sources.size()) return 0;
    return g_Audio.sources[size_t(voice->sourceIndex)];
}

bool Audio_VoiceIsPlaying(const AudioVoice* v)
{
    if (v == nullptr || !v->active) return false;
    if (v->streamed) return true;
    const ALint state = SourceInt(Audio_VoiceSource(v), AL_SOURCE_STATE);
    // A paused voice still counts as playing, so Audio_IsPlaying and Audio_IsPaused can both be
    // true for one id.
    return state == AL_PLAYING || state == AL_PAUSED;
}

bool Audio_VoiceIsPaused(const AudioVoice* v)
{
    return v != nullptr && v->active && SourceInt(Audio_VoiceSource(v), AL_SOURCE_STATE) == AL_PAUSED;
}

void Audio_SetUpPlainSource(uint32_t source, const AudioSound* sound)
{
    alSourcef(source, AL_MAX_DISTANCE, AUDIO_DEFAULT_MAX_DISTANCE);
    alSourcef(source, AL_GAIN, sound->gain);
    alSourcef(source, AL_PITCH, sound->pitch);
    // Position 0 relative to the listener puts the source on the listener. It is written afresh
    // because a pool source may still carry the position of an earlier sound.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0, 0, 0);
    alSource3f(source, AL_VELOCITY, 0, 0, 0);
}

int32_t Audio_TakeInstanceId()
{
    return s_nextInstanceId++;
}

AudioVoice* Audio_FindQueueVoice(int32_t soundId)
{
    for (auto& v : g_Audio.voices)
        if (v->soundId == soundId && v->stopping == 0) return v.get();
    return nullptr;
}

AudioVoice* Audio_FindVoice(int32_t instanceId)
{
    for (auto& v : g_Audio.voices)
        if (v->active && v->instanceId == instanceId && v->stopping == 0) return v.get();
    return nullptr;
}

void Audio_PushVoiceGain(AudioVoice* v)
{
    const ALuint source = Audio_VoiceSource(v);
    if (source == 0) return;
    const AudioSound* s = Audio_GetSound(v->soundId);
    // A missing sound or emitter counts as 1. With voice 0.5, sound 0.8 and emitter 0.5 the source
    // gets 0.2.
    const float soundGain = s != nullptr ? s->gain : 1.0f;
    const float emitterGain = v->emitter != nullptr ? v->emitter->gain : 1.0f;
    alSourcef(source, AL_GAIN, v->gain * soundGain * emitterGain);
}

void Audio_Init()
{
    g_Audio.inUse = Audio_SoundOn() && Audio_EngineChosen();
    if (!g_Audio.inUse) return;
    if (!g_AudioListener) AudioListener_Create();
    // Asks for one source more than maxVoices, 128 with the default of 127. Audio_CreateSources
    // then sets maxVoices to the number it obtained.
    Audio_CreateSources(g_Audio.maxVoices + 1);
    alDistanceModel(AL_INVERSE_DISTANCE);
    AudioListener_SetPosition(0, 0, 0, 0);
    const float orientation[6] = {0, 0, 1, 0, 1, 0};
    AudioListener_SetOrientation(0, orientation);
    Audio_CheckALError("Audio_Init");
}

void Audio_CreateSources(int32_t count)
{
    g_Audio.sources.assign(size_t(std::max(count, 0)), 0);
    // Drops any earlier error, so the one read after alGenSources belongs to that call.
    alGetError();
    alGenSources(ALsizei(g_Audio.sources.size()), g_Audio.sources.data());
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        g_runnerConsole->Output("Error creating audio sources %d\n", error);
        // Keep only the names that exist, so no voice uses a source that is not there.
        std::erase_if(g_Audio.sources, [](ALuint s) { return s == 0 || !alIsSource(s); });
    }
    g_OggAudio.Init(OGG_THREAD_COUNT, int32_t(g_Audio.sources.size()));
    g_Audio.maxVoices = int32_t(g_Audio.sources.size());
    Audio_CheckALError("Audio_CreateSources");
}

// Sources and voices gone (channel-count change and shutdown).
static void DeleteSources()
{
    g_OggAudio.Shutdown();
    for (ALuint s : g_Audio.sources) alSourcei(s, AL_BUFFER, 0);
    if (!g_Audio.sources.empty()) alDeleteSources(ALsizei(g_Audio.sources.size()), g_Audio.sources.data());
    g_Audio.sources.clear();
}

void Audio_SetChannelCount(int32_t count)
{
    if (Off()) return;
    count = std::max(count, 2);
    // Rounds up to a multiple of 4: a request of 1 is raised to 2 and becomes 4, 5 becomes 8, and
    // 8 stays 8.
    count = (count + 3) / 4 * 4;
    if (size_t(count) == g_Audio.sources.size()) return;
    g_runnerConsole->Output("Audio setting channel count to %d\n", count);
    // The order matters: voices are stopped while their sources exist, and emitters drop their
    // voice pointers before the voice records are freed.
    Audio_StopAll(true);
    DeleteSources();
    AudioEmitter_ClearVoices();
    g_Audio.voices.clear();
    Audio_CreateSources(count);
}

// Looks for a voice in three steps: a slot that is idle or finished, a new slot while sources are
// left, then the voice with the lowest priority below the requested one. Returns null when none
// qualifies. A returned voice may still hold the last sound's fields, which is why the play calls
// reset it through SetUpVoice.
AudioVoice* Audio_AllocVoice(int32_t soundId, float priority)
{
    if (IsQueueId(soundId))
        if (AudioVoice* queueVoice = Audio_FindQueueVoice(soundId)) return queueVoice;
    const AudioSound* sound = Audio_GetSound(soundId);
    const bool newStreamed = sound != nullptr && sound->IsStreamed();
    for (auto& slot : g_Audio.voices) {
        AudioVoice* v = slot.get();
        const ALuint source = Audio_VoiceSource(v);
        // A queue voice with buffers on its source is passed over in this search even when it is
        // inactive or has stopped, because that audio is still waiting.
        if (IsQueueId(v->soundId) && SourceInt(source, AL_BUFFERS_QUEUED) > 0) continue;
        if (!v->active) return v;
        if (!v->streamed) {
            const ALint state = SourceInt(source, AL_SOURCE_STATE);
            if (state == AL_STOPPED || state == AL_INITIAL) {
                Audio_ReleaseVoice(v);
                return v;
            }
        } else if (v->stopRequested && newStreamed && v->stopping == 0) {
            // A stream that was told to stop may be taken over by another stream, but not by a
            // plain sound. The emitter link is cut here because this path skips
            // Audio_ReleaseVoice.
            if (v->emitter != nullptr) AudioEmitter_RemoveVoice(v->emitter, v);
            return v;
        }
    }
    if (int32_t(g_Audio.voices.size()) < g_Audio.maxVoices) {
        auto v = std::make_unique<AudioVoice>();
        v->sourceIndex = int32_t(g_Audio.voices.size());
        v->listenerMask = g_AudioListenerMask;
        g_Audio.voices.push_back(std::move(v));
        return g_Audio.voices.back().get();
    }
    AudioVoice* lowest = nullptr;
    for (auto& slot : g_Audio.voices) {
        AudioVoice* v = slot.get();
        if (v->streamed && !newStreamed) continue;
        // Strictly lower wins, and ties go to the earlier slot. With priorities 5, 3 and 3, a
        // request at 4 takes the first 3, while a request at 3 gets null.
        if (v->priority < priority && (lowest == nullptr || v->priority < lowest->priority)) lowest = v;
    }
    if (lowest != nullptr) Audio_StopVoice(lowest, true);
    return lowest;
}

// The flags change just on success. A plain sound whose buffer is 0, or a stream that the
// streaming code turns down, returns false and leaves them as they were.
bool Audio_StartVoice(AudioSound* sound, AudioVoice* voice)
{
    const ALuint source = Audio_VoiceSource(voice);
    bool started = false;
    if (IsQueueId(voice->soundId)) {
        alSourcePlay(source);
        started = true;
    } else if (sound->IsStreamed()) {
        if (sound->streamedFromFile) Audio_ResolveStreamPath(sound);
        started = g_OggAudio.PlaySound(voice->sourceIndex, sound, voice->loop, sound->startPosition, -1) != -1;
    } else if (sound->alBuffer > 0) {
        alGetError();
        alSourcei(source, AL_BUFFER, sound->alBuffer);
        ReportALError("Error setting sample buffer\n");
        alSourcei(source, AL_LOOPING, voice->loop ? AL_TRUE : AL_FALSE);
        // The offset refers to the attached buffer, so it is set after AL_BUFFER.
        if (sound->startPosition > 0.0f) {
            alSourcef(source, AL_SEC_OFFSET, sound->startPosition);
            Audio_CheckALError("set track position offset failed");
        }
        alSourcePlay(source);
        started = true;
    }
    if (started) {
        voice->stopRequested = false;
        voice->streamed = sound->IsStreamed();
        voice->active = true;
    }
    return started;
}

int32_t Audio_PlaySound(int32_t soundId, double priority, int32_t loop)
{
    if (Off()) return -1;
    AudioSound* s = nullptr;
    AudioVoice* v = VoiceFor(soundId, priority, s);
    if (v == nullptr) return -1;
    const ALuint source = Audio_VoiceSource(v);
    // For a queue the allocation can return its existing voice. Leaving before SetUpVoice keeps
    // the running voice's id and settings intact.
    if (IsQueueId(soundId) && SourceInt(source, AL_SOURCE_STATE) == AL_PLAYING) return -1;
    ReportALError("Error before playing sample %d\n");
    SetUpVoice(v, soundId, loop, priority, g_AudioListenerMask);
    Audio_SetUpPlainSource(source, s);
    Audio_StartVoice(s, v);
    ReportALError("Error playing simple sound %d\n");
    return v->instanceId;
}

int32_t Audio_PlaySoundAt(int32_t soundId, double x, double y, double z, double reference, double maximum,
                          double factor, int32_t loop, double priority)
{
    if (Off()) return -1;
    AudioSound* s = nullptr;
    AudioVoice* v = VoiceFor(soundId, priority, s);
    if (v == nullptr) return -1;
    if (alGetError() != AL_NO_ERROR) g_runnerConsole->Output("Error prior to playing sample\n");
    SetUpVoice(v, soundId, loop, priority, g_AudioListenerMask);
    const ALuint source = Audio_VoiceSource(v);
    // False makes the position a world position. Under the inverse-distance model chosen in
    // Audio_Init, a reference of 100 and a factor of 1 give a gain of 100 / (100 + 200) = 1/3 at
    // distance 300.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
    alSourcef(source, AL_GAIN, s->gain);
    alSourcef(source, AL_PITCH, s->pitch);
    if (alGetError() != AL_NO_ERROR) g_runnerConsole->Output("Error setting sample buffer\n");
    alSourcef(source, AL_MAX_DISTANCE, float(maximum));
    if (alGetError() != AL_NO_ERROR) g_runnerConsole->Output("Error playing sample\n");
    alSourcef(source, AL_REFERENCE_DISTANCE, float(reference));
    alSourcef(source, AL_ROLLOFF_FACTOR, float(factor));
    alSource3f(source, AL_POSITION, float(x), float(y), float(z));
    alSource3f(source, AL_VELOCITY, 0, 0, 0);
    if (alGetError() != AL_NO_ERROR) g_runnerConsole->Output("Error updating sample position\n");
    Audio_StartVoice(s, v);
    return v->instanceId;
}

int32_t Audio_PlaySoundOn(int32_t emitterIndex, int32_t soundId, int32_t loop, double priority)
{
    if (Off()) return -1;
    ReportALError("Error prior to playing sample 2 %d\n");
    if (emitterIndex < 0 || size_t(emitterIndex) >= g_AudioEmitters.size()) return -1;
    AudioEmitter* e = Audio_GetEmitter(emitterIndex);
    if (e == nullptr || !e->active) {
        g_runnerConsole->Output("Audio_PlaySound Attempting to play sound on inactive emitter %d\n", emitterIndex);
        return -1;
    }
    AudioSound* s = nullptr;
    AudioVoice* v = VoiceFor(soundId, priority, s);
    if (v == nullptr) return -1;
    SetUpVoice(v, soundId, loop, priority, e->listenerMask);
    AudioEmitter_AddVoice(e, v);
    ReportALError("Error prior to playing sample %d\n");
    const ALuint source = Audio_VoiceSource(v);
    alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
    alSourcef(source, AL_MAX_DISTANCE, e->falloffMaximum);
    // The emitter's gain is included from the start, matching Audio_PushVoiceGain with a voice
    // gain of 1, so the level does not jump at the next tick.
    alSourcef(source, AL_GAIN, s->gain * e->gain);
    alSourcef(source, AL_PITCH, e->pitch * s->pitch);
    alSourcef(source, AL_REFERENCE_DISTANCE, e->falloffReference);
    alSourcef(source, AL_ROLLOFF_FACTOR, e->falloffFactor);
    alSource3f(source, AL_POSITION, e->position.x, e->position.y, e->position.z);
    alSource3f(source, AL_VELOCITY, e->velocity.x, e->velocity.y, e->velocity.z);
    Audio_StartVoice(s, v);
    ReportALError("Error playing sample %d\n");
    return v->instanceId;
}

void Audio_StopVoice(AudioVoice* v, bool immediate)
{
    if (v == nullptr || (!v->active && !IsQueueId(v->soundId))) return;
    const ALuint source = Audio_VoiceSource(v);
    if (!immediate) {
        // A deferred stop mutes the source now and leaves the real stop to Audio_Tick. From here
        // on Audio_FindVoice ignores the voice, and its very low priority makes it an early choice
        // for displacement. A repeated call does not restart the count.
        if (v->stopping == 0) {
            v->stopping = 1;
            v->gain = 0.0f;
            v->priority = AUDIO_STOPPING_PRIORITY;
            alSourcef(source, AL_GAIN, 0.0f);
        }
        return;
    }
    v->stopRequested = true;
    // A stream stays active here: the streaming code is told to stop, and stopRequested marks the
    // slot for reuse by Audio_AllocVoice.
    if (v->streamed) {
        g_OggAudio.StopSound(v->sourceIndex);
        return;
    }
    alGetError();
    alSourceStop(source);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) g_runnerConsole->Output("Error stopping sound %d error code %d\n", v->soundId, error);
    Audio_ReleaseVoice(v);
}

// Expects a source that is stopped or was not started, because OpenAL refuses to change AL_BUFFER
// on a playing or paused one. Processed buffers are dealt with before the detach, since detaching
// empties the queue.
void Audio_ReleaseVoice(AudioVoice* v)
{
    v->active = false;
    v->stopping = 0;
    v->stopRequested = false;
    if (v->emitter != nullptr) AudioEmitter_RemoveVoice(v->emitter, v);
    Audio_UnqueueProcessed(v, v->soundId, true);
    alSourcei(Audio_VoiceSource(v), AL_BUFFER, 0);
}

void Audio_StopSound(int32_t id)
{
    if (Off()) return;
    if (id >= AUDIO_INSTANCE_BASE) {
        Audio_StopVoice(Audio_FindVoice(id), false);
        return;
    }
    for (auto& v : g_Audio.voices)
        if (v->soundId == id && !v->stopRequested) Audio_StopVoice(v.get(), false);
}

void Audio_StopAll(bool immediate)
{
    if (Off()) return;
    for (auto& v : g_Audio.voices) Audio_StopVoice(v.get(), immediate);
}

static bool PlaysGroup(const AudioVoice& v, int32_t groupId)
{
    const AudioSound* s = Audio_GetSound(v.soundId);
    return v.active && s != nullptr && s->groupId == groupId;
}

void Audio_StopGroup(int32_t groupId)
{
    if (Off()) return;
    for (auto& v : g_Audio.voices)
        if (PlaysGroup(*v, groupId)) Audio_StopVoice(v.get(), false);
}

// AudioGroup_Tick frees the group's file on the strength of this answer. A muted voice with its
// stop pending is still active and so keeps the group busy.
bool Audio_GroupIdle(int32_t groupId)
{
    return std::none_of(g_Audio.voices.begin(), g_Audio.voices.end(),
                        [groupId](const auto& v) { return PlaysGroup(*v, groupId); });
}

static void PauseVoice(AudioVoice* v, bool pause)
{
    if (!v->active || Audio_GetSound(v->soundId) == nullptr) return;
    if (v->streamed) {
        if (pause) g_OggAudio.PauseSound(v->sourceIndex);
        else g_OggAudio.ResumeSound(v->sourceIndex);
        return;
    }
    const ALuint source = Audio_VoiceSource(v);
    // Without this test, resuming a source that is already playing would restart it from the
    // beginning, and one that has finished would play again.
    if (SourceInt(source, AL_SOURCE_STATE) != (pause ? AL_PLAYING : AL_PAUSED)) return;
    alGetError();
    if (pause) alSourcePause(source);
    else alSourcePlay(source);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR)
        g_runnerConsole->Output(pause ? "Error pausing sound %d error code %d\n" : "Error resuming sound %d error code %d\n",
                                v->soundId, error);
}

void Audio_PauseSound(int32_t id)
{
    if (!Off()) ForVoicesOf(id, [](AudioVoice* v) { PauseVoice(v, true); });
}

void Audio_ResumeSound(int32_t id)
{
    if (!Off()) ForVoicesOf(id, [](AudioVoice* v) { PauseVoice(v, false); });
}

void Audio_PauseAll()
{
    if (Off()) return;
    for (auto& v : g_Audio.voices) PauseVoice(v.get(), true);
}

void Audio_ResumeAll()
{
    if (Off()) return;
    for (auto& v : g_Audio.voices) PauseVoice(v.get(), false);
}

bool Audio_IsPlaying(int32_t id)
{
    if (Off()) return false;
    bool found = false;
    ForVoicesOf(id, [&found](AudioVoice* v) { found = found || Audio_VoiceIsPlaying(v); });
    return found;
}

bool Audio_IsPaused(int32_t id)
{
    if (Off()) return false;
    bool found = false;
    ForVoicesOf(id, [&found](AudioVoice* v) { found = found || Audio_VoiceIsPaused(v); });
    return found;
}

void Audio_Tick()
{
    if (Off()) return;
    AudioGroup_Tick();
    AudioListener_Push();
    Audio_CheckALError("Audio_Tick Start");
    g_OggAudio.Update(g_Audio.voices);
    // Sound fades run before the voice loop, so the gain pushed there already holds this frame's
    // value. Going from 1 to 0 in 4 frames with a step of -0.25 gives 0.75, 0.5, 0.25 and 0; the
    // clamp absorbs rounding.
    for (AudioSoundTable* table : {&g_AudioAssets, &g_AudioBufferSounds, &g_AudioPlayQueues})
        for (auto& s : *table) {
            if (!s || s->fadeFrames <= 0) continue;
            s->gain = ClampUnit(s->gain + s->fadeStep);
            --s->fadeFrames;
        }
    for (auto& slot : g_Audio.voices) {
        AudioVoice* v = slot.get();
        if (!v->active) continue;
        // A stop requested since the last tick stands at 1. This tick makes it 2 and ends the
        // voice, and the release puts a plain voice back to 0. A stream keeps the 2, reaches 3 on
        // the next tick and is then set to 0, which opens its slot to a new stream.
        if (v->stopping > 0) {
            ++v->stopping;
            if (v->stopping == 2) Audio_StopVoice(v, true);
            else if (v->stopping > 2) v->stopping = 0;
            continue;
        }
        if (v->fadeFrames > 0) {
            v->gain = ClampUnit(v->gain + v->fadeStep);
            --v->fadeFrames;
        }
        Audio_PushVoiceGain(v);
    }
    AudioEmitter_UpdateAll();
    Audio_DeliverRecordings();
    Audio_UpdatePlayQueues();
    Audio_CheckALError("Audio_Tick End");
}

void Audio_Shutdown()
{
    if (Off()) return;
    // The queues go first: their voices' last buffers are freed without
    // playback events that no script would see.
    g_AudioPlayQueues.clear();
    // Audio_StopAll returns early once inUse is false, which is why that flag is cleared last.
    Audio_StopAll(true);
    g_OggAudio.Shutdown();
    // Loader threads are joined before g_AudioAssets is cleared, because the groups hold pointers
    // to those sounds.
    AudioGroup_Destroy();
    AudioEmitter_ClearVoices();
    DeleteSources();
    g_AudioAssets.clear();
    g_Audio.voices.clear();
    Audio_FreeSounds();
    // Audio_CreateSources changed this to the pool size; without the reset, the next Audio_Init
    // would ask for one source more than the pool had.
    g_Audio.maxVoices = 127;
    g_Audio.inUse = false;
}
