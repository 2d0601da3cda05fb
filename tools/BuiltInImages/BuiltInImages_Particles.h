// The particle shape images of the built-in image table (entries 1 to 14):
// 64 × 64 white shapes whose alpha gives the form (the sphere is shaded in
// grey), so a particle's colour tints them.
#pragma once

#include <cstdint>
#include <vector>

constexpr int32_t PARTICLE_SHAPE_IMAGE_COUNT = 14;
constexpr int32_t PARTICLE_SHAPE_IMAGE_SIDE = 64;

// Shape 0 (pixel) to 13 (snow) as 64 × 64 ARGB words, rows top first.
std::vector<uint32_t> ParticleShapeImage(int32_t shape);
