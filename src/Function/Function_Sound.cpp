/*
 * Connects the script names for sound to the audio engine. An audio routine here normally passes a
 * gate that wants sound switched on and enough arguments, then unpacks its arguments, calls the
 * engine and stores what comes back. When the gate refuses, the result stays as the caller set it,
 * so a script sees no new value. Emitter getters share one lookup with fallback values, and sync
 * groups and streamed sounds go through g_OggAudio. One table lists these routines with the older
 * sound and cd ones and is registered in a single step.
 */
#include "Function/Function_Sound.h"

#include "Platform/Console.h"
#include "Function/Function_Arguments.h"
#include "Function/Function_SoundRoutines.h"
#include "Graphics_API/Graphics_DebugOverlay.h"
#include "Sound/Audio_Buffer.h"
#include "Sound/Audio_Control.h"
#include "Sound/Audio_DebugOverlay.h"
#include "Sound/Audio_Emitter.h"
#include "Sound/Audio_Group.h"
#include "Sound/Audio_Main.h"
#include "Sound/Audio_Ogg.h"
#include "Sound/Audio_Sound.h"
#include "Support/Support_DsPool.h"

#include <iterator>

namespace {

// An audio routine acts only with sound on; one called with fewer arguments
// than it reads is reported and does nothing. Either way the result keeps
// the caller's value.
bool Audio(int argc, int needed)
{
    // The sound test comes first, so with sound off a call with too few arguments is not reported
    // either.
    if (!Audio_SoundOn()) return false;
    return SoundArguments(argc, needed);
}

// Scripts receive truth values as reals, 1.0 or 0.0, so every yes or no answer goes through here.
void SetBool(RValue& result, bool value)
{
    ValueSetReal(result, value ? 1.0 : 0.0);
}

// The result becomes a real without a value being written: the caller's
// initial (undefined) value keeps its payload.
void MarkReal(RValue& result)
{
    // Only an undefined result is changed. One that already holds a real, a string or an array
    // keeps its kind, which matters because relabelling a pointer as a number would lose track of
    // what it refers to.
    if ((result.kind & VALUE_KIND_MASK) == VALUE_UNDEFINED) result.kind = VALUE_REAL;
}

// The name is passed in because the old routines share this one message. Callers test for sound
// first, so nothing is printed when sound is off.
void Deprecated(const char* name)
{
    g_runnerConsole->Output("%s :: deprecated function\n", name);
}

// ---- Listener, emitters and playing ----

BUILTIN_ROUTINE(F_AudioListenerPosition)
{
    // This older form has no listener argument and always moves listener 0.
    // F_AudioListenerSetPosition takes the index as argument 0 and shifts the coordinates up by
    // one.
    if (Audio(argc, 3))
        AudioListener_SetPosition(0, float(GetArgReal(args, 0)), float(GetArgReal(args, 1)), float(GetArgReal(args, 2)));
}

BUILTIN_ROUTINE(F_AudioListenerVelocity)
{
    if (Audio(argc, 3))
        AudioListener_SetVelocity(0, float(GetArgReal(args, 0)), float(GetArgReal(args, 1)), float(GetArgReal(args, 2)));
}

// Reads six reals in a row, starting at the given argument. Nothing is checked here: the caller
// must already have made sure of at least first + 6 arguments, so 6 when starting at 0 and 7 when
// starting at 1.
void ReadSix(RValue* args, int first, float out[6])
{
    for (int i = 0; i < 6; ++i) out[i] = float(GetArgReal(args, first + i));
}

BUILTIN_ROUTINE(F_AudioListenerOrientation)
{
    if (!Audio(argc, 6)) return;
    // Six values, filled completely by ReadSix before use: the first three are the look-at vector
    // and the last three the up vector, as the map built in F_AudioListenerGetData shows.
    float values[6];
    ReadSix(args, 0, values);
    AudioListener_SetOrientation(0, values);
}

BUILTIN_ROUTINE(F_AudioEmitterPosition)
{
    // Argument 0 picks the emitter, so the coordinates start at argument 1. Scripts hold reals in
    // double precision, and the engine call takes them narrowed to float.
    if (Audio(argc, 4))
        Audio_EmitterSetPosition(GetArgInt32(args, 0), float(GetArgReal(args, 1)), float(GetArgReal(args, 2)),
                                 float(GetArgReal(args, 3)));
}

BUILTIN_ROUTINE(F_AudioEmitterVelocity)
{
    if (Audio(argc, 4))
        Audio_EmitterSetVelocity(GetArgInt32(args, 0), float(GetArgReal(args, 1)), float(GetArgReal(args, 2)),
                                 float(GetArgReal(args, 3)));
}

BUILTIN_ROUTINE(F_AudioSystem)
{
    // With 0 arguments needed the count test cannot fail, so only the sound test matters. With
    // sound off the script gets no false here, just the untouched result.
    if (Audio(argc, 0)) SetBool(result, Audio_EngineInUse());
}

BUILTIN_ROUTINE(F_AudioEmitterCreate)
{
    // The number returned is what scripts hand back as argument 0 of the other emitter routines.
    if (Audio(argc, 0)) ValueSetReal(result, Audio_EmitterCreate());
}

BUILTIN_ROUTINE(F_AudioEmitterFree)
{
    if (Audio(argc, 1)) Audio_EmitterFree(GetArgInt32(args, 0));
}

BUILTIN_ROUTINE(F_AudioPlaySound)
{
    // The engine's answer is passed on as it is. With sound off nothing is written, so a script
    // cannot count on getting a handle from this call.
    if (Audio(argc, 3))
        ValueSetReal(result, Audio_PlaySound(GetArgInt32(args, 0), GetArgReal(args, 1), GetArgInt32(args, 2)));
}

BUILTIN_ROUTINE(F_AudioPlaySoundOn)
{
    // The emitter variant puts its extra id in argument 0, which moves the other values up by one
    // compared with audio_play_sound: the priority-like real is argument 3 here and argument 1
    // there.
    if (Audio(argc, 4))
        ValueSetReal(result, Audio_PlaySoundOn(GetArgInt32(args, 0), GetArgInt32(args, 1), GetArgInt32(args, 2),
                                               GetArgReal(args, 3)));
}

BUILTIN_ROUTINE(F_AudioPlaySoundAt)
{
    // All nine arguments are required. Arguments 0 and 7 are read as whole numbers and the others
    // as reals, so the order must stay in step with the parameters of Audio_PlaySoundAt.
    if (!Audio(argc, 9)) return;
    ValueSetReal(result, Audio_PlaySoundAt(GetArgInt32(args, 0), GetArgReal(args, 1), GetArgReal(args, 2),
                                           GetArgReal(args, 3), GetArgReal(args, 4), GetArgReal(args, 5),
                                           GetArgReal(args, 6), GetArgInt32(args, 7), GetArgReal(args, 8)));
}

BUILTIN_ROUTINE(F_AudioFalloffSetModel)
{
    if (Audio(argc, 1)) Audio_SetFalloffModel(GetArgInt32(args, 0));
}

BUILTIN_ROUTINE(F_AudioStopSound)
{
    if (Audio(argc, 1)) Audio_StopSound(GetArgInt32(args, 0));
}

BUILTIN_ROUTINE(F_AudioPauseSound)
{
    if (Audio(argc, 1)) Audio_PauseSound(GetArgInt32(args, 0));
}

BUILTIN_ROUTINE(F_AudioResumeSound)
{
    if (Audio(argc, 1)) Audio_ResumeSound(GetArgInt32(args, 0));
}

BUILTIN_ROUTINE(F_AudioPauseAll)
{
    if (Audio(argc, 0)) Audio_PauseAll();
}

BUILTIN_ROUTINE(F_AudioResumeAll)
{
    if (Audio(argc, 0)) Audio_ResumeAll();
}

BUILTIN_ROUTINE(F_AudioIsPlaying)
{
    if (Audio(argc, 1)) SetBool(result, Audio_IsPlaying(GetArgInt32(args, 0)));
}

BUILTIN_ROUTINE(F_AudioIsPaused)
{
    if (Audio(argc, 1)) SetBool(result, Audio_IsPaused(GetArgInt32(args, 0)));
}

BUILTIN_ROUTINE(F_AudioExists)
{
    if (Audio(argc, 1)) SetBool(result, AudioSoundExists(GetArgInt32(args, 0)));
}

BUILTIN_ROUTINE(F_AudioMasterGain)
{
    // Sets the gain of listener 0, as the older listener routines do; F_AudioSetMasterGain is the
    // form that names its listener.
    if (Audio(argc, 1)) Audio_SetListenerGain(0, float(GetArgReal(args, 0)));
}

BUILTIN_ROUTINE(F_AudioEmitterExists)
{
    if (Audio(argc, 1)) SetBool(result, Audio_EmitterExists(GetArgInt32(args, 0)));
}

BUILTIN_ROUTINE(F_AudioGetType)
{
    if (Audio(argc, 1)) ValueSetReal(result, Audio_GetSoundType(GetArgInt32(args, 0)));
}

BUILTIN_ROUTINE(F_AudioEmitterGain)
{
    if (Audio(argc, 2)) Audio_EmitterSetGain(GetArgInt32(args, 0), float(GetArgReal(args, 1)));
}

BUILTIN_ROUTINE(F_AudioEmitterPitch)
{
    if (Audio(argc, 2)) Audio_EmitterSetPitch(GetArgInt32(args, 0), float(GetArgReal(args, 1)));
}

BUILTIN_ROUTINE(F_AudioEmitterFalloff)
{
    // Three reals follow the emitter, in the order the engine call takes them. They are passed on
    // without any range check at this level.
    if (Audio(argc, 4))
        Audio_EmitterSetFalloff(GetArgInt32(args, 0), float(GetArgReal(args, 1)), float(GetArgReal(args, 2)),
                                float(GetArgReal(args, 3)));
}

BUILTIN_ROUTINE(F_AudioChannelNum)
{
    if (Audio(argc, 1)) Audio_SetChannelCount(GetArgInt32(args, 0));
}

// ---- Deprecated music routines and further sound controls ----

BUILTIN_ROUTINE(F_AudioPlayMusic)
{
    // The deprecated routines test only for sound and never look at their arguments, so a wrong
    // count goes unreported. Apart from the console message they do nothing.
    if (Audio_SoundOn()) Deprecated("audio_play_music");
}

BUILTIN_ROUTINE(F_AudioStopMusic)
{
    if (Audio_SoundOn()) Deprecated("audio_stop_music");
}

BUILTIN_ROUTINE(F_AudioPauseMusic)
{
    if (Audio_SoundOn()) Deprecated("audio_pause_music");
}

BUILTIN_ROUTINE(F_AudioResumeMusic)
{
    if (Audio_SoundOn()) Deprecated("audio_resume_music");
}

BUILTIN_ROUTINE(F_AudioMusicIsPlaying)
{
    if (!Audio_SoundOn()) return;
    Deprecated("audio_music_is_playing");
    // A script that tests the answer needs a definite value, so this deprecated routine writes 0
    // where the others leave the result alone.
    ValueSetReal(result, 0.0);
}

BUILTIN_ROUTINE(F_AudioMusicGain)
{
    if (Audio_SoundOn()) Deprecated("audio_music_gain");
}

BUILTIN_ROUTINE(F_AudioSoundGain)
{
    // The gain is read as a float and the third argument as a whole number, the same layout as in
    // F_AudioGroupSetGain.
    if (Audio(argc, 3)) Audio_SetSoundGain(GetArgInt32(args, 0), GetArgFloat(args, 1), GetArgInt32(args, 2));
}

BUILTIN_ROUTINE(F_AudioSoundPitch)
{
    if (Audio(argc, 2)) Audio_SetSoundPitch(GetArgInt32(args, 0), GetArgFloat(args, 1));
}

BUILTIN_ROUTINE(F_AudioStopAll)
{
    if (Audio(argc, 0)) Audio_StopAll(false);
}

BUILTIN_ROUTINE(F_AudioSoundLength)
{
    if (Audio(argc, 1)) ValueSetReal(result, Audio_GetSoundLength(GetArgInt32(args, 0)));
}

// An emitter the getters read: engine in use, slot in range and filled.
const AudioEmitter* EmitterToRead(RValue* args)
{
    // Null covers both an engine that is not in use and an id without an emitter, so each getter
    // has one case to handle. The engine test must stay first, because it keeps the emitter lookup
    // from running at all without an engine.
    return Audio_EngineInUse() ? Audio_GetEmitter(GetArgInt32(args, 0)) : nullptr;
}

BUILTIN_ROUTINE(F_AudioEmitterGetGain)
{
    if (!Audio(argc, 1)) return;
    const AudioEmitter* e = EmitterToRead(args);
    // The fallback is 0 for gain but 1 for pitch in the next getter, so a missing emitter reads as
    // silent and at normal pitch.
    ValueSetReal(result, e != nullptr ? e->gain : 0.0);
}

BUILTIN_ROUTINE(F_AudioEmitterGetPitch)
{
    if (!Audio(argc, 1)) return;
    const AudioEmitter* e = EmitterToRead(args);
    ValueSetReal(result, e != nullptr ? e->pitch : 1.0);
}

// One position or velocity component of an emitter; 0 without one.
template <AudioVector AudioEmitter::*vector, float AudioVector::*component>
BUILTIN_ROUTINE(F_AudioEmitterGet)
{
    // The two member pointers are fixed at compile time: the first picks position or velocity, the
    // second x, y or z. Six table rows are made from this one body, so a change here reaches all
    // of them.
    if (!Audio(argc, 1)) return;
    const AudioEmitter* e = EmitterToRead(args);
    ValueSetReal(result, e != nullptr ? (e->*vector).*component : 0.0);
}

BUILTIN_ROUTINE(F_AudioListenerSetPosition)
{
    if (Audio(argc, 4))
        AudioListener_SetPosition(GetArgInt32(args, 0), float(GetArgReal(args, 1)), float(GetArgReal(args, 2)),
                                  float(GetArgReal(args, 3)));
}

BUILTIN_ROUTINE(F_AudioListenerSetVelocity)
{
    if (Audio(argc, 4))
        AudioListener_SetVelocity(GetArgInt32(args, 0), float(GetArgReal(args, 1)), float(GetArgReal(args, 2)),
                                  float(GetArgReal(args, 3)));
}

BUILTIN_ROUTINE(F_AudioListenerSetOrientation)
{
    if (!Audio(argc, 7)) return;
    float values[6];
    // Starts at 1 because argument 0 is the listener, so the six values come from arguments 1 to 6
    // and seven arguments are needed in all.
    ReadSix(args, 1, values);
    AudioListener_SetOrientation(GetArgInt32(args, 0), values);
}

BUILTIN_ROUTINE(F_AudioListenerGetData)
{
    if (!Audio(argc, 1)) return;
    // Index 0 is the one listener that can be read. Any other index, or a listener that has not
    // been created, ends in the same null and gives -1.
    const AudioListener* l = GetArgInt32(args, 0) == 0 ? g_AudioListener.get() : nullptr;
    if (l == nullptr) {
        ValueSetReal(result, -1.0);
        return;
    }
    // Builds a new map on every call and returns its id; this routine keeps no record of it. The
    // values are a snapshot, so moving the listener later does not change a map already handed
    // out. The key names are what scripts look up and must not change.
    const int32_t map = CreateDsMap({
        {"x", l->position.x, nullptr},          {"y", l->position.y, nullptr},
        {"z", l->position.z, nullptr},          {"vx", l->velocity.x, nullptr},
        {"vy", l->velocity.y, nullptr},         {"vz", l->velocity.z, nullptr},
        {"lookat_x", l->orientation[0], nullptr}, {"lookat_y", l->orientation[1], nullptr},
        {"lookat_z", l->orientation[2], nullptr}, {"up_x", l->orientation[3], nullptr},
        {"up_y", l->orientation[4], nullptr},   {"up_z", l->orientation[5], nullptr},
    });
    ValueSetReal(result, map);
}

BUILTIN_ROUTINE(F_AudioSetMasterGain)
{
    // Passes the index on without testing it here, so the engine call decides what happens to an
    // index other than 0.
    if (Audio(argc, 2)) Audio_SetListenerGain(GetArgInt32(args, 0), float(GetArgReal(args, 1)));
}

BUILTIN_ROUTINE(F_AudioGetMasterGain)
{
    if (Audio(argc, 1)) ValueSetReal(result, Audio_GetListenerGain(GetArgInt32(args, 0)));
}

BUILTIN_ROUTINE(F_AudioSoundGetGain)
{
    if (Audio(argc, 1)) ValueSetReal(result, Audio_GetSoundGain(GetArgInt32(args, 0)));
}

BUILTIN_ROUTINE(F_AudioSoundGetPitch)
{
    if (Audio(argc, 1)) ValueSetReal(result, Audio_GetSoundPitch(GetArgInt32(args, 0)));
}

BUILTIN_ROUTINE(F_AudioGetName)
{
    // If the name comes back as a temporary string, it lives only until the end of this statement.
    // Keeping the c_str() pointer in a variable for later use would leave it dangling.
    if (Audio(argc, 1)) ValueSetString(result, Audio_GetName(GetArgInt32(args, 0)).c_str());
}

BUILTIN_ROUTINE(F_AudioSoundSetTrackPosition)
{
    if (Audio(argc, 2)) Audio_SetTrackPos(GetArgInt32(args, 0), GetArgFloat(args, 1));
}

BUILTIN_ROUTINE(F_AudioSoundGetTrackPosition)
{
    if (Audio(argc, 1)) ValueSetReal(result, Audio_GetTrackPos(GetArgInt32(args, 0)));
}

// ---- Groups, buffer sounds, queues, recording ----

BUILTIN_ROUTINE(F_AudioGroupLoad)
{
    // The answer is about the request alone. Whether the group's sounds can be played is a
    // separate question, which PlayInSyncGroup puts to AudioGroup_IsLoaded.
    if (Audio(argc, 1)) SetBool(result, AudioGroup_StartLoad(GetArgInt32(args, 0)));
}

BUILTIN_ROUTINE(F_AudioGroupUnload)
{
    if (Audio(argc, 1)) SetBool(result, AudioGroup_StartUnload(GetArgInt32(args, 0)));
}

BUILTIN_ROUTINE(F_AudioGroupIsLoaded)
{
    if (Audio(argc, 1)) SetBool(result, AudioGroup_IsLoaded(GetArgInt32(args, 0)));
}

BUILTIN_ROUTINE(F_AudioGroupLoadProgress)
{
    if (Audio(argc, 1)) ValueSetReal(result, AudioGroup_Progress(GetArgInt32(args, 0)));
}

BUILTIN_ROUTINE(F_AudioGroupName)
{
    if (Audio(argc, 1)) ValueSetString(result, AudioGroup_Name(GetArgInt32(args, 0)));
}

BUILTIN_ROUTINE(F_AudioGroupStopAll)
{
    if (Audio(argc, 1)) Audio_StopGroup(GetArgInt32(args, 0));
}

BUILTIN_ROUTINE(F_AudioGroupSetGain)
{
    if (Audio(argc, 3)) Audio_SetGroupGain(GetArgInt32(args, 0), GetArgFloat(args, 1), GetArgInt32(args, 2));
}

BUILTIN_ROUTINE(F_AudioCreateBufferSound)
{
    if (!Audio(argc, 6)) return;
    // Six whole numbers are passed on in order, and the engine's answer becomes the result, so a
    // failure is visible to scripts only through that number.
    ValueSetReal(result, Audio_CreateBufferSound(GetArgInt32(args, 0), GetArgInt32(args, 1), GetArgInt32(args, 2),
                                                 GetArgInt32(args, 3), GetArgInt32(args, 4), GetArgInt32(args, 5)));
}

BUILTIN_ROUTINE(F_AudioFreeBufferSound)
{
    if (Audio(argc, 1)) ValueSetReal(result, Audio_FreeBufferSound(GetArgInt32(args, 0)));
}

BUILTIN_ROUTINE(F_AudioCreatePlayQueue)
{
    if (Audio(argc, 3))
        ValueSetReal(result, Audio_CreatePlayQueue(GetArgInt32(args, 0), GetArgInt32(args, 1), GetArgInt32(args, 2)));
}

BUILTIN_ROUTINE(F_AudioFreePlayQueue)
{
    if (Audio(argc, 1)) ValueSetReal(result, Audio_FreePlayQueue(GetArgInt32(args, 0)));
}

BUILTIN_ROUTINE(F_AudioQueueSound)
{
    // The queue routines return the engine's number for freeing and queueing as well as for
    // creating, unlike F_AudioEmitterFree, which leaves the result alone.
    if (!Audio(argc, 4)) return;
    ValueSetReal(result, Audio_QueueSound(GetArgInt32(args, 0), GetArgInt32(args, 1), GetArgInt32(args, 2),
                                          GetArgInt32(args, 3)));
}

BUILTIN_ROUTINE(F_AudioStartRecording)
{
    if (Audio(argc, 1)) ValueSetReal(result, Audio_StartRecording(GetArgInt32(args, 0)));
}

// Runs under "-noaudio" too, so that a recorder can always be closed.
BUILTIN_ROUTINE(F_AudioStopRecording)
{
    // The argument count is still checked, so a call without a recorder index is reported even
    // with sound off.
    if (SoundArguments(argc, 1)) ValueSetReal(result, Audio_StopRecording(GetArgInt32(args, 0)));
}

BUILTIN_ROUTINE(F_AudioGetRecorderCount)
{
    if (Audio(argc, 0)) ValueSetReal(result, Audio_EnumRecorders());
}

BUILTIN_ROUTINE(F_AudioGetRecorderInfo)
{
    if (Audio(argc, 1)) ValueSetReal(result, Audio_GetRecorderInfo(GetArgInt32(args, 0)));
}

// ---- Listener masks ----

BUILTIN_ROUTINE(F_AudioSoundGetListenerMask)
{
    // The mask is 32 bits and stored signed. Without the cast a mask with the top bit set would
    // reach the script as a negative number: all bits set gives 4294967295 instead of -1.
    if (Audio(argc, 1)) ValueSetReal(result, uint32_t(Audio_GetSoundListenerMask(GetArgInt32(args, 0))));
}

BUILTIN_ROUTINE(F_AudioSoundSetListenerMask)
{
    if (Audio(argc, 2)) Audio_SetSoundListenerMask(GetArgInt32(args, 0), GetArgInt32(args, 1));
}

BUILTIN_ROUTINE(F_AudioEmitterGetListenerMask)
{
    if (!Audio(argc, 1)) return;
    const AudioEmitter* e = EmitterToRead(args);
    // A missing emitter reads as mask 1, the same mask F_AudioGetListenerInfo gives for listener
    // 0. The cast keeps a mask with the top bit set positive.
    ValueSetReal(result, e != nullptr ? uint32_t(e->listenerMask) : 1.0);
}

BUILTIN_ROUTINE(F_AudioEmitterSetListenerMask)
{
    if (Audio(argc, 2)) Audio_EmitterSetListenerMask(GetArgInt32(args, 0), GetArgInt32(args, 1));
}

BUILTIN_ROUTINE(F_AudioGetListenerMask)
{
    // Returns the global mask, which F_AudioSetListenerMask writes, again converted so that it
    // never reads as negative.
    if (Audio(argc, 0)) ValueSetReal(result, uint32_t(g_AudioListenerMask));
}

BUILTIN_ROUTINE(F_AudioSetListenerMask)
{
    // Only stores the new global mask. The masks of single sounds and emitters are set by their
    // own routines and are not touched here.
    if (Audio(argc, 1)) g_AudioListenerMask = GetArgInt32(args, 0);
}

BUILTIN_ROUTINE(F_AudioGetListenerInfo)
{
    if (!Audio(argc, 1)) return;
    // Index 0 is the only listener that can be described; any other index gives -1 and no map is
    // made.
    if (GetArgInt32(args, 0) != 0) {
        ValueSetReal(result, -1.0);
        return;
    }
    // The description is fixed and does not consult the engine. A map entry carries either a
    // number or, when its last field is not null, a text, so name holds "default" while mask and
    // index hold numbers.
    ValueSetReal(result, CreateDsMap({{"name", 0, "default"}, {"mask", 1, nullptr}, {"index", 0, nullptr}}));
}

BUILTIN_ROUTINE(F_AudioGetListenerCount)
{
    // Must agree with F_AudioGetListenerInfo, which accepts index 0 alone. A script looping from 0
    // to the count minus 1 then asks only for the listener that exists.
    if (Audio(argc, 0)) ValueSetReal(result, 1.0);
}

// ---- Sync groups and streams ----

BUILTIN_ROUTINE(F_AudioCreateSyncGroup)
{
    if (!Audio(argc, 1)) return;
    // The argument is reduced to a flag: anything above 0 is true, while 0 and negative numbers
    // are false.
    const int32_t group = g_OggAudio.CreateSyncGroup(GetArgInt32(args, 0) > 0);
    // OpenAL keeps an error until it is read, so checking right after the call ties an error to
    // this step instead of to a later, unrelated one.
    Audio_CheckALError("Audio_CreateSyncGroup");
    ValueSetReal(result, group);
}

BUILTIN_ROUTINE(F_AudioDestroySyncGroup)
{
    if (!Audio(argc, 1)) return;
    // Marked before the group is destroyed. The routine has no number to give back, so only the
    // kind of an undefined result changes.
    MarkReal(result);
    g_OggAudio.DestroySyncGroup(GetArgInt32(args, 0));
}

// Plays a streamed sound in a sync group; -1 when it cannot.
int32_t PlayInSyncGroup(int32_t group, int32_t soundId)
{
    // The tests run from general to specific, and each later one relies on those before it: the
    // sound must exist before its streamed flag or its group can be read. This first failure is
    // silent, while the three that follow each print a reason.
    if (!Audio_EngineInUse()) return -1;
    AudioSound* sound = Audio_GetSound(soundId);
    if (sound == nullptr) {
        g_runnerConsole->Output("Error: no sound exists for soundid %d\n", soundId);
        return -1;
    }
    // Only streamed sounds can join, because the group is played through g_OggAudio, which decodes
    // them as they run.
    if (!sound->IsStreamed()) {
        g_runnerConsole->Output("Error: cannot play uncompressed sounds in a sync group\n");
        return -1;
    }
    // A sound can exist while the data of its audio group is not loaded, so finding it above is
    // not enough.
    if (!AudioGroup_IsLoaded(sound->groupId)) {
        g_runnerConsole->Output("%s: Audio Group %d is not loaded\n", Audio_GetName(soundId).c_str(), sound->groupId);
        return -1;
    }
    // Sounds streamed from a file need their path worked out before playback opens it. This is
    // done only once all the tests have passed, so a refused call does not touch the sound.
    if (sound->streamedFromFile) Audio_ResolveStreamPath(sound);
    return g_OggAudio.PlaySound(-1, sound, false, 0.0f, group);
}

BUILTIN_ROUTINE(F_AudioPlayInSyncGroup)
{
    // Both refusals inside PlayInSyncGroup and the engine's own answer arrive as a number, so
    // scripts should compare the result with -1. With sound off the result is not written at all.
    if (Audio(argc, 2)) ValueSetReal(result, PlayInSyncGroup(GetArgInt32(args, 0), GetArgInt32(args, 1)));
}

// The sync-group commands that make the result a real without a value.
template <void (COggAudio::*command)(int32_t)>
BUILTIN_ROUTINE(F_AudioSyncGroupCommand)
{
    // The command is a member function of COggAudio chosen at compile time. Starting, pausing,
    // resuming and stopping a group share this body and differ only in their table row, so another
    // command of the same shape needs just one more row.
    if (!Audio(argc, 1)) return;
    MarkReal(result);
    (g_OggAudio.*command)(GetArgInt32(args, 0));
}

BUILTIN_ROUTINE(F_AudioSyncGroupGetTrackPos)
{
    if (Audio(argc, 1)) ValueSetReal(result, g_OggAudio.SyncGroupPosition(GetArgInt32(args, 0)));
}

BUILTIN_ROUTINE(F_AudioSyncGroupDebug)
{
    if (!Audio(argc, 1)) return;
    MarkReal(result);
    const int32_t group = GetArgInt32(args, 0);
    // This assigns the flags instead of adding a bit, so choosing a group replaces any other audio
    // overlay, and -1 switches them all off.
    DebugDisplayFlags = group == -1 ? 0 : AUDIO_DEBUG_SYNC_GROUP_OVERLAY;
    // The group is passed on even when it is -1, so the group being watched is cleared together
    // with the overlay.
    g_OggAudio.SetDebugSyncGroup(group);
}

BUILTIN_ROUTINE(F_AudioSyncGroupIsPlaying)
{
    // Without an engine the second test is skipped and the answer is false.
    if (Audio(argc, 1)) SetBool(result, Audio_EngineInUse() && g_OggAudio.SyncGroupIsPlaying(GetArgInt32(args, 0)));
}

BUILTIN_ROUTINE(F_AudioCreateStream)
{
    // The returned number is what F_AudioDestroyStream takes to release the stream again.
    if (Audio(argc, 1)) ValueSetReal(result, Audio_CreateStream(GetArgString(args, 0)));
}

BUILTIN_ROUTINE(F_AudioDestroyStream)
{
    if (Audio(argc, 1)) ValueSetReal(result, Audio_DestroyStream(GetArgInt32(args, 0)));
}

BUILTIN_ROUTINE(F_AudioDebug)
{
    if (!Audio(argc, 1)) return;
    MarkReal(result);
    // The argument is read as a real, so 0.5 also switches the overlay on. As in
    // F_AudioSyncGroupDebug the flags are replaced, which means this call ends a sync-group
    // overlay whether it switches on or off.
    DebugDisplayFlags = GetArgReal(args, 0) > 0 ? AUDIO_DEBUG_OVERLAY : 0;
}

// The registration order fixes each routine's index in the built-in table.
const BuiltinTableEntry kSoundBuiltins[] = {
    {"sound_play", F_SoundPlay, 1, false},
    {"sound_loop", F_SoundLoop, 1, false},
    {"sound_stop", F_SoundStop, 1, false},
    {"sound_stop_all", F_SoundStopAll, 0, false},
    {"sound_isplaying", F_SoundIsPlaying, 1, false},
    {"sound_volume", F_SoundVolume, 2, false},
    {"sound_fade", F_SoundFade, 3, false},
    {"sound_pan", F_SoundCheckOnly<2>, 2, false},
    {"sound_background_tempo", F_SoundNoEffect<1>, 1, false},
    {"sound_global_volume", F_SoundGlobalVolume, 1, false},
    {"sound_set_search_directory", F_SoundNoEffect<1>, 1, false},
    {"sound_effect_set", F_SoundCheckOnly<2>, 2, true},
    {"sound_effect_chorus", F_SoundCheckOnly<8>, 8, true},
    {"sound_effect_compressor", F_SoundCheckOnly<7>, 7, true},
    {"sound_effect_echo", F_SoundCheckOnly<6>, 6, true},
    {"sound_effect_flanger", F_SoundCheckOnly<8>, 8, true},
    {"sound_effect_gargle", F_SoundCheckOnly<3>, 3, true},
    {"sound_effect_equalizer", F_SoundCheckOnly<4>, 4, true},
    {"sound_effect_reverb", F_SoundCheckOnly<5>, 5, true},
    {"sound_3d_set_sound_position", F_SoundCheckOnly<4>, 4, true},
    {"sound_3d_set_sound_velocity", F_SoundCheckOnly<4>, 4, true},
    {"sound_3d_set_sound_distance", F_SoundCheckOnly<3>, 3, true},
    {"sound_3d_set_sound_cone", F_SoundCheckOnly<7>, 7, true},

    {"cd_init", F_CdInit, 0, true},
    {"cd_present", F_CdPresent, 0, true},
    {"cd_number", F_CdNumber, 0, true},
    {"cd_playing", F_CdPlaying, 0, true},
    {"cd_paused", F_CdPaused, 0, true},
    {"cd_track", F_CdTrack, 0, true},
    {"cd_length", F_CdLength, 0, true},
    {"cd_track_length", F_CdTrackLength, 1, true},
    {"cd_position", F_CdPosition, 0, true},
    {"cd_track_position", F_CdTrackPosition, 0, true},
    {"cd_play", F_CdPlay, 2, true},
    {"cd_stop", F_CdStop, 0, true},
    {"cd_pause", F_CdPause, 0, true},
    {"cd_resume", F_CdResume, 0, true},
    {"cd_set_position", F_CdSetPosition, 1, true},
    {"cd_set_track_position", F_CdSetTrackPosition, 1, true},
    {"cd_open_door", F_CdOpenDoor, 0, true},
    {"cd_close_door", F_CdCloseDoor, 0, true},
    {"MCI_command", F_MciCommand, 1, true},

    {"audio_listener_position", F_AudioListenerPosition, 3, true},
    {"audio_listener_velocity", F_AudioListenerVelocity, 3, true},
    {"audio_listener_orientation", F_AudioListenerOrientation, 6, true},
    {"audio_emitter_position", F_AudioEmitterPosition, 4, true},
    {"audio_emitter_velocity", F_AudioEmitterVelocity, 4, true},
    {"audio_system", F_AudioSystem, 0, true},
    {"audio_emitter_create", F_AudioEmitterCreate, 0, true},
    {"audio_emitter_free", F_AudioEmitterFree, 1, true},
    {"audio_play_sound", F_AudioPlaySound, 3, true},
    {"audio_play_sound_on", F_AudioPlaySoundOn, 4, true},
    {"audio_play_sound_at", F_AudioPlaySoundAt, 9, true},
    {"audio_falloff_set_model", F_AudioFalloffSetModel, 1, true},
    {"audio_stop_sound", F_AudioStopSound, 1, true},
    {"audio_pause_sound", F_AudioPauseSound, 1, true},
    {"audio_resume_sound", F_AudioResumeSound, 1, true},
    {"audio_pause_all", F_AudioPauseAll, 0, true},
    {"audio_resume_all", F_AudioResumeAll, 0, true},
    {"audio_is_playing", F_AudioIsPlaying, 1, true},
    {"audio_is_paused", F_AudioIsPaused, 1, true},
    {"audio_exists", F_AudioExists, 1, true},
    {"audio_master_gain", F_AudioMasterGain, 1, true},
    {"audio_emitter_exists", F_AudioEmitterExists, 1, true},
    {"audio_get_type", F_AudioGetType, 1, true},
    {"audio_emitter_gain", F_AudioEmitterGain, 2, true},
    {"audio_emitter_pitch", F_AudioEmitterPitch, 2, true},
    {"audio_emitter_falloff", F_AudioEmitterFalloff, 4, true},
    {"audio_channel_num", F_AudioChannelNum, 1, true},

    {"audio_play_music", F_AudioPlayMusic, 2, false},
    {"audio_stop_music", F_AudioStopMusic, 0, true},
    {"audio_pause_music", F_AudioPauseMusic, 0, true},
    {"audio_resume_music", F_AudioResumeMusic, 0, true},
    {"audio_music_is_playing", F_AudioMusicIsPlaying, 0, true},
    {"audio_music_gain", F_AudioMusicGain, 2, true},
    {"audio_sound_gain", F_AudioSoundGain, 3, true},
    {"audio_sound_pitch", F_AudioSoundPitch, 2, true},
    {"audio_stop_all", F_AudioStopAll, 0, true},
    {"audio_sound_length", F_AudioSoundLength, 1, true},
    {"audio_emitter_get_gain", F_AudioEmitterGetGain, 1, true},
    {"audio_emitter_get_pitch", F_AudioEmitterGetPitch, 1, true},
    {"audio_emitter_get_x", F_AudioEmitterGet<&AudioEmitter::position, &AudioVector::x>, 1, true},
    {"audio_emitter_get_y", F_AudioEmitterGet<&AudioEmitter::position, &AudioVector::y>, 1, true},
    {"audio_emitter_get_z", F_AudioEmitterGet<&AudioEmitter::position, &AudioVector::z>, 1, true},
    {"audio_emitter_get_vx", F_AudioEmitterGet<&AudioEmitter::velocity, &AudioVector::x>, 1, true},
    {"audio_emitter_get_vy", F_AudioEmitterGet<&AudioEmitter::velocity, &AudioVector::y>, 1, true},
    {"audio_emitter_get_vz", F_AudioEmitterGet<&AudioEmitter::velocity, &AudioVector::z>, 1, true},
    {"audio_listener_set_position", F_AudioListenerSetPosition, 4, true},
    {"audio_listener_set_velocity", F_AudioListenerSetVelocity, 4, true},
    {"audio_listener_set_orientation", F_AudioListenerSetOrientation, 7, true},
    {"audio_listener_get_data", F_AudioListenerGetData, 1, true},
    {"audio_set_master_gain", F_AudioSetMasterGain, 2, true},
    {"audio_get_master_gain", F_AudioGetMasterGain, 1, true},
    {"audio_sound_get_gain", F_AudioSoundGetGain, 1, true},
    {"audio_sound_get_pitch", F_AudioSoundGetPitch, 1, true},
    {"audio_get_name", F_AudioGetName, 1, true},
    {"audio_sound_set_track_position", F_AudioSoundSetTrackPosition, 2, true},
    {"audio_sound_get_track_position", F_AudioSoundGetTrackPosition, 1, true},

    {"audio_group_load", F_AudioGroupLoad, 1, false},
    {"audio_group_unload", F_AudioGroupUnload, 1, false},
    {"audio_group_is_loaded", F_AudioGroupIsLoaded, 1, false},
    {"audio_group_load_progress", F_AudioGroupLoadProgress, 1, false},
    {"audio_group_name", F_AudioGroupName, 1, false},
    {"audio_group_stop_all", F_AudioGroupStopAll, 1, false},
    {"audio_group_set_gain", F_AudioGroupSetGain, 3, false},
    {"audio_create_buffer_sound", F_AudioCreateBufferSound, 6, false},
    {"audio_free_buffer_sound", F_AudioFreeBufferSound, 1, false},
    {"audio_create_play_queue", F_AudioCreatePlayQueue, 3, false},
    {"audio_free_play_queue", F_AudioFreePlayQueue, 1, false},
    {"audio_queue_sound", F_AudioQueueSound, 4, false},
    {"audio_start_recording", F_AudioStartRecording, 1, false},
    {"audio_stop_recording", F_AudioStopRecording, 1, false},
    {"audio_get_recorder_count", F_AudioGetRecorderCount, 0, false},
    {"audio_get_recorder_info", F_AudioGetRecorderInfo, 1, false},
    {"audio_sound_get_listener_mask", F_AudioSoundGetListenerMask, 1, true},
    {"audio_sound_set_listener_mask", F_AudioSoundSetListenerMask, 2, true},
    {"audio_emitter_get_listener_mask", F_AudioEmitterGetListenerMask, 1, true},
    {"audio_emitter_set_listener_mask", F_AudioEmitterSetListenerMask, 2, true},
    {"audio_get_listener_mask", F_AudioGetListenerMask, 0, true},
    {"audio_set_listener_mask", F_AudioSetListenerMask, 1, true},
    {"audio_get_listener_info", F_AudioGetListenerInfo, 1, true},
    {"audio_get_listener_count", F_AudioGetListenerCount, 0, true},
    {"audio_create_sync_group", F_AudioCreateSyncGroup, 1, false},
    {"audio_destroy_sync_group", F_AudioDestroySyncGroup, 1, false},
    {"audio_play_in_sync_group", F_AudioPlayInSyncGroup, 2, false},
    {"audio_start_sync_group", F_AudioSyncGroupCommand<&COggAudio::StartSyncGroup>, 1, false},
    {"audio_pause_sync_group", F_AudioSyncGroupCommand<&COggAudio::PauseSyncGroup>, 1, false},
    {"audio_resume_sync_group", F_AudioSyncGroupCommand<&COggAudio::ResumeSyncGroup>, 1, false},
    {"audio_stop_sync_group", F_AudioSyncGroupCommand<&COggAudio::StopSyncGroup>, 1, false},
    {"audio_sync_group_get_track_pos", F_AudioSyncGroupGetTrackPos, 1, false},
    {"audio_sync_group_debug", F_AudioSyncGroupDebug, 1, false},
    {"audio_sync_group_is_playing", F_AudioSyncGroupIsPlaying, 1, false},
    {"audio_create_stream", F_AudioCreateStream, 1, false},
    {"audio_destroy_stream", F_AudioDestroyStream, 1, false},
    {"audio_debug", F_AudioDebug, 1, false},
};
// Guards the row count, and with it the indexes that depend on row order. Adding or removing a
// routine means updating this number, and any row not placed at the end shifts the index of those
// after it.
static_assert(std::size(kSoundBuiltins) == 135);

} // namespace

// Defined outside the unnamed namespace, so that other sound routines can use the same check.
// Extra arguments are accepted; only a shortage is reported, and the caller must then return
// without reading any argument.
bool SoundArguments(int argc, int needed)
{
    if (argc >= needed) return true;
    Builtin_ReportArgumentCount();
    return false;
}

// Registers the whole table in one go, in row order and without conditions, unlike the runner's
// group, which may leave out a row.
void Sound_RegisterBuiltins()
{
    Builtin_RegisterTable(kSoundBuiltins);
}
