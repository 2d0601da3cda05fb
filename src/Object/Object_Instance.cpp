/*
 * Creates instances, binds them to an object, keeps their image and position state consistent, and
 * takes them out of service. The constructor binds through SetObject, which copies the object's
 * properties; setters that affect the bounding box end in MarkChanged, which flags the box and
 * notifies the collision index. Removal goes through LeaveTables, whether the instance is deleted
 * at once or retired for the collector.
 */
#include "Object/Object_Instance.h"

#include "Code/Code_Compiled.h"
#include "Object/Object_InstanceMap.h"
#include "Object/Object_Main.h"
#include "Object/Object_StepQueues.h"
#include "Option/Option_Header.h"
#include "Support/Support_DataFile.h"

InstanceHooks g_instanceHooks = {};

namespace {

// Stores a new value in a field; true when it differs from the one held.
template <class T>
bool Replace(T& field, T value)
{
    if (field == value) return false;
    field = value;
    return true;
}

} // namespace

// The constructor hands this count to the base class, so the link record or data table must be
// loaded before an instance is made. A record with a count of 0 falls through to the data table.
int32_t Instance_VariableCount()
{
    const CompiledCodeLinkRecord* record = LinkRecord_Get();
    if (record != nullptr && record->instanceCount > 0) return static_cast<int32_t>(record->instanceCount);
    return g_DataTables.instanceVariableCount;
}

CInstance::CInstance(float px, float py, int32_t instanceId, int32_t objectIndex, bool addToObjectLists)
    : KWObjectBase(Instance_VariableCount(), INSTANCE_DEFAULT_SLOT_KIND)
{
    for (int32_t& a : alarm) a = -1;
    m_checkLink.Reset();
    m_movedLink.Reset();
    m_checkLink.instance = m_movedLink.instance = this;
    m_creationStamp = EventStamp;
    SetObject(objectIndex, addToObjectLists);
    x = xstart = xprevious = px;
    y = ystart = yprevious = py;
    id = instanceId;
    m_registryIndex = ScriptObjectRegistry_Add(this);
    m_objectKind = OBJECT_KIND_INSTANCE;
}

CInstance::~CInstance()
{
    // Nothing may keep pointing at a deleted instance.
    LeaveTables();
    DeleteSkeleton();
    ScriptObjectRegistry_Remove(this);
}

void CInstance::LeaveTables()
{
    // A change of object not applied yet leaves the instance in the lists of
    // its previous object.
    Object_RemoveInstance(m_previousObject, this);
    Object_RemoveInstance(m_object, this);
    m_previousObject = nullptr;
    if (m_physicsBody != nullptr && g_instanceHooks.destroyPhysicsBody) g_instanceHooks.destroyPhysicsBody(this);
    if (g_instanceHooks.collisionRemoveInstance) g_instanceHooks.collisionRemoveInstance(this);
    InstanceMap::RemoveInstance(this);
    StepQueues_Forget(this);
}

void CInstance::DeleteSkeleton()
{
    if (m_skeleton != nullptr && g_instanceHooks.skeletonDelete) g_instanceHooks.skeletonDelete(m_skeleton);
    m_skeleton = nullptr;
}

void CInstance::EnterAsNew()
{
    m_creationStamp = EventStamp;
    m_mouseOver = 2;
}

void Instance_Release(CInstance* instance)
{
    if (instance == nullptr) return;
    // An instance without a registry place is deleted directly, even while the object runtime is
    // on.
    if (!g_ScriptObjectsOn || instance->m_registryIndex < 0) {
        delete instance;
        return;
    }
    // LeaveTables finds the object's lists through m_object, so it must run before that pointer is
    // cleared.
    instance->LeaveTables();
    instance->DeleteSkeleton();
    // Its object's record may go before the collector frees it.
    instance->m_object = nullptr;
    instance->m_markedForDeletion = 1;
    // From here on GetSkeleton makes no new skeleton and MarkChanged no longer reaches the
    // collision index.
    instance->m_objectKind = OBJECT_KIND_RETIRED_INSTANCE;
}

