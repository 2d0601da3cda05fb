#include "GameAssets/GameAssets_Art.h"

#include "Game_Resources.h"

#include <cmath>
#include <algorithm>
#include <functional>

namespace GameAssets {

namespace {

constexpr int32_t CELL = 16;

struct Material {
    Colour shades[4]; // dark to light
    Colour rim;       // the crust where the material meets open space
    uint32_t seed;
    double grain; // noise cell size: smaller is grittier
};

const Material kDirt{{Rgb(0x3B2414), Rgb(0x5A3A22), Rgb(0x7A4E2C), Rgb(0x94633A)}, Rgb(0xB58250), 11, 4.0};
const Material kSand{{Rgb(0xA8844A), Rgb(0xC29A56), Rgb(0xD6B06A), Rgb(0xE6C784)}, Rgb(0xF6E2AA), 23, 2.0};
const Material kRock{{Rgb(0x3E3E48), Rgb(0x55555F), Rgb(0x6C6C78), Rgb(0x858592)}, Rgb(0xA8A8B6), 37, 8.0};
const Material kObsidian{{Rgb(0x120C1C), Rgb(0x1E1530), Rgb(0x2C2046), Rgb(0x3E2E64)}, Rgb(0x8A6AD8), 41, 8.0};

using Mask = std::function<bool(int32_t x, int32_t y)>;

// A 16 × 16 cell of the material where the mask holds; kept pixels next to
// open space form the rim. `variant` changes the texture's noise.
Image Cell(const Material& m, const Mask& keep, uint32_t variant)
{
    Image cell(CELL, CELL);
    auto open = [&](int32_t x, int32_t y) { return x >= 0 && y >= 0 && x < CELL && y < CELL && !keep(x, y); };
    for (int32_t y = 0; y < CELL; ++y)
        for (int32_t x = 0; x < CELL; ++x) {
            if (!keep(x, y)) continue;
            // The texture tiles across cells: noise by position with a
            // period of one cell.
            const double n = 0.65 * SmoothNoise(x, y, m.grain, m.seed, int32_t(CELL / m.grain)) +
                             0.35 * Noise(x, y, m.seed + variant);
            Colour c = m.shades[std::min(3, int(n * 4))];
            if (open(x + 1, y) || open(x - 1, y) || open(x, y + 1) || open(x, y - 1)) c = m.rim;
            else if (open(x + 2, y) || open(x, y + 2) || open(x - 2, y) || open(x, y - 2)) c = Mix(c, m.rim, 0.45);
            cell.Set(x, y, c);
        }
    return cell;
}

// Frames 0 to 2: open to the right, a ragged edge drawn three ways.
Mask EdgeMask(uint32_t seed)
{
    return [seed](int32_t x, int32_t y) { return x < 12 + int32_t(Noise(0, y / 3, seed) * 4); };
}

// Frame 4: solid with only the lower-right diagonal open.
bool InnerCorner(int32_t x, int32_t y) { return (x - 16) * (x - 16) + (y - 16) * (y - 16) > 30; }

// Frame 5: open to the right and below, with a rounded corner.
bool OuterCorner(int32_t x, int32_t y)
{
    if (x > 13 || y > 13) return false;
    return x <= 4 || y <= 4 || (x - 4) * (x - 4) + (y - 4) * (y - 4) <= 90;
}

// The six shape frames (0-2 edges, 3 interior, 4 inner corner, 5 outer
// corner), with `extra` more interior variants.
std::vector<Image> CellFrames(const Material& m, int extra = 0)
{
    std::vector<Image> frames;
    for (uint32_t i = 0; i < 3; ++i) frames.push_back(Cell(m, EdgeMask(m.seed * 7 + i), i));
    frames.push_back(Cell(m, [](int32_t, int32_t) { return true; }, 3));
    frames.push_back(Cell(m, InnerCorner, 4));
    frames.push_back(Cell(m, OuterCorner, 5));
    for (int i = 0; i < extra; ++i) {
        Image pebbled = Cell(m, [](int32_t, int32_t) { return true; }, 6 + i);
        pebbled.FillEllipse(6, 9, 3, 2.5, m.shades[3]);
        pebbled.FillEllipse(5.5, 8.5, 1.5, 1, m.rim);
        frames.push_back(pebbled);
    }
    return frames;
}

// A boulder filling a 64 × 48 frame, lit from the upper left.
Image Boulder(const Colour (&shades)[4], uint32_t seed)
{
    Image rock(64, 48);
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            const double dx = (x + 0.5 - 32) / 29, dy = (y + 0.5 - 25) / 21;
            const double bump = 0.12 * (SmoothNoise(x, y, 9, seed) - 0.5);
            if (dx * dx + dy * dy > 1 + bump) continue;
            const double light = 0.55 - 0.35 * dx - 0.45 * dy + 0.25 * (SmoothNoise(x, y, 5, seed + 1) - 0.5);
            rock.Set(x, y, shades[std::clamp(int(light * 4), 0, 3)]);
        }
    rock.Outline(palette::ink);
    return rock;
}

Image BigRock()
{
    const Colour shades[4] = {Rgb(0x3A3A44), Rgb(0x5A5A66), Rgb(0x7C7C8A), Rgb(0xA0A0AE)};
    Image rock = Boulder(shades, 5);
    rock.Line(22, 14, 30, 24, shades[0]);
    rock.Line(30, 24, 27, 33, shades[0]);
    rock.Line(41, 30, 48, 35, shades[0]);
    return rock;
}

// An explosive rock: dark, with glowing seams and a hot core.
Image ExplosiveRock()
{
    const Colour shades[4] = {Rgb(0x2A1410), Rgb(0x44201A), Rgb(0x603026), Rgb(0x7E4234)};
    Image rock = Boulder(shades, 6);
    const std::pair<double, double> seams[][2] = {
        {{12, 20}, {26, 24}}, {{26, 24}, {32, 14}}, {{26, 24}, {36, 34}}, {{36, 34}, {52, 30}}, {{36, 34}, {30, 42}}};
    for (const auto& s : seams) {
        rock.Line(s[0].first, s[0].second + 1, s[1].first, s[1].second + 1, palette::lavaRed);
        rock.Line(s[0].first, s[0].second, s[1].first, s[1].second, palette::lavaOrange);
    }
    rock.FillCircle(31, 27, 4.5, WithAlpha(palette::lavaOrange, 220));
    rock.FillCircle(31, 27, 2.2, palette::lavaYellow);
    return rock;
}

Image Bubble()
{
    Image b(8, 8);
    b.FillCircle(4, 4, 3.6, palette::lavaOrange);
    b.FillCircle(4.4, 4.6, 2.4, palette::lavaYellow);
    b.Set(2, 2, palette::white);
    return b;
}

Image Fleck()
{
    Image f(8, 8);
    f.FillPolygon({{1.5, 3}, {4, 1}, {7, 2.5}, {6, 6.5}, {2.5, 6.5}}, Rgb(0x6E5038));
    f.FillPolygon({{2.5, 3}, {4, 2}, {5.5, 3}, {4, 4.5}}, Rgb(0x9C7A58));
    f.Outline(WithAlpha(palette::ink, 200));
    return f;
}

Image Grain()
{
    Image g(16, 16);
    const double grains[][3] = {{7, 7, 2.2}, {10, 9, 1.6}, {5.5, 10, 1.4}, {9, 5, 1.2}};
    for (const auto& p : grains) {
        g.FillCircle(p[0], p[1], p[2], kSand.shades[1]);
        g.FillCircle(p[0] - 0.4, p[1] - 0.4, p[2] * 0.5, kSand.rim);
    }
    return g;
}

} // namespace

std::vector<SpriteArt> DrawTerrainSprites()
{
    using namespace Game::sprite;
    return {
        {spr_sand, "spr_sand", 8, 8, CellFrames(kSand)},
        {spr_obsidian, "spr_obsidian", 8, 8, CellFrames(kObsidian)},
        {spr_dirt, "spr_dirt", 8, 8, CellFrames(kDirt, 1)},
        {spr_rock, "spr_rock", 8, 8, CellFrames(kRock)},
        {spr_bigrock, "spr_bigrock", 32, 24, {BigRock()}},
        {spr_exp_rock, "spr_exp_rock", 32, 24, {ExplosiveRock()}},
        {spr_bubble, "spr_bubble", 4, 4, {Bubble()}},
        {spr_fleck, "spr_fleck", 4, 4, {Fleck()}},
        {spr_grain, "spr_grain", 8, 8, {Grain()}},
    };
}

} // namespace GameAssets
