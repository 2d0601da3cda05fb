/*
 * Moves instances about the room and plans paths for them, with directions in degrees
 * counter-clockwise from the right and y growing downwards. A command works out a place, in many
 * cases tests it with the collision queries, and sets it through SetPosition. The linear and
 * potential steps make one such move towards a goal. The path planners repeat these steps on the
 * instance itself, record where it goes as path points, and rely on SavedPlace to put it back. The
 * potential step reads its limits from the shared g_potentialSettings.
 */
#include "Motion/Motion_Commands.h"

#include "Base/Random.h"
#include "Motion/Motion_Instance.h"
#include "Object/Object_Instance.h"
#include "Path/Path_Class.h"
#include "Room/Room_Main.h"
#include "Run/Run_Collision.h"
#include "Run/Run_CollisionQuery.h"
#include "Sprite/Sprite_Main.h"

#include <cmath>

// One set for all instances: a change through Command_MpPotentialSettings affects every later
// potential step and planned potential path.
PotentialSettings g_potentialSettings;

namespace {

constexpr float kPi = 3.1415927f;
// The target value that makes Command_PlaceFreeFor use the general test instead of a meeting test
// against one target.
constexpr int32_t kAll = -3;

// The point at a distance in a direction.
void Ahead(float x, float y, float direction, float distance, float& ox, float& oy)
{
    const float r = direction * kPi / 180.0f;
    ox = x + std::cos(r) * distance;
    // Subtracted because y grows downwards: direction 90 at distance 5 gives y - 5.
    oy = y - std::sin(r) * distance;
}

bool Free(CInstance* self, float x, float y, bool all)
{
    return all ? Command_PlaceEmpty(self, x, y) : Command_PlaceFree(self, x, y);
}

int32_t Steps(float maximum)
{
    return maximum <= 0 ? 1000 : static_cast<int32_t>(std::nearbyint(maximum));
}

float Distance(float x1, float y1, float x2, float y2)
{
    const float dx = x2 - x1, dy = y2 - y1;
    return std::sqrt(dx * dx + dy * dy);
}

// Position and direction put back when the planning run ends.
class SavedPlace {
public:
    explicit SavedPlace(CInstance* self) : m_self(self), m_x(self->x), m_y(self->y), m_direction(self->direction) {}
    // Runs on every way out of a planner, success or failure, so the planners need no clean-up of
    // their own before a return.
    ~SavedPlace()
    {
        m_self->SetPosition(m_x, m_y);
        InstanceMotion_SetDirection(m_self, m_direction);
    }
    SavedPlace(const SavedPlace&) = delete;
    SavedPlace& operator=(const SavedPlace&) = delete;

private:
    CInstance* m_self;
    float m_x, m_y, m_direction;
};

// The earlier points are dropped before planning begins, so a failed plan does not bring the old
// path back.
void StartPlannedPath(PathRecord* path)
{
    path->ClearPoints();
    path->SetKind(PathRecord::KIND_STRAIGHT);
    path->SetClosed(false);
}

// Moves one step in a direction if the turn is within maxRotation and two places are free: one at
// ahead steps, then the step's own end. With ahead 3 and stepSize 4 these lie 12 and 4 away.
// Nothing changes on the instance until all tests have passed, so the caller can go on to another
// direction after a false.
bool PotentialTry(CInstance* self, float direction, float stepSize, int32_t target, bool checkAll)
{
    if (Command_AngleDifference(direction, self->direction) > g_potentialSettings.maxRotation) return false;
    float ax, ay, sx, sy;
    Ahead(self->x, self->y, direction, g_potentialSettings.ahead * stepSize, ax, ay);
    if (!Command_PlaceFreeFor(self, ax, ay, target, checkAll)) return false;
    Ahead(self->x, self->y, direction, stepSize, sx, sy);
    if (!Command_PlaceFreeFor(self, sx, sy, target, checkAll)) return false;
    InstanceMotion_SetDirection(self, direction);
    self->SetPosition(sx, sy);
    return true;
}

} // namespace

