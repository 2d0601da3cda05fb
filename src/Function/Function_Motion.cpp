/*
 * Turns script calls for moving, path following and motion planning into calls on the motion
 * commands, the instance motion routines, the path table and the planning grids. Every routine has
 * the same signature and does little more than read its arguments by position, look up the path or
 * grid an index names, and forward the values. Routines that act on the calling instance do
 * nothing to it when there is none. Tests and searches answer 1 or 0 through one helper. A grid
 * index is looked up afresh on each call, so no grid pointer is kept between calls.
 */
#include "Function/Function_Motion.h"

#include "Base/Error.h"
#include "Function/Function_Instance.h"
#include "Motion/Motion_Commands.h"
#include "Motion/Motion_Grid.h"
#include "Motion/Motion_Instance.h"
#include "Object/Object_Instance.h"
#include "Object/Object_InstanceMap.h"
#include "Object/Object_Main.h"
#include "Path/Path_Main.h"
#include "Room/Room_Main.h"
#include "Run/Run_Collision.h"
#include "Run/Run_CollisionQuery.h"

namespace {

float F(RValue* args, int i)
{
    return GetArgFloat(args, i);
}

int32_t I(RValue* args, int i)
{
    return GetArgInt32(args, i);
}

void Flag(RValue& result, bool value)
{
    ValueMakeReal(result, value ? 1.0 : 0.0);
}

// The path an argument names; null (with the runtime error, the result left
// undefined) when it names none.
PathRecord* PathArgument(RValue* args, int i)
{
    const int32_t index = I(args, i);
    // The index is tested before the fetch, and the null return is what stops a caller from
    // planning into a missing path.
    if (!Path_Exists(index)) {
        Error_ReportRuntime("Trying to assign to a non-existing path.", false);
        return nullptr;
    }
    return Path_Get(index);
}

// Calls action(grid) when the first argument names a grid.
template <class Action>
void WithGrid(RValue* args, Action action)
{
    // An index that names no grid is skipped without an error. The action runs before this
    // returns, so the lambdas can capture the argument pointer by value.
    if (CGrid* grid = Grid_Get(I(args, 0))) action(*grid);
}

} // namespace

// Gives each routine the shared built-in signature. The argument count has no name here, so a body
// cannot test it and relies on every position it reads being present.
#define LW_MOTION_ROUTINE(name)                                                                                 \
    void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self,                                \
              [[maybe_unused]] CInstance* other, int, [[maybe_unused]] RValue* args)

LW_MOTION_ROUTINE(F_MoveRandom)
{
    if (self != nullptr) Command_MoveRandom(self, I(args, 0), I(args, 1));
}

LW_MOTION_ROUTINE(F_MoveSnap)
{
    if (self != nullptr) Command_MoveSnap(self, F(args, 0), F(args, 1));
}

LW_MOTION_ROUTINE(F_MoveTowardsPoint)
{
    if (self != nullptr) Command_MoveTowardsPoint(self, F(args, 0), F(args, 1), F(args, 2));
}

// A free current position leads to Command_MoveContact, an occupied one to Command_MoveOutside.
// Both get -1 where the Solid and All forms pass their second argument, and false as in the Solid
// forms.
LW_MOTION_ROUTINE(F_MoveContact)
{
    if (self == nullptr) return;
    if (Command_PlaceFree(self, self->x, self->y)) Command_MoveContact(self, F(args, 0), -1, false);
    else Command_MoveOutside(self, F(args, 0), -1, false);
}

LW_MOTION_ROUTINE(F_MoveContactSolid)
{
    if (self != nullptr) Command_MoveContact(self, F(args, 0), F(args, 1), false);
}

LW_MOTION_ROUTINE(F_MoveContactAll)
{
    if (self != nullptr) Command_MoveContact(self, F(args, 0), F(args, 1), true);
}

LW_MOTION_ROUTINE(F_MoveOutsideSolid)
{
    if (self != nullptr) Command_MoveOutside(self, F(args, 0), F(args, 1), false);
}

LW_MOTION_ROUTINE(F_MoveOutsideAll)
{
    if (self != nullptr) Command_MoveOutside(self, F(args, 0), F(args, 1), true);
}

