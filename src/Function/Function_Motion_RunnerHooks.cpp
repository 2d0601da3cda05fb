// The motion, path and motion-planning built-ins before motion planning is in
// place: they move nothing, plan no path (0) and make no grid (-1). The motion
// module replaces this file with the real routines.
#include "Function/Function_Motion.h"

// These bodies have the same names and signatures as those in Function_Motion.cpp, so a program
// can link only one of the two files; both together would define each routine twice.
void F_MoveRandom(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_MoveSnap(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_MoveTowardsPoint(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_MoveContact(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_MoveContactSolid(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_MoveContactAll(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_MoveOutsideSolid(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_MoveOutsideAll(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_MoveBounceSolid(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_MoveBounceAll(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_MoveWrap(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_MotionSet(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_MotionAdd(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_PathStart(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_PathEnd(RValue&, CInstance*, CInstance*, int, RValue*) {}
// 0 is also what the real step answers for false, so a script sees an ordinary negative answer.
// Here it is written even when there is no calling instance.
void F_MpLinearStep(RValue& r, CInstance*, CInstance*, int, RValue*) { ValueMakeReal(r, 0.0); }
// The path index is not looked at, so a bad one raises no error here.
void F_MpLinearPath(RValue& r, CInstance*, CInstance*, int, RValue*) { ValueMakeReal(r, 0.0); }
void F_MpLinearStepObject(RValue& r, CInstance*, CInstance*, int, RValue*) { ValueMakeReal(r, 0.0); }
void F_MpLinearPathObject(RValue& r, CInstance*, CInstance*, int, RValue*) { ValueMakeReal(r, 0.0); }
// Dropping the settings changes no answer, because the potential steps and paths below give 0
// whatever was set.
void F_MpPotentialSettings(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_MpPotentialStep(RValue& r, CInstance*, CInstance*, int, RValue*) { ValueMakeReal(r, 0.0); }
void F_MpPotentialPath(RValue& r, CInstance*, CInstance*, int, RValue*) { ValueMakeReal(r, 0.0); }
void F_MpPotentialStepObject(RValue& r, CInstance*, CInstance*, int, RValue*) { ValueMakeReal(r, 0.0); }
void F_MpPotentialPathObject(RValue& r, CInstance*, CInstance*, int, RValue*) { ValueMakeReal(r, 0.0); }
// The grid routines below do not read their index, so a script can pass this -1 on to them without
// effect.
void F_MpGridCreate(RValue& r, CInstance*, CInstance*, int, RValue*) { ValueMakeReal(r, -1.0); }
void F_MpGridDestroy(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_MpGridClearAll(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_MpGridClearCell(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_MpGridClearRectangle(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_MpGridAddCell(RValue&, CInstance*, CInstance*, int, RValue*) {}
// Matches the real routine's answer for an index that names no grid.
void F_MpGridGetCell(RValue& r, CInstance*, CInstance*, int, RValue*) { ValueMakeReal(r, -1.0); }
void F_MpGridAddRectangle(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_MpGridAddInstances(RValue&, CInstance*, CInstance*, int, RValue*) {}
// The real routine also answers 0 when the grid is missing. The path in the second argument keeps
// its points.
void F_MpGridPath(RValue& r, CInstance*, CInstance*, int, RValue*) { ValueMakeReal(r, 0.0); }
void F_MpGridDraw(RValue&, CInstance*, CInstance*, int, RValue*) {}
// The ds_grid is left as it was.
void F_MpGridToDsGrid(RValue&, CInstance*, CInstance*, int, RValue*) {}
