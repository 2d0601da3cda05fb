// The game-pad layer's entry points that the main window calls: start-up with
// the window, and the rescans after a device arrived or left.
#pragma once

void Gamepad_Init();
void Gamepad_CheckXInput();
void Gamepad_RescanDirectInput();
