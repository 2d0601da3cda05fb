/*
 * Defines the hook table empty, so both queries start out false.
 */
#include "Object/Object_CurrentRoom.h"

CurrentRoomHooks g_currentRoomHooks = {};
