// Game saves: a game of two rooms (one persistent), several objects, alarms,
// a path, a timeline, views, backgrounds, tiles, globals holding a data
// structure's index and instance variables is saved in the middle of a step,
// played on, and loaded; the loaded state is compared field by field with the
// state at saving, and the save's bytes are read back by a reader written
// from the format. Foreign, cut-short and damaged saves leave the game as it
// runs.
#include "Buffer/Buffer_Class.h"
#include "Buffer/Buffer_Manager.h"
#include "Code/Code_SlotMap.h"
#include "Fixtures/CaptureConsole.h"
#include "IO/IO_VirtualButtons.h"
#include "Motion/Motion_Instance.h"
#include "Path/Path_Class.h"
#include "Path/Path_Main.h"
#include "Run/LoopFixture.h"
#include "Run/Run_GameSave.h"
#include "Support/Support_DsPool.h"

#include <cstring>
#include <iomanip>
#include <optional>
#include <sstream>

namespace GameSaveTests {

using DataFile::EventSpec;

constexpr int32_t FIRST_ID = 100001;
constexpr int32_t SHIP = FIRST_ID + 2, ROCK = FIRST_ID + 3, SLEEPER = FIRST_ID + 4;
enum Code : int32_t { STEP = 0, BEGIN_STEP = 1, END_STEP = 2, MOMENT = 3 };
enum : int32_t { OBJ_KEEPER = 0, OBJ_SHIP = 1, OBJ_ROCK = 2 };

// The loop game's link record with two globals and three instance variables.
CompiledCodeLinkRecord* FillWithVariables(CompiledCodeLinkRecord* record)
{
    LoopGame::Fill(record);
    record->globalCount = 2;
    record->instanceCount = 3;
    return record;
}

// Every field a save carries, one per line, so that a difference names itself.
class StateText {
public:
    template <typename T>
    StateText& operator()(const char* name, const T& value)
    {
        m_out << name << '=' << std::setprecision(9) << value << '\n';
        return *this;
    }
    StateText& Value(const char* name, const RValue& v)
    {
        if (ValueKind(v) == VALUE_STRING) return (*this)(name, ValueStringText(v));
        if (ValueKind(v) == VALUE_REAL) return (*this)(name, v.val);
        return (*this)(name, "kind " + std::to_string(ValueKind(v)));
    }
    std::string Text() const { return m_out.str(); }

private:
    std::ostringstream m_out;
};

void DescribeInstance(StateText& s, CInstance* i)
{
    s("instance", i->id)("object", i->object_index)("deactivated", int(i->m_deactivated))("sprite", i->sprite_index);
    s("image_index", i->image_index)("image_speed", i->image_speed)("image_xscale", i->image_xscale);
    s("image_yscale", i->image_yscale)("image_angle", i->image_angle)("image_alpha", i->image_alpha);
    s("image_blend", i->image_blend)("mask", i->mask_index)("depth", i->depth)("precise", int(i->precise));
    s("x", i->x)("y", i->y)("xstart", i->xstart)("ystart", i->ystart)("xprevious", i->xprevious);
    s("yprevious", i->yprevious)("direction", i->direction)("speed", i->speed)("friction", i->friction);
    s("gravity_direction", i->gravity_direction)("gravity", i->gravity)("hspeed", i->hspeed)("vspeed", i->vspeed);
    s("bbox", std::to_string(i->bbox_left) + "," + std::to_string(i->bbox_top) + "," +
                  std::to_string(i->bbox_right) + "," + std::to_string(i->bbox_bottom));
    s("visible", int(i->visible))("solid", int(i->solid))("persistent", int(i->persistent));
    for (int32_t a : i->alarm) s("alarm", a);
    s("destroyed", int(i->m_markedForDeletion))("path", i->path_index)("path_position", i->path_position);
    s("path_positionprevious", i->path_positionprevious)("path_speed", i->path_speed)("path_scale", i->path_scale);
    s("path_orientation", i->path_orientation)("path_endaction", i->path_endaction);
    s("path_start", std::to_string(i->m_pathStartX) + "," + std::to_string(i->m_pathStartY));
    s("timeline", i->timeline_index)("timeline_previous", i->m_timelinePrevious);
    s("timeline_position", i->timeline_position)("timeline_speed", i->timeline_speed);
    s("timeline_running", int(i->timeline_running))("timeline_loop", int(i->timeline_loop));
    s("outside", int(i->m_outsideRoom));
    for (int32_t slot = 0; slot < i->m_slotCount; ++slot) s.Value("slot", *i->GetSlot(slot));
    s("in map", InstanceMap::Find(i->id) == i);
}

void DescribeRoom(StateText& s, RoomObject* room)
{
    s("caption", room->m_caption ? room->m_caption : "(none)")("width", room->m_width)("height", room->m_height);
    s("speed", room->m_speed)("persistent", int(room->m_persistent))("colour", room->m_colour);
    s("draw colour", int(room->m_drawBackgroundColour));
    s("creation code", room->m_creationCodeText ? room->m_creationCodeText : "(none)");
    for (const RoomBackground* b : room->m_backgrounds) {
        s("background", b->index)("visible", int(b->visible))("foreground", int(b->foreground))("x", b->x)("y", b->y);
        s("tiled", int(b->tileHorizontal) * 2 + int(b->tileVertical))("hspeed", b->hspeed)("vspeed", b->vspeed);
        s("xscale", b->xscale)("yscale", b->yscale)("blend", b->blend)("alpha", b->alpha);
    }
    s("views enabled", int(room->m_viewsEnabled));
    for (const RoomView* v : room->m_views) {
        s("view visible", int(v->visible))("view", v->xview)("", v->yview)("", v->wview)("", v->hview);
        s("port", v->xport)("", v->yport)("", v->wport)("", v->hport)("angle", v->angle);
        s("borders", v->hborder)("", v->vborder)("speeds", v->hspeed)("", v->vspeed)("follows", v->object);
        s("surface", v->surfaceId);
    }
    for (int32_t t = 0; t < room->m_tileCount; ++t) {
        const RoomTile& tile = room->m_tiles[t];
        s("tile", tile.id)("x", tile.x)("y", tile.y)("background", tile.background)("left", tile.left);
        s("top", tile.top)("width", tile.width)("height", tile.height)("depth", tile.depth)("xscale", tile.xscale);
        s("yscale", tile.yscale)("blend", tile.blend)("alpha", tile.alpha)("visible", int(tile.visible));
    }
    for (CInstance* i = room->m_active.head; i != nullptr; i = i->m_next) DescribeInstance(s, i);
    s("deactivated", room->m_deactivated.count);
    for (CInstance* i = room->m_deactivated.head; i != nullptr; i = i->m_next) DescribeInstance(s, i);
}

std::string DescribeGame()
{
    StateText s;
    const RunGlobals& g = g_RunGlobals;
    s("game id", g.gameId)("room", g_currentRoom.index)("request", RoomRequestCode)("transition", g.transitionKind);
    s("score", g.score)("show score", g.showScore)("show score set", g.showScoreSet);
    s("score caption", g.scoreCaption.empty() ? "(none)" : g.scoreCaption.front());
    s("lives", g.lives)("show lives", g.showLives)("lives caption", g.livesCaption);
    s("health", g.health)("show health", g.showHealth)("health caption", g.healthCaption);
    s("cursor", g.cursorSprite)("steps", g.stepCount)("automatic draw", g.automaticDraw);
    for (int32_t i = 0; i < Variable_GlobalCount(); ++i) s.Value("global", *g_globalObject->GetSlot(i));
    s("last instance id", Room_LastInstanceId())("last tile id", Room_LastTileId());
    s("map count", InstanceMap::Count());
    for (int32_t o = 0; o < Object_Count(); ++o) s("object instances", Object_Get(o)->m_instances.Count());
    s("live rooms", LiveRooms.size());
    for (RoomObject* room : LiveRooms) {
        s("slot", room == nullptr ? "empty" : room == g_currentRoom.room ? "current" : "kept");
        if (room != nullptr) DescribeRoom(s, room);
    }
    return s.Text();
}

// Reads a save as the format lays it out, from raw little-endian bytes.
class SaveBytes {
public:
    SaveBytes(const uint8_t* bytes, size_t size) : m_bytes(bytes), m_size(size) {}
    int32_t S32() { return Take<int32_t>(); }
    uint32_t U32() { return Take<uint32_t>(); }
    float F32() { return Take<float>(); }
    double F64() { return Take<double>(); }
    int16_t S16() { return Take<int16_t>(); }
    std::string Text()
    {
        const void* end = m_at < m_size ? std::memchr(m_bytes + m_at, 0, m_size - m_at) : nullptr;
        if (end == nullptr) {
            m_failed = true;
            return "";
        }
        std::string text(reinterpret_cast<const char*>(m_bytes) + m_at);
        m_at += text.size() + 1;
        return text;
    }
    // A value in its binary form: the kind word, then a double, a text or rows.
    std::string Value()
    {
        const int32_t kind = S32();
        if (kind == VALUE_REAL) {
            std::ostringstream o;
            o << F64();
            return o.str();
        }
        if (kind == VALUE_STRING) return "\"" + Text() + "\"";
        return "kind " + std::to_string(kind);
    }
    void Skip(size_t bytes) { m_at += bytes; }
    size_t At() const { return m_at; }
    bool Failed() const { return m_failed || m_at > m_size; }

private:
    template <typename T>
    T Take()
    {
        T v{};
        if (m_at + sizeof(T) > m_size) m_failed = true;
        else std::memcpy(&v, m_bytes + m_at, sizeof(T));
        m_at += sizeof(T);
        return v;
    }
    const uint8_t* m_bytes;
    size_t m_size;
    size_t m_at = 0;
    bool m_failed = false;
};

// Where the counts and numbers that the damage cases change lie in a save
// of the two-room game, found by walking it as the format lays it out, and where the
// parts about variables named at run time lie (begin, end): the list of
// names ahead of the globals and each holder's values of them.
struct CountOffsets {
    size_t steps = 0, globals = 0, rooms = 0, tiles = 0, active = 0, slots = 0;
    std::vector<std::pair<size_t, size_t>> runTimeParts;
};

// A holder's values of the names made at run time: a count, then pairs of
// (position in the list, value).
void SkipRunTimeValues(SaveBytes& r, CountOffsets& at)
{
    const size_t begin = r.At();
    const int32_t count = r.S32();
    for (int32_t n = 0; n < count && !r.Failed(); ++n) {
        r.S32();
        r.Value();
    }
    at.runTimeParts.emplace_back(begin, r.At());
}

CountOffsets FindCounts(const std::vector<uint8_t>& bytes)
{
    CountOffsets at;
    SaveBytes r(bytes.data(), bytes.size());
    r.Skip(8 * 4);
    r.Text();
    r.Skip(2 * 4);
    r.Text();
    r.Skip(8 + 4);
    r.Text();
    at.steps = r.At() + 4; // after the cursor sprite
    r.Skip(3 * 4);
    const size_t listed = r.At();
    EXPECT_EQ(r.S32(), -1) << "the mark of the list of names made at run time";
    const int32_t names = r.S32();
    for (int32_t n = 0; n < names; ++n) r.Text();
    at.runTimeParts.emplace_back(listed, r.At());
    at.globals = r.At();
    const int32_t globals = r.S32();
    for (int32_t g = 0; g < globals; ++g) r.Value();
    SkipRunTimeValues(r, at);
    r.Skip(4 * size_t(r.S32()));
    at.rooms = r.At();
    const int32_t rooms = r.S32();
    r.Skip(2 * 4);
    for (int32_t slot = 0; slot < rooms; ++slot) {
        if (r.S32() == 0) continue;
        r.Text();
        r.Skip(6 * 4);
        r.Text();
        r.Skip((8 * 13 + 1 + 8 * 16) * 4);
        at.tiles = r.At();
        r.Skip(size_t(r.S32()) * 14 * 4);
        for (bool active : {true, false}) {
            if (active) at.active = r.At();
            const int32_t count = r.S32();
            for (int32_t n = 0; n < count; ++n) {
                r.Skip(63 * 4);
                if (active && n == 0) at.slots = r.At();
                const int32_t slots = r.S32();
                for (int32_t v = 0; v < slots; ++v) r.Value();
                SkipRunTimeValues(r, at);
            }
        }
    }
    EXPECT_FALSE(r.Failed());
    return at;
}

class GameSaves : public LoopFixture {
protected:
    void SetUp() override
    {
        LoopFixture::SetUp();
        LinkRecord_Load(FillWithVariables);
        Variable_InitNameTables(2, 2);
        GlobalObject_Make(2, 2);
        Path_ResetTable();
        VirtualButtons_Create();
    }

