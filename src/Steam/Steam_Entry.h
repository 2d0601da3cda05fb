// Entry point of the Steam module that the step calls. The body is empty
// until the Steam module fills it.
#pragma once

// The Steam work of a step, right after the network poll.
inline void Steam_Process() {}
