// Instance motion: friction and gravity, following paths with every end
// action, the step's motion phase, the motion commands and the
// motion-planning grid with its breadth-first path.
#include "Function/Function_Instance.h"
#include "Motion/Motion_Commands.h"
#include "Motion/Motion_Grid.h"
#include "Motion/Motion_Instance.h"
#include "Path/Path_Main.h"
#include "Run/CollisionFixture.h"
#include "Support/Support_DsGrid.h"
#include "Support/Support_DsPool.h"

#include <array>

namespace MotionTests {

// Tests motion at two levels: the InstanceMotion routines called directly on one mover, and script
// functions or whole frames run through CallReal and Run_Frame. The Motion fixture starts a room
// with a mover at the origin, a solid wall and an open path of 100 pixels; GridPath adds a walled
// grid and an empty path to it. Paths and grids live in global tables, so teardown empties them
// for the next test. Inside a test, later steps often start from the position or speed that
// earlier ones left, so their order matters.
constexpr int32_t FIRST_ID = 100001;
// The values are the places of the objects in the list SetUp gives to StartGame; the two orders
// must stay the same.
enum Obj : int32_t { OBJ_MOVER = 0, OBJ_WALL = 1 };
enum Code : int32_t { PATH_ENDED = 0 };

class Motion : public CollisionFixture {
protected:
    void SetUp() override
    {
        CollisionFixture::SetUp();
        StartGame({ObjectWith("obj_mover", SPR_BOX, {{7, 8, PATH_ENDED}}), ObjectWith("obj_wall", SPR_BOX, {}, true)},
                  {RoomWith({{0, 0, OBJ_MOVER, FIRST_ID}, {300, 100, OBJ_WALL, FIRST_ID + 1}})});
        m_line = Path_Add();
        // The line stays open so that it has a real end for the end actions to act on. Its points
        // carry speed 100, at which a path speed of 40 moves 40 pixels a step.
        Path_Get(m_line)->SetClosed(false);
        Path_Get(m_line)->AddPoint(0, 0, 100);
        Path_Get(m_line)->AddPoint(100, 0, 100);
    }
    void TearDown() override
    {
        Path_FreeAll();
        Grid_FreeAll();
        CollisionFixture::TearDown();
    }

