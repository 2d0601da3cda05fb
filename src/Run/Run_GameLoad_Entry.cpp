/*
 * Reports success with nothing to apply and ignores queued file names.
 */
#include "Run/Run_GameLoad_Entry.h"

bool GameLoad_ApplyPending()
{
    return true;
}

void GameLoad_QueueFile(const char*) {}
