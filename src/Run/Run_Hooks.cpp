/*
 * Holds the one instance of each hook table that the modules share.
 */
#include "Run/Run_Hooks.h"

#include "Run/Run_PhysicsSeam.h"

RoomDrawHooks g_roomDrawHooks;
FrameDebugHooks g_frameDebugHooks;
PhysicsSeamHooks g_physicsSeamHooks;
