// Registration of the object, room and timeline modules with the runner: their
// chunk readers and table resets, the instance lookups that variable access
// and error reports use, and the window's joystick refresh.
#pragma once

void Instances_RegisterModule();
// Only the lookups (tests that build tables by hand).
void Instances_InstallLookups();
