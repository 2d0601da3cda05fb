// The legacy sound routines (sound_*), which act only when the options leave
// the audio engine off, and the CD and media-control routines, which act
// whatever the sound switches say.
#include "Base/Error.h"
#include "Function/Function_SoundRoutines.h"
#include "Sound/Audio_Sound.h"
#include "Sound/Sound_CD.h"
#include "Sound/Sound_Hardware.h"
#include "Sound/Sound_Main.h"

namespace {

// Sound on, the legacy system in use and enough arguments.
bool Legacy(int argc, int needed)
{
    // The switches are tested before the count, so with sound off or the audio engine chosen, a
    // call with too few arguments returns false with no error report.
    if (!Audio_SoundOn() || Audio_EngineChosen()) return false;
    return SoundArguments(argc, needed);
}

// The sound argument 0 names, or null after "Sound does not exist.".
SoundAsset* LegacySound(RValue* args)
{
    SoundAsset* sound = Sound_ByIndex(GetArgInt32(args, 0));
    if (sound == nullptr) Error_ReportRuntime("Sound does not exist.", false);
    return sound;
}

void PlayLegacy(int argc, RValue* args, bool loop)
{
    if (!Legacy(argc, 1)) return;
    SoundAsset* sound = LegacySound(args);
    if (sound == nullptr) return;
    // The handle is fetched once and shared by both calls. Setting the volume after the start puts
    // the asset's stored volume on every play, so a level left by F_SoundFade does not carry over.
    const int32_t handle = SoundGetHardwareHandle(sound);
    Sound_Play(sound->fileName.c_str(), handle, loop);
    Sound_SetVolume(handle, float(sound->volume), 1);
}

void SetBool(RValue& result, bool value)
{
    ValueSetReal(result, value ? 1.0 : 0.0);
}

} // namespace

BUILTIN_ROUTINE(F_SoundPlay)
{
    PlayLegacy(argc, args, false);
}

BUILTIN_ROUTINE(F_SoundLoop)
{
    PlayLegacy(argc, args, true);
}

BUILTIN_ROUTINE(F_SoundStop)
{
    if (!Legacy(argc, 1)) return;
    // An unknown index has already been reported by LegacySound, so the null case needs nothing
    // more here.
    if (SoundAsset* sound = LegacySound(args)) Sound_Stop(sound->fileName.c_str(), SoundGetHardwareHandle(sound));
}

BUILTIN_ROUTINE(F_SoundStopAll)
{
    if (Legacy(argc, 0)) Sound_StopAll();
}

BUILTIN_ROUTINE(F_SoundIsPlaying)
{
    if (!Legacy(argc, 1)) return;
    // Looks the sound up directly instead of through LegacySound, so an index with no sound
    // answers 0 without an error. When Legacy fails, the result is not written at all.
    SoundAsset* sound = Sound_ByIndex(GetArgInt32(args, 0));
    SetBool(result, sound != nullptr && Sound_IsPlaying(sound->fileName.c_str(), SoundGetHardwareHandle(sound)));
}

BUILTIN_ROUTINE(F_SoundVolume)
{
    if (!Legacy(argc, 2)) return;
    SoundAsset* sound = LegacySound(args);
    if (sound == nullptr) return;
    // The new volume is kept in the asset as well as sent to the hardware, which is how PlayLegacy
    // can apply it to later plays.
    sound->volume = GetArgReal(args, 1);
    Sound_SetVolume(SoundGetHardwareHandle(sound), float(sound->volume), 1);
}

// Changes only the playing level: sound->volume stays as it was, unlike in F_SoundVolume, so the
// next play starts from the stored volume again.
BUILTIN_ROUTINE(F_SoundFade)
{
    if (!Legacy(argc, 3)) return;
    if (SoundAsset* sound = LegacySound(args))
        Sound_SetVolume(SoundGetHardwareHandle(sound), float(GetArgReal(args, 1)), GetArgInt32(args, 2));
}

BUILTIN_ROUTINE(F_SoundGlobalVolume)
{
    if (Legacy(argc, 1)) Sound_SetMasterVolume(GetArgFloat(args, 0));
}

// Has external linkage because the F_SoundCheckOnly template in the header calls it. The looked-up
// sound is dropped; the error reports are the only outcome.
void SoundCheckOnly(int argc, RValue* args, int needed)
{
    if (Legacy(argc, needed)) LegacySound(args);
}

void SoundNoEffect(int argc, int needed)
{
    // The answer is ignored on purpose: the call is made for its argument-count report.
    Legacy(argc, needed);
}

BUILTIN_ROUTINE(F_CdInit)
{
    CD_Init();
}

BUILTIN_ROUTINE(F_CdPresent)
{
    SetBool(result, CD_Present());
}

BUILTIN_ROUTINE(F_CdNumber)
{
    ValueSetReal(result, CD_Number());
}

BUILTIN_ROUTINE(F_CdPlaying)
{
    SetBool(result, CD_Playing());
}

BUILTIN_ROUTINE(F_CdPaused)
{
    SetBool(result, CD_Paused());
}

BUILTIN_ROUTINE(F_CdTrack)
{
    ValueSetReal(result, CD_Track());
}

BUILTIN_ROUTINE(F_CdLength)
{
    ValueSetReal(result, CD_Length());
}

BUILTIN_ROUTINE(F_CdTrackLength)
{
    // With too few arguments the report is made and the result is left unwritten.
    if (SoundArguments(argc, 1)) ValueSetReal(result, CD_TrackLength(GetArgInt32(args, 0)));
}

BUILTIN_ROUTINE(F_CdPosition)
{
    ValueSetReal(result, CD_Position());
}

BUILTIN_ROUTINE(F_CdTrackPosition)
{
    ValueSetReal(result, CD_TrackPosition());
}

BUILTIN_ROUTINE(F_CdPlay)
{
    if (SoundArguments(argc, 2)) CD_Play(GetArgInt32(args, 0), GetArgInt32(args, 1));
}

BUILTIN_ROUTINE(F_CdStop)
{
    CD_Stop();
}

BUILTIN_ROUTINE(F_CdPause)
{
    CD_Pause();
}

BUILTIN_ROUTINE(F_CdResume)
{
    CD_Resume();
}

BUILTIN_ROUTINE(F_CdSetPosition)
{
    if (SoundArguments(argc, 1)) CD_SetPosition(GetArgInt32(args, 0));
}

BUILTIN_ROUTINE(F_CdSetTrackPosition)
{
    if (SoundArguments(argc, 1)) CD_SetTrackPosition(GetArgInt32(args, 0));
}

BUILTIN_ROUTINE(F_CdOpenDoor)
{
    CD_OpenDoor();
}

BUILTIN_ROUTINE(F_CdCloseDoor)
{
    CD_CloseDoor();
}

BUILTIN_ROUTINE(F_MciCommand)
{
    // The temporary string lasts until the end of the statement, so its text stays valid
    // throughout the ValueSetString call.
    if (SoundArguments(argc, 1)) ValueSetString(result, MCI_Command(GetArgString(args, 0)).c_str());
}
