/*
 * Picks the instance that a view follows and works out where the view's corner moves. The two axes
 * are handled separately by the same steps: borders, room edges, then speed. Nothing is stored
 * here, so the caller has to write the returned corner back.
 */
#include "Graphics/Graphics_ViewFollow.h"

#include "Object/Object_Class.h"
#include "Object/Object_Instance.h"
#include "Object/Object_InstanceMap.h"
#include "Object/Object_Main.h"
#include "Room/Room_Main.h"

#include <cmath>

namespace {

constexpr int32_t kFirstInstanceId = 100000;

bool IsLive(const CInstance* instance)
{
    return !instance->m_markedForDeletion && !instance->m_deactivated;
}

// One axis: keep the target inside the borders (centred when the borders
// meet), inside the room, then limit the move to the speed.
float FollowAxis(float target, float position, float size, float border, float speed, float roomSize)
{
    // With size 640, border 100, position 0 and target 600, the right border is passed (700 >
    // 640), so the corner moves to 60.
    float next;
    if (2 * border >= size) next = target - size * 0.5f;
    else if (target - border < position) next = target - border;
    else if (target + border > position + size) next = target + border - size;
    else next = position;
    if (next < 0) next = 0;
    // The far edge is applied last and wins over zero: an area of 640 in a room of 500 ends at
    // -140.
    if (next + size > roomSize) next = roomSize - size;
    // The speed limit comes after the room edges, so a distant goal is reached over several calls:
    // from 100 towards 130 at speed 8 gives 108.
    if (speed >= 0) {
        if (position - next > speed) next = position - speed;
        if (next - position > speed) next = position + speed;
    }
    return next;
}

} // namespace

CInstance* View_FindTarget(int32_t target)
{
    if (target >= kFirstInstanceId) {
        CInstance* instance = InstanceMap::Find(target);
        return instance != nullptr && IsLive(instance) ? instance : nullptr;
    }
    const ObjectRecord* object = Object_Get(target);
    if (object == nullptr) return nullptr;
    for (auto* node = object->m_instances.First(); node != nullptr; node = node->next)
        if (IsLive(node->value)) return node->value;
    return nullptr;
}

ViewFollowArea View_Follow(CInstance* instance, float x, float y, float width, float height, float borderX,
                           float borderY, float speedX, float speedY)
{
    if (instance->m_bboxDirty && g_instanceHooks.computeBoundingBox != nullptr)
        g_instanceHooks.computeBoundingBox(instance);
    const float tx = std::floor(instance->x), ty = std::floor(instance->y);
    const float roomWidth = g_currentRoom.room != nullptr ? float(g_currentRoom.room->m_width) : 0.0f;
    const float roomHeight = g_currentRoom.room != nullptr ? float(g_currentRoom.room->m_height) : 0.0f;
    return ViewFollowArea{FollowAxis(tx, x, width, borderX, speedX, roomWidth),
                          FollowAxis(ty, y, height, borderY, speedY, roomHeight)};
}
