// Particle systems: the system table, particle creation, emitters and the
// update passes (ageing with death and step spawning, motion, appearance,
// streams).
#include "Particle/Particle_Main.h"

#include "Platform/Console.h"
#include "Base/Error.h"
#include "Base/ProfileMarkers.h"
#include "Base/Random.h"
#include "Graphics_API/Graphics_Colour.h"
#include "Option/Option_Header.h"
#include "Particle/Particle_Effect.h"

#include <algorithm>
#include <cmath>
#include <new>

// Keeps the particle systems and moves them on one step at a time. Births from direct calls,
// emitter bursts, deaths and step spawning go through CreateParticles, which asks MakeRoom for
// list space and fills each record with Setup. In a system's list the first `count` records are
// the particles in play and the rest is spare room, so the list and the count must change
// together. An update ages, moves, recolours and then streams, in that order. Systems, types and
// emitters are named by index and looked up again on use, so a stale index finds null or whatever
// took its slot.
ParticleTables g_particles;
ParticleLayerHooks g_particleLayerHooks;

namespace {

constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;
constexpr float kDegreesToRadiansF = float(kDegreesToRadians);

// A point of the rejection sampling on [−3, 3) under the bell curve.
double GaussianDraw()
{
    // Each try takes two random numbers and is kept with the chance exp(−x²/2): near 0 almost
    // surely, at x = 2 about 13.5% of the time. Some 42% of tries pass, so a draw averages about
    // 2.4 rounds.
    for (;;) {
        const double x = (Random_Real(1) - 0.5) * 6.0;
        if (Random_Real(1) < std::exp(-x * x / 2.0)) return x;
    }
}

// A chance of one in |number| for a negative number: 1 or 0; else the number.
int32_t ChanceOfOne(int32_t number)
{
    if (number >= 0) return number;
    // For −4 the draw spans 0 to 4 and truncates to 0 a quarter of the time; −1 gives 1. Negating
    // after the conversion to double keeps the lowest int32 from overflowing.
    return int64_t(Random_Real(1) * -double(number)) == 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Layer elements (layer runtime).

// The element goes on the layer at the depth truncated toward zero (kept
// within the integers a layer depth can hold).
void AddLayerElement(int32_t index, ParticleSystem& ps)
{
    // The clamp comes before the cast because converting a float beyond the int32 range is
    // undefined. Without the new behaviour or the hook, layerElement is left as it was.
    if (g_NewBehaviour && g_particleLayerHooks.addElement)
        ps.layerElement = g_particleLayerHooks.addElement(index, int32_t(std::clamp(ps.depth, -2.0e9f, 2.0e9f)));
}

void RemoveLayerElement(ParticleSystem& ps)
{
    if (ps.layerElement != -1 && g_particleLayerHooks.removeElement)
        g_particleLayerHooks.removeElement(ps.layerElement);
    // Reset even when there is no hook to call, so a second removal does nothing and
    // BindLayerElements sees the system as unbound.
    ps.layerElement = -1;
}

// ---------------------------------------------------------------------------
// Particles.

// The colour at birth (age or life 0 or less), or over the life.
void UpdateColour(Particle& p, const ParticleType& t)
{
    // Setup zeroes the age before calling, so births take this branch. Catching a life of 0 here
    // also protects the divisions by life below.
    if (p.age <= 0 || p.life <= 0) {
        // `pair` is the position of a channel's minimum, with its maximum right after it. The draw
        // passes through int64 because a large uint32 can round up to 2^32 as a float, which
        // uint32 cannot hold; the mask then keeps the low byte, so 300 becomes 44.
        const auto channel = [&t](int pair) {
            return uint32_t(int64_t(Particle_RandomRange(float(t.colour[pair]), float(t.colour[pair + 1]),
                                                         PS_DISTR_LINEAR))) &
                   0xFF;
        };
        switch (t.colourMode) {
        case PT_COLOUR_RGB: {
            // Separate declarators fix the drawing order as red, green, blue. As call arguments
            // the order would be unspecified, and the same random sequence could give different
            // colours.
            const uint32_t red = channel(0), green = channel(2), blue = channel(4);
            p.colour = Colour_Make(red, green, blue);
            break;
        }
        case PT_COLOUR_HSV: {
            const uint32_t hue = channel(0), saturation = channel(2), value = channel(4);
            p.colour = HSV_ToColour(HSV_Pack(hue, saturation, value));
            break;
        }
        // One draw sets the whole blend, where the RGB and HSV modes draw once for each channel.
        case PT_COLOUR_MIX: p.colour = Colour_Merge(t.colour[0], t.colour[1], float(Random_Real(1))); break;
        default: p.colour = t.colour[0]; break;
        }
        return;
    }
    // Only the two- and three-colour modes change with age; the others match neither branch and
    // keep the colour from birth.
    if (t.colourMode == PT_COLOUR_TWO) {
        p.colour = Colour_Merge(t.colour[0], t.colour[1], std::min(float(p.age) / float(p.life), 1.0f));
    } else if (t.colourMode == PT_COLOUR_THREE) {
        // Runs from 0 to 2 over the life, 1 being the middle colour: at age 15 of 20 it is 1.5,
        // half way from the second colour to the third.
        const float along = std::min(2.0f * float(p.age) / float(p.life), 2.0f);
        p.colour = along < 1 ? Colour_Merge(t.colour[0], t.colour[1], along)
                             : Colour_Merge(t.colour[1], t.colour[2], along - 1);
    }
}

// The slot may still hold a particle removed earlier, so values are written afresh here rather
// than assumed to be at their defaults. Ranges are drawn once, at birth; later changes to a type's
// minimum or maximum do not reach particles already born.
void Setup(Particle& p, float x, float y, int32_t typeIndex, const ParticleType& t)
{
    p.alive = true;
    p.type = typeIndex;
    p.x = p.xprevious = x;
    p.y = p.yprevious = y;
    p.speed = Particle_RandomRange(t.speed.min, t.speed.max, PS_DISTR_LINEAR);
    p.direction = Particle_RandomRange(t.direction.min, t.direction.max, PS_DISTR_LINEAR);
    p.angle = Particle_RandomRange(t.orientation.min, t.orientation.max, PS_DISTR_LINEAR);
    // The cast drops the fraction, so a range of 10 to 20 gives 10 to 19 in practice, while equal
    // bounds give exactly that life.
    p.life = int32_t(Particle_RandomRange(float(t.lifeMin), float(t.lifeMax), PS_DISTR_LINEAR));
    p.age = 0;
    // Must follow the assignments to age and life, which UpdateColour reads.
    UpdateColour(p, t);
    p.alpha = t.alpha[0];
    p.size = Particle_RandomRange(t.size.min, t.size.max, PS_DISTR_LINEAR);
    p.image = t.randomFrame ? int32_t(Random_Int(10000)) : 0;
    // Shifts the wiggle phase in UpdateMotion, so particles born together do not all swing in
    // step.
    p.seed = int32_t(Random_Int(100000));
}

// Room for `number` more live particles; how many fit. The list grows by at
// least 100 slots (geometrically, so a stream of single particles does not
// copy the list each time), never past the system limit nor what memory gives.
int32_t MakeRoom(ParticleSystem& ps, int32_t number)
{
    // Negative when the count is already over the limit; the clamps below turn that into no room.
    const int32_t wanted = std::min(number, g_particles.particleLimit - ps.count);
    const size_t needed = size_t(ps.count) + size_t(std::max(wanted, 0));
    if (needed > ps.particles.size()) {
        // From an empty list a request for 5 gives 100 slots; from 300 full slots a request for 1
        // gives 450.
        const size_t grown = std::max({needed, ps.particles.size() + 100, ps.particles.size() * 3 / 2});
        // The roomier size first, then just what is needed; when memory gives
        // neither, the list stays and the creation is cut to it.
        for (const size_t size : {std::min(grown, size_t(g_particles.particleLimit)), needed}) {
            try {
                ps.particles.resize(size);
                // Stops at the first size that fits; going on would shrink the list back to the
                // bare need.
                break;
            } catch (const std::bad_alloc&) {
            }
        }
    }
    // Measured from the size the list really has, which covers both the limit and a failed growth.
    // With a limit of 1000 and 990 in play, a request for 25 makes 10 and reports 15.
    const int32_t room = std::min(wanted, int32_t(ps.particles.size()) - ps.count);
    if (room < number)
        g_runnerConsole->Output("part_particles_create :: particle system is full, %d particles not created\n",
                                number - std::max(room, 0));
    return std::max(room, 0);
}

// May reallocate the system's particle list, so callers must not use a Particle reference from
// before the call. A null `colour` leaves the colour to the type.
void CreateParticles(int32_t system, float x, float y, int32_t typeIndex, int32_t number, const uint32_t* colour)
{
    ParticleSystem* ps = ParticleSystem_Get(system);
    if (ps == nullptr) {
        g_runnerConsole->Output("part_particles_create :: particle system does not exist!");
        return;
    }
    const ParticleType* type = ParticleType_Get(typeIndex);
    if (type == nullptr) {
        g_runnerConsole->Output("part_particles_create :: particle type does not exist!");
        return;
    }
    if (number < 1) return;
    // Room is made once ahead of the loop, so the list does not move while the records are filled.
    const int32_t made = MakeRoom(*ps, number);
    for (int32_t i = 0; i < made; ++i) {
        Particle& p = ps->particles[size_t(ps->count++)];
        Setup(p, x, y, typeIndex, *type);
        // Lasts for types with a fixed birth colour; in the two- and three-colour modes the next
        // UpdateAppearance replaces it.
        if (colour != nullptr) p.colour = *colour;
    }
}

// Finds the slot whether or not its emitter is live; LiveEmitter adds that test. The pointer leads
// into the emitter vector and is lost when ParticleEmitter_Create grows it.
ParticleEmitter* EmitterOf(ParticleSystem* ps, int32_t emitter)
{
    if (ps == nullptr || emitter < 0 || size_t(emitter) >= ps->emitters.size()) return nullptr;
    return &ps->emitters[size_t(emitter)];
}

ParticleEmitter* LiveEmitter(int32_t system, int32_t emitter)
{
    ParticleEmitter* e = EmitterOf(ParticleSystem_Get(system), emitter);
    return e != nullptr && e->live ? e : nullptr;
}

// ---------------------------------------------------------------------------
// The update passes.

// Ages every particle, spawning at death and at each step; particles spawned
// here are aged in the same pass. Then the dead are removed, the survivors
// keeping their order.
void AgeParticles(int32_t system, ParticleSystem& ps)
{
    // Particles at this index or later were born during this pass. The loop reads the count afresh
    // each round, which is how it reaches them.
    const int32_t bornBefore = ps.count;
    int32_t chainSpawned = 0;
    bool chainCut = false;
    for (int32_t i = 0; i < ps.count; ++i) {
        Particle& p = ps.particles[size_t(i)];
        ++p.age;
        const ParticleType* type = ParticleType_Get(p.type);
        if (type == nullptr) {
            // A particle whose type is gone still ages and dies, but spawns nothing.
            if (p.age >= p.life) p.alive = false;
            continue;
        }
        int32_t spawnType, spawnNumber;
        if (p.age >= p.life) {
            p.alive = false;
            spawnType = type->deathType;
            spawnNumber = ChanceOfOne(type->deathNumber);
        } else {
            spawnType = type->stepType;
            spawnNumber = ChanceOfOne(type->stepNumber);
            // The ban covers step spawning only; a dying particle may leave others of its own
            // type. The particle itself lives on, and only this spawn is dropped.
            if (spawnNumber > 0 && spawnType == p.type) {
                Error_ReportRuntime("Error: a particle cannot spawn another of the same type", false);
                continue;
            }
        }
        if (spawnNumber <= 0) continue;
        // A particle born in this pass that spawns at once could start a chain
        // without end (lives of one step spawning each other): such spawns
        // have a budget per pass.
        if (i >= bornBefore) {
            // Tested before the new number is added, so the last spawn allowed may carry the total
            // past the limit. Particles older than the pass are not counted.
            if (chainSpawned >= PARTICLE_SPAWN_CHAIN_LIMIT) {
                if (!chainCut)
                    g_runnerConsole->Output("part_system_update :: particles spawning at birth stopped after %d\n",
                                            chainSpawned);
                chainCut = true;
                continue;
            }
            chainSpawned += spawnNumber;
        }
        // Creation may move the list: read the position first.
        const float x = p.x, y = p.y;
        CreateParticles(system, x, y, spawnType, spawnNumber, nullptr);
    }
    int32_t kept = 0;
    // `kept` is at most `i`, so a record is copied onto itself or an earlier slot and no unread
    // one is overwritten. The freed slots at the end stay allocated for later births.
    for (int32_t i = 0; i < ps.count; ++i)
        if (ps.particles[size_t(i)].alive) ps.particles[size_t(kept++)] = ps.particles[size_t(i)];
    ps.count = kept;
}

void UpdateMotion(ParticleSystem& ps)
{
    for (int32_t i = 0; i < ps.count; ++i) {
        Particle& p = ps.particles[size_t(i)];
        const ParticleType* type = ParticleType_Get(p.type);
        if (type == nullptr) continue;
        p.xprevious = p.x;
        p.yprevious = p.y;
        // A negative increment slows the particle to a stop instead of turning it round.
        p.speed = std::max(p.speed + type->speed.increment, 0.0f);
        p.direction += type->direction.increment;
        p.angle += type->orientation.increment;
        if (type->gravityAmount != 0) {
            // Velocity and gravity are added as vectors, with y growing downward, hence the
            // negated sines. Speed 3 at 0 degrees with gravity 4 at 270 gives (3, 4): speed 5,
            // direction about 306.87.
            const double d = p.direction * kDegreesToRadians, g = type->gravityDirection * kDegreesToRadians;
            const double vx = p.speed * std::cos(d) + type->gravityAmount * std::cos(g);
            const double vy = -p.speed * std::sin(d) - type->gravityAmount * std::sin(g);
            p.speed = float(std::sqrt(vx * vx + vy * vy));
            // A vector that cancels out keeps the direction it had.
            if (p.speed != 0) {
                double degrees = -std::atan2(vy, vx) / kDegreesToRadians;
                // atan2 gives −180 to 180, so negative angles get a full turn. A tiny negative can
                // round to exactly 360, which the next line turns into 0.
                if (degrees < 0) degrees += 360.0;
                p.direction = float(degrees >= 360.0 ? 0.0 : degrees);
            }
        }
        // Wiggle goes into these copies only. Written back to the particle it would pile up from
        // step to step.
        float direction = p.direction, speed = p.speed;
        // Direction swings over 24 steps and speed over 20, both scaled to the 0 to 4 phase that
        // Particle_Wiggle expects. The seed picks where in the cycle a particle starts.
        if (type->direction.wiggle != 0)
            direction += type->direction.wiggle * Particle_Wiggle(float((p.age + 3 * p.seed) % 24) / 6.0f);
        if (type->speed.wiggle != 0)
            speed += type->speed.wiggle * Particle_Wiggle(float((p.age + 4 * p.seed) % 20) / 5.0f);
        const float moving = direction * kDegreesToRadiansF;
        p.x += std::cos(moving) * speed;
        p.y -= std::sin(moving) * speed;
    }
}

void UpdateAppearance(ParticleSystem& ps)
{
    for (int32_t i = 0; i < ps.count; ++i) {
        Particle& p = ps.particles[size_t(i)];
        const ParticleType* type = ParticleType_Get(p.type);
        if (type == nullptr) continue;
        p.size = std::max(p.size + type->size.increment, 0.0f);
        UpdateColour(p, *type);
        if (p.life <= 0) {
            p.alpha = type->alpha[1];
            continue;
        }
        // Below 2 during an update, because AgeParticles has already removed particles whose age
        // reached their life. At age 5 of 20 it is 0.5, an even mix of the first two alphas.
        const float along = 2.0f * float(p.age) / float(p.life);
        p.alpha = along < 1 ? (1 - along) * type->alpha[0] + along * type->alpha[1]
                            : (2 - along) * type->alpha[1] + (along - 1) * type->alpha[2];
    }
}

void Stream(int32_t system, ParticleSystem& ps)
{
    for (size_t e = 0; e < ps.emitters.size(); ++e) {
        // The reference holds across the burst, which grows the particle list but not the emitter
        // list. A negative number is passed on and becomes a chance there.
        const ParticleEmitter& emitter = ps.emitters[e];
        if (emitter.live && emitter.number != 0)
            ParticleEmitter_Burst(system, int32_t(e), emitter.type, emitter.number);
    }
}

} // namespace

float Particle_RandomRange(float min, float max, int32_t distribution)
{
    const float range = max - min;
    // An empty or reversed range returns the minimum without using up a random number.
    if (range <= 0) return min;
    switch (distribution) {
    // Maps −3 to 3 onto the range with the peak in the middle, so 10 to 20 clusters round 15.
    case PS_DISTR_GAUSSIAN: return min + float((GaussianDraw() + 3.0) / 6.0) * range;
    case PS_DISTR_INVGAUSSIAN: {
        double x = GaussianDraw();
        // Moves the lower half of the bell above the upper half, so results gather at both ends:
        // 0.6 lands at 0.1 of the range and −0.6 at 0.9.
        if (x < 0) x += 6.0;
        return min + float(x / 6.0) * range;
    }
    default: return min + float(Random_Real(1)) * range;
    }
}

float Particle_Wiggle(float phase)
{
    // A triangle wave for phases from 0 to 4: −1 at 0, 0 at 1, 1 at 2, 0 at 3, then back towards
    // −1.
    return phase <= 2 ? phase - 1 : 3 - phase;
}

// ---------------------------------------------------------------------------
// Systems.

bool ParticleSystem_Exists(int32_t system)
{
    return ParticleSystem_Get(system) != nullptr;
}

int32_t ParticleSystem_Create()
{
    ParticleSystem* ps = new ParticleSystem();
    const int32_t index = ParticleSlot_Add(g_particles.systems, ps);
    // Comes after the slot is taken, because the element is created with the system's index.
    AddLayerElement(index, *ps);
    return index;
}

void ParticleSystem_Clear(int32_t system)
{
    ParticleSystem* ps = ParticleSystem_Get(system);
    if (ps == nullptr) return;
    // Must come before the reset, which overwrites the handle needed to remove the element.
    RemoveLayerElement(*ps);
    *ps = ParticleSystem{};
}

void ParticleSystem_Destroy(int32_t system)
{
    if (!ParticleSystem_Exists(system)) return;
    ParticleSystem_Clear(system);
    delete g_particles.systems[size_t(system)];
    // The slot is emptied, not erased, so other systems keep their indices and a later system can
    // take this one.
    g_particles.systems[size_t(system)] = nullptr;
}

void ParticleSystem_DestroyAll()
{
    // Going through ParticleSystem_Destroy takes each system's element off its layer before the
    // table is dropped.
    for (size_t i = 0; i < g_particles.systems.size(); ++i) ParticleSystem_Destroy(int32_t(i));
    std::vector<ParticleSystem*>().swap(g_particles.systems);
    Effect_ForgetSystems();
}

void ParticleSystem_DrawOrder(int32_t system, bool oldToNew)
{
    if (ParticleSystem* ps = ParticleSystem_Get(system)) ps->oldToNew = oldToNew;
}

void ParticleSystem_Depth(int32_t system, float depth)
{
    ParticleSystem* ps = ParticleSystem_Get(system);
    if (ps == nullptr) return;
    ps->depth = depth;
    if (g_NewBehaviour) {
        // The element was placed by the old depth, so it is removed and added anew at the new one.
        RemoveLayerElement(*ps);
        AddLayerElement(system, *ps);
    }
}

void ParticleSystem_Position(int32_t system, float x, float y)
{
    if (ParticleSystem* ps = ParticleSystem_Get(system)) {
        ps->x = x;
        ps->y = y;
    }
}

void ParticleSystem_AutomaticUpdate(int32_t system, bool on)
{
    if (ParticleSystem* ps = ParticleSystem_Get(system)) ps->automaticUpdate = on;
}

void ParticleSystem_AutomaticDraw(int32_t system, bool on)
{
    if (ParticleSystem* ps = ParticleSystem_Get(system)) ps->automaticDraw = on;
}

void ParticleSystem_Update(int32_t system)
{
    ParticleSystem* ps = ParticleSystem_Get(system);
    if (ps == nullptr) return;
    // Ageing first means the dead are not moved, while particles they spawn move in the same
    // update. Streaming last leaves new particles at their birth position and age 0 until the next
    // update.
    AgeParticles(system, *ps);
    UpdateMotion(*ps);
    UpdateAppearance(*ps);
    Stream(system, *ps);
}

void ParticleSystem_UpdateAll()
{
    ProfilePhase profile(PHASE_PARTICLE_UPDATE_ALL);
    for (size_t i = 0; i < g_particles.systems.size(); ++i) {
        const ParticleSystem* ps = g_particles.systems[i];
        if (ps != nullptr && ps->automaticUpdate) ParticleSystem_Update(int32_t(i));
    }
}

void ParticleSystem_CreateParticles(int32_t system, float x, float y, int32_t type, int32_t number)
{
    CreateParticles(system, x, y, type, number, nullptr);
}

void ParticleSystem_CreateParticlesColour(int32_t system, float x, float y, int32_t type, uint32_t colour,
                                          int32_t number)
{
    CreateParticles(system, x, y, type, number, &colour);
}

void ParticleSystem_ClearParticles(int32_t system)
{
    ParticleSystem* ps = ParticleSystem_Get(system);
    if (ps == nullptr) return;
    // Swapping with an empty vector releases the memory, which clear() would keep. Emitters and
    // system settings stay.
    std::vector<Particle>().swap(ps->particles);
    ps->count = 0;
}

int32_t ParticleSystem_ParticleCount(int32_t system)
{
    const ParticleSystem* ps = ParticleSystem_Get(system);
    return ps != nullptr ? ps->count : 0;
}

void ParticleSystem_UnbindLayerElements()
{
    for (ParticleSystem* ps : g_particles.systems)
        if (ps != nullptr) RemoveLayerElement(*ps);
}

void ParticleSystem_BindLayerElements()
{
    for (size_t i = 0; i < g_particles.systems.size(); ++i) {
        ParticleSystem* ps = g_particles.systems[i];
        // Skips systems that already have an element, so binding again does not add a second one.
        if (ps != nullptr && ps->layerElement == -1) AddLayerElement(int32_t(i), *ps);
    }
}

// ---------------------------------------------------------------------------
// Emitters.

int32_t ParticleEmitter_Create(int32_t system)
{
    ParticleSystem* ps = ParticleSystem_Get(system);
    if (ps == nullptr) return -1;
    size_t slot = 0;
    while (slot < ps->emitters.size() && ps->emitters[slot].live) ++slot;
    if (slot == ps->emitters.size()) ps->emitters.emplace_back();
    // Wipes the region and stream that a destroyed emitter may have left in a reused slot.
    ps->emitters[slot] = ParticleEmitter{};
    return int32_t(slot);
}

void ParticleEmitter_Destroy(int32_t system, int32_t emitter)
{
    // Only the flag changes, so the other emitters keep their indices and Stream passes this one
    // over.
    if (ParticleEmitter* e = LiveEmitter(system, emitter)) e->live = false;
}

void ParticleSystem_DestroyAllEmitters(int32_t system)
{
    if (ParticleSystem* ps = ParticleSystem_Get(system)) std::vector<ParticleEmitter>().swap(ps->emitters);
}

bool ParticleEmitter_Exists(int32_t system, int32_t emitter)
{
    return LiveEmitter(system, emitter) != nullptr;
}

void ParticleEmitter_Clear(int32_t system, int32_t emitter)
{
    if (ParticleEmitter* e = LiveEmitter(system, emitter)) *e = ParticleEmitter{};
}

void ParticleEmitter_Region(int32_t system, int32_t emitter, float xmin, float xmax, float ymin, float ymax,
                            int32_t shape, int32_t distribution)
{
    ParticleEmitter* e = LiveEmitter(system, emitter);
    if (e == nullptr) return;
    // Bounds are stored unchecked; a burst interpolates between them, so swapped ones still cover
    // the same area.
    e->xmin = xmin;
    e->xmax = xmax;
    e->ymin = ymin;
    e->ymax = ymax;
    e->shape = shape;
    e->distribution = distribution;
}

void ParticleEmitter_Burst(int32_t system, int32_t emitter, int32_t type, int32_t number)
{
    ParticleSystem* ps = ParticleSystem_Get(system);
    const ParticleEmitter* e = LiveEmitter(system, emitter);
    // LiveEmitter also gives null for a missing system, so this test covers `ps` too.
    if (e == nullptr) return;
    if (number < 0) {
        // For −4 one particle appears in a quarter of the calls. Widening to 64 bits lets the
        // lowest int32 be negated.
        if (Random_Int(-int64_t(number)) != 0) return;
        number = 1;
    }
    const ParticleEmitter region = *e;
    // The list grows once, ahead of the burst (a full system reports once).
    if (ParticleType_Exists(type)) number = MakeRoom(*ps, number);
    // With an unknown type the number was not cut to the room, and CreateParticles reports the
    // type once per particle.
    for (int32_t i = 0; i < number; ++i) {
        float u, v;
        // Draws points in the unit square until one lies inside the shape, then scales it to the
        // region. With linear draws about 79% fit the ellipse and half fit the diamond.
        for (;;) {
            u = Particle_RandomRange(0, 1, region.distribution);
            v = Particle_RandomRange(0, 1, region.distribution);
            // Inverse gaussian on an area: one coordinate plain, so particles
            // gather along the edges rather than in the corners.
            if (region.distribution == PS_DISTR_INVGAUSSIAN && region.shape != PS_SHAPE_LINE) {
                if (Random_Real(1) < 0.5) u = float(Random_Real(1));
                else v = float(Random_Real(1));
            }
            // A circle of radius 0.5 round the centre: (0.9, 0.9) gives 0.32, over 0.25, and is
            // drawn again.
            if (region.shape == PS_SHAPE_ELLIPSE && (u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f) > 0.25f) continue;
            if (region.shape == PS_SHAPE_DIAMOND && std::fabs(u - 0.5f) + std::fabs(v - 0.5f) > 0.5f) continue;
            break;
        }
        // Equal fractions put the point on the diagonal from (xmin, ymin) to (xmax, ymax).
        if (region.shape == PS_SHAPE_LINE) v = u;
        CreateParticles(system, region.xmin + (region.xmax - region.xmin) * u,
                        region.ymin + (region.ymax - region.ymin) * v, type, 1, nullptr);
    }
}

void ParticleEmitter_Stream(int32_t system, int32_t emitter, int32_t type, int32_t number)
{
    ParticleEmitter* e = EmitterOf(ParticleSystem_Get(system), emitter);
    if (!ParticleSystem_Exists(system)) {
        g_runnerConsole->Output("part_emitter_stream :: particle system does not exist!");
        return;
    }
    if (e == nullptr) {
        g_runnerConsole->Output("part_emitter_stream :: specified emitter does not exist");
        return;
    }
    // The type is not checked until a burst creates particles. A number of 0 stops the stream, and
    // a negative one gives a chance of one particle per update.
    e->type = type;
    e->number = number;
}
