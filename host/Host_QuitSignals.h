// SIGTERM and SIGINT end the runner. The next message pump closes the main
// window, so the game ends through its normal shutdown; when the frame loop
// has not ended within half a second of the signal (a script that never
// returns, a load that blocks), when the shutdown takes more than five
// seconds, or when a second signal arrives, the process ends at once, killed
// by the signal as it would have been without a handler.
#pragma once

// Installs the handlers and their watcher thread, once per process. SDL is
// told to leave both signals alone.
void Host_InstallQuitSignals();

// Called by the message pump: true once for a signal that has arrived, which
// the caller then turns into a close of the main window.
bool Host_TakeQuitSignal();

// The frame loop has ended; after a signal, the normal shutdown begins.
void Host_QuitSignalsShutdownBegins();
