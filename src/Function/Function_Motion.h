// Built-in routines of the motion steps, paths and motion planning: moving an
// instance directly, motion vectors, starting and ending paths, linear and
// potential-field planning steps, and the motion-planning grid. Until motion
// planning is built they move nothing, plan no path (0) and make no grid (-1).
#pragma once

#include "Code/Code_Function.h"

inline void F_MoveRandom(RValue&, CInstance*, CInstance*, int, RValue*) {}
inline void F_MoveSnap(RValue&, CInstance*, CInstance*, int, RValue*) {}
inline void F_MoveTowardsPoint(RValue&, CInstance*, CInstance*, int, RValue*) {}
inline void F_MoveContact(RValue&, CInstance*, CInstance*, int, RValue*) {}
inline void F_MoveContactSolid(RValue&, CInstance*, CInstance*, int, RValue*) {}
inline void F_MoveContactAll(RValue&, CInstance*, CInstance*, int, RValue*) {}
inline void F_MoveOutsideSolid(RValue&, CInstance*, CInstance*, int, RValue*) {}
inline void F_MoveOutsideAll(RValue&, CInstance*, CInstance*, int, RValue*) {}
// move_bounce and move_bounce_solid.
inline void F_MoveBounceSolid(RValue&, CInstance*, CInstance*, int, RValue*) {}
inline void F_MoveBounceAll(RValue&, CInstance*, CInstance*, int, RValue*) {}
inline void F_MoveWrap(RValue&, CInstance*, CInstance*, int, RValue*) {}
inline void F_MotionSet(RValue&, CInstance*, CInstance*, int, RValue*) {}
inline void F_MotionAdd(RValue&, CInstance*, CInstance*, int, RValue*) {}
inline void F_PathStart(RValue&, CInstance*, CInstance*, int, RValue*) {}
inline void F_PathEnd(RValue&, CInstance*, CInstance*, int, RValue*) {}
inline void F_MpLinearStep(RValue& r, CInstance*, CInstance*, int, RValue*) { ValueMakeReal(r, 0.0); }
inline void F_MpLinearPath(RValue& r, CInstance*, CInstance*, int, RValue*) { ValueMakeReal(r, 0.0); }
inline void F_MpLinearStepObject(RValue& r, CInstance*, CInstance*, int, RValue*) { ValueMakeReal(r, 0.0); }
inline void F_MpLinearPathObject(RValue& r, CInstance*, CInstance*, int, RValue*) { ValueMakeReal(r, 0.0); }
inline void F_MpPotentialSettings(RValue&, CInstance*, CInstance*, int, RValue*) {}
inline void F_MpPotentialStep(RValue& r, CInstance*, CInstance*, int, RValue*) { ValueMakeReal(r, 0.0); }
inline void F_MpPotentialPath(RValue& r, CInstance*, CInstance*, int, RValue*) { ValueMakeReal(r, 0.0); }
inline void F_MpPotentialStepObject(RValue& r, CInstance*, CInstance*, int, RValue*) { ValueMakeReal(r, 0.0); }
inline void F_MpPotentialPathObject(RValue& r, CInstance*, CInstance*, int, RValue*) { ValueMakeReal(r, 0.0); }
inline void F_MpGridCreate(RValue& r, CInstance*, CInstance*, int, RValue*) { ValueMakeReal(r, -1.0); }
inline void F_MpGridDestroy(RValue&, CInstance*, CInstance*, int, RValue*) {}
inline void F_MpGridClearAll(RValue&, CInstance*, CInstance*, int, RValue*) {}
inline void F_MpGridClearCell(RValue&, CInstance*, CInstance*, int, RValue*) {}
inline void F_MpGridClearRectangle(RValue&, CInstance*, CInstance*, int, RValue*) {}
inline void F_MpGridAddCell(RValue&, CInstance*, CInstance*, int, RValue*) {}
inline void F_MpGridGetCell(RValue& r, CInstance*, CInstance*, int, RValue*) { ValueMakeReal(r, -1.0); }
inline void F_MpGridAddRectangle(RValue&, CInstance*, CInstance*, int, RValue*) {}
inline void F_MpGridAddInstances(RValue&, CInstance*, CInstance*, int, RValue*) {}
inline void F_MpGridPath(RValue& r, CInstance*, CInstance*, int, RValue*) { ValueMakeReal(r, 0.0); }
inline void F_MpGridDraw(RValue&, CInstance*, CInstance*, int, RValue*) {}
// (grid, ds_grid): copies the grid's cells into the ds_grid.
inline void F_MpGridToDsGrid(RValue&, CInstance*, CInstance*, int, RValue*) {}
