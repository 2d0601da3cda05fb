// The game's own particles: where they appear and the kinds the play field
// emits (bubbles, flecks of debris, smoke, sand grains). Random numbers are
// drawn in a fixed order, the place first (x before y), then the fields in
// the order of the particle lists.
#pragma once

#include "Game_Code.h"

namespace Game {

// The thirteen particle lists, in the order of every append and deletion.
inline constexpr std::initializer_list<int32_t> PARTICLE_LISTS = {
    slot::part_x,     slot::part_y,      slot::part_xvar,  slot::part_yvar, slot::part_type,
    slot::part_alpha, slot::part_alphavar, slot::part_bounce, slot::part_flip, slot::part_xscale,
    slot::part_yscale, slot::part_rot,   slot::part_rotvar,
};

struct Spot {
    double x, y;
};
// A place drawn at random in a box of the given size centred on (x, y):
// x in [x - width / 2, x + width / 2), then y likewise.
Spot Around(double x, double y, double width, double height);

// A bubble rising from its place and fading over 100 steps.
Particle Bubble(Spot spot);
// A spinning fleck thrown about, fading over 125 steps.
Particle Debris(Spot spot, double scale);
// Smoke rising, fading in and then out again.
Particle Smoke(Spot spot);
// A sand grain drifting from exactly (x, y), fading over 50 to 100 steps.
Particle Grain(double x, double y);

} // namespace Game
