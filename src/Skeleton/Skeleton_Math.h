// Angle helpers of the skeleton runtime (angles in degrees, counter-clockwise).
#pragma once

#include <cmath>

constexpr float kSkeletonDegRad = 3.14159265358979f / 180.0f;
constexpr float kSkeletonRadDeg = 180.0f / 3.14159265358979f;

// An angle difference brought into [-180, 180).
inline float Skeleton_WrapDegrees(float degrees)
{
    return degrees - 360.0f * std::floor((degrees + 180.0f) / 360.0f);
}
