#include "Run/Run_PhysicsSeam.h"

PhysicsSeamHooks g_physicsSeamHooks;
