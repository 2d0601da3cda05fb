// Whole games played from recorded input, with screenshots of every phase
// in the build folder: a won game (the menu, the helicopter, the dive,
// digging down the right wall with missiles, a wrong code and then the right
// one, the climb during the countdown, the win scene and "YOU WIN!", Space
// for another run), and a lost game (the hull worn through on the hardest
// difficulty, "Aw, you failed!", Esc back to the title). The same recording
// played twice gives the same state every step and the same frames.
#include "WholeGame.h"

#include "Graphics_API/Graphics_Readback.h"
#include "Platform/MemoryManager.h"
#include "Support/Support_DsList.h"
#include "Support/Support_DsPool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace WholeGameTests {

using namespace Game;
using namespace WholeGame;

// The step of each phase's first sight, by name.
using Phases = std::map<std::string, int>;

// Keeps the first step at which the condition holds. The observers call this on every step, so
// later calls for the same name have to change nothing.
void Mark(Phases& phases, const std::string& name, bool now, int step)
{
    // Asks with count because indexing a map inserts the name. A phase never reached thus stays
    // absent, and the checks after the run can tell it from one seen at step 0.
    if (now && phases.count(name) == 0) phases[name] = step;
}

// Searches the run's log for two case-sensitive markers; either one alone makes the run count as
// failed.
bool NoErrors(const std::string& log)
{
    return log.find("called from") == std::string::npos && log.find("ERROR") == std::string::npos;
}

// Down the right wall, to the middle near the bottom, down to the code.
void DigToTheBottom(Script& script)
{
    // Each constant ends one stretch and begins the next. Hold leaves out its end step, so step
    // 2700 belongs to the move left alone and no step is written twice.
    constexpr int DOWN_THE_WALL = 2700, TO_THE_MIDDLE = 2780, SETTLE = 2820, STOP = 2940;
    script.Hold(IN_THE_SHAFT, DOWN_THE_WALL, {KEY_S, KEY_SHIFT, KEY_D}, 320, 470, true);
    script.Hold(DOWN_THE_WALL, TO_THE_MIDDLE, {KEY_A, KEY_SHIFT}, 320, 470, true);
    // No movement key for 40 steps, while the fire button stays down and the aim stays low.
    script.Hold(TO_THE_MIDDLE, SETTLE, {}, 320, 470, true);
    script.Hold(SETTLE, STOP, {KEY_S, KEY_SHIFT}, 320, 470, true);
}

