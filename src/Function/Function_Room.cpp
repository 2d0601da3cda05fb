/*
 * Gives scripts the room, game, save and sleep calls, and writes the screen to a PNG file. Most
 * routines are thin: they unpack argument 0, if they take one, and pass it on, leaving the result
 * as the caller set it. The room lookups and the transition routines are the ones that write a
 * result, with -1 for a room that does not exist.
 */
#include "Function/Function_Room.h"

#include "Platform/Console.h"
#include "Base/Error.h"
#include "Base/Error_Context.h"
#include "Function/Function_Graphics.h"
#include "Option/Option_RunnerState.h"
#include "Platform/MemoryManager.h"
#include "Platform/Platform_Timing.h"
#include "Room/Room_Main.h"
#include "Run/Run_GameSave.h"
#include "Run/Run_Room.h"
#include "Run/Run_RoomRequest.h"
#include "Code/Code_BuiltinServices.h"

#include <cstdio>
#include <cstdlib>

void Command_ScreenSave(const char* fileName)
{
    if (fileName == nullptr || fileName[0] == '\0') {
        Error_ReportRuntime("Trying to save screen to empty image file name.", false);
        return;
    }
    // Both services are hooks that may be unset. They are tested together, so no pixels are read
    // when there is no way to write them.
    if (!g_builtinServices.readScreenPixels || !g_builtinServices.writePng) return;
    int32_t width = 0, height = 0;
    // The buffer belongs to this function from here on. The pixels are swapped in place, so it can
    // be freed only after writePng has returned.
    uint32_t* pixels = g_builtinServices.readScreenPixels(&width, &height);
    if (pixels == nullptr) return;
    // The target holds blue first; the file wants red first.
    Pixels_SwapRedBlue(pixels, width, height);
    g_builtinServices.writePng(fileName, pixels, width, height);
    MemoryManager::Free(pixels);
}

// ---------------------------------------------------------------------------
// Built-in routines.

void F_RoomGoto(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    Command_GotoRoom(GetArgInt32(args, 0));
}

void F_RoomGotoPrevious(RValue&, CInstance*, CInstance*, int, RValue*)
{
    Command_GotoPreviousRoom();
}

void F_RoomGotoNext(RValue&, CInstance*, CInstance*, int, RValue*)
{
    Command_GotoNextRoom();
}

void F_RoomPrevious(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t room = GetArgInt32(args, 0);
    // The existence test comes first, so Room_Previous is asked only about rooms that exist.
    ValueMakeReal(result, Room_Exists(room) ? Room_Previous(room) : -1);
}

void F_RoomNext(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t room = GetArgInt32(args, 0);
    ValueMakeReal(result, Room_Exists(room) ? Room_Next(room) : -1);
}

void F_RoomRestart(RValue&, CInstance*, CInstance*, int, RValue*)
{
    Command_RestartRoom();
}

void F_GameEnd(RValue&, CInstance*, CInstance*, int, RValue*)
{
    Command_EndGame();
}

void F_GameRestart(RValue&, CInstance*, CInstance*, int, RValue*)
{
    Command_RestartGame();
}

void F_GameLoad(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GameLoad_QueueFile(GetArgString(args, 0));
}

void F_GameSave(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GameSave_ToFile(GetArgString(args, 0));
}

void F_GameSaveBuffer(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GameSave_ToBuffer(GetArgInt32(args, 0));
}

void F_GameLoadBuffer(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GameLoad_QueueBuffer(GetArgInt32(args, 0));
}

// Reads none of its arguments and defines nothing.
void F_TransitionDefine(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    ValueMakeReal(result, -1.0);
}

void F_TransitionExists(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    ValueMakeReal(result, -1.0);
}

// Milliseconds; the product is taken in 64 bits so long waits do not wrap
// (the sleep itself stops at three seconds).
void F_Sleep(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // A wait of 3,000,000 becomes 3,000,000,000 below, past the 32-bit limit of 2,147,483,647.
    // Zero and negative waits return at once.
    const int64_t milliseconds = GetArgInt32(args, 0);
    if (milliseconds > 0) Timing_Sleep(milliseconds * 1000);
}