    void TearDown() override
    {
        GameLoad_ClearQueue();
        Buffer_FreeAll();
        VirtualButtons_Free();
        Path_FreeAll();
        Ds_Shutdown();
        LoopFixture::TearDown();
        GlobalObject_Free();
    }

    // Room 0 is persistent and holds two keepers; room 1 has the ship, a rock,
    // a sleeping rock, views, a scrolling background and two tiles. Play goes
    // through room 0 into room 1.
    void StartTwoRooms()
    {
        DataFile::RoomSpec lobby = RoomWith({{10, 10, OBJ_KEEPER, FIRST_ID}, {20, 10, OBJ_KEEPER, FIRST_ID + 1}}, "room_lobby");
        lobby.persistent = true;
        DataFile::RoomSpec shaft = RoomWith({{100, 50, OBJ_SHIP, SHIP}, {64, 200, OBJ_ROCK, ROCK}, {96, 200, OBJ_ROCK, SLEEPER}},
                                            "room_shaft");
        shaft.caption = "The shaft";
        shaft.height = 6400;
        shaft.flags = 1; // views enabled
        shaft.views = {DataFile::RoomViewSpec{}};
        shaft.views[0].visible = true;
        shaft.views[0].yview = 320;
        shaft.views[0].object = OBJ_SHIP;
        DataFile::RoomBackgroundSpec sky;
        sky.visible = true;
        sky.index = 0;
        sky.hspeed = 2;
        shaft.backgrounds = {sky};
        shaft.tiles = {{0, 0, 0, 0, 0, 16, 16, 5, 10000001}, {16, 0, 0, 16, 0, 16, 16, 5, 10000002}};
        // The header's last ids are the rooms' largest, as a compiler writes them.
        DataFile::Writer w;
        DataFile::HeaderSpec header;
        header.lastInstanceId = SLEEPER;
        header.lastTileId = 10000002;
        header.roomOrder = {0, 1};
        w.Gen8(header);
        DataFile::Objt(w, {Object("obj_keeper", {}), Object("obj_ship", {{3, 0, STEP}, {3, 1, BEGIN_STEP}, {3, 2, END_STEP}}, -5),
                           Object("obj_rock", {}, 10)});
        DataFile::Room(w, {lobby, shaft});
        DataFile::Tmln(w, {{true, "tl_drill", {{3, MOMENT}}}});
        w.Strg();
        ASSERT_TRUE(Load(w));
        Run_Start();
        RoomRequestCode = 1;
        Run_Frame();
        ASSERT_EQ(g_currentRoom.index, 1);

        CInstance* ship = InstanceMap::Find(SHIP);
        ship->alarm[0] = 12;
        ship->hspeed = 1.5f;
        ValueSetReal(*ship->GetSlot(0), 7.5);
        ValueSetString(*ship->GetSlot(1), "drill");
        ValueSetReal(*ship->GetSlot(2), -4);
        ValueSetString(*InstanceMap::Find(ROCK)->GetSlot(2), "loose");
        const int32_t path = Path_Add();
        Path_Get(path)->AddPoint(0, 0, 100);
        Path_Get(path)->AddPoint(0, 400, 100);
        InstanceMotion_StartPath(ship, path, 2, 1, 0, true, 1);
        ship->timeline_index = 0;
        ship->timeline_running = 1;
        InstanceMap::Find(SLEEPER)->m_deactivated = 1;
        g_currentRoom.room->ApplyActivation();
        RunGlobals& g = g_RunGlobals;
        g.score = 120;
        g.lives = 3;
        g.health = 55.5;
        g.showLives = true;
        g.scoreCaption.assign(1, "Depth:");
        g.livesCaption = "Ships:";
        g.gameId = 77;
        m_map = CreateDsMap({{"depth", 12, nullptr}});
        ValueSetReal(*g_globalObject->GetSlot(0), m_map);
        ValueSetString(*g_globalObject->GetSlot(1), "kept");
        Run_Frame();
    }

