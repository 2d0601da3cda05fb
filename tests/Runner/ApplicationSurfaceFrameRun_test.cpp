// The frame a game run by the runner shows, drawn through the application
// surface: the room's colour where nothing is drawn, what the draw event put
// into the surface and what the draw GUI event put over the window. Frames
// that draw nothing into the surface hand its clear on to the window rather
// than copying it; a frame's window and the surface read back must be the
// same either way. The windows are kept beside the build for people to look
// at ("frame_nothing_drawn.png", "frame_draw_event.png",
// "frame_draw_gui_event.png").
#include "Runner/BytecodeGame.h"

#include <gtest/gtest.h>

#include <string>

namespace ApplicationSurfaceFrameRunTests {

using BytecodeGame::CallWith;
using BytecodeGame::Dropped;
using BytecodeGame::Game;
using BytecodeGame::PixelOf;
using BytecodeGame::Printed;

constexpr uint32_t kRoomColour = 0x336699; // red 0x99, green 0x66, blue 0x33
constexpr uint32_t kRoomPixel = 0xFF996633u;
constexpr uint32_t kGreenPixel = 0xFF00FF00u;

// A green, filled rectangle over (100, 100) to (200, 150).
std::string GreenRectangle()
{
    return Dropped(CallWith("draw_set_colour", {0x00FF00})) +
           Dropped(CallWith("draw_rectangle", {100, 100, 200, 150, 0}));
}

// The controller counts the frames; in the step of the third it saves the
// window as the second frame left it, prints the application surface's
// pixels inside and outside the rectangle and ends the game. `drawEvent` and
// `guiEvent` draw the rectangle in the draw or the draw GUI event.
Game FrameGame(bool drawEvent, bool guiEvent)
{
    Game game;
    game.roomColour = kRoomColour;
    game.code = ".builtin application_surface\n"
                ".code room_create\n push.i 0\n conv.i.v\n pop.v.v global.frames\n exit.i\n"
                ".code control_step\n push.v global.frames\n push.i 1\n add.i.v\n pop.v.v global.frames\n"
                " push.v global.frames\n push.i 3\n set.i.v eq\n bf keep\n" +
                Dropped(CallWith("screen_save", {"frame.png"})) +
                Printed(" push.i 120\n conv.i.v\n push.i 120\n conv.i.v\n push.v self.application_surface\n"
                        " call.i surface_getpixel 3\n") +
                Printed(" push.i 20\n conv.i.v\n push.i 300\n conv.i.v\n push.v self.application_surface\n"
                        " call.i surface_getpixel 3\n") +
                Dropped(CallWith("game_end", {})) + "keep:\n exit.i\n"
                ".code control_draw\n" + GreenRectangle() + " exit.i\n";
    game.roomCreation = "room_create";
    DataFile::ObjectSpec control;
    control.name = "obj_control";
    control.events = {{3, 0, 1}};
    if (drawEvent) control.events.push_back({8, 0, 2});
    if (guiEvent) control.events.push_back({8, 64, 2});
    game.objects = {control};
    game.instances = {{0, 0, 0, 100001}};
    return game;
}

TEST(ApplicationSurfaceFrameRun, TheWindowShowsTheRoomColourAndWhatEachDrawEventDrew)
{
    struct Case {
        const char* what;
        bool drawEvent, guiEvent;
        uint32_t windowInRectangle;
        const char* surfacePixels; // inside the rectangle, outside it (colours, red in the low byte)
        const char* picture;       // the window's picture, kept beside the build
    };
    const std::string room = std::to_string(kRoomColour) + "\n", green = std::to_string(0x00FF00) + "\n";
    const std::string roomTwice = room + room, greenThenRoom = green + room;
    const Case cases[] = {
        {"nothing drawn", false, false, kRoomPixel, roomTwice.c_str(), "frame_nothing_drawn.png"},
        {"a rectangle drawn into the application surface", true, false, kGreenPixel, greenThenRoom.c_str(),
         "frame_draw_event.png"},
        {"a rectangle drawn over the window in the draw GUI event", false, true, kGreenPixel, roomTwice.c_str(),
         "frame_draw_gui_event.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        BytecodeGame::SaveHome home(folder.Path());
        const auto run = BytecodeGame::PlayFrames(folder, FrameGame(c.drawEvent, c.guiEvent));
        EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
        EXPECT_EQ(run.Printed(), c.surfacePixels);
        const std::string saved = folder.File("bytecode/frame.png");
        EXPECT_TRUE(BytecodeGame::KeepSavedPicture(folder, "frame.png", c.picture));
        EXPECT_EQ(PixelOf(saved, 150, 120), c.windowInRectangle);
        for (auto [x, y] : {std::pair{0u, 0u}, {639u, 479u}, {300u, 20u}, {95u, 120u}, {205u, 120u}})
            EXPECT_EQ(PixelOf(saved, x, y), kRoomPixel) << x << ", " << y;
    }
}

} // namespace ApplicationSurfaceFrameRunTests
