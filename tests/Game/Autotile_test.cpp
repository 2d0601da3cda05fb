// scr_build on hand-made neighbourhoods: the five removal rules, the thirteen
// shapes, the cells it must leave alone, and its whole-grid pass without a
// word on the console.
#include "Base/Random.h"
#include "Fixtures/GameTables.h"
#include "Function/Function_Data_Structures.h"
#include "Game_LinkRecord.h"
#include "Game_Names.h"
#include "Game_Routines.h"
#include "Graphics_API/ConsoleLog.h"
#include "Object/Object_Instance.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <string>

namespace AutotileTests {

using namespace Game;

constexpr int WIDTH = 45, HEIGHT = 600;
constexpr int C = 5, R = 5; // the cell the neighbourhoods surround

// Marks of a neighbourhood: rows top to bottom, 's' solid, '.' empty; the
// middle is the cell itself.
using Pattern = const char* [3];

class Autotile : public ::testing::Test {
protected:
    void SetUp() override
    {
        GameTables::StartHeadless();
        LinkRecord_Load(CompiledCodeLinkRecord_Fill);
        GameTables::Init();
        self = new CInstance(0, 0, 100001, -1, false);
        for (int32_t s : {slot::type_grid, slot::image_grid, slot::rot_grid}) {
            const int32_t grid = DsGrid_Create(WIDTH, HEIGHT);
            ValueSetReal(*self->SlotAt(s), grid);
        }
        Random_Seed(7);
    }
    void TearDown() override
    {
        StopConsoleLog();
        delete self;
        GameTables::Free();
    }

    int32_t Grid(int32_t s) { return ValueToInt32(*self->SlotAt(s)); }
    double Cell(int32_t s, int c, int r) { return ValueToReal(*DsGrid_Get(Grid(s), c, r)); }
    void Set(int32_t s, int c, int r, double v)
    {
        RValue value;
        ValueMakeReal(value, v);
        DsGrid_Set(Grid(s), c, r, value);
    }
    // The pattern around (c, r); the previous image and rotation are marked
    // as 9 and 45 so that a cell left alone shows it.
    void Lay(const Pattern& rows, int c = C, int r = R)
    {
        for (int dy = 0; dy < 3; ++dy)
            for (int dx = 0; dx < 3; ++dx) Set(slot::type_grid, c - 1 + dx, r - 1 + dy, rows[dy][dx] == 's' ? 1 : 0);
        Set(slot::image_grid, c, r, 9);
        Set(slot::rot_grid, c, r, 45);
    }
    void Build(double x1, double y1, double x2, double y2, double flag = 0)
    {
        const double values[] = {x1, y1, x2, y2, flag};
        RValue a[5], result;
        for (int i = 0; i < 5; ++i) ValueMakeReal(a[i], values[i]);
        RValue* args[] = {&a[0], &a[1], &a[2], &a[3], &a[4]};
        ValueMakeReal(result, 123);
        lwl_Script_scr_build(self, self, &result, 5, args);
        EXPECT_EQ(ValueToReal(result), 123) << "scr_build sets no result";
        EXPECT_EQ(g_traceHead, nullptr);
    }

