// SIGTERM and SIGINT end the runner. The next message pump closes the main
// window, so the game ends through its normal shutdown; when the frame loop
// has not ended within two seconds of the signal (a script that never
// returns), when the shutdown (with a load under way when the signal came,
// the load and the shutdown) takes more than five seconds, or when a second
// signal arrives, the process ends at once, killed by the signal as it would
// have been without a handler. A signal that
// arrives during a game switch (the end of one game, the load of the next)
// lets the shutdown under way finish and starts no further game.
#pragma once

// Installs the handlers and their watcher thread, once per process. SDL is
// told to leave both signals alone.
void Host_InstallQuitSignals();

// Called by the message pump: true once for a signal that has arrived, which
// the caller then turns into a close of the main window.
bool Host_TakeQuitSignal();

// True once a signal has arrived, whether or not a pump has taken it: the
// runner then starts no further game (no game change, no start of a game
// that has just loaded) and ends through the shutdown.
bool Host_QuitSignalArrived();

// The game starts running (its first room's scripts, then the frame loop) or
// its frame loop has ended. Outside that time (a load, a shutdown, a game
// switch) the runner looks for a signal itself, so only the five-second
// bound applies there.
void Host_QuitSignalsGameRuns(bool running);

// The frame loop has ended, or a game switch was given up for a signal;
// after a signal, the normal shutdown begins.
void Host_QuitSignalsShutdownBegins();
