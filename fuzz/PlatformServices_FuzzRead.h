// One fuzz input as the achievement cache file of the save area, loaded
// into the achievement queue at start and written back. Shared by the
// libFuzzer target and the test that runs it over mutated seeds.
#pragma once

#include "FuzzSupport.h"
#include "PlatformServices/PlatformServices_Achievements.h"

#include <cstdint>

namespace FuzzPlatform {

inline void AchievementCache(const uint8_t* data, size_t size)
{
    FuzzSupport::Quiet quiet;
    FuzzSupport::WriteFile(ACHIEVEMENT_CACHE_NAME, data, size);
    AchievementCache_Reset();
    AchievementCache_Load();
    AchievementCache_Save();
    AchievementCache_Reset();
}

} // namespace FuzzPlatform
