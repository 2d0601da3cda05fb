// Built-in routines of the motion steps, paths and motion planning: moving an
// instance directly, motion vectors, starting and ending paths, linear and
// potential-field planning steps, and the motion-planning grid.
#pragma once

#include "Code/Code_Function.h"

// These routines read args by position and do not consult argc, so the caller must supply every
// position a routine reads.
void F_MoveRandom(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MoveSnap(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MoveTowardsPoint(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MoveContact(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Reads two reals, where F_MoveContact reads only the first and supplies the second itself.
void F_MoveContactSolid(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MoveContactAll(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MoveOutsideSolid(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MoveOutsideAll(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// move_bounce and move_bounce_solid.
void F_MoveBounceSolid(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Same argument as F_MoveBounceSolid; only the command's last flag differs, true here and false
// there.
void F_MoveBounceAll(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Reads two booleans and then a real.
void F_MoveWrap(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Sets the direction from the first argument and the speed from the second. F_MotionAdd reads two
// reals as well, but hands both to a single call.
void F_MotionSet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MotionAdd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Reads the path index, a real, an integer and a boolean, in that order.
void F_PathStart(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathEnd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Answers 1 or 0, but writes nothing when self is null, so the caller should hand in a result that
// is already initialised.
void F_MpLinearStep(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpLinearPath(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The fourth argument is a target number here, where F_MpLinearStep reads a boolean.
void F_MpLinearStepObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpLinearPathObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Passes no instance to the command, so it also works when self is null.
void F_MpPotentialSettings(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpPotentialStep(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpPotentialPath(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpPotentialStepObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpPotentialPathObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Reads six integers and answers the grid's index as a real, which the other grid routines take as
// their first argument.
void F_MpGridCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpGridDestroy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpGridClearAll(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpGridClearCell(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpGridClearRectangle(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpGridAddCell(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpGridGetCell(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpGridAddRectangle(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// (grid, target, precise): the target may be self, other, all, an instance id or an object index.
void F_MpGridAddInstances(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The grid comes first and the path second, while the linear and potential path routines take the
// path first.
void F_MpGridPath(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpGridDraw(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// (grid, ds_grid): copies the grid's cells into the ds_grid.
void F_MpGridToDsGrid(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
