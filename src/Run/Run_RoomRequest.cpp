#include "Run/Run_RoomRequest.h"

#include "Base/Error_Context.h"

int32_t RoomRequestCode = ROOM_REQUEST_NONE;

void RoomRequest_InstallErrorHooks()
{
    g_errorHooks.requestAbort = [] { RoomRequestCode = ROOM_REQUEST_ABORT; };
    g_errorHooks.requestEndGame = [] { RoomRequestCode = ROOM_REQUEST_END_GAME; };
}
