/*
 * Gives the asynchronous phase a call that returns at once.
 */
#include "IO/IO_Async_Entry.h"

void AsyncRequests_Process() {}
