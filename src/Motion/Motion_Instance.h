// Instance motion: the coupling of speed and direction with the horizontal
// and vertical speeds (setting one side recomputes the other), motion
// vectors, friction and gravity, and following a path with its end actions.
// Degrees, 0 pointing right and 90 up, y growing down; single-precision
// trigonometry with pi taken as 3.1415927.
#pragma once

#include <cstdint>

class CInstance;

// What happens when a followed path reaches an end.
enum : int32_t { PATH_END_STOP = 0, PATH_END_RESTART = 1, PATH_END_CONTINUE = 2, PATH_END_REVERSE = 3 };

// Direction wrapped into [0, 360), then hspeed and vspeed recomputed.
void InstanceMotion_SetDirection(CInstance* instance, float direction);
// When the speed changes: hspeed and vspeed recomputed.
void InstanceMotion_SetSpeed(CInstance* instance, float speed);
// When the component changes: direction and speed recomputed.
void InstanceMotion_SetHSpeed(CInstance* instance, float hspeed);
void InstanceMotion_SetVSpeed(CInstance* instance, float vspeed);
// hspeed and vspeed from speed and direction (both snapped).
void InstanceMotion_UpdateComponents(CInstance* instance);
// Direction and speed from hspeed and vspeed (both snapped).
void InstanceMotion_UpdateSpeed(CInstance* instance);
// A value within 0.0001 of an integer becomes that integer (ties to even).
float InstanceMotion_Snap(float value);
// motion_add and gravity: the vector added to hspeed and vspeed.
void InstanceMotion_AddMotion(CInstance* instance, float direction, float amount);
// Once a step for every active instance, before its path step.
void InstanceMotion_ApplyFrictionGravity(CInstance* instance);
// Starts (or, with a negative path, stops) following a path; `relative`
// starts it where the instance is, otherwise the instance moves to its start.
void InstanceMotion_StartPath(CInstance* instance, int32_t path, float speed, float scale, float orientation,
                              bool relative, int32_t endAction);
// One step along the path; true when an end was reached at a path speed
// other than 0 (the step then raises the end-of-path event).
bool InstanceMotion_PathStep(CInstance* instance);
// Installs the friction, gravity and path steps that the step and the
// collision pass call (start-up).
void Motion_InstallHooks();