void CInstance::MarkChanged()
{
    m_bboxDirty = 1;
    // A retired instance stays out of the collision lists.
    if (g_instanceHooks.collisionMarkMoved && m_objectKind == OBJECT_KIND_INSTANCE)
        g_instanceHooks.collisionMarkMoved(this);
}

void CInstance::SetObject(int32_t objectIndex, bool addToObjectLists)
{
    object_index = objectIndex;
    if (m_object != nullptr) {
        Object_RemoveInstance(m_object, this);
        m_object = nullptr;
    }
    // Only the stored field turns -1 into 0; the lookup below still gets the original argument.
    if (object_index == -1) object_index = 0;
    ObjectRecord* o = Object_Get(objectIndex);
    if (o == nullptr) return;
    m_object = o;
    if (addToObjectLists) Object_AddInstance(o, this);
    TakeObjectProperties(o);
    MarkChanged();
}

// Writes mask_index directly, without SetMaskIndex, because SetSpriteIndex at the end calls
// MarkChanged in any case.
void CInstance::TakeObjectProperties(const ObjectRecord* o)
{
    mask_index = o->m_maskIndex;
    depth = static_cast<float>(o->m_depth);
    solid = o->IsSolid();
    visible = o->IsVisible();
    persistent = o->IsPersistent();
    SetSpriteIndex(o->m_spriteIndex);
}

void CInstance::SetSpriteIndex(int32_t sprite)
{
    // Must be set before GetSkeleton below, which builds the skeleton for the sprite named here.
    sprite_index = sprite;
    const int32_t frames = g_instanceHooks.spriteFrameCount ? g_instanceHooks.spriteFrameCount(sprite) : -1;
    int32_t frameCount = 0;
    if (frames >= 0) {
        frameCount = frames;
        if (m_skeleton != nullptr && g_instanceHooks.skeletonDelete) g_instanceHooks.skeletonDelete(m_skeleton);
        m_skeleton = nullptr;
        GetSkeleton();
    }
    // The fraction is dropped before the test: image_index 3.7 stays with 4 frames but returns to
    // 0 with 3. An unknown sprite counts as 0 frames, so an image_index of 0 or more returns to 0.
    if (static_cast<int64_t>(image_index) >= frameCount) image_index = 0;
    MarkChanged();
}

void CInstance::SetMaskIndex(int32_t mask)
{
    // Replace reports no change for the value already held, so the bounding box is not dirtied for
    // nothing.
    if (Replace(mask_index, mask)) MarkChanged();
}

void CInstance::SetImageXScale(float value)
{
    if (Replace(image_xscale, value)) MarkChanged();
}

void CInstance::SetImageYScale(float value)
{
    if (Replace(image_yscale, value)) MarkChanged();
}

void CInstance::SetImageAngle(float value)
{
    if (Replace(image_angle, value)) MarkChanged();
}

void CInstance::SetPosition(float px, float py)
{
    if (px == x && py == y) return;
    x = px;
    y = py;
    MarkChanged();
}

int32_t CInstance::GetImageNumber()
{
    const int32_t frames = g_instanceHooks.spriteFrameCount ? g_instanceHooks.spriteFrameCount(sprite_index) : -1;
    if (frames < 0) return 0;
    // A skeleton sprite's count comes from its skeleton, not from the sprite, and is 0 when there
    // is none.
    if (g_instanceHooks.spriteIsSkeleton && g_instanceHooks.spriteIsSkeleton(sprite_index)) {
        void* skeleton = GetSkeleton();
        return skeleton != nullptr && g_instanceHooks.skeletonFrameCount ? g_instanceHooks.skeletonFrameCount(skeleton)
                                                                        : 0;
    }
    return frames;
}

void* CInstance::GetSkeleton()
{
    if (m_skeleton == nullptr && m_objectKind == OBJECT_KIND_INSTANCE && g_instanceHooks.spriteIsSkeleton &&
        g_instanceHooks.spriteIsSkeleton(sprite_index) && g_instanceHooks.skeletonCreate) {
        m_skeleton = g_instanceHooks.skeletonCreate(sprite_index);
    }
    return m_skeleton;
}
