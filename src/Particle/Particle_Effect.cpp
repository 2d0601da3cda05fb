// The simple effects: each kind configures its private type for the size,
// then creates its particles in the effect's system.
#include "Particle/Particle_Effect.h"

#include "Base/Random.h"
#include "Object/Object_CurrentRoom.h"
#include "Option/Option_Header.h"
#include "Particle/Particle_Main.h"
#include "Platform/GameClock.h"

#include <cmath>

EffectState g_effects;

namespace {

// Where each kind's private types start in the type list (three per kind,
// one per size, apart from explosion's burst and core pairs and the single
// rain and snow types).
enum : int32_t {
    // Explosion finds its pair at 2 * size and 2 * size + 1, so large takes 4 and 5 and rings
    // start at 6. Snow at 34 is the last of EFFECT_TYPE_COUNT entries.
    kExplosionTypes = 0, // small burst, small core, medium burst, medium core, large burst, large core
    kRingTypes = 6,
    kEllipseTypes = 9,
    kFireworkTypes = 12,
    kSmokeTypes = 15,
    kSmokeUpTypes = 18,
    kStarTypes = 21,
    kSparkTypes = 24,
    kFlareTypes = 27,
    kCloudTypes = 30,
    kRainType = 33,
    kSnowType = 34,
};

// One burst: the system, where, the size as 0 small, 1 medium, 2 large,
// the colour, and the speed factor.
struct Burst {
    int32_t system;
    float x, y;
    int32_t size;
    uint32_t colour;
    // 1 at 30 steps a second, 0.5 at 60: there a speed of 4 becomes 2 per step and a life of 15
    // becomes 30 steps, which covers the same distance. Life divides by it, so it must not be
    // zero.
    double factor;

