#include "GameAssets/GameAssets_Art.h"

#include "Game_Resources.h"

#include <cmath>

namespace GameAssets {

using namespace palette;

void DrawShip(Image& canvas, int frame, const Placement& at)
{
    auto place = [&](double x, double y) { return std::pair{at.x + x * at.scale, at.y + y * at.scale}; };
    auto ellipse = [&](double cx, double cy, double rx, double ry, Colour c) {
        const auto [x, y] = place(cx, cy);
        canvas.FillEllipse(x, y, rx * at.scale, ry * at.scale, c);
    };
    auto polygon = [&](std::vector<std::pair<double, double>> points, Colour c) {
        for (auto& p : points) p = place(p.first, p.second);
        canvas.FillPolygon(points, c);
    };
    // Covers the same pixels as Image::FillRect at scale 1.
    auto rect = [&](double x, double y, double w, double h, Colour c) {
        polygon({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}, c);
    };
    // Thruster pods.
    for (double side : {-1.0, 1.0}) {
        ellipse(32 + side * 19, 24, 5, 9, steelDark);
        ellipse(32 + side * 19, 22, 3, 6, steel);
        rect(32 + side * 19 - 3, 32, 6, 3, lavaOrange);
    }
    // Hull with shading.
    ellipse(32, 24, 15, 17, hullDark);
    ellipse(30, 22, 13, 15, hull);
    ellipse(27, 17, 5, 6, Mix(hull, white, 0.45));
    // Cockpit.
    ellipse(32, 16, 7, 5, ink);
    ellipse(32, 16, 6, 4, glass);
    rect(29, 14, 3, 1, white);
    // Drill cone from the hull's belly down to the nose.
    const double top = 36, nose = 62;
    polygon({{20, top}, {44, top}, {32, nose}}, steel);
    for (int stripe = 0; stripe < 5; ++stripe) {
        const double y0 = top + 2 + stripe * 5 + frame * 2.5;
        if (y0 > nose - 3) continue;
        const double half0 = 12 * (nose - y0) / (nose - top), half1 = 12 * (nose - y0 - 2.5) / (nose - top);
        polygon({{32 - half0, y0}, {32 + half0, y0 + 2.5}, {32 + half1, y0 + 4}, {32 - half1, y0 + 1.5}}, steelDark);
    }
    polygon({{20, top}, {26, top}, {32, nose}}, WithAlpha(steelLight, 150));
    rect(18, 34, 28, 3, steelDark);
}

namespace {

// The drilling ship's sprite frame, outlined.
Image Ship(int frame)
{
    Image ship(64, 64);
    DrawShip(ship, frame);
    ship.Outline(ink);
    return ship;
}

// The helicopter that brings the ship in: body, tail and skids above, the
// winch cable and claw in the bottom 24 pixels. The rotor turns over the
// three frames.
Image Helicopter(int frame)
{
    Image heli(64, 64);
    // Tail boom and rotor.
    heli.FillPolygon({{34, 22}, {62, 18}, {62, 22}, {34, 28}}, oliveDark);
    heli.FillRect(58, 12, 3, 12, olive);
    // Body.
    heli.FillEllipse(28, 26, 16, 11, oliveDark);
    heli.FillEllipse(27, 25, 14, 9, olive);
    heli.FillEllipse(18, 24, 6, 5, glass);
    heli.FillEllipse(17, 23, 2, 2, white);
    // Skids.
    heli.FillRect(14, 38, 28, 2, steelDark);
    heli.FillRect(18, 35, 2, 4, steelDark);
    heli.FillRect(36, 35, 2, 4, steelDark);
    // Winch cable and claw, centred on the origin's column.
    heli.FillRect(27, 36, 2, 20, steel);
    heli.FillRect(22, 55, 12, 3, steelDark);
    heli.FillRect(22, 55, 2, 8, steelDark);
    heli.FillRect(32, 55, 2, 8, steelDark);
    // Rotor mast and blades: long, half and short for the three phases.
    heli.FillRect(27, 11, 3, 6, steelDark);
    const double reach[] = {30, 18, 7};
    heli.FillRect(int32_t(28 - reach[frame]), 9, int32_t(2 * reach[frame]), 2, ink);
    heli.FillRect(int32_t(28 - reach[(frame + 1) % 3] / 2), 8, int32_t(reach[(frame + 1) % 3]), 1,
                  WithAlpha(steelLight, 160));
    heli.Outline(WithAlpha(ink, 220));
    return heli;
}

// A missile flying right; the exhaust flickers over three frames.
Image Missile(int frame)
{
    Image m(16, 16);
    const double flame = 3 + frame;
    m.FillPolygon({{4, 6.5}, {4 - flame, 8}, {4, 9.5}}, lavaOrange);
    m.FillPolygon({{4, 7.3}, {4 - flame * 0.6, 8}, {4, 8.7}}, lavaYellow);
    m.FillRect(4, 6, 8, 4, steelLight);
    m.FillRect(4, 8, 8, 2, steel);
    m.FillPolygon({{12, 6}, {15.5, 8}, {12, 10}}, signalRed);
    m.FillPolygon({{4, 6}, {7, 6}, {4, 3.5}}, signalRed);
    m.FillPolygon({{4, 10}, {7, 10}, {4, 12.5}}, signalRed);
    return m;
}

Image Bomb()
{
    Image b(24, 24);
    b.FillRect(10, 1, 4, 4, steelDark);
    b.FillCircle(12, 14, 9.5, Rgb(0x2A2A34));
    b.FillCircle(10, 12, 6, Rgb(0x40404C));
    b.FillRect(3, 13, 18, 2, lavaYellow);
    b.FillCircle(12, 14, 2.5, signalRed);
    b.FillCircle(8, 9, 1.5, steelLight);
    b.Outline(ink);
    return b;
}

// The landing hole at the bottom of the shaft: a dark pit in a steel ring
// whose lights run round over four frames.
Image LandingHole(int frame)
{
    Image hole(192, 64);
    hole.FillEllipse(96, 34, 92, 26, steelDark);
    hole.FillEllipse(96, 32, 88, 23, steel);
    hole.FillEllipse(96, 34, 74, 17, ink);
    hole.FillEllipse(96, 37, 60, 11, lavaDark);
    hole.FillEllipse(96, 38, 40, 6, WithAlpha(lavaRed, 200));
    const int lights = 12;
    for (int i = 0; i < lights; ++i) {
        const double a = 2 * M_PI * i / lights;
        const bool lit = i % 4 == frame;
        hole.FillCircle(96 + 81 * std::cos(a), 33 + 20 * std::sin(a), lit ? 3.2 : 2.2,
                        lit ? lavaYellow : Rgb(0x705020));
    }
    return hole;
}

Image MenuCursor()
{
    Image c(16, 16);
    c.FillPolygon({{0, 0}, {0, 13}, {3.5, 10}, {6, 15}, {8, 14}, {5.5, 9}, {10, 9}}, white);
    c.Outline(ink);
    return c;
}

Image GameCursor()
{
    Image c(16, 16);
    const Colour red = signalRed;
    c.FillRect(7, 0, 2, 5, red);
    c.FillRect(7, 11, 2, 5, red);
    c.FillRect(0, 7, 5, 2, red);
    c.FillRect(11, 7, 5, 2, red);
    c.FillRect(7, 7, 2, 2, white);
    c.Outline(WithAlpha(ink, 200));
    return c;
}

template <class Draw>
std::vector<Image> Frames(int count, Draw draw)
{
    std::vector<Image> frames;
    for (int i = 0; i < count; ++i) frames.push_back(draw(i));
    return frames;
}

} // namespace

std::vector<SpriteArt> DrawCraftSprites()
{
    using namespace Game::sprite;
    return {
        {spr_character, "spr_character", 32, 32, Frames(2, Ship)},
        {spr_heli, "spr_heli", 28, 64, Frames(3, Helicopter)},
        {spr_missile, "spr_missile", 8, 8, Frames(3, Missile)},
        {spr_bomb, "spr_bomb", 12, 12, {Bomb()}},
        {spr_landhole, "spr_landhole", 96, 32, Frames(4, LandingHole)},
        {spr_menu_cursor, "spr_menu_cursor", 0, 0, {MenuCursor()}},
        {spr_game_cursor, "spr_game_cursor", 8, 8, {GameCursor()}},
    };
}

} // namespace GameAssets
