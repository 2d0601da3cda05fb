/*
 * Answers that no index names a path and draws nothing.
 */
#include "Path/Path_Entry.h"

bool Path_Exists(int32_t)
{
    return false;
}

void Path_Draw(int32_t, float, float, bool) {}
