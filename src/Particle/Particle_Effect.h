// Simple effects: ready-made particle bursts (explosions, rings, fireworks,
// smoke, stars, rain, snow ...) started with one call. The module owns two
// ordinary particle systems, one drawn behind the instances and one in front,
// and 35 ordinary particle types that it configures anew before every burst;
// all of them are made on first use. The effects are tuned for 30 steps a
// second: speeds and growth scale with the speed factor, lives inversely.
#pragma once

#include <cstdint>

enum : int32_t {
    EF_EXPLOSION,
    EF_RING,
    EF_ELLIPSE,
    EF_FIREWORK,
    EF_SMOKE,
    EF_SMOKEUP,
    EF_STAR,
    EF_SPARK,
    EF_FLARE,
    EF_CLOUD,
    EF_RAIN,
    EF_SNOW,
    EFFECT_KIND_COUNT
};
// Effect sizes; any other value is medium.
enum : int32_t { EF_SIZE_SMALL = 0, EF_SIZE_LARGE = 2 };
// The number of private particle types.
constexpr int32_t EFFECT_TYPE_COUNT = 35;

struct EffectState {
    int32_t systemBelow = -1; // depth 100000 (50 in the layer runtime)
    int32_t systemAbove = -1; // depth -100000
    bool typesMade = false;
    int32_t types[EFFECT_TYPE_COUNT] = {};
};
extern EffectState g_effects;

// Makes what is missing, then bursts the kind at (x, y) into the system
// behind the instances (below) or in front. A kind outside 0..11 creates nothing.
void EffectCreate(bool below, int32_t kind, float x, float y, int32_t size, uint32_t colour);
// Removes every particle of both systems (the systems and types stay).
void Effect_Clear();
// Creates either system when its index names none, and the types when they are not made.
void Effect_EnsureSystems();
// 30 / room speed (or 30 / the measured frame rate when the game runs well
// behind its speed) above 30 frames a second, else 1.
double Effect_SpeedFactor();
// The particle engine's tables lost the types, or the systems.
void Effect_ForgetTypes();
void Effect_ForgetSystems();