    // A speed, size increment or gravity amount scaled to the frame rate.
    float Scaled(double value) const { return float(value * factor); }
    // A life of `steps` at 30 steps a second, in steps at the frame rate (halves to even).
    int32_t Life(double steps) const { return int32_t(std::nearbyint(steps / factor)); }
    void Create(int32_t type, int32_t number, float atX, float atY) const
    {
        ParticleSystem_CreateParticlesColour(system, atX, atY, type, colour, number);
    }
};

// Picks one of three consecutive types by size, so a medium spark uses types[25]. Callers set only
// the fields they need and do not clear the type first, so any other field keeps the value it had.
int32_t TypeFor(int32_t first, const Burst& b)
{
    return g_effects.types[first + b.size];
}

void Explosion(const Burst& b)
{
    struct Row {
        float size;
        double burstGrowth, speed, slowing, coreGrowth;
        int32_t lifeMin, lifeMax, coreLife;
    };
    static const Row kRows[3] = {{0.1f, 0.05, 2, -0.1, 0.1, 10, 15, 15},
                                 {0.3f, 0.1, 4, -0.18, 0.2, 12, 17, 17},
                                 {0.4f, 0.2, 7, -0.2, 0.4, 15, 20, 20}};
    const Row& r = kRows[b.size];
    const int32_t burst = g_effects.types[kExplosionTypes + 2 * b.size];
    const int32_t core = g_effects.types[kExplosionTypes + 2 * b.size + 1];
    ParticleType_Shape(burst, PT_SHAPE_EXPLOSION);
    ParticleType_Size(burst, r.size, r.size, b.Scaled(r.burstGrowth), 0);
    ParticleType_Orientation(burst, 0, 360, 0, 0, false);
    ParticleType_Direction(burst, 0, 360, 0, 0);
    ParticleType_Speed(burst, b.Scaled(r.speed), b.Scaled(r.speed), b.Scaled(r.slowing), 0);
    ParticleType_Alpha2(burst, 0.6f, 0);
    ParticleType_Life(burst, b.Life(r.lifeMin), b.Life(r.lifeMax));
    ParticleType_Shape(core, PT_SHAPE_EXPLOSION);
    ParticleType_Size(core, r.size, r.size, b.Scaled(r.coreGrowth), 0);
    ParticleType_Orientation(core, 0, 360, 0, 0, false);
    ParticleType_Alpha2(core, 0.8f, 0);
    ParticleType_Life(core, b.Life(r.coreLife), b.Life(r.coreLife));
    b.Create(burst, 20, b.x, b.y);
    // The core passes colour 0, black, instead of the caller's colour. Being created last, it
    // draws over the burst while the system keeps its default oldest-first order.
    ParticleSystem_CreateParticlesColour(b.system, b.x, b.y, core, 0, 1);
}

// Rings and ellipses: one particle growing from nothing while it fades.
void Ring(const Burst& b, bool ellipse)
{
    static const double kRingGrowth[3] = {0.15, 0.25, 0.4}, kEllipseGrowth[3] = {0.2, 0.35, 0.6};
    static const int32_t kLives[3][2] = {{10, 12}, {13, 15}, {18, 20}};
    const int32_t type = TypeFor(ellipse ? kEllipseTypes : kRingTypes, b);
    ParticleType_Shape(type, PT_SHAPE_RING);
    ParticleType_Alpha2(type, 1, 0);
    // A medium ring at factor 1 gains 0.25 per step for 13 to 15 steps and ends near size 3.5,
    // about 224 pixels across with the 64-pixel shape image.
    ParticleType_Size(type, 0, 0, b.Scaled((ellipse ? kEllipseGrowth : kRingGrowth)[b.size]), 0);
    ParticleType_Life(type, b.Life(kLives[b.size][0]), b.Life(kLives[b.size][1]));
    if (ellipse) ParticleType_Scale(type, 1, 0.5f);
    b.Create(type, 1, b.x, b.y);
}

void Firework(const Burst& b)
{
    static const double kSpeeds[3] = {3, 6, 8}, kGravity[3] = {0.1, 0.15, 0.17};
    static const int32_t kLives[3][2] = {{15, 25}, {20, 30}, {30, 40}}, kCounts[3] = {75, 150, 250};
    // One type serves every size: the second of the three.
    const int32_t type = g_effects.types[kFireworkTypes + 1];
    ParticleType_Shape(type, PT_SHAPE_FLARE);
    ParticleType_Size(type, 0.1f, 0.2f, 0, 0);
    ParticleType_Speed(type, b.Scaled(0.5), b.Scaled(kSpeeds[b.size]), 0, 0);
    ParticleType_Direction(type, 0, 360, 0, 0);
    ParticleType_Alpha2(type, 1, 0.4f);
    ParticleType_Life(type, b.Life(kLives[b.size][0]), b.Life(kLives[b.size][1]));
    // 270 points down, as angles run counter-clockwise from 0 at the right. Gravity is held by the
    // type, not by each particle, so particles still flying from an earlier firework share the
    // newest value.
    ParticleType_Gravity(type, b.Scaled(kGravity[b.size]), 270);
    b.Create(type, kCounts[b.size], b.x, b.y);
}

// Smoke puffs scattered around (x, y); rising ones move straight up.
void Smoke(const Burst& b, bool rising)
{
    static const float kSizes[3][2] = {{0.2f, 0.4f}, {0.4f, 0.7f}, {0.4f, 1.0f}};
    static const int32_t kLives[3] = {25, 30, 50}, kCounts[3] = {6, 11, 16}, kSpread[3] = {5, 15, 30};
    static const double kRisingSpeeds[3][2] = {{3, 4}, {5, 6}, {6, 7}};
    const int32_t type = TypeFor(rising ? kSmokeUpTypes : kSmokeTypes, b);
    ParticleType_Shape(type, PT_SHAPE_EXPLOSION);
    ParticleType_Size(type, kSizes[b.size][0], kSizes[b.size][1], b.Scaled(-0.01), 0);
    ParticleType_Alpha2(type, 0.4f, 0);
    ParticleType_Life(type, b.Life(kLives[b.size]), b.Life(kLives[b.size]));
    if (rising) {
        ParticleType_Speed(type, b.Scaled(kRisingSpeeds[b.size][0]), b.Scaled(kRisingSpeeds[b.size][1]), 0, 0);
        ParticleType_Direction(type, 90, 90, 0, 0);
    }
    const int32_t h = kSpread[b.size];
    // Puffs are created one by one because each needs its own position. The x and y offsets are
    // drawn separately, so medium smoke fills a square reaching about 15 pixels either way from
    // the point.
    for (int32_t i = 0; i < kCounts[b.size]; ++i) {
        const float x = b.x - float(h) + float(Random_Int(2 * h));
        const float y = b.y - float(h) + float(Random_Int(2 * h));
        b.Create(type, 1, x, y);
    }
}

// Stars, sparks and flares: one turned particle that shrinks away.
void Shrinking(const Burst& b, int32_t firstType, int32_t shape)
{
    // Size, shrink and life belong together: at factor 1 medium starts at 0.75 and loses 0.03 a
    // step, reaching zero at 25 steps, its whole life. Small (0.4 / 0.02 = 20) and large (1.2 /
    // 0.04 = 30) match too.
    static const float kSizes[3] = {0.4f, 0.75f, 1.2f};
    static const double kShrink[3] = {-0.02, -0.03, -0.04};
    static const int32_t kLives[3] = {20, 25, 30};
    const int32_t type = TypeFor(firstType, b);
    ParticleType_Shape(type, shape);
    ParticleType_Size(type, kSizes[b.size], kSizes[b.size], b.Scaled(kShrink[b.size]), 0);
    ParticleType_Orientation(type, 0, 360, 0, 0, false);
    ParticleType_Life(type, b.Life(kLives[b.size]), b.Life(kLives[b.size]));
    b.Create(type, 1, b.x, b.y);
}

void Cloud(const Burst& b)
{
    static const float kSizes[3] = {2, 4, 8};
    const int32_t type = TypeFor(kCloudTypes, b);
    ParticleType_Shape(type, PT_SHAPE_EXPLOSION);
    ParticleType_Size(type, kSizes[b.size], kSizes[b.size], 0, 0);
    ParticleType_Scale(type, 1, 0.5f);
    // Fades in from invisible to 0.3 at half life, then out again. With the scale above, a medium
    // cloud of size 4 is 256 pixels wide and 128 high.
    ParticleType_Alpha3(type, 0, 0.3f, 0);
    ParticleType_Life(type, b.Life(100), b.Life(100));
    b.Create(type, 1, b.x, b.y);
}

// The current room's size (0 × 0 without a room).
float RoomWidth()
{
    int32_t width = 0, height = 0;
    CurrentRoom_Size(&width, &height);
    return float(width);
}
float RoomHeight()
{
    int32_t width = 0, height = 0;
    CurrentRoom_Size(&width, &height);
    return float(height);
}

// Rain and snow fall over the whole room from above its top edge; the
// position of the call is not used.
void Rain(const Burst& b)
{
    static const int32_t kCounts[3] = {2, 5, 9};
    const int32_t type = g_effects.types[kRainType];
    ParticleType_Shape(type, PT_SHAPE_LINE);
    ParticleType_Size(type, 0.2f, 0.3f, 0, 0);
    // Relative orientation adds the direction of travel to the drawing angle, so the line lies
    // along its fall.
    ParticleType_Orientation(type, 0, 0, 0, 0, true);
    ParticleType_Speed(type, b.Scaled(7), b.Scaled(7), 0, 0);
    ParticleType_Direction(type, 260, 260, 0, 0);
    ParticleType_Alpha1(type, 0.4f);
    // At speed 7 this covers about 1.4 room heights: a height of 480 gives 96 steps and 672 pixels
    // at factor 1, or 192 steps of 3.5 pixels at 0.5.
    const int32_t life = b.Life(RoomHeight() * 0.2);
    ParticleType_Life(type, life, life);
    for (int32_t i = 0; i < kCounts[b.size]; ++i) {
        // Direction 260 leans a little left of straight down, so the start range runs a fifth of a
        // width past the right edge to cover that side.
        const float x = float(Random_Real(1)) * 1.2f * RoomWidth();
        const float y = float(Random_Real(20)) - 30;
        b.Create(type, 1, x, y);
    }
}

void Snow(const Burst& b)
{
    static const int32_t kCounts[3] = {1, 3, 7};
    const int32_t type = g_effects.types[kSnowType];
    ParticleType_Shape(type, PT_SHAPE_SNOW);
    ParticleType_Size(type, 0.1f, 0.25f, 0, 0);
    ParticleType_Alpha1(type, 0.6f);
    ParticleType_Orientation(type, 0, 360, 0, 0, false);
    ParticleType_Speed(type, b.Scaled(2.5), b.Scaled(3), 0, 0);
    ParticleType_Direction(type, 240, 300, 0, 20);
    // For a height of 480 this is 240 steps at factor 1. Leaving the wiggle aside, the slowest
    // flake at 240 or 300 degrees falls about 520 pixels, enough to pass the bottom from 30 above
    // the top.
    const int32_t life = b.Life(RoomHeight() * 0.5);
    ParticleType_Life(type, life, life);
    for (int32_t i = 0; i < kCounts[b.size]; ++i) {
        const float x = float(Random_Real(1)) * 1.2f * RoomWidth() - 60;
        const float y = float(Random_Real(20)) - 30;
        b.Create(type, 1, x, y);
    }
}

} // namespace

