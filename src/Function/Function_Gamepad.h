// The game-pad built-ins ("Gamepad.." group).
#pragma once

// Registers the 18 game-pad routines (19 names) and then starts the
// controller interface.
void Gamepad_RegisterBuiltins();
