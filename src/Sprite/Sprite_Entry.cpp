/*
 * Answers each playback speed query with false, leaving the output unwritten.
 */
#include "Sprite/Sprite_Entry.h"

bool Sprite_GetPlaybackSpeed(int32_t, float*)
{
    return false;
}
