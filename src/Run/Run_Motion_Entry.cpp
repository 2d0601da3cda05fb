/*
 * Placeholder motion: speeds stay unchanged and paths report no end.
 */
#include "Run/Run_Motion_Entry.h"

void Instance_ApplyFrictionGravity(CInstance*) {}

bool Instance_PathStep(CInstance*)
{
    return false;
}