float Command_PointDirection(float x1, float y1, float x2, float y2)
{
    const float dx = x2 - x1, dy = y2 - y1;
    // With dx 0 the answer is given directly: 270 for a point below, 90 for one above, 0 for the
    // same point.
    if (dx == 0) return dy > 0 ? 270.0f : dy < 0 ? 90.0f : 0.0f;
    const float a = std::atan2(dy, dx) * 180.0f / kPi;
    // With y downwards atan2 runs clockwise, so the sign is turned: dx 1, dy 1 gives 45 and
    // returns 315, while dx 1, dy -1 gives -45 and returns 45.
    return a <= 0 ? -a : 360.0f - a;
}

float Command_AngleDifference(float a, float b)
{
    // The remainder of an infinity is NaN, which would pass through to the result.
    if (!std::isfinite(a) || !std::isfinite(b)) return 0;
    // Brought within one turn first, so the loops need few rounds; on a huge float, adding or
    // taking 360 might not change the value and the loop would not end.
    a = std::fmod(a, 360.0f);
    b = std::fmod(b, 360.0f);
    while (a <= 0) a += 360;
    while (a >= 360) a -= 360;
    while (b < 0) b += 360;
    while (b >= 360) b -= 360;
    // The shorter way round, 0 to 180: for 350 and 10, d is 340 and the result 20.
    const float d = std::fabs(b - a);
    return d > 180 ? 360 - d : d;
}

// checkAll matters just for the general target; for another one the place is free when the
// instance would not meet it there.
bool Command_PlaceFreeFor(CInstance* self, float x, float y, int32_t target, bool checkAll)
{
    if (target == kAll) return Free(self, x, y, checkAll);
    return !Command_PlaceMeeting(self, target, x, y);
}

void Command_MoveRandom(CInstance* self, int32_t hsnap, int32_t vsnap)
{
    const RoomObject* room = g_currentRoom.room;
    const float width = room != nullptr ? float(room->m_width) : 0, height = room != nullptr ? float(room->m_height) : 0;
    float loX = 0, hiX = width, loY = 0, hiY = height;
    if (Sprite_IsValid(self->sprite_index) || Sprite_IsValid(self->mask_index)) {
        // The box must be current before its edges are read. The limits keep the box, not the
        // origin, in the room: with x 100, box edges 84 and 115 and a room 640 wide, x ranges from
        // 16 to 625.
        Collision_RefreshBox(self);
        loX = std::nearbyint(self->x - float(self->bbox_left));
        hiX = std::nearbyint(width + self->x - float(self->bbox_right));
        loY = std::nearbyint(self->y - float(self->bbox_top));
        hiY = std::nearbyint(height + self->y - float(self->bbox_bottom));
    }
    // After 100 blocked places the search gives up and the instance stays where it was.
    for (int32_t attempt = 0; attempt < 100; ++attempt) {
        float x = loX + float(Random_Int(int64_t(hiX - loX)));
        float y = loY + float(Random_Int(int64_t(hiY - loY)));
        if (hsnap > 0) x = std::floor(x / float(hsnap)) * float(hsnap);
        if (vsnap > 0) y = std::floor(y / float(vsnap)) * float(vsnap);
        if (!Command_PlaceFree(self, x, y)) continue;
        self->SetPosition(x, y);
        return;
    }
}

// Rounds to the nearest grid line without testing for collisions: x 37 with hsnap 16 becomes 32. A
// snap of zero or less leaves that axis alone.
void Command_MoveSnap(CInstance* self, float hsnap, float vsnap)
{
    float x = self->x, y = self->y;
    if (hsnap > 0) x = std::nearbyint(x / hsnap) * hsnap;
    if (vsnap > 0) y = std::nearbyint(y / vsnap) * vsnap;
    self->SetPosition(x, y);
}

void Command_MoveTowardsPoint(CInstance* self, float x, float y, float speed)
{
    // The offset to the point goes in as the two speed components, and the wanted speed follows
    // last, because the offset's length is a distance and not the speed asked for.
    InstanceMotion_SetHSpeed(self, x - self->x);
    InstanceMotion_SetVSpeed(self, y - self->y);
    InstanceMotion_SetSpeed(self, speed);
}

void Command_MoveContact(CInstance* self, float direction, float maximum, bool all)
{
    const int32_t steps = Steps(maximum);
    // An instance that is already blocked does not move; below, each pixel is tested before it is
    // taken, so the last place held is a free one.
    if (!Free(self, self->x, self->y, all)) return;
    for (int32_t i = 0; i < steps; ++i) {
        float x, y;
        Ahead(self->x, self->y, direction, 1, x, y);
        if (!Free(self, x, y, all)) return;
        self->SetPosition(x, y);
    }
}