TEST(WholeGame, AWonGameFromTheTitleToYouWinAndAnotherRun)
{
    // This plays a short game of its own and installs its own hooks, one of them in after[13], so
    // it has to come before the field counter is set below. The difficulty must match the one
    // given to StartFromTheMenu, since the code's length depends on it.
    const std::string code = CodeOfTheFirstField(0);
    // Stops the test here if no code came back, because back() below needs a string that is not
    // empty.
    ASSERT_EQ(code.size(), 4u) << "a four-digit code on the easy difficulty";
    std::string wrong = code;
    // Only the last digit differs: 1234 becomes 1235, and 1239 becomes 1230. The first three
    // digits are right, so the mistake shows only once the code is complete.
    wrong.back() = wrong.back() == '9' ? '0' : char(wrong.back() + 1);

    Script script;
    StartFromTheMenu(script, 0);
    DigToTheBottom(script);
    constexpr int WRONG_CODE = 2950, RIGHT_CODE = 2960, CLIMB = 2975, CLIMB_END = 4700, RETRY = 5150;
    // Hold overwrites the keys of its whole range, so this idle stretch is laid down before the
    // digits; afterwards it would wipe them. Type uses every other step: the wrong code falls on
    // 2950 to 2956 and the right one on 2960 to 2966, both before the climb at 2975.
    script.Hold(2940, CLIMB, {});
    script.Type(WRONG_CODE, wrong);
    script.Type(RIGHT_CODE, code);
    // Up the tunnel along the right wall, firing upward.
    script.Hold(CLIMB, CLIMB_END, {KEY_W, KEY_SHIFT, KEY_D}, 320, 10, true);
    script.Hold(CLIMB_END, RETRY, {});
    script.Press(RETRY, {KEY_SPACE});
    // Idle steps that keep the recording going long enough for the observer to end the run, 3
    // steps after the new field is seen.
    script.Hold(RETRY + 1, RETRY + 10, {});

    std::vector<Shot> shots = {
        {"game_title.png", [](CInstance* self) { return Slot(self, slot::intro) == 1; }, 3},
        {"game_approach.png", [](CInstance* self) { return Slot(self, slot::intro) == 0; }, 200},
        {"game_fall.png", [](CInstance* self) { return Slot(self, slot::release) == 1 && Slot(self, slot::cha_y) > 400; }, 0},
        {"game_dive.png", [](CInstance* self) { return Slot(self, slot::above) == 0 && Setting(slot::win) == 0; }, 40},
        {"game_digging.png", [](CInstance* self) { return Slot(self, slot::cha_y) > 3000 && Slot(self, slot::escape) == 0; }, 0},
        {"game_code_entry.png", [](CInstance* self) { return Slot(self, slot::input) == 1; }, 14},
        {"game_code_accepted.png", [](CInstance* self) { return Slot(self, slot::wait) == 1; }, 20},
        {"game_countdown.png", [](CInstance* self) { return Slot(self, slot::go) == 1; }, 300},
        {"game_win_scene.png", [](CInstance*) { return Setting(slot::win) == 1; }, 150},
        {"game_you_win.png", [](CInstance* self) { return Setting(slot::win) == 1 && Slot(self, slot::ded_show) == 1; }, 160},
    };
    // Static, so the lambdas below reach these without capturing them. They outlive the test body,
    // which is why each is reset before the run.
    static Phases phases;
    phases.clear();
    static std::vector<std::string> typed;
    typed.clear();
    static int fields;
    fields = 0;
    static double lowestDamageLeft;
    lowestDamageLeft = 1;
    // Counts the fields made. Play sets hooks 4, 12 and 29 for itself and leaves this one alone.
    GameRun::after[13] = [](CInstance*) { ++fields; };
    std::string log;
    ASSERT_EQ(Play(script, shots,
                   [](CInstance* self, int step) {
                       const bool play = Slot(self, slot::intro) == 0;
                       Mark(phases, "title", !play, step);
                       Mark(phases, "release", play && Slot(self, slot::release) == 1, step);
                       Mark(phases, "dive", play && Slot(self, slot::above) == 0 && Setting(slot::win) == 0, step);
                       Mark(phases, "bottom", Slot(self, slot::input) == 1, step);
                       Mark(phases, "accepted", Slot(self, slot::wait) == 1, step);
                       Mark(phases, "bomb landed", Slot(self, slot::escape) == 1 && Slot(self, slot::bomb_fall) == 0 &&
                                                       Slot(self, slot::wait) == 1, step);
                       Mark(phases, "countdown", Slot(self, slot::go) == 1, step);
                       Mark(phases, "won", Setting(slot::win) == 1, step);
                       Mark(phases, "you win", Setting(slot::win) == 1 && Slot(self, slot::ded_show) == 1, step);
                       Mark(phases, "retry", fields == 4, step);
                       // Records the panel's text only when it changes, so the steps between two
                       // digits add nothing. A missing text counts as empty.
                       if (Slot(self, slot::input) == 1) {
                           const char* text = ValueStringText(*self->SlotAt(slot::panel_string));
                           const std::string now = text != nullptr ? text : "";
                           if (typed.empty() || typed.back() != now) typed.push_back(now);
                       }
                       // Smallest share of the hull left during the dive: damage at a quarter of
                       // the limit gives 0.75, and 0 or less means it gave out. The title, the
                       // approach and the win scene are left out.
                       if (play && Setting(slot::win) == 0 && Slot(self, slot::above) == 0)
                           lowestDamageLeft = std::min(lowestDamageLeft, 1 - Slot(self, slot::damage) / Slot(self, slot::damage_limit));
                       // The count test comes first, since indexing alone would insert "retry" at
                       // step 0 and end the run on step 3.
                       if (phases.count("retry") && step >= phases["retry"] + 3) GameRun::End();
                   },
                   &log),
              0)
        << log;
    // Has to run before the comparisons below, whose indexing adds any unreached phase as step 0.
    for (const char* phase : {"title", "release", "dive", "bottom", "accepted", "bomb landed", "countdown", "won",
                              "you win", "retry"})
        EXPECT_EQ(phases.count(phase), 1u) << "the game reached " << phase;
    // The order of the run.
    EXPECT_LT(phases["title"], phases["release"]);
    EXPECT_LT(phases["release"], phases["dive"]);
    EXPECT_LT(phases["dive"], phases["bottom"]);
    EXPECT_LT(phases["bottom"], phases["accepted"]);
    EXPECT_LT(phases["accepted"], phases["bomb landed"]);
    EXPECT_EQ(phases["countdown"], phases["bomb landed"] + 120) << "alarm 2 starts the countdown";
    EXPECT_LT(phases["countdown"], phases["won"]);
    // From 352, 351 moves of 2 pixels reach exactly -350, and one more goes past it: 352 steps.
    EXPECT_EQ(phases["you win"] - phases["won"], 352) << "the helicopter leaves 2 pixels a step from x 352 to past -350";
    EXPECT_GT(phases["retry"], phases["you win"]);
    // The wrong code was cleared when complete, the right one accepted.
    const std::vector<std::string> wrongTyping = {"", wrong.substr(0, 1), wrong.substr(0, 2), wrong.substr(0, 3), "",
                                                  code.substr(0, 1), code.substr(0, 2), code.substr(0, 3)};
    // For a code 1234 the expected texts are "", 1, 12, 123, "", 1, 12, 123. The empty text in the
    // middle is the wrong code being cleared. Neither full code appears, as the observer looks
    // only after the step that dealt with the last digit.
    EXPECT_EQ(typed, wrongTyping);
    EXPECT_GT(lowestDamageLeft, 0) << "the hull held";
    EXPECT_EQ(fields, 4) << "the title's field, the run, the win scene and the next run";
    EXPECT_TRUE(NoErrors(log)) << log;
    for (const Shot& shot : shots) EXPECT_TRUE(shot.taken) << shot.name;
}

