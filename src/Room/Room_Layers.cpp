// The layer model: id maps, pools, the depth-ordered layer list, element
// lists and lookups.
#include "Room/Room_Layers.h"

#include "Object/Object_Instance.h"
#include "Support/Support_DataFile.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <strings.h>
#include <vector>

LayerState g_layers;

// ---------------------------------------------------------------------------
// IdMap.

IdMap::IdMap(int32_t capacity)
{
    Allocate(capacity);
}

IdMap::~IdMap()
{
    delete[] m_slots;
}

void IdMap::Allocate(int32_t capacity)
{
    m_slots = new Slot[size_t(capacity)]();
    m_capacity = capacity;
    m_count = 0;
    m_mask = uint32_t(capacity - 1);
    m_threshold = int32_t(float(capacity) * 0.8f);
}

void IdMap::Clear()
{
    for (int32_t i = 0; i < m_capacity; ++i) m_slots[i] = Slot{};
    m_count = 0;
}

void IdMap::Grow()
{
    Slot* old = m_slots;
    const int32_t oldCapacity = m_capacity;
    Allocate(oldCapacity * 2);
    for (int32_t i = 0; i < oldCapacity; ++i)
        if (old[i].hash != 0) Insert(old[i].key, old[i].value);
    delete[] old;
}

void IdMap::Insert(int32_t key, void* value)
{
    if (m_count > m_threshold) Grow();
    ++m_count;
    Slot entry{key, value, Hash(key)};
    int32_t slot = int32_t(entry.hash & m_mask);
    int32_t distance = 0;
    for (;;) {
        Slot& resident = m_slots[slot];
        if (resident.hash == 0) {
            resident = entry;
            return;
        }
        const int32_t residentDistance = Distance(slot);
        if (residentDistance < distance) {
            std::swap(resident, entry);
            distance = residentDistance;
        } else if (residentDistance == distance && resident.hash == entry.hash && resident.key == entry.key) {
            resident.value = entry.value;
            --m_count; // a replacement adds nothing
            return;
        }
        slot = int32_t((uint32_t(slot) + 1) & m_mask);
        ++distance;
    }
}

int32_t IdMap::FindSlot(int32_t key) const
{
    const uint32_t hash = Hash(key);
    int32_t slot = int32_t(hash & m_mask);
    for (int32_t distance = 0; m_slots[slot].hash != 0 && distance <= Distance(slot); ++distance) {
        if (m_slots[slot].hash == hash && m_slots[slot].key == key) return slot;
        slot = int32_t((uint32_t(slot) + 1) & m_mask);
    }
    return -1;
}

void* IdMap::Find(int32_t key) const
{
    const int32_t slot = FindSlot(key);
    return slot >= 0 ? m_slots[slot].value : nullptr;
}

void IdMap::Remove(int32_t key)
{
    int32_t slot = FindSlot(key);
    if (slot < 0) return;
    for (;;) {
        const int32_t next = int32_t((uint32_t(slot) + 1) & m_mask);
        if (m_slots[next].hash == 0 || Distance(next) == 0) break;
        m_slots[slot] = m_slots[next];
        slot = next;
    }
    m_slots[slot] = Slot{};
    --m_count;
}

// ---------------------------------------------------------------------------
// Pools: free lists of records made in blocks whose size doubles at each refill.

namespace {

template <class Record>
class RecordPool {
public:
    explicit RecordPool(int32_t initial) : m_grow(initial) {}

    Record* Take()
    {
        if (m_free.empty()) Refill();
        Record* record = m_free.back();
        m_free.pop_back();
        return record;
    }
    void Return(Record* record)
    {
        *record = Record{};
        m_free.push_back(record);
    }

private:
    void Refill()
    {
        m_blocks.push_back(std::make_unique<Record[]>(size_t(m_grow)));
        Record* block = m_blocks.back().get();
        for (int32_t i = m_grow - 1; i >= 0; --i) m_free.push_back(&block[i]);
        m_grow *= 2;
    }

