// The timeline table, the "TMLN" chunk reader and the advance of an
// instance's timeline by one step.
#pragma once

#include "Timeline/Timeline_Class.h"

#include <cstdint>

class CInstance;

// Creates the empty table (start of chunk loading); FreeAll releases it (shutdown).
void TimeLine_InitTables();
void TimeLine_FreeAll();
// Registers the TMLN reader and the table reset with the chunk dispatcher.
void TimeLine_RegisterReaders();
// The TMLN reader; false (file marked damaged) when a record does not fit.
bool TimeLine_Load(uint8_t* payload, uint32_t length, uint8_t* block);
bool TimeLine_Prepare();

int32_t TimeLine_Count();
bool TimeLine_Exists(int32_t index);
CTimeLine* TimeLine_Get(int32_t index);
const char* TimeLine_GetName(int32_t index);
int32_t TimeLine_Find(const char* name);
// timeline_add: an empty timeline "__newtimeline<index>"; its index.
int32_t TimeLine_Add();
// timeline_delete: false for an index without a timeline (the caller
// reports it); the other timelines keep their indices.
bool TimeLine_Delete(int32_t index);

// Runs one moment of a timeline for an instance (self and other).
using TimeLineMomentRunner = void (*)(CInstance* self, int32_t timelineIndex, int32_t momentIndex);

// Advances the instance's running timeline by its speed, running the moments
// passed over: forwards those in [position, position + speed), backwards
// those in (position + speed, position], with speed 0 those in [previous,
// position); then wraps when the timeline loops. A moment that moves
// timeline_position keeps its value.
void TimeLine_StepInstance(CInstance* instance, TimeLineMomentRunner run);
