/*
 * A small software canvas of 32-bit pixels, with alpha in the top byte and then red, green and
 * blue. The shape fills, Draw and PixelText go through Blend, which composites over what is there,
 * while Line and Outline use Set and replace the pixel. Both clip at the edges, so callers may
 * draw partly outside. Pack rounds and clamps computed channels for Mix and Blend. Apart from the
 * canvas, Noise gives repeatable values per grid point and SmoothNoise interpolates between them.
 */
#include "GameAssets/GameAssets_Image.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace GameAssets {

namespace {

uint8_t Channel(Colour c, int shift) { return uint8_t(c >> shift); }

// Takes channels on a 0 to 255 scale. Clamping comes before the shifts because a value outside
// that range would spill into the neighbouring channel.
Colour Pack(double a, double r, double g, double b)
{
    auto clamp = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 255.0))); };
    return clamp(a) << 24 | clamp(r) << 16 | clamp(g) << 8 | clamp(b);
}

} // namespace

// Moves the four channels, alpha included, separately from a at t = 0 to b at t = 1. Red 0x4A (74)
// and 0x2A (42) at 0.5 give 58. A t outside 0 to 1 overshoots and is clamped by Pack.
Colour Mix(Colour a, Colour b, double t)
{
    auto lerp = [t](uint8_t x, uint8_t y) { return x + (double(y) - x) * t; };
    return Pack(lerp(Channel(a, 24), Channel(b, 24)), lerp(Channel(a, 16), Channel(b, 16)),
                lerp(Channel(a, 8), Channel(b, 8)), lerp(Channel(a, 0), Channel(b, 0)));
}

Image::Image(int32_t width, int32_t height, Colour fill)
    : m_width(width), m_height(height), m_pixels(size_t(width) * height, fill)
{
}

// Reads outside the image give 0, fully transparent, so callers can sample past the edge.
Colour Image::At(int32_t x, int32_t y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return 0;
    return m_pixels[size_t(y) * m_width + x];
}

void Image::Set(int32_t x, int32_t y, Colour c)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
    m_pixels[size_t(y) * m_width + x] = c;
}

// Source-over compositing with colour not premultiplied by alpha, hence the division by the
// resulting alpha. Alpha 150 over an opaque pixel weighs the new colour by 0.588, so 200 over 100
// gives 159.
void Image::Blend(int32_t x, int32_t y, Colour c)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
    Colour& d = m_pixels[size_t(y) * m_width + x];
    const double sa = Channel(c, 24) / 255.0, da = Channel(d, 24) / 255.0;
    const double oa = sa + da * (1 - sa);
    // Two fully transparent pixels would divide by zero below.
    if (oa <= 0) {
        d = 0;
        return;
    }
    auto over = [&](int shift) { return (Channel(c, shift) * sa + Channel(d, shift) * da * (1 - sa)) / oa; };
    d = Pack(oa * 255, over(16), over(8), over(0));
}

void Image::FillRect(int32_t x, int32_t y, int32_t w, int32_t h, Colour c)
{
    for (int32_t j = y; j < y + h; ++j)
        for (int32_t i = x; i < x + w; ++i) Blend(i, j, c);
}

// A pixel is filled when its centre lies within the ellipse. With centre 8 and radius 2, the
// middle rows cover columns 6 to 9, as the centres 6.5 and 9.5 are inside and 5.5 is outside. The
// loop bounds are rounded outwards so that no such pixel is missed.
void Image::FillEllipse(double cx, double cy, double rx, double ry, Colour c)
{
    if (rx <= 0 || ry <= 0) return;
    for (int32_t y = int32_t(std::floor(cy - ry)); y <= int32_t(std::ceil(cy + ry)); ++y)
        for (int32_t x = int32_t(std::floor(cx - rx)); x <= int32_t(std::ceil(cx + rx)); ++x) {
            const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
            if (dx * dx + dy * dy <= 1.0) Blend(x, y, c);
        }
}

