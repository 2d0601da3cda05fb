// The camera and view built-ins: cameras by id (create, destroy, apply, their
// view values, matrices, scripts and target) and the ports, visibility,
// surface and camera of the current room's views.
#pragma once

// Registers the 47 names in their fixed order (the pre-initialisation).
void Camera_RegisterBuiltins();
