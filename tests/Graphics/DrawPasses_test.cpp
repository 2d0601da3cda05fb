// The room drawing's event passes, run by the main loop's frame without a
// graphics device: which draw events run, how often, in which order, and
// what view_current reads during each.
#include "Graphics/Graphics_Camera.h"
#include "Graphics/Graphics_DrawRoom.h"
#include "Graphics/Graphics_Views.h"
#include "Run/LoopFixture.h"

namespace DrawPassesTests {

using DataFile::EventSpec;
using DataFile::RoomInstanceSpec;

enum Code : int32_t { PRE = 0, BEGIN = 1, DRAW = 2, END = 3, POST = 4, GUI_BEGIN = 5, GUI = 6, GUI_END = 7 };

constexpr int32_t FIRST_ID = 100001;

struct Seen {
    int32_t id, code, view;
    bool operator==(const Seen&) const = default;
};
std::vector<Seen> g_seen;

std::vector<EventSpec> AllDrawEvents()
{
    return {{8, 76, PRE}, {8, 72, BEGIN}, {8, 0, DRAW}, {8, 73, END}, {8, 77, POST}, {8, 74, GUI_BEGIN},
            {8, 64, GUI}, {8, 75, GUI_END}};
}

class DrawPasses : public LoopFixture {
protected:
    void SetUp() override
    {
        LoopFixture::SetUp();
        Draw_InstallHooks();
        g_seen.clear();
        for (int code = PRE; code <= GUI_END; ++code)
            LoopGame::actions[code] = [code](CInstance* self, CInstance*) {
                g_seen.push_back({self->id, code, g_RunGlobals.currentView});
            };
        RoomTable_ResetDrawSettings();
    }

    // A room of 640 × 480 with the given visible views and one instance.
    void StartWithViews(bool enabled, std::vector<bool> visible)
    {
        DataFile::RoomSpec room = RoomWith({{10, 10, 0, FIRST_ID}});
        room.flags = enabled ? 1 : 0;
        for (bool v : visible) {
            DataFile::RoomViewSpec view;
            view.visible = v;
            room.views.push_back(view);
        }
        StartGame({Object("obj_drawn", AllDrawEvents())}, {room});
        g_seen.clear();
    }

