// The overlays of obj_main's draw event after the heads-up display: the
// sliding panel; code entry, which takes the digits typed this frame and
// checks the code once it is complete; the countdown; the flash and the end
// banner; the code instructions; and the tutorial banner. Banners are two
// black bands that grow from the left and right edges of the view; their
// widths ease once per drawn frame.
#include "Function/Function_Graphics.h"
#include "Function/Function_Math.h"
#include "Game_MainDraw.h"
#include "Game_MainStep.h"
#include "Game_Routines.h"
#include "Graphics_API/Graphics_Primitives.h"

#include <cmath>
#include <string>

namespace Game {

namespace {

ScratchValue scratch;

constexpr double COLOUR_ORANGE = 4235519;
constexpr double VIEW_WIDTH = 640, VIEW_HEIGHT = 480;
constexpr int SIX_NOPES = 6;
constexpr double STEPS_PER_SECOND = 60;

RValue anyKey = Real(1), unitScale = Real(1);

bool SoundOn() { return Equal(Setting(slot::volume), 1); }

// The text of a string value; "" for any other value.
std::string TextOf(const RValue& value)
{
    const char* text = ValueStringText(value);
    return text != nullptr ? text : "";
}

bool AnyKeyPressed(CInstance* self, CInstance* other) { return Pressed(self, other, fn::keyboard_check_pressed, anyKey); }

// The text a value shows, as the string built-in writes it.
void StringOf(CInstance* self, CInstance* other, RValue& result, double number)
{
    Temp value(number);
    Call(self, other, result, fn::string, value);
}

void Text(CInstance* self, CInstance* other, double x, double y, RValue& text)
{
    Temp tx(x), ty(y);
    Discard(scratch, self, other, fn::draw_text, tx, ty, text);
}

void Text(CInstance* self, CInstance* other, double x, double y, const char* text)
{
    Temp value;
    ValueSetString(value, text);
    Text(self, other, x, y, value);
}

// draw_text_transformed at scale 1, turned by `angle` degrees.
void TurnedText(CInstance* self, CInstance* other, double x, double y, RValue& text, double angle)
{
    Temp tx(x), ty(y), turn(angle);
    Discard(scratch, self, other, fn::draw_text_transformed, tx, ty, text, unitScale, unitScale, turn);
}

void TurnedText(CInstance* self, CInstance* other, double x, double y, const char* text, double angle)
{
    Temp value;
    ValueSetString(value, text);
    TurnedText(self, other, x, y, value, angle);
}

// The two bands of a banner `width` wide: the upper from the left edge
// between y 64 and 160, the lower from the right edge down to `lowerBottom`.
void Bands(double xv, double yv, double width, double lowerBottom)
{
    FilledRectangle(xv, yv + 64, xv + width, yv + 160);
    FilledRectangle(xv + VIEW_WIDTH, yv + 256, xv + VIEW_WIDTH - width, yv + lowerBottom);
}

void PlayNopes(CInstance* self, CInstance* other, int times)
{
    if (!SoundOn()) return;
    for (int n = 0; n < times; ++n) PlaySound(self, other, sound::sfx_nope, false);
}

// The typed code is checked: a wrong one is cleared with six nopes; the
// right one sets off the bomb from the ship's height, hides the panel and
// starts the escape (its sounds play whatever the volume).
void CheckCode(CInstance* self, CInstance* other)
{
    Temp code;
    Call(self, other, code, fn::string, Self(self, slot::panel_match));
    if (TextOf(Self(self, slot::panel_string)) != TextOf(code)) {
        ValueSetString(Self(self, slot::panel_string), "");
        SetSelf(self, slot::panel_pos, 0);
        PlayNopes(self, other, SIX_NOPES);
    }
    if (TextOf(Self(self, slot::panel_string)) != TextOf(code)) return;
    SetSelf(self, slot::input, 0);
    SetSelf(self, slot::escape, 1);
    ValueAssign(Self(self, slot::bomb_y), Self(self, slot::cha_y));
    SetSelf(self, slot::bomb_fall, 1);
    SetSelf(self, slot::wait, 1);
    SetSelf(self, slot::panel_y, -96);
    SetSelf(self, slot::display_panel, 0);
    StopAllSounds(self, other);
    PlaySound(self, other, sound::sfx_ting, false);
    PlaySound(self, other, sound::sfx_inloop, true);
}

} // namespace

void DrawCodePanel(CInstance* self, CInstance*)
{
    if (!IsSet(self, slot::display_panel) || Equal(SelfReal(self, slot::spr_panel), 0)) return;
    DrawSprite(self, SelfReal(self, slot::spr_panel), SelfReal(self, slot::panel_image),
               BuiltinReal(self, var::view_xview, 0) - 64 + SelfReal(self, slot::panel_y),
               BuiltinReal(self, var::view_yview, 0) + 128);
}

// The digits of every key pressed this frame count as one position, so a
// code typed two keys at a time grows longer than the panel and never
// matches. Backspace clears the whole entry.
void DrawCodeEntry(CInstance* self, CInstance* other)
{
    if (!IsSet(self, slot::input) || !IsClear(self, slot::wait)) return;
    Temp keyText;
    ValueSetString(keyText, "");
    const auto taking = [&] { return AnyKeyPressed(self, other) && IsClear(self, slot::escape); };
    if (taking()) lwl_Script_scr_input(self, other, &keyText, 0, nullptr);
    const std::string keys = TextOf(keyText);
    if (!keys.empty() && keys != "-" &&
        ValueCompare(Self(self, slot::panel_pos), Self(self, slot::panel_length), MathEpsilon) < 0 && taking()) {
        Temp joined;
        ValueAdd(joined, Self(self, slot::panel_string), keyText);
        ValueAssign(Self(self, slot::panel_string), joined);
        SetSelf(self, slot::panel_pos, SelfReal(self, slot::panel_pos) + 1);
    }
    if (ValueCompare(Self(self, slot::panel_pos), Self(self, slot::panel_length), MathEpsilon) == 0 && taking())
        CheckCode(self, other);
    if (keys == "-" && taking()) {
        ValueSetString(Self(self, slot::panel_string), "");
        SetSelf(self, slot::panel_pos, 0);
        PlayNopes(self, other, 1);
    }
    SetColour(self, other, COLOUR_ORANGE);
    Text(self, other, BuiltinReal(self, var::view_xview, 0) - 72 + SelfReal(self, slot::panel_y),
         BuiltinReal(self, var::view_yview, 0) + 160, Self(self, slot::panel_string));
}

// "DETONATION IN: " and the seconds and steps left, pulsing red over a dark
// strip; the drawing state is left half dark for the banners.
void DrawCountdown(CInstance* self, CInstance* other)
{
    if (IsSet(self, slot::escape) && IsSet(self, slot::go)) {
        const double xv = BuiltinReal(self, var::view_xview, 0), yv = BuiltinReal(self, var::view_yview, 0);
        Draw_SetAlpha(0.75f);
        SetColour(self, other, COLOUR_BLACK);
        FilledRectangle(xv, yv + 400, xv + VIEW_WIDTH, yv + 464);
        SetColour(self, other, COLOUR_RED);
        Draw_SetAlpha(std::fabs(Math_LengthDirX(2, static_cast<float>(SelfReal(self, slot::esc_dir)))) + 0.1f);
        Draw_SetFont(font::font_main);
        double seconds = 0, steps = SelfReal(self, slot::esc_time);
        if (GreaterEqual(steps, STEPS_PER_SECOND)) {
            do {
                steps -= STEPS_PER_SECOND;
                seconds += 1;
            } while (!Less(steps, STEPS_PER_SECOND));
        }
        Temp label, secondsText, colon, pad, stepsText, line;
        ValueSetString(label, "DETONATION IN: ");
        StringOf(self, other, secondsText, seconds);
        ValueSetString(colon, ":");
        ValueSetString(pad, Less(steps, 10) ? "0" : "");
        StringOf(self, other, stepsText, steps);
        ValueAdd(line, label, secondsText);
        for (RValue* part : {&colon, &pad, &stepsText}) {
            Temp longer;
            ValueAdd(longer, line, *part);
            ValueAssign(line, longer);
        }
        Text(self, other, xv + 320, yv + 432, line);
    }
    Draw_SetAlpha(0.4f);
    SetColour(self, other, COLOUR_BLACK);
}

// The white flash (as bright as the countdown's end made it), then the
// banner: "YOU WIN!" or "Aw, you failed!" and the two keys, swaying.
void DrawEndBanner(CInstance* self, CInstance* other)
{
    if (!IsSet(self, slot::ded_show)) return;
    const double xv = BuiltinReal(self, var::view_xview, 0), yv = BuiltinReal(self, var::view_yview, 0);
    SetColour(self, other, COLOUR_WHITE);
    Draw_SetAlpha(static_cast<float>(SelfReal(self, slot::bomb_alpha)));
    FilledRectangle(xv, yv, xv + VIEW_WIDTH, yv + VIEW_HEIGHT);

    SetSelf(self, slot::ded_x, Ease(self, other, SelfReal(self, slot::ded_x), VIEW_WIDTH, 16, 0.1));
    Draw_SetAlpha(0.7f);
    SetColour(self, other, COLOUR_BLACK);
    Bands(xv, yv, SelfReal(self, slot::ded_x), 384);
    Draw_SetAlpha(static_cast<float>(SelfReal(self, slot::ded_alpha)));
    SetColour(self, other, COLOUR_WHITE);
    Draw_SetFont(font::font_main);
    const double sway = SelfReal(self, slot::ded_sway);
    // The outcome picks the title; a value that is neither 1 nor 0 has none.
    const double won = Setting(slot::win);
    if (Equal(won, 1)) TurnedText(self, other, xv + 320 + sway, yv + 112, "YOU WIN!", sway);
    if (Equal(won, 0)) TurnedText(self, other, xv + 320 + sway, yv + 112, "Aw, you failed!", sway);
    TurnedText(self, other, xv + 320 + sway, yv + 288, "ESC - Return to menu", sway);
    TurnedText(self, other, xv + 320 + sway, yv + 352, "SPACE - Try again", sway);
}

void DrawCodeInstructions(CInstance* self, CInstance* other)
{
    if (!IsSet(self, slot::input)) return;
    const double xv = BuiltinReal(self, var::view_xview, 0), yv = BuiltinReal(self, var::view_yview, 0);
    Draw_SetFont(font::font_main);
    SetColour(self, other, COLOUR_WHITE);
    Draw_SetAlpha(static_cast<float>(SelfReal(self, slot::trans_alpha)));
    Text(self, other, xv + 432, yv + 80, "Use your keyboard...");
    Text(self, other, xv + 432, yv + 120, "Enter this code");
    Text(self, other, xv + 432, yv + 160, Self(self, slot::panel_match));
}

// Not drawn at all once the ship is destroyed; the lines show once the bands
// have reached their width exactly.
void DrawTutorialBanner(CInstance* self, CInstance* other)
{
    if (!Alive(self)) return;
    const double xv = BuiltinReal(self, var::view_xview, 0), yv = BuiltinReal(self, var::view_yview, 0);
    SetSelf(self, slot::info_x, Ease(self, other, SelfReal(self, slot::info_x), SelfReal(self, slot::info_x_target), 8, 1));
    Draw_SetAlpha(0.8f);
    SetColour(self, other, COLOUR_BLACK);
    Bands(xv, yv, SelfReal(self, slot::info_x), 352);
    if (ValueCompare(Self(self, slot::info_x), Self(self, slot::info_x_target), MathEpsilon) == 0 &&
        !Equal(SelfReal(self, slot::info_x), 0)) {
        Draw_SetAlpha(0.8f);
        SetColour(self, other, COLOUR_WHITE);
        Draw_SetFont(font::font_main);
        TurnedText(self, other, xv + 320, yv + 112, Self(self, slot::info_1), 0);
        TurnedText(self, other, xv + 320, yv + 296, Self(self, slot::info_2), 0);
    }
}

} // namespace Game
