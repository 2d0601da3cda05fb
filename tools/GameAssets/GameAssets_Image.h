// A small RGBA canvas for the game's art: pixel art drawn from shapes, noise
// and palettes, with alpha blending. Pixels are ARGB words, rows top first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace GameAssets {

// 0xAARRGGBB.
using Colour = uint32_t;

constexpr Colour Rgb(uint32_t rgb) { return 0xFF000000u | rgb; }
constexpr Colour WithAlpha(Colour c, uint8_t a) { return (c & 0x00FFFFFFu) | (uint32_t(a) << 24); }
// The colour between a (t = 0) and b (t = 1), alpha included.
Colour Mix(Colour a, Colour b, double t);

class Image {
public:
    Image() = default;
    Image(int32_t width, int32_t height, Colour fill = 0);

    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    const std::vector<Colour>& Pixels() const { return m_pixels; }
    Colour At(int32_t x, int32_t y) const;

    // Replaces the pixel (no blending); outside the canvas nothing.
    void Set(int32_t x, int32_t y, Colour c);
    // Blends the colour over the pixel by its alpha.
    void Blend(int32_t x, int32_t y, Colour c);
    void FillRect(int32_t x, int32_t y, int32_t w, int32_t h, Colour c);
    // Pixel centres inside the ellipse centred on (cx, cy).
    void FillEllipse(double cx, double cy, double rx, double ry, Colour c);
    void FillCircle(double cx, double cy, double r, Colour c) { FillEllipse(cx, cy, r, r, c); }
    void FillPolygon(const std::vector<std::pair<double, double>>& points, Colour c);
    void Line(double x0, double y0, double x1, double y1, Colour c);
    // A one-pixel dark edge around every opaque region: pixels that are
    // transparent but touch an opaque one take the colour.
    void Outline(Colour c);
    // Copies another image onto this one at (x, y), blended.
    void Draw(const Image& source, int32_t x, int32_t y);
    // Turned by quarter turns counter-clockwise (square images).
    Image Rotated(int quarterTurns) const;

private:
    int32_t m_width = 0, m_height = 0;
    std::vector<Colour> m_pixels;
};

// Repeatable value noise in [0, 1): the same (x, y, seed) always gives the
// same value.
double Noise(int32_t x, int32_t y, uint32_t seed);
// Smooth noise over a lattice of `cell` pixels, tiling with period `period`
// cells (0: no tiling).
double SmoothNoise(double x, double y, double cell, uint32_t seed, int32_t period = 0);

// A tiny blocky font (5 × 7 cells) for lettering baked into art: upper-case
// letters, digits and a few signs. Draws `text` with its top-left corner at
// (x, y), each cell `scale` pixels square; answers the width drawn.
int32_t PixelText(Image& image, const std::string& text, int32_t x, int32_t y, int32_t scale, Colour c);
int32_t PixelTextWidth(const std::string& text, int32_t scale);

} // namespace GameAssets
