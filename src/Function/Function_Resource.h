// The resource built-ins ("Resource.." group): queries and edits of sprites,
// backgrounds, sounds and fonts, then of scripts, paths, timelines, objects,
// rooms and assets by name.
#pragma once

#include <cstdint>

// Registers the group's names in their fixed order; the data file's format
// version picks between a routine's newer and older argument count, and its
// major version adds or leaves out a few rows.
void Resource_RegisterBuiltins();

// Every instance of the current room (active or deactivated) showing the
// sprite gets its bounding box recomputed and its collision-index entry
// updated.
void Sprite_RefreshInstances(int32_t sprite);