    CInstance* self = nullptr;
};

TEST_F(Autotile, EachRemovalRuleEmptiesACellWithAtMostOneSolidSide)
{
    const Pattern cases[] = {
        {"...", ".s.", "..."}, // 1: nothing around
        {"...", "ss.", "..."}, // 2: left only
        {"...", ".ss", "..."}, // 3: right only
        {".s.", ".s.", "..."}, // 4: above only
        {"...", ".s.", ".s."}, // 5: below only
        {"s.s", ".s.", "s.s"}, // diagonals do not hold a cell
    };
    for (const Pattern& p : cases) {
        Lay(p);
        Build(C, R, C, R);
        EXPECT_EQ(Cell(slot::type_grid, C, R), 0) << p[0] << "/" << p[1] << "/" << p[2];
        EXPECT_EQ(Cell(slot::image_grid, C, R), 9) << "a removal keeps the image";
        EXPECT_EQ(Cell(slot::rot_grid, C, R), 45) << "a removal keeps the rotation";
    }
}

TEST_F(Autotile, EachShapeRuleGivesItsFrameAndRotation)
{
    struct Case {
        Pattern p;
        double rotation;
        double frame; // -1: one of the flat edges 0, 1, 2
    };
    const Case cases[] = {
        {{"sss", "sss", "sss"}, 0, 3},    // 6 interior
        {{"ss.", "ss.", "ss."}, 0, -1},   // 7 open right
        {{"sss", "sss", "ss."}, 0, 4},    // 8 inner corner, lower right open
        {{"ss.", "ss.", "..."}, 0, 5},    // 9 outer corner, open right and below
        {{"...", "sss", "sss"}, 90, -1},  // 10 open above
        {{"ss.", "sss", "sss"}, 90, 4},   // 11 upper right open
        {{"...", "ss.", "ss."}, 90, 5},   // 12 open above and right
        {{".ss", ".ss", ".ss"}, 180, -1}, // 13 open left
        {{".ss", "sss", "sss"}, 180, 4},  // 14 upper left open
        {{"...", ".ss", ".ss"}, 180, 5},  // 15 open left and above
        {{"sss", "sss", "..."}, 270, -1}, // 16 open below
        {{"sss", "sss", ".ss"}, 270, 4},  // 17 lower left open
        {{".ss", ".ss", "..."}, 270, 5},  // 18 open left and below
    };
    std::set<double> edges;
    for (int round = 0; round < 10; ++round) {
        for (const Case& c : cases) {
            Lay(c.p);
            Build(C, R, C, R);
            const std::string where = std::string(c.p[0]) + "/" + c.p[1] + "/" + c.p[2];
            EXPECT_EQ(Cell(slot::type_grid, C, R), 1) << where;
            EXPECT_EQ(Cell(slot::rot_grid, C, R), c.rotation) << where;
            const double frame = Cell(slot::image_grid, C, R);
            if (c.frame >= 0) {
                EXPECT_EQ(frame, c.frame) << where;
                continue;
            }
            EXPECT_TRUE(frame == 0 || frame == 1 || frame == 2) << where << " frame " << frame;
            edges.insert(frame);
        }
    }
    // The flat edge is drawn anew for every cell.
    EXPECT_EQ(edges, (std::set<double>{0, 1, 2}));
}

TEST_F(Autotile, ACellThatMatchesNoRuleKeepsItsPicture)
{
    const Pattern cases[] = {
        {".s.", ".s.", ".s."}, // vertical bridge
        {"...", "sss", "..."}, // horizontal bridge
        {".s.", "sss", ".s."}, // enclosed, every diagonal open
        {".s.", "sss", "sss"}, // enclosed, two diagonals open
        {"ss.", "ss.", "..s"}, // outer corner whose far diagonal is solid
        {".s.", "ss.", "..."}, // outer corner whose near diagonal is open
    };
    for (const Pattern& p : cases) {
        Lay(p);
        Build(C, R, C, R);
        const std::string where = std::string(p[0]) + "/" + p[1] + "/" + p[2];
        EXPECT_EQ(Cell(slot::type_grid, C, R), 1) << where;
        EXPECT_EQ(Cell(slot::image_grid, C, R), 9) << where;
        EXPECT_EQ(Cell(slot::rot_grid, C, R), 45) << where;
    }
}

TEST_F(Autotile, TheKindOfSolidDoesNotMatter)
{
    Lay({"sss", "sss", "sss"});
    for (int dx = -1; dx <= 1; ++dx) Set(slot::type_grid, C + dx, R - 1, 5); // wall above
    Set(slot::type_grid, C, R, 3);                                          // rock
    Build(C, R, C, R);
    EXPECT_EQ(Cell(slot::type_grid, C, R), 3);
    EXPECT_EQ(Cell(slot::image_grid, C, R), 3);
}

TEST_F(Autotile, ColumnsZeroAndFortyFourAreNeverChanged)
{
    // Single solid cells that a removal would empty, in every column.
    for (int c = 0; c < WIDTH; ++c) Set(slot::type_grid, c, 300, 1);
    Build(-3, 300, 50, 300);
    EXPECT_EQ(Cell(slot::type_grid, 0, 300), 1);
    EXPECT_EQ(Cell(slot::type_grid, 44, 300), 1);
    // The row is a horizontal bridge for columns 1 to 43, walked left to right
    // on the grid as it changes: nothing hangs by one side, so all stay.
    for (int c = 1; c < 44; ++c) EXPECT_EQ(Cell(slot::type_grid, c, 300), 1) << c;
}

TEST_F(Autotile, TheWalkSeesItsOwnRemovals)
{
    // (10, 100) hangs by its lower side and goes first; (10, 101) had two
    // sides, but with the cell above gone only one, so it goes too.
    for (auto [c, r] : {std::pair{10, 100}, {10, 101}, {11, 101}}) Set(slot::type_grid, c, r, 1);
    Build(10, 100, 11, 101);
    EXPECT_EQ(Cell(slot::type_grid, 10, 100), 0);
    EXPECT_EQ(Cell(slot::type_grid, 10, 101), 0);
    EXPECT_EQ(Cell(slot::type_grid, 11, 101), 0);

    // A cell visited before its neighbours went stays until the next call.
    for (auto [c, r] : {std::pair{20, 100}, {20, 101}, {21, 100}}) Set(slot::type_grid, c, r, 1);
    Build(20, 100, 21, 101);
    EXPECT_EQ(Cell(slot::type_grid, 20, 101), 0);
    EXPECT_EQ(Cell(slot::type_grid, 21, 100), 0);
    EXPECT_EQ(Cell(slot::type_grid, 20, 100), 1);
    Build(20, 100, 21, 101);
    EXPECT_EQ(Cell(slot::type_grid, 20, 100), 0);
}

TEST_F(Autotile, TheWholeGridPassReadsOutsideRowsAsEmptyAndQuietly)
{
    // Solid everywhere: the set-up's pass over rows -1 to 600 sees the top and
    // bottom rows open above and below.
    RValue solid;
    ValueMakeReal(solid, 1);
    for (int c = 0; c < WIDTH; ++c)
        for (int r = 0; r < HEIGHT; ++r) DsGrid_Set(Grid(slot::type_grid), c, r, solid);
    StartConsoleLog();
    testing::internal::CaptureStdout();
    Build(-1, -1, WIDTH, HEIGHT, 1);
    const std::string out = testing::internal::GetCapturedStdout();
    StopConsoleLog();
    EXPECT_EQ(out, "");
    EXPECT_EQ(g_consoleLog, "");
    EXPECT_EQ(Cell(slot::rot_grid, 20, 0), 90) << "top row open above";
    EXPECT_EQ(Cell(slot::rot_grid, 20, HEIGHT - 1), 270) << "bottom row open below";
    EXPECT_EQ(Cell(slot::image_grid, 20, 300), 3);
    EXPECT_EQ(Cell(slot::rot_grid, 1, 0), 90);
}

} // namespace AutotileTests
