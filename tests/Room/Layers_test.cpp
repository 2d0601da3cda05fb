// The layer model: the id map, depth order with its ties and merges, ids,
// name and element lookups; instances kept on layers as they are made, change
// depth and go.
#include "Room/LayerFixture.h"

#include <string>
#include <vector>

namespace LayersTests {

// Drives the layer module on an empty room and checks that its views of the layers agree: the list
// in depth order, the lookups by id and name, and the elements on each layer. Instances and layers
// refer to each other by id, and a layer can vanish through a merge, a destroy call or the loss of
// its last instance. The tests therefore copy an id before such a step and look it up afterwards.
// SetUp builds on the loaded game and installed hooks of the base fixture, whose TearDown clears
// the new-behaviour flag again.
class Layers : public LayerFixture {
protected:
    void SetUp() override
    {
        LayerFixture::SetUp();
        g_NewBehaviour = true;
        g_GameHeader.major = 2;
        room = EmptyRoom();
    }

    // Layer ids from the head of the list (least depth) to the tail.
    std::vector<int32_t> Order() const
    {
        std::vector<int32_t> ids;
        for (Layer* l = Layer_RoomState(room)->head; l != nullptr; l = l->next) ids.push_back(l->id);
        return ids;
    }
    static std::vector<int32_t> Elements(const Layer* layer)
    {
        std::vector<int32_t> ids;
        for (LayerElement* e = layer->head; e != nullptr; e = e->next) ids.push_back(e->id);
        return ids;
    }
    SpriteElement* AddSprite(Layer* layer)
    {
        SpriteElement* e = Layer_NewSpriteElement();
        Layer_AddNewElement(room, layer, e, true);
        return e;
    }

