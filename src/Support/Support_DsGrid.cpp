/*
 * Implements a two-dimensional grid of RValue cells, stored row by row in one slot array that the
 * grid owns. Region operations turn a rectangle or disk into a clamped Selection, and Scan then
 * passes its cells, column by column, to a visitor that sums, compares, searches or writes. The
 * Apply methods share ApplyCell, which decides how strings and numbers combine. SetSize drops the
 * old contents, so Resize, Assign and ReadText each arrange their copying around it. Comparisons
 * use the shared g_DsPrecision.
 */
#include "Support/Support_DsGrid.h"

#include "Platform/Console.h"
#include "Base/Random.h"
#include "Code/Code_Function.h"
#include "Platform/MemoryManager.h"
#include "Support/Support_DsPool.h"
#include "Support/Support_DsValue.h"
#include "Support/Support_Stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

namespace {

// The cells an operation visits: a clamped bounding box, and for a disk the
// per-cell distance test.
struct Selection {
    // Bounds are inclusive, so the defaults of 0 to -1 describe an empty selection and Scan visits
    // nothing.
    int32_t x0 = 0, x1 = -1, y0 = 0, y1 = -1;
    bool disk = false;
    double cx = 0, cy = 0, r = 0;

    bool Selects(int32_t x, int32_t y) const
    {
        if (!disk) return true;
        const double dx = x - cx;
        const double dy = y - cy;
        return dx * dx + dy * dy <= r * r;
    }
};

// Corners may come in either order. On a grid 5 wide, x1 = 7 and x2 = 3 give columns 3 to 4. A
// rectangle wholly outside, such as 7 to 9, gives 7 to 4, which is empty; so does any rectangle on
// a grid of width 0.
Selection RectSelection(const CDS_Grid& grid, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    Selection s;
    s.x0 = std::max(0, std::min(x1, x2));
    s.x1 = std::min(grid.Width() - 1, std::max(x1, x2));
    s.y0 = std::max(0, std::min(y1, y2));
    s.y1 = std::min(grid.Height() - 1, std::max(y1, y2));
    return s;
}

// The box is rounded outwards and Selects then drops the cells that are too far away. With cx =
// 2.5 and r = 1 the box spans columns 1 to 4, but on the centre row only 2 and 3 pass, since 1 and
// 4 lie 1.5 away.
Selection DiskSelection(const CDS_Grid& grid, double cx, double cy, double r)
{
    Selection s;
    s.disk = true;
    s.cx = cx;
    s.cy = cy;
    s.r = r;
    // Clamped as doubles first so that no huge or odd value is cast.
    const double x0 = std::max(0.0, std::floor(cx - r));
    const double x1 = std::min(grid.Width() - 1.0, std::ceil(cx + r));
    const double y0 = std::max(0.0, std::floor(cy - r));
    const double y1 = std::min(grid.Height() - 1.0, std::ceil(cy + r));
    // When the disk misses the grid, the bounds are not cast and the selection keeps its empty
    // defaults.
    if (x0 <= x1 && y0 <= y1) {
        s.x0 = static_cast<int32_t>(x0);
        s.x1 = static_cast<int32_t>(x1);
        s.y0 = static_cast<int32_t>(y0);
        s.y1 = static_cast<int32_t>(y1);
    }
    return s;
}

// Calls visit(x, y, cell) for each selected cell in scan order until it
// returns false.
template <class Visit>
void Scan(const CDS_Grid& grid, const Selection& s, Visit visit)
{
    // x is the outer loop, so the first match of a search is the one with the lowest x, then the
    // lowest y. The return leaves both loops at once.
    for (int32_t x = s.x0; x <= s.x1; ++x)
        for (int32_t y = s.y0; y <= s.y1; ++y)
            if (s.Selects(x, y) && !visit(x, y, grid.CellAt(x, y))) return;
}

// GetArgReal takes a non-const argument list and an index; the single value is passed as a list of
// one.
double RealOf(const RValue& value) { return GetArgReal(const_cast<RValue*>(&value), 0); }

// Converts every selected cell with GetArgReal, unlike SumOfReals, which passes over cells that
// are not VALUE_REAL.
void SumOfAll(const CDS_Grid& grid, const Selection& s, RValue& result)
{
    double sum = 0;
    Scan(grid, s, [&](int32_t, int32_t, RValue& cell) {
        sum += RealOf(cell);
        return true;
    });
    ValueSetReal(result, sum);
}

// Skipped cells do not count towards the mean either: cells 2, "a" and 4 give 6 / 2 = 3. A
// selection without real cells gives 0 rather than a division by zero.
void SumOfReals(const CDS_Grid& grid, const Selection& s, RValue& result, bool mean)
{
    double sum = 0;
    int64_t count = 0;
    Scan(grid, s, [&](int32_t, int32_t, RValue& cell) {
        if (cell.kind == VALUE_REAL) {
            sum += cell.val;
            ++count;
        }
        return true;
    });
    ValueSetReal(result, mean ? (count ? sum / static_cast<double>(count) : 0.0) : sum);
}

// Keeps a pointer to the best cell so far and copies it into the result only at the end. The
// comparisons are strict, so among equal cells the first in scan order wins. An empty selection
// leaves the result as the caller set it.
void Extreme(const CDS_Grid& grid, const Selection& s, RValue& result, bool largest, const char* warning)
{
    const RValue* best = nullptr;
    bool mixed = false;
    Scan(grid, s, [&](int32_t, int32_t, RValue& cell) {
        if (best == nullptr) {
            best = &cell;
            return true;
        }
        const bool bestString = best->kind == VALUE_STRING;
        const bool cellString = cell.kind == VALUE_STRING;
        // With g_DsGridChecked set, any difference in kind between the best cell and the current
        // one counts as a mix. Otherwise only a string met while the best is not a string does, so
        // whether the warning appears can depend on the scan order.
        if (g_DsGridChecked ? bestString != cellString : !bestString && cellString) mixed = true;
        const int r = ValueCompare(*best, cell, g_DsPrecision);
        if (largest ? r < 0 : r > 0) best = &cell;
        return true;
    });
    if (best == nullptr) return;
    if (mixed) g_scriptConsole->Output("%s", warning);
    ValueAssign(result, *best);
}

// First selected cell equal to the value; false when none.
bool FindValue(const CDS_Grid& grid, const Selection& s, const RValue& value, int32_t* fx, int32_t* fy)
{
    bool found = false;
    Scan(grid, s, [&](int32_t x, int32_t y, RValue& cell) {
        if (ValueCompare(cell, value, g_DsPrecision) != 0) return true;
        *fx = x;
        *fy = y;
        found = true;
        return false;
    });
    return found;
}

enum class Answer { Exists, X, Y };

// Existence is answered as 1 or 0 and a coordinate as -1 when nothing matches. X and Y come from
// the same first match, so two separate queries over an unchanged grid describe one cell.
void AnswerSearch(const CDS_Grid& grid, const Selection& s, const RValue& value, RValue& result, Answer answer)
{
    int32_t x = -1, y = -1;
    const bool found = FindValue(grid, s, value, &x, &y);
    switch (answer) {
    case Answer::Exists: ValueSetReal(result, found ? 1.0 : 0.0); break;
    case Answer::X: ValueSetReal(result, found ? x : -1.0); break;
    case Answer::Y: ValueSetReal(result, found ? y : -1.0); break;
    }
}

const char* const kMaxWarning = "Warning:: ds_grid_get_max called on grid with mix of strings and numerical values\n";
const char* const kMinWarning = "Warning:: ds_grid_get_min called on grid with mix of strings and numerical values\n";
const char* const kDiskMinWarning =
    "Warning:: ds_grid_get_disk_min called on grid with mix of strings and numerical values\n";

} // namespace

