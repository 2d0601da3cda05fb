// Grids: scan order, disks, region copies, sums and extremes, sorting, shuffling.
#include "Base/Random.h"
#include "Support/DsTestSupport.h"

#include <cmath>
#include <string>

namespace DsGridTests {

// Fills small CDS_Grid objects cell by cell, calls one operation on them and compares cells,
// results or printed text with values worked out by hand. Regions are given as two inclusive
// corners, disks as a centre and a radius. Messages are read through the fixture's output, where
// Take hands over the text gathered so far and empties it, so the order of calls and Takes
// matters. The random generator and g_DsGridChecked are global state that two of the tests set
// themselves.
class DsGrid : public DsTest {};

// With "v" at (2,0) and (1,1), going down column 1 before column 2 meets (1,1) first, so x and y
// are both 1. A scan by rows would give 2 and 0.
TEST_F(DsGrid, SearchesScanColumnByColumn)
{
    CDS_Grid grid(3, 3);
    grid.SetCell(2, 0, Str("v"));
    grid.SetCell(1, 1, Str("v"));
    Value x, y, found;
    grid.ValueX(x.v, 0, 0, 2, 2, Str("v"));
    // The corners come in reverse order here; the region and the scan order must stay the same.
    grid.ValueY(y.v, 2, 2, 0, 0, Str("v"));
    grid.ValueExists(found.v, 0, 0, 2, 2, Str("v"));
    EXPECT_EQ(x.v.val, 1.0);
    EXPECT_EQ(y.v.val, 1.0);
    EXPECT_EQ(found.v.val, 1.0);
    // Column 0 holds no "v", so the position is -1. A region wholly outside the grid simply finds
    // nothing.
    grid.ValueX(x.v, 0, 0, 0, 2, Str("v"));
    grid.ValueExists(found.v, 5, 5, 9, 9, Str("v"));
    EXPECT_EQ(x.v.val, -1.0);
    EXPECT_EQ(found.v.val, 0.0);
}

TEST_F(DsGrid, DiskHoldsTheCellsWithinTheRadius)
{
    struct Case {
        double r;
        const char* cells; // the grid's cells marked, row by row
    };
    // The radius is inclusive and measured between cell positions: from (1,1) a side neighbour is
    // 1 away and a corner about 1.41, so radius 1 gives the cross and 1.5 takes in the corners.
    const Case cases[] = {
        {1, ".x.xxx.x."},
        {0, "....x...."},
        {1.5, "xxxxxxxxx"},
    };
    for (const Case& c : cases) {
        CDS_Grid grid(3, 3);
        grid.ApplyDisk(DS_GRID_OP_SET, 1, 1, c.r, Real(1));
        std::string marked;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) marked += grid.CellAt(x, y).val == 1 ? 'x' : '.';
        EXPECT_EQ(marked, c.cells) << c.r;
    }
    // Huge or undefined numbers stay inside the grid.
    CDS_Grid grid(3, 3);
    // The sum has just an upper bound, nine cells raised once; which cells such input touches is
    // left open.
    grid.ApplyDisk(DS_GRID_OP_ADD, 1e300, -1e300, 1e300, Real(1));
    grid.ApplyDisk(DS_GRID_OP_ADD, NAN, 0, 1, Real(1));
    grid.ApplyDisk(DS_GRID_OP_ADD, 1, 1, -2, Real(1));
    Value sum;
    grid.GetSum(sum.v, 0, 0, 2, 2);
    EXPECT_LE(sum.v.val, 9.0);
}

TEST_F(DsGrid, SumsMeansAndTheirDiskForms)
{
    CDS_Grid grid(3, 1);
    grid.SetCell(0, 0, Real(1));
    grid.SetCell(1, 0, Str("2"));
    grid.SetCell(2, 0, Real(3));
    Value sum, mean, diskSum, diskMean, empty;
    // A region sum reads the string "2" as a number, 1 + 2 + 3 = 6, and the mean divides by 3.
    grid.GetSum(sum.v, 0, 0, 2, 0);
    grid.GetMean(mean.v, 0, 0, 2, 0);
    // The disk covers the same three cells but skips the string: the sum is 1 + 3 = 4, and the
    // mean divides by the two numbers, not by three cells. A mean over no cells is 0.
    grid.GetDiskSum(diskSum.v, 1, 0, 1);
    grid.GetDiskMean(diskMean.v, 1, 0, 1);
    grid.GetMean(empty.v, 5, 5, 6, 6);
    EXPECT_EQ(sum.v.val, 6.0);
    EXPECT_EQ(mean.v.val, 2.0);
    EXPECT_EQ(diskSum.v.val, 4.0);
    EXPECT_EQ(diskMean.v.val, 2.0);
    EXPECT_EQ(empty.v.val, 0.0);
}

