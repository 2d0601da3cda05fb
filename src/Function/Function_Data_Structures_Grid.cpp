// The grid built-ins, the checked and unchecked cell accessors, and the grid
// engine routines used by compiled code.
#include "Function/Function_Data_Structures.h"

#include "Platform/Console.h"
#include "Base/Error.h"

#include <iterator>

namespace {

// Looks the first argument up in the grid pool. Callers test the answer for null and stop there,
// so no CDS_Grid method runs on a missing grid.
CDS_Grid* GridArg(RValue* args) { return Ds_Arg(g_DsGridPool, args, 0); }

// The action word comes from the caller, so reads and writes share one text: reading [5,2] in grid
// 0 of size 4 by 3 prints "Grid 0, index out of bounds reading [5,2] - size is [4,3]".
void ReportOutside(const char* action, int32_t index, int32_t x, int32_t y, const CDS_Grid& grid)
{
    g_scriptConsole->Output("Grid %d, index out of bounds %s [%d,%d] - size is [%d,%d]\n", index, action, x, y,
                            grid.Width(), grid.Height());
}

// The checked cell of a built-in's (grid, x, y) arguments: a bad index is
// reported, a cell outside the grid prints the message; null for both.
RValue* CheckedCell(RValue* args, const char* action)
{
    // The index is kept as a number because the pool hands back just the grid object, while the
    // out-of-bounds message has to name the grid.
    const int32_t index = GetArgInt32(args, 0);
    CDS_Grid* grid = g_DsGridPool.Get(index);
    if (grid == nullptr) {
        Ds_ReportBadIndex();
        return nullptr;
    }
    const int32_t x = GetArgInt32(args, 1);
    const int32_t y = GetArgInt32(args, 2);
    RValue* cell = grid->Cell(x, y);
    if (cell == nullptr) ReportOutside(action, index, x, y, *grid);
    return cell;
}

// The unchecked form still refuses a missing grid or an outside cell, silently.
RValue* UncheckedCell(RValue* args)
{
    CDS_Grid* grid = g_DsGridPool.Get(GetArgInt32(args, 0));
    return grid ? grid->Cell(GetArgInt32(args, 1), GetArgInt32(args, 2)) : nullptr;
}

// Arguments 1 to 4 hold the corners, right behind the grid. They are neither ordered nor clipped
// here, so swapped or outside corners are a matter for the CDS_Grid method. Where a built-in also
// takes a value, it follows at args[5].
void Rect(RValue* args, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2)
{
    *x1 = GetArgInt32(args, 1);
    *y1 = GetArgInt32(args, 2);
    *x2 = GetArgInt32(args, 3);
    *y2 = GetArgInt32(args, 4);
}

void ApplyRegion(RValue* args, int32_t op)
{
    CDS_Grid* grid = GridArg(args);
    if (grid == nullptr) return;
    int32_t x1, y1, x2, y2;
    Rect(args, &x1, &y1, &x2, &y2);
    grid->ApplyRegion(op, x1, y1, x2, y2, args[5]);
}

// The disk is given as three reals, not integers, so fractional positions and sizes reach the grid
// method. That puts the value at args[4], one place earlier than in the rectangle form.
void ApplyDisk(RValue* args, int32_t op)
{
    if (CDS_Grid* grid = GridArg(args))
        grid->ApplyDisk(op, GetArgReal(args, 1), GetArgReal(args, 2), GetArgReal(args, 3), args[4]);
}

void ApplyGridRegion(RValue* args, int32_t op)
{
    CDS_Grid* grid = GridArg(args);
    // The source is looked up once the target is known to exist, so a bad target does not lead to
    // a second lookup. The single null test below then covers both arguments.
    CDS_Grid* source = grid ? Ds_Arg(g_DsGridPool, args, 1) : nullptr;
    if (source == nullptr) return;
    grid->ApplyGridRegion(op, *source, GetArgInt32(args, 2), GetArgInt32(args, 3), GetArgInt32(args, 4),
                          GetArgInt32(args, 5), GetArgInt32(args, 6), GetArgInt32(args, 7));
}

void ApplyAt(RValue* args, int32_t op)
{
    const int32_t index = GetArgInt32(args, 0);
    if (CDS_Grid* grid = GridArg(args)) grid->ApplyAt(index, op, GetArgInt32(args, 1), GetArgInt32(args, 2), args[3]);
}

using RectQuery = void (CDS_Grid::*)(RValue&, int32_t, int32_t, int32_t, int32_t) const;
using DiskQuery = void (CDS_Grid::*)(RValue&, double, double, double) const;
using RectSearch = void (CDS_Grid::*)(RValue&, int32_t, int32_t, int32_t, int32_t, const RValue&) const;
using DiskSearch = void (CDS_Grid::*)(RValue&, double, double, double, const RValue&) const;

// The member pointer picks the statistic, so sum, max, min and mean share one argument layout.
// Without a grid the result is not written here and keeps what the caller put there.
void QueryRect(RValue& result, RValue* args, RectQuery query)
{
    CDS_Grid* grid = GridArg(args);
    if (grid == nullptr) return;
    int32_t x1, y1, x2, y2;
    Rect(args, &x1, &y1, &x2, &y2);
    (grid->*query)(result, x1, y1, x2, y2);
}

void QueryDisk(RValue& result, RValue* args, DiskQuery query)
{
    if (CDS_Grid* grid = GridArg(args)) (grid->*query)(result, GetArgReal(args, 1), GetArgReal(args, 2), GetArgReal(args, 3));
}

void SearchRect(RValue& result, RValue* args, RectSearch search)
{
    CDS_Grid* grid = GridArg(args);
    if (grid == nullptr) return;
    int32_t x1, y1, x2, y2;
    Rect(args, &x1, &y1, &x2, &y2);
    (grid->*search)(result, x1, y1, x2, y2, args[5]);
}

// With three reals in place of four corners, the sought value moves from args[5] to args[4].
// Mixing up the two layouts would still compile, since args is a bare pointer.
void SearchDisk(RValue& result, RValue* args, DiskSearch search)
{
    if (CDS_Grid* grid = GridArg(args))
        (grid->*search)(result, GetArgReal(args, 1), GetArgReal(args, 2), GetArgReal(args, 3), args[4]);
}

} // namespace

