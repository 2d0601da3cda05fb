/*
 * Fills the runner's tables of function pointers with the instance, object and timeline functions,
 * so that callers of those tables can walk, find and name instances. Instances_RegisterModule
 * registers the chunk readers and hooks, and calls Instances_InstallLookups for the lookups on the
 * way. The lookups pass instances as KWObjectBase pointers and cast them back without a check, so
 * their callers must hand in instances.
 */
#include "Run/Run_Module.h"

#include "Base/Error_Context.h"
#include "Code/Code_Variable.h"
#include "IO/IO_Window.h"
#include "Object/Object_Instance.h"
#include "Object/Object_Main.h"
#include "Object/Object_StepQueues.h"
#include "Room/Room_Layers.h"
#include "Room/Room_Main.h"
#include "Run/Run_Frame.h"
#include "Run/Run_Collision.h"
#include "Run/Run_Event.h"
#include "Run/Run_RoomRequest.h"
#include "Run/Run_Step.h"
#include "Skeleton/Skeleton_Animation.h"
#include "Timeline/Timeline_Main.h"

namespace {

CInstance* AsInstance(KWObjectBase* o)
{
    return static_cast<CInstance*>(o);
}

bool WalkQueue(const PointerList& queue, InstanceVisitor visit, void* context)
{
    // The count is read again on each pass, so an entry that visit appends to the queue is still
    // met in the same walk.
    for (int32_t i = 0; i < queue.count; ++i)
        if (!visit(static_cast<CInstance*>(queue.items[i]), context)) return false;
    return true;
}

void ForEachInstance(InstanceWalkList list, int32_t objectIndex, InstanceVisitor visit, void* context)
{
    switch (list) {
    case InstanceWalkList::Room:
        if (g_currentRoom.room == nullptr) return;
        for (CInstance* i = g_currentRoom.room->m_active.head; i != nullptr;) {
            // The link is read before the visit, so visit may take the current instance out of the
            // list without breaking the walk.
            CInstance* next = i->m_next;
            if (!visit(i, context)) return;
            i = next;
        }
        return;
    case InstanceWalkList::Object:
        // An index without an object record gives no visits at all.
        if (const ObjectRecord* o = Object_Get(objectIndex)) {
            for (auto* n = o->m_instancesRecursive.First(); n != nullptr;) {
                auto* next = n->next;
                if (!visit(n->value, context)) return;
                n = next;
            }
        }
        return;
    case InstanceWalkList::PendingObjectChange:
        WalkQueue(g_ObjectChangeQueue, visit, context);
        return;
    case InstanceWalkList::PendingActivation:
        WalkQueue(g_ActivationQueue, visit, context);
        return;
    }
}

KWObjectBase* FindById(int32_t id)
{
    CInstance* i = InstanceMap::Find(id);
    // An instance marked for deletion can still be in the map; it counts as not found here.
    return i != nullptr && !i->m_markedForDeletion ? i : nullptr;
}

bool IsAvailable(KWObjectBase* o)
{
    return Instance_IsLive(AsInstance(o));
}

int32_t ObjectIndexOf(KWObjectBase* o)
{
    return AsInstance(o)->object_index;
}

bool ObjectIsA(int32_t object, int32_t ancestor)
{
    // Equal indices match before any record is looked up, so this holds even for an index that has
    // no object.
    if (object == ancestor) return true;
    const ObjectRecord* o = Object_Get(object);
    return o != nullptr && o->HasAncestor(ancestor);
}

const char* ObjectName(int32_t index)
{
    return Object_Exists(index) ? Object_GetName(index) : nullptr;
}

} // namespace

void Instances_InstallLookups()
{
    g_instanceWalks.forEach = ForEachInstance;
    g_instanceWalks.findById = FindById;
    g_instanceWalks.isAvailable = IsAvailable;
    g_instanceWalks.objectIndexOf = ObjectIndexOf;
    g_instanceWalks.objectIsA = ObjectIsA;
    g_instanceWalks.objectName = ObjectName;
    g_errorHooks.objectName = Object_GetName;
    g_errorHooks.timelineName = TimeLine_GetName;
    g_skeletonHooks.performEvent = Event_Perform;
    RoomRequest_InstallErrorHooks();
}

void Instances_RegisterModule()
{
    Object_RegisterReaders();
    Room_RegisterReaders();
    Layer_InstallHooks();
    TimeLine_RegisterReaders();
    Instances_InstallLookups();
    Collision_InstallHooks();
    g_windowHooks.refreshJoysticks = Joystick_DetectAgain;
}
