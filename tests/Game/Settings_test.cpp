#include "GameRun.h"

#include "Function/Function_Instance.h"
#include "Function/Function_Room.h"
#include "Game_Code.h"
#include "Run/Run_RoomRequest.h"

#include <gtest/gtest.h>

#include <vector>

namespace SettingsTests {

using namespace Game;

struct Snapshot {
    int32_t constants, menus, mains;
    bool constantKeptItsId; // the room's placed instance, id 100000
    double difficulty, cheat, volume, p_l, back, fore, scale, first, win;
};

Snapshot Take()
{
    return {Command_InstanceCount(object::obj_constant),
            Command_InstanceCount(object::obj_menu),
            Command_InstanceCount(object::obj_main),
            Command_InstanceCount(100000) == 1,
            Setting(slot::difficulty),
            Setting(slot::cheat),
            Setting(slot::volume),
            Setting(slot::p_l),
            Setting(slot::back),
            Setting(slot::fore),
            Setting(slot::scale),
            Setting(slot::first),
            Setting(slot::win)};
}

void ExpectDefaults(const Snapshot& s)
{
    EXPECT_EQ(s.difficulty, 0);
    EXPECT_EQ(s.cheat, 0);
    EXPECT_EQ(s.volume, 1);
    EXPECT_EQ(s.p_l, 1024);
    EXPECT_EQ(s.back, 1);
    EXPECT_EQ(s.fore, 1);
    EXPECT_EQ(s.scale, 1);
    EXPECT_EQ(s.first, 1);
    EXPECT_EQ(s.win, 0);
}

// Plays the game through three starts of room_main: the first after start-up,
// a room restart as a menu choice makes it (settings changed first), and a
// game restart as a return to the title makes it.
TEST(GameSettings, SurviveARoomRestartAndReturnToTheirDefaultsOnAGameRestart)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::vector<Snapshot> starts;
    // Each look starts the room anew, so every obj_main step seen is the first
    // of a new instance (which may lie where the last one did).
    GameRun::afterMainStep = [&](CInstance* self) {
        starts.push_back(Take());
        switch (starts.size()) {
        case 1:
            SetSetting(slot::difficulty, 2);
            SetSetting(slot::volume, 0);
            SetSetting(slot::p_l, 512);
            SetBuiltin(self, var::room, room::room_main); // what a difficulty choice does
            break;
        case 2:
            Command_RestartGame(); // what a return to the title does
            break;
        default:
            RoomRequestCode = ROOM_REQUEST_END_GAME;
        }
    };
    EXPECT_EQ(GameRun::Run({}), 0);
    GameRun::afterMainStep = nullptr;
    ASSERT_EQ(starts.size(), 3u);

    const Snapshot& first = starts[0];
    EXPECT_EQ(first.constants, 1);
    EXPECT_EQ(first.menus, 1);
    EXPECT_EQ(first.mains, 1);
    EXPECT_TRUE(first.constantKeptItsId);
    ExpectDefaults(first);

    const Snapshot& restarted = starts[1];
    EXPECT_EQ(restarted.constants, 1);
    EXPECT_EQ(restarted.menus, 0);
    EXPECT_EQ(restarted.mains, 1);
    EXPECT_TRUE(restarted.constantKeptItsId);
    EXPECT_EQ(restarted.difficulty, 2);
    EXPECT_EQ(restarted.volume, 0);
    EXPECT_EQ(restarted.p_l, 512);
    EXPECT_EQ(restarted.fore, 1);
    EXPECT_EQ(restarted.first, 1);

    const Snapshot& again = starts[2];
    EXPECT_EQ(again.constants, 1);
    EXPECT_EQ(again.menus, 1);
    EXPECT_EQ(again.mains, 1);
    ExpectDefaults(again);
}

} // namespace SettingsTests
