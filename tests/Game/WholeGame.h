// Whole games of deep-drill-squad played from recorded input, as a player
// plays them: the title menu, the helicopter, the dive, digging down with
// missiles, the code, the climb and the ending. The world of every game is
// made from one pinned seed (the game seeds its generator anew for every
// field), so a recording meets the same shaft each time it is played.
//
// Drawing is switched on only where it is looked at (the phases of the
// screenshots and code entry, whose keys the draw event reads): the software
// renderer takes most of a frame. A drawn frame also maps the mouse into the
// room through its view; frames drawn only for a screenshot give that
// mapping back, so that the aim, and with it the run, does not depend on
// which frames are looked at.
#pragma once

#include "GameRun.h"

#include "Base/Random.h"
#include "Code/Code_Function.h"
#include "Function/Function_Instance.h"
#include "IO/IO_ViewMouseMap.h"
#include "Option/Option_RunnerState.h"

#include <functional>
#include <string>
#include <vector>

namespace WholeGame {

using namespace Game;

constexpr int32_t WORLD_SEED = 7;
constexpr int KEY_BACKSPACE = 8, KEY_ENTER = 13, KEY_SHIFT = 16, KEY_ESCAPE = 27, KEY_SPACE = 32, KEY_DOWN = 40;
constexpr int KEY_A = 65, KEY_D = 68, KEY_S = 83, KEY_W = 87;
constexpr int KEY_0 = 48;

inline BUILTIN_ROUTINE(PinnedRandomize)
{
    Random_Seed(WORLD_SEED);
    ValueMakeReal(result, WORLD_SEED);
}

// randomize pinned for the runs that follow; the built-in table is made
// afresh by every run's start-up.
inline void PinTheWorld() { Builtin_Replace("randomize", PinnedRandomize); }

inline double Slot(CInstance* self, int32_t s) { return ValueToReal(*self->SlotAt(s)); }

// The recording, step by step (index 0 is the first recorded step).
struct Script {
    std::vector<GameRun::InputStep> steps;

    GameRun::InputStep& At(int step)
    {
        if (int(steps.size()) <= step) steps.resize(size_t(step) + 1);
        return steps[size_t(step)];
    }
    // Keys held over [from, to), with the mouse where it is given.
    void Hold(int from, int to, std::vector<int> keys, int mouseX = 320, int mouseY = 240, bool fire = false)
    {
        for (int s = from; s < to; ++s) {
            GameRun::InputStep& step = At(s);
            step.keys = keys;
            step.mouseX = mouseX;
            step.mouseY = mouseY;
            step.click = fire;
        }
    }
    void Press(int step, std::vector<int> keys) { At(step).keys = std::move(keys); }
    // The digits of `code`, one every other step from `from`.
    void Type(int from, const std::string& code)
    {
        for (size_t i = 0; i < code.size(); ++i) Press(from + 2 * int(i), {KEY_0 + (code[i] - '0')});
    }
};

// The menu: START, then the difficulty (0 EASY, 1 NORMAL, 2 HARD), chosen
// on step 7 + difficulty; Space skips the tutorial.
inline void StartFromTheMenu(Script& script, int difficulty)
{
    script.Press(2, {KEY_DOWN});
    script.Press(4, {KEY_ENTER});
    for (int d = 0; d < difficulty; ++d) script.Press(5 + d, {KEY_DOWN});
    script.Press(6 + difficulty, {KEY_ENTER});
    script.Press(20, {KEY_SPACE});
}

// Steps after which the ship, let go by the helicopter, is in the shaft.
constexpr int IN_THE_SHAFT = 530;

// The secret code of the first field, as the pinned world makes it: the
// game is played up to that field's creation.
inline std::string CodeOfTheFirstField(int difficulty)
{
    Script script;
    StartFromTheMenu(script, difficulty);
    script.At(12);
    static std::string code;
    code.clear();
    GameRun::after[4] = [](CInstance*) {
        PinTheWorld();
        g_RunGlobals.automaticDraw = false;
    };
    GameRun::after[13] = [](CInstance* self) {
        if (Slot(self, slot::intro) == 1) return;
        code = std::to_string(int64_t(Slot(self, slot::panel_match)));
        GameRun::End();
    };
    GameRun::Play(script.steps);
    g_RunGlobals.automaticDraw = true;
    return code;
}

// A screenshot taken `delay` steps after `when` first holds for the field
// (drawing on from then), under `name` in the build folder, or handed to
// `look` instead when one is given.
struct Shot {
    std::string name;
    std::function<bool(CInstance* self)> when;
    int delay = 0;
    std::function<void()> look = nullptr;
    int start = -1; // the step it began, once it has
    bool taken = false;
};

// Plays the script with the world pinned, drawing where a shot or code entry
// needs it; `observe` sees every obj_main after its step (with the recorded
// step's number) and stays free for the test.
inline int Play(const Script& script, std::vector<Shot>& shots, std::function<void(CInstance*, int)> observe,
                std::string* log)
{
    static std::vector<Shot>* s_shots;
    static std::function<void(CInstance*, int)> s_observe;
    static ViewMouseMapState s_mapBeforeShot;
    static bool s_shotOnly;
    s_shots = &shots;
    s_observe = std::move(observe);
    s_shotOnly = false;
    // As in a new process, no view has mapped the mouse yet.
    ViewMouseMap_Reset();
    g_RunGlobals.automaticDraw = false;
    GameRun::after[4] = [](CInstance*) {
        PinTheWorld();
        g_RunGlobals.automaticDraw = false;
    };
    // The title menu is drawn after the field: its frames are taken there.
    auto takeShots = [](CInstance*) {
        if (s_shotOnly) ViewMouseMap = s_mapBeforeShot;
        for (Shot& shot : *s_shots)
            if (!shot.taken && shot.start >= 0 && GameRun::StepNumber() >= shot.start + shot.delay) {
                if (shot.look)
                    shot.look();
                else
                    GameRun::SaveScreenshot(shot.name);
                shot.taken = true;
            }
    };
    GameRun::after[12] = takeShots;
    GameRun::after[29] = [takeShots](CInstance* self) {
        if (!Instance_Exists(self, self, object::obj_menu)) takeShots(self);
    };
    GameRun::afterMainStep = [](CInstance* self) {
        const int step = GameRun::StepNumber();
        const bool codeEntry = Slot(self, slot::input) == 1;
        bool shot = false;
        for (Shot& s : *s_shots) {
            if (s.start < 0 && s.when(self)) s.start = step;
            if (s.start >= 0 && !s.taken) shot = true;
        }
        s_shotOnly = shot && !codeEntry;
        if (s_shotOnly) s_mapBeforeShot = ViewMouseMap;
        g_RunGlobals.automaticDraw = codeEntry || shot;
        if (s_observe) s_observe(self, step);
    };
    const int code = GameRun::Play(script.steps, log);
    g_RunGlobals.automaticDraw = true;
    s_observe = nullptr;
    return code;
}

} // namespace WholeGame
