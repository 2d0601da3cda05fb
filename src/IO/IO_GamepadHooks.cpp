// No game pads are polled yet.
#include "IO/IO_GamepadHooks.h"

void Gamepad_Update() {}

void Gamepad_AnnounceConnected() {}