    // Saves into a buffer from inside the ship's next step event.
    void SaveDuringTheNextStep()
    {
        m_buffer = Buffer_Create(1024, BUFFER_GROW, 1);
        LoopGame::actions[STEP] = [this](CInstance*, CInstance*) {
            ASSERT_TRUE(GameSave_ToBuffer(m_buffer));
            m_atSave = DescribeGame();
            m_stepsAtSave = g_RunGlobals.stepCount;
            m_skyAtSave = g_currentRoom.room->m_backgrounds[0]->x;
            LoopGame::actions[STEP] = nullptr;
        };
        Run_Frame();
        ASSERT_FALSE(m_atSave.empty());
    }

    // Plays on: moves, scores, destroys the rock, makes an instance, changes
    // a global, and goes to the persistent room.
    static void PlayOn()
    {
        for (int frame = 0; frame < 4; ++frame) Run_Frame();
        g_RunGlobals.score = 9;
        g_RunGlobals.scoreCaption.assign(1, "Lost:");
        InstanceMap::Find(ROCK)->m_markedForDeletion = 1;
        g_currentRoom.room->AddInstance(5, 5, OBJ_ROCK);
        ValueSetString(*g_globalObject->GetSlot(1), "changed");
        Run_Frame();
        RoomRequestCode = 0;
        Run_Frame();
    }

    std::vector<uint8_t> SavedBytes() const
    {
        IBuffer* b = Buffer_ByIndex(m_buffer);
        return {b->m_pData, b->m_pData + b->GetUsedSize()};
    }

    // Puts the bytes in a new buffer and queues it.
    static int32_t QueueBytes(const std::vector<uint8_t>& bytes)
    {
        const int32_t index = Buffer_Create(int32_t(bytes.size()), BUFFER_FIXED, 1);
        std::memcpy(Buffer_ByIndex(index)->m_pData, bytes.data(), bytes.size());
        EXPECT_TRUE(GameLoad_QueueBuffer(index));
        return index;
    }

    // Queues the bytes and applies the load with the runner's console caught
    // in `console`; whether the load was applied.
    static bool LoadBytes(const std::vector<uint8_t>& bytes, std::string& console)
    {
        CaptureConsole caught;
        tagIConsole* was = g_runnerConsole;
        g_runnerConsole = &caught;
        QueueBytes(bytes);
        const bool applied = GameLoad_ApplyPending();
        g_runnerConsole = was;
        console = caught.text;
        return applied;
    }

