// Paths: polylines straight and smoothed, measures and positions, the
// transformations, the path table, and the "PATH" chunk with its checks.
#include "DataFile/DataFileWriter_Paths.h"
#include "Fixtures/GameTables.h"
#include "Path/Path_Main.h"

#include <gtest/gtest.h>

namespace PathTests {

// Builds small paths by hand and compares their lengths, times and positions with values that can
// be worked out on paper. The plain tests use a PathRecord alone. Those on the PathTable fixture
// go through the global path table: Load writes PathSpecs into an in-memory data file, points the
// data file globals at it and hands the chunk to Path_LoadChunk. TearDown empties those globals
// again, so one test's paths do not reach the next.
PathRecord Square(bool closed)
{
    PathRecord p;
    p.SetClosed(closed);
    for (auto [x, y] : {std::pair{0.f, 0.f}, {100.f, 0.f}, {100.f, 100.f}, {0.f, 100.f}}) p.AddPoint(x, y, 100);
    return p;
}

TEST(Path, ClosedSquareMeasuresItsFourSides)
{
    const PathRecord p = Square(true);
    EXPECT_FLOAT_EQ(p.GetLength(), 400);
    EXPECT_FLOAT_EQ(p.GetTime(), 400);
    struct Case {
        float t, x, y;
    };
    // t is a fraction of the whole length: 0.125 of 400 is 50 pixels along the first side, and
    // 0.875 is 350, halfway along the last one. At 1 the closed path is back on its first point,
    // and values outside 0 to 1 also give (0, 0).
    for (Case c : {Case{0, 0, 0}, {0.125f, 50, 0}, {0.5f, 100, 100}, {0.875f, 0, 50}, {1, 0, 0}, {-3, 0, 0}, {7, 0, 0}}) {
        const PathPoint at = p.GetPosition(c.t);
        EXPECT_FLOAT_EQ(at.x, c.x) << "t " << c.t;
        EXPECT_FLOAT_EQ(at.y, c.y) << "t " << c.t;
    }
    EXPECT_FLOAT_EQ(Square(false).GetLength(), 300) << "open: no side back to the start";
    EXPECT_FLOAT_EQ(PathRecord().GetPosition(0.5f).speed, 100) << "no points";
}

TEST(Path, SpeedsWeighTheTimeAndAreInterpolated)
{
    PathRecord p;
    p.SetClosed(false);
    p.AddPoint(0, 0, 100);
    p.AddPoint(100, 0, 300);
    EXPECT_FLOAT_EQ(p.GetTime(), 50) << "100 pixels at a mean of 200 %";
    EXPECT_FLOAT_EQ(p.GetSpeed(0.5f), 200);
}

TEST(Path, SmoothingFollowsThePrecisionAndTheDistances)
{
    PathRecord p;
    p.SetClosed(false);
    p.SetKind(PathRecord::KIND_SMOOTH);
    p.SetPrecision(0);
    for (auto [x, y] : {std::pair{0.f, 0.f}, {100.f, 0.f}, {100.f, 100.f}}) p.AddPoint(x, y, 100);
    ASSERT_EQ(p.Polyline().size(), 2u) << "precision 0: first and last point";
    EXPECT_EQ(p.Polyline()[1].x, 100);
    EXPECT_EQ(p.Polyline()[1].y, 100);
    // A precision set after the points still has to reach the polyline. Straight through the three
    // points the way is 200 long, so a shorter one passes inside the corner.
    p.SetPrecision(4);
    EXPECT_GT(p.Polyline().size(), 8u);
    EXPECT_LT(p.GetLength(), 200) << "the corner is cut";

    PathRecord close;
    close.SetClosed(false);
    close.SetKind(PathRecord::KIND_SMOOTH);
    for (auto [x, y] : {std::pair{0.f, 0.f}, {2.f, 0.f}, {2.f, 2.f}}) close.AddPoint(x, y, 100);
    ASSERT_EQ(close.Polyline().size(), 3u) << "points within 4 pixels: one midpoint per curve";
    EXPECT_FLOAT_EQ(close.Polyline()[1].x, 1.75f); // (S + 2C + E) / 4 of (1,0), (2,0), (2,1)
    EXPECT_FLOAT_EQ(close.Polyline()[1].y, 0.25f);
}

TEST(Path, SettersKeepTheirRanges)
{
    PathRecord p;
    p.SetPrecision(12);
    EXPECT_EQ(p.GetPrecision(), 8);
    p.SetPrecision(-1);
    EXPECT_EQ(p.GetPrecision(), 0);
    p.SetKind(2);
    EXPECT_EQ(p.GetKind(), PathRecord::KIND_STRAIGHT);
    for (int i = 0; i < 3; ++i) p.AddPoint(float(i), 0, 100);
    const PathPoint missing = p.GetPoint(5);
    EXPECT_EQ(missing.x, 0);
    EXPECT_EQ(missing.speed, 1);
    p.InsertPoint(4, 9, 9, 100); // beyond the count: ignored
    // Delete and change need an existing index, here 0 to 2, while insert also takes the count
    // itself.
    p.DeletePoint(-1);
    p.ChangePoint(3, 9, 9, 100);
    EXPECT_EQ(p.GetNumber(), 3);
    p.InsertPoint(3, 9, 9, 100); // at the end
    EXPECT_EQ(p.GetPoint(3).x, 9);
    // Source and target are the same list, so the number to copy has to be settled before the list
    // grows: 4 points become 8.
    p.Append(p);
    EXPECT_EQ(p.GetNumber(), 8) << "appending a path to itself doubles it";
}

TEST(Path, TransformationsTurnAboutTheCentre)
{
    PathRecord p;
    p.SetClosed(false);
    p.AddPoint(0, 0, 100);
    p.AddPoint(100, 0, 100);
    // Each step works on the result of the one before, so their order matters. The centre is (50,
    // 0), and a quarter turn takes the offset (50, 0) to (0, -50).
    p.Rotate(90);
    EXPECT_NEAR(p.GetPoint(1).x, 50, 1e-4);
    EXPECT_NEAR(p.GetPoint(1).y, -50, 1e-4) << "right of the centre goes above it";
    p.Rotate(-90);
    p.Mirror();
    EXPECT_NEAR(p.GetPoint(0).x, 100, 1e-4);
    p.Shift(5, 7);
    EXPECT_NEAR(p.GetPoint(0).y, 7, 1e-4);
    // After the mirror and the shift the points are at x 105 and 5, with the centre at 55.
    // Doubling the offset of 50 gives 55 + 100 = 155, and Reverse then makes that point number 1.
    p.Rescale(2, 1);
    EXPECT_NEAR(p.GetPoint(0).x, 155, 1e-4);
    p.Reverse();
    EXPECT_NEAR(p.GetPoint(1).x, 155, 1e-4);
    p.Flip();
    EXPECT_NEAR(p.GetPoint(1).y, 7, 1e-4) << "flat: flipping keeps y";
}

class PathTable : public ::testing::Test {
protected:
    // The block pointer is dropped before m_block is destroyed with the fixture, so no global is
    // left pointing at freed bytes.
    void TearDown() override
    {
        Path_FreeAll();
        DataFile_SetBlock(nullptr, 0);
        DataFile_ClearDamage();
        Error_Shutdown();
    }

