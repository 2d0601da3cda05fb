// No game pads are read yet; the window's calls arrive here and find none.
#include "IO/IO_Gamepad.h"

void Gamepad_Init() {}

void Gamepad_CheckXInput() {}

void Gamepad_RescanDirectInput() {}
