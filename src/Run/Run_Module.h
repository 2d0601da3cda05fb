// Registration of the object, room and timeline modules with the runner: their
// chunk readers and table resets, and the instance lookups that variable
// access and error reports use.
#pragma once

void Instances_RegisterModule();
// Only the lookups (tests that build tables by hand).
void Instances_InstallLookups();