LW_MOTION_ROUTINE(F_MoveBounceSolid)
{
    if (self != nullptr) Command_MoveBounce(self, GetArgBool(args, 0), false);
}

LW_MOTION_ROUTINE(F_MoveBounceAll)
{
    if (self != nullptr) Command_MoveBounce(self, GetArgBool(args, 0), true);
}

LW_MOTION_ROUTINE(F_MoveWrap)
{
    if (self != nullptr) Command_MoveWrapMargin(self, GetArgBool(args, 0), GetArgBool(args, 1), F(args, 2));
}

LW_MOTION_ROUTINE(F_MotionSet)
{
    if (self == nullptr) return;
    InstanceMotion_SetDirection(self, F(args, 0));
    InstanceMotion_SetSpeed(self, F(args, 1));
}

LW_MOTION_ROUTINE(F_MotionAdd)
{
    if (self != nullptr) InstanceMotion_AddMotion(self, F(args, 0), F(args, 1));
}

// The fourth script argument is inverted on the way: 1 arrives as false and 0 as true. The third
// one goes last in the call, so the two change places.
LW_MOTION_ROUTINE(F_PathStart)
{
    if (self == nullptr) return;
    InstanceMotion_StartPath(self, I(args, 0), F(args, 1), 1, 0, !GetArgBool(args, 3), I(args, 2));
}

// Ends a path through the same call that starts one, with -1 as the path index and 0 in place of
// the second script argument.
LW_MOTION_ROUTINE(F_PathEnd)
{
    if (self != nullptr) InstanceMotion_StartPath(self, -1, 0, 1, 0, false, PATH_END_STOP);
}

// Plans against TARGET_ALL and passes the fourth argument on as the flag. The Object form reads
// that same position as the target and fixes the flag to false.
LW_MOTION_ROUTINE(F_MpLinearStep)
{
    if (self != nullptr)
        Flag(result, Command_MpLinearStep(self, F(args, 0), F(args, 1), F(args, 2), TARGET_ALL, GetArgBool(args, 3)));
}

LW_MOTION_ROUTINE(F_MpLinearStepObject)
{
    if (self != nullptr) Flag(result, Command_MpLinearStep(self, F(args, 0), F(args, 1), F(args, 2), I(args, 3), false));
}

LW_MOTION_ROUTINE(F_MpPotentialStep)
{
    if (self != nullptr)
        Flag(result,
             Command_MpPotentialStep(self, F(args, 0), F(args, 1), F(args, 2), TARGET_ALL, GetArgBool(args, 3)));
}

LW_MOTION_ROUTINE(F_MpPotentialStepObject)
{
    if (self != nullptr)
        Flag(result, Command_MpPotentialStep(self, F(args, 0), F(args, 1), F(args, 2), I(args, 3), false));
}

LW_MOTION_ROUTINE(F_MpPotentialSettings)
{
    Command_MpPotentialSettings(F(args, 0), F(args, 1), F(args, 2), GetArgBool(args, 3));
}

LW_MOTION_ROUTINE(F_MpLinearPath)
{
    PathRecord* path = PathArgument(args, 0);
    // The path is looked up before self is tested, so a bad index is reported even without a
    // calling instance. In either case the result stays unwritten.
    if (path != nullptr && self != nullptr)
        Flag(result, Command_MpLinearPath(self, path, F(args, 1), F(args, 2), F(args, 3), TARGET_ALL,
                                          GetArgBool(args, 4)));
}

LW_MOTION_ROUTINE(F_MpLinearPathObject)
{
    PathRecord* path = PathArgument(args, 0);
    if (path != nullptr && self != nullptr)
        Flag(result, Command_MpLinearPath(self, path, F(args, 1), F(args, 2), F(args, 3), I(args, 4), false));
}

// Takes one real more than the linear form, so the closing flag moves from position 4 to position
// 5.
LW_MOTION_ROUTINE(F_MpPotentialPath)
{
    PathRecord* path = PathArgument(args, 0);
    if (path != nullptr && self != nullptr)
        Flag(result, Command_MpPotentialPath(self, path, F(args, 1), F(args, 2), F(args, 3), F(args, 4), TARGET_ALL,
                                             GetArgBool(args, 5)));
}

