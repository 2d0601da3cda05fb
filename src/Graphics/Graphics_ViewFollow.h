// Following an instance with a view or a camera: the followed instance, and
// the area moved so that the instance stays inside its borders, kept in the
// current room and limited in speed.
#pragma once

#include <cstdint>

class CInstance;

// An object index (below 100000) gives the first instance of that object that
// is neither marked for destruction nor deactivated; an instance id gives that
// instance when it exists and is neither. Null otherwise.
CInstance* View_FindTarget(int32_t target);

struct ViewFollowArea {
    float x, y;
};
// The new top-left corner of an area (x, y, width, height) following the
// instance (its bounding box is brought up to date first); a negative speed
// means no limit.
ViewFollowArea View_Follow(CInstance* instance, float x, float y, float width, float height, float borderX,
                           float borderY, float speedX, float speedY);
