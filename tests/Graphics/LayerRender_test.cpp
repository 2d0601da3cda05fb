// A whole run of the runner over a game of the layer runtime: a room whose
// layers are a tiled sky (depth 300), a tilemap of ground (200), an asset
// layer with a flag sprite and a stone tile (100) and an instance layer with
// an actor (0), an instance placed on a managed layer by its depth (-10),
// and a particle system whose element the engine puts on a managed layer. The frames are
// read back in the GUI pass: the first shows the layers in depth order; then
// the asset layer moves in front of the actor; then the ground is hidden, the
// sky destroyed and a new layer made. The first and last frames are saved as
// "layers_first.png" and "layers_last.png" in the build folder.
#include "DataFile/DataFileWriter_Rooms.h"
#include "DataFile/DataFileWriter_Sprites.h"
#include "Graphics/LinkedRun.h"
#include "Graphics_API/Graphics_Readback.h"
#include "Object/Object_Instance.h"
#include "Particle/Particle_Main.h"
#include "Platform/MemoryManager.h"
#include "Room/Room_Layers.h"
#include "Room/Room_Main.h"
#include "Run/Run_RoomRequest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace LayerRenderTests {

constexpr uint32_t kSkyDark = 0xFF102050, kSkyLight = 0xFF183070, kRed = 0xFFE03030, kWhite = 0xFFFFFFFF,
                   kGreen = 0xFF30A040, kBrown = 0xFF806040, kYellow = 0xFFF0D020, kMagenta = 0xFFD040C0,
                   kGrey = 0xFF909090, kRoomColour = 0xFF000000;
constexpr int kFrames = 3;

// A 128 × 64 page: the tileset's four 16 × 16 tiles (empty, red with a white
// top-left corner, green, brown) at (0, 0); the 32 × 32 flag at (64, 0); the
// 24 × 24 actor at (96, 0); the 32 × 32 sky checker at (0, 32); the 16 × 16
// stone at (32, 32).
DataFile::TexturePageSpec Page()
{
    std::vector<uint32_t> argb(128 * 64, 0);
    auto fill = [&](int x0, int y0, int w, int h, auto colour) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) argb[size_t(y * 128 + x)] = colour(x - x0, y - y0);
    };
    fill(16, 0, 16, 16, [](int x, int y) { return x < 8 && y < 8 ? kWhite : kRed; });
    fill(32, 0, 16, 16, [](int, int) { return kGreen; });
    fill(48, 0, 16, 16, [](int, int) { return kBrown; });
    fill(64, 0, 32, 32, [](int x, int) { return x < 4 ? kGrey : kYellow; });
    fill(96, 0, 24, 24, [](int, int) { return kMagenta; });
    fill(0, 32, 32, 32, [](int x, int y) { return ((x / 16) + (y / 16)) % 2 ? kSkyLight : kSkyDark; });
    fill(32, 32, 16, 16, [](int, int) { return kGrey; });
    return DataFile::TexturePageSpec{0, DataFile::EncodePNG(argb.data(), 128, 64)};
}

enum Sprite : int32_t { SPR_FLAG = 0, SPR_ACTOR = 1, SPR_SKY = 2, SPR_STONE = 3 };
enum Code : int32_t { CONTROL_STEP = 0, CONTROL_GUI_END = 1 };
constexpr int32_t kActorId = 100001, kControlId = 100002, kFrontId = 100003;

DataFile::SpriteSpec SpriteOf(const char* name, int32_t size, int32_t entry)
{
    DataFile::SpriteSpec s;
    s.name = name;
    s.width = s.height = size;
    s.right = s.bottom = size - 1;
    s.frames = {entry};
    return s;
}

