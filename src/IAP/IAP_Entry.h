// Entry points of the platform services that the step calls: the in-app
// purchase poll, the platform's per-step work and notifications, and the
// queued script callbacks. The bodies are empty until their modules fill them.
#pragma once

// The in-app purchase poll, first work of the asynchronous phase.
inline void IAP_ProcessEvents() {}
// The platform services' work of a step (with the input update).
inline void PlatformServices_Step() {}
// The platform's notification routine of the asynchronous phase.
inline void PlatformServices_ProcessNotifications() {}
// Runs the queued script callbacks.
inline void ScriptCallbacks_Process() {}