    int32_t m_buffer = -1;
    int32_t m_map = -1;
    std::string m_atSave;
    int32_t m_stepsAtSave = 0;
    float m_skyAtSave = 0;
};

TEST_F(GameSaves, ALoadBringsBackEveryFieldAsItWasAtSaving)
{
    StartTwoRooms();
    SaveDuringTheNextStep();
    PlayOn();
    ASSERT_EQ(g_currentRoom.index, 0);
    const std::string playedOn = DescribeGame();
    ASSERT_NE(playedOn, m_atSave);

    Buffer_ByIndex(m_buffer)->Seek(0, 0);
    ASSERT_TRUE(GameLoad_QueueBuffer(m_buffer));
    EXPECT_EQ(DescribeGame(), playedOn) << "queued, not applied";
    ASSERT_TRUE(GameLoad_ApplyPending());
    EXPECT_EQ(DescribeGame(), m_atSave);

    // The persistent room came back with its instances out of the id map, the
    // data structure named by the global is the running one, and the loaded
    // instances are the ones their objects list.
    EXPECT_EQ(InstanceMap::Find(FIRST_ID), nullptr);
    EXPECT_NE(LiveRooms[0], nullptr);
    EXPECT_EQ(LiveRooms[0]->m_active.count, 2);
    EXPECT_NE(DsMap_Get(int32_t(g_globalObject->GetSlot(0)->val)), nullptr);
    EXPECT_EQ(Object_Get(OBJ_SHIP)->m_instances.Count(), 1);
    EXPECT_EQ(Object_Get(OBJ_KEEPER)->m_instances.Count(), 0);
    EXPECT_EQ(g_currentRoom.room, LiveRooms[1]);

    // Play goes on in the loaded game: the ship's alarm and path move again.
    const float pathAt = InstanceMap::Find(SHIP)->path_position;
    Run_Frame();
    EXPECT_GT(InstanceMap::Find(SHIP)->path_position, pathAt);
}

// Every instance's saved form carries all three slots, but saving gives a
// value cell only to the slots a game has set.
TEST_F(GameSaves, SavingMakesNoCellForASlotNeverSet)
{
    StartTwoRooms();
    auto cells = [](int32_t id) {
        const SparseSlotMap* map = InstanceMap::Find(id)->SparseMap();
        return map == nullptr ? 0 : map->count;
    };
    ASSERT_EQ(cells(ROCK), 1);
    ASSERT_EQ(cells(SHIP), 3);
    const int32_t buffer = Buffer_Create(1024, BUFFER_GROW, 1);
    ASSERT_TRUE(GameSave_ToBuffer(buffer));
    EXPECT_EQ(cells(ROCK), 1);
    EXPECT_EQ(cells(SHIP), 3);
    Buffer_Delete(buffer);
}

TEST_F(GameSaves, TheLoadHappensAtTheStartOfTheStepAfterTheCall)
{
    StartTwoRooms();
    SaveDuringTheNextStep();
    g_RunGlobals.score = 5;
    std::vector<int32_t> seen;
    Buffer_ByIndex(m_buffer)->Seek(0, 0);
    LoopGame::actions[STEP] = [&](CInstance*, CInstance*) {
        EXPECT_TRUE(GameLoad_QueueBuffer(m_buffer));
        LoopGame::actions[STEP] = nullptr;
    };
    LoopGame::actions[END_STEP] = [&](CInstance*, CInstance*) { seen.push_back(g_RunGlobals.score); };
    LoopGame::actions[BEGIN_STEP] = [&](CInstance*, CInstance*) { seen.push_back(g_RunGlobals.score); };
    Run_Frame();
    Run_Frame();
    EXPECT_EQ(seen, (std::vector<int32_t>{5, 5, 120, 120}));
}

TEST_F(GameSaves, TheSavedBytesFollowTheFormat)
{
    StartTwoRooms();
    SaveDuringTheNextStep();
    const std::vector<uint8_t> bytes = SavedBytes();
    SaveBytes r(bytes.data(), bytes.size());
    EXPECT_EQ(r.S32(), GAME_SAVE_FORMAT);
    EXPECT_EQ(r.S32(), 77);  // game id
    EXPECT_EQ(r.S32(), 1);   // room
    EXPECT_EQ(r.S32(), -1);  // no room request
    EXPECT_EQ(r.S32(), 0);   // transition
    EXPECT_EQ(r.S32(), 120); // score
    EXPECT_EQ(r.S32(), 1);   // show score
    EXPECT_EQ(r.S32(), 0);   // show score set
    EXPECT_EQ(r.Text(), "Depth:");
    EXPECT_EQ(r.S32(), 3);
    EXPECT_EQ(r.S32(), 1);
    EXPECT_EQ(r.Text(), "Ships:");
    EXPECT_EQ(r.F64(), 55.5);
    EXPECT_EQ(r.S32(), 0);
    EXPECT_EQ(r.Text(), g_RunGlobals.healthCaption);
    EXPECT_EQ(r.S32(), -1); // cursor
    EXPECT_EQ(r.S32(), m_stepsAtSave);
    EXPECT_EQ(r.S32(), 1); // automatic drawing

    EXPECT_EQ(r.S32(), -1); // the list of names made at run time follows
    EXPECT_EQ(r.S32(), 0);  // the game made none
    EXPECT_EQ(r.S32(), 2);
    EXPECT_EQ(r.Value(), std::to_string(m_map));
    EXPECT_EQ(r.Value(), "\"kept\"");
    EXPECT_EQ(r.S32(), 0); // no global named at run time
    const int32_t flags = r.S32();
    r.Skip(size_t(flags) * 4);

    EXPECT_EQ(r.S32(), 2); // live rooms
    EXPECT_EQ(r.S32(), Room_LastInstanceId());
    EXPECT_EQ(r.S32(), Room_LastTileId());
    for (int32_t slot = 0; slot < 2; ++slot) {
        ASSERT_EQ(r.S32(), 1) << "slot " << slot << " holds a room";
        EXPECT_EQ(r.Text(), slot == 0 ? "" : "The shaft");
        EXPECT_EQ(r.S32(), 640);
        EXPECT_EQ(r.S32(), slot == 0 ? 480 : 6400);
        EXPECT_EQ(r.S32(), 30);
        EXPECT_EQ(r.S32(), slot == 0 ? 1 : 0); // persistent
        r.Skip(4 * 2);                         // colour, draw colour
        EXPECT_EQ(r.Text(), "");               // creation code text
        // Background slot 0: visible, not foreground, background 0, x moved on
        // by its speed once a step, tiled, speed 2.
        if (slot == 1) {
            EXPECT_EQ(r.S32(), 1);
            EXPECT_EQ(r.S32(), 0);
            EXPECT_EQ(r.S32(), 0);
            EXPECT_EQ(r.F32(), m_skyAtSave);
            r.Skip(4 * 3);
            EXPECT_EQ(r.F32(), 2.0f);
            r.Skip(4 * 5);
        } else {
            r.Skip(13 * 4);
        }
        r.Skip(7 * 13 * 4);
        EXPECT_EQ(r.S32(), slot); // views enabled in the shaft
        if (slot == 1) {
            EXPECT_EQ(r.S32(), 1);                                   // visible
            EXPECT_EQ(r.S32(), int32_t(LiveRooms[1]->m_views[0]->xview));
            EXPECT_EQ(r.S32(), int32_t(LiveRooms[1]->m_views[0]->yview));
            r.Skip(12 * 4);
            EXPECT_EQ(r.S32(), -1); // no surface
        } else {
            r.Skip(16 * 4);
        }
        r.Skip(7 * 16 * 4);
        const int32_t tiles = r.S32();
        EXPECT_EQ(tiles, slot == 0 ? 0 : 2);
        for (int32_t t = 0; t < tiles; ++t) {
            r.Skip(8 * 4);
            EXPECT_EQ(r.S32(), 10000001 + t);
            r.Skip(5 * 4);
        }
        for (bool deactivated : {false, true}) {
            const int32_t count = r.S32();
            EXPECT_EQ(count, slot == 0 ? (deactivated ? 0 : 2) : (deactivated ? 1 : 2));
            for (int32_t n = 0; n < count; ++n) {
                const int32_t id = r.S32();
                EXPECT_EQ(r.S32(), deactivated ? 1 : 0);
                EXPECT_EQ(r.S32(), InstanceMap::Find(id) != nullptr ? InstanceMap::Find(id)->object_index : OBJ_KEEPER);
                r.Skip(60 * 4);
                ASSERT_EQ(r.S32(), 3) << "instance " << id << " slot count";
                std::string values;
                for (int32_t v = 0; v < 3; ++v) values += r.Value() + " ";
                if (id == SHIP) {
                    EXPECT_EQ(values, "7.5 \"drill\" -4 ");
                }
                if (id == ROCK) {
                    EXPECT_TRUE(values.ends_with("\"loose\" ")) << values;
                }
                EXPECT_EQ(r.S32(), 0) << "instance " << id << ": no variable named at run time";
            }
        }
    }
    EXPECT_EQ(r.S32(), GAME_SAVE_FORMAT) << "the virtual buttons";
    const int32_t buttons = r.S32();
    EXPECT_EQ(buttons, VirtualButtons_Count());
    for (int32_t b = 0; b < buttons; ++b) {
        EXPECT_EQ(r.S16(), 0) << "button " << b << " flags: free";
        r.S16();
        r.Skip(10 * 4);
    }
    EXPECT_FALSE(r.Failed());
    EXPECT_EQ(r.At(), bytes.size());
}

// Variables made by name while the game runs take slots past the declared
// ones; a save keeps them by name, for the global object and for instances,
// and brings them back where their names are in the loading game.
TEST_F(GameSaves, VariablesNamedAtRunTimeComeBackByName)
{
    StartTwoRooms();
    // The names of the three declared variables, as a compiled game's link
    // record gives them: names made at run time are numbered past them.
    for (const char* declared : {"depth_map", "label", "heat"}) Variable_IdOfName(declared);
    const int32_t global = Variable_IdOfNameInScope("gdyn", SCOPE_GLOBAL);
    const int32_t local = Variable_IdOfNameInScope("dyn", SCOPE_SELF);
    ASSERT_GE(global - VARIABLE_ID_SLOT_BASE, Variable_GlobalCount());
    ASSERT_GE(local - VARIABLE_ID_SLOT_BASE, Instance_VariableCount());
    auto set = [](CInstance* holder, int32_t id, double value) {
        RValue v;
        ValueMakeReal(v, value);
        if (holder == nullptr) Variable_SetGlobal(id, ARRAY_INDEX_NONE, &v);
        else Variable_SetByIndex(holder, id, ARRAY_INDEX_NONE, &v);
    };
    auto get = [](CInstance* holder, int32_t id) {
        RValue out;
        ValueMakeUndefined(out);
        out.kind = VALUE_UNSET;
        if (holder == nullptr) Variable_GetGlobal(id, ARRAY_INDEX_NONE, &out);
        else Variable_GetByIndex(holder, id, ARRAY_INDEX_NONE, &out);
        const std::string text = ValueKind(out) == VALUE_REAL ? std::to_string(int(out.val)) : "not a real";
        ValueFree(out);
        return text;
    };
    set(nullptr, global, 66);
    set(InstanceMap::Find(SHIP), local, 55);
    SaveDuringTheNextStep();
    set(nullptr, global, -6);
    PlayOn();

    CaptureConsole console;
    tagIConsole* was = g_runnerConsole;
    g_runnerConsole = &console;
    Buffer_ByIndex(m_buffer)->Seek(0, 0);
    ASSERT_TRUE(GameLoad_QueueBuffer(m_buffer));
    const bool applied = GameLoad_ApplyPending();
    g_runnerConsole = was;
    ASSERT_TRUE(applied);
    EXPECT_EQ(console.text.find("variable mismatch"), std::string::npos) << console.text;
    EXPECT_EQ(DescribeGame(), m_atSave);
    EXPECT_EQ(get(nullptr, global), "66");
    EXPECT_EQ(get(InstanceMap::Find(SHIP), local), "55");
    EXPECT_EQ(get(InstanceMap::Find(ROCK), local), "not a real");
}

// A save written before names made at run time were kept: the same bytes as
// today's save of a game that made none, less the list ahead of the globals
// and each holder's (empty) values of it. It loads as it always did.
TEST_F(GameSaves, ASaveOfTheFormerLayoutStillLoads)
{
    StartTwoRooms();
    SaveDuringTheNextStep();
    const std::vector<uint8_t> saved = SavedBytes();
    const CountOffsets at = FindCounts(saved);
    ASSERT_EQ(at.runTimeParts.size(), 2u + 5u) << "the list, the globals' values and those of five instances";
    std::vector<uint8_t> former;
    size_t from = 0;
    for (const auto& [begin, end] : at.runTimeParts) {
        const std::vector<uint8_t> part(saved.begin() + long(begin), saved.begin() + long(end));
        const std::vector<uint8_t> markAndNoName = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
        EXPECT_EQ(part, begin == at.runTimeParts.front().first ? markAndNoName : std::vector<uint8_t>(4, 0));
        former.insert(former.end(), saved.begin() + long(from), saved.begin() + long(begin));
        from = end;
    }
    former.insert(former.end(), saved.begin() + long(from), saved.end());
    ASSERT_EQ(former.size(), saved.size() - 8 - 6 * 4);
    // Its globals start with their count where today's start with the mark.
    int32_t first = 0;
    std::memcpy(&first, former.data() + at.runTimeParts.front().first, 4);
    EXPECT_EQ(first, 2);

    PlayOn();
    std::string console;
    ASSERT_TRUE(LoadBytes(former, console)) << console;
    EXPECT_EQ(console, "");
    EXPECT_EQ(DescribeGame(), m_atSave);
}

// Saves that must not be loaded: each gives its message and changes nothing.
TEST_F(GameSaves, ForeignCutShortAndDamagedSavesLeaveTheGameAsItRuns)
{
    StartTwoRooms();
    SaveDuringTheNextStep();
    const std::vector<uint8_t> saved = SavedBytes();
    const CountOffsets at = FindCounts(saved);
    auto poke = [&](size_t offset, int32_t value) {
        std::vector<uint8_t> bytes = saved;
        std::memcpy(bytes.data() + offset, &value, 4);
        return bytes;
    };
    auto cut = [&](size_t size) { return std::vector<uint8_t>(saved.begin(), saved.begin() + long(size)); };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    const char* damaged = "WARNING: Game load failed, the saved game is damaged or cut short\n";
    const int32_t huge = 1 << 27;
    const std::vector<Case> cases = {
        {"an older format", poke(0, 850), "WARNING: Game load failed, save format 850 is not 851\n"},
        {"cut inside the header", cut(10), damaged},
        {"cut inside the rooms", cut(saved.size() / 2), damaged},
        {"cut before the virtual buttons", cut(saved.size() - 4), damaged},
        {"a global count past the end", poke(at.globals, huge), damaged},
        {"a room count past the end", poke(at.rooms, huge), damaged},
        {"a negative room count", poke(at.rooms, -3), damaged},
        {"a tile count past the end", poke(at.tiles, huge), damaged},
        {"an instance count past the end", poke(at.active, huge), damaged},
        {"a slot count past the end", poke(at.slots, huge), damaged},
        {"a count of names made at run time past the end", poke(at.runTimeParts[0].first + 4, huge), damaged},
        {"a negative count of names made at run time", poke(at.runTimeParts[0].first + 4, -2), damaged},
        {"a count of the globals' values of them past the end", poke(at.runTimeParts[1].first, huge), damaged},
        {"an instance's value of a name the list lacks", poke(at.runTimeParts[2].first, 1), damaged},
    };
    PlayOn();
    const std::string running = DescribeGame();
    for (const Case& c : cases) {
        std::string console;
        EXPECT_FALSE(LoadBytes(c.bytes, console)) << c.what;
        EXPECT_NE(console.find(c.message), std::string::npos) << c.what << ": " << console;
        EXPECT_EQ(DescribeGame(), running) << c.what;
    }
    // The same save whole still loads.
    QueueBytes(saved);
    EXPECT_TRUE(GameLoad_ApplyPending());
    EXPECT_EQ(DescribeGame(), m_atSave);
}

// A number of the run values or of the rooms section, set to a value in a
// save of the two-room game.
enum class SavedField { RoomIndex, RoomRequest, Steps, LastInstanceId, LastTileId, FirstInstanceId, FirstObject };

struct SavedNumber {
    const char* name;
    SavedField field;
    int32_t value;
    std::optional<int32_t> loaded = {}; // what the game holds after the load, when not the value
};

std::string NumberName(const testing::TestParamInfo<SavedNumber>& info)
{
    return info.param.name;
}

size_t OffsetOf(SavedField field, const CountOffsets& at)
{
    switch (field) {
    case SavedField::RoomIndex: return 8;
    case SavedField::RoomRequest: return 12;
    case SavedField::Steps: return at.steps;
    case SavedField::LastInstanceId: return at.rooms + 4;
    case SavedField::LastTileId: return at.rooms + 8;
    case SavedField::FirstInstanceId: return at.active + 4; // the first active instance's record begins with it
    case SavedField::FirstObject: return at.active + 4 + 8;  // after the id and the deactivated flag
    }
    return 0;
}

int32_t NumberNow(SavedField field)
{
    switch (field) {
    case SavedField::RoomIndex: return g_currentRoom.index;
    case SavedField::RoomRequest: return RoomRequestCode;
    case SavedField::Steps: return g_RunGlobals.stepCount;
    case SavedField::LastInstanceId: return Room_LastInstanceId();
    case SavedField::LastTileId: return Room_LastTileId();
    case SavedField::FirstInstanceId: return g_currentRoom.room->m_active.head->id;
    case SavedField::FirstObject: return g_currentRoom.room->m_active.head->object_index;
    }
    return 0;
}

// The game saved in a step and played on into the persistent room, with a
// load queued of its save holding the row's number; the console's text of
// the load and whether it was applied.
class SavedNumbers : public GameSaves, public testing::WithParamInterface<SavedNumber> {
protected:
    bool LoadWithTheNumber()
    {
        StartTwoRooms();
        SaveDuringTheNextStep();
        std::vector<uint8_t> bytes = SavedBytes();
        std::memcpy(bytes.data() + OffsetOf(GetParam().field, FindCounts(bytes)), &GetParam().value, 4);
        PlayOn();
        m_running = DescribeGame();
        return LoadBytes(bytes, m_console);
    }

