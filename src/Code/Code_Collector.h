// The collector pass over script objects: marks what the global object, the
// current room's instances and the data structures reach, and frees every
// other registered object. Runs only while the object runtime is on.
#pragma once

class KWObjectBase;

void GC_MarkAndSweep();

// The two instances the drawing module keeps for room-layer scripts and camera
// scripts; it installs these, and a null entry (or answer) adds no root.
struct CollectorRootHooks {
    KWObjectBase* (*layerDummyInstance)();
    KWObjectBase* (*cameraScriptInstance)();
};
extern CollectorRootHooks g_collectorRootHooks;