static DS_ROUTINE(ds_grid_create)
{
    ValueSetReal(result, DsGrid_Create(GetArgInt32(args, 0), GetArgInt32(args, 1)));
}

static DS_ROUTINE(ds_grid_destroy)
{
    // The pointer serves just as the test for a live grid. Destruction goes through the pool by
    // index, so the object is not deleted behind the pool's back.
    if (GridArg(args)) g_DsGridPool.Destroy(GetArgInt32(args, 0));
}

static DS_ROUTINE(ds_grid_copy)
{
    CDS_Grid* target = GridArg(args);
    CDS_Grid* source = target ? Ds_Arg(g_DsGridPool, args, 1) : nullptr;
    // Assign works on the existing target object, so scripts that hold the target's index go on
    // using it after the copy.
    if (source) target->Assign(*source);
}

static DS_ROUTINE(ds_grid_resize)
{
    CDS_Grid* grid = GridArg(args);
    if (grid == nullptr) return;
    const int32_t width = GetArgInt32(args, 1);
    const int32_t height = GetArgInt32(args, 2);
    // Both sizes must be positive: 0 by 5 is refused, and so is 5 by -1. The return skips Resize
    // if the error report comes back, which leaves the grid at its old size.
    if (width <= 0 || height <= 0) {
        Error_ReportRuntime("Error: Can not resize a grid with a dimension of <=0\n", true);
        return;
    }
    grid->Resize(width, height);
}

static DS_ROUTINE(ds_grid_width)
{
    ValueSetReal(result, 0.0);
    if (CDS_Grid* grid = GridArg(args)) ValueSetReal(result, grid->Width());
}

static DS_ROUTINE(ds_grid_height)
{
    ValueSetReal(result, 0.0);
    if (CDS_Grid* grid = GridArg(args)) ValueSetReal(result, grid->Height());
}

static DS_ROUTINE(ds_grid_clear)
{
    if (CDS_Grid* grid = GridArg(args)) grid->Clear(args[1]);
}

