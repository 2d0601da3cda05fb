// Entry point of the networking module that the step calls. The body is
// empty until the networking module fills it.
#pragma once

// Services every open socket, once per step after the begin-step events.
inline void Network_Poll() {}
