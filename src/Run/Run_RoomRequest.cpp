#include "Run/Run_RoomRequest.h"

int32_t RoomRequestCode = ROOM_REQUEST_NONE;
