/*
 * Keeps a table of planning grids and searches them for paths with a breadth-first flood. The
 * rectangle and instance calls turn room coordinates into a cell span and write 0 or -1 there. A
 * search borrows the same cells for its positive step marks, walks those marks back from goal to
 * start, then clears them, so between calls a cell holds only 0 or -1. The waiting cells sit in
 * one queue shared by all grids, so searches must not overlap.
 */
#include "Motion/Motion_Grid.h"

#include "Base/Error.h"
#include "Code/RValue.h"
#include "Graphics_API/Graphics_Primitives.h"
#include "Object/Object_Instance.h"
#include "Path/Path_Class.h"
#include "Run/Run_Collision.h"
#include "Support/Support_DsGrid.h"
#include "Support/Support_DsPool.h"

#include <algorithm>
#include <memory>

namespace {

constexpr uint32_t RED = 0x0000FF, DARK_GREEN = 0x008000;

// The index in the vector is the grid's id, and a null entry is a destroyed grid's slot. Owning
// pointers keep each CGrid at the same address when the vector grows.
struct GridTable {
    std::vector<std::unique_ptr<CGrid>> grids;
};
GridTable g_grids;

// The search's ring of cell indices, shared by every grid and kept between
// searches: one slot always stays empty, and a full ring doubles with the
// waiting cells moved to its start.
class SearchQueue {
public:
    void Clear() { m_head = m_tail = m_count = 0; }
    bool Empty() const { return m_count == 0; }
    void Push(int32_t cell)
    {
        // The size must stay a power of two, since positions wrap with size - 1 as a mask; 4096
        // and its doublings keep that.
        if (m_buffer.empty()) m_buffer.resize(4096);
        const size_t mask = m_buffer.size() - 1;
        // A full ring would have head equal to tail, just like an empty one, so it grows while one
        // slot is left: 4096 slots hold at most 4095 cells.
        if (((m_tail + 1) & mask) == m_head) Grow();
        m_buffer[m_tail] = cell;
        // The size is read again because Grow may have doubled it after the mask was taken.
        m_tail = (m_tail + 1) & (m_buffer.size() - 1);
        ++m_count;
    }
    // The caller must check Empty first: popping an empty queue would return a stale cell and wrap
    // the unsigned count.
    int32_t Pop()
    {
        const int32_t cell = m_buffer[m_head];
        m_head = (m_head + 1) & (m_buffer.size() - 1);
        --m_count;
        return cell;
    }
    size_t Capacity() const { return m_buffer.size(); }

private:
    void Grow()
    {
        std::vector<int32_t> bigger(m_buffer.size() * 2);
        for (size_t i = 0; i < m_count; ++i) bigger[i] = m_buffer[(m_head + i) & (m_buffer.size() - 1)];
        m_buffer.swap(bigger);
        m_head = 0;
        m_tail = m_count;
    }

    std::vector<int32_t> m_buffer;
    size_t m_head = 0, m_tail = 0, m_count = 0;
};
SearchQueue g_searchQueue;

struct Step {
    int32_t dx, dy;
};
// Rows are counted downward, so UP is the smaller y.
constexpr Step LEFT{-1, 0}, RIGHT{1, 0}, UP{0, -1}, DOWN{0, 1};

} // namespace

bool Grid_SizeIsValid(int32_t columns, int32_t rows, int32_t cellWidth, int32_t cellHeight)
{
    // The product is taken in 64 bits: 100000 by 100000 would overflow 32 bits and could slip
    // under the limit. The limit also keeps the search's packed cell index within int32_t.
    return columns > 0 && rows > 0 && cellWidth > 0 && cellHeight > 0 &&
           int64_t(columns) * int64_t(rows) <= GRID_MAX_CELLS;
}

