// Controls scripts apply to a sound id (every instance, and those still to
// come) or to one playing instance: gain (at once or as a fade over
// milliseconds), pitch, track position and an instance's listener mask. The
// tick advances the fades; these routines set what it works from.
#pragma once

#include <cstdint>

struct AudioVoice;

void Audio_SetSoundGain(int32_t id, float gain, int32_t milliseconds);
void Audio_SetVoiceGain(AudioVoice* voice, float gain, int32_t milliseconds);
float Audio_GetSoundGain(int32_t id);
void Audio_SetGroupGain(int32_t groupId, float gain, int32_t milliseconds);

void Audio_SetSoundPitch(int32_t id, float pitch);
float Audio_GetSoundPitch(int32_t id);

void Audio_SetTrackPos(int32_t id, float seconds);
float Audio_GetTrackPos(int32_t id);

int32_t Audio_GetSoundListenerMask(int32_t id);
void Audio_SetSoundListenerMask(int32_t id, int32_t mask);