    bool Load(const std::vector<DataFile::PathSpec>& paths)
    {
        DataFile::Writer w;
        DataFile::Path(w, paths);
        w.Strg();
        m_block = w.Build();
        DataFile_SetBlock(m_block.data(), uint32_t(m_block.size()));
        bool ok = false;
        DataFile_ForEachChunk(m_block.data(), uint32_t(m_block.size()), [&](const DataChunk& c) {
            if (std::memcmp(c.tag, "PATH", 4) == 0) ok = Path_LoadChunk(c.payload, c.length, g_DataFile.base);
            return true;
        });
        return ok && !DataFile_IsDamaged();
    }

    std::vector<uint8_t> m_block;
};

TEST_F(PathTable, TheChunkGivesNamedPathsAndEmptySlots)
{
    DataFile::PathSpec a;
    a.name = "pth_square";
    a.closed = true;
    a.points = {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}, {0, 100, 100}};
    // An absent entry still takes up an index, which is why pth_smooth is found at 2.
    DataFile::PathSpec gap;
    gap.present = false;
    DataFile::PathSpec b;
    b.name = "pth_smooth";
    b.kind = 1;
    b.precision = 1000; // out of range in the file: kept to 8
    b.points = {{0, 0, 50}, {10, 10, 50}};
    ASSERT_TRUE(Load({a, gap, b}));
    EXPECT_EQ(Path_Count(), 3);
    EXPECT_FALSE(Path_Exists(1));
    EXPECT_EQ(Path_Find("pth_smooth"), 2);
    EXPECT_STREQ(Path_GetName(1), "<undefined>");
    EXPECT_FLOAT_EQ(Path_Get(0)->GetLength(), 400);
    EXPECT_EQ(Path_Get(2)->GetKind(), PathRecord::KIND_SMOOTH);
    EXPECT_EQ(Path_Get(2)->GetPrecision(), 8);
}

TEST_F(PathTable, APointCountBeyondTheChunkIsRefused)
{
    // Two points are stored: 3 is one too many, and the others are the largest signed 32-bit value
    // and one that reads as -1 when taken as signed.
    for (int64_t count : {int64_t(3), int64_t(0x7FFFFFFF), int64_t(0xFFFFFFFF)}) {
        DataFile::PathSpec p;
        p.name = "pth_bad";
        p.points = {{0, 0, 100}, {1, 1, 100}};
        p.countOverride = count;
        EXPECT_FALSE(Load({p})) << count;
        EXPECT_NE(std::string(DataFile_DamageReason()).find("path point count"), std::string::npos)
            << DataFile_DamageReason();
        // Cleared so that the next count is judged by its own damage.
        DataFile_ClearDamage();
    }
}

TEST_F(PathTable, RunTimePathsAreNamedByIndexAndKeepTheirSlots)
{
    g_headless = true;
    g_error.dialogEnabled = false;
    Error_Init();
    const int32_t first = Path_Add();
    EXPECT_STREQ(Path_GetName(first), "__newpath0");
    Path_Get(first)->AddPoint(1, 2, 100);
    const int32_t copy = Path_Duplicate(first);
    EXPECT_STREQ(Path_GetName(copy), "__newpath1");
    EXPECT_EQ(Path_Get(copy)->GetPoint(0).y, 2);
    EXPECT_EQ(Path_Duplicate(9), -1);
    EXPECT_FALSE(Path_Assign(first, first));
    EXPECT_NE(std::string(g_error.last).find("Can not assign a path to itself"),
              std::string::npos);
    // Deleting empties the slot but keeps its index. The copy still has its point afterwards, so
    // it does not share the deleted path's data.
    EXPECT_TRUE(Path_Delete(first));
    EXPECT_FALSE(Path_Delete(first));
    EXPECT_TRUE(Path_Assign(first, copy)) << "a deleted slot is made again";
    EXPECT_EQ(Path_Get(first)->GetNumber(), 1);
    EXPECT_FALSE(Path_Assign(5, copy)) << "out of range";
}

} // namespace PathTests
