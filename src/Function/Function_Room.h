// Room and game commands: room requests (go to a room, the previous or next
// room of the room order, restart the room), ending and restarting the game,
// game saves and loads, the legacy transitions, sleep, and the screen
// save. Requests wait for the end of the frame.
#pragma once

#include "Code/Code_Function.h"

#include <cstdint>

// Request = room, transition kind 0; a room that does not exist is a fatal
// "Unexisting room number: <n>" and the request becomes -400.
void Command_GotoRoom(int32_t room);
// Fatal "Moving to previous room before the first room." at the first room.
void Command_GotoPreviousRoom();
// Fatal "Moving to next room after the last room." at the last room.
void Command_GotoNextRoom();
void Command_RestartRoom();
void Command_EndGame();
void Command_RestartGame();

// The screen as a PNG file; an empty name is the runtime error "Trying to
// save screen to empty image file name.".
void Command_ScreenSave(const char* fileName);

// Built-in routines of the room and game commands.
void F_RoomGoto(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RoomGotoPrevious(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RoomGotoNext(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RoomPrevious(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RoomNext(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RoomRestart(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GameEnd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GameRestart(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GameLoad(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GameSave(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GameSaveBuffer(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GameLoadBuffer(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TransitionDefine(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TransitionExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Sleep(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