CGrid::CGrid(int32_t left, int32_t top, int32_t columns, int32_t rows, int32_t cellWidth, int32_t cellHeight)
    : m_left(left), m_top(top), m_cellWidth(cellWidth), m_cellHeight(cellHeight), m_columns(columns), m_rows(rows),
      m_cells(size_t(columns) * size_t(rows), 0)
{
}

void CGrid::ClearAll()
{
    std::fill(m_cells.begin(), m_cells.end(), 0);
}

void CGrid::ClearCell(int32_t x, int32_t y)
{
    if (Inside(x, y)) Cell(x, y) = 0;
}

void CGrid::AddCell(int32_t x, int32_t y)
{
    if (Inside(x, y)) Cell(x, y) = -1;
}

// Outside reads as forbidden, so callers need no bounds check of their own.
int32_t CGrid::GetCell(int32_t x, int32_t y) const
{
    return Inside(x, y) ? CellValue(x, y) : -1;
}

// The corners may come in either order and both ends count. With the grid's left at 0 and cells 32
// wide, x from 40 to 100 gives 40 / 32 = 1 and 100 / 32 = 3, so columns 1 to 3 are visited. A
// rectangle beyond the right or bottom edge gives from > to, and the loops do nothing.
template <class Visit>
void CGrid::ForCovered(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Visit visit)
{
    const auto span = [](int64_t low, int64_t high, int64_t origin, int64_t size, int64_t count, int64_t& from,
                         int64_t& to) {
        from = std::max<int64_t>((low - origin) / size, 0);
        to = std::min<int64_t>((high - origin) / size, count - 1);
    };
    int64_t c0, c1, r0, r1;
    span(std::min(x1, x2), std::max(x1, x2), m_left, m_cellWidth, m_columns, c0, c1);
    span(std::min(y1, y2), std::max(y1, y2), m_top, m_cellHeight, m_rows, r0, r1);
    for (int64_t x = c0; x <= c1; ++x)
        for (int64_t y = r0; y <= r1; ++y) visit(int32_t(x), int32_t(y));
}

void CGrid::FillRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value)
{
    ForCovered(x1, y1, x2, y2, [&](int32_t x, int32_t y) { Cell(x, y) = value; });
}

void CGrid::ClearRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    FillRectangle(x1, y1, x2, y2, 0);
}

void CGrid::AddRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    FillRectangle(x1, y1, x2, y2, -1);
}

void CGrid::AddInstance(CInstance* instance, bool precise)
{
    // The span below is read from the bbox fields, so they are brought up to date first.
    Collision_RefreshBox(instance);
    ForCovered(instance->bbox_left, instance->bbox_top, instance->bbox_right, instance->bbox_bottom,
               [&](int32_t x, int32_t y) {
                   if (!precise) {
                       Cell(x, y) = -1;
                       return;
                   }
                   // A cell already forbidden stays so, which saves the costlier collision test.
                   if (Cell(x, y) < 0) return;
                   const float left = float(m_left + int64_t(x) * m_cellWidth);
                   const float top = float(m_top + int64_t(y) * m_cellHeight);
                   // Both edges belong to the tested rectangle, hence the - 1: a cell 32 wide at
                   // 64 tests 64 to 95 and leaves 96 to its neighbour.
                   if (instance->CollisionRectangle(left, top, left + float(m_cellWidth - 1),
                                                    top + float(m_cellHeight - 1), true))
                       Cell(x, y) = -1;
               });
}

