// The step's "other" events (outside room, boundary, outside and boundary of
// views) and its asynchronous-results phase.
#include "IO/IO_Async.h"
#include "IO/IO_Http.h"
#include "Option/Option_Header.h"
#include "Room/Room_Main.h"
#include "Run/Run_Dispatch.h"
#include "Run/Run_Hooks.h"
#include "Run/Run_Step.h"

#include <algorithm>
#include <cmath>

namespace {

struct Rect {
    float left, top, right, bottom;
};

// What a test of the instance against a rectangle uses: its bounding box when
// it has a sprite or a mask (recomputed first when dirty), else its position.
struct Extent {
    bool box;
    Rect rect;
};

bool SpriteExists(int32_t sprite)
{
    return g_instanceHooks.spriteFrameCount != nullptr && g_instanceHooks.spriteFrameCount(sprite) >= 0;
}

Extent ExtentOf(CInstance* instance)
{
    if (!SpriteExists(instance->sprite_index) && !SpriteExists(instance->mask_index))
        return {false, {instance->x, instance->y, instance->x, instance->y}};
    if (instance->m_bboxDirty && g_instanceHooks.computeBoundingBox) g_instanceHooks.computeBoundingBox(instance);
    return {true, {static_cast<float>(instance->bbox_left), static_cast<float>(instance->bbox_top),
                   static_cast<float>(instance->bbox_right), static_cast<float>(instance->bbox_bottom)}};
}

// Wholly outside the rectangle (edges touching count as inside).
bool Outside(const Extent& e, const Rect& r)
{
    return e.rect.right < r.left || e.rect.left > r.right || e.rect.bottom < r.top || e.rect.top > r.bottom;
}

// Not wholly inside the rectangle.
bool Crosses(const Extent& e, const Rect& r)
{
    return e.rect.left < r.left || e.rect.right > r.right || e.rect.top < r.top || e.rect.bottom > r.bottom;
}

float RoundHalfEven(float value)
{
    return std::nearbyint(value);
}

// The room rectangle a view shows.
Rect ViewRect(const RoomView& view)
{
    if (!g_NewBehaviour) {
        return {RoundHalfEven(view.xview), RoundHalfEven(view.yview), RoundHalfEven(view.xview + view.wview),
                RoundHalfEven(view.yview + view.hview)};
    }
    float m[16];
    if (!g_roomDrawHooks.cameraInverseViewProjection || !g_roomDrawHooks.cameraInverseViewProjection(view.cameraId, m))
        return {0, 0, 0, 0};
    Rect r{};
    bool first = true;
    for (float cx : {-1.0f, 1.0f}) {
        for (float cy : {-1.0f, 1.0f}) {
            // Row vector (cx, cy, 0, 1) times the matrix.
            float x = cx * m[0] + cy * m[4] + m[12];
            float y = cx * m[1] + cy * m[5] + m[13];
            const float w = cx * m[3] + cy * m[7] + m[15];
            if (w != 0.0f && w != 1.0f) {
                x /= w;
                y /= w;
            }
            r = first ? Rect{x, y, x, y}
                      : Rect{std::min(r.left, x), std::min(r.top, y), std::max(r.right, x), std::max(r.bottom, y)};
            first = false;
        }
    }
    return {std::trunc(r.left), std::trunc(r.top), std::trunc(r.right), std::trunc(r.bottom)};
}

// Performs (other, sub) for every admitted instance for which `when` holds.
template <class When>
void DispatchOtherWhen(int32_t sub, When when)
{
    Dispatch_Walk(EVENT_OTHER, sub, EventStamp_Take(), [sub, &when](CInstance* instance) {
        if (when(instance)) Event_Perform(instance, instance, EVENT_OTHER, sub);
    });
}

} // namespace

void HandleOther()
{
    ProfilePhase profile(PHASE_HANDLE_OTHER);
    if (g_currentRoom.room == nullptr) return;
    const Rect room{0, 0, static_cast<float>(g_currentRoom.room->m_width), static_cast<float>(g_currentRoom.room->m_height)};
    // Outside room: once on leaving; the mark is cleared when the instance is back.
    Dispatch_Walk(EVENT_OTHER, 0, EventStamp_Take(), [&room](CInstance* instance) {
        if (!Outside(ExtentOf(instance), room)) {
            instance->m_outsideRoom = 0;
        } else if (!instance->m_outsideRoom) {
            Event_Perform(instance, instance, EVENT_OTHER, 0);
            instance->m_outsideRoom = 1;
        }
    });
    DispatchOtherWhen(1, [&room](CInstance* instance) { return Crosses(ExtentOf(instance), room); });
    if (!g_currentRoom.room->m_viewsEnabled) return;
    for (int32_t v = 0; v < ROOM_VIEW_SLOTS; ++v) {
        if (g_currentRoom.room == nullptr || !g_currentRoom.room->m_views[v]->visible) continue;
        const Rect rect = ViewRect(*g_currentRoom.room->m_views[v]);
        DispatchOtherWhen(40 + v, [&rect](CInstance* instance) { return Outside(ExtentOf(instance), rect); });
    }
    for (int32_t v = 0; v < ROOM_VIEW_SLOTS; ++v) {
        if (g_currentRoom.room == nullptr || !g_currentRoom.room->m_views[v]->visible) continue;
        const Rect rect = ViewRect(*g_currentRoom.room->m_views[v]);
        DispatchOtherWhen(50 + v, [&rect](CInstance* instance) { return Crosses(ExtentOf(instance), rect); });
    }
}

void Async_Process()
{
    if (g_stepServiceHooks.iapEvents) g_stepServiceHooks.iapEvents();
    if (g_stepServiceHooks.scriptCallbacks) g_stepServiceHooks.scriptCallbacks();
    if (g_stepServiceHooks.extensionCallbacks) g_stepServiceHooks.extensionCallbacks();
    Http_ReapThreads();
    AsyncRequests_Process(Async_DispatchOther);
}

void Async_DispatchOther(int32_t number)
{
    const bool served = (number >= 60 && number <= 64) || number == 67 || (number >= 69 && number <= 75);
    if (!served) return;
    Dispatch_Walk(EVENT_OTHER, number, EventStamp_Take(), [number](CInstance* instance) {
        PerformEvent(instance, instance, instance->object_index, EVENT_OTHER, number);
    });
}