// ---------------------------------------------------------------------------
// Size and cells.

CDS_Grid::CDS_Grid(int32_t width, int32_t height) { SetSize(width, height); }

CDS_Grid::~CDS_Grid() { ReleaseCells(); }

// A position outside the grid is ignored silently here, whereas ApplyAt reports it on the console.
void CDS_Grid::SetCell(int32_t x, int32_t y, const RValue& value)
{
    if (Contains(x, y)) ValueAssign(CellAt(x, y), value);
}

// Discards all cells, even when the size stays the same; use Resize to keep them. Negative sizes
// become 0. A grid with one side 0 has no slot array but still remembers the other side, so code
// that loops over one dimension must check both.
void CDS_Grid::SetSize(int32_t width, int32_t height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    // The old cell count has to be taken before the members change, because the release needs to
    // cover exactly the old array.
    const int64_t old = static_cast<int64_t>(m_width) * m_height;
    if (m_cells) DsSlots_Release(m_cells, old);
    DsSlots_Free(m_cells);
    m_cells = nullptr;
    const int64_t n = static_cast<int64_t>(width) * height;
    if (n > 0) m_cells = DsSlots_New(n);
    m_width = width;
    m_height = height;
}

void CDS_Grid::Assign(const CDS_Grid& source)
{
    // Without this test, SetSize would release the very cells that are about to be copied.
    if (&source == this) return;
    SetSize(source.m_width, source.m_height);
    const int64_t n = static_cast<int64_t>(m_width) * m_height;
    for (int64_t i = 0; i < n; ++i) ValueAssign(m_cells[i], source.m_cells[i]);
}