    static std::vector<int32_t> Codes()
    {
        std::vector<int32_t> codes;
        for (const Seen& s : g_seen) codes.push_back(s.code);
        return codes;
    }
};

TEST_F(DrawPasses, EachVisibleViewRunsBeginDrawAndEndWithItsIndex)
{
    StartWithViews(true, {true, true});
    Run_Frame();
    const std::vector<Seen> expected = {
        {FIRST_ID, PRE, 0},  {FIRST_ID, BEGIN, 0},     {FIRST_ID, DRAW, 0}, {FIRST_ID, END, 0},
        {FIRST_ID, BEGIN, 1}, {FIRST_ID, DRAW, 1},     {FIRST_ID, END, 1},  {FIRST_ID, POST, 7},
        {FIRST_ID, GUI_BEGIN, 7}, {FIRST_ID, GUI, 7}, {FIRST_ID, GUI_END, 7},
    };
    EXPECT_EQ(g_seen, expected);
    EXPECT_EQ(g_RunGlobals.currentView, 0);
}

TEST_F(DrawPasses, RoomWithoutViewsDrawsOnceAsViewZero)
{
    StartWithViews(false, {true, true});
    Run_Frame();
    EXPECT_EQ(Codes(), (std::vector<int32_t>{PRE, BEGIN, DRAW, END, POST, GUI_BEGIN, GUI, GUI_END}));
    for (const Seen& s : g_seen) EXPECT_EQ(s.view, 0);
}

TEST_F(DrawPasses, ViewsEnabledButNoneVisibleDrawNothingOfTheRoom)
{
    StartWithViews(true, {false, false});
    Run_Frame();
    EXPECT_EQ(Codes(), (std::vector<int32_t>{PRE, POST, GUI_BEGIN, GUI, GUI_END}));
}

// Higher depths first; at equal depths the instance created later first;
// invisible and deactivated instances are passed over.
TEST_F(DrawPasses, InstancesDrawFromTheHighestDepthNewestFirst)
{
    StartGame({Object("obj_deep", {{8, 0, DRAW}}, 10), Object("obj_shallow", {{8, 0, DRAW}}, -5),
               Object("obj_mid", {{8, 0, DRAW}}, 0)},
              {RoomWith({{0, 0, 1, FIRST_ID}, {0, 0, 2, FIRST_ID + 1}, {0, 0, 0, FIRST_ID + 2},
                         {0, 0, 2, FIRST_ID + 3}, {0, 0, 2, FIRST_ID + 4}})});
    InstanceMap::Find(FIRST_ID + 4)->visible = 0;
    g_seen.clear();
    Run_Frame();
    std::vector<int32_t> ids;
    for (const Seen& s : g_seen) ids.push_back(s.id);
    EXPECT_EQ(ids, (std::vector<int32_t>{FIRST_ID + 2, FIRST_ID + 3, FIRST_ID + 1, FIRST_ID}));
}

// A pass runs for the instances whose object has the event itself or
// through its parent, and for no other; a pass no object has runs nothing.
TEST_F(DrawPasses, DrawEventsComeFromTheObjectOrItsParent)
{
    DataFile::ObjectSpec child = Object("obj_child", {{8, 0, DRAW}}, 0);
    child.parent = 0;
    StartGame({Object("obj_parent", {{8, 77, POST}, {8, 64, GUI}}, 0), child, Object("obj_plain", {}, 0)},
              {RoomWith({{0, 0, 2, FIRST_ID}, {0, 0, 1, FIRST_ID + 1}, {0, 0, 2, FIRST_ID + 2}})});
    g_seen.clear();
    Run_Frame();
    const std::vector<Seen> expected = {
        {FIRST_ID + 1, DRAW, 0}, {FIRST_ID + 1, POST, 0}, {FIRST_ID + 1, GUI, 0}};
    EXPECT_EQ(g_seen, expected);
}

TEST_F(DrawPasses, AViewFollowingAnInstanceMovesBeforeItsDrawEvents)
{
    DataFile::RoomSpec room = RoomWith({{1000, 300, 0, FIRST_ID}});
    room.width = 800;
    room.height = 600;
    room.flags = 1;
    DataFile::RoomViewSpec view;
    view.visible = true;
    view.wview = 320, view.hview = 240;
    view.object = 0;
    room.views = {view};
    float seenX = -1;
    LoopGame::actions[BEGIN] = [&seenX](CInstance*, CInstance*) { seenX = g_currentRoom.room->m_views[0]->xview; };
    StartGame({Object("obj_target", AllDrawEvents())}, {room});
    Run_Frame();
    EXPECT_EQ(seenX, 480);
}

// Data files of major version 2 draw each view through its camera (a clone
// of the template view's, made by the live room): the draw events see the
// camera's area published as the view area, and no camera stays active.
TEST_F(DrawPasses, LayerRuntimeDrawsViewsThroughTheirCameras)
{
    Camera_InstallHooks();
    g_NewBehaviour = true;
    DataFile::Writer w = Game();
    DataFile::RoomSpec room = RoomWith({{10, 10, 0, FIRST_ID}});
    room.flags = 1;
    DataFile::RoomViewSpec view;
    view.visible = true;
    view.xview = 40, view.yview = 30, view.wview = 320, view.hview = 240;
    room.views = {view};
    DataFile::Objt(w, {Object("obj_drawn", AllDrawEvents())});
    DataFile::Room(w, {room});
    w.Strg();
    g_GameHeader.major = 2;
    ASSERT_TRUE(Load(w));
    Run_Start();
    const int32_t cameraId = g_currentRoom.room->m_views[0]->cameraId;
    ASSERT_NE(CameraManager::GetCamera(cameraId), nullptr);
    float seenX = -1, seenWidth = -1;
    LoopGame::actions[DRAW] = [&](CInstance*, CInstance*) {
        seenX = g_transformState.viewX;
        seenWidth = g_transformState.viewWidth;
    };
    Run_Frame();
    EXPECT_NEAR(seenX, 40, 0.01f);
    EXPECT_NEAR(seenWidth, 320, 0.01f);
    EXPECT_EQ(CameraManager::GetActive(), nullptr);
    CameraManager::FreeAll();
}

} // namespace DrawPassesTests
