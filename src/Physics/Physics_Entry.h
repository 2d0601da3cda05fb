// Entry point of the physics layer that the step's motion phase calls. The
// body is empty until the physics module fills it.
#pragma once

#include <cstdint>

// Steps a room's physics world for one frame at `rate` frames per second.
void PhysicsWorldUpdate(void* world, int32_t rate, bool pathsPresent);
