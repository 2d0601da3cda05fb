#include "Sound/Sound_Entry.h"

void SoundTick() {}

void Audio_StopAll(bool) {}
