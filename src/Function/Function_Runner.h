// The runner's built-in routine group ("Game.."): motion, path, grid,
// collision, instance, room, game and geometry routines.
#pragma once

// Registers the group in its fixed order (instance_create only while the
// data file's major version is below 2).
void Runner_RegisterBuiltins();
