// The particle engine: tables of particle types and particle systems, the
// particles and emitters a system owns, the step's update of every system,
// the drawing of a system's particles (sprites or textured shape quads) and
// the depth services through which the room drawing interleaves systems with
// instances. Types, systems and emitters are named by indices into tables; a
// destroyed index is reused by the next create of its kind. Every operation
// checks its indices and does nothing (or answers the neutral value) for one
// that names nothing. Particles live in system coordinates: the system's
// position is added only when drawing. Main thread only.
#pragma once

#include "Particle/Particle_Slots.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct TextureObject;

// Particle shapes (the type's shape; images 1 to 14 of the built-in image table).
enum : int32_t {
    PT_SHAPE_PIXEL,
    PT_SHAPE_DISK,
    PT_SHAPE_SQUARE,
    PT_SHAPE_LINE,
    PT_SHAPE_STAR,
    PT_SHAPE_CIRCLE,
    PT_SHAPE_RING,
    PT_SHAPE_SPHERE,
    PT_SHAPE_FLARE,
    PT_SHAPE_SPARK,
    PT_SHAPE_EXPLOSION,
    PT_SHAPE_CLOUD,
    PT_SHAPE_SMOKE,
    PT_SHAPE_SNOW,
    PARTICLE_SHAPE_COUNT
};
// Side of every shape image; a particle of size 1 covers it exactly.
constexpr int32_t PARTICLE_SHAPE_SIDE = 64;

// Distributions of emitter regions and of random ranges.
enum : int32_t { PS_DISTR_LINEAR, PS_DISTR_GAUSSIAN, PS_DISTR_INVGAUSSIAN };
// Emitter region shapes.
enum : int32_t { PS_SHAPE_RECTANGLE, PS_SHAPE_ELLIPSE, PS_SHAPE_DIAMOND, PS_SHAPE_LINE };

// Colour modes of a type.
enum : int32_t {
    PT_COLOUR_ONE,   // colour 1
    PT_COLOUR_TWO,   // colour 1 to colour 2 over the life
    PT_COLOUR_THREE, // colour 1, 2 at half life, 3 at death
    PT_COLOUR_RGB,   // each channel from its (min, max) range at birth
    PT_COLOUR_HSV,   // hue, saturation and value from their ranges at birth
    PT_COLOUR_MIX,   // a random mix of colours 1 and 2 at birth
};

// A random range with a per-step change and a drawing-time oscillation.
struct ParticleRange {
    float min = 0, max = 0, increment = 0, wiggle = 0;
};

struct ParticleType {
    int32_t sprite = -1;      // a valid sprite takes precedence over the shape
    bool animate = true;      // sprite frames advance with the age
    bool stretch = false;     // the animation spans the whole life
    bool randomFrame = false; // each particle starts on a random frame
    int32_t shape = PT_SHAPE_PIXEL;
    ParticleRange size{1, 1, 0, 0};
    float xscale = 1, yscale = 1;
    int32_t lifeMin = 100, lifeMax = 100; // steps
    int32_t deathType = 0, deathNumber = 0;
    int32_t stepType = 0, stepNumber = 0;
    ParticleRange speed;       // pixels per step
    ParticleRange direction;   // degrees, counter-clockwise, 0 = right
    float gravityAmount = 0;
    float gravityDirection = 270;
    ParticleRange orientation; // drawing angle in degrees
    bool orientationRelative = false;
    int32_t colourMode = PT_COLOUR_ONE;
    // Modes 0 to 2 and 5: colours 1 to 3; modes 3 and 4: (min, max) of each channel in order.
    uint32_t colour[6] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, 0, 0};
    float alpha[3] = {1, 1, 1}; // at birth, half life and death
    bool additive = false;
};

struct Particle {
    bool alive;
    int32_t type;
    int32_t age, life;
    float x, y;
    float xprevious, yprevious;
    float speed, direction, angle;
    uint32_t colour;
    float alpha;
    float size;
    int32_t image; // starting sprite frame
    int32_t seed;  // 0..99999, the phase of the wiggles
};

struct ParticleEmitter {
    bool live = true;
    int32_t number = 0; // streamed per update; negative: a chance of one in |number|
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    int32_t distribution = PS_DISTR_LINEAR;
    int32_t shape = PS_SHAPE_RECTANGLE;
    int32_t type = 0;
};

