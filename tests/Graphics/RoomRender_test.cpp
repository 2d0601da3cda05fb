// A whole run of the runner over a game made by the data-file writer, on the
// offscreen video driver: a 640 × 480 room with a tiled background and a view,
// and 200 instances of an object with a 3-frame sprite whose draw event draws
// the sprite. The last frame's back buffer is read in the GUI pass, checked
// where the sprites, the background and the view put them, and saved as
// "room_render.png" in the build folder.
#include "DataFile/DataFileWriter_Rooms.h"
#include "DataFile/DataFileWriter_Sprites.h"
#include "Graphics/LinkedRun.h"
#include "Graphics_API/Graphics_Readback.h"
#include "Object/Object_Instance.h"
#include "Platform/MemoryManager.h"
#include "Run/Run_RoomRequest.h"
#include "Sprite/Sprite_Main.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace RoomRenderTests {

constexpr int kFrames = 5;
constexpr int kInstances = 200;
constexpr int32_t kFirstId = 100001;
constexpr int kViewX = 32, kViewY = 16;

// Page colours as RGB; read back as opaque ARGB.
constexpr uint32_t kFrameRgb[3] = {0xFF0000, 0x00FF00, 0xFFFF00};
constexpr uint32_t kTileLeft = 0x0000FF, kTileRight = 0x00FFFF;

uint32_t Opaque(uint32_t rgb)
{
    return 0xFF000000u | rgb;
}

int32_t InstanceX(int i)
{
    return 40 + (i % 20) * 30;
}

int32_t InstanceY(int i)
{
    return 40 + (i / 20) * 44;
}

// A 128 × 64 page: the background's 64 × 64 tile (left half blue, right half
// cyan) and the sprite's three 16 × 16 frames beside it.
DataFile::TexturePageSpec Page()
{
    std::vector<uint32_t> argb(128 * 64, 0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x) {
            if (x < 64) argb[size_t(y * 128 + x)] = Opaque(x < 32 ? kTileLeft : kTileRight);
            else if (y < 16 && x < 112) argb[size_t(y * 128 + x)] = Opaque(kFrameRgb[(x - 64) / 16]);
        }
    return DataFile::TexturePageSpec{0, DataFile::EncodePNG(argb.data(), 128, 64)};
}

enum Code : int32_t { SPRITE_CREATE = 0, SPRITE_DRAW = 1, CONTROL_STEP = 2, CONTROL_GUI_END = 3 };

DataFile::Writer RoomGame()
{
    DataFile::Writer w;
    DataFile::HeaderSpec header;
    header.gameName = "room_render";
    header.roomOrder = {0};
    w.Gen8(header);
    w.Optn(DataFile::OptionsSpec{});
    DataFile::Tpag(w, {DataFile::UntrimmedEntry(0, 0, 0, 64, 64), DataFile::UntrimmedEntry(0, 64, 0, 16, 16),
                       DataFile::UntrimmedEntry(0, 80, 0, 16, 16), DataFile::UntrimmedEntry(0, 96, 0, 16, 16)});
    DataFile::SpriteSpec sprite;
    sprite.name = "spr_gem";
    sprite.xorigin = sprite.yorigin = 8;
    sprite.frames = {1, 2, 3};
    DataFile::Sprt(w, {sprite});
    DataFile::BackgroundSpec background;
    background.name = "bg_stripes";
    background.entry = 0;
    DataFile::Bgnd(w, {background});
    DataFile::ObjectSpec gem;
    gem.name = "obj_gem";
    gem.sprite = 0;
    gem.events = {{0, 0, SPRITE_CREATE}, {8, 0, SPRITE_DRAW}};
    DataFile::ObjectSpec control;
    control.name = "obj_control";
    control.depth = -100;
    control.events = {{3, 0, CONTROL_STEP}, {8, 75, CONTROL_GUI_END}};
    DataFile::Objt(w, {gem, control});
    DataFile::RoomSpec room;
    room.name = "room_main";
    room.speed = 60;
    room.flags = 1; // views enabled
    DataFile::RoomBackgroundSpec slot;
    slot.visible = true;
    slot.index = 0;
    room.backgrounds = {slot};
    DataFile::RoomViewSpec view;
    view.visible = true;
    view.xview = kViewX, view.yview = kViewY;
    room.views = {view};
    for (int i = 0; i < kInstances; ++i) room.instances.push_back({InstanceX(i), InstanceY(i), 0, kFirstId + i});
    room.instances.push_back({0, 0, 1, kFirstId + kInstances});
    DataFile::Room(w, {room});
    DataFile::Txtr(w, {Page()});
    for (const char* tag : {"CODE", "VARI", "FUNC"}) w.EmptyChunk(tag);
    return w;
}