    std::string m_running, m_console;
};

// Numbers no game reaches: each save is refused as a damaged one before
// anything changes, and the game plays on from where it was.
class RefusedSaveNumbers : public SavedNumbers {};

TEST_P(RefusedSaveNumbers, TheSaveIsRefusedAndTheGamePlaysOn)
{
    ASSERT_FALSE(LoadWithTheNumber()) << "a damaged state must not be played on";
    EXPECT_EQ(m_console, "WARNING: Game load failed, the saved game is damaged or cut short\n");
    EXPECT_EQ(DescribeGame(), m_running);

    const int32_t steps = g_RunGlobals.stepCount, lastId = Room_LastInstanceId();
    Run_Frame();
    EXPECT_EQ(g_RunGlobals.stepCount, steps + 1);
    EXPECT_EQ(RoomRequestCode, ROOM_REQUEST_NONE);
    EXPECT_EQ(g_currentRoom.index, 0);
    EXPECT_EQ(g_currentRoom.room, LiveRooms[0]);
    EXPECT_EQ(g_currentRoom.room->AddInstance(5, 5, OBJ_ROCK)->id, lastId + 1);
}

// The save holds two live rooms (0 and 1); the game's header starts its
// instance ids at 100005 and its tile ids at 10000002, so a loaded counter
// may come half the way from there to 2^31-1: to 100005 + (2147483647 -
// 100005) / 2 = 1073791826 for instances and 10000002 + (2147483647 -
// 10000002) / 2 = 1078741824 for tiles. The lowest instance counter taken
// is 99999. Room 1's first active instance is the ship (100003), beside the
// rock (100004) and the sleeping rock (100005); room 0 holds the keepers
// (100001, 100002). The game has objects 0 to 2.
INSTANTIATE_TEST_SUITE_P(
    GameSaves, RefusedSaveNumbers,
    testing::Values(SavedNumber{"StepsThatOverflowAtTheNextStep", SavedField::Steps, 2147483647},
                    SavedNumber{"StepsPastHalfTheRange", SavedField::Steps, 1073741824},
                    SavedNumber{"NegativeSteps", SavedField::Steps, -1},
                    SavedNumber{"LastInstanceIdThatOverflowsAtTheNextCreate", SavedField::LastInstanceId, 2147483647},
                    SavedNumber{"LastInstanceIdOneBelowTheLargest", SavedField::LastInstanceId, 2147483646},
                    SavedNumber{"LastInstanceIdPastTheHeadroom", SavedField::LastInstanceId, 1073791827},
                    SavedNumber{"LastInstanceIdGivingNooneAndAllNext", SavedField::LastInstanceId, -5},
                    SavedNumber{"LastInstanceIdGivingAnObjectIndexNext", SavedField::LastInstanceId, 99998},
                    SavedNumber{"LastTileIdThatOverflowsAtTheNextTile", SavedField::LastTileId, 2147483647},
                    SavedNumber{"LastTileIdOneBelowTheLargest", SavedField::LastTileId, 2147483646},
                    SavedNumber{"LastTileIdPastTheHeadroom", SavedField::LastTileId, 1078741825},
                    SavedNumber{"NegativeLastTileId", SavedField::LastTileId, -5},
                    SavedNumber{"RoomIndexPastTheSavedRooms", SavedField::RoomIndex, 2},
                    SavedNumber{"RoomIndexOfNoRoom", SavedField::RoomIndex, -1},
                    SavedNumber{"LargestRoomIndex", SavedField::RoomIndex, 2147483647},
                    SavedNumber{"RequestOfARoomTheGameLacks", SavedField::RoomRequest, 7},
                    SavedNumber{"RequestOfTheLargestRoom", SavedField::RoomRequest, 2147483647},
                    SavedNumber{"RequestOfNoCode", SavedField::RoomRequest, -2},
                    SavedNumber{"RequestToLoadAGame", SavedField::RoomRequest, -300},
                    SavedNumber{"RequestToAbort", SavedField::RoomRequest, -400},
                    SavedNumber{"InstanceIdOfNoone", SavedField::FirstInstanceId, -4},
                    SavedNumber{"InstanceIdOfAll", SavedField::FirstInstanceId, -3},
                    SavedNumber{"InstanceIdOfAnObject", SavedField::FirstInstanceId, 2},
                    SavedNumber{"InstanceIdBelowTheFirst", SavedField::FirstInstanceId, 99999},
                    SavedNumber{"InstanceIdOfTheRockBesideIt", SavedField::FirstInstanceId, ROCK},
                    SavedNumber{"InstanceIdOfTheSleepingRockBesideIt", SavedField::FirstInstanceId, SLEEPER},
                    SavedNumber{"InstanceIdPastTheHeadroom", SavedField::FirstInstanceId, 1073791827},
                    SavedNumber{"LargestInstanceId", SavedField::FirstInstanceId, 2147483647},
                    SavedNumber{"InstanceOfNoObject", SavedField::FirstObject, 3},
                    SavedNumber{"InstanceOfObjectMinusOne", SavedField::FirstObject, -1}),
    NumberName);

// Every instance id of the live rooms other than this instance's.
bool IdIsNew(const CInstance* made)
{
    for (RoomObject* room : LiveRooms) {
        if (room == nullptr) continue;
        for (const InstanceList* list : {&room->m_active, &room->m_deactivated})
            for (const CInstance* i = list->head; i != nullptr; i = i->m_next)
                if (i != made && i->id == made->id) return false;
    }
    return true;
}

// Numbers at the edges of what a game reaches, and the request codes the
// engine itself uses: each save loads with its number (or the counter the
// load raises to the largest saved id), and the game makes new ids.
class LegalSaveNumbers : public SavedNumbers {};

TEST_P(LegalSaveNumbers, TheSaveLoadsWithTheNumber)
{
    ASSERT_TRUE(LoadWithTheNumber()) << m_console;
    EXPECT_EQ(m_console, "");
    EXPECT_EQ(NumberNow(GetParam().field), GetParam().loaded.value_or(GetParam().value));
    const int32_t lastId = Room_LastInstanceId(), lastTile = Room_LastTileId();
    const CInstance* made = g_currentRoom.room->AddInstance(5, 5, OBJ_ROCK);
    EXPECT_EQ(made->id, lastId + 1);
    EXPECT_TRUE(IdIsNew(made)) << made->id;
    const int32_t tile = g_currentRoom.room->AddLiveTile(RoomTile{});
    EXPECT_EQ(g_currentRoom.room->m_tiles[tile].id, lastTile + 1);
    for (int32_t t = 0; t < tile; ++t) EXPECT_NE(g_currentRoom.room->m_tiles[t].id, lastTile + 1);
}

INSTANTIATE_TEST_SUITE_P(
    GameSaves, LegalSaveNumbers,
    testing::Values(SavedNumber{"StepsAtHalfTheRange", SavedField::Steps, 1073741823},
                    SavedNumber{"NoSteps", SavedField::Steps, 0},
                    SavedNumber{"LastInstanceIdAtTheHeadroom", SavedField::LastInstanceId, 1073791826},
                    SavedNumber{"LastInstanceIdBelowTheSavedIds", SavedField::LastInstanceId, 100000, SLEEPER},
                    SavedNumber{"LastInstanceIdBelowTheFirstInstanceId", SavedField::LastInstanceId, 99999, SLEEPER},
                    SavedNumber{"LastTileIdAtTheHeadroom", SavedField::LastTileId, 1078741824},
                    SavedNumber{"NoTileIdTaken", SavedField::LastTileId, 0, 10000002},
                    SavedNumber{"TheOtherSavedRoom", SavedField::RoomIndex, 0},
                    SavedNumber{"RequestOfTheOtherRoom", SavedField::RoomRequest, 0},
                    SavedNumber{"RequestToEndTheGame", SavedField::RoomRequest, -100},
                    SavedNumber{"RequestToRestartTheGame", SavedField::RoomRequest, -200},
                    SavedNumber{"TheLowestInstanceId", SavedField::FirstInstanceId, 100000},
                    SavedNumber{"InstanceIdOfAKeeperInTheOtherRoom", SavedField::FirstInstanceId, FIRST_ID},
                    SavedNumber{"InstanceIdAtTheHeadroom", SavedField::FirstInstanceId, 1073791826},
                    SavedNumber{"InstanceOfAnotherObject", SavedField::FirstObject, OBJ_KEEPER}),
    NumberName);

// A room and its duplicate place their instances with the same ids: with
// both persistent and visited, the game's save holds those ids in two rooms,
// and it loads.
TEST_F(GameSaves, ASaveHoldingTheIdsOfADuplicatedRoomTwiceLoads)
{
    StartTwoRooms();
    const int32_t copy = Room_Duplicate(0);
    RoomRequestCode = copy;
    Run_Frame();
    ASSERT_EQ(g_currentRoom.index, copy);
    ASSERT_NE(InstanceMap::Find(FIRST_ID), nullptr);
    ASSERT_NE(LiveRooms[0], nullptr);
    ASSERT_EQ(LiveRooms[0]->m_active.head->id, g_currentRoom.room->m_active.head->id) << "the same ids in both";
    const int32_t index = Buffer_Create(1024, BUFFER_GROW, 1);
    ASSERT_TRUE(GameSave_ToBuffer(index));
    const std::string atSave = DescribeGame();
    RoomRequestCode = 1;
    Run_Frame();
    Buffer_ByIndex(index)->Seek(0, 0);
    ASSERT_TRUE(GameLoad_QueueBuffer(index));
    ASSERT_TRUE(GameLoad_ApplyPending());
    EXPECT_EQ(DescribeGame(), atSave);
}

TEST_F(GameSaves, UnderTheLayerRuntimeLoadedViewsGetCamerasMadeFromThem)
{
    StartTwoRooms();
    SaveDuringTheNextStep();
    static std::vector<float> madeFor;
    madeFor.clear();
    g_roomHooks.cameraCreateFromView = [](const RoomView& view) {
        madeFor.push_back(view.yview);
        return int32_t(madeFor.size());
    };
    g_GameHeader.major = 2;
    Buffer_ByIndex(m_buffer)->Seek(0, 0);
    ASSERT_TRUE(GameLoad_QueueBuffer(m_buffer));
    const bool applied = GameLoad_ApplyPending();
    g_GameHeader.major = 1;
    g_roomHooks.cameraCreateFromView = nullptr;
    ASSERT_TRUE(applied);
    ASSERT_EQ(madeFor.size(), 16u) << "the eight views of both rooms";
    EXPECT_EQ(madeFor[8], LiveRooms[1]->m_views[0]->yview) << "made from the loaded view";
    EXPECT_EQ(LiveRooms[1]->m_views[0]->cameraId, 9);
}

TEST_F(GameSaves, QueueWarningsAndFileLoads)
{
    StartTwoRooms();
    CaptureConsole console;
    tagIConsole* was = g_runnerConsole;
    g_runnerConsole = &console;
    GameLoad_QueueFile(nullptr);
    EXPECT_FALSE(GameLoad_QueueBuffer(42));
    GameLoad_QueueFile("no_such_save.dat");
    g_runnerConsole = was;
    EXPECT_NE(console.text.find("WARNING: Game load failed, null filename passed\n"), std::string::npos);
    EXPECT_NE(console.text.find("WARNING: No buffer available for 42\n"), std::string::npos);
    // A file in neither folder resolves to no path: the warning names none.
    EXPECT_NE(console.text.find("WARNING: Game load failed,  not found\n"), std::string::npos) << console.text;
    EXPECT_EQ(console.text.find("no_such_save.dat"), std::string::npos) << console.text;
    EXPECT_TRUE(GameLoad_ApplyPending()) << "nothing queued";

    // A buffer deleted after it was queued is not read.
    const int32_t index = Buffer_Create(16, BUFFER_GROW, 1);
    ASSERT_TRUE(GameLoad_QueueBuffer(index));
    Buffer_Delete(index);
    EXPECT_FALSE(GameLoad_ApplyPending());
}

TEST_F(GameSaves, ASaveAtABufferPositionLoadsFromThatPosition)
{
    StartTwoRooms();
    const int32_t index = Buffer_Create(64, BUFFER_GROW, 1);
    IBuffer* buffer = Buffer_ByIndex(index);
    buffer->Seek(0, 24);
    ASSERT_TRUE(GameSave_ToBuffer(index));
    EXPECT_FALSE(GameSave_ToBuffer(index + 1));
    const std::string atSave = DescribeGame();
    g_RunGlobals.score = 1;
    buffer->Seek(0, 24);
    ASSERT_TRUE(GameLoad_QueueBuffer(index));
    ASSERT_TRUE(GameLoad_ApplyPending());
    EXPECT_EQ(DescribeGame(), atSave);
}

} // namespace GameSaveTests
