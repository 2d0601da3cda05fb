// Registration of the drawing modules with the runner: the sprite and
// background chunk readers and table resets, and the cameras' room and mouse
// mapping hooks.
#pragma once

void Drawing_RegisterModule();
