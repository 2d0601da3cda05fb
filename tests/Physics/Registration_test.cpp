// The physics names as the program's start-up registers them: each of the
// 98 resolves to its routine, in this order, with its argument count and
// flag. physics_particle_get_data_particle is registered with 2 arguments
// though it reads 3 (a particle, a buffer and what to write).
#include "Platform/Console.h"
#include "Code/Code_Function.h"
#include "Code/Code_Variable.h"
#include "Function/Function_Misc.h"
#include "Runner/Runner_Startup.h"
#include "Support/Support_ChunkRegistry.h"
#include "Code/Code_BuiltinServices.h"

#include <gtest/gtest.h>

namespace RegistrationTests {

// One expected row. The name is the lookup key, and the other two fields are compared with what
// the lookup hands back.
struct Registered {
    const char* name;
    int argCount;
    // Compared as registered; the test gives it no further meaning. It has to be entered name by
    // name, as neighbours can differ: physics_joint_friction_create is false between
    // physics_joint_weld_create and physics_joint_enable_motor, which are both true.
    bool flag;
};

// The order of the rows is itself an expectation: each name's id must be one more than that of the
// row above. A name registered among these therefore needs its row at the same place, not at the
// end.
const Registered kPhysicsNames[] = {
    {"physics_world_create", 1, true},
    {"physics_world_gravity", 2, true},
    {"physics_world_update_speed", 1, true},
    {"physics_world_update_iterations", 1, true},
    {"physics_world_draw_debug", 1, true},
    {"physics_pause_enable", 1, true},
    {"physics_fixture_create", 0, true},
    {"physics_fixture_set_kinematic", 1, true},
    {"physics_fixture_set_awake", 2, true},
    {"physics_fixture_set_density", 2, true},
    {"physics_fixture_set_restitution", 2, true},
    {"physics_fixture_set_friction", 2, true},
    {"physics_fixture_set_collision_group", 2, true},
    {"physics_fixture_set_sensor", 2, true},
    {"physics_fixture_set_linear_damping", 2, true},
    {"physics_fixture_set_angular_damping", 2, true},
    {"physics_fixture_set_circle_shape", 2, true},
    {"physics_fixture_set_box_shape", 3, true},
    {"physics_fixture_set_edge_shape", 5, true},
    {"physics_fixture_set_polygon_shape", 1, true},
    {"physics_fixture_set_chain_shape", 2, true},
    {"physics_fixture_add_point", 3, true},
    {"physics_fixture_bind", 2, true},
    {"physics_fixture_bind_ext", 4, true},
    {"physics_fixture_delete", 1, true},
    {"physics_apply_force", 4, true},
    {"physics_apply_impulse", 4, true},
    {"physics_apply_angular_impulse", 1, true},
    {"physics_apply_local_force", 4, true},
    {"physics_apply_local_impulse", 4, true},
    {"physics_apply_torque", 1, true},
    {"physics_mass_properties", 4, true},
    {"physics_draw_debug", 0, true},
    {"physics_test_overlap", 4, true},
    {"physics_remove_fixture", 2, true},
    {"physics_get_friction", 1, true},
    {"physics_get_density", 1, true},
    {"physics_get_restitution", 1, true},
    {"physics_set_friction", 2, true},
    {"physics_set_density", 2, true},
    {"physics_set_restitution", 2, true},
    {"physics_joint_distance_create", 7, true},
    {"physics_joint_rope_create", 8, true},
    {"physics_joint_revolute_create", 11, true},
    {"physics_joint_prismatic_create", 13, true},
    {"physics_joint_pulley_create", 12, true},
    {"physics_joint_wheel_create", 12, true},
    {"physics_joint_gear_create", 5, true},
    {"physics_joint_weld_create", 8, true},
    {"physics_joint_friction_create", 7, false},
    {"physics_joint_enable_motor", 2, true},
    {"physics_joint_get_value", 2, true},
    {"physics_joint_set_value", 3, true},
    {"physics_joint_delete", 1, true},
    {"physics_particle_create", 8, true},
    {"physics_particle_delete", 1, true},
    {"physics_particle_delete_region_circle", 3, false},
    {"physics_particle_delete_region_box", 4, false},
    {"physics_particle_delete_region_poly", 1, false},
    {"physics_particle_set_flags", 2, false},
    {"physics_particle_set_category_flags", 2, false},
    {"physics_particle_draw", 4, true},
    {"physics_particle_draw_ext", 9, true},
    {"physics_particle_count", 0, true},
    {"physics_particle_get_data", 2, true},
    {"physics_particle_get_data_particle", 2, true},
    {"physics_particle_group_begin", 12, true},
    {"physics_particle_group_circle", 2, true},
    {"physics_particle_group_box", 3, true},
    {"physics_particle_group_polygon", 1, true},
    {"physics_particle_group_add_point", 3, true},
    {"physics_particle_group_end", 0, true},
    {"physics_particle_group_join", 2, true},
    {"physics_particle_group_delete", 1, true},
    {"physics_particle_group_count", 1, true},
    {"physics_particle_group_get_data", 3, true},
    {"physics_particle_group_get_mass", 1, false},
    {"physics_particle_group_get_inertia", 1, false},
    {"physics_particle_group_get_centre_x", 1, false},
    {"physics_particle_group_get_centre_y", 1, false},
    {"physics_particle_group_get_vel_x", 1, false},
    {"physics_particle_group_get_vel_y", 1, false},
    {"physics_particle_group_get_ang_vel", 1, false},
    {"physics_particle_group_get_x", 1, false},
    {"physics_particle_group_get_y", 1, false},
    {"physics_particle_group_get_angle", 1, false},
    {"physics_particle_set_group_flags", 2, false},
    {"physics_particle_get_group_flags", 1, false},
    {"physics_particle_get_max_count", 0, false},
    {"physics_particle_get_radius", 0, false},
    {"physics_particle_get_density", 0, false},
    {"physics_particle_get_damping", 0, false},
    {"physics_particle_get_gravity_scale", 0, false},
    {"physics_particle_set_max_count", 1, false},
    {"physics_particle_set_radius", 1, false},
    {"physics_particle_set_density", 1, false},
    {"physics_particle_set_damping", 1, false},
    {"physics_particle_set_gravity_scale", 1, false},
};

// Runs the start-up registration on an emptied function table, then walks the rows, finding each
// id by name and reading the entry back by that id.
TEST(PhysicsRegistration, StartUpRegistersEveryNameInOrderWithItsCountAndFlag)
{
    // Keeps what the consoles would print during start-up off standard output.
    g_headless = true;
    // The function table and the services outlive a single test, so both are reset first;
    // otherwise entries left by an earlier test in the same process could satisfy the lookups or
    // shift the ids.
    Builtin_FreeAll();
    g_builtinServices = BuiltinServices{};
    // These two calls are the start-up being tested. The test registers no name itself, so what
    // the lookups find comes from here.
    Runner_RegisterModules();
    InitLWLFunctions();
    int first = -1;
    ASSERT_TRUE(Builtin_Find(kPhysicsNames[0].name, &first));
    // The base is read from the table, not written as a number, so functions registered ahead of
    // the physics ones may come and go. If physics_world_create had id 1200, physics_world_gravity
    // would have to be 1201 and physics_world_draw_debug 1204.
    int expectedId = first;
    for (const Registered& r : kPhysicsNames) {
        int id = -1;
        // Fatal, unlike the comparisons below: without an id there is no entry to read back.
        ASSERT_TRUE(Builtin_Find(r.name, &id)) << r.name;
        // The expected id advances even when the comparison fails. One extra name registered in
        // the middle thus fails this check for every row after it, and the first name reported
        // shows where the order broke.
        EXPECT_EQ(id, expectedId++) << r.name;
        // No row has a count of -2, so a count that was never filled in cannot pass for a
        // registered one.
        int argCount = -2;
        bool flag = false;
        TRoutine routine = nullptr;
        ASSERT_TRUE(Builtin_GetInfo(id, nullptr, &routine, &argCount, &flag));
        // The rows hold no address to compare with, so this asks only that a routine is there, not
        // which one.
        EXPECT_NE(routine, nullptr) << r.name;
        EXPECT_EQ(argCount, r.argCount) << r.name;
        EXPECT_EQ(flag, r.flag) << r.name;
    }
    // Clears what start-up filled in, so tests that run later in this process do not find these
    // registrations.
    Builtin_FreeAll();
    BuiltinVariable_FreeAll();
    g_builtinServices = BuiltinServices{};
    Runner_ClearRegistries();
}

} // namespace RegistrationTests
