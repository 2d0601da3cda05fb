// Built-in routines of the collision queries: place and position tests,
// collisions with shapes, the instance at a place or nearest to a point, and
// distances to instances. Until the collision queries are built nothing
// collides: every place is free and no instance is found (noone, -4).
#pragma once

#include "Code/Code_Function.h"

inline void F_PlaceFree(RValue& r, CInstance*, CInstance*, int, RValue*) { ValueMakeReal(r, 1.0); }
inline void F_PlaceEmpty(RValue& r, CInstance*, CInstance*, int, RValue*) { ValueMakeReal(r, 1.0); }
inline void F_PlaceMeeting(RValue& r, CInstance*, CInstance*, int, RValue*) { ValueMakeReal(r, 0.0); }
inline void F_PlaceSnapped(RValue& r, CInstance*, CInstance*, int, RValue*) { ValueMakeReal(r, 0.0); }
inline void F_DistanceToPoint(RValue& r, CInstance*, CInstance*, int, RValue*) { ValueMakeReal(r, 0.0); }
inline void F_DistanceToObject(RValue& r, CInstance*, CInstance*, int, RValue*) { ValueMakeReal(r, 0.0); }
inline void F_CollisionPoint(RValue& r, CInstance*, CInstance*, int, RValue*) { ValueMakeReal(r, -4.0); }
inline void F_CollisionRectangle(RValue& r, CInstance*, CInstance*, int, RValue*) { ValueMakeReal(r, -4.0); }
inline void F_CollisionCircle(RValue& r, CInstance*, CInstance*, int, RValue*) { ValueMakeReal(r, -4.0); }
inline void F_CollisionEllipse(RValue& r, CInstance*, CInstance*, int, RValue*) { ValueMakeReal(r, -4.0); }
inline void F_CollisionLine(RValue& r, CInstance*, CInstance*, int, RValue*) { ValueMakeReal(r, -4.0); }
inline void F_InstancePosition(RValue& r, CInstance*, CInstance*, int, RValue*) { ValueMakeReal(r, -4.0); }
inline void F_InstanceNearest(RValue& r, CInstance*, CInstance*, int, RValue*) { ValueMakeReal(r, -4.0); }
inline void F_InstanceFurthest(RValue& r, CInstance*, CInstance*, int, RValue*) { ValueMakeReal(r, -4.0); }
inline void F_InstancePlace(RValue& r, CInstance*, CInstance*, int, RValue*) { ValueMakeReal(r, -4.0); }
inline void F_PositionEmpty(RValue& r, CInstance*, CInstance*, int, RValue*) { ValueMakeReal(r, 1.0); }
inline void F_PositionMeeting(RValue& r, CInstance*, CInstance*, int, RValue*) { ValueMakeReal(r, 0.0); }
