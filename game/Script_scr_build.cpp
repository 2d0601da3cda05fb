#include "Function/Function_Data_Structures.h"
#include "Function/Function_Math.h"
#include "Game_Code.h"
#include "Game_Routines.h"
#include "Support/Support_DsGrid.h"
#include "Support/Support_DsPool.h"

namespace Game {

namespace {

// What a rule asks of one neighbour: solid, empty, or nothing.
enum Need : char { S, E, ANY };

// Neighbours in the order of the rules: L, R, U, D, UL, UR, DL, DR.
constexpr int NEIGHBOURS = 8;
constexpr int NEIGHBOUR_DC[NEIGHBOURS] = {-1, 1, 0, 0, -1, 1, -1, 1};
constexpr int NEIGHBOUR_DR[NEIGHBOURS] = {0, 0, -1, 1, -1, -1, 1, 1};

// The removal rules: no more than one solid side (L, R, U, D).
constexpr Need REMOVAL_RULES[][4] = {
    {E, E, E, E}, {S, E, E, E}, {E, S, E, E}, {E, E, S, E}, {E, E, E, S},
};

// A shape rule: the neighbourhood, and the rotation and frame it gives.
// Frames 0 to 2 are the flat-edge variants, 3 the interior, 4 the inner
// corner, 5 the outer corner; at rotation 0 the open side is on the right.
struct ShapeRule {
    Need need[NEIGHBOURS];
    double rotation;
    double frame; // RANDOM_EDGE: one of the three flat edges, drawn anew
};
constexpr double RANDOM_EDGE = -1;

// Tried in order; no two can match the same cell.
constexpr ShapeRule SHAPE_RULES[] = {
    {{S, S, S, S, S, S, S, S}, 0, 3},
    {{S, E, S, S, ANY, ANY, ANY, ANY}, 0, RANDOM_EDGE},
    {{S, S, S, S, S, S, S, E}, 0, 4},
    {{S, E, S, E, S, ANY, ANY, E}, 0, 5},
    {{S, S, E, S, ANY, ANY, ANY, ANY}, 90, RANDOM_EDGE},
    {{S, S, S, S, S, E, S, S}, 90, 4},
    {{S, E, E, S, ANY, E, S, ANY}, 90, 5},
    {{E, S, S, S, ANY, ANY, ANY, ANY}, 180, RANDOM_EDGE},
    {{S, S, S, S, E, S, S, S}, 180, 4},
    {{E, S, E, S, E, ANY, ANY, S}, 180, 5},
    {{S, S, S, E, ANY, ANY, ANY, ANY}, 270, RANDOM_EDGE},
    {{S, S, S, S, S, S, E, S}, 270, 4},
    {{E, S, S, E, ANY, S, E, ANY}, 270, 5},
};

// The columns that are ever changed: 1 to 43.
constexpr double FIRST_COLUMN = 0, LAST_COLUMN = 44;

RValue edgeFrames[] = {Real(0), Real(1), Real(2)};

bool Matches(const Need* need, const bool* solid, int count)
{
    for (int i = 0; i < count; ++i) {
        if (need[i] != ANY && (need[i] == S) != solid[i]) return false;
    }
    return true;
}

// Whether a cell of the type grid is solid. A cell outside the grid reads as
// empty without the accessor's out-of-range report: the whole-grid pass of
// game set-up reads the rows above and below the grid hundreds of times, and
// the accessor's own answer there (cell (0, 0), in the cleared start area)
// is empty too.
bool Solid(int32_t grid, double column, double row)
{
    const int32_t x = RealToInt32(column), y = RealToInt32(row);
    const CDS_Grid* cells = g_DsGridPool.Get(grid);
    if (cells != nullptr && !cells->Contains(x, y)) return false;
    return Greater(ValueToReal(*DsGrid_Get(grid, x, y)), 0);
}

void Store(int32_t grid, double column, double row, double value)
{
    Temp v(value);
    DsGrid_Set(grid, RealToInt32(column), RealToInt32(row), v);
}

} // namespace

// scr_build(x1, y1, x2, y2, flag): walks the cells of the inclusive rectangle,
// column by column, on the grids as they change: a cell with at most one solid
// side is emptied, any other solid cell takes the frame and rotation of the
// first shape rule its neighbourhood matches. The flag changes nothing.
RValue* lwl_Script_scr_build(CInstance* self, CInstance*, RValue* result, int, RValue** args)
{
    TraceFrame frame("lwl_Script_scr_build");
    frame.Line(1);
    const double x1 = ValueToReal(*args[0]), y1 = ValueToReal(*args[1]);
    const double x2 = ValueToReal(*args[2]), y2 = ValueToReal(*args[3]);
    const int32_t types = RealToInt32(SelfReal(self, slot::type_grid));
    const int32_t images = RealToInt32(SelfReal(self, slot::image_grid));
    const int32_t rotations = RealToInt32(SelfReal(self, slot::rot_grid));
    for (double c = x1; LessEqual(c, x2); c += 1) {
        for (double r = y1; LessEqual(r, y2); r += 1) {
            frame.Line(2);
            if (!(Greater(c, FIRST_COLUMN) && Less(c, LAST_COLUMN))) continue;
            frame.Line(3);
            if (!Solid(types, c, r)) continue;
            bool solid[NEIGHBOURS];
            for (int n = 0; n < NEIGHBOURS; ++n) solid[n] = Solid(types, c + NEIGHBOUR_DC[n], r + NEIGHBOUR_DR[n]);
            frame.Line(4);
            for (const Need* rule : REMOVAL_RULES) {
                if (Matches(rule, solid, 4)) Store(types, c, r, 0);
            }
            frame.Line(5);
            for (const ShapeRule& rule : SHAPE_RULES) {
                if (!Matches(rule.need, solid, NEIGHBOURS)) continue;
                Store(rotations, c, r, rule.rotation);
                if (rule.frame == RANDOM_EDGE) {
                    RValue* choices[] = {&edgeFrames[0], &edgeFrames[1], &edgeFrames[2]};
                    Temp edge;
                    Math_Choose(&edge, 3, choices);
                    DsGrid_Set(images, RealToInt32(c), RealToInt32(r), edge);
                } else {
                    Store(images, c, r, rule.frame);
                }
            }
        }
    }
    return result;
}

} // namespace Game
