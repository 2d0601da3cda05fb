// Entry points of instance motion that the step's motion phase calls. The
// bodies leave the motion alone until instance motion and paths are built.
#pragma once

class CInstance;

// Friction and gravity applied to the instance's speed.
inline void Instance_ApplyFrictionGravity(CInstance*) {}
// One step along the instance's path; true when the path ended in it.
inline bool Instance_PathStep(CInstance*) { return false; }