    CInstance* Mover() { return I(FIRST_ID); }
    int32_t m_line = -1;
};

TEST_F(Motion, FrictionStopsAndGravityAddsItsVector)
{
    CInstance* m = Mover();
    // Friction 0.5 is more than the speed of 0.3, so plain subtraction would give -0.2 and send
    // the mover backwards.
    InstanceMotion_SetSpeed(m, 0.3f);
    m->friction = 0.5f;
    InstanceMotion_ApplyFrictionGravity(m);
    EXPECT_EQ(m->speed, 0.0f) << "stops instead of reversing";
    m->friction = 0;
    m->gravity = 2;
    // Direction 270 points down the screen, where y grows, so gravity 2 shows up as a vspeed of
    // +2.
    m->gravity_direction = 270;
    InstanceMotion_ApplyFrictionGravity(m);
    EXPECT_EQ(m->vspeed, 2.0f);
    EXPECT_EQ(m->direction, 270.0f);
    // Adds (2, 0) to the (0, 2) already there; the speed becomes the length of the sum, the square
    // root of 8.
    InstanceMotion_AddMotion(m, 0, 2);
    EXPECT_EQ(m->hspeed, 2.0f);
    EXPECT_FLOAT_EQ(m->speed, 2.8284271f);
}

TEST_F(Motion, PathEndActionsDecideWhatFollowsTheEnd)
{
    struct Case {
        int32_t action;
        float speed;
        // The position is a fraction of the path, from 0 at its start to 1 at its end. The path
        // speed is signed, and a reversal shows as a change of its sign.
        float position, pathSpeed;
        bool stopped;
        float x;
    };
    // Three steps of 40 pixels along a line of 100.
    const Case cases[] = {
        {PATH_END_STOP, 40, 1, 40, true, 100},
        {PATH_END_RESTART, 40, 0.2f, 40, false, 20},
        {PATH_END_CONTINUE, 40, 0.2f, 40, false, 120},
        {PATH_END_REVERSE, 40, 0.8f, -40, false, 80},
        {PATH_END_REVERSE, -40, 0.2f, 40, false, 20}, // backwards from the end turns at the start
        {9, 40, 1, 40, true, 100},
    };
    // Three steps of 40 make 120, which is 20 past the end. Stop holds position 1; restart wraps
    // to 0.2 and jumps back to x = 20; continue also wraps to 0.2 but carries on from the end, to
    // x = 120; reverse turns back to 0.8 with speed -40. The unknown action 9 behaves like stop.
    for (const Case& c : cases) {
        CInstance* m = Mover();
        m->SetPosition(0, 0);
        InstanceMotion_StartPath(m, m_line, c.speed, 1, 0, false, c.action);
        EXPECT_EQ(m->x, c.speed < 0 ? 100.0f : 0.0f) << "absolute: placed on the path";
        bool ended = false;
        // The |= keeps an end reported by any of the steps and still runs all three, which a
        // short-circuiting || would not.
        for (int step = 0; step < 3; ++step) ended |= InstanceMotion_PathStep(m);
        EXPECT_TRUE(ended) << "action " << c.action;
        EXPECT_NEAR(m->path_position, c.position, 1e-5) << "action " << c.action;
        EXPECT_EQ(m->path_speed, c.pathSpeed) << "action " << c.action;
        EXPECT_EQ(m->path_index, c.stopped ? -1 : m_line) << "action " << c.action;
        EXPECT_NEAR(m->x, c.x, 1e-3) << "action " << c.action;
        EXPECT_EQ(m->speed, 0.0f) << "the path moves the instance, not its speed";
    }
}

TEST_F(Motion, PathStartChecksItsPathAndScale)
{
    CInstance* m = Mover();
    InstanceMotion_StartPath(m, 42, 4, 1, 0, true, 0);
    EXPECT_EQ(m->path_index, -1) << "no such path";
    // The index is still -1 from the refused start before, so a refusal must leave it untouched.
    InstanceMotion_StartPath(m, m_line, 4, -1, 0, true, 0);
    EXPECT_EQ(m->path_index, -1) << "a negative scale";
    InstanceMotion_StartPath(m, m_line, 4, 0, 0, true, 0);
    InstanceMotion_PathStep(m); // a scale of 0 makes no progress and divides by nothing
    EXPECT_TRUE(std::isfinite(m->x));
    m->SetPosition(50, 50);
    InstanceMotion_StartPath(m, m_line, 10, 2, 90, true, 0);
    InstanceMotion_PathStep(m);
    EXPECT_NEAR(m->x, 50, 1e-4) << "relative, turned 90 degrees and doubled";
    EXPECT_NEAR(m->y, 40, 1e-4) << "half the progress at twice the scale: 5 pixels along, 10 up";
}

TEST_F(Motion, TheStepMovesAlongThePathAndRaisesItsEnd)
{
    CInstance* m = Mover();
    // Starts at the path's own place at 60 pixels a step. The first frame reaches 60 and raises
    // nothing; the second would reach 120, so it is held at 100 and raises the event once.
    CallReal("path_start", {Num(m_line), Num(60), Num(PATH_END_STOP), Num(1)}, m);
    Run_Frame();
    EXPECT_FLOAT_EQ(m->x, 60);
    EXPECT_TRUE(LoopGame::Of(EVENT_OTHER, 8).empty());
    Run_Frame();
    EXPECT_FLOAT_EQ(m->x, 100);
    EXPECT_EQ(LoopGame::Of(EVENT_OTHER, 8).size(), 1u) << "the end-of-path event";
    CallReal("motion_set", {Num(90), Num(5)}, m);
    Run_Frame();
    EXPECT_EQ(m->y, -5.0f) << "speed moves it up";
}

TEST_F(Motion, ContactOutsideAndBounceStopAtTheWall)
{
    CInstance* m = Mover();
    m->SetPosition(200, 100); // the wall's box starts at x = 284
    // The 0 given as distance does not mean zero pixels: the mover travels 68, from 200 to 268.
    CallReal("move_contact_solid", {Num(0), Num(0)}, m);
    EXPECT_EQ(m->x, 268.0f) << "stops touching the wall: box right 283, the wall's left 284";
    m->SetPosition(290, 100);
    CallReal("move_contact_solid", {Num(0), Num(0)}, m);
    EXPECT_EQ(m->x, 290.0f) << "inside: nothing moves";
    CallReal("move_outside_all", {Num(180), Num(3)}, m);
    EXPECT_EQ(m->x, 287.0f) << "three pixels, still inside";
    // Here -1 sets no short limit: the mover goes the 19 pixels from 287 to the first place clear
    // of the wall.
    CallReal("move_outside_solid", {Num(180), Num(-1)}, m);
    EXPECT_EQ(m->x, 268.0f);
    CallReal("motion_set", {Num(0), Num(10)}, m);
    // At 265 the mover is still free, but its next step to 275 would put the box's right side at
    // 290, past the wall's left at 284.
    m->SetPosition(265, 100);
    CallReal("move_bounce_solid", {Num(0)}, m);
    EXPECT_EQ(m->hspeed, -10.0f) << "the wall ahead reverses hspeed";
    m->SetPosition(0, 400);
    const float direction = m->direction;
    CallReal("move_bounce_solid", {Num(1)}, m);
    EXPECT_EQ(m->direction, direction) << "advanced bounce in open space changes nothing";
}

TEST_F(Motion, PlanningStepsWalkAroundTheWall)
{
    CInstance* m = Mover();
    m->SetPosition(100, 100);
    // The result 0 says that the goal is not reached yet; the step itself succeeded and moved the
    // mover 50 pixels.
    EXPECT_EQ(CallReal("mp_linear_step", {Num(400), Num(100), Num(50), Num(0)}, m), 0.0);
    EXPECT_EQ(m->x, 150.0f);
    EXPECT_EQ(Command_PointDirection(0, 0, 0, 10), 270.0f);
    EXPECT_EQ(Command_PointDirection(0, 0, 10, -10), 45.0f);
    // The linear path stops at the wall and leaves the instance where it was.
    const int32_t path = Path_Add();
    EXPECT_EQ(CallReal("mp_linear_path", {Num(path), Num(400), Num(100), Num(10), Num(0)}, m), 0.0);
    EXPECT_EQ(m->x, 150.0f);
    EXPECT_EQ(Path_Get(path)->GetPoint(0).x, 150.0f);
    // The potential field goes round it.
    EXPECT_EQ(CallReal("mp_potential_path", {Num(path), Num(400), Num(100), Num(4), Num(4), Num(0)}, m), 1.0);
    EXPECT_EQ(Path_Get(path)->GetPoint(Path_Get(path)->GetNumber() - 1).x, 400.0f);
    EXPECT_EQ(m->x, 150.0f);
    // Differs from the successful call above by one argument, 0.5 in place of 4, and that is
    // enough to make the search fail.
    EXPECT_EQ(CallReal("mp_potential_path", {Num(path), Num(400), Num(100), Num(4), Num(0.5), Num(0)}, m), 0.0);
    CallReal("mp_potential_settings", {Num(0), Num(0), Num(0), Num(0)}, m);
    // The rotation of 0 asked for is raised to 1.
    EXPECT_EQ(g_potentialSettings.maxRotation, 1.0f);
    EXPECT_FALSE(g_potentialSettings.onSpot);
    // The settings are global, so the defaults go back before other tests plan paths.
    g_potentialSettings = PotentialSettings{};
    EXPECT_TRUE(std::isnan(CallReal("mp_linear_path", {Num(42), Num(0), Num(0), Num(1), Num(0)}, m)))
        << "no such path: the result stays undefined";
}

// A 10 × 10 grid of 16-pixel cells with a wall down column 5 from row 0 to 8.
class GridPath : public Motion {
protected:
    void SetUp() override
    {
        Motion::SetUp();
        m_grid = Grid_Create(0, 0, 10, 10, 16, 16);
        for (int32_t y = 0; y <= 8; ++y) Grid_Get(m_grid)->AddCell(5, y);
        m_path = Path_Add();
    }