static DS_ROUTINE(ds_grid_set_checked)
{
    if (RValue* cell = CheckedCell(args, "writing")) ValueAssign(*cell, args[3]);
}

static DS_ROUTINE(ds_grid_set_unchecked)
{
    if (RValue* cell = UncheckedCell(args)) ValueAssign(*cell, args[3]);
}

static DS_ROUTINE(ds_grid_get_checked) { Ds_ResultCopy(result, CheckedCell(args, "reading")); }

static DS_ROUTINE(ds_grid_get_unchecked) { Ds_ResultCopy(result, UncheckedCell(args)); }

// The assignment yields the new value: with 3 in the cell and 4 written, the result is 4. When
// there is no such cell, neither the grid nor the result is written.
static DS_ROUTINE(ds_grid_set_pre)
{
    if (RValue* cell = CheckedCell(args, "writing")) {
        ValueAssign(*cell, args[3]);
        ValueAssign(result, args[3]);
    }
}

static DS_ROUTINE(ds_grid_set_post)
{
    if (RValue* cell = CheckedCell(args, "writing")) {
        // The old value is copied out before it is overwritten: with 3 in the cell and 4 written,
        // the result is 3. In the other order the old value would be lost.
        ValueAssign(result, *cell);
        ValueAssign(*cell, args[3]);
    }
}

static DS_ROUTINE(ds_grid_add) { ApplyAt(args, DS_GRID_OP_ADD); }
static DS_ROUTINE(ds_grid_multiply) { ApplyAt(args, DS_GRID_OP_MULTIPLY); }
static DS_ROUTINE(ds_grid_set_region) { ApplyRegion(args, DS_GRID_OP_SET); }
static DS_ROUTINE(ds_grid_add_region) { ApplyRegion(args, DS_GRID_OP_ADD); }
static DS_ROUTINE(ds_grid_multiply_region) { ApplyRegion(args, DS_GRID_OP_MULTIPLY); }
static DS_ROUTINE(ds_grid_set_disk) { ApplyDisk(args, DS_GRID_OP_SET); }
static DS_ROUTINE(ds_grid_add_disk) { ApplyDisk(args, DS_GRID_OP_ADD); }
static DS_ROUTINE(ds_grid_multiply_disk) { ApplyDisk(args, DS_GRID_OP_MULTIPLY); }
static DS_ROUTINE(ds_grid_set_grid_region) { ApplyGridRegion(args, DS_GRID_OP_SET); }
static DS_ROUTINE(ds_grid_add_grid_region) { ApplyGridRegion(args, DS_GRID_OP_ADD); }
static DS_ROUTINE(ds_grid_multiply_grid_region) { ApplyGridRegion(args, DS_GRID_OP_MULTIPLY); }

static DS_ROUTINE(ds_grid_get_sum) { QueryRect(result, args, &CDS_Grid::GetSum); }
static DS_ROUTINE(ds_grid_get_max) { QueryRect(result, args, &CDS_Grid::GetMax); }
static DS_ROUTINE(ds_grid_get_min) { QueryRect(result, args, &CDS_Grid::GetMin); }
static DS_ROUTINE(ds_grid_get_mean) { QueryRect(result, args, &CDS_Grid::GetMean); }
static DS_ROUTINE(ds_grid_get_disk_sum) { QueryDisk(result, args, &CDS_Grid::GetDiskSum); }
static DS_ROUTINE(ds_grid_get_disk_max) { QueryDisk(result, args, &CDS_Grid::GetDiskMax); }
static DS_ROUTINE(ds_grid_get_disk_min) { QueryDisk(result, args, &CDS_Grid::GetDiskMin); }
static DS_ROUTINE(ds_grid_get_disk_mean) { QueryDisk(result, args, &CDS_Grid::GetDiskMean); }
static DS_ROUTINE(ds_grid_value_exists) { SearchRect(result, args, &CDS_Grid::ValueExists); }
static DS_ROUTINE(ds_grid_value_x) { SearchRect(result, args, &CDS_Grid::ValueX); }
static DS_ROUTINE(ds_grid_value_y) { SearchRect(result, args, &CDS_Grid::ValueY); }
static DS_ROUTINE(ds_grid_value_disk_exists) { SearchDisk(result, args, &CDS_Grid::ValueDiskExists); }
static DS_ROUTINE(ds_grid_value_disk_x) { SearchDisk(result, args, &CDS_Grid::ValueDiskX); }
static DS_ROUTINE(ds_grid_value_disk_y) { SearchDisk(result, args, &CDS_Grid::ValueDiskY); }