// What the run saw.
struct Seen {
    int steps = 0;
    int draws = 0;
    std::vector<uint32_t> pixels; // the last frame's back buffer, ARGB rows top first
    int32_t width = 0, height = 0;
};
Seen s_seen;

void SpriteCreate(CInstance* self, CInstance*)
{
    self->image_speed = 0;
    self->image_index = float((self->id - kFirstId) % 3);
}

void SpriteDrawEvent(CInstance* self, CInstance*)
{
    ++s_seen.draws;
    SpriteDraw(Sprite_ByIndex(self->sprite_index), int32_t(self->image_index), self->x, self->y, 1, 1, 0, 0xFFFFFF,
               1);
}

void ControlStep(CInstance*, CInstance*)
{
    if (++s_seen.steps > kFrames) RoomRequestCode = ROOM_REQUEST_END_GAME;
}

// In the GUI pass the application surface has been copied to the back buffer.
void ControlGuiEnd(CInstance*, CInstance*)
{
    if (s_seen.steps != kFrames) return;
    s_seen.width = 640, s_seen.height = 480;
    uint32_t* pixels = Graphics_ReadTargetPixels(640, 480, 0, 0, &s_seen.width, &s_seen.height);
    if (pixels == nullptr) return;
    s_seen.pixels.assign(pixels, pixels + size_t(s_seen.width) * s_seen.height);
    MemoryManager::Free(pixels);
}

const RoutineEntry s_routines[] = {
    {"lwl_Object_obj_gem_Create_0", SpriteCreate, nullptr},
    {"lwl_Object_obj_gem_Draw_0", SpriteDrawEvent, nullptr},
    {"lwl_Object_obj_control_Step_0", ControlStep, nullptr},
    {"lwl_Object_obj_control_Draw_75", ControlGuiEnd, nullptr},
};

CompiledCodeLinkRecord* FillRoomGame(CompiledCodeLinkRecord* record)
{
    return LinkRoutines(record, s_routines);
}


TEST(RoomRender, SpritesBackgroundAndViewReachTheBackBuffer)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    s_seen = Seen{};
    const std::string folder = BuildFolder();
    const std::string game = folder + "/room_render.win";
    ASSERT_TRUE(RoomGame().WriteFile(game));
    std::string log;
    EXPECT_EQ(RunLinked(game, FillRoomGame, log), 0);
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    EXPECT_EQ(log.find("Error attempting"), std::string::npos) << log;
    std::remove(game.c_str());
    EXPECT_EQ(s_seen.steps, kFrames + 1);
    EXPECT_EQ(s_seen.draws, kInstances * kFrames);
    ASSERT_EQ(s_seen.pixels.size(), size_t(640 * 480));
    SavePng(folder + "/room_render.png", s_seen.pixels, s_seen.width, s_seen.height);

    const auto at = [](int x, int y) { return s_seen.pixels[size_t(y) * 640 + x]; };
    const auto tileAt = [](int roomX) { return Opaque(((roomX % 64) + 64) % 64 < 32 ? kTileLeft : kTileRight); };
    for (int i = 0; i < kInstances; ++i) {
        // The view shows the room from (32, 16): a room point lands 32 left and 16 up.
        const int sx = InstanceX(i) - kViewX, sy = InstanceY(i) - kViewY;
        EXPECT_EQ(at(sx, sy), Opaque(kFrameRgb[i % 3])) << "instance " << i;
        EXPECT_EQ(at(sx - 8, sy - 8), Opaque(kFrameRgb[i % 3])) << "instance " << i;
        EXPECT_EQ(at(sx + 7, sy + 7), Opaque(kFrameRgb[i % 3])) << "instance " << i;
        EXPECT_EQ(at(sx - 9, sy), tileAt(InstanceX(i) - 9)) << "left of instance " << i;
        EXPECT_EQ(at(sx, sy + 8), tileAt(InstanceX(i))) << "below instance " << i;
    }
    // Background columns along the top edge, shifted by the view.
    for (int sx : {0, 31, 32, 63, 95, 639})
        EXPECT_EQ(at(sx, 0), tileAt(sx + kViewX)) << "background at " << sx;
}

} // namespace RoomRenderTests