// Floods outward from the start, marking it 1 and each newly reached cell one more than the cell
// it was reached from. In a single row with the start in column 0 and the goal in column 2 the
// marks are 1, 2, 3. A diagonal step counts as one, like a straight step, whatever its length in
// pixels.
bool CGrid::FindPath(PathRecord* path, int32_t xStart, int32_t yStart, int32_t xGoal, int32_t yGoal,
                     bool allowDiagonals)
{
    g_searchQueue.Clear();
    const auto cellOf = [&](int32_t px, int32_t py, int32_t& cx, int32_t& cy) {
        const int64_t dx = int64_t(px) - m_left, dy = int64_t(py) - m_top;
        // Checked before dividing, because integer division rounds toward zero: -5 / 32 is 0 and
        // would pass as the first column.
        if (dx < 0 || dy < 0 || dx >= int64_t(m_columns) * m_cellWidth || dy >= int64_t(m_rows) * m_cellHeight)
            return false;
        cx = int32_t(dx / m_cellWidth);
        cy = int32_t(dy / m_cellHeight);
        return CellValue(cx, cy) >= 0;
    };
    int32_t sx, sy, gx, gy;
    // Leaving here is fine without the cleanup at the end, since no cell has been marked yet.
    if (!cellOf(xStart, yStart, sx, sy) || !cellOf(xGoal, yGoal, gx, gy)) return false;

    bool found = false;
    // The start takes 1 rather than 0, as 0 means not reached yet and the flood would enter it
    // again.
    Cell(sx, sy) = 1;
    g_searchQueue.Push(sx * m_rows + sy);
    while (!g_searchQueue.Empty()) {
        const int32_t index = g_searchQueue.Pop();
        // Undoes the packing x * rows + y: with 10 rows, cell (3, 4) is 34, and 34 / 10 = 3, 34 %
        // 10 = 4.
        const int32_t x = index / m_rows, y = index % m_rows;
        if (x == gx && y == gy) {
            found = true;
            break;
        }
        const int32_t w = Cell(x, y) + 1;
        const auto isFree = [&](Step s) { return Inside(x + s.dx, y + s.dy) && CellValue(x + s.dx, y + s.dy) == 0; };
        // All eight neighbours are tested before any is marked. The diagonals below also depend on
        // left, right, up and down, which would no longer read 0 once reach has written to them.
        const bool left = isFree(LEFT), right = isFree(RIGHT), up = isFree(UP), down = isFree(DOWN);
        const bool downLeft = isFree({-1, 1}), upLeft = isFree({-1, -1});
        const bool downRight = isFree({1, 1}), upRight = isFree({1, -1});
        const auto reach = [&](bool free, Step s) {
            if (!free) return;
            // Marking at the moment of queueing, not of popping, keeps a cell from being queued
            // twice.
            Cell(x + s.dx, y + s.dy) = w;
            g_searchQueue.Push((x + s.dx) * m_rows + y + s.dy);
        };
        reach(left, LEFT);
        reach(right, RIGHT);
        reach(up, UP);
        reach(down, DOWN);
        if (allowDiagonals) {
            reach(downLeft && down && left, {-1, 1});
            reach(upLeft && up && left, {-1, -1});
            reach(downRight && down && right, {1, 1});
            reach(upRight && up && right, {1, -1});
        }
    }
    // The path is touched only on success. It is built from goal to start and then reversed, with
    // the exact points asked for at both ends instead of cell centres; a start and goal in the
    // same cell give just those two points.
    if (found) {
        path->ClearPoints();
        path->SetKind(PathRecord::KIND_STRAIGHT);
        path->SetClosed(false);
        path->AddPoint(float(xGoal), float(yGoal), 100);
        BuildPath(path, gx, gy, sx, sy, allowDiagonals);
        path->AddPoint(float(xStart), float(yStart), 100);
        path->Reverse();
    }
    // Runs after a failed search too: marks left behind would look like occupied cells to the next
    // search. Forbidden cells keep their -1.
    for (int32_t& cell : m_cells)
        if (cell > 0) cell = 0;
    return found;
}

