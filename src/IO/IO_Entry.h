// The input module's entry points that the step, the frame and the room
// changes call: the per-step update, the game-side key and mouse tables, the
// clearing, the virtual buttons, the game-pad announcement and the system
// joysticks.
#pragma once

#include "IO/IO_GamepadHooks.h"
#include "IO/IO_Joystick.h"
#include "IO/IO_Keyboard.h"
#include "IO/IO_Main.h"
#include "IO/IO_Mouse.h"
#include "IO/IO_VirtualButtons.h"
