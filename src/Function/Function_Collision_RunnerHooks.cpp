// The collision-query built-ins before the collision queries are in place:
// nothing collides, so every place is free and no instance is found. The
// collision module replaces this file with the real routines.
#include "Function/Function_Collision.h"

namespace {

// Answers each collision query with a fixed real that describes an empty room. The routines leave
// their parameters unnamed because neither the instances nor the arguments are read, so a call
// with too few arguments does no harm here. AnswerReal is the single path by which an answer
// reaches the result.
void AnswerReal(RValue& result, double value)
{
    ValueMakeReal(result, value);
}

// The value scripts know as noone. It is negative, so it can't be confused with the 0 that means
// "no" in the tests.
constexpr double kNoone = -4.0;

} // namespace

void F_PlaceFree(RValue& r, CInstance*, CInstance*, int, RValue*) { AnswerReal(r, 1.0); }
void F_PlaceEmpty(RValue& r, CInstance*, CInstance*, int, RValue*) { AnswerReal(r, 1.0); }
// Must stay the opposite of the free and empty answers: a script that asks both ways gets 1 there
// and 0 here.
void F_PlaceMeeting(RValue& r, CInstance*, CInstance*, int, RValue*) { AnswerReal(r, 0.0); }
void F_PlaceSnapped(RValue& r, CInstance*, CInstance*, int, RValue*) { AnswerReal(r, 0.0); }
void F_DistanceToPoint(RValue& r, CInstance*, CInstance*, int, RValue*) { AnswerReal(r, 0.0); }
void F_DistanceToObject(RValue& r, CInstance*, CInstance*, int, RValue*) { AnswerReal(r, 0.0); }
// From here to F_InstancePlace the answer names an instance, hence -4 and not 0.
void F_CollisionPoint(RValue& r, CInstance*, CInstance*, int, RValue*) { AnswerReal(r, kNoone); }
void F_CollisionRectangle(RValue& r, CInstance*, CInstance*, int, RValue*) { AnswerReal(r, kNoone); }
void F_CollisionCircle(RValue& r, CInstance*, CInstance*, int, RValue*) { AnswerReal(r, kNoone); }
void F_CollisionEllipse(RValue& r, CInstance*, CInstance*, int, RValue*) { AnswerReal(r, kNoone); }
void F_CollisionLine(RValue& r, CInstance*, CInstance*, int, RValue*) { AnswerReal(r, kNoone); }
void F_InstancePosition(RValue& r, CInstance*, CInstance*, int, RValue*) { AnswerReal(r, kNoone); }
void F_InstanceNearest(RValue& r, CInstance*, CInstance*, int, RValue*) { AnswerReal(r, kNoone); }
void F_InstanceFurthest(RValue& r, CInstance*, CInstance*, int, RValue*) { AnswerReal(r, kNoone); }
void F_InstancePlace(RValue& r, CInstance*, CInstance*, int, RValue*) { AnswerReal(r, kNoone); }
// Agrees with F_PositionMeeting, which answers 0 for the same empty spot.
void F_PositionEmpty(RValue& r, CInstance*, CInstance*, int, RValue*) { AnswerReal(r, 1.0); }
void F_PositionMeeting(RValue& r, CInstance*, CInstance*, int, RValue*) { AnswerReal(r, 0.0); }
