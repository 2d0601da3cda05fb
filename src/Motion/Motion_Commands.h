// Motion commands: moving an instance to a random free place, onto a grid,
// toward a point, into contact with or out of other instances, bouncing,
// wrapping around the room, and one planning step toward a goal (straight
// or around obstacles), also run without moving to record a path. "Free"
// is place_free (solid instances only) or, for the "all" forms, place_empty.
#pragma once

#include <cstdint>

class CInstance;
class PathRecord;

// Degrees from (x1, y1) to (x2, y2), 0 right and 90 up.
float Command_PointDirection(float x1, float y1, float x2, float y2);
// The difference of two directions in [0, 180].
float Command_AngleDifference(float a, float b);
// Target -3: place free (or empty with checkAll); else no instance of the
// target would meet self there.
bool Command_PlaceFreeFor(CInstance* self, float x, float y, int32_t target, bool checkAll);

void Command_MoveRandom(CInstance* self, int32_t hsnap, int32_t vsnap);
void Command_MoveSnap(CInstance* self, float hsnap, float vsnap);
void Command_MoveTowardsPoint(CInstance* self, float x, float y, float speed);
void Command_MoveContact(CInstance* self, float direction, float maximum, bool all);
void Command_MoveOutside(CInstance* self, float direction, float maximum, bool all);
void Command_MoveBounce(CInstance* self, bool advanced, bool all);
void Command_MoveWrapMargin(CInstance* self, bool horizontal, bool vertical, float margin);

bool Command_MpLinearStep(CInstance* self, float xGoal, float yGoal, float stepSize, int32_t target, bool checkAll);
bool Command_MpPotentialStep(CInstance* self, float xGoal, float yGoal, float stepSize, int32_t target,
                             bool checkAll);
void Command_MpPotentialSettings(float maxRotation, float rotateStep, float ahead, bool onSpot);
bool Command_MpLinearPath(CInstance* self, PathRecord* path, float xGoal, float yGoal, float stepSize,
                          int32_t target, bool checkAll);
bool Command_MpPotentialPath(CInstance* self, PathRecord* path, float xGoal, float yGoal, float stepSize,
                             float factor, int32_t target, bool checkAll);

// The potential-field settings (one set for the runner).
struct PotentialSettings {
    float maxRotation = 30, rotateStep = 10, ahead = 3;
    bool onSpot = true;
};
extern PotentialSettings g_potentialSettings;
