#include "BuiltInImages_Particles.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace {

constexpr int32_t kSide = 64;
constexpr double kCentre = kSide / 2.0;
constexpr double kPi = 3.14159265358979323846;
// Samples per pixel along each axis: shape edges are smoothed by coverage.
constexpr int32_t kSamples = 4;

double Clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

double Smooth(double edge0, double edge1, double v)
{
    const double t = Clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

// Lattice value noise in [0, 1) with smooth interpolation, and its sum over octaves.
double Lattice(int32_t x, int32_t y, uint32_t seed)
{
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return double((h ^ (h >> 16)) & 0xFFFF) / 65536.0;
}

double ValueNoise(double x, double y, uint32_t seed)
{
    const int32_t ix = int32_t(std::floor(x)), iy = int32_t(std::floor(y));
    const double fx = Smooth(0, 1, x - ix), fy = Smooth(0, 1, y - iy);
    const double top = Lattice(ix, iy, seed) * (1 - fx) + Lattice(ix + 1, iy, seed) * fx;
    const double bottom = Lattice(ix, iy + 1, seed) * (1 - fx) + Lattice(ix + 1, iy + 1, seed) * fx;
    return top * (1 - fy) + bottom * fy;
}

double Fractal(double x, double y, uint32_t seed)
{
    double sum = 0, weight = 0.5, scale = 1;
    for (int octave = 0; octave < 4; ++octave, weight /= 2, scale *= 2)
        sum += weight * ValueNoise(x * scale, y * scale, seed + uint32_t(octave));
    return sum / 0.9375;
}

// Distance from the point to the segment (ax, ay)–(bx, by).
double SegmentDistance(double x, double y, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    const double t = Clamp01(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy));
    return std::hypot(x - ax - t * dx, y - ay - t * dy);
}

// A shade: grey level and opacity, both 0..1.
struct Shade {
    double grey, alpha;
};

Shade White(double alpha)
{
    return {1, Clamp01(alpha)};
}

// Each shape as a function of the offset from the image centre (y down).
Shade Pixel(double x, double y)
{
    return White(std::fabs(x) < 2 && std::fabs(y) < 2 ? 1 : 0);
}

Shade Disk(double x, double y)
{
    return White(std::hypot(x, y) <= 30 ? 1 : 0);
}

Shade Square(double x, double y)
{
    return White(std::fabs(x) <= 28 && std::fabs(y) <= 28 ? 1 : 0);
}

// A streak along the x axis, fading toward both ends.
Shade Line(double x, double y)
{
    if (std::fabs(y) > 2.5 || std::fabs(x) > 31) return White(0);
    return White(Smooth(31, 18, std::fabs(x)));
}

// Five points, one straight up: the polygon of alternating outer and inner
// corners, tested by counting the edges a ray to the right crosses.
Shade Star(double x, double y)
{
    constexpr int corners = 10;
    double cx[corners], cy[corners];
    for (int i = 0; i < corners; ++i) {
        const double a = i * kPi / 5 - kPi / 2, r = i % 2 == 0 ? 31 : 12.5;
        cx[i] = r * std::cos(a);
        cy[i] = r * std::sin(a) + 2; // the star's weight sits a little low
    }
    bool inside = false;
    for (int i = 0, j = corners - 1; i < corners; j = i++)
        if ((cy[i] > y) != (cy[j] > y) && x < (cx[j] - cx[i]) * (y - cy[i]) / (cy[j] - cy[i]) + cx[i]) inside = !inside;
    return White(inside ? 1 : 0);
}

Shade Circle(double x, double y)
{
    return White(std::fabs(std::hypot(x, y) - 28) <= 2 ? 1 : 0);
}

// A soft glowing band.
Shade Ring(double x, double y)
{
    const double d = (std::hypot(x, y) - 24) / 4.5;
    return White(std::exp(-d * d));
}

// A ball lit from the upper left with a highlight.
Shade Sphere(double x, double y)
{
    constexpr double radius = 30;
    const double r = std::hypot(x, y);
    if (r > radius) return {0, 0};
    const double nx = x / radius, ny = y / radius, nz = std::sqrt(std::max(0.0, 1 - nx * nx - ny * ny));
    constexpr double lx = -0.45, ly = -0.55, lz = 0.70;
    const double diffuse = std::max(0.0, nx * lx + ny * ly + nz * lz);
    const double highlight = std::pow(std::max(0.0, 2 * diffuse * nz - lz), 24);
    return {Clamp01(0.28 + 0.72 * diffuse + 0.6 * highlight), 1};
}

// A bright core with a halo and a cross of long thin rays.
Shade Flare(double x, double y)
{
    const double r = std::hypot(x, y);
    const double core = std::exp(-r * r / (2 * 5.0 * 5.0));
    const double fade = Smooth(31, 4, r);
    const double halo = 0.35 * std::exp(-r / 9.0) * fade;
    const double rays = (std::exp(-std::fabs(y) / 0.9) + std::exp(-std::fabs(x) / 0.9)) * fade;
    return White(core + halo + 0.9 * rays);
}