// Scanline fill by the even-odd rule, sampled at pixel centres. The last point joins back to the
// first, and the winding direction does not matter.
void Image::FillPolygon(const std::vector<std::pair<double, double>>& points, Colour c)
{
    if (points.size() < 3) return;
    double top = points[0].second, bottom = top;
    for (const auto& p : points) top = std::min(top, p.second), bottom = std::max(bottom, p.second);
    for (int32_t y = int32_t(std::floor(top)); y <= int32_t(std::ceil(bottom)); ++y) {
        const double py = y + 0.5;
        std::vector<double> crossings;
        for (size_t i = 0; i < points.size(); ++i) {
            const auto& a = points[i];
            const auto& b = points[(i + 1) % points.size()];
            // Testing one end and the other with the same <= counts a corner shared by two edges
            // once, so crossings come in pairs. It also skips level edges, for which the division
            // would be by zero.
            if ((a.second <= py) != (b.second <= py))
                crossings.push_back(a.first + (py - a.second) / (b.second - a.second) * (b.first - a.first));
        }
        std::sort(crossings.begin(), crossings.end());
        // Spans include a centre on the left crossing and exclude one on the right: crossings at 4
        // and 7 fill 4, 5 and 6. Shapes that share an edge therefore do not blend the same pixel
        // twice.
        for (size_t i = 0; i + 1 < crossings.size(); i += 2)
            for (int32_t x = int32_t(std::ceil(crossings[i] - 0.5)); x + 0.5 < crossings[i + 1]; ++x) Blend(x, y, c);
    }
}

void Image::Line(double x0, double y0, double x1, double y1, Colour c)
{
    // The extra step keeps samples less than a pixel apart, so the line has no gaps, and keeps the
    // divisor above zero when both ends are the same point.
    const int steps = int(std::ceil(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0)))) + 1;
    for (int i = 0; i <= steps; ++i) {
        const double t = double(i) / steps;
        Set(int32_t(std::floor(x0 + (x1 - x0) * t)), int32_t(std::floor(y0 + (y1 - y0) * t)), c);
    }
}

// Colours the pixels that are less than half opaque and touch an opaque one at a side; diagonal
// contact does not count. Art that reaches the border gets no outline there, as the line would
// fall outside the image.
void Image::Outline(Colour c)
{
    // Tests read this copy. Against the live pixels, freshly drawn outline would count as opaque
    // and spread across the image.
    const std::vector<Colour> before = m_pixels;
    auto opaque = [&](int32_t x, int32_t y) {
        return x >= 0 && y >= 0 && x < m_width && y < m_height && (before[size_t(y) * m_width + x] >> 24) >= 128;
    };
    for (int32_t y = 0; y < m_height; ++y)
        for (int32_t x = 0; x < m_width; ++x)
            if (!opaque(x, y) && (opaque(x - 1, y) || opaque(x + 1, y) || opaque(x, y - 1) || opaque(x, y + 1)))
                Set(x, y, c);
}

void Image::Draw(const Image& source, int32_t x, int32_t y)
{
    for (int32_t j = 0; j < source.m_height; ++j)
        for (int32_t i = 0; i < source.m_width; ++i) Blend(x + i, y + j, source.At(i, j));
}

Image Image::Rotated(int quarterTurns) const
{
    Image out(m_height, m_width);
    // Brings negative and large counts into 0 to 3, so -1 becomes 3.
    const int turns = ((quarterTurns % 4) + 4) % 4;
    for (int32_t y = 0; y < m_height; ++y)
        for (int32_t x = 0; x < m_width; ++x) {
            int32_t nx = x, ny = y;
            for (int t = 0; t < turns; ++t) {
                const int32_t size = (t % 2 == 0) ? m_width : m_height;
                // The old x is kept because nx is overwritten before ny needs it. One step turns
                // the right-hand column into the top row: in an image 4 wide, (3, 1) goes to (1,
                // 0).
                const int32_t ox = nx;
                nx = ny;
                ny = size - 1 - ox;
            }
            out.Set(nx, ny, At(x, y));
        }
    return out;
}

// Hashes position and seed without stored state, so calls may come in any order and still repeat.
// Unsigned arithmetic makes the overflow in the products well defined, also for negative
// coordinates.
double Noise(int32_t x, int32_t y, uint32_t seed)
{
    uint32_t h = uint32_t(x) * 0x27D4EB2Du ^ uint32_t(y) * 0x165667B1u ^ seed * 0x9E3779B9u;
    h ^= h >> 15;
    h *= 0x85EBCA77u;
    h ^= h >> 13;
    h *= 0xC2B2AE3Du;
    h ^= h >> 16;
    // The low 24 bits over 2 to the power 24 give a value from 0 up to but not including 1.
    return (h & 0xFFFFFF) / double(0x1000000);
}

// Blends the Noise values at the four corners of the surrounding cell; cell must not be zero. A
// positive period is counted in cells, so cell 8 with period 4 repeats every 32 units and can
// tile. Zero or less turns wrapping off.
double SmoothNoise(double x, double y, double cell, uint32_t seed, int32_t period)
{
    const double fx = x / cell, fy = y / cell;
    const int32_t x0 = int32_t(std::floor(fx)), y0 = int32_t(std::floor(fy));
    const double tx = fx - x0, ty = fy - y0;
    auto at = [&](int32_t i, int32_t j) {
        // The second modulo handles negative indices, for which % yields a negative remainder: -1
        // with period 4 becomes 3.
        if (period > 0) i = ((i % period) + period) % period, j = ((j % period) + period) % period;
        return Noise(i, j, seed);
    };
    // This curve is flat at 0 and 1, which hides the creases that straight interpolation would
    // leave along cell borders.
    auto smooth = [](double t) { return t * t * (3 - 2 * t); };
    const double sx = smooth(tx), sy = smooth(ty);
    const double top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const double bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return top + (bottom - top) * sy;
}

