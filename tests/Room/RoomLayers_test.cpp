// Room layers from the ROOM chunk's layer records, copied into the live room,
// bound at room start and unbound at room end; damaged layer records refused.
#include "Room/LayerFixture.h"

#include <vector>

namespace RoomLayersTests {

using DataFile::RoomLayerSpec;
using DataFile::RoomSpec;

// The format number sits in the upper half of the room's flags, above the flag bits. The reader
// takes the layer list only from a record with this format.
constexpr uint32_t kFormat2 = 2u << 16;

// Builds games of one object whose rooms carry layer records, and lists what the loaded or live
// room made of them.
class RoomLayersTest : public LayerFixture {
protected:
    bool LoadRooms(const std::vector<RoomSpec>& rooms)
    {
        DataFile::Writer w = Game(16, 2);
        DataFile::ObjectSpec object;
        object.name = "obj_a";
        DataFile::Objt(w, {object});
        DataFile::Room(w, rooms);
        w.Strg();
        return Load(w);
    }

    // Sets the format along with the layers; a room given layers without it loads with none.
    static RoomSpec LayeredRoom(std::vector<RoomLayerSpec> layers)
    {
        RoomSpec r;
        r.name = "room_layers";
        r.flags = kFormat2;
        r.layers = std::move(layers);
        return r;
    }

    // Goes through the layers in list order and through each layer's elements from the head, so a
    // comparison checks the order of both as well as the ids.
    static std::vector<int32_t> ElementIds(RoomObject* room)
    {
        std::vector<int32_t> ids;
        for (Layer* l = Layer_RoomState(room)->head; l != nullptr; l = l->next)
            for (LayerElement* e = l->head; e != nullptr; e = e->next) ids.push_back(e->id);
        return ids;
    }
};

// Makes three elements, two equal tiles and one sprite. The tile's colour holds the alpha 0x80 in
// its top byte and the blend 0xFF0000 below it.
RoomLayerSpec AssetLayer(int32_t id, int32_t depth)
{
    RoomLayerSpec l;
    l.name = "Assets";
    l.id = id;
    l.type = RoomLayerSpec::ASSETS;
    l.depth = depth;
    DataFile::RoomTileSpec tile;
    tile.x = 16, tile.y = 32, tile.colour = 0x80FF0000;
    l.tiles = {tile, tile};
    DataFile::RoomLayerSpriteSpec sprite;
    sprite.name = "Flag";
    sprite.x = 7;
    l.sprites = {sprite};
    return l;
}

RoomLayerSpec TilemapLayer(int32_t id)
{
    RoomLayerSpec l;
    l.name = "Ground";
    l.id = id;
    l.type = RoomLayerSpec::TILEMAP;
    l.depth = 100;
    l.tileset = 0;
    l.width = 4, l.height = 3;
    // Twelve cells for 4 * 3. The damage cases change the size but not this array, so size and
    // data disagree.
    l.cells.assign(12, 0);
    l.cells[5] = 0x10000003;
    return l;
}

TEST_F(RoomLayersTest, RecordsLoadWithTheirFieldsAndIdsInLoadOrder)
{
    RoomLayerSpec background;
    background.name = "Background";
    background.id = 500;
    background.depth = 200;
    background.colour = 0x80FF0000;
    background.stretch = true; // no such sprite: the scales stay 1
    background.xOffset = 3;
    RoomSpec plain;
    plain.name = "room_plain";
    plain.layers = {AssetLayer(9, 0)}; // format 0: its layer list is not read
    // Room 0 takes the element ids 0 to 3 and the plain room none. Room 2 goes on with 4 for the
    // tilemap and 5 to 7 for the assets.
    ASSERT_TRUE(LoadRooms({LayeredRoom({AssetLayer(4, 10), background}), plain,
                           LayeredRoom({TilemapLayer(7), AssetLayer(8, -3)})}));
    EXPECT_FALSE(Layer_RoomHasLayers(Room_Get(1)));

    RoomObject* first = Room_Get(0);
    EXPECT_EQ(ElementIds(first), (std::vector<int32_t>{0, 1, 2, 3})) << "tiles, then sprites, then the background";
    // The record says "Background", so layer names are found whatever their case.
    Layer* bg = Layer_FindByName(first, "BACKGROUND");
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->id, 500);
    EXPECT_EQ(bg->xOffset, 3.0f);
    auto* b = static_cast<BackgroundElement*>(bg->head);
    ASSERT_EQ(b->kind, ELEMENT_BACKGROUND);
    EXPECT_EQ(b->data->blend, 0xFF0000u);
    EXPECT_FLOAT_EQ(b->data->alpha, 128.0f / 255.0f);
    EXPECT_EQ(b->data->xscale, 1.0f);
    EXPECT_STREQ(b->name, "Background") << "a loaded background carries its layer's name";
    auto* tile = static_cast<TileElement*>(Layer_FindElement(first, 0));
    EXPECT_EQ(tile->x, 16.0f);
    EXPECT_EQ(tile->blend, 0xFF0000u);
    EXPECT_EQ(tile->visible, 1);
    EXPECT_STREQ(Layer_FindElement(first, 2)->name, "Flag");