    int32_t m_grow;
    std::vector<std::unique_ptr<Record[]>> m_blocks;
    std::vector<Record*> m_free;
};

struct LayerPools {
    RecordPool<Layer> layers{32};
    RecordPool<BackgroundElement> backgrounds{32};
    RecordPool<InstanceElement> instances{256};
    RecordPool<OldTilemapElement> oldTilemaps{32};
    RecordPool<SpriteElement> sprites{64};
    RecordPool<TilemapElement> tilemaps{32};
    RecordPool<ParticleSystemElement> particleSystems{32};
    RecordPool<TileElement> tiles{1024};
    RecordPool<TileBlock> blocks{32};
};
std::unique_ptr<LayerPools> s_pools;

LayerPools& Pools()
{
    if (!s_pools) Layer_InitPools();
    return *s_pools;
}

template <class Element>
Element* Fresh(RecordPool<Element>& pool, uint32_t kind)
{
    Element* element = pool.Take();
    element->kind = kind;
    return element;
}

// An element back to the pool of its kind.
void ReturnElement(LayerElement* e)
{
    LayerPools& p = Pools();
    switch (e->kind) {
    case ELEMENT_BACKGROUND: p.backgrounds.Return(static_cast<BackgroundElement*>(e)); break;
    case ELEMENT_INSTANCE: p.instances.Return(static_cast<InstanceElement*>(e)); break;
    case ELEMENT_OLD_TILEMAP: p.oldTilemaps.Return(static_cast<OldTilemapElement*>(e)); break;
    case ELEMENT_SPRITE: p.sprites.Return(static_cast<SpriteElement*>(e)); break;
    case ELEMENT_TILEMAP: p.tilemaps.Return(static_cast<TilemapElement*>(e)); break;
    case ELEMENT_PARTICLE_SYSTEM: p.particleSystems.Return(static_cast<ParticleSystemElement*>(e)); break;
    case ELEMENT_TILE: p.tiles.Return(static_cast<TileElement*>(e)); break;
    default: break;
    }
}

void FreeLayerName(Layer* layer)
{
    if (layer->name != nullptr && !Layer_InGameData(layer->name)) std::free(const_cast<char*>(layer->name));
    layer->name = nullptr;
}

// ---------------------------------------------------------------------------
// The layer list.

void Unlink(RoomLayers& s, Layer* layer)
{
    (layer->previous ? layer->previous->next : s.head) = layer->next;
    (layer->next ? layer->next->previous : s.tail) = layer->previous;
    layer->next = layer->previous = nullptr;
    --s.count;
}

// Links the layer before `before` (null: at the tail).
void LinkBefore(RoomLayers& s, Layer* layer, Layer* before)
{
    layer->next = before;
    layer->previous = before ? before->previous : s.tail;
    (layer->previous ? layer->previous->next : s.head) = layer;
    (before ? before->previous : s.tail) = layer;
    ++s.count;
}

Layer* NewLayer(RoomObject* room, int32_t depth, const char* name, bool managed)
{
    if (Layer_RoomState(room) == nullptr) return nullptr;
    Layer* layer = Pools().layers.Take();
    g_layers.lastLayerId = std::max(g_layers.lastLayerId, g_layers.largestLoadedLayerId) + 1;
    layer->id = g_layers.lastLayerId;
    layer->depth = depth;
    layer->managed = managed ? 1 : 0;
    layer->name = name != nullptr ? strdup(name) : nullptr;
    Layer_InsertByDepth(room, layer);
    return layer;
}

void UnlinkElement(Layer* layer, LayerElement* e)
{
    (e->previous ? e->previous->next : layer->head) = e->next;
    (e->next ? e->next->previous : layer->tail) = e->previous;
    e->next = e->previous = nullptr;
    --layer->elementCount;
}

void AppendElement(Layer* layer, LayerElement* e)
{
    e->previous = layer->tail;
    e->next = nullptr;
    (layer->tail ? layer->tail->next : layer->head) = e;
    layer->tail = e;
    ++layer->elementCount;
    e->layer = layer;
}

void SetInstanceLayer(LayerElement* e, int32_t layerId)
{
    if (e->kind != ELEMENT_INSTANCE) return;
    CInstance* instance = static_cast<InstanceElement*>(e)->instance;
    if (instance == nullptr) return;
    instance->layer = layerId;
    instance->m_onLayer = 1;
}

// The moving layer's elements join `into`, after its own; the moving layer goes.
void Merge(RoomObject* room, Layer* moving, Layer* into)
{
    RoomLayers& s = *Layer_RoomState(room);
    while (LayerElement* e = moving->head) {
        UnlinkElement(moving, e);
        AppendElement(into, e);
        SetInstanceLayer(e, into->id);
    }
    Unlink(s, moving);
    s.layerIds.Remove(moving->id);
    FreeLayerName(moving);
    Pools().layers.Return(moving);
}

} // namespace

