// Registration of the drawing modules with the runner: the sprite and
// background chunk readers and table resets, the cameras' room and mouse
// mapping hooks, and the room drawing's hooks.
#pragma once

void Drawing_RegisterModule();