TEST_F(DsGrid, AddAndMultiplyFollowTheKindsOfBothSides)
{
    struct Case {
        const char* what;
        Value cell;
        int32_t op;
        Value value;
        Value expected;
    };
    const Case cases[] = {
        {"strings join", Str("ab"), DS_GRID_OP_ADD, Str("cd"), Str("abcd")},
        {"number onto a string sets", Str("ab"), DS_GRID_OP_ADD, Real(5), Real(5)},
        {"string onto a number sets", Real(5), DS_GRID_OP_ADD, Str("ab"), Str("ab")},
        {"numbers add", Real(5), DS_GRID_OP_ADD, Int32(2), Real(7)},
        {"string is not multiplied", Str("ab"), DS_GRID_OP_MULTIPLY, Real(2), Str("ab")},
        {"numbers multiply", Real(5), DS_GRID_OP_MULTIPLY, Real(2), Real(10)},
        {"unknown op", Real(5), 9, Real(2), Real(5)},
    };
    for (const Case& c : cases) {
        // ApplyCell changes its cell in place, so it works on a copy of the table's value.
        Value cell = c.cell;
        CDS_Grid::ApplyCell(c.op, cell.v, c.value.v);
        Value expected = c.expected;
        EXPECT_EQ(cell.v.kind, expected.v.kind) << c.what;
        EXPECT_EQ(ValueCompare(cell.v, expected.v, 0), 0) << c.what;
    }
}

TEST_F(DsGrid, SingleCellOperationOutsidePrintsTheWritingMessage)
{
    CDS_Grid grid(2, 2);
    // The 7 is just the grid number to print. Column 2 equals the width and is the first one
    // outside; -1 covers the other side.
    grid.ApplyAt(7, DS_GRID_OP_ADD, 2, 0, Real(1));
    grid.ApplyAt(7, DS_GRID_OP_MULTIPLY, 0, -1, Real(1));
    EXPECT_EQ(output.Take(), "Grid 7, index out of bounds writing [2,0] - size is [2,2]\n"
                             "Grid 7, index out of bounds writing [0,-1] - size is [2,2]\n");
}

TEST_F(DsGrid, MaximumWarnsOnceAboutMixedKinds)
{
    CDS_Grid grid(3, 1);
    grid.SetCell(0, 0, Real(1));
    grid.SetCell(1, 0, Str("a"));
    grid.SetCell(2, 0, Real(2));
    Value best;
    // The kind changes twice along 1, "a", 2, yet one line is printed. The string ranks above both
    // numbers.
    grid.GetMax(best.v, 0, 0, 2, 0);
    EXPECT_EQ(TextOf(best.v), "a");
    EXPECT_EQ(output.Take(), "Warning:: ds_grid_get_max called on grid with mix of strings and numerical values\n");
    grid.GetDiskMin(best.v, 1, 0, 1);
    EXPECT_EQ(best.v.val, 1.0);
    EXPECT_EQ(output.Take(),
              "Warning:: ds_grid_get_disk_min called on grid with mix of strings and numerical values\n");

    // Without the debug checks only a string after a number is noted.
    g_DsGridChecked = false;
    CDS_Grid strings(2, 1);
    strings.SetCell(0, 0, Str("s"));
    strings.SetCell(1, 0, Real(1));
    // The string comes first here, so with the flag off nothing is printed; the same call with the
    // flag on does warn.
    strings.GetMin(best.v, 0, 0, 1, 0);
    EXPECT_EQ(output.Take(), "");
    g_DsGridChecked = true;
    strings.GetMin(best.v, 0, 0, 1, 0);
    EXPECT_EQ(best.v.val, 1.0);
    EXPECT_NE(output.Take(), "");

    Value untouched = Str("before");
    // A region without cells leaves the result as it was, unlike GetMean, which writes 0.
    grid.GetMax(untouched.v, 5, 0, 9, 0);
    EXPECT_EQ(TextOf(untouched.v), "before");
}

TEST_F(DsGrid, ResizeKeepsTheCommonCells)
{
    CDS_Grid grid(3, 3);
    // Cells hold 1 to 9, so a 0 can only be a new cell. Cell (1,2) holds 1 + 1 + 6 = 8 and must
    // keep its place although the width changes.
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) grid.SetCell(x, y, Real(1 + x + 3 * y));
    grid.Resize(2, 4);
    EXPECT_EQ(grid.Width(), 2);
    EXPECT_EQ(grid.Height(), 4);
    EXPECT_EQ(grid.CellAt(1, 2).val, 8.0);
    EXPECT_EQ(grid.CellAt(0, 3).val, 0.0);
    EXPECT_EQ(grid.Cell(2, 0), nullptr);
}

