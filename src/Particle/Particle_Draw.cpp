// Drawing particle systems: sprite particles through the sprite drawing,
// shape particles as two textured triangles each in the shared vertex batch
// (so a run of one shape is one draw call); the depth services of the room
// drawing; the shape textures and the module's start and end.
#include "Particle/Particle_Main.h"

#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_Colour.h"
#include "Graphics_API/Graphics_GPUState.h"
#include "Graphics_API/Graphics_TextureObject.h"
#include "Graphics_API/Graphics_Transform.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Main.h"

#include <cmath>

namespace {

constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;

// Corners of a shape quad as unit offsets, with their texture coordinates.
constexpr float kCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
constexpr float kTexCoords[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

void DrawShape(const Particle& p, const ParticleType& type, float originX, float originY, float angle, float size,
               TextureObject* texture)
{
    VertexPosColourUV* v = Batch_ReserveQuadVertices<VertexPosColourUV>(texture, 1);
    const float cx = std::trunc(p.x + originX), cy = std::trunc(p.y + originY);
    const float hx = PARTICLE_SHAPE_SIDE / 2 * type.xscale * size, hy = PARTICLE_SHAPE_SIDE / 2 * type.yscale * size;
    const uint32_t colour = Colour_WithAlpha(p.colour, p.alpha);
    const float z = g_transformState.depth;
    const bool turned = std::fabs(angle) >= 0.01f;
    const double radians = angle * kDegreesToRadians;
    const float c = turned ? float(std::cos(radians)) : 1.0f, s = turned ? float(std::sin(radians)) : 0.0f;
    for (int i = 0; i < 4; ++i) {
        const float dx = kCorners[i][0] * hx, dy = kCorners[i][1] * hy;
        v[i] = {cx + dx * c + dy * s, cy - dx * s + dy * c, z, colour, kTexCoords[i][0], kTexCoords[i][1]};
    }
}

// The frame a sprite particle shows at its age.
int32_t SpriteFrame(const Particle& p, const ParticleType& type, int32_t frames)
{
    if (!type.animate) return p.image;
    if (type.stretch) return p.image + int32_t(int64_t(p.age) * frames / p.life);
    return p.image + p.age;
}

// Draws one particle; false when the pass must end here.
bool DrawParticle(const Particle& p, const ParticleType& type, const ParticleSystem& ps)
{
    const float angle = p.angle + (type.orientationRelative ? p.direction : 0.0f) +
                        type.orientation.wiggle * Particle_Wiggle(float((p.age + 2 * p.seed) % 16) / 4.0f);
    const float size = p.size + type.size.wiggle * Particle_Wiggle(float((p.age + p.seed) % 16) / 4.0f);
    if (Sprite_IsValid(type.sprite)) {
        CSprite* sprite = Sprite_ByIndex(type.sprite);
        if (sprite->m_numFrames <= 0) return false;
        SpriteDraw(sprite, SpriteFrame(p, type, sprite->m_numFrames), p.x + ps.x, p.y + ps.y, type.xscale * size,
                   type.yscale * size, angle, p.colour, p.alpha);
        return true;
    }
    if (type.shape < 0 || type.shape >= PARTICLE_SHAPE_COUNT) return false;
    // Without a device there are no shape textures and nothing to draw into.
    if (TextureObject* texture = g_particles.shapeTextures[type.shape])
        DrawShape(p, type, ps.x, ps.y, angle, size, texture);
    return true;
}

void FreeShapeTextures()
{
    for (TextureObject*& texture : g_particles.shapeTextures) {
        TextureObject_Free(texture);
        texture = nullptr;
    }
}

} // namespace

void ParticleSystem_Draw(int32_t system)
{
    const ParticleSystem* ps = ParticleSystem_Get(system);
    if (ps == nullptr) return;
    bool additive = false;
    const int32_t step = ps->oldToNew ? 1 : -1;
    bool complete = true;
    for (int32_t i = ps->oldToNew ? 0 : ps->count - 1; i >= 0 && i < ps->count; i += step) {
        const Particle& p = ps->particles[size_t(i)];
        if (p.life <= 0) {
            complete = false;
            break;
        }
        const ParticleType* type = ParticleType_Get(p.type);
        if (type == nullptr) continue;
        if (type->additive != additive) {
            additive = type->additive;
            Graphics_SetBlendMode(additive ? 1 : 0);
        }
        if (!DrawParticle(p, *type, *ps)) {
            complete = false;
            break;
        }
    }
    // A pass cut short leaves normal blending too, so nothing drawn after it
    // comes out additive.
    if (complete || additive) Graphics_SetBlendMode(0);
}

void ParticleSystem_DrawIfAutomatic(int32_t system)
{
    const ParticleSystem* ps = ParticleSystem_Get(system);
    if (ps != nullptr && ps->automaticDraw) ParticleSystem_Draw(system);
}

float ParticleSystem_MaxDrawDepth()
{
    float deepest = PARTICLE_NO_DEPTH;
    for (const ParticleSystem* ps : g_particles.systems)
        if (ps != nullptr && ps->automaticDraw && ps->depth > deepest) deepest = ps->depth;
    return deepest;
}

float ParticleSystem_NextDrawDepthBelow(float depth)
{
    float next = PARTICLE_NO_DEPTH;
    for (const ParticleSystem* ps : g_particles.systems)
        if (ps != nullptr && ps->automaticDraw && ps->depth < depth && ps->depth > next) next = ps->depth;
    return next;
}

void ParticleSystem_DrawAtDepth(float depth)
{
    for (size_t i = 0; i < g_particles.systems.size(); ++i) {
        const ParticleSystem* ps = g_particles.systems[i];
        if (ps != nullptr && ps->automaticDraw && std::fabs(ps->depth - depth) <= 0.01f)
            ParticleSystem_Draw(int32_t(i));
    }
}

void Particle_Init()
{
    FreeShapeTextures();
    for (int32_t shape = 0; shape < PARTICLE_SHAPE_COUNT; ++shape)
        g_particles.shapeTextures[shape] = BuiltInImage_CreateTexture(shape + 1);
}

void Particle_ClearAll()
{
    ParticleType_DestroyAll();
    ParticleSystem_DestroyAll();
}

void Particle_Quit()
{
    Particle_ClearAll();
    FreeShapeTextures();
}