// Detaches the old array first so that SetSize cannot release it, copies the part common to both
// sizes, then releases the old cells. From 3x2 to 2x4, columns 0 to 1 and rows 0 to 1 survive:
// cell (1,1) moves from index 1 * 3 + 1 = 4 to 1 * 2 + 1 = 3.
void CDS_Grid::Resize(int32_t width, int32_t height)
{
    RValue* oldCells = m_cells;
    const int32_t oldWidth = m_width;
    const int32_t oldHeight = m_height;
    m_cells = nullptr;
    m_width = 0;
    m_height = 0;
    SetSize(width, height);
    for (int32_t y = 0; y < std::min(oldHeight, m_height); ++y)
        for (int32_t x = 0; x < std::min(oldWidth, m_width); ++x)
            ValueAssign(CellAt(x, y), oldCells[static_cast<int64_t>(y) * oldWidth + x]);
    if (oldCells) DsSlots_Release(oldCells, static_cast<int64_t>(oldWidth) * oldHeight);
    DsSlots_Free(oldCells);
}

void CDS_Grid::Clear(const RValue& value)
{
    RValue kept; // the value may be one of the cells
    ValueCopy(kept, value);
    const int64_t n = static_cast<int64_t>(m_width) * m_height;
    for (int64_t i = 0; i < n; ++i) ValueAssign(m_cells[i], kept);
    ValueRelease(kept);
}

// ---------------------------------------------------------------------------
// Cell operations.

void CDS_Grid::ApplyCell(int32_t op, RValue& cell, const RValue& value)
{
    switch (op) {
    case DS_GRID_OP_SET:
        ValueAssign(cell, value);
        break;
    case DS_GRID_OP_ADD:
        if (cell.kind == VALUE_STRING && value.kind == VALUE_STRING) {
            // The joined text is built before the cell is overwritten, because the cell's own text
            // is one of its inputs. ValueSetString is followed by freeing the buffer, so the cell
            // must not depend on it.
            char* joined = StringConcat(ValueStringText(cell), ValueStringText(value));
            ValueSetString(cell, joined ? joined : "");
            MemoryManager::Free(joined);
        } else if (cell.kind == VALUE_STRING || value.kind == VALUE_STRING) {
            ValueAssign(cell, value);
        } else {
            const double sum = RealOf(cell) + RealOf(value);
            ValueSetReal(cell, sum);
        }
        break;
    case DS_GRID_OP_MULTIPLY:
        if (cell.kind != VALUE_STRING && value.kind != VALUE_STRING) {
            const double product = RealOf(cell) * RealOf(value);
            ValueSetReal(cell, product);
        }
        break;
    default:
        break;
    }
}

