// The coupling of speed and direction with the horizontal and vertical
// speeds, as the motion variables of an instance keep it: setting one side
// recomputes the other. Degrees, 0 pointing right and 90 up, y growing down;
// single-precision trigonometry with pi taken as 3.1415927.
#pragma once

class CInstance;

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
