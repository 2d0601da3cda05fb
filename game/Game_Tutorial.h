// The banner of the first run's tutorial, as its alarms show and hide it: a
// shown banner sets the band's target width and its two lines, a hidden one
// only the width; then the next alarm of the chain is set.
#pragma once

#include "Game_Code.h"

namespace Game {

constexpr double BANNER_SHOWN = 640, BANNER_HIDDEN = 0;
constexpr double BANNER_SHOW_STEPS = 240, BANNER_GAP_STEPS = 60;

inline void ShowBanner(CInstance* self, const char* line1, const char* line2, int32_t nextAlarm)
{
    SetSelf(self, slot::info_x_target, BANNER_SHOWN);
    ValueSetString(Self(self, slot::info_1), line1);
    ValueSetString(Self(self, slot::info_2), line2);
    SetBuiltin(self, var::alarm, BANNER_SHOW_STEPS, nextAlarm);
}

inline void HideBanner(CInstance* self, int32_t nextAlarm)
{
    SetSelf(self, slot::info_x_target, BANNER_HIDDEN);
    SetBuiltin(self, var::alarm, BANNER_GAP_STEPS, nextAlarm);
}

} // namespace Game