LW_MOTION_ROUTINE(F_MpPotentialPathObject)
{
    PathRecord* path = PathArgument(args, 0);
    if (path != nullptr && self != nullptr)
        Flag(result, Command_MpPotentialPath(self, path, F(args, 1), F(args, 2), F(args, 3), F(args, 4), I(args, 5),
                                             false));
}

LW_MOTION_ROUTINE(F_MpGridCreate)
{
    ValueMakeReal(result, Grid_Create(I(args, 0), I(args, 1), I(args, 2), I(args, 3), I(args, 4), I(args, 5)));
}

LW_MOTION_ROUTINE(F_MpGridDestroy)
{
    Grid_Destroy(I(args, 0));
}

LW_MOTION_ROUTINE(F_MpGridClearAll)
{
    WithGrid(args, [](CGrid& grid) { grid.ClearAll(); });
}

LW_MOTION_ROUTINE(F_MpGridClearCell)
{
    WithGrid(args, [args](CGrid& grid) { grid.ClearCell(I(args, 1), I(args, 2)); });
}

LW_MOTION_ROUTINE(F_MpGridClearRectangle)
{
    WithGrid(args, [args](CGrid& grid) { grid.ClearRectangle(I(args, 1), I(args, 2), I(args, 3), I(args, 4)); });
}

LW_MOTION_ROUTINE(F_MpGridAddCell)
{
    WithGrid(args, [args](CGrid& grid) { grid.AddCell(I(args, 1), I(args, 2)); });
}

LW_MOTION_ROUTINE(F_MpGridGetCell)
{
    // Looked up here and not through WithGrid, because a missing grid still needs an answer: -1.
    const CGrid* grid = Grid_Get(I(args, 0));
    ValueMakeReal(result, grid != nullptr ? grid->GetCell(I(args, 1), I(args, 2)) : -1);
}

LW_MOTION_ROUTINE(F_MpGridAddRectangle)
{
    WithGrid(args, [args](CGrid& grid) { grid.AddRectangle(I(args, 1), I(args, 2), I(args, 3), I(args, 4)); });
}

LW_MOTION_ROUTINE(F_MpGridAddInstances)
{
    CGrid* grid = Grid_Get(I(args, 0));
    if (grid == nullptr) return;
    const int32_t target = I(args, 1);
    const bool precise = GetArgBool(args, 2);
    const auto add = [&](CInstance* i) {
        // One filter serves every branch: self, other or a searched id may be null, and instances
        // that are not live are left out.
        if (i != nullptr && Instance_IsLive(i)) grid->AddInstance(i, precise);
    };
    // The special targets are compared first, then ids from INSTANCE_ID_BASE up, and whatever is
    // left is tried as an object index. A number that matches none of these adds nothing.
    if (target == TARGET_SELF) {
        add(self);
    } else if (target == TARGET_OTHER) {
        add(other);
    } else if (target == TARGET_ALL) {
        if (g_currentRoom.room == nullptr) return;
        for (CInstance* i = g_currentRoom.room->m_active.head; i != nullptr; i = i->m_next) add(i);
    } else if (target >= INSTANCE_ID_BASE) {
        add(InstanceMap::Find(target));
    } else if (ObjectRecord* object = Object_Get(target)) {
        for (auto* node = object->m_instancesRecursive.First(); node != nullptr; node = node->next) add(node->value);
    }
}

LW_MOTION_ROUTINE(F_MpGridPath)
{
    CGrid* grid = Grid_Get(I(args, 0));
    // A missing grid answers 0 quietly, whereas a missing path below reports an error and leaves
    // the result unwritten.
    if (grid == nullptr) {
        Flag(result, false);
        return;
    }
    PathRecord* path = PathArgument(args, 1);
    if (path == nullptr) return;
    Flag(result, grid->FindPath(path, I(args, 2), I(args, 3), I(args, 4), I(args, 5), GetArgBool(args, 6)));
}

LW_MOTION_ROUTINE(F_MpGridDraw)
{
    WithGrid(args, [](CGrid& grid) { grid.Draw(); });
}

LW_MOTION_ROUTINE(F_MpGridToDsGrid)
{
    Grid_ToDsGrid(I(args, 0), I(args, 1));
}