// The grid index serves only the message; the cell is always looked up in this grid.
void CDS_Grid::ApplyAt(int32_t gridIndex, int32_t op, int32_t x, int32_t y, const RValue& value)
{
    if (!Contains(x, y)) {
        g_scriptConsole->Output("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n", gridIndex, x, y,
                                m_width, m_height);
        return;
    }
    ApplyCell(op, CellAt(x, y), value);
}

void CDS_Grid::ApplyRegion(int32_t op, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue& value)
{
    // The value may be a cell inside the region. Without the copy, adding a cell holding 2 to its
    // own region would turn it into 4, and the cells visited later would gain 4 instead of 2.
    RValue kept;
    ValueCopy(kept, value);
    Scan(*this, RectSelection(*this, x1, y1, x2, y2), [&](int32_t, int32_t, RValue& cell) {
        ApplyCell(op, cell, kept);
        return true;
    });
    ValueRelease(kept);
}

void CDS_Grid::ApplyDisk(int32_t op, double cx, double cy, double r, const RValue& value)
{
    RValue kept;
    ValueCopy(kept, value);
    Scan(*this, DiskSelection(*this, cx, cy, r), [&](int32_t, int32_t, RValue& cell) {
        ApplyCell(op, cell, kept);
        return true;
    });
    ValueRelease(kept);
}

// Applies a rectangle of the source to this grid with its first column and row placed at dx, dy.
// The source bounds are clamped to the source first, then trimmed to what fits here; the source
// may be this same grid.
void CDS_Grid::ApplyGridRegion(int32_t op, const CDS_Grid& source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                               int32_t dx, int32_t dy)
{
    // 64-bit throughout: the offsets may be anything a script passes.
    int64_t sx0 = std::max<int64_t>(0, std::min(x1, x2));
    int64_t sx1 = std::min<int64_t>(source.m_width - 1, std::max(x1, x2));
    int64_t sy0 = std::max<int64_t>(0, std::min(y1, y2));
    int64_t sy1 = std::min<int64_t>(source.m_height - 1, std::max(y1, y2));
    int64_t ox = dx, oy = dy;
    // A negative offset cuts off the columns that would fall left of the grid: with x1 = 2 and dx
    // = -1, source column 3 becomes the first and lands in column 0.
    if (ox < 0) {
        sx0 -= ox;
        ox = 0;
    }
    if (oy < 0) {
        sy0 -= oy;
        oy = 0;
    }
    // Trims the far side to the destination. Source columns 0 to 4 placed at 3 in a grid 5 wide
    // would reach column 7, so the last source column becomes 4 - 3 + 0 = 1, and columns 0 and 1
    // land in 3 and 4.
    if (sx1 - sx0 + ox > m_width - 1) sx1 = m_width - 1 - ox + sx0;
    if (sy1 - sy0 + oy > m_height - 1) sy1 = m_height - 1 - oy + sy0;
    if (sx0 > sx1 || sy0 > sy1) return;
    // Walk away from the destination so that an overlapping move within one
    // grid reads every source cell before writing over it.
    const bool xDown = sx0 < ox;
    const bool yDown = sy0 < oy;
    for (int64_t n = 0; n <= sx1 - sx0; ++n) {
        const int64_t i = xDown ? sx1 - n : sx0 + n;
        for (int64_t m = 0; m <= sy1 - sy0; ++m) {
            const int64_t j = yDown ? sy1 - m : sy0 + m;
            const int64_t tx = ox + i - sx0;
            const int64_t ty = oy + j - sy0;
            if (i < 0 || j < 0 || i >= source.m_width || j >= source.m_height) continue;
            if (tx < 0 || ty < 0 || tx >= m_width || ty >= m_height) continue;
            const RValue& from = source.CellAt(static_cast<int32_t>(i), static_cast<int32_t>(j));
            ApplyCell(op, CellAt(static_cast<int32_t>(tx), static_cast<int32_t>(ty)), from);
        }
    }
}

