/*
 * Checks conversions between colour values with red in the low byte, ARGB words with blue there,
 * hue, saturation and value bytes, and three-byte triples. Results are compared exactly, so the
 * tests also fix how each conversion rounds: floats become bytes by cutting off the fraction,
 * while merging rounds to the nearest.
 */
#include "Graphics_API/Graphics_Colour.h"

#include <gtest/gtest.h>

namespace ColourTests {

TEST(Colour, FloatToByteTruncatesAndLimits)
{
    const struct {
        float in;
        // 0.999 × 255 = 254.7 gives 254, so only 1.0 and above reach 255. Values outside 0 to 1
        // are limited before they could wrap round in a byte.
        int32_t out;
    } cases[] = {{1.5f, 255}, {-0.2f, 0}, {0.999f, 254}, {1.0f, 255}, {0.5f, 127}, {0.0f, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(Colour_FloatToByte(c.in), c.out) << c.in;
}

TEST(Colour, ArgbConversionsExchangeRedAndBlue)
{
    EXPECT_EQ(Colour_ToARGB(0x00332211u, 0x80), 0x80112233u);
    EXPECT_EQ(Colour_SetAlpha(0x80112233u, 0xFF), 0xFF112233u);
    // Half alpha is 127.5, cut to 0x7F; 2.0 and -1.0 are limited to 0xFF and 0x00.
    EXPECT_EQ(Colour_WithAlpha(0x0000FFu, 0.5f), 0x7FFF0000u);
    EXPECT_EQ(Colour_WithAlpha(0x0000FFu, 2.0f), 0xFFFF0000u);
    EXPECT_EQ(Colour_WithAlpha(0x0000FFu, -1.0f), 0x00FF0000u);
    EXPECT_EQ(Colour_Make(1, 2, 3), 0x030201u);
}

TEST(Colour, MergeRoundsHalfToEven)
{
    EXPECT_EQ(Colour_Merge(0x000000u, 0xFFFFFFu, 0.5f), 0x808080u); // 127.5 -> 128
    EXPECT_EQ(Colour_Merge(0x000001u, 0x000002u, 0.5f), 0x000002u); // 1.5 -> 2
    EXPECT_EQ(Colour_Merge(0x000000u, 0x000005u, 0.5f), 0x000002u); // 2.5 -> 2
    // The ends return their inputs exactly, with no rounding loss.
    EXPECT_EQ(Colour_Merge(0xFF0000u, 0x00FF00u, 0.0f), 0xFF0000u);
    EXPECT_EQ(Colour_Merge(0xFF0000u, 0x00FF00u, 1.0f), 0x00FF00u);
    // The top byte of the inputs never reaches the result.
    EXPECT_EQ(Colour_MergeRounded(0xFF000000u, 0xFF000000u, 0.5f), 0u);
}

TEST(Colour, ToHsv)
{
    // The hue byte spreads 360 degrees over 255 steps: 120 × 255 / 360 = 85. Halves go up here,
    // 212.5 to 213, unlike in Colour_Merge, where 2.5 becomes 2.
    const struct {
        uint32_t colour;
        uint8_t hue, saturation, value;
    } cases[] = {
        {0x0000FFu, 0, 255, 255},   // red
        {0x00FF00u, 85, 255, 255},  // green
        {0xFF0000u, 170, 255, 255}, // blue
        {0x808080u, 0, 0, 128},     // grey: no saturation, no hue
        {0x000000u, 0, 0, 0},
        {0xFF00FFu, 213, 255, 255}, // magenta: -60 degrees wraps to 300
        {0x00FFFFu, 43, 255, 255},  // yellow: 60 degrees is 42.5 -> 43
    };
    for (const auto& c : cases) {
        HSVTriple hsv = Colour_ToHSV(c.colour);
        EXPECT_EQ(hsv.hue, c.hue) << std::hex << c.colour;
        EXPECT_EQ(hsv.saturation, c.saturation) << std::hex << c.colour;
        EXPECT_EQ(hsv.value, c.value) << std::hex << c.colour;
    }
}

TEST(Colour, HsvToColour)
{
    EXPECT_EQ(HSV_ToColour(HSV_Pack(170, 255, 255)), 0xFF0000u); // blue
    EXPECT_EQ(HSV_ToColour(HSV_Pack(0, 255, 255)), 0x0000FFu);
    EXPECT_EQ(HSV_ToColour(HSV_Pack(255, 255, 255)), 0x0000FFu); // 360 degrees is 0
    EXPECT_EQ(HSV_ToColour(HSV_Pack(85, 255, 255)), 0x00FF00u);
    // Without saturation the hue is ignored and all three channels take the value, 200 or 0xC8.
    EXPECT_EQ(HSV_ToColour(HSV_Pack(123, 0, 200)), 0xC8C8C8u);
    // Only the low byte of each component is packed.
    HSVTriple packed = HSV_Pack(0x1AA, 0x1FF, 0x2FF);
    EXPECT_EQ(packed.hue, 0xAA);
    EXPECT_EQ(packed.saturation, 0xFF);
    EXPECT_EQ(packed.value, 0xFF);
}

// Red, green and blue fall on the whole hue steps 0, 85 and 170, so nothing is lost on the way.
TEST(Colour, PrimaryColoursSurviveTheRoundTrip)
{
    // Hues between the primaries are quantised to 256 steps and do not.
    for (uint32_t colour : {0x0000FFu, 0x00FF00u, 0xFF0000u, 0xFFFFFFu, 0u})
        EXPECT_EQ(HSV_ToColour(Colour_ToHSV(colour)), colour) << std::hex << colour;
}

TEST(Colour, TriplesHoldBlueFirst)
{
    ColourTriple triple{};
    Colour_ToTriple(&triple, 1, 2, 3);
    EXPECT_EQ(triple.blue, 3);
    EXPECT_EQ(triple.green, 2);
    EXPECT_EQ(triple.red, 1);
    // Read as raw bytes, because the order in memory matters and not just the field names.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&triple);
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(Colour_FromTriple(triple), 0x030201u);
}

} // namespace ColourTests