// A small hot core throwing eight tapering rays of two lengths.
Shade Spark(double x, double y)
{
    const double r = std::hypot(x, y);
    double alpha = std::exp(-r * r / (2 * 2.5 * 2.5));
    for (int i = 0; i < 8; ++i) {
        const double a = i * kPi / 4, length = i % 2 == 0 ? 30 : 18;
        const double along = x * std::cos(a) + y * std::sin(a), across = -x * std::sin(a) + y * std::cos(a);
        if (along < 0 || along > length) continue;
        const double width = 1.6 * (1 - along / length) + 0.3;
        alpha += Smooth(width, 0, std::fabs(across)) * (1 - along / length);
    }
    return White(alpha);
}

// A ragged fireball: a noisy outline and a mottled inside.
Shade Explosion(double x, double y)
{
    const double r = std::hypot(x, y), angle = std::atan2(y, x);
    const double edge = 22 + 8 * Fractal(std::cos(angle) * 1.6 + 3, std::sin(angle) * 1.6 + 3, 11);
    const double inside = Smooth(edge, edge - 6, r);
    const double mottle = 0.55 + 0.45 * Fractal(x / 9 + 20, y / 9 + 20, 23);
    return {Clamp01(0.75 + 0.25 * mottle), inside * mottle};
}

// Overlapping soft puffs with a flatter bottom.
Shade Cloud(double x, double y)
{
    struct Puff {
        double x, y, r;
    };
    static const Puff kPuffs[] = {{-14, 4, 13}, {0, -4, 17}, {15, 2, 13}, {-4, 8, 14}, {9, 9, 12}, {-23, 10, 8},
                                  {23, 10, 8}};
    double alpha = 0;
    for (const Puff& p : kPuffs) alpha = std::max(alpha, Smooth(p.r, p.r - 6, std::hypot(x - p.x, y - p.y)));
    alpha *= Smooth(21, 15, y);
    return {Clamp01(0.82 + 0.18 * Smooth(10, -14, y)), alpha * (0.8 + 0.2 * Fractal(x / 10, y / 10, 31))};
}

// A thin wispy puff.
Shade Smoke(double x, double y)
{
    const double r = std::hypot(x, y);
    const double body = Smooth(31, 6, r);
    const double wisps = Fractal(x / 11 + 5, y / 11 + 9, 47);
    return White(body * (0.3 + 0.55 * Smooth(0.25, 0.8, wisps)));
}

// Six arms with two pairs of side branches each, around a small hexagon.
Shade Snow(double x, double y)
{
    double distance = 1e9;
    for (int arm = 0; arm < 6; ++arm) {
        const double a = arm * kPi / 3 - kPi / 2, cx = std::cos(a), cy = std::sin(a);
        distance = std::min(distance, SegmentDistance(x, y, 0, 0, 28 * cx, 28 * cy));
        for (const double at : {11.0, 19.0}) {
            const double length = at < 15 ? 8 : 6;
            for (const double turn : {kPi / 3, -kPi / 3}) {
                const double bx = std::cos(a + turn), by = std::sin(a + turn);
                distance = std::min(distance, SegmentDistance(x, y, at * cx, at * cy, at * cx + length * bx,
                                                              at * cy + length * by));
            }
        }
    }
    const double hexagon = std::hypot(x, y) <= 5 ? 1 : 0;
    return White(std::max(hexagon, distance <= 1.6 ? 1.0 : 0.0));
}

using ShapeFunction = Shade (*)(double x, double y);
constexpr std::array<ShapeFunction, PARTICLE_SHAPE_IMAGE_COUNT> kShapes = {
    Pixel, Disk, Square, Line, Star, Circle, Ring, Sphere, Flare, Spark, Explosion, Cloud, Smoke, Snow};

} // namespace

std::vector<uint32_t> ParticleShapeImage(int32_t shape)
{
    std::vector<uint32_t> argb(size_t(kSide) * kSide, 0x00FFFFFFu);
    if (shape < 0 || shape >= PARTICLE_SHAPE_IMAGE_COUNT) return argb;
    const ShapeFunction f = kShapes[size_t(shape)];
    for (int32_t row = 0; row < kSide; ++row) {
        for (int32_t column = 0; column < kSide; ++column) {
            double alpha = 0, grey = 0;
            for (int32_t sy = 0; sy < kSamples; ++sy) {
                for (int32_t sx = 0; sx < kSamples; ++sx) {
                    const double x = column + (sx + 0.5) / kSamples - kCentre;
                    const double y = row + (sy + 0.5) / kSamples - kCentre;
                    const Shade s = f(x, y);
                    alpha += s.alpha;
                    grey += s.grey * s.alpha;
                }
            }
            const double coverage = alpha / (kSamples * kSamples);
            const double level = alpha > 0 ? grey / alpha : 1;
            const uint32_t a = uint32_t(std::lround(coverage * 255)), g = uint32_t(std::lround(level * 255));
            argb[size_t(row) * kSide + column] = a << 24 | g << 16 | g << 8 | g;
        }
    }
    return argb;
}
