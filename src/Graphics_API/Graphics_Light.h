// The eight fixed-function lights and the light state the shaders read: the
// 3-D light built-ins keep their settings in g_lightState and set the
// device's lights through the Light_ operations. Main thread only.
#pragma once

#include <cstdint>

constexpr int32_t LIGHT_COUNT = 8;

struct LightState {
    int32_t kind[LIGHT_COUNT] = {};          // 0 directional, 1 point
    float direction[LIGHT_COUNT][4] = {};    // directional: the negated normalised direction and 1
    float position[LIGHT_COUNT][4] = {};     // point: x, y, z, range
    float colour[LIGHT_COUNT][4] = {};       // red, green, blue, alpha, each 0..1
    float enabled[LIGHT_COUNT] = {};         // 1 or 0
    uint32_t ambient = 0xFFFFFFFF;           // red in the low byte, alpha in the high byte
    bool lighting = false;
};
extern LightState g_lightState;

// The device's ambient colour (colour value, red in the low byte) with a
// white material.
void Light_DefineAmbient(uint32_t colour);
// A directional or point light; the index is taken modulo 8.
void Light_DefineDirection(int32_t index, float dx, float dy, float dz, uint32_t colour);
void Light_DefinePoint(int32_t index, float x, float y, float z, float range, uint32_t colour);
void Light_Enable(int32_t index, bool on);
