// Entry points of instance motion that the step's motion phase calls. The
// bodies leave the motion alone until instance motion and paths are built.
#pragma once

class CInstance;

// Friction and gravity applied to the instance's speed.
void Instance_ApplyFrictionGravity(CInstance* instance);
// One step along the instance's path; true when the path ended in it.
bool Instance_PathStep(CInstance* instance);