namespace {

// Rows of five cells, '#' set.
const std::map<char, const char*> kGlyphs = {
    {'A', " ### #   ##   #######   ##   ##   #"}, {'B', "#### #   ##   ##### #   ##   ##### "},
    {'C', " ### #   ##    #    #    #   # ### "}, {'D', "#### #   ##   ##   ##   ##   ##### "},
    {'E', "######    #    #### #    #    #####"}, {'F', "######    #    #### #    #    #    "},
    {'G', " ### #   ##    # ####   ##   # ####"}, {'H', "#   ##   #######   ##   ##   ##   #"},
    {'I', " ###   #    #    #    #    #   ### "}, {'J', "  ###   #    #    #    ##   # ###  "},
    {'K', "#   ##  # # #  ##   # #  #  # #   #"}, {'L', "#    #    #    #    #    #    #####"},
    {'M', "#   ### ### # ##   ##   ##   ##   #"}, {'N', "#   ###  ## # ##  ###   ##   ##   #"},
    {'O', " ### #   ##   ##   ##   ##   # ### "}, {'P', "#### #   ##   ##### #    #    #    "},
    {'Q', " ### #   ##   ##   ## # ##  #  ## #"}, {'R', "#### #   ##   ##### # #  #  # #   #"},
    {'S', " #####    #     ###     #    ##### "}, {'T', "#####  #    #    #    #    #    #  "},
    {'U', "#   ##   ##   ##   ##   ##   # ### "}, {'V', "#   ##   ##   ##   ##   # # #   #  "},
    {'W', "#   ##   ##   ## # ## # ### ###   #"}, {'X', "#   ##   # # #   #   # # #   ##   #"},
    {'Y', "#   ##   # # #   #    #    #    #  "}, {'Z', "#####    #   #   #   #   #    #####"},
    {'0', " ### #   ##  ### # ###  ##   # ### "}, {'1', "  #   ##    #    #    #    #   ### "},
    {'2', " ### #   #    #   #   #   #   #####"}, {'3', "#####    #   #   ##     ##   # ### "},
    {'4', "   #   ##  # # #  #####   #    #   "}, {'5', "######    ####     #    ##   # ### "},
    {'6', "  ##  #   #    #### #   ##   # ### "}, {'7', "#####    #   #   #   #    #    #   "},
    {'8', " ### #   ##   # ### #   ##   # ### "}, {'9', " ### #   ##   # ####    #   #  ##  "},
    {'!', "  #    #    #    #    #         #  "}, {':', "       #    #         #    #       "},
    {'_', "                              #####"},
    {'-', "               #####               "},   {'.', "                          ##   ##  "},
};

// These must match the strings above, where column i of row j is character j * 5 + i.
constexpr int32_t GLYPH_W = 5, GLYPH_H = 7;

} // namespace

// Characters advance by six cells including the gap, and the gap after the last is taken off:
// three characters at scale 2 measure 3 * 12 - 2 = 34.
int32_t PixelTextWidth(const std::string& text, int32_t scale)
{
    return text.empty() ? 0 : int32_t(text.size()) * (GLYPH_W + 1) * scale - scale;
}

int32_t PixelText(Image& image, const std::string& text, int32_t x, int32_t y, int32_t scale, Colour c)
{
    int32_t cx = x;
    for (char ch : text) {
        const auto glyph = kGlyphs.find(ch);
        // Characters without a glyph, such as spaces and lowercase letters, draw nothing but still
        // advance, which keeps the result in step with PixelTextWidth.
        if (glyph != kGlyphs.end()) {
            const std::string rows = glyph->second;
            for (int32_t j = 0; j < GLYPH_H; ++j)
                for (int32_t i = 0; i < GLYPH_W; ++i) {
                    const size_t at = size_t(j * GLYPH_W + i);
                    if (at < rows.size() && rows[at] == '#') image.FillRect(cx + i * scale, y + j * scale, scale, scale, c);
                }
        }
        cx += (GLYPH_W + 1) * scale;
    }
    // The result is the width of the text, not the x position where it ends.
    return PixelTextWidth(text, scale);
}

} // namespace GameAssets
