/*
 * Answers script questions about collisions, free places and distances by passing the arguments to
 * the Command_ queries and packing the answer as a flag, an instance id or a distance. The
 * routines keep no state and ignore the argument count, so whoever calls them must supply every
 * index they read. Only some need the calling instance, and those that use it themselves test it
 * for null first.
 */
#include "Function/Function_Collision.h"

#include "Function/Function_Instance.h"
#include "Object/Object_Instance.h"
#include "Run/Run_CollisionQuery.h"

#include <cmath>

namespace {

// Narrows the script's double to float, so whole coordinates are exact only up to 16777216.
float F(RValue* args, int i)
{
    return GetArgFloat(args, i);
}

// Gives a real 1 or 0, not a value of boolean kind; F_PositionMeeting differs by using
// ValueMakeBool.
void Flag(RValue& result, bool value)
{
    ValueMakeReal(result, value ? 1.0 : 0.0);
}

void IdOrNoone(RValue& result, const CInstance* instance)
{
    ValueMakeReal(result, instance != nullptr ? instance->id : TARGET_NOONE);
}

// -1 becomes self's id, -2 other's id when there is another instance.
int32_t ResolveSelfOrOther(int32_t target, CInstance* self, CInstance* other)
{
    // Other targets pass through unchanged, and so do the two keywords when their instance is
    // null.
    if (target == TARGET_SELF && self != nullptr) return self->id;
    if (target == TARGET_OTHER && other != nullptr) return other->id;
    return target;
}

// Within 0.001 of the nearest multiple of the snap (a snap of 0 or less
// always fits).
bool Snapped(double value, double snap)
{
    // Tested first, which also keeps a snap of 0 out of the division below.
    if (snap <= 0) return true;
    // Rounding to the nearest multiple accepts values on either side of it. With a snap of 16,
    // 47.9995 is compared with 48 and fits, while 40 is compared with 32 and doesn't.
    return std::fabs(value - std::nearbyint(value / snap) * snap) < 0.001;
}

} // namespace

void F_PlaceFree(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    Flag(result, Command_PlaceFree(self, F(args, 0), F(args, 1)));
}

void F_PlaceEmpty(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    Flag(result, Command_PlaceEmpty(self, F(args, 0), F(args, 1)));
}

void F_PlaceMeeting(RValue& result, CInstance* self, CInstance* other, int, RValue* args)
{
    const int32_t target = ResolveSelfOrOther(GetArgInt32(args, 2), self, other);
    // TARGET_NOONE gives 0 without running the query.
    Flag(result, target != TARGET_NOONE && Command_PlaceMeeting(self, target, F(args, 0), F(args, 1)));
}

void F_PlaceSnapped(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    // Both axes must fit, each with its own snap. Without an instance the answer is 0.
    Flag(result, self != nullptr && Snapped(self->x, GetArgReal(args, 0)) && Snapped(self->y, GetArgReal(args, 1)));
}

void F_DistanceToPoint(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    ValueMakeReal(result, self != nullptr ? Command_DistanceToPoint(self, F(args, 0), F(args, 1)) : 0.0);
}

void F_DistanceToObject(RValue& result, CInstance* self, CInstance* other, int, RValue* args)
{
    // Without an instance the answer is the far distance, so a "closer than" test fails;
    // F_DistanceToPoint gives 0 in that case.
    ValueMakeReal(result, self != nullptr ? Command_DistanceToObject(self, other, GetArgInt32(args, 0))
                                          : INSTANCE_FAR_DISTANCE);
}

void F_CollisionPoint(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    // The target goes to the query as the script gave it, without ResolveSelfOrOther.
    IdOrNoone(result, Command_CollisionPoint(self, F(args, 0), F(args, 1), GetArgInt32(args, 2), GetArgBool(args, 3),
                                             GetArgBool(args, 4)));
}

void F_CollisionRectangle(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    IdOrNoone(result, Command_CollisionRectangle(self, F(args, 0), F(args, 1), F(args, 2), F(args, 3),
                                                 GetArgInt32(args, 4), GetArgBool(args, 5), GetArgBool(args, 6)));
}

void F_CollisionCircle(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    // The circle becomes the ellipse in its bounding box: centre 50, 40 with radius 10 gives 40,
    // 30 to 60, 50. With three shape numbers instead of four, the target is argument 3 here.
    const float x = F(args, 0), y = F(args, 1), r = F(args, 2);
    IdOrNoone(result, Command_CollisionEllipse(self, x - r, y - r, x + r, y + r, GetArgInt32(args, 3),
                                               GetArgBool(args, 4), GetArgBool(args, 5)));
}

void F_CollisionEllipse(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    IdOrNoone(result, Command_CollisionEllipse(self, F(args, 0), F(args, 1), F(args, 2), F(args, 3),
                                               GetArgInt32(args, 4), GetArgBool(args, 5), GetArgBool(args, 6)));
}

void F_CollisionLine(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    IdOrNoone(result, Command_CollisionLine(self, F(args, 0), F(args, 1), F(args, 2), F(args, 3),
                                            GetArgInt32(args, 4), GetArgBool(args, 5), GetArgBool(args, 6)));
}

void F_InstancePosition(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    IdOrNoone(result, Command_InstancePosition(F(args, 0), F(args, 1), GetArgInt32(args, 2)));
}

void F_InstanceNearest(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    IdOrNoone(result, Command_InstanceNearest(F(args, 0), F(args, 1), GetArgInt32(args, 2)));
}

void F_InstanceFurthest(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    IdOrNoone(result, Command_InstanceFurthest(F(args, 0), F(args, 1), GetArgInt32(args, 2)));
}

void F_InstancePlace(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    IdOrNoone(result, Command_InstancePlace(self, F(args, 0), F(args, 1), GetArgInt32(args, 2)));
}

void F_PositionEmpty(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Negated, so 1 means that nothing matching TARGET_ALL occupies the point.
    Flag(result, !Command_PositionOccupied(F(args, 0), F(args, 1), TARGET_ALL));
}

void F_PositionMeeting(RValue& result, CInstance* self, CInstance* other, int, RValue* args)
{
    const int32_t target = ResolveSelfOrOther(GetArgInt32(args, 2), self, other);
    // Unlike F_PlaceMeeting, TARGET_NOONE isn't filtered out here but reaches the query.
    ValueMakeBool(result, Command_PositionMeeting(F(args, 0), F(args, 1), target));
}
