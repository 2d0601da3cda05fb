#include "BuiltInImages_Icon.h"

#include <algorithm>
#include <cmath>

namespace {

// The mark is laid out on a 16 × 16 grid of units; a unit is one pixel of
// the smallest icon, so every edge falls on a pixel edge at every size.
constexpr double kUnits = 16;
// Thread bands: three warp columns and three weft rows, two units wide with
// two-unit gaps, running from kThreadStart to kThreadEnd.
constexpr double kBandStarts[] = {3, 7, 11};
constexpr double kBandWidth = 2;
constexpr double kThreadStart = 2, kThreadEnd = 14;
constexpr double kCornerRadius = 3.5;
// Samples per pixel along each axis.
constexpr int kSamples = 8;

struct Rgba {
    double r, g, b, a;
};

Rgba FromRgb(uint32_t rgb)
{
    return {double((rgb >> 16) & 0xFF), double((rgb >> 8) & 0xFF), double(rgb & 0xFF), 1};
}

Rgba Scaled(Rgba c, double f)
{
    return {c.r * f, c.g * f, c.b * f, c.a};
}

Rgba Between(Rgba a, Rgba b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

const Rgba kTileTop = FromRgb(0x4A3D8C), kTileBottom = FromRgb(0x261D52), kRim = FromRgb(0x140E2E);
const Rgba kWarp = FromRgb(0xF7ECD4), kWeft = FromRgb(0xF2A232);

// Distance outside the tile (negative inside).
double TileDistance(double x, double y)
{
    const double inner = kUnits / 2 - kCornerRadius;
    const double dx = std::max(std::fabs(x - kUnits / 2) - inner, 0.0);
    const double dy = std::max(std::fabs(y - kUnits / 2) - inner, 0.0);
    return std::hypot(dx, dy) - kCornerRadius;
}

// The band holding the coordinate, or -1.
int Band(double v)
{
    for (int i = 0; i < 3; ++i)
        if (v >= kBandStarts[i] && v < kBandStarts[i] + kBandWidth) return i;
    return -1;
}

// A thread is lit across its width like a round cord.
Rgba Cord(Rgba colour, double across)
{
    return Scaled(colour, 0.78 + 0.3 * std::sin(M_PI * across));
}

bool WarpOver(int column, int row)
{
    return (column + row) % 2 == 0;
}

// How far (in units) the point lies from the nearest band it passes under,
// along its own thread; large when there is none nearby.
double GapToOver(double along, double at, bool warp)
{
    double nearest = 10;
    const int self = Band(at);
    for (int other = 0; other < 3; ++other) {
        const bool otherOver = warp ? !WarpOver(self, other) : WarpOver(other, self);
        if (!otherOver) continue;
        const double start = kBandStarts[other], end = start + kBandWidth;
        nearest = std::min(nearest, along < start ? start - along : along >= end ? along - end : 0.0);
    }
    return nearest;
}

// The colour at a point of the grid; `pixel` is one pixel in units.
Rgba Shade(double x, double y, double pixel)
{
    const double edge = TileDistance(x, y);
    if (edge > 0) return {0, 0, 0, 0};
    Rgba colour = edge > -pixel ? kRim : Between(kTileTop, kTileBottom, y / kUnits);
    if (x < kThreadStart || x >= kThreadEnd || y < kThreadStart || y >= kThreadEnd) return colour;
    const int column = Band(x), row = Band(y);
    const bool onWarp = column >= 0, onWeft = row >= 0;
    if (onWarp && onWeft) {
        if (WarpOver(column, row)) return Cord(kWarp, (x - kBandStarts[column]) / kBandWidth);
        return Cord(kWeft, (y - kBandStarts[row]) / kBandWidth);
    }
    // A thread darkens where it dips under a crossing one.
    if (onWarp) {
        const double dip = std::clamp(GapToOver(y, x, true), 0.0, 1.0);
        return Scaled(Cord(kWarp, (x - kBandStarts[column]) / kBandWidth), 0.7 + 0.3 * dip);
    }
    if (onWeft) {
        const double dip = std::clamp(GapToOver(x, y, false), 0.0, 1.0);
        return Scaled(Cord(kWeft, (y - kBandStarts[row]) / kBandWidth), 0.7 + 0.3 * dip);
    }
    return colour;
}

Raster::IconImage Render(int32_t side)
{
    Raster::IconImage image{side, std::vector<uint32_t>(size_t(side) * side)};
    const double pixel = kUnits / side;
    for (int32_t py = 0; py < side; ++py)
        for (int32_t px = 0; px < side; ++px) {
            Rgba sum{0, 0, 0, 0};
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    const double x = (px + (sx + 0.5) / kSamples) * pixel, y = (py + (sy + 0.5) / kSamples) * pixel;
                    const Rgba c = Shade(x, y, pixel);
                    sum = {sum.r + c.r * c.a, sum.g + c.g * c.a, sum.b + c.b * c.a, sum.a + c.a};
                }
            if (sum.a <= 0) continue;
            auto channel = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 255.0))); };
            image.argb[size_t(py) * side + px] = channel(255 * sum.a / (kSamples * kSamples)) << 24 |
                                                 channel(sum.r / sum.a) << 16 | channel(sum.g / sum.a) << 8 |
                                                 channel(sum.b / sum.a);
        }
    return image;
}

} // namespace

std::vector<Raster::IconImage> RunnerIconImages()
{
    return {Render(16), Render(32), Render(64)};
}
