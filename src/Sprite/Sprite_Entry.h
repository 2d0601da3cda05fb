// Entry point of the sprite table that the step's animation calls. The body
// answers "no such sprite" until the sprite module fills it.
#pragma once

#include <cstdint>

// The sprite's playback speed (frames per second of game time); false when
// the index names no sprite.
bool Sprite_GetPlaybackSpeed(int32_t sprite, float* speed);
