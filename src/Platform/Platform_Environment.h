// The process environment as the engine reads it.
#pragma once

// The value of the named variable as a new memory-manager block owned by the
// caller, or null when it is not set.
char* Environment_GetVariable(const char* name);