// On the hardest difficulty the hull gives out on the way down: the wreck
// sinks, "Aw, you failed!" comes up 15 steps later, and Esc goes back to
// the title.
TEST(WholeGame, ALostGameFromTheTitleToAwYouFailedAndBackToTheTitle)
{
    Script script;
    StartFromTheMenu(script, 2);
    constexpr int GIVE_UP = 2000, BACK_TO_TITLE = 2600;
    script.Hold(IN_THE_SHAFT, GIVE_UP, {KEY_S, KEY_SHIFT, KEY_D}, 320, 470, true);
    // The keys are let go for 600 steps, which leaves time for the wreck and the 180-step delay of
    // the failure screenshot before Esc is pressed.
    script.Hold(GIVE_UP, BACK_TO_TITLE, {});
    script.Press(BACK_TO_TITLE, {KEY_ESCAPE});
    script.Hold(BACK_TO_TITLE + 1, BACK_TO_TITLE + 50, {});

    std::vector<Shot> shots = {
        {"lost_digging.png", [](CInstance* self) { return Slot(self, slot::cha_y) > 1200; }, 0},
        {"lost_wreck.png", [](CInstance* self) { return Slot(self, slot::ded) == 1; }, 10},
        {"lost_aw_you_failed.png", [](CInstance* self) { return Slot(self, slot::ded_show) == 1; }, 180},
        {"lost_title_again.png", [](CInstance* self) { return Slot(self, slot::intro) == 1 && GameRun::StepNumber() > 100; }, 30},
    };
    static Phases phases;
    phases.clear();
    // Overwritten on every step in play and left alone in the title, so after the run they hold
    // the values of the last step before Esc took effect, not those of the restarted game.
    static double limit, extra, drained;
    static int starts;
    starts = 0;
    GameRun::after[6] = [](CInstance*) { ++starts; };
    std::string log;
    ASSERT_EQ(Play(script, shots,
                   [](CInstance* self, int step) {
                       const bool play = Slot(self, slot::intro) == 0;
                       Mark(phases, "dive", play && Slot(self, slot::above) == 0, step);
                       Mark(phases, "destroyed", Slot(self, slot::ded) == 1, step);
                       Mark(phases, "aw you failed", Slot(self, slot::ded_show) == 1, step);
                       // The first title also has intro set, but the menu is left within the first
                       // few steps, so the step limit keeps it from counting as the return.
                       Mark(phases, "title again", !play && step > 100, step);
                       if (play) {
                           limit = Slot(self, slot::damage_limit);
                           extra = Slot(self, slot::extra_damage);
                           drained = Slot(self, slot::damage);
                       }
                       // Waits 35 steps because the last screenshot is taken 30 steps after the
                       // title returns; ending sooner would leave it untaken.
                       if (phases.count("title again") && step >= phases["title again"] + 35) GameRun::End();
                   },
                   &log),
              0)
        << log;
    for (const char* phase : {"dive", "destroyed", "aw you failed", "title again"})
        EXPECT_EQ(phases.count(phase), 1u) << "the game reached " << phase;
    EXPECT_EQ(limit, 14000) << "the hardest hull";
    EXPECT_EQ(extra, 256);
    EXPECT_EQ(drained, limit) << "a wreck shows an empty hull";
    EXPECT_LT(phases["dive"], phases["destroyed"]);
    EXPECT_LT(phases["destroyed"], GIVE_UP) << "the hull gave out while digging";
    EXPECT_EQ(phases["aw you failed"], phases["destroyed"] + 15);
    EXPECT_GT(phases["title again"], BACK_TO_TITLE);
    EXPECT_EQ(starts, 2) << "Esc restarts the game";
    EXPECT_EQ(Setting(slot::win), 0);
    EXPECT_TRUE(NoErrors(log)) << log;
    for (const Shot& shot : shots) EXPECT_TRUE(shot.taken) << shot.name;
}

