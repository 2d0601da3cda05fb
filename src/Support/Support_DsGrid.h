// The grid data structure: a width x height array of values, stored row after
// row, with operations over rectangles, disks and regions of other grids.
// Selections are visited column by column: x outer, y inner.
#pragma once

#include "Code/RValue.h"

#include <cstdint>

enum DsGridOp : int32_t {
    DS_GRID_OP_SET = 1,
    DS_GRID_OP_ADD = 2,
    DS_GRID_OP_MULTIPLY = 3,
};

class CDS_Grid {
public:
    CDS_Grid(int32_t width, int32_t height);
    ~CDS_Grid();
    CDS_Grid(const CDS_Grid&) = delete;
    CDS_Grid& operator=(const CDS_Grid&) = delete;

    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    bool Contains(int32_t x, int32_t y) const
    {
        return static_cast<uint32_t>(x) < static_cast<uint32_t>(m_width) &&
               static_cast<uint32_t>(y) < static_cast<uint32_t>(m_height);
    }
    // Cell (x, y) with no bounds test.
    RValue& CellAt(int32_t x, int32_t y) const { return m_cells[static_cast<int64_t>(y) * m_width + x]; }
    // Cell (x, y), or null outside the grid.
    RValue* Cell(int32_t x, int32_t y) const { return Contains(x, y) ? &CellAt(x, y) : nullptr; }
    // Stores a shared copy; nothing outside the grid.
    void SetCell(int32_t x, int32_t y, const RValue& value);

    // Every cell released; the new size's cells real 0. Dimensions below 0
    // count as 0; a grid with a dimension of 0 has no cells.
    void SetSize(int32_t width, int32_t height);
    void ReleaseCells() { SetSize(0, 0); }
    void Assign(const CDS_Grid& source);
    // Keeps the cells inside both sizes; new cells real 0.
    void Resize(int32_t width, int32_t height);
    void Clear(const RValue& value);

    static void ApplyCell(int32_t op, RValue& cell, const RValue& value);
    // The op on one cell; outside the grid the writing message goes to the
    // scripts' output console, naming the grid's pool index.
    void ApplyAt(int32_t gridIndex, int32_t op, int32_t x, int32_t y, const RValue& value);
    void ApplyRegion(int32_t op, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue& value);
    void ApplyDisk(int32_t op, double cx, double cy, double r, const RValue& value);
    // Source rectangle onto this grid at (dx, dy); the source may be this grid.
    void ApplyGridRegion(int32_t op, const CDS_Grid& source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                         int32_t dx, int32_t dy);

    void GetSum(RValue& result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    void GetMean(RValue& result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    void GetMax(RValue& result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    void GetMin(RValue& result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    void GetDiskSum(RValue& result, double cx, double cy, double r) const;
    void GetDiskMean(RValue& result, double cx, double cy, double r) const;
    void GetDiskMax(RValue& result, double cx, double cy, double r) const;
    void GetDiskMin(RValue& result, double cx, double cy, double r) const;
    void ValueExists(RValue& result, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue& value) const;
    void ValueX(RValue& result, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue& value) const;
    void ValueY(RValue& result, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue& value) const;
    void ValueDiskExists(RValue& result, double cx, double cy, double r, const RValue& value) const;
    void ValueDiskX(RValue& result, double cx, double cy, double r, const RValue& value) const;
    void ValueDiskY(RValue& result, double cx, double cy, double r, const RValue& value) const;

    // Rows reordered by the cells of one column; nothing for a column outside.
    void SortColumn(int32_t column, bool ascending);
    void Shuffle();
    char* WriteText() const;
    bool ReadText(const char* text, bool legacy);

    // Visits every cell, row by row.
    template <class Visit>
    void ForEachMarkSlot(Visit visit)
    {
        const int64_t n = static_cast<int64_t>(m_width) * m_height;
        for (int64_t i = 0; m_cells && i < n; ++i) visit(m_cells[i]);
    }

private:
    RValue* m_cells = nullptr;
    int32_t m_width = 0;
    int32_t m_height = 0;
};
