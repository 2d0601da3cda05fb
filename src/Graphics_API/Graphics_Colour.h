// The engine's colour forms and the conversions between them.
//   colour value: 0x00BBGGRR (red in the low byte), what scripts hold;
//   ARGB vertex colour: 0xAARRGGBB, what the device takes;
//   HSV triple: hue, saturation, value bytes (hue 0..360 degrees as 0..255);
//   colour triple: blue, green, red bytes (blue first).
#pragma once

#include <cstdint>

struct HSVTriple {
    uint8_t hue, saturation, value;
};

struct ColourTriple {
    uint8_t blue, green, red;
};

// 255 above 1, 0 below 0, else (int)(f × 255).
int32_t Colour_FloatToByte(float f);
// Red and blue exchanged, the alpha byte on top.
uint32_t Colour_ToARGB(uint32_t colour, uint32_t alpha);
// The ARGB colour with its top byte replaced.
uint32_t Colour_SetAlpha(uint32_t argb, uint32_t alpha);
// ARGB with the alpha byte (int)(alpha × 255) kept within 0..255.
uint32_t Colour_WithAlpha(uint32_t colour, float alpha);
// Colour value from three channels, red in the low byte.
uint32_t Colour_Make(uint32_t red, uint32_t green, uint32_t blue);
// Each channel a × (1 − amount) + b × amount rounded half to even; top byte 0.
uint32_t Colour_Merge(uint32_t a, uint32_t b, float amount);
// The same blend as b × amount + a × (1 − amount).
uint32_t Colour_MergeRounded(uint32_t a, uint32_t b, float amount);

HSVTriple Colour_ToHSV(uint32_t colour);
uint32_t HSV_ToColour(HSVTriple hsv);
HSVTriple HSV_Pack(uint32_t hue, uint32_t saturation, uint32_t value);

void Colour_ToTriple(ColourTriple* triple, uint32_t red, uint32_t green, uint32_t blue);
uint32_t Colour_FromTriple(const ColourTriple& triple);
