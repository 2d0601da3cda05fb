// The collector pass over script objects: marks what the global object, the
// instances and (while a room is being played) the data structures reach, and
// frees every other registered object. Runs only while the object runtime is
// on. It learns whether a room is current through the instance walks
// (Code_Variable.h), which the instance module installs.
#pragma once

class KWObjectBase;

void GC_MarkAndSweep();
