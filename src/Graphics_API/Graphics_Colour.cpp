/*
 * Converts colours between script values, ARGB, HSV bytes and byte triples, and blends two colour
 * values. Most functions split a colour value with Red, Green and Blue, work on the channels and
 * join them again through Colour_Make or Colour_ToARGB. The functions share no state and can be
 * called in any order. Rounding differs and is visible in results: HSV conversions round to
 * nearest, blends round half to even, and the float-to-byte conversions cut off the fraction.
 */
#include "Graphics_API/Graphics_Colour.h"

#include <algorithm>
#include <cmath>

namespace {

uint32_t Red(uint32_t colour) { return colour & 0xFFu; }
uint32_t Green(uint32_t colour) { return (colour >> 8) & 0xFFu; }
uint32_t Blue(uint32_t colour) { return (colour >> 16) & 0xFFu; }

// (int)(scaled + 0.5), 255 above 254 and 0 below 0.
uint8_t RoundToByte(float scaled)
{
    scaled += 0.5f;
    // The negated test also catches NaN, whose cast to an integer would be undefined.
    if (!(scaled >= 0.0f))
        return 0;
    return scaled >= 255.0f ? 255 : static_cast<uint8_t>(scaled);
}

uint8_t UnitToByte(float x)
{
    return RoundToByte(x * 255.0f);
}

uint32_t MergeChannel(uint32_t a, uint32_t b, double amount)
{
    // An amount outside 0..1 extrapolates, which is why the result is clamped below. Halves go to
    // the even number: 2 and 3 at 0.5 give 2.5, hence 2.
    double mixed = double(b) * amount + double(a) * (1.0 - amount);
    // Round half to even, as the default rounding mode does.
    double rounded = std::nearbyint(mixed);
    if (!(rounded >= 0.0))
        return 0;
    return rounded > 255.0 ? 255u : static_cast<uint32_t>(rounded);
}

} // namespace

int32_t Colour_FloatToByte(float f)
{
    if (f > 1.0f)
        return 255;
    if (!(f >= 0.0f))
        return 0;
    // The fraction is cut off, so 0.5 gives 127. NaN has already returned 0 above.
    return static_cast<int32_t>(f * 255.0f);
}

uint32_t Colour_ToARGB(uint32_t colour, uint32_t alpha)
{
    // The top byte of the colour value is ignored, and alpha bits above the lowest eight are
    // shifted out.
    return (alpha << 24) | (Red(colour) << 16) | (Green(colour) << 8) | Blue(colour);
}

uint32_t Colour_SetAlpha(uint32_t argb, uint32_t alpha)
{
    return (argb & 0x00FFFFFFu) | (alpha << 24);
}

uint32_t Colour_WithAlpha(uint32_t colour, float alpha)
{
    float scaled = alpha * 255.0f;
    // The byte stays 0 for negative alpha and for NaN, which fails both comparisons.
    int32_t byte = 0;
    if (scaled >= 255.0f)
        byte = 255;
    else if (scaled > 0.0f)
        byte = static_cast<int32_t>(scaled);
    return Colour_ToARGB(colour, static_cast<uint32_t>(byte));
}

uint32_t Colour_Make(uint32_t red, uint32_t green, uint32_t blue)
{
    return (red & 0xFFu) | ((green & 0xFFu) << 8) | ((blue & 0xFFu) << 16);
}

uint32_t Colour_Merge(uint32_t a, uint32_t b, float amount)
{
    return Colour_MergeRounded(a, b, amount);
}

uint32_t Colour_MergeRounded(uint32_t a, uint32_t b, float amount)
{
    return MergeChannel(Red(a), Red(b), amount) | (MergeChannel(Green(a), Green(b), amount) << 8) |
           (MergeChannel(Blue(a), Blue(b), amount) << 16);
}

HSVTriple Colour_ToHSV(uint32_t colour)
{
    float r = float(Red(colour)) / 255.0f;
    float g = float(Green(colour)) / 255.0f;
    float b = float(Blue(colour)) / 255.0f;
    float maximum = std::max({r, g, b});
    float minimum = std::min({r, g, b});
    float delta = maximum - minimum;
    float saturation = maximum == 0.0f ? 0.0f : delta / maximum;
    float hue = 0.0f;
    // Saturation 0 means a grey, where delta is 0 and the hue formulas would divide by it; the hue
    // then stays 0.
    if (saturation != 0.0f) {
        if (r == maximum)
            hue = 60.0f * (g - b) / delta;
        else if (g == maximum)
            hue = 60.0f * (b - r) / delta + 120.0f;
        else
            hue = 60.0f * (r - g) / delta + 240.0f;
        // Happens when red is largest and blue exceeds green. Red 255, green 0, blue 128 gives
        // about -30, then 330 degrees, stored as 234.
        if (hue < 0.0f)
            hue += 360.0f;
    }
    return HSVTriple{RoundToByte(hue * 255.0f / 360.0f), UnitToByte(saturation), UnitToByte(maximum)};
}

uint32_t HSV_ToColour(HSVTriple hsv)
{
    float s = float(hsv.saturation) / 255.0f;
    float v = float(hsv.value) / 255.0f;
    float r = v, g = v, b = v;
    if (s != 0.0f) {
        float h = float(hsv.hue) * 360.0f / 255.0f;
        // Byte 255 stands for 360 degrees, the same hue as 0. Left alone it would reach the
        // default case and turn red into magenta.
        if (h == 360.0f)
            h = 0.0f;
        h /= 60.0f;
        // The sector is one of six 60-degree parts and f the position inside it. Hue byte 85 is
        // 120 degrees: sector 2 with f = 0, pure green at full saturation.
        int32_t sector = static_cast<int32_t>(h);
        float f = h - float(sector);
        float p = v * (1.0f - s);
        float q = v * (1.0f - f * s);
        float t = v * (1.0f - (1.0f - f) * s);
        switch (sector) {
        case 0: r = v; g = t; b = p; break;
        case 1: r = q; g = v; b = p; break;
        case 2: r = p; g = v; b = t; break;
        case 3: r = p; g = q; b = v; break;
        case 4: r = t; g = p; b = v; break;
        default: r = v; g = p; b = q; break;
        }
    }
    return Colour_Make(UnitToByte(r), UnitToByte(g), UnitToByte(b));
}

HSVTriple HSV_Pack(uint32_t hue, uint32_t saturation, uint32_t value)
{
    // Values above 255 lose their high bits; they are not clamped.
    return HSVTriple{static_cast<uint8_t>(hue), static_cast<uint8_t>(saturation), static_cast<uint8_t>(value)};
}

void Colour_ToTriple(ColourTriple* triple, uint32_t red, uint32_t green, uint32_t blue)
{
    triple->blue = static_cast<uint8_t>(blue);
    triple->green = static_cast<uint8_t>(green);
    triple->red = static_cast<uint8_t>(red);
}

uint32_t Colour_FromTriple(const ColourTriple& triple)
{
    return Colour_Make(triple.red, triple.green, triple.blue);
}