static DS_ROUTINE(ds_grid_shuffle)
{
    if (CDS_Grid* grid = GridArg(args)) grid->Shuffle();
}

static DS_ROUTINE(ds_grid_write)
{
    if (CDS_Grid* grid = GridArg(args)) Ds_ResultText(result, grid->WriteText());
}

static DS_ROUTINE(ds_grid_read)
{
    // The table asks for two arguments, so the third is optional. argc is tested before args[2] is
    // touched, and a value of 0 or less counts the same as leaving it out.
    if (CDS_Grid* grid = GridArg(args)) grid->ReadText(GetArgString(args, 1), argc > 2 && GetArgReal(args, 2) > 0);
}

static DS_ROUTINE(ds_grid_sort)
{
    if (CDS_Grid* grid = GridArg(args)) grid->SortColumn(GetArgInt32(args, 1), GetArgBool(args, 2));
}

// A row gives its argument count twice, as Ds_Guard's template argument and as the last field, and
// the two must agree. The count has to cover the highest index the routine reads without testing
// argc: ds_grid_set_grid_region reads up to args[7] and so asks for 8.
const DsBuiltin g_DsGridBuiltins[] = {
    {"ds_grid_create", Ds_Guard<ds_grid_create, 2>, 2},
    {"ds_grid_destroy", Ds_Guard<ds_grid_destroy, 1>, 1},
    {"ds_grid_copy", Ds_Guard<ds_grid_copy, 2>, 2},
    {"ds_grid_resize", Ds_Guard<ds_grid_resize, 3>, 3},
    {"ds_grid_width", Ds_Guard<ds_grid_width, 1>, 1},
    {"ds_grid_height", Ds_Guard<ds_grid_height, 1>, 1},
    {"ds_grid_clear", Ds_Guard<ds_grid_clear, 2>, 2},
    {"ds_grid_set", Ds_Guard<ds_grid_set_checked, 4>, 4},
    {"ds_grid_set_pre", Ds_Guard<ds_grid_set_pre, 4>, 4},
    {"ds_grid_set_post", Ds_Guard<ds_grid_set_post, 4>, 4},
    {"ds_grid_add", Ds_Guard<ds_grid_add, 4>, 4},
    {"ds_grid_multiply", Ds_Guard<ds_grid_multiply, 4>, 4},
    {"ds_grid_set_region", Ds_Guard<ds_grid_set_region, 6>, 6},
    {"ds_grid_add_region", Ds_Guard<ds_grid_add_region, 6>, 6},
    {"ds_grid_multiply_region", Ds_Guard<ds_grid_multiply_region, 6>, 6},
    {"ds_grid_set_disk", Ds_Guard<ds_grid_set_disk, 5>, 5},
    {"ds_grid_add_disk", Ds_Guard<ds_grid_add_disk, 5>, 5},
    {"ds_grid_multiply_disk", Ds_Guard<ds_grid_multiply_disk, 5>, 5},
    {"ds_grid_set_grid_region", Ds_Guard<ds_grid_set_grid_region, 8>, 8},
    {"ds_grid_add_grid_region", Ds_Guard<ds_grid_add_grid_region, 8>, 8},
    {"ds_grid_multiply_grid_region", Ds_Guard<ds_grid_multiply_grid_region, 8>, 8},
    {"ds_grid_get", Ds_Guard<ds_grid_get_checked, 3>, 3},
    {"ds_grid_get_sum", Ds_Guard<ds_grid_get_sum, 5>, 5},
    {"ds_grid_get_max", Ds_Guard<ds_grid_get_max, 5>, 5},
    {"ds_grid_get_min", Ds_Guard<ds_grid_get_min, 5>, 5},
    {"ds_grid_get_mean", Ds_Guard<ds_grid_get_mean, 5>, 5},
    {"ds_grid_get_disk_sum", Ds_Guard<ds_grid_get_disk_sum, 4>, 4},
    {"ds_grid_get_disk_max", Ds_Guard<ds_grid_get_disk_max, 4>, 4},
    {"ds_grid_get_disk_min", Ds_Guard<ds_grid_get_disk_min, 4>, 4},
    {"ds_grid_get_disk_mean", Ds_Guard<ds_grid_get_disk_mean, 4>, 4},
    {"ds_grid_value_exists", Ds_Guard<ds_grid_value_exists, 6>, 6},
    {"ds_grid_value_x", Ds_Guard<ds_grid_value_x, 6>, 6},
    {"ds_grid_value_y", Ds_Guard<ds_grid_value_y, 6>, 6},
    {"ds_grid_value_disk_exists", Ds_Guard<ds_grid_value_disk_exists, 5>, 5},
    {"ds_grid_value_disk_x", Ds_Guard<ds_grid_value_disk_x, 5>, 5},
    {"ds_grid_value_disk_y", Ds_Guard<ds_grid_value_disk_y, 5>, 5},
    {"ds_grid_shuffle", Ds_Guard<ds_grid_shuffle, 1>, 1},
    {"ds_grid_write", Ds_Guard<ds_grid_write, 1>, 1},
    {"ds_grid_read", Ds_Guard<ds_grid_read, 2>, 2},
    {"ds_grid_sort", Ds_Guard<ds_grid_sort, 3>, 3},
};
const int g_DsGridBuiltinCount = static_cast<int>(std::size(g_DsGridBuiltins));

