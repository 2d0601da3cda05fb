// The particle built-ins: the group's names and shared routines, argument
// conversion (ints, reals, bools true above 0.5), results, and calls with
// fewer arguments than a routine reads.
#include "Base/Error.h"
#include "Function/Function_Particle.h"
#include "Function/GraphicsCall.h"
#include "Particle/ParticleFixture.h"

#include <set>
#include <string>

namespace ParticleBuiltinsTests {

// Calls the particle built-ins by name, as a script would, and checks both what they return and
// the particle data they change. SetUp empties the table of built-ins and registers this group
// alone, so ids start at 0 and the counts belong to the group. Results are read with Number, while
// ParticleType_Get, ParticleSystem_Get and g_effects show the state behind the calls.
class ParticleBuiltins : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The table outlives a test, so names left by another suite would shift the ids and spoil
        // the count of 61.
        Builtin_FreeAll();
        Particle_RegisterBuiltins();
    }
    void TearDown() override { Builtin_FreeAll(); }

    ParticleScene m_scene;
};

TEST_F(ParticleBuiltins, SixtyOneNamesShareFiftyOneRoutines)
{
    EXPECT_EQ(Builtin_Count(), 61);
    std::set<TRoutine> routines;
    for (int id = 0; id < Builtin_Count(); ++id) {
        TRoutine routine = nullptr;
        ASSERT_TRUE(Builtin_GetInfo(id, nullptr, &routine, nullptr, nullptr));
        // Names that are aliases bring the same routine pointer, which the set keeps once, so 61
        // names leave 51 entries.
        routines.insert(routine);
    }
    EXPECT_EQ(routines.size(), 51u);
    // Names of one routine, and the first and last of the group.
    const char* first = nullptr;
    const char* last = nullptr;
    Builtin_GetInfo(0, &first, nullptr, nullptr, nullptr);
    // Ids count from 0, so the last of 61 names has id 60.
    Builtin_GetInfo(60, &last, nullptr, nullptr, nullptr);
    EXPECT_STREQ(first, "part_type_create");
    EXPECT_STREQ(last, "effect_clear");
    int colour = -1, colour3 = -1;
    ASSERT_TRUE(Builtin_Find("part_type_colour", &colour));
    ASSERT_TRUE(Builtin_Find("part_type_color3", &colour3));
    TRoutine a = nullptr, b = nullptr;
    Builtin_GetInfo(colour, nullptr, &a, nullptr, nullptr);
    Builtin_GetInfo(colour3, nullptr, &b, nullptr, nullptr);
    EXPECT_EQ(a, b);
}

TEST_F(ParticleBuiltins, ArgumentsAreConvertedAndResultsAreReals)
{
    const double type = Number(CallNamed("part_type_create", {}));
    EXPECT_EQ(type, 0);
    // The two reals lie on either side of the 0.5 limit: 0.4 turns animate off and 0.6 turns
    // stretch on.
    CallNamed("part_type_sprite", {Real(type), Real(3), Real(0.4), Real(0.6), Real(1)});
    const ParticleType& t = *ParticleType_Get(0);
    EXPECT_EQ(t.sprite, 3);
    EXPECT_FALSE(t.animate);
    EXPECT_TRUE(t.stretch);
    // Reals lose their fraction towards zero, so 7.9 becomes 7 and -2.5 becomes -2, where rounding
    // down would give -3. A maximum below the minimum is stored as it comes.
    CallNamed("part_type_life", {Real(type), Real(7.9), Real(-2.5)});
    EXPECT_EQ(t.lifeMin, 7);
    EXPECT_EQ(t.lifeMax, -2);
    // Two alphas fill three steps, the middle one being their mean: (1 + 0) / 2 = 0.5.
    CallNamed("part_type_alpha2", {Real(type), Real(1), Real(0)});
    EXPECT_FLOAT_EQ(t.alpha[1], 0.5f);

    EXPECT_EQ(Number(CallNamed("part_type_exists", {Real(type)})), 1);
    CallNamed("part_type_destroy", {Real(type)});
    EXPECT_EQ(Number(CallNamed("part_type_exists", {Real(type)})), 0);

    // No system has been made yet, so index 4 is missing: creating an emitter answers -1, counting
    // particles answers 0.
    EXPECT_EQ(Number(CallNamed("part_emitter_create", {Real(4)})), -1);
    EXPECT_EQ(Number(CallNamed("part_particles_count", {Real(4)})), 0);
    const double system = Number(CallNamed("part_system_create", {}));
    const double kind = Number(CallNamed("part_type_create", {}));
    CallNamed("part_particles_create_colour", {Real(system), Real(5), Real(6), Real(kind), Real(255), Real(3)});
    EXPECT_EQ(Number(CallNamed("part_particles_count", {Real(system)})), 3);
    EXPECT_EQ(ParticleSystem_Get(0)->particles[0].colour, 255u);
    // Routines without a result leave it undefined.
    EXPECT_EQ(ValueKind(CallNamed("part_particles_clear", {Real(system)}).v), VALUE_UNDEFINED);
}

TEST_F(ParticleBuiltins, ACallWithTooFewArgumentsIsRefused)
{
    const double type = Number(CallNamed("part_type_create", {}));
    // The routine reads three arguments and gets two. The call is refused before anything is
    // stored, so lifeMin keeps 100 instead of taking the 5.
    CallNamed("part_type_life", {Real(type), Real(5)});
    EXPECT_EQ(ParticleType_Get(0)->lifeMin, 100);
    EXPECT_NE(g_error.last.find("part_type_life() - wrong number of arguments"), std::string::npos);
}

TEST_F(ParticleBuiltins, EffectsStartFromTheirBuiltins)
{
    // A ring or a star of this size adds one particle, each in its own system, and effect_clear
    // must empty both.
    CallNamed("effect_create_above", {Real(EF_RING), Real(10), Real(10), Real(1), Real(0)});
    EXPECT_EQ(ParticleSystem_ParticleCount(g_effects.systemAbove), 1);
    CallNamed("effect_create_below", {Real(EF_STAR), Real(10), Real(10), Real(1), Real(0)});
    EXPECT_EQ(ParticleSystem_ParticleCount(g_effects.systemBelow), 1);
    CallNamed("effect_clear", {});
    EXPECT_EQ(ParticleSystem_ParticleCount(g_effects.systemAbove), 0);
    EXPECT_EQ(ParticleSystem_ParticleCount(g_effects.systemBelow), 0);
}

} // namespace ParticleBuiltinsTests
