// Entry points of the extension packages that starting and ending play call.
// The bodies answer success until the extension module fills them.
#pragma once

// The packages' initialisation functions; false stops the game's start.
bool Extension_RunInitFunctions();
// The packages' finalisation functions; false stops the game's end early.
bool Extension_RunFinalFunctions();

// Prepares the extension packages of a loaded game; false stops the start.
bool Extension_Prepare();
