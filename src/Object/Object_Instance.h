// Instances: one instance of an object in a room, with its identity, object
// binding, image state, position and motion, bounding box, alarms, path and
// timeline state, depth, layer and the links of the room's lists. It is a
// script object of kind 1 whose numbered slots hold the instance variables.
#pragma once

#include "Code/Code_Object.h"

#include <cstdint>

class CInstance;
class IBuffer;
class CCode;
class ObjectRecord;
class RoomObject;
struct SavedNameList;

constexpr int32_t INSTANCE_ALARM_COUNT = 12;
constexpr uint32_t INSTANCE_DEFAULT_SLOT_KIND = 0xFFFFFF; // unset

// A link of one of the collision pass's lists; it starts linked to itself.
// `instance` names the instance that holds the link (null in a list's sentinel).
struct InstanceLink {
    InstanceLink* next;
    InstanceLink* previous;
    void* owner;
    CInstance* instance;
    void Reset()
    {
        next = previous = this;
        owner = nullptr;
    }
};

class CInstance : public KWObjectBase {
public:
    // Bound to `objectIndex` (added to its lists when `addToObjectLists`), at
    // (x, y), with the creation stamp taken from the event-pass counter.
    CInstance(float x, float y, int32_t id, int32_t objectIndex, bool addToObjectLists);
    ~CInstance() override;

    void SetObject(int32_t objectIndex, bool addToObjectLists);
    // The properties an instance takes from the object it becomes one of.
    void TakeObjectProperties(const ObjectRecord* object);
    // instance_change: takes the new object's settings now; the object lists
    // follow after the phase (ApplyObjectChange). Both work on the current
    // room (Run/Run_InstanceChange.cpp).
    void ChangeObject(int32_t objectIndex);
    void ApplyObjectChange();

    void SetSpriteIndex(int32_t sprite);
    void SetMaskIndex(int32_t mask);
    void SetImageXScale(float value);
    void SetImageYScale(float value);
    void SetImageAngle(float value);
    void SetPosition(float x, float y);
    // Sets the bounding-box-dirty flag and tells the collision index.
    void MarkChanged();

    // Collision tests of the instance's mask (Run/Run_InstanceCollision.cpp);
    // precise asks for the pixel mask where the sprite has one.
    bool CollisionPoint(float px, float py, bool precise);
    bool CollisionRectangle(float x1, float y1, float x2, float y2, bool precise);
    bool CollisionEllipse(float x1, float y1, float x2, float y2, bool precise);
    bool CollisionLine(float x1, float y1, float x2, float y2, bool precise);

    // A body for an instance of an object with physics settings, in the
    // room's world: a circle or a polygon from the object's shape points,
    // scaled by the image scale. Nothing without a sprite or a world.
    void CreatePhysicsFixture(RoomObject* room);
    // The body destroyed (in its own world) and made again.
    void RebuildPhysicsFixture(RoomObject* room);

    int32_t GetAlarm(int32_t i) const { return i >= 0 && i < INSTANCE_ALARM_COUNT ? alarm[i] : -1; }
    void SetAlarm(int32_t i, int32_t value)
    {
        if (i >= 0 && i < INSTANCE_ALARM_COUNT) alarm[i] = value;
    }
    int32_t GetImageNumber();
    void* GetSkeleton();

    // Leaves the object lists, the physics world, the collision lists, the id
    // map and the step queues; its variables and the rest of its state stay
    // (a persistent instance carried to the next room, a retired one).
    void LeaveTables();
    void DeleteSkeleton();
    // Starts in a room as a new instance does: created at this pass, the
    // mouse outside it.
    void EnterAsNew();

    // Copies another instance's state (not its stamp, registry place, physics
    // body, list links or path start point).
    void CopyFrom(const CInstance* source, bool addToObjectLists);
    // The saved form of a game save, with the values of the variables the
    // save's list names (see SavedNameList) when it keeps one.
    void Serialise(IBuffer* buffer, const SavedNameList& names);
    // False (nothing more read) when the buffer ends before the form does.
    bool Deserialise(IBuffer* buffer, bool addToObjectLists, const SavedNameList& names);