// ---------------------------------------------------------------------------
// Engine routines.

int32_t DsGrid_Create(int32_t width, int32_t height) { return g_DsGridPool.Store(new CDS_Grid(width, height)); }

namespace {

// Handed out for cells that do not exist: real 0 at every hand-out, so reads
// answer 0 and writes through it go nowhere.
RValue s_outsideCell = {{0.0}, 0, VALUE_REAL};

// Misses share one cell, so a pointer kept from an earlier miss shows 0 again after the next one.
// Without the reset, a 7 written through one missed access would be read back by another.
RValue* OutsideCell()
{
    ValueSetReal(s_outsideCell, 0.0);
    return &s_outsideCell;
}

} // namespace

// Returns a pointer to the live cell, so the caller can also write through it. The pointer is not
// null even when the grid or the cell is missing, and callers need no test.
RValue* DsGrid_Get(int32_t grid, int32_t x, int32_t y)
{
    CDS_Grid* g = g_DsGridPool.Get(grid);
    if (g && g->Contains(x, y)) return &g->CellAt(x, y);
    // The flag decides just whether a message appears; the zero cell is the answer in both modes.
    if (g_DsGridChecked) {
        if (g == nullptr)
            Ds_ReportBadIndex();
        else
            ReportOutside("reading", grid, x, y, *g);
    }
    return OutsideCell();
}

// Copies the value into the cell. A write to a missing grid or an outside cell is dropped, with a
// message when checking is on.
void DsGrid_Set(int32_t grid, int32_t x, int32_t y, const RValue& value)
{
    CDS_Grid* g = g_DsGridPool.Get(grid);
    if (g && g->Contains(x, y)) {
        ValueAssign(g->CellAt(x, y), value);
        return;
    }
    if (g_DsGridChecked) {
        if (g == nullptr)
            Ds_ReportBadIndex();
        else
            ReportOutside("writing", grid, x, y, *g);
    }
}

// Two paths have to change together: the flag steers the engine routines above, the replaced
// entries steer the built-ins called by name. Setting one alone would make them differ in what
// they report. ds_grid_set_pre and ds_grid_set_post keep their checked form in both modes.
void DsGrid_SelectAccessors(bool checked)
{
    g_DsGridChecked = checked;
    // Both forms take the same number of arguments, so the count in the registered row stays right
    // after the swap.
    Builtin_Replace("ds_grid_set", checked ? Ds_Guard<ds_grid_set_checked, 4> : Ds_Guard<ds_grid_set_unchecked, 4>);
    Builtin_Replace("ds_grid_get", checked ? Ds_Guard<ds_grid_get_checked, 3> : Ds_Guard<ds_grid_get_unchecked, 3>);
}
