// The collector pass over script objects: marks what the global object, the
// instances and (while a room is being played) the data structures reach, and
// frees every other registered object. Runs only while the object runtime is
// on. It learns whether a room is current through the instance walks
// (Code_Variable.h), which the instance module installs.
#pragma once

#include "Code/RValue.h"

class KWObjectBase;

// The data structures live above the values; their module installs the walk
// over every value they hold, which the collector marks as roots.
using ValueVisitor = void (*)(const RValue& value, void* context);
struct CollectorHooks {
    void (*forEachDataStructureValue)(ValueVisitor visit, void* context);
};
extern CollectorHooks g_collectorHooks;

void GC_MarkAndSweep();
// The pass after a run of the object runtime, once its global object and
// instances are gone: frees every object the data structures (which live on
// into the next run) do not hold.
void GC_SweepAfterRun();