    uint8_t m_bboxDirty = 0;
    uint8_t visible = 0, solid = 0, persistent = 0;
    uint8_t m_markedForDeletion = 0;
    uint8_t m_deactivated = 0;
    uint8_t m_onDeactivatedList = 0; // which of the room's two lists holds it
    uint8_t m_destroyEventRaised = 0;
    uint8_t m_roomStartCreation = 0;
    uint8_t m_createEventDone = 0;
    int64_t m_creationStamp = 0;
    int32_t id = 0;
    int32_t object_index = 0;
    ObjectRecord* m_object = nullptr;
    void* m_physicsBody = nullptr;
    void* m_skeleton = nullptr;
    int32_t sprite_index = -1;
    float image_index = 0, image_speed = 1, image_xscale = 1, image_yscale = 1, image_angle = 0, image_alpha = 1;
    uint32_t image_blend = 0xFFFFFF;
    int32_t mask_index = -1;
    uint8_t precise = 0;
    float x = 0, y = 0, xstart = 0, ystart = 0, xprevious = 0, yprevious = 0;
    float direction = 0, speed = 0, friction = 0, gravity_direction = 270, gravity = 0, hspeed = 0, vspeed = 0;
    int32_t bbox_left = 0, bbox_top = 0, bbox_right = 0, bbox_bottom = 0;
    int32_t alarm[INSTANCE_ALARM_COUNT];
    int32_t path_index = -1;
    float path_position = 0, path_positionprevious = 0, path_speed = 0, path_scale = 1, path_orientation = 0;
    int32_t path_endaction = 0;
    float m_pathStartX = 0, m_pathStartY = 0;
    int32_t timeline_index = -1;
    float m_timelinePrevious = 0, timeline_position = 0, timeline_speed = 1;
    uint8_t timeline_running = 0, timeline_loop = 0;
    uint8_t m_outsideRoom = 0;
    CCode* m_creationCode = nullptr;
    ObjectRecord* m_previousObject = nullptr;
    int32_t m_mouseOver = 2;
    int32_t layer = -1;
    uint8_t m_onLayer = 0;
    CInstance* m_next = nullptr;
    CInstance* m_previous = nullptr;
    float depth = 0;
    float m_sortDepth = 0;
    int32_t m_collisionStamp = -1;
    InstanceLink m_checkLink, m_movedLink;
    uint8_t m_inCollisionIndex = 0; // an entry of the collision index holds it
};

// Lets go of an instance its room no longer holds. While the object runtime
// is on, values may still hold it (`this` kept in a variable): it then leaves
// every table, is marked for deletion and retired, its variables still
// readable, and the collector frees it once no value holds it. Otherwise it
// is deleted at once.
void Instance_Release(CInstance* instance);

// Neither marked for deletion nor deactivated: events and commands reach it.
inline bool Instance_IsLive(const CInstance* instance)
{
    return !instance->m_markedForDeletion && !instance->m_deactivated;
}

// The number of instance-variable slots every instance has and a save
// carries: the compiled game's count from its link record, else the count
// of the data file's variable chunk.
int32_t Instance_VariableCount();

// The shape an instance of a physics object has bound to it: a circle whose
// radius is the object's second shape point's x times `scale`, or a polygon
// of the object's points times (xscale, yscale), in reverse order when
// `reversed`; the body's origin lies `offset` pixels from the instance's.
struct PhysicsShapeRequest {
    enum Kind : int32_t { NONE, CIRCLE, POLYGON };
    Kind kind = NONE;
    float scale = 1;
    float xscale = 1, yscale = 1;
    bool reversed = false;
    float offsetX = 0, offsetY = 0;
};

// What instances need of the modules around them; each is installed by its
// owner, and a null entry does nothing (or answers neutrally).
struct InstanceHooks {
    // Collision index (the collision pass).
    void (*collisionMarkMoved)(CInstance* instance);
    void (*collisionAddInstance)(CInstance* instance);
    void (*collisionRemoveInstance)(CInstance* instance);
    // Recomputes the bounding box (with the collision index update).
    void (*computeBoundingBox)(CInstance* instance);
    // Physics: the body's destruction in the world it belongs to (the
    // instance keeps no body), and the binding of an object's shape in a
    // room's world.
    void (*destroyPhysicsBody)(CInstance* instance);
    void (*bindPhysicsShape)(CInstance* instance, void* world, const PhysicsShapeRequest& shape);
    // Sprites: the frame count of a sprite (-1 when it names none), whether it
    // is a skeleton sprite, and the skeleton instances of such sprites.
    int32_t (*spriteFrameCount)(int32_t sprite);
    bool (*spriteIsSkeleton)(int32_t sprite);
    void* (*skeletonCreate)(int32_t sprite);
    void* (*skeletonCopy)(void* skeleton);
    void (*skeletonDelete)(void* skeleton);
    int32_t (*skeletonFrameCount)(void* skeleton);
    // Motion: friction and gravity once a step, and one step along the
    // followed path (true when an end was reached at a path speed other than 0).
    void (*motionApplyFrictionGravity)(CInstance* instance);
    bool (*motionPathStep)(CInstance* instance);
};
extern InstanceHooks g_instanceHooks;
