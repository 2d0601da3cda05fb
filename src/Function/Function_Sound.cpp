#include "Function/Function_Sound.h"

#include "Code/Code_Function.h"
#include "Sound/Audio_Main.h"
#include "Sound/Audio_Sound.h"

#include <iterator>

namespace {

// Audio routines do nothing under "-noaudio" (the result keeps the caller's
// value), nor when called with fewer arguments than they read.
bool Callable(int argc, int needed)
{
    return Audio_SoundOn() && argc >= needed;
}

void F_AudioPlaySound(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!Callable(argc, 3)) return;
    const int32_t sound = GetArgInt32(args, 0);
    const double priority = GetArgReal(args, 1);
    const int32_t loop = GetArgInt32(args, 2);
    ValueSetReal(result, Audio_PlaySound(sound, priority, loop));
}

void F_AudioStopSound(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    if (Callable(argc, 1)) Audio_StopSound(GetArgInt32(args, 0));
}

void F_AudioIsPlaying(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (Callable(argc, 1)) ValueSetReal(result, Audio_IsPlaying(GetArgInt32(args, 0)) ? 1.0 : 0.0);
}

void F_AudioStopAll(RValue&, CInstance*, CInstance*, int, RValue*)
{
    if (Callable(0, 0)) Audio_StopAll(false);
}

struct SoundBuiltin {
    const char* name;
    TRoutine routine;
    int argCount;
    bool flag;
};

const SoundBuiltin kSoundBuiltins[] = {
    {"audio_play_sound", F_AudioPlaySound, 3, true},
    {"audio_stop_sound", F_AudioStopSound, 1, true},
    {"audio_is_playing", F_AudioIsPlaying, 1, true},
    {"audio_stop_all", F_AudioStopAll, 0, true},
};

} // namespace

void Sound_RegisterBuiltins()
{
    for (const SoundBuiltin& b : kSoundBuiltins) Builtin_Register(b.name, b.routine, b.argCount, b.flag);
}
