// Play-mode runs of deep-drill-squad for the play-field tests: the title's
// field restarts the room on its first step, so the recorded input's step
// p + 1 is step p of the first game. Settings are given to obj_constant as
// it is made, and the observer sees every play-mode obj_main after its step,
// with the game's number (from 1) and the step's number within that game
// (from 1).
#pragma once

#include "GameRun.h"
#include "Game_MainStep.h"
#include "Support/Support_DsList.h"
#include "Support/Support_DsPool.h"

#include <functional>
#include <string>
#include <vector>

namespace PlayFieldRun {

using namespace Game;

struct Settings {
    double difficulty = 0, first = 1, volume = 1, cheat = 0, back = 1;
    // The helicopter starts over the middle: the ship is let go in the
    // first step instead of the 409th.
    bool skipApproach = false;
    // The generated boulders and explosive rocks are kept; without them
    // nothing falls, blows up or shakes the view unless the test places it.
    bool rocks = false;
};

using StepObserver = std::function<void(CInstance* self, int game, int step)>;

inline double Slot(CInstance* self, int32_t s) { return ValueToReal(*self->SlotAt(s)); }

// The steering keys.
namespace keys {
constexpr int KEY_SHIFT = 16, KEY_A = 65, KEY_D = 68, KEY_W = 87, KEY_S = 83;
} // namespace keys

// The step on which a ship let go on step `release` passes y 800 and dives:
// gravity adds 0.1 a step to its speed from 0, from y 256.
inline int DiveAfterRelease(int release)
{
    double y = 256, v = 0;
    for (int step = release;; ++step) {
        v += 0.1;
        if (y > 800) return step;
        y += v;
    }
}

// How many times obj_constant was made in the last run: once per game start.
inline int gameStarts = 0;

// The play step of the first game that recorded step `recorded` drives.
constexpr int RECORDED_OFFSET = 1;

// Recorded input for `count` play steps of the first game (after the title's
// step), all empty.
inline std::vector<GameRun::InputStep> Input(int count)
{
    return std::vector<GameRun::InputStep>(static_cast<size_t>(count + RECORDED_OFFSET));
}

// Keys held over play steps [from, to] of the first game.
inline void Hold(std::vector<GameRun::InputStep>& input, int from, int to, std::vector<int> keys)
{
    for (int p = from; p <= to; ++p) {
        auto& step = input.at(static_cast<size_t>(p + RECORDED_OFFSET - 1));
        step.keys.insert(step.keys.end(), keys.begin(), keys.end());
    }
}

// Plays the input; the observers of GameRun::after stay free for the test.
inline int Play(const std::vector<GameRun::InputStep>& input, const Settings& settings, StepObserver observe,
                std::string* log = nullptr)
{
    static Settings s_settings;
    static StepObserver s_observe;
    static int s_game, s_step;
    s_settings = settings;
    s_observe = std::move(observe);
    s_game = 0;
    s_step = 0;
    gameStarts = 0;
    GameRun::after[4] = [](CInstance*) {
        ++gameStarts;
        SetSetting(slot::difficulty, s_settings.difficulty);
        SetSetting(slot::first, s_settings.first);
        SetSetting(slot::volume, s_settings.volume);
        SetSetting(slot::cheat, s_settings.cheat);
        SetSetting(slot::back, s_settings.back);
    };
    GameRun::after[13] = [](CInstance* self) {
        if (Slot(self, slot::intro) == 1) return;
        ++s_game;
        s_step = 0;
        if (s_settings.skipApproach) SetSelf(self, slot::intro_x, BuiltinReal(self, var::room_width) / 2);
        if (!s_settings.rocks)
            for (int32_t list : {slot::bigrock_x, slot::bigrock_y, slot::bigrock_fall, slot::bigrock_speed,
                                 slot::exprock_x, slot::exprock_y, slot::exprock_hp, slot::exprock_fall,
                                 slot::exprock_speed})
                g_DsListPool.Get(int32_t(Slot(self, list)))->Clear();
    };
    GameRun::afterMainStep = [](CInstance* self) {
        if (Slot(self, slot::intro) == 1) {
            SetBuiltin(self, var::room, room::room_main);
            return;
        }
        ++s_step;
        if (s_observe) s_observe(self, s_game, s_step);
    };
    const int code = GameRun::Play(input, log);
    s_observe = nullptr;
    return code;
}

} // namespace PlayFieldRun