void Layer_InitPools()
{
    if (!s_pools) s_pools = std::make_unique<LayerPools>();
    g_layers.tilemapGlobalMask = TILEMAP_DEFAULT_MASK;
    delete g_layers.scriptInstance;
    g_layers.scriptInstance = nullptr;
}

void Layer_FreePools()
{
    delete g_layers.scriptInstance;
    g_layers.scriptInstance = nullptr;
    s_pools.reset();
}

void Layer_ResetState()
{
    delete g_layers.scriptInstance;
    g_layers = LayerState{};
}

bool Layer_InGameData(const void* pointer)
{
    const uint8_t* p = static_cast<const uint8_t*>(pointer);
    return p != nullptr && g_DataFile.base != nullptr && p >= g_DataFile.base && p < g_DataFile.base + g_DataFile.size;
}

RoomLayers* Layer_RoomState(const RoomObject* room)
{
    return room != nullptr ? room->m_layers : nullptr;
}

void Layer_InitRoom(RoomObject* room, int32_t capacity)
{
    if (room == nullptr || room->m_layers != nullptr) return;
    room->m_layers = new RoomLayers{nullptr, nullptr, 0, IdMap(capacity), IdMap(capacity), nullptr};
}

void Layer_FreeRoom(RoomObject* room)
{
    if (room == nullptr || room->m_layers == nullptr) return;
    Layer_FreeRoomLayers(room);
    delete room->m_layers;
    room->m_layers = nullptr;
}

bool Layer_RoomHasLayers(const RoomObject* room)
{
    const RoomLayers* s = Layer_RoomState(room);
    return s != nullptr && s->count > 0;
}

Layer* Layer_Create(RoomObject* room, int32_t depth, const char* name)
{
    return NewLayer(room, depth, name, false);
}

Layer* Layer_CreateManaged(RoomObject* room, int32_t depth)
{
    return NewLayer(room, depth, nullptr, true);
}

void Layer_InsertByDepth(RoomObject* room, Layer* layer)
{
    RoomLayers* s = Layer_RoomState(room);
    if (s == nullptr || layer == nullptr) return;
    Layer* before = s->head;
    while (before != nullptr && before->depth <= layer->depth) before = before->next;
    LinkBefore(*s, layer, before);
    s->layerIds.Insert(layer->id, layer);
}

void Layer_SetDepth(RoomObject* room, Layer* layer, int32_t depth, bool merge)
{
    RoomLayers* s = Layer_RoomState(room);
    if (s == nullptr || layer == nullptr || layer->depth == depth) return;
    const bool falls = depth < layer->depth;
    layer->depth = depth;
    if (falls) {
        Layer* after = layer->previous;
        while (after != nullptr && after->depth >= depth) after = after->previous;
        Layer* before = after != nullptr ? after->next : s->head;
        if (before == layer) return;
        Unlink(*s, layer);
        LinkBefore(*s, layer, after != nullptr ? after->next : s->head);
        return;
    }
    Layer* before = layer->next;
    while (before != nullptr && before->depth <= depth) {
        if (merge && before->depth == depth && before->managed && layer->managed) {
            Merge(room, layer, before);
            return;
        }
        before = before->next;
    }
    if (before == layer->next) return;
    Unlink(*s, layer);
    LinkBefore(*s, layer, before);
}

