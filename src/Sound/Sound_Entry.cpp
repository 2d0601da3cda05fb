/*
 * Gives the audio entry points empty bodies, with preparation reporting success.
 */
#include "Sound/Sound_Entry.h"

void SoundTick() {}

void Audio_StopAll(bool) {}

bool Sound_Prepare()
{
    return true;
}

void Audio_Prepare() {}