// Rate 60 with 58 measured is a ratio of 1.03 and gives 30 / 60 = 0.5; with 40 measured the ratio
// is 1.5 and gives 30 / 40 = 0.75. Both divisors exceed 30 by then, so the result stays above 0
// and at most 1.
double Effect_SpeedFactor()
{
    double rate = 0;
    int32_t speed = 0;
    if (g_NewBehaviour) rate = g_GameClock.GetFPS();
    else if (CurrentRoom_Speed(&speed)) rate = speed;
    const double measured = g_FrameTimers.framesPerSecond;
    if (rate <= 30 || measured <= 30) return 1.0;
    return rate / measured < 1.2 ? 30.0 / rate : 30.0 / measured;
}

void Effect_EnsureSystems()
{
    if (!ParticleSystem_Exists(g_effects.systemBelow)) {
        g_effects.systemBelow = ParticleSystem_Create();
        ParticleSystem_Depth(g_effects.systemBelow, g_NewBehaviour ? 50.0f : 100000.0f);
    }
    if (!ParticleSystem_Exists(g_effects.systemAbove)) {
        g_effects.systemAbove = ParticleSystem_Create();
        ParticleSystem_Depth(g_effects.systemAbove, -100000.0f);
    }
    if (!g_effects.typesMade) {
        // Types are guarded by the flag alone, not looked up one by one like the systems.
        for (int32_t& type : g_effects.types) type = ParticleType_Create();
        g_effects.typesMade = true;
    }
}