void Layer_Destroy(RoomObject* room, int32_t layerId)
{
    RoomLayers* s = Layer_RoomState(room);
    Layer* layer = Layer_FindById(room, layerId);
    if (layer == nullptr) return;
    while (layer->head != nullptr) Layer_RemoveElement(room, layer, layer->head);
    Unlink(*s, layer);
    s->layerIds.Remove(layer->id);
    FreeLayerName(layer);
    Pools().layers.Return(layer);
}

void Layer_FreeRoomLayers(RoomObject* room)
{
    RoomLayers* s = Layer_RoomState(room);
    if (s == nullptr) return;
    while (s->head != nullptr) Layer_Destroy(room, s->head->id);
    s->layerIds.Clear();
    s->elementIds.Clear();
    s->lastFound = nullptr;
}

Layer* Layer_FindById(RoomObject* room, int32_t id)
{
    RoomLayers* s = Layer_RoomState(room);
    return s != nullptr ? static_cast<Layer*>(s->layerIds.Find(id)) : nullptr;
}

Layer* Layer_FindByName(RoomObject* room, const char* name)
{
    RoomLayers* s = Layer_RoomState(room);
    if (s == nullptr || name == nullptr) return nullptr;
    for (Layer* layer = s->head; layer != nullptr; layer = layer->next)
        if (layer->name != nullptr && strcasecmp(layer->name, name) == 0) return layer;
    return nullptr;
}