// ---------------------------------------------------------------------------
// Sums, extremes and searches.

void CDS_Grid::GetSum(RValue& result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    SumOfAll(*this, RectSelection(*this, x1, y1, x2, y2), result);
}

// Only VALUE_REAL cells take part, so this need not equal GetSum divided by the number of cells.
void CDS_Grid::GetMean(RValue& result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    SumOfReals(*this, RectSelection(*this, x1, y1, x2, y2), result, true);
}

void CDS_Grid::GetDiskSum(RValue& result, double cx, double cy, double r) const
{
    SumOfReals(*this, DiskSelection(*this, cx, cy, r), result, false);
}

void CDS_Grid::GetDiskMean(RValue& result, double cx, double cy, double r) const
{
    SumOfReals(*this, DiskSelection(*this, cx, cy, r), result, true);
}

// The result is not written when the rectangle selects no cell, so the caller has to give it a
// value beforehand; the other extremes behave the same way.
void CDS_Grid::GetMax(RValue& result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    Extreme(*this, RectSelection(*this, x1, y1, x2, y2), result, true, kMaxWarning);
}

void CDS_Grid::GetMin(RValue& result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    Extreme(*this, RectSelection(*this, x1, y1, x2, y2), result, false, kMinWarning);
}

void CDS_Grid::GetDiskMax(RValue& result, double cx, double cy, double r) const
{
    Extreme(*this, DiskSelection(*this, cx, cy, r), result, true, kMaxWarning);
}

void CDS_Grid::GetDiskMin(RValue& result, double cx, double cy, double r) const
{
    Extreme(*this, DiskSelection(*this, cx, cy, r), result, false, kDiskMinWarning);
}

void CDS_Grid::ValueExists(RValue& result, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                           const RValue& value) const
{
    AnswerSearch(*this, RectSelection(*this, x1, y1, x2, y2), value, result, Answer::Exists);
}

void CDS_Grid::ValueX(RValue& result, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue& value) const
{
    AnswerSearch(*this, RectSelection(*this, x1, y1, x2, y2), value, result, Answer::X);
}

void CDS_Grid::ValueY(RValue& result, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue& value) const
{
    AnswerSearch(*this, RectSelection(*this, x1, y1, x2, y2), value, result, Answer::Y);
}

void CDS_Grid::ValueDiskExists(RValue& result, double cx, double cy, double r, const RValue& value) const
{
    AnswerSearch(*this, DiskSelection(*this, cx, cy, r), value, result, Answer::Exists);
}

void CDS_Grid::ValueDiskX(RValue& result, double cx, double cy, double r, const RValue& value) const
{
    AnswerSearch(*this, DiskSelection(*this, cx, cy, r), value, result, Answer::X);
}

void CDS_Grid::ValueDiskY(RValue& result, double cx, double cy, double r, const RValue& value) const
{
    AnswerSearch(*this, DiskSelection(*this, cx, cy, r), value, result, Answer::Y);
}

// ---------------------------------------------------------------------------
// Sorting, shuffling, text.