// What a step leaves, folded into one number.
uint64_t Fold(uint64_t hash, double value)
{
    // Works on the bit pattern, so even a difference in the last bit of a double changes the
    // result. The order of the folded values matters too.
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return (hash ^ bits) * 1099511628211ull;
}

// Folds the ship's slots, then five lists, then the view's height. The lists must already exist,
// so call it only once obj_main has been set up.
uint64_t StateOf(CInstance* self)
{
    uint64_t hash = 14695981039346656037ull;
    for (int32_t s : {slot::cha_x, slot::cha_y, slot::cha_hspeed, slot::cha_vspeed, slot::damage, slot::shake_y,
                      slot::current_angle, slot::rof_i, slot::above, slot::release, slot::ded})
        hash = Fold(hash, Slot(self, s));
    for (int32_t list : {slot::part_x, slot::missile_x, slot::chain_x, slot::bigrock_y, slot::exprock_y}) {
        CDS_List* l = g_DsListPool.Get(int32_t(Slot(self, list)));
        // The size goes in before the entries, so that an entry moving from the end of one list to
        // the start of the next still changes the number.
        hash = Fold(hash, l->Size());
        for (int i = 0; i < l->Size(); ++i) hash = Fold(hash, ValueToReal(*l->GetItem(i)));
    }
    return Fold(hash, BuiltinReal(self, var::view_yview, 0));
}

// The back buffer's pixels, folded.
uint64_t FrameOf()
{
    int32_t width = 640, height = 480;
    // The returned buffer belongs to the caller and is given back with MemoryManager::Free below.
    // The loop uses the width and height as they stand after the call.
    uint32_t* pixels = Graphics_ReadTargetPixels(640, 480, 0, 0, &width, &height);
    // An unreadable frame counts as 0. Two passes of such frames would compare equal, but the
    // final check that two frames differ would then fail.
    if (pixels == nullptr) return 0;
    uint64_t hash = 14695981039346656037ull;
    for (int64_t i = 0; i < int64_t(width) * height; ++i) hash = (hash ^ pixels[i]) * 1099511628211ull;
    MemoryManager::Free(pixels);
    return hash;
}

// The won game's way down, played twice: every step leaves the same state,
// and every 60th frame is the same picture.
TEST(WholeGame, TheSameRecordingPlayedTwiceGivesTheSameStateAndFrames)
{
    Script script;
    StartFromTheMenu(script, 0);
    DigToTheBottom(script);
    // Cuts the 2940 recorded steps to 1300, which covers the descent's first part. No hook ends
    // this run early, so it lasts as long as the script.
    script.steps.resize(1300);
    std::vector<uint64_t> states[2], frames[2];
    for (int pass = 0; pass < 2; ++pass) {
        // Assigned on separate lines because a static's initializer runs only once, and the second
        // pass would go on filling the first pass's vectors.
        static std::vector<uint64_t>*s_states, *s_frames;
        s_states = &states[pass];
        s_frames = &frames[pass];
        // A shot every 60 steps draws that frame; its picture is folded.
        std::vector<Shot> shots;
        // Steps 60, 120 and so on to 1260 make the 21 frames expected below.
        for (int step = 60; step < 1300; step += 60)
            shots.push_back({"", [step](CInstance*) { return GameRun::StepNumber() == step; }, 0,
                             [] { s_frames->push_back(FrameOf()); }});
        std::string log;
        ASSERT_EQ(Play(script, shots, [](CInstance* self, int) { s_states->push_back(StateOf(self)); }, &log), 0)
            << log;
        for (const Shot& shot : shots) EXPECT_TRUE(shot.taken);
    }
    // Guards the comparison that follows, as two empty recordings would be equal as well.
    ASSERT_GT(states[0].size(), 1200u);
    EXPECT_EQ(states[0], states[1]);
    ASSERT_EQ(frames[0].size(), 21u);
    EXPECT_EQ(frames[0], frames[1]);
    // Index 8 is step 540 and index 9 is step 600, both after the ship is in the shaft at step
    // 530, so the picture has to change between them.
    EXPECT_NE(frames[0][8], frames[0][9]) << "the frames show the game moving";
}

} // namespace WholeGameTests