struct ParticleSystem {
    // The list holds `particles.size()` slots; the first `count` are live.
    std::vector<Particle> particles;
    int32_t count = 0;
    std::vector<ParticleEmitter> emitters;
    bool oldToNew = true; // draw the oldest first
    float depth = 0;
    float x = 0, y = 0;   // drawing offset
    bool automaticUpdate = true;
    bool automaticDraw = true;
    int32_t layerElement = -1; // its particle-system element in the layer runtime
};

// The most particles one system holds by default (about a gigabyte).
constexpr int32_t PARTICLE_SYSTEM_MAX_PARTICLES = 16 * 1024 * 1024;

// The tables. A null slot is free; creation takes the first free slot or
// appends one.
struct ParticleTables {
    std::vector<ParticleType*> types;
    std::vector<ParticleSystem*> systems;
    TextureObject* shapeTextures[PARTICLE_SHAPE_COUNT] = {};
    // The most particles one system holds: creation beyond it (or beyond what
    // memory gives) is cut short with a line on the runner's log, so no
    // count a script asks for can exhaust memory.
    int32_t particleLimit = PARTICLE_SYSTEM_MAX_PARTICLES;
};
extern ParticleTables g_particles;
// The most particles created in one update by particles born in that same
// update (death and step spawning chains whose lives end at once).
constexpr int32_t PARTICLE_SPAWN_CHAIN_LIMIT = 1000000;

// How a system reaches the room layers (layer runtime): the layer module
// fills the table at its start-up.
struct ParticleLayerHooks {
    // A particle-system element for the system on the current room's layer at
    // the depth (a managed layer made there when none exists); its id, or -1.
    int32_t (*addElement)(int32_t system, int32_t depth) = nullptr;
    // Removes that element from the current room (an emptied managed layer goes).
    void (*removeElement)(int32_t elementId) = nullptr;
};
extern ParticleLayerHooks g_particleLayerHooks;

// A real in [min, max) from the runtime's generator; min when max ≤ min.
float Particle_RandomRange(float min, float max, int32_t distribution);
// The triangle wave of the wiggles: p − 1 up to 2, then 3 − p (p in [0, 4)).
float Particle_Wiggle(float phase);

// ---------------------------------------------------------------------------
// Types.

int32_t ParticleType_Create();
void ParticleType_Destroy(int32_t type);
bool ParticleType_Exists(int32_t type);
// The type, or null when the index names none (inline: every particle's
// update and drawing looks its type up).
inline ParticleType* ParticleType_Get(int32_t type)
{
    return ParticleSlot_Get(g_particles.types, type);
}
// Every field back to its default except the additive flag.
void ParticleType_Clear(int32_t type);
void ParticleType_Shape(int32_t type, int32_t shape);
void ParticleType_Sprite(int32_t type, int32_t sprite, bool animate, bool stretch, bool randomFrame);
void ParticleType_Size(int32_t type, float min, float max, float increment, float wiggle);
void ParticleType_Scale(int32_t type, float xscale, float yscale);
void ParticleType_Life(int32_t type, int32_t min, int32_t max);
void ParticleType_Step(int32_t type, int32_t number, int32_t stepType);
void ParticleType_Death(int32_t type, int32_t number, int32_t deathType);
void ParticleType_Speed(int32_t type, float min, float max, float increment, float wiggle);
void ParticleType_Direction(int32_t type, float min, float max, float increment, float wiggle);
void ParticleType_Orientation(int32_t type, float min, float max, float increment, float wiggle, bool relative);
void ParticleType_Gravity(int32_t type, float amount, float direction);
void ParticleType_Colour1(int32_t type, uint32_t c1);
void ParticleType_Colour2(int32_t type, uint32_t c1, uint32_t c2);
void ParticleType_Colour3(int32_t type, uint32_t c1, uint32_t c2, uint32_t c3);
void ParticleType_ColourRGB(int32_t type, uint32_t redMin, uint32_t redMax, uint32_t greenMin, uint32_t greenMax,
                            uint32_t blueMin, uint32_t blueMax);
void ParticleType_ColourHSV(int32_t type, uint32_t hueMin, uint32_t hueMax, uint32_t saturationMin,
                            uint32_t saturationMax, uint32_t valueMin, uint32_t valueMax);