DataFile::Writer LayeredGame()
{
    using DataFile::RoomLayerSpec;
    DataFile::Writer w;
    DataFile::HeaderSpec header;
    header.gameName = "layer_render";
    header.major = 2;
    header.roomOrder = {0};
    w.Gen8(header);
    w.Optn(DataFile::OptionsSpec{});
    DataFile::Tpag(w, {DataFile::UntrimmedEntry(0, 0, 0, 64, 16), DataFile::UntrimmedEntry(0, 64, 0, 32, 32),
                       DataFile::UntrimmedEntry(0, 96, 0, 24, 24), DataFile::UntrimmedEntry(0, 0, 32, 32, 32),
                       DataFile::UntrimmedEntry(0, 32, 32, 16, 16)});
    DataFile::Sprt(w, {SpriteOf("spr_flag", 32, 1), SpriteOf("spr_actor", 24, 2), SpriteOf("spr_sky", 32, 3),
                       SpriteOf("spr_stone", 16, 4)},
                   2);
    DataFile::Bgnd(w, {DataFile::TileSet("ts_ground", 0, 16, 4, 4)}, 2);
    DataFile::ObjectSpec actor;
    actor.name = "obj_actor";
    actor.sprite = SPR_ACTOR;
    DataFile::ObjectSpec control;
    control.name = "obj_control";
    control.events = {{3, 0, CONTROL_STEP}, {8, 75, CONTROL_GUI_END}};
    // An instance of this object is on no layer record: its depth puts it on
    // a managed layer, between the named ones.
    DataFile::ObjectSpec front;
    front.name = "obj_front";
    front.sprite = SPR_ACTOR;
    front.depth = -10;
    DataFile::Objt(w, {actor, control, front});

    DataFile::RoomSpec room;
    room.name = "room_layers";
    room.speed = 60;
    room.flags = 2u << 16;
    room.instances = {{116, 116, 0, kActorId}, {0, 0, 1, kControlId}, {208, 208, 2, kFrontId}};
    RoomLayerSpec sky;
    sky.name = "Sky";
    sky.id = 10;
    sky.depth = 300;
    sky.sprite = SPR_SKY;
    sky.htiled = sky.vtiled = true;
    RoomLayerSpec ground;
    ground.name = "Ground";
    ground.id = 11;
    ground.type = RoomLayerSpec::TILEMAP;
    ground.depth = 200;
    ground.yOffset = 320;
    ground.tileset = 0;
    ground.width = 40, ground.height = 4;
    ground.cells.assign(160, 2);
    ground.cells[2] = 1 | 0x10000000; // mirrored: the white corner top right
    ground.cells[3] = 1 | 0x40000000; // turned: top right too
    ground.cells[4] = 1 | 0x20000000; // flipped: bottom left
    ground.cells[5] = 0;              // empty: the sky shows
    for (int x = 0; x < 40; ++x) ground.cells[size_t(40 + x)] = 3;
    RoomLayerSpec assets;
    assets.name = "Assets";
    assets.id = 12;
    assets.type = RoomLayerSpec::ASSETS;
    assets.depth = 100;
    DataFile::RoomLayerSpriteSpec flag;
    flag.name = "Flag";
    flag.sprite = SPR_FLAG;
    flag.x = flag.y = 100;
    assets.sprites = {flag};
    DataFile::RoomTileSpec stone;
    stone.x = 200, stone.y = 200, stone.background = SPR_STONE;
    assets.tiles = {stone};
    RoomLayerSpec actors;
    actors.name = "Actors";
    actors.id = 13;
    actors.type = RoomLayerSpec::INSTANCES;
    actors.depth = 0;
    actors.instances = {kActorId};
    room.layers = {actors, assets, sky, ground};
    DataFile::Room(w, {room});
    DataFile::Txtr(w, {Page()});
    for (const char* tag : {"CODE", "VARI", "FUNC"}) w.EmptyChunk(tag);
    return w;
}

struct Seen {
    int steps = 0;
    std::vector<std::vector<uint32_t>> frames; // back buffers, ARGB rows top first
    int32_t actorLayer = -1;
    bool particleElement = false;
};
Seen s_seen;

void ControlStep(CInstance*, CInstance*)
{
    RoomObject* room = g_currentRoom.room;
    ++s_seen.steps;
    if (s_seen.steps == 1) {
        s_seen.actorLayer = InstanceMap::Find(kActorId)->layer;
        // A particle system: its element goes onto a managed layer at its depth.
        const int32_t system = ParticleSystem_Create();
        ParticleSystem_Depth(system, -20);
        const int32_t type = ParticleType_Create();
        ParticleType_Shape(type, PT_SHAPE_SQUARE);
        ParticleType_Size(type, 0.5f, 0.5f, 0, 0);
        ParticleType_Colour1(type, 0xFFFF00); // cyan as a colour value
        ParticleType_Life(type, 1000, 1000);
        ParticleSystem_CreateParticles(system, 400, 100, type, 1);
        Layer* managed = Layer_FindAtDepth(room, -20, true);
        s_seen.particleElement = managed != nullptr && managed->head != nullptr && managed->head->kind == ELEMENT_PARTICLE_SYSTEM &&
                                 static_cast<ParticleSystemElement*>(managed->head)->system == system;
    } else if (s_seen.steps == 2) {
        Layer_SetDepth(room, Layer_FindByName(room, "assets"), -50, false);
    } else if (s_seen.steps == 3) {
        Layer_FindByName(room, "Ground")->visible = 0;
        Layer_Destroy(room, Layer_FindByName(room, "Sky")->id);
        Layer* overlay = Layer_Create(room, -100, "Overlay");
        SpriteElement* flag = Layer_NewSpriteElement();
        flag->sprite = SPR_FLAG;
        flag->x = 300, flag->y = 200;
        Layer_AddNewElement(room, overlay, flag, true);
    } else {
        RoomRequestCode = ROOM_REQUEST_END_GAME;
    }
}

