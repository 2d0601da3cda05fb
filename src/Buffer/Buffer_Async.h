// Buffers saved and loaded in the background: each call (or each group of
// calls between a group's begin and end) becomes one asynchronous request,
// whose files are all written or read at the step's next asynchronous phase;
// its completion raises the asynchronous event 72 with the map "id",
// "status" (1 when every file succeeded) and "error".
#pragma once

#include "Code/RValue.h"

#include <cstdint>

// A copy of the region is taken at the call; the request id, or -1 inside an
// open group (or for a bad buffer index, which is reported).
int32_t BufferAsync_Save(int32_t buffer, const char* name, int32_t offset, int32_t size);
// The buffer is named by its index, looked up again when the file arrives (a
// buffer deleted meanwhile makes the file fail). The request id, or -1.
int32_t BufferAsync_Load(int32_t buffer, const char* name, int32_t offset, int32_t size);
// Opens a group: later saves and loads only collect their files. The name
// is the group's folder in the save area.
void BufferAsync_GroupBegin(const char* name);
// Closes the group and starts its request; its id or -1.
int32_t BufferAsync_GroupEnd();
// buffer_async_group_option: 1 for the options that answer 1, else 0.
int32_t BufferAsync_GroupOption(const char* option, RValue* value);
// Writes the files of every save request still pending, so a game that ends
// right after a save keeps it.
void BufferAsync_FinishPendingSaves();
// End of a run: the open group and its collected files are dropped.
void BufferAsync_Reset();