    RoomObject* third = Room_Get(2);
    // The layer at depth -3 is listed before the one at 100, so 5, 6 and 7 precede the tilemap's
    // 4, although the tilemap was read first.
    EXPECT_EQ(ElementIds(third), (std::vector<int32_t>{5, 6, 7, 4})) << "ids go on across rooms, in load order";
    auto* tilemap = static_cast<TilemapElement*>(Layer_FindElement(third, 4));
    ASSERT_EQ(tilemap->kind, ELEMENT_TILEMAP);
    EXPECT_EQ(tilemap->cells[5], 0x10000003u);
    EXPECT_TRUE(Layer_InGameData(tilemap->cells)) << "template cells stay in the game data";

    // The counter is shared by the rooms: this room's own layers end at 8, but room 0 holds a
    // layer with id 500.
    EXPECT_EQ(Layer_Create(third, 0, "new")->id, 501) << "above every id read";
}

TEST_F(RoomLayersTest, TheLiveCopyOwnsItsCellsAndStartsWithTheDefaultMask)
{
    ASSERT_TRUE(LoadRooms({LayeredRoom({TilemapLayer(1)})}));
    auto* templateMap = static_cast<TilemapElement*>(Layer_FindById(Room_Get(0), 1)->head);
    // Changed on the template so that the live map's default mask cannot pass for a copied one.
    templateMap->mask = 0x7FFFF;
    RoomObject* live = StartRoom(0);
    // The live element keeps its template's id, which makes this lookup possible.
    auto* liveMap = static_cast<TilemapElement*>(Layer_FindElement(live, templateMap->id));
    ASSERT_NE(liveMap, nullptr);
    EXPECT_NE(liveMap->cells, templateMap->cells);
    EXPECT_EQ(liveMap->mask, TILEMAP_DEFAULT_MASK);
    liveMap->cells[5] = 9;
    // Game code may write cells while the room runs. The template has to keep the loaded value, or
    // the next start of the room would show the change.
    EXPECT_EQ(templateMap->cells[5], 0x10000003u);
    EXPECT_STREQ(Layer_FindById(live, 1)->name, "Ground");
}

TEST_F(RoomLayersTest, InstancesStartOnTheirLayerAndLeaveItAtRoomEnd)
{
    RoomSpec room = LayeredRoom({});
    room.instances = {{10, 10, 0, 100001}, {20, 20, 0, 100002}};
    RoomLayerSpec actors;
    actors.name = "Actors";
    actors.id = 3;
    actors.type = RoomLayerSpec::INSTANCES;
    actors.depth = -20;
    // Only the first instance is named here. The second belongs to no layer in the record and has
    // to get one by its depth.
    actors.instances = {100001};
    room.layers = {actors};
    ASSERT_TRUE(LoadRooms({room}));
    g_NewBehaviour = true;
    RoomObject* live = StartRoom(0);
    CInstance* onLayer = InstanceMap::Find(100001);
    CInstance* atDepth = InstanceMap::Find(100002);
    ASSERT_NE(onLayer, nullptr);
    EXPECT_EQ(onLayer->layer, 3) << "the layer holding its id";
    EXPECT_FALSE(onLayer->m_onLayer) << "bound only at room start";

    // Turns the layer id an instance was given at creation into a real binding, with an element on
    // that layer pointing back at the instance.
    Layer_PrepareRoom(live);
    EXPECT_TRUE(onLayer->m_onLayer);
    auto* element = static_cast<InstanceElement*>(Layer_FindById(live, 3)->head);
    EXPECT_EQ(element->instance, onLayer);
    ASSERT_TRUE(atDepth->m_onLayer);
    // For the instance without a layer of its own, a managed layer is used.
    EXPECT_TRUE(Layer_FindById(live, atDepth->layer)->managed);
    EXPECT_NE(g_layers.scriptInstance, nullptr);

    Layer_EndRoom(live);
    EXPECT_EQ(onLayer->layer, -1);
    EXPECT_FALSE(onLayer->m_onLayer);
    EXPECT_EQ(atDepth->layer, -1);
    // The element outlives the binding and only loses its pointer, so code walking the elements
    // after room end must expect null here.
    EXPECT_EQ(element->instance, nullptr);
    EXPECT_EQ(g_layers.scriptInstance, nullptr);
}

TEST_F(RoomLayersTest, DamagedLayerRecordsAreRefused)
{
    struct Case {
        const char* name;
        void (*damage)(RoomLayerSpec&);
    };
    // A width of 100000 claims 300000 cells where the record holds 12. A negative height would
    // make the product negative, so it has to be caught before any size is computed from it.
    const Case cases[] = {
        {"cells beyond the file", [](RoomLayerSpec& l) { l.width = 100000; }},
        {"negative size", [](RoomLayerSpec& l) { l.height = -1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case loads into fresh tables, so nothing left by the refused load before it can
        // decide the result. The layer hooks are installed again as well.
        GameTables::Free();
        GameTables::StartHeadless();
        GameTables::Init();
        Layer_InstallHooks();
        RoomLayerSpec layer = TilemapLayer(1);
        c.damage(layer);
        EXPECT_FALSE(LoadRooms({LayeredRoom({layer})}));
        // The reason must name the tilemap, which shows that this check refused the file and not
        // some other one.
        EXPECT_NE(std::string(DataFile_DamageReason()).find("tilemap"), std::string::npos) << DataFile_DamageReason();
    }
}

} // namespace RoomLayersTests