void EffectCreate(bool below, int32_t kind, float x, float y, int32_t size, uint32_t colour)
{
    // Must run before the Burst copies a system index, which this call may replace.
    Effect_EnsureSystems();
    const int32_t sizeIndex = size == EF_SIZE_SMALL ? 0 : size == EF_SIZE_LARGE ? 2 : 1;
    const Burst b{below ? g_effects.systemBelow : g_effects.systemAbove, x, y, sizeIndex, colour,
                  Effect_SpeedFactor()};
    switch (kind) {
    case EF_EXPLOSION: Explosion(b); break;
    case EF_RING: Ring(b, false); break;
    case EF_ELLIPSE: Ring(b, true); break;
    case EF_FIREWORK: Firework(b); break;
    case EF_SMOKE: Smoke(b, false); break;
    case EF_SMOKEUP: Smoke(b, true); break;
    case EF_STAR: Shrinking(b, kStarTypes, PT_SHAPE_STAR); break;
    case EF_SPARK: Shrinking(b, kSparkTypes, PT_SHAPE_SPARK); break;
    case EF_FLARE: Shrinking(b, kFlareTypes, PT_SHAPE_FLARE); break;
    case EF_CLOUD: Cloud(b); break;
    case EF_RAIN: Rain(b); break;
    case EF_SNOW: Snow(b); break;
    default: break;
    }
}

void Effect_Clear()
{
    // Either index may name no system yet (or a system a script destroyed).
    ParticleSystem_ClearParticles(g_effects.systemBelow);
    ParticleSystem_ClearParticles(g_effects.systemAbove);
}

// Call it once the type table is emptied: the old types are not destroyed here, and the next
// effect creates a full new set.
void Effect_ForgetTypes()
{
    g_effects.typesMade = false;
}

// Destroyed indices are reused, so a kept one could come to name another system and pass the
// existence check. With -1 the next effect creates both again.
void Effect_ForgetSystems()
{
    g_effects.systemBelow = g_effects.systemAbove = -1;
}
