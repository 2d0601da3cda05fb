#include "Game_Code.h"
#include "Game_Routines.h"

#include <string>

namespace Game {

namespace {

ScratchValue scratch;

struct CodeKey {
    RValue key;
    char character;
};

// In the order the keys are tested: the number row, the keypad, Backspace.
CodeKey codeKeys[] = {
    {Real(48), '0'},  {Real(49), '1'},  {Real(50), '2'},  {Real(51), '3'},  {Real(52), '4'},  {Real(53), '5'},
    {Real(54), '6'},  {Real(55), '7'},  {Real(56), '8'},  {Real(57), '9'},  {Real(96), '0'},  {Real(97), '1'},
    {Real(98), '2'},  {Real(99), '3'},  {Real(100), '4'}, {Real(101), '5'}, {Real(102), '6'}, {Real(103), '7'},
    {Real(104), '8'}, {Real(105), '9'}, {Real(8), '-'},
};

RValue priority = Real(5);
RValue once = Real(0);

} // namespace

// scr_input(): the code-entry keys pressed this step as text ("0" to "9",
// "-" for Backspace); one key alone plays its key sound when sound is on.
RValue* lwl_Script_scr_input(CInstance* self, CInstance* other, RValue* result, int, RValue**)
{
    TraceFrame frame("lwl_Script_scr_input");
    frame.Line(1);
    std::string text;
    Temp pressed;
    for (CodeKey& code : codeKeys) {
        frame.Line(2);
        if (Greater(ValueToReal(Call(self, other, pressed, fn::keyboard_check_pressed, code.key)), 0.5))
            text += code.character;
        ValueFree(pressed);
    }
    frame.Line(3);
    if (Equal(Setting(slot::volume), 1) && text.size() == 1) {
        frame.Line(4);
        const int digit = text[0] == '-' ? 0 : text[0] - '0';
        Temp keySound(sound::sfx_0 + digit);
        Discard(scratch, self, other, fn::audio_play_sound, keySound, priority, once);
    }
    frame.Line(5);
    ValueSetString(*result, text.c_str());
    return result;
}

} // namespace Game
