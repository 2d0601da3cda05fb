// Objects: the class of a set of instances. The record names a sprite, mask,
// depth, flags, an optional parent and a physics shape, and holds for every
// event type and sub-event the event unit whose code runs when that event
// fires, plus the object's two instance lists.
#pragma once

#include "Platform/Platform_SLinkedList.h"

#include <cstdint>

class CCode;
class CInstance;

enum : uint32_t {
    OBJECT_FLAG_SOLID = 0x1,
    OBJECT_FLAG_VISIBLE = 0x2,
    OBJECT_FLAG_PERSISTENT = 0x4,
    OBJECT_FLAG_COLLISION_PAIR = 0x8, // set by the pair builder
    OBJECT_FLAG_COLLISIONS = 0x10,    // object_set_collisions; off keeps the object out of the collision index
    OBJECT_FLAGS_CLEARED = OBJECT_FLAG_VISIBLE | OBJECT_FLAG_COLLISIONS,
};

enum : int32_t {
    EVENT_CREATE = 0,
    EVENT_DESTROY = 1,
    EVENT_ALARM = 2,
    EVENT_STEP = 3,
    EVENT_COLLISION = 4,
    EVENT_KEYBOARD = 5,
    EVENT_MOUSE = 6,
    EVENT_OTHER = 7,
    EVENT_DRAW = 8,
    EVENT_KEYPRESS = 9,
    EVENT_KEYRELEASE = 10,
    EVENT_TYPE_COUNT = 12, // type 11 has no name and no dispatch
};

// The relative flag of the legacy action being run (built-in variable
// argument_relative); events run with it cleared.
extern bool g_ArgumentRelative;

// The code holder of one object event or timeline moment. It has code exactly
// when its text is non-null; lookups ignore events without code.
class CEvent {
public:
    CEvent() = default;
    virtual ~CEvent();
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    // Binds the event to the code entry of its first action, when the game
    // has code; a second load replaces the unit.
    void Load(int32_t codeIndex);
    bool Prepare() { return true; }
    // Runs the code with argument_relative cleared; false when the run failed.
    bool Execute(CInstance* self, CInstance* other);
    // object_event_clear: the code stays in place.
    void Clear() {}
    bool HasCode() const { return m_text != nullptr; }

    CCode* m_code = nullptr;
    const char* m_text = nullptr;
};

struct ObjectEventList {
    int32_t count;
    CEvent** events; // indexed by sub-event; null where there is no event
};

class ObjectRecord {
public:
    explicit ObjectRecord(int32_t index);
    ~ObjectRecord();
    ObjectRecord(const ObjectRecord&) = delete;
    ObjectRecord& operator=(const ObjectRecord&) = delete;

    // Back to the cleared state: no sprite, parent or mask, flags 18, depth 0,
    // no name, no events, empty instance lists.
    void Clear();
    // The object's own event with code; no parents. A bad (type, sub) is a
    // fatal "Invalid event argument".
    CEvent* GetEvent(int32_t type, int32_t sub) const;
    // The event slot for (type, sub), growing the list (new slots empty).
    CEvent*& EventSlot(int32_t type, int32_t sub);
    // True when `index` is the parent, the parent's parent, and so on.
    bool HasAncestor(int32_t index) const;
    void SetName(const char* name);

    uint32_t m_flags = OBJECT_FLAGS_CLEARED;
    int32_t m_spriteIndex = -1;
    int32_t m_depth = 0;
    int32_t m_parentIndex = -1; // negative: no parent
    int32_t m_maskIndex = -1;   // -1: the sprite's
    char* m_name = nullptr;
    int32_t m_index;
    uint8_t m_usesPhysics = 0, m_physicsSensor = 0;
    int32_t m_physicsShape = 0, m_physicsGroup = 0;
    float m_physicsDensity = 0, m_physicsRestitution = 0, m_physicsLinearDamping = 0, m_physicsAngularDamping = 0,
          m_physicsFriction = 0;
    uint8_t m_physicsAwake = 0, m_physicsKinematic = 0;
    int32_t m_physicsPointCount = 0;
    float* m_physicsPoints = nullptr; // point-count (x, y) pairs
    ObjectRecord* m_parent = nullptr; // set by Object_LinkParents
    ObjectEventList m_events[EVENT_TYPE_COUNT] = {};
    SLinkedList<CInstance> m_instances;          // instances of exactly this object
    SLinkedList<CInstance> m_instancesRecursive; // also those of its descendants

    bool IsSolid() const { return (m_flags & OBJECT_FLAG_SOLID) != 0; }
    bool IsVisible() const { return (m_flags & OBJECT_FLAG_VISIBLE) != 0; }
    bool IsPersistent() const { return (m_flags & OBJECT_FLAG_PERSISTENT) != 0; }
};
