// Collision queries: which instance lies at a point, meets a rectangle,
// ellipse or line, would touch an instance standing elsewhere, or is nearest
// to a point. Candidates are the target's instances in list order (-3 the
// room's active list, an object its instances with those of its
// descendants, an id that instance); with the collision index on, the
// rectangle, line and place queries walk the R-tree instead where the target
// has enough instances. Instances marked for deletion or deactivated are
// skipped.
#pragma once

#include <cstdint>

class CInstance;

constexpr float INSTANCE_FAR_DISTANCE = 1000000.0f;

CInstance* Command_CollisionPoint(CInstance* self, float x, float y, int32_t target, bool precise, bool notMe);
CInstance* Command_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                      bool precise, bool notMe);
CInstance* Command_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                    bool precise, bool notMe);
CInstance* Command_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                 bool precise, bool notMe);
CInstance* Command_InstancePosition(float x, float y, int32_t target);
bool Command_PositionOccupied(float x, float y, int32_t target);
// The first instance of the target that self would meet at (x, y); self stays
// where it is.
CInstance* Command_InstancePlace(CInstance* self, float x, float y, int32_t target);
bool Command_PlaceMeeting(CInstance* self, int32_t target, float x, float y);
// No solid instance (place free) or no instance at all (place empty) would
// meet self at (x, y).
bool Command_PlaceFree(CInstance* self, float x, float y);
bool Command_PlaceEmpty(CInstance* self, float x, float y);
// position_meeting with the target already resolved.
bool Command_PositionMeeting(float x, float y, int32_t target);
CInstance* Command_InstanceNearest(float x, float y, int32_t target);
CInstance* Command_InstanceFurthest(float x, float y, int32_t target);
// The gap between two boxes; INSTANCE_FAR_DISTANCE for none, self, or an
// instance that is skipped.
float Instance_BoxDistance(CInstance* instance, CInstance* self);
float Command_DistanceToPoint(CInstance* self, float x, float y);
float Command_DistanceToObject(CInstance* self, CInstance* other, int32_t target);
// 2 list route, 1 R-tree route, -1 no such object.
int32_t Command_RTreeRoute(int32_t target);