// From the goal cell back to the start through cells one step nearer each.
void CGrid::BuildPath(PathRecord* path, int32_t x, int32_t y, int32_t sx, int32_t sy, bool allowDiagonals)
{
    // The order settles ties between equally near cells: straight steps come before diagonals, and
    // the first four entries serve alone when diagonals are off.
    static constexpr Step order[] = {LEFT, RIGHT, UP, DOWN, {-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    const int32_t steps = allowDiagonals ? 8 : 4;
    while (x != sx || y != sy) {
        const int32_t value = Cell(x, y);
        bool moved = false;
        for (int32_t i = 0; i < steps && !moved; ++i) {
            const int32_t nx = x + order[i].dx, ny = y + order[i].dy;
            // Only the start holds 1, so value is at least 2 here and value - 1 can match neither
            // a cell not reached (0) nor a forbidden one (-1).
            if (!Inside(nx, ny) || CellValue(nx, ny) != value - 1) continue;
            x = nx;
            y = ny;
            moved = true;
        }
        if (!moved) return;
        // Stops before adding the start cell's centre, because FindPath adds the exact start point
        // itself.
        if (x == sx && y == sy) break;
        path->AddPoint(float(m_left + x * m_cellWidth + m_cellWidth / 2),
                       float(m_top + y * m_cellHeight + m_cellHeight / 2), 100);
    }
}

void CGrid::Draw() const
{
    for (int32_t x = 0; x < m_columns; ++x) {
        for (int32_t y = 0; y < m_rows; ++y) {
            const uint32_t colour = CellValue(x, y) < 0 ? RED : DARK_GREEN;
            const float left = float(m_left + int64_t(x) * m_cellWidth), top = float(m_top + int64_t(y) * m_cellHeight);
            Draw_RectangleColour(left, top, left + float(m_cellWidth), top + float(m_cellHeight), colour, colour,
                                 colour, colour, false);
        }
    }
}

int32_t Grid_Create(int32_t left, int32_t top, int32_t columns, int32_t rows, int32_t cellWidth, int32_t cellHeight)
{
    if (!Grid_SizeIsValid(columns, rows, cellWidth, cellHeight)) {
        Error_ReportRuntime("Error, invalid grid size (mp_grid_create)", false);
        return -1;
    }
    auto grid = std::make_unique<CGrid>(left, top, columns, rows, cellWidth, cellHeight);
    auto& grids = g_grids.grids;
    // The lowest empty slot is taken first: after ids 0, 1 and 2, destroying 1 makes the next grid
    // 1. An old copy of that id then names the new grid.
    for (size_t i = 0; i < grids.size(); ++i) {
        if (grids[i] != nullptr) continue;
        grids[i] = std::move(grid);
        return int32_t(i);
    }
    grids.push_back(std::move(grid));
    return int32_t(grids.size() - 1);
}

void Grid_Destroy(int32_t id)
{
    // The slot is emptied, not erased, so the ids of later grids do not shift. An unknown id is
    // ignored.
    if (Grid_Get(id) != nullptr) g_grids.grids[size_t(id)].reset();
}

CGrid* Grid_Get(int32_t id)
{
    return id >= 0 && size_t(id) < g_grids.grids.size() ? g_grids.grids[size_t(id)].get() : nullptr;
}

void Grid_FreeAll()
{
    // Swapping with an empty vector also releases the table's storage, and ids start from 0 again.
    std::vector<std::unique_ptr<CGrid>>().swap(g_grids.grids);
}

void Grid_ToDsGrid(int32_t id, int32_t dsGrid)
{
    const CGrid* grid = Grid_Get(id);
    CDS_Grid* target = g_DsGridPool.Get(dsGrid);
    if (grid == nullptr || target == nullptr) {
        Error_ReportRuntime("Invalid source or destination grid", false);
        return;
    }
    // Sizes are compared before the first write, so a mismatch leaves the target as it was.
    if (target->Width() != grid->Columns() || target->Height() != grid->Rows()) {
        Error_ReportRuntime("Error, grid sizes do not match (mp_grid_to_ds_grid) ", false);
        return;
    }
    for (int32_t x = 0; x < grid->Columns(); ++x) {
        for (int32_t y = 0; y < grid->Rows(); ++y) {
            RValue value;
            ValueMakeReal(value, grid->GetCell(x, y));
            target->SetCell(x, y, value);
        }
    }
}
