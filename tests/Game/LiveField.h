// A live play field in the shaft, for tests that run obj_main's stages and
// events directly on it: the game is played to one step after the dive, the
// test's body runs there on the obj_main instance, and the game ends. Small
// helpers read and write its grids and lists.
#pragma once

#include "PlayFieldRun.h"

#include "Function/Function_Data_Structures.h"
#include "Support/Support_DsGrid.h"
#include "Support/Support_DsList.h"
#include "Support/Support_DsPool.h"

#include <functional>
#include <initializer_list>
#include <string>

namespace LiveField {

using namespace Game;
using PlayFieldRun::Slot;

// Runs `body` on the field one step after the dive; false when the game did
// not get there.
inline bool Run(const PlayFieldRun::Settings& settings, const std::function<void(CInstance* self)>& body,
                std::string* log = nullptr)
{
    const int dive = PlayFieldRun::DiveAfterRelease(1);
    bool ran = false;
    PlayFieldRun::Play(PlayFieldRun::Input(dive + 1), settings,
                       [&](CInstance* self, int, int step) {
                           if (step != dive + 1) return;
                           body(self);
                           ran = true;
                           GameRun::End();
                       },
                       log);
    return ran;
}

inline CDS_Grid* Grid(CInstance* self, int32_t gridSlot) { return g_DsGridPool.Get(int32_t(Slot(self, gridSlot))); }
inline CDS_List* List(CInstance* self, int32_t listSlot) { return g_DsListPool.Get(int32_t(Slot(self, listSlot))); }

inline double CellAt(CInstance* self, int32_t gridSlot, int c, int r)
{
    return ValueToReal(Grid(self, gridSlot)->CellAt(c, r));
}

// Every cell of the rectangle [c1, c2] x [r1, r2] of a grid set to `value`.
inline void Fill(CInstance* self, int32_t gridSlot, int c1, int r1, int c2, int r2, double value)
{
    for (int c = c1; c <= c2; ++c)
        for (int r = r1; r <= r2; ++r) ValueSetReal(Grid(self, gridSlot)->CellAt(c, r), value);
}

// Cells of one type with their hit points.
inline void Terrain(CInstance* self, int c1, int r1, int c2, int r2, double type, double hitPoints)
{
    Fill(self, slot::type_grid, c1, r1, c2, r2, type);
    Fill(self, slot::hp_grid, c1, r1, c2, r2, hitPoints);
}

// The whole world emptied.
inline void EmptyWorld(CInstance* self) { Terrain(self, 0, 0, GRID_WIDTH - 1, GRID_HEIGHT - 1, 0, 0); }

inline int Size(CInstance* self, int32_t listSlot) { return List(self, listSlot)->Size(); }
inline double Item(CInstance* self, int32_t listSlot, int i) { return ValueToReal(*List(self, listSlot)->GetItem(i)); }

inline void Clear(CInstance* self, std::initializer_list<int32_t> listSlots)
{
    for (int32_t list : listSlots) List(self, list)->Clear();
}

// One item appended to a group of parallel lists, a value for each list.
inline void Add(CInstance* self, std::initializer_list<int32_t> listSlots, std::initializer_list<double> values)
{
    const double* value = values.begin();
    for (int32_t list : listSlots) {
        RValue v;
        ValueMakeReal(v, *value++);
        List(self, list)->Add(v);
    }
}

const std::initializer_list<int32_t> MISSILES = {slot::missile_id, slot::missile_x, slot::missile_y,
                                                 slot::missile_angle, slot::missile_image};
const std::initializer_list<int32_t> BOULDERS = {slot::bigrock_x, slot::bigrock_y, slot::bigrock_fall,
                                                 slot::bigrock_speed};
const std::initializer_list<int32_t> EXPLOSIVE_ROCKS = {slot::exprock_x, slot::exprock_y, slot::exprock_hp,
                                                        slot::exprock_fall, slot::exprock_speed};
const std::initializer_list<int32_t> SAND_QUEUE = {slot::chain_x, slot::chain_y};
const std::initializer_list<int32_t> PARTICLES = {
    slot::part_x,     slot::part_y,      slot::part_xvar,  slot::part_yvar, slot::part_type,
    slot::part_alpha, slot::part_alphavar, slot::part_bounce, slot::part_flip, slot::part_xscale,
    slot::part_yscale, slot::part_rot,   slot::part_rotvar};

// A field with no terrain, no rocks, missiles, sand or particles, the ship
// at rest and unhurt at (x, y), no extra damage and no particle limit.
inline void Clean(CInstance* self, double shipX = 352, double shipY = 3000)
{
    EmptyWorld(self);
    for (auto group : {MISSILES, BOULDERS, EXPLOSIVE_ROCKS, SAND_QUEUE, PARTICLES}) Clear(self, group);
    SetSelf(self, slot::cha_x, shipX);
    SetSelf(self, slot::cha_y, shipY);
    SetSelf(self, slot::cha_hspeed, 0);
    SetSelf(self, slot::cha_vspeed, 0);
    SetSelf(self, slot::damage, 0);
    SetSelf(self, slot::extra_damage, 0);
    SetSelf(self, slot::shake_y, 0);
    SetSetting(slot::p_l, 999999);
}

} // namespace LiveField
