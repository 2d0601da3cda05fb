// Entry points of the collision pass and the instance collision tests that
// the step calls. The bodies are empty (nothing collides) until collisions
// are built.
#pragma once

class CInstance;

// The step's collision phase: fires the collision events of overlapping pairs.
inline void Collision_Pass() {}
// True when the instance's mask holds the point (precise: per pixel).
inline bool Instance_CollisionPoint(CInstance*, float, float, bool) { return false; }
