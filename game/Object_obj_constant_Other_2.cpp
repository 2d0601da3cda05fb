#include "Game_Code.h"
#include "Game_Routines.h"

namespace Game {

namespace {

ScratchValue scratch;
RValue titleMusic = Real(sound::snd_1_edit);
RValue titleVoice = Real(sound::vo_title);
RValue priority = Real(5);
RValue once = Real(0);

} // namespace

// Game start: the title menu, the title music and the spoken title, whatever
// the sound setting says.
void lwl_Object_obj_constant_Other_2(CInstance* self, CInstance* other)
{
    TraceFrame frame("lwl_Object_obj_constant_Other_2");
    frame.Line(1);
    InstanceCreate(0, 0, object::obj_menu);
    frame.Line(2);
    Discard(scratch, self, other, fn::audio_stop_all);
    frame.Line(3);
    Discard(scratch, self, other, fn::audio_play_sound, titleMusic, priority, once);
    frame.Line(4);
    Discard(scratch, self, other, fn::audio_play_sound, titleVoice, priority, once);
}

} // namespace Game
