// The "3D.." group of built-ins: 3-D mode and switches, the legacy 3-D
// primitives and solids, projections and the world transform, lights and
// models (the d3d_ names, outside the layer runtime), the matrix and frustum
// routines (always), and the script matrix stack, the GPU-state routines and
// the draw_ light routines (in the layer runtime).
#pragma once

#include <cstdint>

// Registers the names the data file's version calls for (the layer runtime
// also starts the script matrix stack at the identity).
void ThreeD_RegisterBuiltins();

// The light settings the light built-ins keep, back to their start values.
void ThreeD_ResetLights();
