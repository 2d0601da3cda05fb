// Motion-planning grids: a rectangle of the room cut into equal cells, each
// free (0) or forbidden (-1), and the breadth-first search of a shortest
// cell path between two points, written into a path. Grids are addressed by
// small ids; a destroyed grid's slot is reused by the next create.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CInstance;
class PathRecord;

class CGrid {
public:
    // The sizes must be checked first (Grid_Create does).
    CGrid(int32_t left, int32_t top, int32_t columns, int32_t rows, int32_t cellWidth, int32_t cellHeight);

    void ClearAll();
    void ClearCell(int32_t x, int32_t y);
    void AddCell(int32_t x, int32_t y);
    // -1 outside the grid.
    int32_t GetCell(int32_t x, int32_t y) const;
    void ClearRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void AddRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    // Forbids the cells under the instance's box (precise: those its mask meets).
    void AddInstance(CInstance* instance, bool precise);
    // A shortest path of cell centres from the start to the goal, written into
    // the path (left unchanged when there is none).
    bool FindPath(PathRecord* path, int32_t xStart, int32_t yStart, int32_t xGoal, int32_t yGoal,
                  bool allowDiagonals);
    // Forbidden cells red, free ones dark green.
    void Draw() const;

    int32_t Columns() const { return m_columns; }
    int32_t Rows() const { return m_rows; }

private:
    int32_t& Cell(int32_t x, int32_t y) { return m_cells[size_t(x) * size_t(m_rows) + size_t(y)]; }
    int32_t CellValue(int32_t x, int32_t y) const { return m_cells[size_t(x) * size_t(m_rows) + size_t(y)]; }
    bool Inside(int32_t x, int32_t y) const { return x >= 0 && x < m_columns && y >= 0 && y < m_rows; }
    // The cells a room rectangle covers, clamped to the grid.
    template <class Visit>
    void ForCovered(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Visit visit);
    void FillRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value);
    void BuildPath(PathRecord* path, int32_t gx, int32_t gy, int32_t sx, int32_t sy, bool allowDiagonals);

    int32_t m_left, m_top, m_cellWidth, m_cellHeight, m_columns, m_rows;
    std::vector<int32_t> m_cells; // column by column
};

// Checked sizes: counts and cell sizes above 0, at most GRID_MAX_CELLS cells.
constexpr int64_t GRID_MAX_CELLS = int64_t(1) << 24;
bool Grid_SizeIsValid(int32_t columns, int32_t rows, int32_t cellWidth, int32_t cellHeight);

// The new grid's id; -1 (with a runtime error) for sizes that are not valid.
int32_t Grid_Create(int32_t left, int32_t top, int32_t columns, int32_t rows, int32_t cellWidth, int32_t cellHeight);
void Grid_Destroy(int32_t id);
// Null for an id that names no grid.
CGrid* Grid_Get(int32_t id);
void Grid_FreeAll();
// Copies the cells into a ds_grid of the same size.
void Grid_ToDsGrid(int32_t id, int32_t dsGrid);