    // Takes pixel positions, not cells, and writes any path found into m_path. True means that the
    // script function returned 1.
    bool Find(int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool diagonal)
    {
        return CallReal("mp_grid_path", {Num(m_grid), Num(m_path), Num(x1), Num(y1), Num(x2), Num(y2), Num(diagonal)},
                        Mover()) == 1.0;
    }

    // Forbidden cells hold -1 and free ones 0, so a positive value would be left over from the
    // search. The ASSERT ends this helper at the first such cell, but the calling test goes on.
    void ExpectCellsCleared()
    {
        for (int32_t x = 0; x < 10; ++x)
            for (int32_t y = 0; y < 10; ++y) ASSERT_LE(Grid_Get(m_grid)->GetCell(x, y), 0);
    }

    int32_t m_grid = -1, m_path = -1;
};

TEST_F(GridPath, ShortestPathGoesRoundTheWall)
{
    ASSERT_TRUE(Find(8, 8, 150, 8, false));
    const PathRecord* p = Path_Get(m_path);
    EXPECT_EQ(p->GetPoint(0).x, 8.0f);
    EXPECT_EQ(p->GetPoint(p->GetNumber() - 1).x, 150.0f);
    // Down 9 rows, across 9 columns, up 9 rows: 27 moves, 26 cell centres between.
    EXPECT_EQ(p->GetNumber(), 28);
    for (int32_t i = 0; i < p->GetNumber(); ++i) {
        const PathPoint q = p->GetPoint(i);
        EXPECT_NE(Grid_Get(m_grid)->GetCell(int32_t(q.x) / 16, int32_t(q.y) / 16), -1) << "point " << i;
    }
    ExpectCellsCleared();
    ASSERT_TRUE(Find(8, 8, 150, 8, true));
    EXPECT_LT(Path_Get(m_path)->GetNumber(), 28) << "diagonals shorten it";
    // Row 9 holds the one gap, and even diagonal moves need 9 steps down to it and 9 back up, so
    // fewer than 18 points would mean a way through the wall.
    EXPECT_GE(Path_Get(m_path)->GetNumber(), 18) << "but do not cut the wall's end";
    ExpectCellsCleared();
}

TEST_F(GridPath, NoPathLeavesThePathAlone)
{
    Grid_Get(m_grid)->AddCell(5, 9);
    // A marker point: the failed searches below must neither clear the path nor add to it, so its
    // count stays 1.
    Path_Get(m_path)->AddPoint(1, 2, 100);
    EXPECT_FALSE(Find(8, 8, 150, 8, true)) << "walled off";
    EXPECT_FALSE(Find(8, 8, 88, 8, false)) << "the goal is forbidden";
    EXPECT_FALSE(Find(-1, 8, 30, 8, false)) << "the start is outside";
    EXPECT_EQ(Path_Get(m_path)->GetNumber(), 1);
    ExpectCellsCleared();
    // Both positions lie in cell (0, 0). The search succeeds without a move, and the marker is
    // gone from the two points that result.
    ASSERT_TRUE(Find(3, 3, 12, 12, false));
    EXPECT_EQ(Path_Get(m_path)->GetNumber(), 2) << "one cell: the start and the goal";
}

TEST_F(GridPath, AWideOpenGridGrowsTheQueue)
{
    const int32_t wide = Grid_Create(0, 0, 300, 300, 1, 1);
    ASSERT_GE(wide, 0);
    ASSERT_EQ(CallReal("mp_grid_path", {Num(wide), Num(m_path), Num(0), Num(0), Num(299), Num(299), Num(0)}, Mover()),
              1.0);
    EXPECT_EQ(Path_Get(m_path)->GetNumber(), 599) << "the start, 597 cells between and the goal";
}

TEST_F(GridPath, SizesAndIdsAreChecked)
{
    // The last pair asks for 2 to the 40th cells, a product beyond 32 bits, and must be refused
    // like the zero and negative sizes.
    for (auto [columns, rows, w, h] : {std::array{-1, 5, 16, 16}, {5, 0, 16, 16}, {5, 5, 0, 16}, {5, 5, 16, -2},
                                        {1 << 20, 1 << 20, 1, 1}}) {
        EXPECT_EQ(CallReal("mp_grid_create", {Num(0), Num(0), Num(columns), Num(rows), Num(w), Num(h)}), -1.0);
        EXPECT_NE(LastError().find("invalid grid size"), std::string::npos);
    }
    // The result -1 stands for three things here: no such grid, a forbidden cell and a cell
    // outside the grid.
    EXPECT_EQ(CallReal("mp_grid_get_cell", {Num(77), Num(0), Num(0)}), -1.0);
    EXPECT_EQ(CallReal("mp_grid_get_cell", {Num(m_grid), Num(5), Num(0)}), -1.0);
    EXPECT_EQ(CallReal("mp_grid_get_cell", {Num(m_grid), Num(-1), Num(0)}), -1.0);
    CallReal("mp_grid_destroy", {Num(m_grid)});
    EXPECT_EQ(CallReal("mp_grid_create", {Num(0), Num(0), Num(2), Num(2), Num(8), Num(8)}), m_grid)
        << "the slot is reused";
}

TEST_F(GridPath, InstancesForbidTheCellsTheyCover)
{
    // The grid starts at (-40, 60), so the wall's left side falls in column (284 + 40) / 16 = 20
    // and its top in row (84 - 60) / 16 = 1, both rounded down.
    const int32_t grid = Grid_Create(-40, 60, 24, 20, 16, 16);
    CallReal("mp_grid_add_instances", {Num(grid), Num(OBJ_WALL), Num(0)}, Mover());
    // The wall's box (284, 84)-(315, 115): columns 20 to 22, rows 1 to 3.
    for (auto [x, y, value] : {std::array{20, 1, -1}, {22, 3, -1}, {19, 1, 0}, {23, 1, 0}, {20, 0, 0}, {20, 4, 0}})
        EXPECT_EQ(Grid_Get(grid)->GetCell(x, y), value) << x << "," << y;
    // The part of the box that reaches into the grid must still forbid column 0, although its left
    // side lies outside.
    Mover()->SetPosition(-30, 100); // box starts at -46: less than a cell left of the grid
    CallReal("mp_grid_add_instances", {Num(grid), Num(TARGET_SELF), Num(1)}, Mover());
    EXPECT_EQ(Grid_Get(grid)->GetCell(0, 2), -1);
    // Made the same size as the motion grid, so that a cell is found at the same column and row in
    // both.
    const int32_t ds = g_DsGridPool.Store(new CDS_Grid(24, 20));
    CallReal("mp_grid_to_ds_grid", {Num(grid), Num(ds)});
    EXPECT_EQ(ValueToReal(*g_DsGridPool.Get(ds)->Cell(20, 1)), -1.0);
    g_DsGridPool.Free();
}

} // namespace MotionTests
