/*
 * Holds the runner's table of built-in routines and registers it with the script system. Each row
 * ties a script name to a routine declared in one of the included headers, together with the
 * argument count and flag to register it under. Registration walks the table once from top to
 * bottom and passes each row on, except that one row depends on which kind of data file is
 * running. The table is constant and private to this unit, so a new built-in of this group needs a
 * row here.
 */
#include "Function/Function_Runner.h"

#include "Function/Function_Arguments.h"
#include "Function/Function_Collision.h"
#include "Function/Function_Geometry.h"
#include "Function/Function_Instance.h"
#include "Function/Function_Motion.h"
#include "Function/Function_Room.h"
#include "Option/Option_Header.h"

#include <cstring>
#include <iterator>

namespace {

// One row of the table. Its four fields are in the order in which Builtin_Register takes them, and
// the rows below fill them by position, so reordering the fields would break every row.
struct RunnerBuiltin {
    // The name scripts call. It is compared with strcmp during registration, so it must never be
    // null.
    const char* name;
    // Several names may share one routine: move_bounce and move_bounce_solid both run
    // F_MoveBounceSolid.
    TRoutine routine;
    // The count that is registered, which need not be the count the routine reads:
    // mp_grid_to_ds_grid is registered with 1 and reads 2.
    int argCount;
    // Passed on unchanged; nothing in this unit acts on it.
    bool flag;
};

// Row order is registration order, so inserting, removing or moving a row shifts the ones after
// it. Add rows with that in mind, and keep the argument count in step with what the routine reads
// from its arguments.
const RunnerBuiltin kRunnerBuiltins[] = {
    {"move_random", F_MoveRandom, 2, false},
    {"place_free", F_PlaceFree, 2, false},
    {"place_empty", F_PlaceEmpty, 2, false},
    {"place_meeting", F_PlaceMeeting, 3, false},
    {"place_snapped", F_PlaceSnapped, 2, false},
    {"move_snap", F_MoveSnap, 2, false},
    {"move_towards_point", F_MoveTowardsPoint, 3, false},
    {"move_contact", F_MoveContact, 1, false},
    {"move_contact_solid", F_MoveContactSolid, 2, false},
    {"move_contact_all", F_MoveContactAll, 2, false},
    {"move_outside_solid", F_MoveOutsideSolid, 2, false},
    {"move_outside_all", F_MoveOutsideAll, 2, false},
    {"move_bounce", F_MoveBounceSolid, 1, false},
    {"move_bounce_solid", F_MoveBounceSolid, 1, false},
    {"move_bounce_all", F_MoveBounceAll, 1, false},
    {"move_wrap", F_MoveWrap, 3, false},
    {"motion_set", F_MotionSet, 2, false},
    {"motion_add", F_MotionAdd, 2, false},
    {"distance_to_point", F_DistanceToPoint, 2, false},
    {"distance_to_object", F_DistanceToObject, 1, false},
    {"path_start", F_PathStart, 4, false},
    {"path_end", F_PathEnd, 0, false},
    {"mp_linear_step", F_MpLinearStep, 4, false},
    {"mp_linear_path", F_MpLinearPath, 5, true},
    {"mp_linear_step_object", F_MpLinearStepObject, 4, false},
    {"mp_linear_path_object", F_MpLinearPathObject, 5, true},
    {"mp_potential_settings", F_MpPotentialSettings, 4, false},
    {"mp_potential_step", F_MpPotentialStep, 4, false},
    {"mp_potential_path", F_MpPotentialPath, 6, true},
    {"mp_potential_step_object", F_MpPotentialStepObject, 4, false},
    {"mp_potential_path_object", F_MpPotentialPathObject, 6, true},
    {"mp_grid_create", F_MpGridCreate, 6, true},
    {"mp_grid_destroy", F_MpGridDestroy, 1, true},
    {"mp_grid_clear_all", F_MpGridClearAll, 1, true},
    {"mp_grid_clear_cell", F_MpGridClearCell, 3, true},
    {"mp_grid_clear_rectangle", F_MpGridClearRectangle, 5, true},
    {"mp_grid_add_cell", F_MpGridAddCell, 3, true},
    {"mp_grid_get_cell", F_MpGridGetCell, 3, true},
    {"mp_grid_add_rectangle", F_MpGridAddRectangle, 5, true},
    {"mp_grid_add_instances", F_MpGridAddInstances, 3, true},
    {"mp_grid_path", F_MpGridPath, 7, true},
    {"mp_grid_draw", F_MpGridDraw, 1, true},
    // Registered with one argument and reading two (the grid and the ds_grid).
    {"mp_grid_to_ds_grid", Builtin_ReadsAtLeast<F_MpGridToDsGrid, 2>, 1, true},
    {"collision_point", F_CollisionPoint, 5, false},
    {"collision_rectangle", F_CollisionRectangle, 7, false},
    {"collision_circle", F_CollisionCircle, 6, false},
    {"collision_ellipse", F_CollisionEllipse, 7, false},
    {"collision_line", F_CollisionLine, 7, false},
    {"instance_find", F_InstanceFind, 2, false},
    {"instance_exists", F_InstanceExists, 1, false},
    {"instance_number", F_InstanceNumber, 1, false},
    {"instance_position", F_InstancePosition, 3, false},
    {"instance_nearest", F_InstanceNearest, 3, false},
    {"instance_furthest", F_InstanceFurthest, 3, false},
    {"instance_place", F_InstancePlace, 3, false},
    {"instance_create", F_InstanceCreate, 3, false},
    {"instance_create_depth", F_InstanceCreateDepth, 4, false},
    {"instance_create_layer", F_InstanceCreateLayer, 4, false},
    {"instance_copy", F_InstanceCopy, 1, false},
    {"instance_change", F_InstanceChange, 2, false},
    {"instance_destroy", F_InstanceDestroy, 0, false},
    {"instance_sprite", F_InstanceSprite, 1, false},
    {"position_empty", F_PositionEmpty, 2, false},
    {"position_meeting", F_PositionMeeting, 3, false},
    {"position_destroy", F_PositionDestroy, 2, false},
    {"position_change", F_PositionChange, 4, false},
    {"instance_id_get", F_InstanceIdGet, 1, false},
    {"instance_deactivate_all", F_InstanceDeactivateAll, 1, false},
    {"instance_deactivate_object", F_InstanceDeactivateObject, 1, false},
    {"instance_deactivate_region", F_InstanceDeactivateRegion, 6, false},
    {"instance_activate_all", F_InstanceActivateAll, 0, false},
    {"instance_activate_object", F_InstanceActivateObject, 1, false},
    {"instance_activate_region", F_InstanceActivateRegion, 5, false},
    {"room_goto", F_RoomGoto, 1, false},
    {"room_goto_previous", F_RoomGotoPrevious, 0, false},
    {"room_goto_next", F_RoomGotoNext, 0, false},
    {"room_previous", F_RoomPrevious, 1, false},
    {"room_next", F_RoomNext, 1, false},
    {"room_restart", F_RoomRestart, 0, false},
    {"game_end", F_GameEnd, 0, false},
    {"game_restart", F_GameRestart, 0, false},
    {"game_load", F_GameLoad, 1, false},
    {"game_save", F_GameSave, 1, false},
    {"game_save_buffer", F_GameSaveBuffer, 1, false},
    {"game_load_buffer", F_GameLoadBuffer, 1, false},
    {"transition_define", F_TransitionDefine, 2, true},
    {"transition_exists", F_TransitionExists, 1, true},
    {"sleep", F_Sleep, 1, false},
    {"point_in_rectangle", F_PointInRectangle, 6, true},
    {"point_in_triangle", F_PointInTriangle, 8, true},
    {"point_in_circle", F_PointInCircle, 5, true},
    {"rectangle_in_rectangle", F_RectangleInRectangle, 8, true},
    {"rectangle_in_triangle", F_RectangleInTriangle, 10, true},
    {"rectangle_in_circle", F_RectangleInCircle, 7, true},
};
// Stops the build when a row is added or lost by accident; a deliberate change to the table must
// change this number too. It counts the rows, not the registrations: with g_NewBehaviour set, 93
// of the 94 are registered.
static_assert(std::size(kRunnerBuiltins) == 94);

} // namespace

// g_NewBehaviour must have its final value before this runs, because the loop reads it only while
// registering. Changing it afterwards does not add or remove instance_create.
void Runner_RegisterBuiltins()
{
    for (const RunnerBuiltin& b : kRunnerBuiltins) {
        // Newer data files create instances at a depth or on a layer only.
        if (g_NewBehaviour && std::strcmp(b.name, "instance_create") == 0) continue;
        // The skipped row leaves no gap: the next row is simply the next one registered.
        Builtin_Register(b.name, b.routine, b.argCount, b.flag);
    }
}
