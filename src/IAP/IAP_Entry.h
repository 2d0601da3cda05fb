// Entry point of the in-app purchase module that the step calls. The body is
// empty until the module fills it.
#pragma once

// The in-app purchase poll, first work of the asynchronous phase.
inline void IAP_ProcessEvents() {}