void ControlGuiEnd(CInstance*, CInstance*)
{
    int32_t width = 640, height = 480;
    uint32_t* pixels = Graphics_ReadTargetPixels(640, 480, 0, 0, &width, &height);
    if (pixels == nullptr) return;
    s_seen.frames.emplace_back(pixels, pixels + size_t(width) * size_t(height));
    MemoryManager::Free(pixels);
}

const RoutineEntry s_routines[] = {
    {"lwl_Object_obj_control_Step_0", ControlStep, nullptr},
    {"lwl_Object_obj_control_Draw_75", ControlGuiEnd, nullptr},
};

CompiledCodeLinkRecord* FillLayeredGame(CompiledCodeLinkRecord* record)
{
    return LinkRoutines(record, s_routines);
}

// The white-cornered tile's quadrant showing white: 0 top-left, 1 top-right,
// 2 bottom-left, 3 bottom-right; -1 for none.
int WhiteQuadrant(const std::vector<uint32_t>& f, int x, int y)
{
    for (int q = 0; q < 4; ++q)
        if (f[size_t((y + 4 + (q / 2) * 8) * 640 + x + 4 + (q % 2) * 8)] == kWhite) return q;
    return -1;
}


TEST(LayerRender, LayersDrawInDepthOrderAndFollowChangesAtRunTime)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    s_seen = Seen{};
    const std::string folder = BuildFolder();
    const std::string game = folder + "/layer_render.win";
    ASSERT_TRUE(LayeredGame().WriteFile(game));
    std::string log;
    EXPECT_EQ(RunLinked(game, FillLayeredGame, log), 0);
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    std::remove(game.c_str());
    ASSERT_EQ(s_seen.frames.size(), size_t(kFrames)) << log;
    EXPECT_EQ(s_seen.actorLayer, 13) << "the actor starts on the layer that lists it";
    EXPECT_TRUE(s_seen.particleElement);
    for (int i : {0, kFrames - 1})
        SavePng(folder + (i == 0 ? "/layers_first.png" : "/layers_last.png"), s_seen.frames[size_t(i)], 640, 480);

    const auto& first = s_seen.frames[0];
    const auto at = [](const std::vector<uint32_t>& f, int x, int y) { return f[size_t(y * 640 + x)]; };
    EXPECT_EQ(at(first, 4, 4), kSkyDark);
    EXPECT_EQ(at(first, 20, 4), kSkyLight) << "the sky tiles across the room";
    EXPECT_EQ(at(first, 4, 324), kGreen) << "the tilemap over the sky";
    EXPECT_EQ(at(first, 4, 340), kBrown);
    EXPECT_EQ(WhiteQuadrant(first, 32, 320), 1);
    EXPECT_EQ(WhiteQuadrant(first, 48, 320), 1);
    EXPECT_EQ(WhiteQuadrant(first, 64, 320), 2);
    EXPECT_EQ(at(first, 84, 324), kSkyLight) << "an empty cell shows what lies under it";
    EXPECT_EQ(at(first, 108, 104), kYellow) << "the flag over the sky";
    EXPECT_EQ(at(first, 200, 200), kGrey) << "the stone tile";
    EXPECT_EQ(at(first, 212, 212), kMagenta) << "an instance placed by its depth (-10) over the stone (100)";
    EXPECT_EQ(at(first, 124, 124), kMagenta) << "the actor (depth 0) over the flag (depth 100)";
    EXPECT_EQ(at(first, 400, 100) & 0xFFFFFF00u, 0xFF00FF00u) << "the particle system's square, cyan";

    const auto& second = s_seen.frames[1];
    EXPECT_EQ(at(second, 124, 124), kYellow) << "the asset layer moved in front of the actor";
    EXPECT_EQ(at(second, 136, 136), kMagenta);
    EXPECT_EQ(at(second, 212, 212), kGrey) << "and in front of the instance of depth -10";

    const auto& last = s_seen.frames[2];
    EXPECT_EQ(at(last, 4, 324), kRoomColour) << "ground hidden and sky destroyed";
    EXPECT_EQ(at(last, 4, 4), kRoomColour);
    EXPECT_EQ(at(last, 308, 204), kYellow) << "the new layer's flag";
    EXPECT_EQ(at(last, 124, 124), kYellow);
}

} // namespace LayerRenderTests
