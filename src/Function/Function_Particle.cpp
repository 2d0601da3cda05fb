// The "Particle.." group of built-ins: each routine reads its arguments with
// the runtime's getters, chosen by the engine operation's parameter types
// (int, real, bool; colours are ints), and calls that one operation. Results
// are reals: an index, a count, or 1 / 0 for the existence tests.
#include "Function/Function_Particle.h"

#include "Code/Code_Function.h"
#include "Function/Function_Arguments.h"
#include "Particle/Particle_Effect.h"
#include "Particle/Particle_Main.h"

namespace {

// Makes one built-in routine per engine operation at compile time, with the operation itself as
// the template argument. Two rows that name the same operation therefore get the same routine, as
// part_type_color3 and part_type_color do with ParticleType_Colour3. The operation must be a
// single function, since an overloaded name cannot be deduced here. A row's argument count has to
// follow the operation's parameter list: ParticleType_Alpha2 is listed with 3, so changing an
// operation's parameters means changing its rows as well.
template <auto operation>
constexpr TRoutine Builtin = Builtin_Operation<operation>;

// Exists to fix EffectCreate's leading flag, so that scripts pass five arguments and not six. A
// call with kind 2 at (10, 20), size 1 and colour c becomes EffectCreate(true, 2, 10, 20, 1, c).
// The parameter types here matter, because they decide how each script argument is read: the
// position as reals, the kind, size and colour as integers.
void EffectCreateBelow(int32_t kind, float x, float y, int32_t size, uint32_t colour)
{
    EffectCreate(true, kind, x, y, size, colour);
}

// Differs from the function above only in passing false for the flag. Both need the same parameter
// order, since their two table rows list the same five arguments.
void EffectCreateAbove(int32_t kind, float x, float y, int32_t size, uint32_t colour)
{
    EffectCreate(false, kind, x, y, size, colour);
}

// In the group's fixed order, which gives each routine its index in the
// built-in table; British and American names share one routine.
const BuiltinTableEntry kParticleBuiltins[] = {
    {"part_type_create", Builtin<ParticleType_Create>, 0, true},
    {"part_type_destroy", Builtin<ParticleType_Destroy>, 1, true},
    {"part_type_exists", Builtin<ParticleType_Exists>, 1, true},
    {"part_type_clear", Builtin<ParticleType_Clear>, 1, true},
    {"part_type_shape", Builtin<ParticleType_Shape>, 2, true},
    {"part_type_sprite", Builtin<ParticleType_Sprite>, 5, true},
    {"part_type_size", Builtin<ParticleType_Size>, 5, true},
    {"part_type_scale", Builtin<ParticleType_Scale>, 3, true},
    {"part_type_life", Builtin<ParticleType_Life>, 3, true},
    {"part_type_step", Builtin<ParticleType_Step>, 3, true},
    {"part_type_death", Builtin<ParticleType_Death>, 3, true},
    {"part_type_speed", Builtin<ParticleType_Speed>, 5, true},
    {"part_type_direction", Builtin<ParticleType_Direction>, 5, true},
    {"part_type_orientation", Builtin<ParticleType_Orientation>, 6, true},
    {"part_type_gravity", Builtin<ParticleType_Gravity>, 3, true},
    {"part_type_color_mix", Builtin<ParticleType_ColourMix>, 3, true},
    {"part_type_colour_mix", Builtin<ParticleType_ColourMix>, 3, true},
    {"part_type_color_rgb", Builtin<ParticleType_ColourRGB>, 7, true},
    {"part_type_colour_rgb", Builtin<ParticleType_ColourRGB>, 7, true},
    {"part_type_color_hsv", Builtin<ParticleType_ColourHSV>, 7, true},
    {"part_type_colour_hsv", Builtin<ParticleType_ColourHSV>, 7, true},
    {"part_type_color1", Builtin<ParticleType_Colour1>, 2, true},
    {"part_type_colour1", Builtin<ParticleType_Colour1>, 2, true},
    {"part_type_color2", Builtin<ParticleType_Colour2>, 3, true},
    {"part_type_colour2", Builtin<ParticleType_Colour2>, 3, true},
    {"part_type_color3", Builtin<ParticleType_Colour3>, 4, true},
    {"part_type_colour3", Builtin<ParticleType_Colour3>, 4, true},
    {"part_type_color", Builtin<ParticleType_Colour3>, 4, true},
    {"part_type_colour", Builtin<ParticleType_Colour3>, 4, true},
    {"part_type_alpha1", Builtin<ParticleType_Alpha1>, 2, true},
    {"part_type_alpha2", Builtin<ParticleType_Alpha2>, 3, true},
    {"part_type_alpha3", Builtin<ParticleType_Alpha3>, 4, true},
    {"part_type_alpha", Builtin<ParticleType_Alpha3>, 4, true},
    {"part_type_blend", Builtin<ParticleType_Blend>, 2, true},
    {"part_system_create", Builtin<ParticleSystem_Create>, 0, true},
    {"part_system_destroy", Builtin<ParticleSystem_Destroy>, 1, true},
    {"part_system_exists", Builtin<ParticleSystem_Exists>, 1, true},
    {"part_system_clear", Builtin<ParticleSystem_Clear>, 1, true},
    {"part_system_draw_order", Builtin<ParticleSystem_DrawOrder>, 2, true},
    {"part_system_depth", Builtin<ParticleSystem_Depth>, 2, true},
    {"part_system_position", Builtin<ParticleSystem_Position>, 3, true},
    {"part_system_automatic_update", Builtin<ParticleSystem_AutomaticUpdate>, 2, true},
    {"part_system_automatic_draw", Builtin<ParticleSystem_AutomaticDraw>, 2, true},
    {"part_system_update", Builtin<ParticleSystem_Update>, 1, true},
    {"part_system_drawit", Builtin<ParticleSystem_Draw>, 1, true},
    {"part_particles_create", Builtin<ParticleSystem_CreateParticles>, 5, true},
    {"part_particles_create_color", Builtin<ParticleSystem_CreateParticlesColour>, 6, true},
    {"part_particles_create_colour", Builtin<ParticleSystem_CreateParticlesColour>, 6, true},
    {"part_particles_clear", Builtin<ParticleSystem_ClearParticles>, 1, true},
    {"part_particles_count", Builtin<ParticleSystem_ParticleCount>, 1, true},
    {"part_emitter_create", Builtin<ParticleEmitter_Create>, 1, true},
    {"part_emitter_destroy", Builtin<ParticleEmitter_Destroy>, 2, true},
    {"part_emitter_destroy_all", Builtin<ParticleSystem_DestroyAllEmitters>, 1, true},
    {"part_emitter_exists", Builtin<ParticleEmitter_Exists>, 2, true},
    {"part_emitter_clear", Builtin<ParticleEmitter_Clear>, 2, true},
    {"part_emitter_region", Builtin<ParticleEmitter_Region>, 8, true},
    {"part_emitter_burst", Builtin<ParticleEmitter_Burst>, 4, true},
    {"part_emitter_stream", Builtin<ParticleEmitter_Stream>, 4, true},
    {"effect_create_below", Builtin<EffectCreateBelow>, 5, true},
    {"effect_create_above", Builtin<EffectCreateAbove>, 5, true},
    {"effect_clear", Builtin<Effect_Clear>, 0, true},
};

} // namespace

// Call it at the group's place in the overall registration sequence, because the rows take their
// built-in indexes from the order in which they are registered. A row inserted in the middle of
// the table shifts the index of each row after it.
void Particle_RegisterBuiltins()
{
    // The array is passed whole, with no separate row count to keep up to date when a row is
    // added.
    Builtin_RegisterTable(kParticleBuiltins);
}