// The reverse of Command_MoveContact: steps while the current place is blocked and stops at the
// first free one. If the steps run out first, the instance stays at the last place, which may
// still be blocked.
void Command_MoveOutside(CInstance* self, float direction, float maximum, bool all)
{
    const int32_t steps = Steps(maximum);
    for (int32_t i = 0; i < steps && !Free(self, self->x, self->y, all); ++i) {
        float x, y;
        Ahead(self->x, self->y, direction, 1, x, y);
        self->SetPosition(x, y);
    }
}

void Command_MoveBounce(CInstance* self, bool advanced, bool all)
{
    bool blocked = false;
    if (!Free(self, self->x, self->y, all)) {
        // Goes back to the previous place so the tests below start from there. In the advanced
        // case this also counts as blocked, so a bounce follows even if all directions tried are
        // free.
        self->SetPosition(self->xprevious, self->yprevious);
        blocked = true;
    }
    if (!advanced) {
        // All three tests come before any speed changes, since they must see the same speeds.
        const bool h = Free(self, self->x + self->hspeed, self->y, all);
        const bool v = Free(self, self->x, self->y + self->vspeed, all);
        const bool d = Free(self, self->x + self->hspeed, self->y + self->vspeed, all);
        if (!h) InstanceMotion_SetHSpeed(self, -self->hspeed);
        if (!v) InstanceMotion_SetVSpeed(self, -self->vspeed);
        // Each axis is free alone but the diagonal is not, as when hitting an outer corner, so
        // both speeds turn round.
        if (h && v && !d) {
            InstanceMotion_SetHSpeed(self, -self->hspeed);
            InstanceMotion_SetVSpeed(self, -self->vspeed);
        }
        return;
    }
    const float base = std::nearbyint(self->direction / 10) * 10;
    // The last direction tried on one side, and whether it was free.
    const auto search = [&](float sign, float& tried) {
        // Tries 10 to 350 degrees away from base on one side and leaves tried at the first free
        // direction, or at the last one if none is free. The base direction itself is not tried.
        for (int32_t k = 1; k <= 35; ++k) {
            tried = base + sign * 10.0f * float(k);
            float x, y;
            Ahead(self->x, self->y, tried, self->speed, x, y);
            if (Free(self, x, y, all)) return true;
            blocked = true;
        }
        return false;
    };
    float a = base, b = base;
    search(-1, a);
    const bool secondFree = search(1, b);
    if (secondFree && !blocked) return;
    // The middle of a and b points into the obstacle, and the direction is mirrored about it.
    // Moving at 300 onto a flat floor with 180 and 360 the first free directions gives 180 + 360 +
    // 180 - 300 = 420, that is 60.
    InstanceMotion_SetDirection(self, a + b + 180 - base);
}

void Command_MoveWrapMargin(CInstance* self, bool horizontal, bool vertical, float margin)
{
    const RoomObject* room = g_currentRoom.room;
    if (room == nullptr) return;
    float x = self->x, y = self->y;
    if (horizontal) {
        // In a room 640 wide with margin 16, x -20 becomes 652. That stays below width + margin,
        // so the next test does not send it back.
        if (x < -margin) x = float(room->m_width) + x + 2 * margin;
        if (x > float(room->m_width) + margin) x = x - float(room->m_width) - 2 * margin;
    }
    if (vertical) {
        if (y < -margin) y = float(room->m_height) + y + 2 * margin;
        if (y > float(room->m_height) + margin) y = y - float(room->m_height) - 2 * margin;
    }
    self->SetPosition(x, y);
}

// True means the goal was within one step, not that the instance moved: if the goal is blocked it
// stays put and the result is still true.
bool Command_MpLinearStep(CInstance* self, float xGoal, float yGoal, float stepSize, int32_t target, bool checkAll)
{
    if (self->x == xGoal && self->y == yGoal) return true;
    const float dist = Distance(self->x, self->y, xGoal, yGoal);
    float x = xGoal, y = yGoal;
    const bool reached = stepSize >= dist;
    if (!reached) {
        // Here dist is greater than stepSize. From 0,0 to 30,40 with step 10, dist is 50 and the
        // new place is 6,8.
        x = self->x + (xGoal - self->x) * stepSize / dist;
        y = self->y + (yGoal - self->y) * stepSize / dist;
    }
    if (Command_PlaceFreeFor(self, x, y, target, checkAll)) {
        // The direction must be taken before the move, while self still holds the old place.
        InstanceMotion_SetDirection(self, Command_PointDirection(self->x, self->y, x, y));
        self->SetPosition(x, y);
    }
    return reached;
}

