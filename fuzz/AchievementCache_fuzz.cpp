// libFuzzer target for the achievement cache file (see PlatformServices_FuzzRead.h).
#include "PlatformServices_FuzzRead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzPlatform::AchievementCache(data, size);
    return 0;
}
