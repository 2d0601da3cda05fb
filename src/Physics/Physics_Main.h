// The physics module's place in the runner: the hooks through which rooms
// make, copy and free their worlds and instances make and lose their bodies,
// the seam through which the step and the instance variables reach worlds and
// bodies, and the release of the fixture and joint tables at shutdown.
#pragma once

// Fills the room and instance hook tables and the physics seam (start-up).
void Physics_RegisterModule();
// Frees every fixture and joint wrapper (shutdown).
void Physics_Shutdown();
