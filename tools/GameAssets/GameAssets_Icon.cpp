#include "GameAssets/GameAssets_Art.h"

#include <algorithm>
#include <cmath>

namespace GameAssets {

namespace {

using namespace palette;

// Every size is drawn on a canvas this many pixels a side and averaged down,
// so that the ship's curves come out smooth at 16 and 32 pixels.
constexpr int32_t kCanvas = 256;

// Each pixel of the smaller image is the average of the block it covers,
// weighted by alpha.
Image Reduced(const Image& big, int32_t side)
{
    const int32_t block = big.Width() / side;
    Image small(side, side);
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) {
            double a = 0, r = 0, g = 0, b = 0;
            for (int32_t j = 0; j < block; ++j)
                for (int32_t i = 0; i < block; ++i) {
                    const Colour c = big.At(x * block + i, y * block + j);
                    const double w = c >> 24;
                    a += w, r += w * ((c >> 16) & 0xFF), g += w * ((c >> 8) & 0xFF), b += w * (c & 0xFF);
                }
            if (a <= 0) continue;
            const auto v = [](double u) { return uint32_t(std::lround(std::clamp(u, 0.0, 255.0))); };
            small.Set(x, y, v(a / (block * block)) << 24 | v(r / a) << 16 | v(g / a) << 8 | v(b / a));
        }
    return small;
}

// The shaft seen from above the ship: dark rock in a rounded square, glowing
// with lava towards the bottom.
Image Backdrop()
{
    Image back(kCanvas, kCanvas);
    const double radius = kCanvas * 0.2, inner = kCanvas / 2.0 - radius;
    for (int32_t y = 0; y < kCanvas; ++y)
        for (int32_t x = 0; x < kCanvas; ++x) {
            const double dx = std::max(std::fabs(x + 0.5 - kCanvas / 2.0) - inner, 0.0);
            const double dy = std::max(std::fabs(y + 0.5 - kCanvas / 2.0) - inner, 0.0);
            if (std::hypot(dx, dy) > radius) continue;
            const double depth = double(y) / kCanvas;
            const double glow = std::pow(std::clamp((depth - 0.35) / 0.65, 0.0, 1.0), 1.6);
            // Rock lit from above, so that the tile stands out on dark panels too.
            const Colour rock = Mix(Rgb(0x4A3C58), Rgb(0x2A2230), std::min(depth * 2, 1.0));
            Colour c = Mix(rock, lavaDark, glow);
            c = Mix(c, lavaRed, glow * glow);
            back.Set(x, y, Mix(c, lavaOrange, std::pow(glow, 4)));
        }
    return back;
}

Image Icon(int32_t side)
{
    // The ship spans x 8..56 and y 7..62 of its sprite. It is centred with a
    // margin; at 16 pixels it fills the icon and goes without its outline,
    // which would take a quarter of its width there.
    const bool tiny = side < 32;
    const double scale = kCanvas * (tiny ? 0.92 : 0.8) / 55;
    Image ship(kCanvas, kCanvas);
    DrawShip(ship, 0, Placement{scale, kCanvas / 2.0 - 32 * scale, kCanvas / 2.0 - 34.5 * scale});
    Image reduced = Reduced(ship, side);
    if (!tiny) reduced.Outline(ink);
    Image icon = Reduced(Backdrop(), side);
    icon.Draw(reduced, 0, 0);
    return icon;
}

} // namespace

std::vector<Raster::IconImage> DrawIconImages()
{
    std::vector<Raster::IconImage> images;
    for (int32_t side : {16, 32, 64}) {
        const Image icon = Icon(side);
        images.push_back({side, icon.Pixels()});
    }
    return images;
}

} // namespace GameAssets
