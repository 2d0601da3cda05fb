// The overlays of the draw event on a live play field, with the texts they
// draw and the sounds they start recorded on their way to the built-ins:
// code entry (digits, a wrong code, Backspace, two keys at once, the right
// code), the countdown's "seconds:steps", the end banner's title by the
// outcome and the tutorial banner's lines once its bands are in place.
#include "LiveField.h"

#include "Code/Code_Function.h"
#include "Game_MainDraw.h"
#include "IO/IO_GameInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace CodePanelTests {

using namespace Game;
using namespace LiveField;
using PlayFieldRun::Settings;

// What went through the recorded built-ins.
struct Recorded {
    std::vector<std::string> texts;
    std::vector<int> sounds;
};
Recorded recorded;

struct Recorder {
    const char* name;
    TRoutine original;
};
Recorder textRecorders[] = {{"draw_text", nullptr}, {"draw_text_transformed", nullptr}, {"audio_play_sound", nullptr}};

std::string TextOf(RValue& v)
{
    if (const char* text = ValueStringText(v)) return text;
    return std::to_string(ValueToInt32(v));
}

template <int I>
BUILTIN_ROUTINE(Record)
{
    if (I == 2)
        recorded.sounds.push_back(ValueToInt32(args[0]));
    else
        recorded.texts.push_back(TextOf(args[2]));
    textRecorders[I].original(result, self, other, argc, args);
}

// The recorders stand in for the built-ins while a test body runs.
struct Recording {
    Recording()
    {
        const TRoutine records[] = {Record<0>, Record<1>, Record<2>};
        for (int i = 0; i < 3; ++i) {
            int id = -1;
            Builtin_Find(textRecorders[i].name, &id);
            Builtin_GetInfo(id, nullptr, &textRecorders[i].original, nullptr, nullptr);
            Builtin_Replace(textRecorders[i].name, records[i]);
        }
        recorded = {};
    }
    ~Recording()
    {
        for (const Recorder& r : textRecorders) Builtin_Replace(r.name, r.original);
    }
};

// The keys pressed in this frame.
void Press(std::initializer_list<int> keys)
{
    std::memset(g_gameInput.keyboard.pressed, 0, sizeof g_gameInput.keyboard.pressed);
    for (int key : keys) g_gameInput.keyboard.pressed[key] = 1;
}

int Count(const std::vector<int>& sounds, int sound) { return int(std::count(sounds.begin(), sounds.end(), sound)); }

void OpenCodeEntry(CInstance* self, double code, double length)
{
    SetSelf(self, slot::input, 1);
    SetSelf(self, slot::wait, 0);
    SetSelf(self, slot::escape, 0);
    SetSelf(self, slot::panel_length, length);
    SetSelf(self, slot::panel_match, code);
    ValueSetString(*self->SlotAt(slot::panel_string), "");
    SetSelf(self, slot::panel_pos, 0);
}

std::string Typed(CInstance* self) { return TextOf(*self->SlotAt(slot::panel_string)); }

TEST(CodePanel, DigitsAreTypedCheckedAndClearedInTheDrawEvent)
{
    std::string log;
    ASSERT_TRUE(LiveField::Run(Settings{.skipApproach = true}, [](CInstance* self) {
        Recording recording;
        constexpr int KEY_1 = 49, KEY_2 = 50, KEY_3 = 51, KEY_4 = 52, KEY_5 = 53, PAD_4 = 100, BACKSPACE = 8;
        SetSetting(slot::volume, 1);
        OpenCodeEntry(self, 1234, 4);

        for (int key : {KEY_1, KEY_2, KEY_3}) {
            Press({key});
            DrawCodeEntry(self, self);
        }
        EXPECT_EQ(Typed(self), "123");
        EXPECT_EQ(Slot(self, slot::panel_pos), 3);
        EXPECT_EQ(recorded.texts.back(), "123") << "the typed digits are drawn";

        // The last digit of a wrong code: cleared, six nopes.
        recorded.sounds.clear();
        Press({KEY_5});
        DrawCodeEntry(self, self);
        EXPECT_EQ(Typed(self), "");
        EXPECT_EQ(Slot(self, slot::panel_pos), 0);
        EXPECT_EQ(Count(recorded.sounds, sound::sfx_nope), 6);

        // Backspace after three digits clears all three, with one nope.
        for (int key : {KEY_1, KEY_2, KEY_3}) {
            Press({key});
            DrawCodeEntry(self, self);
        }
        recorded.sounds.clear();
        Press({BACKSPACE});
        DrawCodeEntry(self, self);
        EXPECT_EQ(Typed(self), "");
        EXPECT_EQ(Count(recorded.sounds, sound::sfx_nope), 1);

        // Two keys in one frame: both digits, one position.
        Press({KEY_1, KEY_2});
        DrawCodeEntry(self, self);
        EXPECT_EQ(Typed(self), "12");
        EXPECT_EQ(Slot(self, slot::panel_pos), 1);
        ValueSetString(*self->SlotAt(slot::panel_string), "");
        SetSelf(self, slot::panel_pos, 0);

        // With the escape set nothing is taken, though the digits are drawn.
        SetSelf(self, slot::escape, 1);
        Press({KEY_1});
        DrawCodeEntry(self, self);
        EXPECT_EQ(Typed(self), "");
        SetSelf(self, slot::escape, 0);

        // The right code, the last digit from the keypad, with the sound off:
        // the ting and the loop play all the same.
        SetSetting(slot::volume, 0);
        SetSelf(self, slot::cha_y, 6150);
        SetSelf(self, slot::display_panel, 1);
        for (int key : {KEY_1, KEY_2, KEY_3, PAD_4}) {
            recorded.sounds.clear();
            Press({key});
            DrawCodeEntry(self, self);
        }
        EXPECT_EQ(Slot(self, slot::input), 0);
        EXPECT_EQ(Slot(self, slot::escape), 1);
        EXPECT_EQ(Slot(self, slot::wait), 1);
        EXPECT_EQ(Slot(self, slot::bomb_fall), 1);
        EXPECT_EQ(Slot(self, slot::bomb_y), 6150);
        EXPECT_EQ(Slot(self, slot::panel_y), -96);
        EXPECT_EQ(Slot(self, slot::display_panel), 0);
        EXPECT_EQ(recorded.sounds, (std::vector<int>{sound::sfx_ting, sound::sfx_inloop}));

        // Once accepted the entry takes nothing more.
        recorded.texts.clear();
        Press({KEY_4});
        DrawCodeEntry(self, self);
        EXPECT_TRUE(recorded.texts.empty());
        Press({});

        // The instructions show the code while code entry is open.
        SetSelf(self, slot::input, 1);
        recorded.texts.clear();
        DrawCodeInstructions(self, self);
        EXPECT_EQ(recorded.texts, (std::vector<std::string>{"Use your keyboard...", "Enter this code", "1234"}));
        SetSelf(self, slot::input, 0);
        SetSetting(slot::volume, 1);
    }, &log)) << log;
}

