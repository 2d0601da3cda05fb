/*
 * Runs the title menu each step, turning keys, mouse position and clicks into a highlighted index,
 * dash movement and menu actions. Input first settles control_type and menu_highlight; a pass over
 * the shown list then sets the dash targets and eases the gfx_sides_x entries, which the draw
 * event reads. Activation comes after that pass because it may swap the list behind menu_at or
 * destroy the menu's lists. An option item changes its setting and then its own text in menu_id_3,
 * so index, action and text must stay in step with the lists made by the create event.
 */
#include "Function/Function_Math.h"
#include "Function/Function_Room.h"
#include "Game_Code.h"
#include "Game_Menu.h"
#include "Game_Routines.h"

namespace Game {

namespace {

ScratchValue scratch;

RValue keyUp = Real(38), keyDown = Real(40), keyEnter = Real(13), leftButton = Real(1);
// With these, a dash at 0 heading for 340 moves to 42.5, then to about 79.7, and lands on 340 once
// it is within 2 of it.
RValue dashDivisor = Real(8), dashSnap = Real(2);

// Where the dashes of an item that is not pointed at rest: off the view.
constexpr double DASH_AWAY = 340;
// Half an item's band: the mouse points at an item strictly inside it.
constexpr double BAND = 16;

// The pages the event item and the four credits open.
const char* const VOTE_PAGE = "https://example.org/deep-drill-squad/vote";
// Indexed by the highlighted credit, so the order must follow the first four texts of the credits
// list; its fifth item, BACK, has no page.
const char* const CREDIT_PAGES[] = {
    "https://example.org/deep-drill-squad/credits/tarvin",
    "https://example.org/deep-drill-squad/credits/moss-lantern",
    "https://example.org/deep-drill-squad/credits/brightkelp",
    "https://example.org/deep-drill-squad/credits/orvel",
};

// The option texts by setting value.
struct OptionText {
    double value;
    const char* text;
};
constexpr OptionText SOUND_TEXTS[] = {{1, "SOUND: ENABLED"}, {0, "SOUND: DISABLED"}};
constexpr OptionText CHEAT_TEXTS[] = {{1, "CHEAT: ENABLED"}, {0, "CHEAT: DISABLED"}};
// One entry for each value CycleParticleLimit can leave behind; a new step in that cycle needs its
// text here.
constexpr OptionText PARTICLE_TEXTS[] = {{0, "PARTICLE LIMIT: 0"},
                                         {512, "PARTICLE LIMIT: 512"},
                                         {1024, "PARTICLE LIMIT: 1024"},
                                         {1536, "PARTICLE LIMIT: 1536"},
                                         {999999, "PARTICLE LIMIT: UNLIMITED"}};
constexpr OptionText BACK_TEXTS[] = {{1, "3D EFFECT: ENABLED"}, {0, "3D EFFECT: DISABLED"}};
constexpr double NO_LIMIT = 999999;

// Shows another list: its dashes find their new targets.
void Show(CInstance* self, CInstance* other, int32_t listSlot)
{
    // The highlight is not reset here. Under keyboard control, leaving the options by BACK keeps
    // index 5, which the next step wraps to 0 because the main list ends at 4.
    ValueAssign(Self(self, slot::menu_at), Self(self, listSlot));
    UserEvent(self, other, 10);
}

void OpenPage(CInstance* self, CInstance* other, const char* address)
{
    Temp url;
    ValueSetString(url, address);
    Discard(scratch, self, other, fn::url_open, url);
}

// Replaces the option item's text by the one for the setting's value.
template <size_t N>
void ShowOption(CInstance* self, CInstance* other, double item, const OptionText (&texts)[N], double value)
{
    // The first matching value wins, and a value without an entry leaves the old text standing.
    for (const OptionText& option : texts) {
        if (!Equal(value, option.value)) continue;
        Temp position(item), text;
        ValueSetString(text, option.text);
        Discard(scratch, self, other, fn::ds_list_replace, Self(self, slot::menu_id_3), position, text);
        return;
    }
}

// A setting switched between 0 and 1; returns the new value.
double Toggle(int32_t setting)
{
    const double now = Greater(Setting(setting), 0.5) ? 0 : 1;
    SetSetting(setting, now);
    return now;
}

void ToggleSound(CInstance* self, CInstance* other)
{
    const double volume = Toggle(slot::volume);
    ShowOption(self, other, 0, SOUND_TEXTS, volume);
    // Sounds stop in both directions, before snd_1 is started, so switching on begins from
    // silence.
    StopAllSounds(self, other);
    if (Equal(volume, 1)) PlaySound(self, other, sound::snd_1, true);
}

// 0, 512, 1024, 1536, no limit, and round again.
void CycleParticleLimit(CInstance* self, CInstance* other)
{
    // The order of these three tests makes the cycle work: 1536 becomes 2048 and then NO_LIMIT,
    // and only the next activation turns that into 0. With the last two swapped, 1536 would fall
    // straight through to 0. The setting must start as a multiple of 512 up to 1536, or as
    // NO_LIMIT, to meet the exact comparisons.
    if (!Equal(Setting(slot::p_l), NO_LIMIT)) SetSetting(slot::p_l, Setting(slot::p_l) + 512);
    if (Equal(Setting(slot::p_l), NO_LIMIT)) SetSetting(slot::p_l, 0);
    if (Equal(Setting(slot::p_l), 2048)) SetSetting(slot::p_l, NO_LIMIT);
    ShowOption(self, other, 2, PARTICLE_TEXTS, Setting(slot::p_l));
}

// Window scales 1, 1.5, 2, 2.5 and round again; smooth texture filtering only
// at scale 1. Scale 2.5 keeps the text and filtering of scale 2.
void CycleScale(CInstance* self, CInstance* other)
{
    // Halves are exact in floating point, so 2.5 plus 0.5 meets the test for 3 and wraps to 1.
    SetSetting(slot::scale, Setting(slot::scale) + 0.5);
    if (Equal(Setting(slot::scale), 3)) SetSetting(slot::scale, 1);
    const double scale = Setting(slot::scale);
    const char* text = nullptr;
    bool smooth = false;
    if (Equal(scale, 1)) {
        text = "DISPLAY SCALE: 1.0x";
        smooth = true;
    } else if (Equal(scale, 1.5)) {
        text = "DISPLAY SCALE: 1.5x";
    } else if (Equal(scale, 2)) {
        text = "DISPLAY SCALE: 2.0x";
    }
    if (text != nullptr) {
        Temp position(4), label, filter(smooth ? 1 : 0);
        ValueSetString(label, text);
        Discard(scratch, self, other, fn::ds_list_replace, Self(self, slot::menu_id_3), position, label);
        Discard(scratch, self, other, fn::texture_set_interpolation, filter);
    }
    // The window is resized for every scale, with or without a new text: 1.5 gives 960 by 720, 2.5
    // gives 1600 by 1200.
    Temp width(640 * scale), height(480 * scale);
    Discard(scratch, self, other, fn::window_set_size, width, height);
}

// Activates the highlighted item of the list shown now.
void Activate(CInstance* self, CInstance* other)
{
    const double item = SelfReal(self, slot::menu_highlight);
    auto shown = [&](int32_t listSlot) { return Equal(SelfReal(self, slot::menu_at), SelfReal(self, listSlot)); };
    auto is = [&](double index) { return Equal(item, index); };
    // The else-if chain lets one activation act on one list: after Show has changed menu_at, the
    // branch for the new list is not tried with the same index.
    if (shown(slot::menu_id_1)) {
        if (is(0)) Show(self, other, slot::menu_id_2);
        if (is(1)) Show(self, other, slot::menu_id_3);
        if (is(2)) Show(self, other, slot::menu_id_4);
        if (is(3)) OpenPage(self, other, VOTE_PAGE);
        if (is(4)) {
            // The lists are destroyed while the instance still holds their handles, before the
            // game is told to end.
            UserEvent(self, other, 11);
            Command_EndGame();
        }
    } else if (shown(slot::menu_id_2)) {
        for (double difficulty = 0; difficulty < 3; difficulty += 1) {
            if (!is(difficulty)) continue;
            SetSetting(slot::difficulty, difficulty);
            UserEvent(self, other, 11);
            // The title's play field gives its lists and grids back before
            // the run's field is made, as a retry does.
            UserEventAndDestroy(self, object::obj_main, 11);
            // The loop and the rest of the step still run after this assignment, so nothing that
            // follows may use the menu's lists.
            SetBuiltin(self, var::room, room::room_main);
        }
        if (is(3)) Show(self, other, slot::menu_id_1);
    } else if (shown(slot::menu_id_3)) {
        if (is(0)) ToggleSound(self, other);
        // Toggle runs first and its return value picks the text, so the label shows the setting as
        // just stored.
        if (is(1)) ShowOption(self, other, 1, CHEAT_TEXTS, Toggle(slot::cheat));
        if (is(2)) CycleParticleLimit(self, other);
        if (is(3)) ShowOption(self, other, 3, BACK_TEXTS, Toggle(slot::back));
        if (is(4)) CycleScale(self, other);
        if (is(5)) Show(self, other, slot::menu_id_1);
    } else if (shown(slot::menu_id_4)) {
        for (int person = 0; person < 4; ++person) {
            if (is(person)) OpenPage(self, other, CREDIT_PAGES[person]);
        }
        if (is(4)) Show(self, other, slot::menu_id_1);
    }
}

} // namespace

// The menu's step: the sway, keyboard and mouse control of the highlight, the
// side dashes easing towards their targets, and activation with Enter or the
// left mouse button.
void lwl_Object_obj_menu_Step_0(CInstance* self, CInstance* other)
{
    TraceFrame frame("lwl_Object_obj_menu_Step_0");
    frame.Line(1);
    // The angle grows by one degree a step and the offset is 4 times its cosine: 4 at 0, 2 at 60,
    // -4 at 180, a full swing in 360 steps.
    SetSelf(self, slot::menu_sway_dir, SelfReal(self, slot::menu_sway_dir) + 1);
    SetSelf(self, slot::menu_sway_x, Math_LengthDirX(4, static_cast<float>(SelfReal(self, slot::menu_sway_dir))));

    frame.Line(2);
    // Coming from mouse control with nothing highlighted, Up turns -1 into -2, which wraps to the
    // last item below, while Down turns -1 into 0, the first.
    if (Pressed(self, other, fn::keyboard_check_pressed, keyUp)) {
        SetSelf(self, slot::control_type, 1);
        SetSelf(self, slot::menu_highlight, SelfReal(self, slot::menu_highlight) - 1);
    }
    frame.Line(3);
    if (Pressed(self, other, fn::keyboard_check_pressed, keyDown)) {
        SetSelf(self, slot::control_type, 1);
        SetSelf(self, slot::menu_highlight, SelfReal(self, slot::menu_highlight) + 1);
    }
    frame.Line(4);
    const double mouseX = BuiltinReal(self, var::mouse_x), mouseY = BuiltinReal(self, var::mouse_y);
    // Both coordinates must differ from the last step's for the mouse to take over. As this
    // follows the key tests, it wins over a key pressed in the same step.
    if (!Equal(mouseX, SelfReal(self, slot::last_x)) && !Equal(mouseY, SelfReal(self, slot::last_y)))
        SetSelf(self, slot::control_type, 0);

    frame.Line(5);
    const bool keyboard = Equal(SelfReal(self, slot::control_type), 1);
    const double count = MenuItemCount(self, other);
    if (keyboard) {
        if (Less(SelfReal(self, slot::menu_highlight), 0)) SetSelf(self, slot::menu_highlight, count - 1);
        if (Greater(SelfReal(self, slot::menu_highlight), count - 1)) SetSelf(self, slot::menu_highlight, 0);
        const double highlight = SelfReal(self, slot::menu_highlight);
        SetDashAroundItem(self, other, highlight, highlight, 16);
    }
    frame.Line(6);
    // Under mouse control the highlight is found afresh in the loop below; if no item is pointed
    // at, it stays -1 and a click activates nothing.
    if (Equal(SelfReal(self, slot::control_type), 0)) SetSelf(self, slot::menu_highlight, -1);

    frame.Line(7);
    const double viewY = BuiltinReal(self, var::view_yview, 0);
    Temp dash, target, eased, position;
    for (double i = 0; Less(i, count); i += 1) {
        frame.Line(8);
        // Resetting the target before the test sends the dashes of an item away as soon as it is
        // no longer pointed at, without remembering which one was.
        SetListEntry(self, other, slot::gfx_sides_target, i, DASH_AWAY);
        const double line = viewY + MENU_TOP + MENU_SPACING * i;
        const bool mouse = Equal(SelfReal(self, slot::control_type), 0);
        // Only the mouse's height counts, not its horizontal position. Under keyboard control a
        // resting mouse can also satisfy this, but the else branch then renews the highlighted
        // item's target and leaves the highlight alone.
        const bool pointed = (Greater(mouseY, line - BAND) && Less(mouseY, line + BAND)) ||
                             (!mouse && Equal(SelfReal(self, slot::menu_highlight), i));
        if (pointed) {
            frame.Line(9);
            if (mouse) {
                SetSelf(self, slot::menu_highlight, i);
                SetDashAroundItem(self, other, i, i, 16);
            } else {
                const double highlight = SelfReal(self, slot::menu_highlight);
                SetDashAroundItem(self, other, highlight, highlight, 16);
            }
        }
        frame.Line(10);
        ValueSetReal(position, i);
        Call(self, other, dash, fn::ds_list_find_value, Self(self, slot::gfx_sides_x), position);
        Call(self, other, target, fn::ds_list_find_value, Self(self, slot::gfx_sides_target), position);
        RValue* easeArgs[] = {&dash, &target, &dashDivisor, &dashSnap};
        // The variable serves all passes, so the previous result is released before scr_inc
        // assigns a new one.
        ValueFree(eased);
        lwl_Script_scr_inc(self, other, &eased, 4, easeArgs);
        Discard(scratch, self, other, fn::ds_list_set, Self(self, slot::gfx_sides_x), position, eased);
    }

    frame.Line(11);
    const bool go = Pressed(self, other, fn::mouse_check_button_pressed, leftButton) ||
                    Pressed(self, other, fn::keyboard_check_pressed, keyEnter);
    // Must stay behind the loop: Activate may destroy the lists, and the lines after it touch none
    // of them.
    if (go && !Equal(SelfReal(self, slot::menu_highlight), -1)) Activate(self, other);

    frame.Line(12);
    // Stored last, so that the comparison in the next step measures movement since this one.
    SetSelf(self, slot::last_x, BuiltinReal(self, var::mouse_x));
    SetSelf(self, slot::last_y, BuiltinReal(self, var::mouse_y));
}

} // namespace Game