    RoomObject* room = nullptr;
};

TEST(IdMapTest, GrowsPastFourFifthsAndKeepsEveryKeyThroughRemovals)
{
    // Four fifths of 128 is 102.4. The 103rd insert finds 102 ids and leaves the size alone; the
    // 104th finds 103, which is over the limit, and doubles the map before it stores.
    IdMap map(128);
    std::vector<int> values(400);
    for (int32_t k = 0; k < 103; ++k) map.Insert(k, &values[size_t(k)]);
    EXPECT_EQ(map.Capacity(), 128);
    map.Insert(103, &values[103]);
    EXPECT_EQ(map.Capacity(), 256) << "the 104th id doubles the map first";
    for (int32_t k = 0; k <= 103; ++k) EXPECT_EQ(map.Find(k), &values[size_t(k)]) << k;

    // Keys 255 + 256n share one home slot: a probe run that removal must keep whole.
    IdMap run(256);
    // Modulo 256 these leave 255 four times and then 0, the slot number that follows when a probe
    // wraps round the end of the map.
    const int32_t keys[] = {255, 511, 767, 1023, 0};
    // The remainders are 255, 111, 367, 223 and 0, all different, so each key has a pointer of its
    // own to be recognised by.
    for (int32_t k : keys) run.Insert(k, &values[size_t(k % 400)]);
    // Taken from the middle of the run: if its slot were simply emptied, a search for 767 or 1023
    // could stop there and miss them.
    run.Remove(511);
    EXPECT_EQ(run.Find(511), nullptr);
    for (int32_t k : {255, 767, 1023, 0}) EXPECT_EQ(run.Find(k), &values[size_t(k % 400)]) << k;
    run.Insert(767, &values[1]);
    EXPECT_EQ(run.Find(767), &values[1]) << "a second insert replaces the value";
    // Five inserts less one removal; replacing the value of 767 adds nothing.
    EXPECT_EQ(run.Count(), 4);
    EXPECT_EQ(run.Find(-5), nullptr);
}

TEST_F(Layers, DepthOrderTiesAndMoves)
{
    Layer* a = Layer_Create(room, 100, "a");
    Layer* b = Layer_Create(room, 100, "b");
    Layer* c = Layer_Create(room, 50, "c");
    EXPECT_EQ(Order(), (std::vector<int32_t>{c->id, a->id, b->id}));
    EXPECT_EQ(Layer_RoomState(room)->tail, b) << "the newer of two equal depths is drawn first";

    Layer* d = Layer_Create(room, 0, "d");
    // The direction of the move decides the place among equals. From 0 up to 100, d passes a and b
    // and lands behind them; from 100 down to 50 it stops in front of c.
    Layer_SetDepth(room, d, 100, false);
    EXPECT_EQ(Order(), (std::vector<int32_t>{c->id, a->id, b->id, d->id})) << "raised: after the layers of that depth";
    Layer_SetDepth(room, d, 50, false);
    EXPECT_EQ(Order(), (std::vector<int32_t>{d->id, c->id, a->id, b->id})) << "lowered: before them";
    Layer_SetDepth(room, c, -10, false);
    EXPECT_EQ(Order(), (std::vector<int32_t>{c->id, d->id, a->id, b->id}));
    Layer_SetDepth(room, c, 500, false);
    EXPECT_EQ(Order(), (std::vector<int32_t>{d->id, a->id, b->id, c->id}));
}

TEST_F(Layers, ManagedLayersMergeOnlyWhenRaisedWithTheFlag)
{
    Layer* low = Layer_CreateManaged(room, 10);
    Layer* high = Layer_CreateManaged(room, 40);
    // The declarators run from left to right, so the elements are added, and get their ids, in the
    // order of their names.
    const int32_t first = AddSprite(high)->id, second = AddSprite(low)->id, third = AddSprite(low)->id;
    const int32_t lowId = low->id;
    // Raised from 10 to 40 with the flag set, low meets a managed layer of that depth and hands
    // over its elements, which go behind those already there.
    Layer_SetDepth(room, low, 40, true);
    ASSERT_EQ(Layer_RoomState(room)->count, 1);
    EXPECT_EQ(Layer_FindById(room, lowId), nullptr);
    EXPECT_EQ(Elements(high), (std::vector<int32_t>{first, second, third}));
    Layer* found = nullptr;
    ASSERT_NE(Layer_FindElement(room, third, &found), nullptr);
    // The element was added to low, so the lookup must report the layer it has moved to.
    EXPECT_EQ(found, high);

    Layer* other = Layer_CreateManaged(room, 60);
    Layer_SetDepth(room, other, 40, true);
    EXPECT_EQ(Layer_RoomState(room)->count, 2) << "lowering never merges";
}

TEST_F(Layers, IdsNamesAndTheLookupCache)
{
    g_layers.largestLoadedLayerId = 500;
    Layer* background = Layer_Create(room, 10, "Background");
    // New ids continue after the largest loaded one, so 500 leads to 501 and then 502.
    EXPECT_EQ(background->id, 501);
    Layer* front = Layer_Create(room, -5, "background");
    EXPECT_EQ(front->id, 502);
    EXPECT_EQ(Layer_FindByName(room, "BACKGROUND"), front) << "least depth first, any case";
    EXPECT_EQ(Layer_FindByName(room, nullptr), nullptr);
    Layer* unnamed = Layer_Create(room, 0, nullptr);
    // An unnamed layer cannot be found by an empty name, only by its id.
    EXPECT_EQ(Layer_FindByName(room, ""), nullptr);
    EXPECT_EQ(Layer_FindById(room, unnamed->id), unnamed);

    SpriteElement* e = AddSprite(background);
    EXPECT_EQ(Layer_FindElement(room, e->id), e);
    EXPECT_EQ(Layer_RoomState(room)->lastFound, e);
    EXPECT_EQ(Layer_FindElement(room, e->id), e);
    // The element is still the one remembered in lastFound, so removing it must also keep the next
    // lookup from returning the stale pointer.
    Layer_RemoveElementById(room, e->id, true);
    EXPECT_EQ(Layer_FindElement(room, e->id), nullptr);
    EXPECT_NE(Layer_FindById(room, background->id), nullptr) << "a named layer stays when emptied";

    Layer_Destroy(room, front->id);
    EXPECT_EQ(Layer_FindByName(room, "background"), background);
    EXPECT_EQ(Layer_FindById(room, front->id), nullptr);
}

TEST_F(Layers, InstancesFollowTheirDepthOntoManagedLayers)
{
    CInstance* a = room->AddInstanceAtDepth(0, 0, 12.7f, 0);
    CInstance* b = room->AddInstanceAtDepth(0, 0, 12.0f, 0);
    ASSERT_TRUE(a->m_onLayer);
    Layer* twelve = Layer_FindById(room, a->layer);
    ASSERT_NE(twelve, nullptr);
    // The depth loses its fraction, so 12.7 and 12.0 both lead to the layer at 12.
    EXPECT_EQ(twelve->depth, 12);
    EXPECT_TRUE(twelve->managed);
    EXPECT_EQ(b->layer, a->layer) << "both on one managed layer";

    // Sharing its layer, the instance moves alone to a layer of depth 40.
    a->depth = 40;
    // The call takes no depth, so the new one has to be stored in the instance first.
    Layer_InstanceDepthChanged(room, a);
    Layer* forty = Layer_FindById(room, a->layer);
    ASSERT_NE(forty, nullptr);
    EXPECT_NE(forty, twelve);
    EXPECT_EQ(forty->depth, 40);

    // Alone on it, the whole layer follows; onto a managed layer of that depth it merges.
    b->depth = 40;
    const int32_t twelveId = twelve->id;
    // With a gone, b is alone on the layer at 12, so that layer is raised to 40 and merges into
    // the one a made; its own id disappears.
    Layer_InstanceDepthChanged(room, b);
    EXPECT_EQ(Layer_FindById(room, twelveId), nullptr);
    EXPECT_EQ(b->layer, forty->id);
    EXPECT_EQ(forty->elementCount, 2);

    CInstance* c = room->AddInstanceAtDepth(0, 0, 7, 0);
    Layer* seven = Layer_FindById(room, c->layer);
    c->depth = 3;
    Layer_InstanceDepthChanged(room, c);
    EXPECT_EQ(Layer_FindById(room, c->layer), seven) << "a layer with one instance moves itself";
    EXPECT_EQ(seven->depth, 3);

    // The last instance of a managed layer takes the layer with it; a named layer stays.
    const int32_t sevenId = seven->id;
    room->DeleteInstance(c);
    EXPECT_EQ(Layer_FindById(room, sevenId), nullptr);
    Layer* named = Layer_Create(room, 0, "actors");
    CInstance* d = room->AddInstanceOnLayer(0, 0, named, 0);
    EXPECT_EQ(d->layer, named->id);
    room->DeleteInstance(d);
    EXPECT_EQ(Layer_FindById(room, named->id), named);
    EXPECT_EQ(named->elementCount, 0);
}

TEST_F(Layers, AnInstanceOnALayerOfAnotherIdGoesNowhere)
{
    // Made by hand and not added to the room, so the test has to delete it itself.
    CInstance* instance = new CInstance(0, 0, 100500, 0, false);
    // No layer of the empty room has this id, and the call must not create one for it or fall back
    // to the depth.
    instance->layer = 77;
    EXPECT_EQ(Layer_AddInstance(room, instance), nullptr);
    EXPECT_FALSE(instance->m_onLayer);
    g_NewBehaviour = false;
    instance->layer = -1;
    EXPECT_EQ(Layer_AddInstance(room, instance), nullptr) << "outside the layer runtime";
    delete instance;
}

} // namespace LayersTests
