// Particle types: the type table and the setters. Setters store their values
// unchanged (a minimum may exceed its maximum: the random range then gives
// the minimum).
#include "Particle/Particle_Main.h"

#include "Particle/Particle_Effect.h"

#include <cstddef>
#include <initializer_list>

namespace {

// Runs the change on the type when the index names one.
template <class Change>
void WithType(int32_t index, Change change)
{
    // An index that names no type is passed over silently. The change runs before this returns, so
    // it may use the caller's temporaries.
    if (ParticleType* type = ParticleType_Get(index)) change(*type);
}

} // namespace

bool ParticleType_Exists(int32_t type)
{
    return ParticleType_Get(type) != nullptr;
}

int32_t ParticleType_Create()
{
    // May reuse the index of a destroyed type; particles still carrying that index then follow the
    // new type.
    return ParticleSlot_Add(g_particles.types, new ParticleType());
}

void ParticleType_Destroy(int32_t type)
{
    if (!ParticleType_Exists(type)) return;
    delete g_particles.types[size_t(type)];
    // Particles of this type are not removed: with a null type they age and die but no longer move
    // or change appearance.
    g_particles.types[size_t(type)] = nullptr;
}

void ParticleType_DestroyAll()
{
    // Deleting a null slot does nothing, so empty slots need no test.
    for (ParticleType* type : g_particles.types) delete type;
    std::vector<ParticleType*>().swap(g_particles.types);
    Effect_ForgetTypes();
}

void ParticleType_Clear(int32_t index)
{
    WithType(index, [](ParticleType& t) {
        // The additive setting is carried across the reset; the other settings return to their
        // defaults.
        const bool additive = t.additive;
        t = ParticleType{};
        t.additive = additive;
    });
}

void ParticleType_Shape(int32_t type, int32_t shape)
{
    WithType(type, [=](ParticleType& t) {
        t.shape = shape;
        // Choosing a shape drops the sprite, whereas ParticleType_Sprite leaves the shape alone,
        // so the order of the two calls matters.
        t.sprite = -1;
    });
}

void ParticleType_Sprite(int32_t type, int32_t sprite, bool animate, bool stretch, bool randomFrame)
{
    WithType(type, [=](ParticleType& t) {
        t.sprite = sprite;
        t.animate = animate;
        t.stretch = stretch;
        // Read at birth, where it starts the particle on a random image number instead of 0.
        t.randomFrame = randomFrame;
    });
}

void ParticleType_Size(int32_t type, float min, float max, float increment, float wiggle)
{
    // Minimum and maximum set the size at birth; the increment is read from the type at each
    // update, so changing it also affects living particles.
    WithType(type, [=](ParticleType& t) { t.size = {min, max, increment, wiggle}; });
}

void ParticleType_Scale(int32_t type, float xscale, float yscale)
{
    WithType(type, [=](ParticleType& t) {
        t.xscale = xscale;
        t.yscale = yscale;
    });
}

void ParticleType_Life(int32_t type, int32_t min, int32_t max)
{
    WithType(type, [=](ParticleType& t) {
        // Drawn at birth, so living particles keep the life they have.
        t.lifeMin = min;
        t.lifeMax = max;
    });
}

void ParticleType_Step(int32_t type, int32_t number, int32_t stepType)
{
    WithType(type, [=](ParticleType& t) {
        // A negative number is a chance: −5 spawns one particle in about one step out of five.
        // Naming the type itself as stepType is refused during the update.
        t.stepNumber = number;
        t.stepType = stepType;
    });
}

void ParticleType_Death(int32_t type, int32_t number, int32_t deathType)
{
    WithType(type, [=](ParticleType& t) {
        // Uses the same negative-number chance as step spawning, but the type may name itself, so
        // each death can bring a successor.
        t.deathNumber = number;
        t.deathType = deathType;
    });
}

