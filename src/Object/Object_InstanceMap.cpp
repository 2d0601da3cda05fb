/*
 * Finds instances by id through a hash table, and edits the doubly linked lists that hold
 * instances in order. The table is made by the first Insert; until then, and after Release,
 * lookups find nothing and removals do nothing. The lists run through m_next and m_previous inside
 * the instance, so an instance can be in only one such list at a time.
 */
#include "Object/Object_InstanceMap.h"

#include "Object/Object_Instance.h"

namespace {

CHash<CInstance>* g_instanceMap = nullptr;

CHash<CInstance>& Map()
{
    if (g_instanceMap == nullptr) g_instanceMap = new CHash<CInstance>(InstanceMap::BUCKETS);
    return *g_instanceMap;
}

} // namespace

void InstanceMap::Insert(int32_t id, CInstance* instance)
{
    Map().Insert(id, instance);
}

CInstance* InstanceMap::Find(int32_t id)
{
    return g_instanceMap != nullptr ? g_instanceMap->Find(id) : nullptr;
}

bool InstanceMap::Remove(int32_t id)
{
    return g_instanceMap != nullptr && g_instanceMap->Remove(id);
}

bool InstanceMap::RemoveInstance(const CInstance* instance)
{
    return g_instanceMap != nullptr && g_instanceMap->RemoveValue(instance->id, instance);
}

void InstanceMap::Clear(bool deleteInstances)
{
    if (g_instanceMap == nullptr) return;
    g_instanceMap->RemoveAll([deleteInstances](CInstance* instance) {
        // The destructor calls RemoveInstance on this same map, so RemoveAll must cope with that
        // call while it runs.
        if (deleteInstances) delete instance;
    });
}

int32_t InstanceMap::Count()
{
    return g_instanceMap != nullptr ? g_instanceMap->Count() : 0;
}

void InstanceMap::Release()
{
    delete g_instanceMap;
    g_instanceMap = nullptr;
}

InstanceMap::Node* InstanceMap::BucketHead(int32_t bucket)
{
    return g_instanceMap != nullptr ? g_instanceMap->BucketAt(bucket).first : nullptr;
}

void Instance_FreeAll()
{
    InstanceMap::Clear(true);
}

void InstanceList_InsertByDepth(InstanceList& list, CInstance* instance)
{
    ++list.count;
    // The list is ordered by this copy, so a later change of depth does not disturb it until the
    // instance is inserted again.
    instance->m_sortDepth = instance->depth;
    // The search runs from the tail and stops at the first depth not greater, so equals keep
    // arrival order: 20 put into 10, 20, 30 lands after the existing 20.
    CInstance* p = list.tail;
    while (p != nullptr && p->m_sortDepth > instance->depth) p = p->m_previous;
    instance->m_previous = p;
    if (p == nullptr) {
        instance->m_next = list.head;
        list.head = instance;
    } else {
        instance->m_next = p->m_next;
        p->m_next = instance;
    }
    if (instance->m_next != nullptr) instance->m_next->m_previous = instance;
    else list.tail = instance;
}

void InstanceList_Append(InstanceList& list, CInstance* instance)
{
    ++list.count;
    instance->m_next = nullptr;
    instance->m_previous = list.tail;
    if (list.tail != nullptr) list.tail->m_next = instance;
    else list.head = instance;
    list.tail = instance;
}

// Takes over the old depth copy along with the place, so the order holds even if the new
// instance's depth differs; count is unchanged.
void InstanceList_Replace(InstanceList& list, CInstance* old, CInstance* instance)
{
    instance->m_previous = old->m_previous;
    instance->m_next = old->m_next;
    instance->m_sortDepth = old->m_sortDepth;
    (instance->m_previous != nullptr ? instance->m_previous->m_next : list.head) = instance;
    (instance->m_next != nullptr ? instance->m_next->m_previous : list.tail) = instance;
    old->m_next = old->m_previous = nullptr;
}

// The instance must be in this list: one with both links null is taken for the sole member, and
// head and tail become null.
void InstanceList_Unlink(InstanceList& list, CInstance* instance)
{
    if (instance->m_previous != nullptr) instance->m_previous->m_next = instance->m_next;
    else list.head = instance->m_next;
    if (instance->m_next != nullptr) instance->m_next->m_previous = instance->m_previous;
    else list.tail = instance->m_previous;
    instance->m_next = instance->m_previous = nullptr;
    --list.count;
}
