/*
 * Keeps two descriptions of an instance's motion in step: speed with direction, and hspeed with
 * vspeed. Each setter writes one side and then calls the update that derives the other, so code
 * that assigns these fields directly must call the matching update itself. Friction works on the
 * speed and gravity on the components. Path following moves the instance itself and uses the
 * speeds only briefly, to turn the direction along the travel.
 */
#include "Motion/Motion_Instance.h"

#include "Object/Object_Instance.h"
#include "Path/Path_Main.h"

#include <cmath>

namespace {

constexpr float kPi = 3.1415927f;

float Radians(float degrees)
{
    return degrees * kPi / 180.0f;
}

} // namespace

// Removes rounding residue from the trigonometry: speed 5 at 90 degrees gives an hspeed of about
// -0.0000002, which becomes 0.
float InstanceMotion_Snap(float value)
{
    const float nearest = std::nearbyint(value);
    return std::fabs(value - nearest) < 0.0001f ? nearest : value;
}

// Speed and direction stay as they are, so a negative speed survives here: -2 at direction 0 gives
// hspeed -2. UpdateSpeed would turn that into speed 2 at direction 180.
void InstanceMotion_UpdateComponents(CInstance* instance)
{
    const float r = Radians(instance->direction);
    instance->hspeed = InstanceMotion_Snap(instance->speed * std::cos(r));
    // Negated because y grows down while 90 degrees points up.
    instance->vspeed = InstanceMotion_Snap(-instance->speed * std::sin(r));
    instance->MarkChanged();
}

void InstanceMotion_UpdateSpeed(CInstance* instance)
{
    const float h = instance->hspeed, v = instance->vspeed;
    float direction;
    if (h == 0.0f) {
        // Straight down is 270 and straight up 90; with both components 0 the direction becomes 0.
        direction = v > 0.0f ? 270.0f : v < 0.0f ? 90.0f : 0.0f;
    } else {
        const float a = std::atan2(v, h) * 180.0f / kPi;
        // atan2 sees y growing down, so its sign is flipped: h 1, v -1 gives -45 and so 45, while
        // h 1, v 1 gives 45 and so 315.
        direction = a <= 0.0f ? -a : 360.0f - a;
    }
    // Snapping can round a value just under 360 up to 360; the fmod after it makes that 0.
    instance->direction = std::fmod(InstanceMotion_Snap(direction), 360.0f);
    instance->speed = InstanceMotion_Snap(std::sqrt(h * h + v * v));
    instance->MarkChanged();
}

void InstanceMotion_SetDirection(CInstance* instance, float direction)
{
    // Far-out values wrap by fmod alone; the loops only bring small ones in range.
    if (std::fabs(direction) > 36000.0f) direction = std::fmod(direction, 360.0f);
    while (direction < 0.0f) direction += 360.0f;
    while (direction > 360.0f) direction -= 360.0f;
    // The loops let exactly 360 through, and this turns it into 0.
    instance->direction = std::fmod(direction, 360.0f);
    InstanceMotion_UpdateComponents(instance);
}

void InstanceMotion_SetSpeed(CInstance* instance, float speed)
{
    if (speed == instance->speed) return;
    instance->speed = speed;
    InstanceMotion_UpdateComponents(instance);
}

void InstanceMotion_SetHSpeed(CInstance* instance, float hspeed)
{
    // Besides saving work, this keeps the direction of an instance at rest: setting hspeed to 0
    // again would otherwise reset it to 0.
    if (hspeed == instance->hspeed) return;
    instance->hspeed = hspeed;
    InstanceMotion_UpdateSpeed(instance);
}

void InstanceMotion_SetVSpeed(CInstance* instance, float vspeed)
{
    if (vspeed == instance->vspeed) return;
    instance->vspeed = vspeed;
    InstanceMotion_UpdateSpeed(instance);
}

// Adds in components, where vectors simply sum, then derives speed and direction. From rest,
// amount 1 at direction 90 gives vspeed -1, speed 1 and direction 90.
void InstanceMotion_AddMotion(CInstance* instance, float direction, float amount)
{
    const float r = Radians(direction);
    instance->hspeed += std::cos(r) * amount;
    instance->vspeed -= std::sin(r) * amount;
    InstanceMotion_UpdateSpeed(instance);
}

void InstanceMotion_ApplyFrictionGravity(CInstance* instance)
{
    if (instance->friction != 0.0f) {
        const float speed = instance->speed;
        const float next = speed > 0 ? speed - instance->friction : speed + instance->friction;
        // Friction that would carry the speed past 0 stops the instance instead of reversing it:
        // speed 0.5 with friction 0.75 would give -0.25, so it becomes 0. The direction is kept.
        if ((speed > 0 && next < 0) || (speed < 0 && next > 0)) {
            instance->speed = 0;
            InstanceMotion_UpdateComponents(instance);
        } else if (speed != 0 && next != speed) {
            instance->speed = next;
            InstanceMotion_UpdateComponents(instance);
        }
    }
    // Comes after friction, so gravity is added to the speeds friction has already reduced.
    if (instance->gravity != 0.0f) InstanceMotion_AddMotion(instance, instance->gravity_direction, instance->gravity);
}

