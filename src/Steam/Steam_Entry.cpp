/*
 * Holds one function with an empty body; calling it changes nothing.
 */
#include "Steam/Steam_Entry.h"

void Steam_Process() {}
