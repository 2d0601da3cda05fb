#include "GameAssets/GameAssets_Art.h"

#include "Game_Resources.h"

#include <algorithm>
#include <cmath>

namespace GameAssets {

namespace {

using namespace palette;

// The sky over the shaft: dusk over a volcanic ridge, with a smoking cone.
Image Backdrop()
{
    Image sky(640, 480);
    const Colour top = Rgb(0x1C2450), middle = Rgb(0x6A3A6E), horizon = Rgb(0xF08A3A);
    for (int32_t y = 0; y < 480; ++y) {
        const double t = y / 479.0;
        const Colour c = t < 0.6 ? Mix(top, middle, t / 0.6) : Mix(middle, horizon, (t - 0.6) / 0.4);
        for (int32_t x = 0; x < 640; ++x) sky.Set(x, y, c);
    }
    // Stars in the upper sky.
    for (int i = 0; i < 60; ++i) {
        const int32_t x = int32_t(Noise(i, 1, 77) * 640), y = int32_t(Noise(i, 2, 77) * 180);
        sky.Blend(x, y, WithAlpha(white, uint8_t(80 + Noise(i, 3, 77) * 150)));
    }
    // Two ridges, the far one paler.
    const Colour ridges[] = {Rgb(0x4A2A4A), Rgb(0x2A1628)};
    for (int layer = 0; layer < 2; ++layer) {
        for (int32_t x = 0; x < 640; ++x) {
            const double h = 330 + layer * 40 - 70 * SmoothNoise(x, 0, 90 - layer * 30, 5 + layer);
            for (int32_t y = int32_t(h); y < 480; ++y) sky.Set(x, y, ridges[layer]);
        }
    }
    // The volcano with a glowing crater and smoke.
    sky.FillPolygon({{380, 480}, {470, 250}, {510, 250}, {620, 480}}, Rgb(0x1E101C));
    sky.FillEllipse(490, 252, 22, 5, lavaOrange);
    sky.FillPolygon({{474, 252}, {486, 252}, {478, 300}}, lavaRed);
    for (int i = 0; i < 7; ++i)
        sky.FillCircle(492 + i * 9 + 6 * std::sin(i), 228 - i * 26, 14 + i * 3, WithAlpha(Rgb(0x504050), 70));
    return sky;
}

// A soft cloud: overlapping discs whose alpha falls off at the edges.
Image Cloud()
{
    Image cloud(256, 128);
    const double puffs[][3] = {{70, 78, 34}, {110, 60, 44}, {156, 66, 40}, {196, 82, 30}, {128, 88, 38}};
    for (int32_t y = 0; y < 128; ++y)
        for (int32_t x = 0; x < 256; ++x) {
            double cover = 0;
            for (const auto& p : puffs) {
                const double d = std::hypot(x + 0.5 - p[0], (y + 0.5 - p[1]) * 1.2) / p[2];
                cover = std::max(cover, 1 - d);
            }
            if (cover <= 0) continue;
            const double alpha = std::min(1.0, cover * 3.5) * 0.9;
            const double shade = std::clamp((y - 40) / 80.0, 0.0, 1.0);
            cloud.Set(x, y, WithAlpha(Mix(white, Rgb(0xC8C0D8), shade), uint8_t(alpha * 255)));
        }
    return cloud;
}

// The title picture, 640 × 480 and centred on the view: the game's name in
// the dark band the menu draws at 120 to 160.
Image TitleOverlay()
{
    Image title(640, 480);
    const std::string name = "DEEP DRILL SQUAD";
    const int32_t scale = 4;
    const int32_t x = (640 - PixelTextWidth(name, scale)) / 2, y = 140 - 7 * scale / 2;
    PixelText(title, name, x + 3, y + 3, scale, Rgb(0x40100A));
    Image letters(640, 480);
    PixelText(letters, name, x, y, scale, white);
    // Molten lettering: yellow at the top of each letter, red at its foot.
    for (int32_t j = 0; j < 7 * scale; ++j)
        for (int32_t i = 0; i < 640; ++i)
            if (letters.At(i, y + j) >> 24)
                title.Set(i, y + j, Mix(lavaYellow, lavaRed, j / double(7 * scale - 1)));
    title.Outline(ink);
    return title;
}

// A code panel (192 × 64, origin (64, 0)): a steel plate with a label and
// a lamp that blinks between the two frames.
Image Panel(const std::string& label, Colour lamp, int frame)
{
    Image panel(192, 64);
    panel.FillRect(0, 0, 192, 64, steelDark);
    panel.FillRect(2, 2, 188, 60, steel);
    panel.FillRect(4, 4, 184, 56, Rgb(0x2C303A));
    for (int32_t x : {6, 182})
        for (int32_t y : {6, 54}) panel.FillRect(x, y, 4, 4, steelLight);
    // The code box: the typed digits are drawn centred on (56, 32).
    panel.FillRect(12, 18, 88, 28, ink);
    panel.FillRect(14, 20, 84, 24, Rgb(0x101418));
    PixelText(panel, label, 108, 26, 2, white);
    const Colour glow = frame == 0 ? lamp : Mix(lamp, ink, 0.7);
    panel.FillCircle(176, 16, 5, ink);
    panel.FillCircle(176, 16, 4, glow);
    return panel;
}

std::vector<Image> PanelFrames(const std::string& label, Colour lamp)
{
    return {Panel(label, lamp, 0), Panel(label, lamp, 1)};
}

} // namespace

std::vector<SpriteArt> DrawScenerySprites()
{
    using namespace Game::sprite;
    return {
        {spr_titleoverlay, "spr_titleoverlay", 320, 240, {TitleOverlay()}},
        {spr_backg, "spr_backg", 0, 0, {Backdrop()}},
        {spr_cloud, "spr_cloud", 128, 64, {Cloud()}},
        {spr_panel_ui, "spr_panel_ui", 64, 0, PanelFrames("CODE", Rgb(0x40E060))},
        {spr_panel_start, "spr_panel_start", 64, 0, PanelFrames("RUN!", signalRed)},
        {spr_panel_escape, "spr_panel_escape", 64, 0, PanelFrames("DIG!", lavaYellow)},
    };
}

std::vector<BackgroundArt> DrawBackgrounds()
{
    // bg_lava: opaque molten rock; fg_lava: glowing streaks over transparency,
    // so the room's lava layers show through one another.
    Image molten(64, 64), streaks(64, 64);
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            const double n = 0.6 * SmoothNoise(x, y, 16, 3, 4) + 0.4 * SmoothNoise(x, y, 8, 4, 8);
            molten.Set(x, y, n < 0.5 ? Mix(lavaDark, lavaRed, n / 0.5) : Mix(lavaRed, lavaOrange, (n - 0.5) / 0.5));
            const double s = SmoothNoise(x, y, 8, 9, 8);
            if (s > 0.62) streaks.Set(x, y, WithAlpha(Mix(lavaOrange, lavaYellow, (s - 0.62) / 0.38),
                                                      uint8_t(std::min(1.0, (s - 0.62) * 6) * 200)));
        }
    return {{"bg_lava", molten}, {"fg_lava", streaks}};
}

std::vector<SpriteArt> DrawSprites()
{
    std::vector<SpriteArt> all = DrawTerrainSprites();
    for (auto* more : {DrawCraftSprites, DrawScenerySprites})
        for (SpriteArt& art : more()) all.push_back(std::move(art));
    std::sort(all.begin(), all.end(), [](const SpriteArt& a, const SpriteArt& b) { return a.index < b.index; });
    return all;
}

} // namespace GameAssets