// The index is set first and put back to -1 when the path has no length or the scale is negative,
// so a failed start also ends any path followed before.
void InstanceMotion_StartPath(CInstance* instance, int32_t path, float speed, float scale, float orientation,
                              bool relative, int32_t endAction)
{
    instance->path_index = path;
    if (path < 0) return;
    const PathRecord* record = Path_Get(path);
    if (record == nullptr || !(record->GetLength() > 0)) {
        instance->path_index = -1;
        return;
    }
    instance->path_speed = speed;
    // A negative speed runs the path backward, so it begins at the end, position 1.
    instance->path_position = instance->path_positionprevious = speed < 0 ? 1.0f : 0.0f;
    instance->path_scale = scale;
    if (scale < 0) {
        instance->path_index = -1;
        return;
    }
    instance->path_orientation = orientation;
    instance->path_endaction = endAction;
    if (relative) {
        instance->m_pathStartX = instance->x;
        instance->m_pathStartY = instance->y;
        return;
    }
    // Moves the instance to where it begins, the path's end for a negative speed, while the stored
    // origin below is still the point at position 0, from which PathStep measures its offsets.
    const PathPoint at = record->GetPosition(instance->path_position);
    instance->SetPosition(at.x, at.y);
    const PathPoint start = record->GetPosition(0);
    instance->m_pathStartX = start.x;
    instance->m_pathStartY = start.y;
}

namespace {

// A path offset turned by the orientation and scaled.
void Orient(const CInstance* instance, float dx, float dy, float& ox, float& oy)
{
    const float r = Radians(instance->path_orientation), k = instance->path_scale;
    // With y growing down, a positive orientation turns counterclockwise on screen: offset (10, 0)
    // at 90 degrees and scale 1 becomes (0, -10), which is up.
    ox = (dx * std::cos(r) + dy * std::sin(r)) * k;
    oy = (dy * std::cos(r) - dx * std::sin(r)) * k;
}

// The end action once the position passed an end.
void ApplyEndAction(CInstance* instance, const PathRecord& path)
{
    float& position = instance->path_position;
    const bool below = position < 0;
    switch (instance->path_endaction) {
    case PATH_END_STOP:
        if (instance->path_speed != 0) {
            position = 1;
            instance->path_index = -1;
        }
        break;
    case PATH_END_RESTART:
        // Keeps the overshoot, so the pace stays even: 1.25 goes on from 0.25.
        position += below ? 1 : -1;
        break;
    case PATH_END_CONTINUE: {
        float dx, dy;
        // Shifts the origin by the whole start-to-end vector, turned and scaled like the path, so
        // the next pass begins where this one ended. A path from (0, 0) to (100, 0) at scale 1
        // moves on 100 to the right each time.
        Orient(instance, path.GetX(1) - path.GetX(0), path.GetY(1) - path.GetY(0), dx, dy);
        instance->m_pathStartX += below ? -dx : dx;
        instance->m_pathStartY += below ? -dy : dy;
        position += below ? 1 : -1;
        break;
    }
    case PATH_END_REVERSE:
        if (below) {
            position = -position;
            instance->path_speed = std::fabs(instance->path_speed);
        } else {
            // Mirrors the overshoot at the end: 1.2 becomes 0.8 and the speed turns negative, so
            // the next steps run back.
            position = 2 - position;
            instance->path_speed = -std::fabs(instance->path_speed);
        }
        break;
    default:
        position = 1;
        instance->path_index = -1;
        break;
    }
}

} // namespace

// Advances the position, applies the end action if an end was reached, then places the instance at
// its origin plus the oriented offset. The progress is a fraction of the length: path speed 4,
// point speed 100, scale 1 and length 200 give 4 * 1 / 200 = 0.02. Scale 2 halves it, because the
// path is then twice as long in the room.
bool InstanceMotion_PathStep(CInstance* instance)
{
    const PathRecord* path = Path_Get(instance->path_index);
    if (instance->path_index < 0 || path == nullptr || !(path->GetLength() > 0)) return false;
    const PathPoint here = path->GetPosition(instance->path_position);
    // A scale of 0 would divide by 0: such a path makes no progress.
    if (instance->path_scale != 0)
        instance->path_position +=
            instance->path_speed * (here.speed / (instance->path_scale * 100)) / path->GetLength();
    bool ended = false;
    if (instance->path_position >= 1 || instance->path_position <= 0) {
        ended = instance->path_speed != 0;
        ApplyEndAction(instance, *path);
    }
    // Read after the end action, which may have changed the position or the origin. The path
    // record is still used for this last placement even if path_index is now -1.
    const PathPoint at = path->GetPosition(instance->path_position);
    float dx, dy;
    Orient(instance, at.x - path->GetX(0), at.y - path->GetY(0), dx, dy);
    const float targetX = instance->m_pathStartX + dx, targetY = instance->m_pathStartY + dy;
    // The step's movement is passed off as hspeed and vspeed so that UpdateSpeed works out the
    // direction of travel.
    if (targetX - instance->x != instance->hspeed) {
        instance->hspeed = targetX - instance->x;
        InstanceMotion_UpdateSpeed(instance);
    }
    if (targetY - instance->y != instance->vspeed) {
        instance->vspeed = targetY - instance->y;
        InstanceMotion_UpdateSpeed(instance);
    }
    // The speed goes back to 0 while the direction stays; otherwise the leftover speeds would
    // remain on an instance the path has already moved.
    if (instance->speed != 0) {
        instance->speed = 0;
        InstanceMotion_UpdateComponents(instance);
    }
    if (targetX != instance->x || targetY != instance->y) {
        instance->x = targetX;
        instance->y = targetY;
        instance->MarkChanged();
    }
    return ended;
}

void Motion_InstallHooks()
{
    g_instanceHooks.motionApplyFrictionGravity = InstanceMotion_ApplyFrictionGravity;
    g_instanceHooks.motionPathStep = InstanceMotion_PathStep;
}