TEST(Banners, CountdownEndBannerAndTutorialBannerTexts)
{
    std::string log;
    ASSERT_TRUE(LiveField::Run(Settings{.skipApproach = true}, [](CInstance* self) {
        Recording recording;
        SetSelf(self, slot::escape, 1);
        SetSelf(self, slot::go, 1);
        for (auto [steps, text] : {std::pair{3600.0, "DETONATION IN: 60:00"}, {125.0, "DETONATION IN: 2:05"},
                                   {59.0, "DETONATION IN: 0:59"}, {0.0, "DETONATION IN: 0:00"}}) {
            recorded.texts.clear();
            SetSelf(self, slot::esc_time, steps);
            DrawCountdown(self, self);
            EXPECT_EQ(recorded.texts, std::vector<std::string>{text}) << steps;
        }
        SetSelf(self, slot::go, 0);
        recorded.texts.clear();
        DrawCountdown(self, self);
        EXPECT_TRUE(recorded.texts.empty()) << "no countdown before the bomb has landed";

        // The end banner's title by the outcome; the key hints always.
        SetSelf(self, slot::ded_show, 1);
        struct Ending {
            double win;
            std::vector<std::string> texts;
        };
        for (const Ending& e : {Ending{1, {"YOU WIN!", "ESC - Return to menu", "SPACE - Try again"}},
                                Ending{0, {"Aw, you failed!", "ESC - Return to menu", "SPACE - Try again"}},
                                Ending{0.5, {"ESC - Return to menu", "SPACE - Try again"}}}) {
            SetSetting(slot::win, e.win);
            recorded.texts.clear();
            DrawEndBanner(self, self);
            EXPECT_EQ(recorded.texts, e.texts) << e.win;
        }
        SetSetting(slot::win, 0);
        SetSelf(self, slot::ded_show, 0);

        // The tutorial's lines show in the frame in which the bands snap to
        // their width; a wreck has no tutorial banner.
        SetSelf(self, slot::ded, 0);
        SetSelf(self, slot::info_x, 0);
        SetSelf(self, slot::info_x_target, 640);
        ValueSetString(*self->SlotAt(slot::info_1), "one");
        ValueSetString(*self->SlotAt(slot::info_2), "two");
        int frames = 0;
        recorded.texts.clear();
        while (recorded.texts.empty() && frames < 200) {
            DrawTutorialBanner(self, self);
            ++frames;
            if (recorded.texts.empty()) {
                EXPECT_LT(Slot(self, slot::info_x), 640);
            }
        }
        EXPECT_EQ(Slot(self, slot::info_x), 640);
        EXPECT_EQ(recorded.texts, (std::vector<std::string>{"one", "two"}));
        SetSelf(self, slot::ded, 1);
        SetSelf(self, slot::info_x_target, 0);
        recorded.texts.clear();
        DrawTutorialBanner(self, self);
        EXPECT_EQ(Slot(self, slot::info_x), 640) << "the banner stays where it was";
        SetSelf(self, slot::ded, 0);
    }, &log)) << log;
}

} // namespace CodePanelTests
