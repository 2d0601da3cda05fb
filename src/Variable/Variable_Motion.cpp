/*
 * Keeps an instance's polar motion (direction, speed) and its components (hspeed, vspeed) in step.
 * A setter stores the value it is given, then has the opposite pair recomputed from the stored
 * fields, so the stored value itself is not snapped. Both recomputations end in MarkChanged.
 */
#include "Variable/Variable_Motion.h"

#include "Run/Run_Instance.h"

#include <cmath>

namespace {

constexpr float kPi = 3.1415927f;

float Radians(float degrees)
{
    return degrees * kPi / 180.0f;
}

} // namespace

float InstanceMotion_Snap(float value)
{
    // Clears trigonometric residue: at direction 90 and speed 4 the cosine term is about -1.7e-7
    // and becomes zero.
    const float nearest = std::nearbyint(value);
    return std::fabs(value - nearest) < 0.0001f ? nearest : value;
}

void InstanceMotion_UpdateComponents(CInstance* instance)
{
    const float r = Radians(instance->direction);
    instance->hspeed = InstanceMotion_Snap(instance->speed * std::cos(r));
    instance->vspeed = InstanceMotion_Snap(-instance->speed * std::sin(r));
    instance->MarkChanged();
}

void InstanceMotion_UpdateSpeed(CInstance* instance)
{
    const float h = instance->hspeed, v = instance->vspeed;
    float direction;
    if (h == 0.0f) {
        // At a standstill direction falls to 0; the former heading is not kept.
        direction = v > 0.0f ? 270.0f : v < 0.0f ? 90.0f : 0.0f;
    } else {
        const float a = std::atan2(v, h) * 180.0f / kPi;
        // atan2 turns clockwise with y down, so the sign flips: h = 1, v = 1 gives a = 45 and
        // direction 315.
        direction = a <= 0.0f ? -a : 360.0f - a;
    }
    instance->direction = std::fmod(InstanceMotion_Snap(direction), 360.0f);
    instance->speed = InstanceMotion_Snap(std::sqrt(h * h + v * v));
    instance->MarkChanged();
}

void InstanceMotion_SetDirection(CInstance* instance, float direction)
{
    // Far-out values wrap by fmod alone; the loops only bring small ones in range.
    if (std::fabs(direction) > 36000.0f) direction = std::fmod(direction, 360.0f);
    while (direction < 0.0f) direction += 360.0f;
    while (direction > 360.0f) direction -= 360.0f;
    // The loop lets exactly 360 through; fmod makes it 0.
    instance->direction = std::fmod(direction, 360.0f);
    InstanceMotion_UpdateComponents(instance);
}

void InstanceMotion_SetSpeed(CInstance* instance, float speed)
{
    if (speed == instance->speed) return;
    instance->speed = speed;
    InstanceMotion_UpdateComponents(instance);
}

void InstanceMotion_SetHSpeed(CInstance* instance, float hspeed)
{
    if (hspeed == instance->hspeed) return;
    instance->hspeed = hspeed;
    InstanceMotion_UpdateSpeed(instance);
}

void InstanceMotion_SetVSpeed(CInstance* instance, float vspeed)
{
    if (vspeed == instance->vspeed) return;
    instance->vspeed = vspeed;
    InstanceMotion_UpdateSpeed(instance);
}