void ParticleType_ColourMix(int32_t type, uint32_t c1, uint32_t c2);
void ParticleType_Alpha1(int32_t type, float alpha);
// Alpha at half life is the mean of the two.
void ParticleType_Alpha2(int32_t type, float alpha1, float alpha3);
void ParticleType_Alpha3(int32_t type, float alpha1, float alpha2, float alpha3);
void ParticleType_Blend(int32_t type, bool additive);
// Every type freed, the table emptied; the simple effects make theirs again.
void ParticleType_DestroyAll();

// ---------------------------------------------------------------------------
// Systems.

int32_t ParticleSystem_Create();
void ParticleSystem_Destroy(int32_t system);
bool ParticleSystem_Exists(int32_t system);
// The system, or null when the index names none.
inline ParticleSystem* ParticleSystem_Get(int32_t system)
{
    return ParticleSlot_Get(g_particles.systems, system);
}
// Particles and emitters freed, settings back to their defaults, layer element removed.
void ParticleSystem_Clear(int32_t system);
void ParticleSystem_DrawOrder(int32_t system, bool oldToNew);
void ParticleSystem_Depth(int32_t system, float depth);
void ParticleSystem_Position(int32_t system, float x, float y);
void ParticleSystem_AutomaticUpdate(int32_t system, bool on);
void ParticleSystem_AutomaticDraw(int32_t system, bool on);
// One update whatever the automatic flag: ageing (with death and step
// spawning), motion, appearance, then the emitters' streams.
void ParticleSystem_Update(int32_t system);
// The step's particle phase: every system with automatic update, in index order.
void ParticleSystem_UpdateAll();
void ParticleSystem_DestroyAll();
void ParticleSystem_CreateParticles(int32_t system, float x, float y, int32_t type, int32_t number);
// As above, each new particle taking the colour (until a two- or three-colour
// type changes it at the next update).
void ParticleSystem_CreateParticlesColour(int32_t system, float x, float y, int32_t type, uint32_t colour,
                                          int32_t number);
void ParticleSystem_ClearParticles(int32_t system);
int32_t ParticleSystem_ParticleCount(int32_t system);

// ---------------------------------------------------------------------------
// Emitters.

// A live emitter in the first free slot (or a new one); -1 for a bad system.
int32_t ParticleEmitter_Create(int32_t system);
void ParticleEmitter_Destroy(int32_t system, int32_t emitter);
void ParticleSystem_DestroyAllEmitters(int32_t system);
bool ParticleEmitter_Exists(int32_t system, int32_t emitter);
// Empty region, no stream.
void ParticleEmitter_Clear(int32_t system, int32_t emitter);
void ParticleEmitter_Region(int32_t system, int32_t emitter, float xmin, float xmax, float ymin, float ymax,
                            int32_t shape, int32_t distribution);
// Creates particles in the region now; a negative number is a chance of one in |number|.
void ParticleEmitter_Burst(int32_t system, int32_t emitter, int32_t type, int32_t number);
// The type and number streamed at every update.
void ParticleEmitter_Stream(int32_t system, int32_t emitter, int32_t type, int32_t number);

// ---------------------------------------------------------------------------
// Drawing and depth services.

// Draws the particles whatever the automatic flag, oldest or newest first.
void ParticleSystem_Draw(int32_t system);
void ParticleSystem_DrawIfAutomatic(int32_t system);
// Over the systems that exist and draw automatically: the largest depth, or −1e9.
float ParticleSystem_MaxDrawDepth();
// The largest depth strictly below `depth`, or −1e9.
float ParticleSystem_NextDrawDepthBelow(float depth);
// Draws, in index order, those whose depth lies within 0.01 of `depth`.
void ParticleSystem_DrawAtDepth(float depth);
// The depth the services answer when no system is left.
constexpr float PARTICLE_NO_DEPTH = -1e9f;

// ---------------------------------------------------------------------------
// Lifecycle.

// The shape textures (graphics start; made again on a later call).
void Particle_Init();
// Every type and system destroyed (before start-up).
void Particle_ClearAll();
// Everything freed, the shape textures too (shutdown).
void Particle_Quit();
// Room end and room start in the layer runtime: every system loses its layer
// element, then gets one in the new room.
void ParticleSystem_UnbindLayerElements();
void ParticleSystem_BindLayerElements();