Layer* Layer_FindAtDepth(RoomObject* room, int32_t depth, bool managedOnly)
{
    RoomLayers* s = Layer_RoomState(room);
    if (s == nullptr) return nullptr;
    for (Layer* layer = s->head; layer != nullptr; layer = layer->next)
        if (layer->depth == depth && (!managedOnly || layer->managed)) return layer;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Elements.

void Layer_AddElement(RoomObject* room, Layer* layer, LayerElement* element)
{
    RoomLayers* s = Layer_RoomState(room);
    if (s == nullptr || layer == nullptr || element == nullptr) return;
    AppendElement(layer, element);
    s->elementIds.Insert(element->id, element);
}

int32_t Layer_AddNewElement(RoomObject* room, Layer* layer, LayerElement* element, bool bind)
{
    if (Layer_RoomState(room) == nullptr || layer == nullptr || element == nullptr) return -1;
    element->id = g_layers.nextElementId++;
    Layer_AddElement(room, layer, element);
    if (bind) Layer_BindElement(room, layer, element);
    return element->id;
}

int32_t Layer_AddElementAtDepth(RoomObject* room, int32_t depth, LayerElement* element, bool bind, bool managed)
{
    Layer* layer = Layer_FindAtDepth(room, depth, managed);
    if (layer == nullptr) {
        if (!managed) return -1;
        layer = Layer_CreateManaged(room, depth);
    }
    return Layer_AddNewElement(room, layer, element, bind);
}

LayerElement* Layer_FindElement(RoomObject* room, int32_t id, Layer** layerOut)
{
    RoomLayers* s = Layer_RoomState(room);
    if (s == nullptr) return nullptr;
    LayerElement* e = s->lastFound != nullptr && s->lastFound->id == id
                          ? s->lastFound
                          : static_cast<LayerElement*>(s->elementIds.Find(id));
    if (e != nullptr) s->lastFound = e;
    if (layerOut != nullptr) *layerOut = e != nullptr ? e->layer : nullptr;
    return e;
}

LayerElement* Layer_FindElementOnLayer(Layer* layer, int32_t id)
{
    for (LayerElement* e = layer != nullptr ? layer->head : nullptr; e != nullptr; e = e->next)
        if (e->id == id) return e;
    return nullptr;
}

LayerElement* Layer_FindElementByName(Layer* layer, const char* name)
{
    if (layer == nullptr || name == nullptr) return nullptr;
    for (LayerElement* e = layer->head; e != nullptr; e = e->next)
        if (e->name != nullptr && strcasecmp(e->name, name) == 0) return e;
    return nullptr;
}

void Layer_RemoveElement(RoomObject* room, Layer* layer, LayerElement* element)
{
    RoomLayers* s = Layer_RoomState(room);
    if (layer == nullptr || element == nullptr) return;
    if (s != nullptr) {
        s->elementIds.Remove(element->id);
        if (s->lastFound == element) s->lastFound = nullptr;
    }
    Layer_UnbindElement(element);
    switch (element->kind) {
    case ELEMENT_BACKGROUND:
        delete static_cast<BackgroundElement*>(element)->data;
        break;
    case ELEMENT_OLD_TILEMAP:
        delete static_cast<OldTilemapElement*>(element)->tileTable;
        break;
    case ELEMENT_TILEMAP: {
        uint32_t* cells = static_cast<TilemapElement*>(element)->cells;
        if (!Layer_InGameData(cells)) delete[] cells;
        break;
    }
    default: break;
    }
    UnlinkElement(layer, element);
    ReturnElement(element);
}

void Layer_RemoveElementById(RoomObject* room, int32_t elementId, bool destroyEmpty)
{
    Layer* layer = nullptr;
    LayerElement* element = Layer_FindElement(room, elementId, &layer);
    if (element == nullptr || layer == nullptr) return;
    Layer_RemoveElement(room, layer, element);
    if (destroyEmpty && layer->managed && layer->elementCount == 0) Layer_Destroy(room, layer->id);
}

void Layer_MoveElement(RoomObject* room, LayerElement* element, Layer* target)
{
    if (Layer_RoomState(room) == nullptr || element == nullptr || target == nullptr || element->layer == target) return;
    if (element->layer != nullptr) UnlinkElement(element->layer, element);
    SetInstanceLayer(element, target->id);
    AppendElement(target, element);
}

LayerElement* Layer_NewElement(uint32_t kind)
{
    switch (kind) {
    case ELEMENT_BACKGROUND: return Layer_NewBackgroundElement();
    case ELEMENT_INSTANCE: return Layer_NewInstanceElement();
    case ELEMENT_OLD_TILEMAP: return Layer_NewOldTilemapElement();
    case ELEMENT_SPRITE: return Layer_NewSpriteElement();
    case ELEMENT_TILEMAP: return Layer_NewTilemapElement();
    case ELEMENT_PARTICLE_SYSTEM: return Layer_NewParticleSystemElement();
    case ELEMENT_TILE: return Layer_NewTileElement();
    default: return nullptr;
    }
}

BackgroundElement* Layer_NewBackgroundElement() { return Fresh(Pools().backgrounds, ELEMENT_BACKGROUND); }
InstanceElement* Layer_NewInstanceElement() { return Fresh(Pools().instances, ELEMENT_INSTANCE); }
OldTilemapElement* Layer_NewOldTilemapElement() { return Fresh(Pools().oldTilemaps, ELEMENT_OLD_TILEMAP); }
SpriteElement* Layer_NewSpriteElement() { return Fresh(Pools().sprites, ELEMENT_SPRITE); }
TilemapElement* Layer_NewTilemapElement() { return Fresh(Pools().tilemaps, ELEMENT_TILEMAP); }
ParticleSystemElement* Layer_NewParticleSystemElement()
{
    return Fresh(Pools().particleSystems, ELEMENT_PARTICLE_SYSTEM);
}
TileElement* Layer_NewTileElement() { return Fresh(Pools().tiles, ELEMENT_TILE); }

Layer* Layer_TakeLayer()
{
    return Pools().layers.Take();
}

TileBlock* Layer_TakeTileBlock()
{
    return Pools().blocks.Take();
}

void Layer_ReturnTileBlock(TileBlock* block)
{
    Pools().blocks.Return(block);
}
