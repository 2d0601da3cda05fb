// The sound built-ins that Function_Sound.cpp registers from other files:
// the legacy sound routines, CD audio and the media-control command.
#pragma once

#include "Code/Code_Function.h"

// False, after the wrong-number-of-arguments report, when a sound routine
// was called with fewer arguments than it reads.
bool SoundArguments(int argc, int needed);

// Legacy sound system (acting only when the audio engine is not chosen).
BUILTIN_ROUTINE(F_SoundPlay);
BUILTIN_ROUTINE(F_SoundLoop);
BUILTIN_ROUTINE(F_SoundStop);
BUILTIN_ROUTINE(F_SoundStopAll);
BUILTIN_ROUTINE(F_SoundIsPlaying);
BUILTIN_ROUTINE(F_SoundVolume);
BUILTIN_ROUTINE(F_SoundFade);
BUILTIN_ROUTINE(F_SoundGlobalVolume);
// Routines that only check that the sound exists (effects, pan, 3-D), and
// those with no effect at all; N is the number of arguments they read.
void SoundCheckOnly(int argc, RValue* args, int needed);
template <int N>
BUILTIN_ROUTINE(F_SoundCheckOnly)
{
    SoundCheckOnly(argc, args, N);
}
void SoundNoEffect(int argc, int needed);
template <int N>
BUILTIN_ROUTINE(F_SoundNoEffect)
{
    SoundNoEffect(argc, N);
}

// CD audio, through the media control interface.
BUILTIN_ROUTINE(F_CdInit);
BUILTIN_ROUTINE(F_CdPresent);
BUILTIN_ROUTINE(F_CdNumber);
BUILTIN_ROUTINE(F_CdPlaying);
BUILTIN_ROUTINE(F_CdPaused);
BUILTIN_ROUTINE(F_CdTrack);
BUILTIN_ROUTINE(F_CdLength);
BUILTIN_ROUTINE(F_CdTrackLength);
BUILTIN_ROUTINE(F_CdPosition);
BUILTIN_ROUTINE(F_CdTrackPosition);
BUILTIN_ROUTINE(F_CdPlay);
BUILTIN_ROUTINE(F_CdStop);
BUILTIN_ROUTINE(F_CdPause);
BUILTIN_ROUTINE(F_CdResume);
BUILTIN_ROUTINE(F_CdSetPosition);
BUILTIN_ROUTINE(F_CdSetTrackPosition);
BUILTIN_ROUTINE(F_CdOpenDoor);
BUILTIN_ROUTINE(F_CdCloseDoor);
BUILTIN_ROUTINE(F_MciCommand);