TEST_F(DsGrid, RegionCopiedOntoItselfReadsBeforeWriting)
{
    CDS_Grid grid(3, 1);
    const char* row[] = {"a", "b", "c"};
    for (int x = 0; x < 3; ++x) grid.SetCell(x, 0, Str(row[x]));
    // Copying in place from the left would read the "a" just written to cell 1 and end as "aaa".
    // The leftward copy below catches the opposite order, which would give "bbb".
    grid.ApplyGridRegion(DS_GRID_OP_SET, grid, 0, 0, 1, 0, 1, 0);
    EXPECT_EQ(TextOf(grid.CellAt(0, 0)) + TextOf(grid.CellAt(1, 0)) + TextOf(grid.CellAt(2, 0)), "aab");
    grid.ApplyGridRegion(DS_GRID_OP_SET, grid, 1, 0, 2, 0, 0, 0); // leftwards
    EXPECT_EQ(TextOf(grid.CellAt(0, 0)) + TextOf(grid.CellAt(1, 0)) + TextOf(grid.CellAt(2, 0)), "abb");
}

TEST_F(DsGrid, RegionFromAnotherGridIsClippedToBoth)
{
    CDS_Grid source(3, 3);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) source.SetCell(x, y, Real(10 * x + y));
    CDS_Grid target(2, 2);
    // The offset is (-1, +1): source (1,0) = 10 lands on (0,1) and (2,0) = 20 on (1,1), while
    // source rows 1 and 2 fall below the target.
    target.ApplyGridRegion(DS_GRID_OP_ADD, source, 0, 0, 2, 2, -1, 1);
    // Column 0 of the source lands left of the target and is skipped.
    EXPECT_EQ(target.CellAt(0, 0).val, 0.0);
    EXPECT_EQ(target.CellAt(0, 1).val, 10.0);
    EXPECT_EQ(target.CellAt(1, 1).val, 20.0);
    // Extreme corners and destinations must be clipped without 32-bit overflow; no cell lands in
    // the target, so (1,1) keeps its 20.
    target.ApplyGridRegion(DS_GRID_OP_SET, source, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MAX);
    target.ApplyGridRegion(DS_GRID_OP_SET, source, 0, 0, 2, 2, INT32_MAX, 0);
    EXPECT_EQ(target.CellAt(1, 1).val, 20.0);
}

TEST_F(DsGrid, SortReordersWholeRowsByOneColumn)
{
    CDS_Grid grid(2, 3);
    const double keys[] = {3, 1, 2};
    for (int y = 0; y < 3; ++y) {
        grid.SetCell(0, y, Real(keys[y]));
        // Column 1 records the row's starting place, which shows that it travels with its key:
        // ascending keys 1, 2, 3 bring the labels "1", "2", "0".
        grid.SetCell(1, y, Str(std::to_string(y).c_str()));
    }
    grid.SortColumn(2, true); // the width: nothing
    EXPECT_EQ(grid.CellAt(0, 0).val, 3.0);
    grid.SortColumn(0, true);
    EXPECT_EQ(grid.CellAt(0, 0).val, 1.0);
    EXPECT_EQ(TextOf(grid.CellAt(1, 0)), "1");
    EXPECT_EQ(TextOf(grid.CellAt(1, 2)), "0");
    grid.SortColumn(0, false);
    EXPECT_EQ(grid.CellAt(0, 0).val, 3.0);
    EXPECT_EQ(TextOf(grid.CellAt(1, 0)), "0");
}

TEST_F(DsGrid, ShuffleDrawsFourNumbersPerStep)
{
    CDS_Grid grid(1, 1);
    grid.SetCell(0, 0, Real(4));
    Random_Seed(5);
    grid.Shuffle();
    const uint32_t after = Random_Next();
    Random_Seed(5);
    // Even a single cell uses up 32 draws, eight steps of four. From the same seed, the draw after
    // the shuffle must equal the 33rd, so a different count would shift every later random number.
    for (int i = 0; i < 32; ++i) Random_Next();
    EXPECT_EQ(Random_Next(), after);
    EXPECT_EQ(grid.CellAt(0, 0).val, 4.0);
}

TEST_F(DsGrid, ClearAndAssignShareTheValues)
{
    CDS_Grid grid(2, 2);
    grid.Clear(Str("same"));
    CDS_Grid copy(5, 5);
    copy.Assign(grid);
    EXPECT_EQ(copy.Width(), 2);
    EXPECT_EQ(TextOf(copy.CellAt(1, 1)), "same");
    // Equal pointers show that the text is shared between the grids, not duplicated.
    EXPECT_EQ(copy.CellAt(1, 1).pString, grid.CellAt(0, 0).pString);
    // The fill value comes from a cell that the fill overwrites, so its text has to survive that
    // cell being replaced.
    grid.Clear(grid.CellAt(0, 0)); // a cell of the grid itself
    EXPECT_EQ(TextOf(grid.CellAt(1, 1)), "same");
}

} // namespace DsGridTests