bool Command_MpPotentialStep(CInstance* self, float xGoal, float yGoal, float stepSize, int32_t target,
                             bool checkAll)
{
    if (self->x == xGoal && self->y == yGoal) return true;
    if (Distance(self->x, self->y, xGoal, yGoal) <= stepSize) {
        if (Command_PlaceFreeFor(self, xGoal, yGoal, target, checkAll)) {
            InstanceMotion_SetDirection(self, Command_PointDirection(self->x, self->y, xGoal, yGoal));
            self->SetPosition(xGoal, yGoal);
        }
        return true;
    }
    const float d = Command_PointDirection(self->x, self->y, xGoal, yGoal);
    // Tries the goal direction first, then ever wider turns on both sides, so the smallest free
    // deviation wins. With rotateStep 10 the order is d, d - 10, d + 10, up to 170 either way.
    for (float m = 0; m < 180; m += g_potentialSettings.rotateStep) {
        if (PotentialTry(self, d - m, stepSize, target, checkAll)) return false;
        if (PotentialTry(self, d + m, stepSize, target, checkAll)) return false;
    }
    // No direction worked, so the instance turns where it stands; the next call then measures
    // maxRotation from the new direction and can reach others.
    if (g_potentialSettings.onSpot) InstanceMotion_SetDirection(self, self->direction + g_potentialSettings.maxRotation);
    return false;
}

void Command_MpPotentialSettings(float maxRotation, float rotateStep, float ahead, bool onSpot)
{
    // At least 1 each; a rotation step of 0 would never end the step's turns.
    g_potentialSettings = {std::max(maxRotation, 1.0f), std::max(rotateStep, 1.0f), std::max(ahead, 1.0f), onSpot};
}

bool Command_MpLinearPath(CInstance* self, PathRecord* path, float xGoal, float yGoal, float stepSize,
                          int32_t target, bool checkAll)
{
    if (path == nullptr || stepSize <= 0) return false;
    // Must be made before the first step, since planning moves the real instance.
    SavedPlace saved(self);
    StartPlannedPath(path);
    for (;;) {
        path->AddPoint(self->x, self->y, 100);
        const float x = self->x, y = self->y;
        if (Command_MpLinearStep(self, xGoal, yGoal, stepSize, target, checkAll)) {
            path->AddPoint(xGoal, yGoal, 100);
            return true;
        }
        // A step that neither arrives nor moves was blocked, and repeating it would loop without
        // end. The points added so far stay in the path.
        if (self->x == x && self->y == y) return false;
    }
}

bool Command_MpPotentialPath(CInstance* self, PathRecord* path, float xGoal, float yGoal, float stepSize,
                             float factor, int32_t target, bool checkAll)
{
    if (path == nullptr || factor < 1 || stepSize <= 0) return false;
    SavedPlace saved(self);
    StartPlannedPath(path);
    path->AddPoint(self->x, self->y, 100);
    // The longest path accepted: for a goal 200 away and factor 3, planning fails once the length
    // passes 600. A factor below 1 is refused above, as even a straight line would exceed it.
    const float limit = factor * Distance(self->x, self->y, xGoal, yGoal);
    float previous = path->GetLength();
    int32_t stalled = 0;
    for (;;) {
        if (Command_MpPotentialStep(self, xGoal, yGoal, stepSize, target, checkAll)) {
            path->AddPoint(xGoal, yGoal, 100);
            return true;
        }
        path->AddPoint(self->x, self->y, 100);
        const float length = path->GetLength();
        if (limit < length) return false;
        // An unchanged length means no progress, perhaps just a turn on the spot that may open a
        // way, so up to 100 such steps in a row are allowed before giving up.
        if (length == previous) {
            if (++stalled > 100) return false;
        } else {
            stalled = 0;
        }
        previous = length;
    }
}
