// The process environment as the engine reads it, and the end of the process.
#pragma once


// The value of the named variable as a new memory-manager block owned by the
// caller, or null when it is not set.
char* Environment_GetVariable(const char* name);

// The machine's identity as a new memory-manager text owned by the caller;
// "NOT SUPPORTED" when the system does not give one.
char* Machine_GetId();

// Ends the process with an exit code from the middle of a pass: the temporary
// folder is removed and the logs flushed, but no destructor of the
// program-wide tables runs while the game's state and other threads still
// refer to them. The checked build runs its leak scan first: a run that
// leaked ends with kHostLeakExitCode instead.
[[noreturn]] void Platform_ExitProcess(int code);
