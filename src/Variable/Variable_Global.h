// The runner's global built-in variables and the registration of every
// built-in variable: the instance variables first, then the globals in their
// fixed order, then the platform variables. A variable's id is its place in
// the registry, so the order is part of the game's interface.
#pragma once

#include <cstdint>

// Clears the registry and registers all built-in variables (once per pass,
// before the data file is read).
void BuiltinVariables_Init();
// The globals alone, followed by the platform variables.
void BuiltinVariables_RegisterGlobals();

// The id of the n-th instance (from 0) of the room's active list, counting
// every instance in it; noone (-4) outside the list.
int32_t Variable_InstanceIdAt(int32_t n);

