// instance_change: the change of an instance's object, and its object lists
// and place in the current room's active list made to follow after the phase.
#include "Object/Object_Instance.h"

#include "Object/Object_InstanceMap.h"
#include "Object/Object_Main.h"
#include "Object/Object_StepQueues.h"
#include "Room/Room_Main.h"

void CInstance::ChangeObject(int32_t objectIndex)
{
    PointerList_AddUnique(g_ObjectChangeQueue, this);
    if (m_previousObject == nullptr) m_previousObject = m_object;
    object_index = objectIndex;
    ObjectRecord* o = Object_Get(objectIndex);
    m_object = o;
    if (o == nullptr) return;
    TakeObjectProperties(o);
    PointerList_AddUnique(g_DepthChangeQueue, this);
    RebuildPhysicsFixture(g_currentRoom.room);
    MarkChanged();
}

void CInstance::ApplyObjectChange()
{
    if (m_previousObject != nullptr) {
        Object_RemoveInstance(m_previousObject, this);
        m_previousObject = nullptr;
    }
    Object_AddInstance(m_object, this);
    if (!m_deactivated && g_currentRoom.room != nullptr) {
        InstanceList_Unlink(g_currentRoom.room->m_active, this);
        InstanceList_InsertByDepth(g_currentRoom.room->m_active, this);
    }
}
