// Registration of the drawing modules with the runner: the sprite and
// background chunk readers and table resets, the instances' skeleton
// services, the cameras' room and mouse mapping hooks, the room drawing's
// hooks, and the drawing's services to the built-ins and the virtual buttons.
#pragma once

void Drawing_RegisterModule();
// The screen saves, display_aa, the window caption, and the virtual buttons'
// GUI size, window-to-GUI mapping and screen-space triangles.
void Drawing_InstallServices();