void ParticleType_Speed(int32_t type, float min, float max, float increment, float wiggle)
{
    WithType(type, [=](ParticleType& t) { t.speed = {min, max, increment, wiggle}; });
}

void ParticleType_Direction(int32_t type, float min, float max, float increment, float wiggle)
{
    WithType(type, [=](ParticleType& t) { t.direction = {min, max, increment, wiggle}; });
}

void ParticleType_Orientation(int32_t type, float min, float max, float increment, float wiggle, bool relative)
{
    WithType(type, [=](ParticleType& t) {
        t.orientation = {min, max, increment, wiggle};
        t.orientationRelative = relative;
    });
}

void ParticleType_Gravity(int32_t type, float amount, float direction)
{
    WithType(type, [=](ParticleType& t) {
        // Added to the velocity at each update, with the direction in degrees; an amount of 0
        // skips the step.
        t.gravityAmount = amount;
        t.gravityDirection = direction;
    });
}

namespace {

void SetColours(int32_t type, int32_t mode, std::initializer_list<uint32_t> values)
{
    // The capture copies the list object but not its values, which last until the caller's
    // SetColours statement ends. That is long enough because WithType runs the change at once.
    WithType(type, [=](ParticleType& t) {
        t.colourMode = mode;
        size_t i = 0;
        // Slots beyond the given values keep what an earlier mode stored there.
        for (uint32_t v : values) t.colour[i++] = v;
    });
}

} // namespace

void ParticleType_Colour1(int32_t type, uint32_t c1)
{
    SetColours(type, PT_COLOUR_ONE, {c1});
}

void ParticleType_Colour2(int32_t type, uint32_t c1, uint32_t c2)
{
    // These two blend over the life; ParticleType_ColourMix stores the same pair but blends once,
    // at birth.
    SetColours(type, PT_COLOUR_TWO, {c1, c2});
}

void ParticleType_Colour3(int32_t type, uint32_t c1, uint32_t c2, uint32_t c3)
{
    SetColours(type, PT_COLOUR_THREE, {c1, c2, c3});
}

void ParticleType_ColourRGB(int32_t type, uint32_t redMin, uint32_t redMax, uint32_t greenMin, uint32_t greenMax,
                            uint32_t blueMin, uint32_t blueMax)
{
    // The order matters: UpdateColour reads minimum and maximum as neighbours, with channels
    // starting at 0, 2 and 4.
    SetColours(type, PT_COLOUR_RGB, {redMin, redMax, greenMin, greenMax, blueMin, blueMax});
}

void ParticleType_ColourHSV(int32_t type, uint32_t hueMin, uint32_t hueMax, uint32_t saturationMin,
                            uint32_t saturationMax, uint32_t valueMin, uint32_t valueMax)
{
    SetColours(type, PT_COLOUR_HSV, {hueMin, hueMax, saturationMin, saturationMax, valueMin, valueMax});
}

void ParticleType_ColourMix(int32_t type, uint32_t c1, uint32_t c2)
{
    SetColours(type, PT_COLOUR_MIX, {c1, c2});
}

void ParticleType_Alpha1(int32_t type, float alpha)
{
    ParticleType_Alpha3(type, alpha, alpha, alpha);
}

void ParticleType_Alpha2(int32_t type, float alpha1, float alpha3)
{
    // The mean as the middle value makes the fade a straight line: 1 and 0 give 1, 0.5, 0.
    ParticleType_Alpha3(type, alpha1, (alpha1 + alpha3) / 2, alpha3);
}

void ParticleType_Alpha3(int32_t type, float alpha1, float alpha2, float alpha3)
{
    WithType(type, [=](ParticleType& t) {
        // The three values apply at birth, half life and the end of life, with linear blending
        // between them.
        t.alpha[0] = alpha1;
        t.alpha[1] = alpha2;
        t.alpha[2] = alpha3;
    });
}

void ParticleType_Blend(int32_t type, bool additive)
{
    WithType(type, [=](ParticleType& t) { t.additive = additive; });
}