void CDS_Grid::SortColumn(int32_t column, bool ascending)
{
    if (column < 0 || column >= m_width || m_height == 0) return;
    std::vector<int32_t> order(static_cast<size_t>(m_height));
    std::iota(order.begin(), order.end(), 0);
    const int sign = ascending ? 1 : -1;
    // A merge sort: the comparison is not a strict weak order (precision,
    // mixed kinds), which a merge tolerates.
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        // Descending order flips the sign instead of reversing the result, so rows that compare
        // equal keep their order in both directions.
        return sign * ValueCompare(CellAt(column, a), CellAt(column, b), g_DsPrecision) < 0;
    });
    const int64_t n = static_cast<int64_t>(m_width) * m_height;
    RValue* sorted = DsSlots_New(n);
    const size_t rowBytes = sizeof(RValue) * static_cast<size_t>(m_width);
    for (int32_t k = 0; k < m_height; ++k)
        std::memcpy(static_cast<void*>(&sorted[static_cast<int64_t>(k) * m_width]),
                    &m_cells[static_cast<int64_t>(order[static_cast<size_t>(k)]) * m_width], rowBytes);
    // The cells were moved bytewise and now belong to the new array. Only the old array is freed;
    // releasing its cells too would drop values that are still in use.
    DsSlots_Free(m_cells);
    m_cells = sorted;
}

void CDS_Grid::Shuffle()
{
    // Makes eight swap attempts per cell. An empty grid makes none, so Random_Int is not called
    // with a zero range. Four numbers are drawn on each attempt, even when both positions turn out
    // equal, so changing the draws changes the shuffle a given random state yields.
    const int64_t steps = static_cast<int64_t>(m_width) * m_height * 8;
    for (int64_t step = 0; step < steps; ++step) {
        const int32_t x1 = static_cast<int32_t>(Random_Int(m_width));
        const int32_t x2 = static_cast<int32_t>(Random_Int(m_width));
        const int32_t y1 = static_cast<int32_t>(Random_Int(m_height));
        const int32_t y2 = static_cast<int32_t>(Random_Int(m_height));
        if (x1 != x2 || y1 != y2) std::swap(CellAt(x1, y1), CellAt(x2, y2));
    }
}

// Writes the width, the height and then the cells column by column, although memory holds them row
// by row. ReadText depends on this order.
char* CDS_Grid::WriteText() const
{
    MemoryStream stream;
    DsText_Begin(stream, DS_TEXT_GRID);
    stream.WriteInt32(m_width);
    stream.WriteInt32(m_height);
    // A grid without rows has no cells, however wide it is.
    for (int32_t x = 0; x < m_width && m_height > 0; ++x)
        for (int32_t y = 0; y < m_height; ++y) WriteValue(stream, CellAt(x, y));
    return DsText_End(stream);
}

// Everything that can fail comes before SetSize, so a refused text leaves the grid's contents as
// they were.
bool CDS_Grid::ReadText(const char* text, bool legacy)
{
    MemoryStream stream;
    DsEncoding encoding;
    if (!DsText_Open(stream, text, DS_TEXT_GRID, legacy, &encoding)) return false;
    const int32_t width = stream.ReadInt32();
    const int32_t height = stream.ReadInt32();
    if (width < 0 || height < 0) return false;
    const int64_t n = static_cast<int64_t>(width) * height;
    RValue* columns; // column by column as stored
    if (!DsText_Fits(stream, n, DsText_MinValueBytes(encoding)) ||
        !DsText_ReadValues(stream, encoding, static_cast<int32_t>(n), &columns))
        return false;
    SetSize(width, height);
    // Turns the stored columns into rows. With width 4 and height 3, cell (2,1) is read from index
    // 2 * 3 + 1 = 7 and belongs at 1 * 4 + 2 = 6 in the grid.
    for (int32_t x = 0; x < width && height > 0; ++x)
        for (int32_t y = 0; y < height; ++y) CellAt(x, y) = columns[static_cast<int64_t>(x) * height + y];
    // The plain assignments handed the values over to the grid, so just the temporary array is
    // freed and its values are not released.
    DsSlots_Free(columns);
    return true;
}
