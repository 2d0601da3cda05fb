/*
 * Gives the step's network poll an empty body: calling does nothing.
 */
#include "Networking/Networking_Entry.h"

void Network_Poll() {}
