// The particle built-ins over a room's world: the group table's slots and
// growth, group shapes and places in script units, flag changes by index
// and by category, particle data written into buffers, deletions by index
// and by region, the system's parameters and the reports of a missing
// world, buffer or list.
#include "Physics/PhysicsRoom.h"

#include "Buffer/Buffer_Class.h"
#include "Buffer/Buffer_Manager.h"
#include "Support/Support_DsList.h"
#include "Support/Support_DsPool.h"

#include <cstring>

namespace ParticlesTests {

class PhysicsParticles : public PhysicsRoom {
protected:
    void StartEmpty(float gy = 0) { StartWorld({Object("obj_thing", {})}, {}, 60, gy); }

    static std::vector<RValue> Nums(std::initializer_list<double> values)
    {
        std::vector<RValue> args;
        for (double v : values) args.push_back(Num(v));
        return args;
    }

    // A water group of a box of the half sizes at (x, y) with the angle and
    // the category; its index.
    static double BoxGroup(double x, double y, double halfWidth, double halfHeight, double angle = 0,
                           double category = 0, double groupFlags = 0)
    {
        CallReal("physics_particle_group_begin", Nums({0, groupFlags, x, y, angle, 0, 0, 0, 0xFF, 1, 1, category}));
        CallReal("physics_particle_group_box", Nums({halfWidth, halfHeight}));
        return CallReal("physics_particle_group_end");
    }

    static double Particle(double x, double y, double category = 0, double flags = 0, double colour = 0xFF)
    {
        return CallReal("physics_particle_create", Nums({flags, x, y, 0, 0, colour, 1, category}));
    }

    static PhysicsParticleSystem& Particles() { return World()->Particles(); }

    static bool Reported(const std::string& text) { return LastError().find(text) != std::string::npos; }
};

TEST_F(PhysicsParticles, GroupsTakeTheFirstFreeSlotAndTheTableGrowsByHalfAgain)
{
    StartEmpty();
    CallReal("physics_particle_set_radius", Nums({4}));
    EXPECT_EQ(BoxGroup(100, 100, 10, 10), 0);
    EXPECT_EQ(BoxGroup(200, 100, 10, 10), 1);
    EXPECT_EQ(BoxGroup(300, 100, 10, 10), 2);
    CallReal("physics_particle_group_delete", Nums({1}));
    EXPECT_EQ(CallReal("physics_particle_group_count", Nums({1})), 0);
    EXPECT_EQ(BoxGroup(400, 100, 10, 10), 1);
    // Sizes after each new group of a fresh world: 1, 3, 3, 6, 6, 6, 10, ..., 16, ..., 25.
    delete World();
    g_currentRoom.room->m_physicsWorld = new PhysicsWorld(kScale, 60);
    const std::vector<int32_t> sizes = {1, 3, 3, 6, 6, 6, 10, 10, 10, 10, 16, 16, 16, 16, 16, 16, 25};
    for (size_t k = 0; k < sizes.size(); ++k) {
        CallReal("physics_particle_group_begin", Nums({0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0}));
        CallReal("physics_particle_group_box", Nums({1, 1}));
        // An empty group may leave at the next step, so no steps here.
        EXPECT_EQ(CallReal("physics_particle_group_end"), double(k));
        EXPECT_EQ(World()->GroupTableSize(), sizes[k]) << "after group " << k;
    }
}

TEST_F(PhysicsParticles, AGroupReportsItsPlaceAngleAndMotionInScriptUnits)
{
    StartEmpty();
    CallReal("physics_particle_set_radius", Nums({2}));
    CallReal("physics_particle_group_begin", Nums({0, 0, 100, 50, 30, 60, 0, 90, 0xFF, 1, 1, 0}));
    CallReal("physics_particle_group_box", Nums({20, 10}));
    const double g = CallReal("physics_particle_group_end");
    const auto query = [&](const char* routine) { return CallReal(routine, Nums({g})); };
    EXPECT_NEAR(query("physics_particle_group_get_angle"), -30, 1e-4);
    EXPECT_NEAR(query("physics_particle_group_get_x"), 100, 1e-3);
    EXPECT_NEAR(query("physics_particle_group_get_y"), 50, 1e-3);
    EXPECT_NEAR(query("physics_particle_group_get_centre_x"), 100, 2);
    EXPECT_NEAR(query("physics_particle_group_get_centre_y"), 50, 2);
    EXPECT_NEAR(query("physics_particle_group_get_vel_x"), 60, 3);
    EXPECT_NEAR(query("physics_particle_group_get_ang_vel"), 90, 1.0);
    const double count = query("physics_particle_group_count");
    EXPECT_GT(count, 0);
    const float spacing = 0.75f * 2 * 2 * kScale;
    EXPECT_NEAR(query("physics_particle_group_get_mass"), count * spacing * spacing, 1e-4);
    EXPECT_GT(query("physics_particle_group_get_inertia"), 0);
    // An empty slot or an index outside the table answers 0.
    for (const char* routine : {"physics_particle_group_get_mass", "physics_particle_group_get_x",
                                "physics_particle_group_count", "physics_particle_get_group_flags"}) {
        EXPECT_EQ(CallReal(routine, Nums({5})), 0) << routine;
        EXPECT_EQ(CallReal(routine, Nums({-1})), 0) << routine;
    }
    CallReal("physics_particle_set_group_flags", Nums({g, 2}));
    EXPECT_EQ(query("physics_particle_get_group_flags"), 2);
}

TEST_F(PhysicsParticles, GroupShapesAreMeasuredInPixels)
{
    StartEmpty();
    CallReal("physics_particle_set_radius", Nums({1}));
    const auto count = [&](const char* shape, std::vector<RValue> args) {
        CallReal("physics_particle_group_begin", Nums({0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0}));
        CallReal(shape, std::move(args));
        return CallReal("physics_particle_group_count", Nums({CallReal("physics_particle_group_end")}));
    };
    // The second argument of the circle is registered but not read.
    const double circle = count("physics_particle_group_circle", Nums({8, 0}));
    EXPECT_EQ(count("physics_particle_group_circle", Nums({8})), circle);
    EXPECT_EQ(count("physics_particle_group_circle", Nums({-8})), circle);
    EXPECT_NEAR(count("physics_particle_group_circle", Nums({16})) / circle, 4, 0.5);
    // A spacing of 1.5 pixels: a circle of radius 8 holds about π 8² / 1.5² particles.
    EXPECT_NEAR(circle, 3.1415927 * 64 / 2.25, 6);
    // A half size of 0 is 1 pixel.
    EXPECT_EQ(count("physics_particle_group_box", Nums({0, 8})), count("physics_particle_group_box", Nums({1, 8})));
    // A polygon of its points (at most 8); too few points make no particles.
    CallReal("physics_particle_group_begin", Nums({0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0}));
    CallReal("physics_particle_group_polygon");
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{30, 0}, std::pair{30, 30}, std::pair{0, 30}})
        CallReal("physics_particle_group_add_point", Nums({double(x), double(y)}));
    const double square = CallReal("physics_particle_group_count", Nums({CallReal("physics_particle_group_end")}));
    EXPECT_NEAR(square, 20 * 20, 41); // 1.5-pixel rows and columns over 30 pixels
    CallReal("physics_particle_group_polygon");
    CallReal("physics_particle_group_add_point", Nums({0, 0}));
    CallReal("physics_particle_group_add_point", Nums({10, 0}));
    EXPECT_EQ(CallReal("physics_particle_group_count", Nums({CallReal("physics_particle_group_end")})), 0);
    // A shape too large for its particles makes an empty group with a
    // report, instead of filling memory.
    for (const double radius : {1e7, 1e30}) {
        g_error.last.clear();
        CallReal("physics_particle_group_circle", Nums({radius}));
        const double group = CallReal("physics_particle_group_end");
        EXPECT_GE(group, 0) << radius;
        EXPECT_EQ(CallReal("physics_particle_group_count", Nums({group})), 0) << radius;
        EXPECT_TRUE(Reported("too large")) << radius;
    }
}

TEST_F(PhysicsParticles, FlagsChangeByIndexAndByCategory)
{
    StartEmpty();
    const double five = Particle(10, 10, 5);
    const double other = Particle(20, 10, 3);
    const uint32_t* flags = Particles().Flags();
    CallReal("physics_particle_set_category_flags", Nums({4, 32}));
    EXPECT_EQ(flags[int32_t(five)], 0u);
    CallReal("physics_particle_set_category_flags", Nums({5, 32}));
    EXPECT_EQ(flags[int32_t(five)], 32u);
    EXPECT_EQ(flags[int32_t(other)], 0u);
    CallReal("physics_particle_set_category_flags", Nums({0, 64}));
    EXPECT_EQ(flags[int32_t(five)], 64u);
    EXPECT_EQ(flags[int32_t(other)], 64u);
    CallReal("physics_particle_set_flags", Nums({other, 4}));
    CallReal("physics_particle_set_flags", Nums({7, 4})); // no such particle
    EXPECT_EQ(flags[int32_t(other)], 4u);
    EXPECT_EQ(flags[int32_t(five)], 64u);
}

TEST_F(PhysicsParticles, ParticleDataGoesIntoTheBufferWhichKeepsItsPosition)
{
    StartEmpty();
    for (int i = 0; i < 3; ++i) Particle(10 + i, 20, 7, 0, 255);
    const int32_t buffer = Buffer_Create(64, 0, 1);
    IBuffer* b = Buffer_ByIndex(buffer);
    b->Seek(0, 4);
    EXPECT_EQ(CallReal("physics_particle_get_data", Nums({double(buffer), 2 + 8})), -1);
    EXPECT_EQ(b->ReadOffset(), 4);
    for (int i = 0; i < 3; ++i) {
        float x, y;
        uint32_t colour;
        std::memcpy(&x, b->m_pData + 4 + i * 12, 4);
        std::memcpy(&y, b->m_pData + 8 + i * 12, 4);
        std::memcpy(&colour, b->m_pData + 12 + i * 12, 4);
        EXPECT_NEAR(x, 10 + i, 1e-4) << i;
        EXPECT_NEAR(y, 20, 1e-4) << i;
        EXPECT_EQ(colour, 0xFFFF0000u) << i; // alpha, red, green, blue from the top
    }
    EXPECT_EQ(b->m_pData[4 + 36], 0) << "three records only";
    // One particle: flags, velocity and category.
    b->Seek(0, 0);
    CallReal("physics_particle_get_data_particle", Nums({1, double(buffer), 1 + 4 + 16}));
    int32_t category;
    std::memcpy(&category, b->m_pData + 12, 4);
    EXPECT_EQ(category, 7);
    // A group's particles.
    CallReal("physics_particle_set_radius", Nums({4}));
    const double g = BoxGroup(100, 100, 8, 8, 0, 9);
    b->Seek(0, 0);
    std::memset(b->m_pData, 0, 64);
    CallReal("physics_particle_group_get_data", Nums({g, double(buffer), 16}));
    const int32_t groupSize = int32_t(CallReal("physics_particle_group_count", Nums({g})));
    ASSERT_GT(groupSize, 0);
    ASSERT_LE(groupSize, 16);
    for (int i = 0; i < groupSize; ++i) {
        std::memcpy(&category, b->m_pData + i * 4, 4);
        EXPECT_EQ(category, 9) << i;
    }
    // A particle outside the range writes nothing; a bad buffer is reported.
    std::memset(b->m_pData, 0xAB, 64);
    CallReal("physics_particle_get_data_particle", Nums({99, double(buffer), 2}));
    EXPECT_EQ(b->m_pData[0], 0xAB);
    g_error.last.clear();
    EXPECT_EQ(CallReal("physics_particle_get_data", Nums({99, 2})), -1);
    EXPECT_TRUE(Reported("Illegal Buffer Index"));
    Buffer_Delete(buffer);
}

TEST_F(PhysicsParticles, DeletionsByIndexAndRegionTakeEffectAtTheNextStep)
{
    StartEmpty();
    CallReal("physics_particle_set_radius", Nums({2})); // apart: they stay where they are
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) Particle(100 + x * 20, 100 + y * 20);
    ASSERT_EQ(CallReal("physics_particle_count"), 100);
    // Outside 0 to count − 1: nothing.
    for (double index : {-1.0, 100.0, 1e6}) CallReal("physics_particle_delete", Nums({index}));
    Run_DoStep();
    EXPECT_EQ(CallReal("physics_particle_count"), 100);
    CallReal("physics_particle_delete", Nums({0}));
    EXPECT_EQ(CallReal("physics_particle_count"), 100); // until the step
    Run_DoStep();
    EXPECT_EQ(CallReal("physics_particle_count"), 99);
    // The circle of radius 25 around (200, 200) holds 5 particles.
    CallReal("physics_particle_delete_region_circle", Nums({200, 200, 25}));
    Run_DoStep();
    EXPECT_EQ(CallReal("physics_particle_count"), 94);
    // The box 100..140 x 260..280 holds 3 x 2 particles.
    CallReal("physics_particle_delete_region_box", Nums({120, 270, 21, 11}));
    Run_DoStep();
    EXPECT_EQ(CallReal("physics_particle_count"), 88);
    // A triangle over the top-right corner: 300,100 300,140 260,100, with an
    // odd value at the end of the list.
    const int32_t list = g_DsListPool.Store(new CDS_List());
    for (double v : {299.0, 99.0, 301.0, 141.0, 259.0, 99.0, 5.0}) g_DsListPool.Get(list)->Add(Num(v));
    CallReal("physics_particle_delete_region_poly", Nums({double(list)}));
    Run_DoStep();
    EXPECT_EQ(CallReal("physics_particle_count"), 85);
    // An empty list deletes nothing; a missing one is reported.
    g_DsListPool.Get(list)->Clear();
    CallReal("physics_particle_delete_region_poly", Nums({double(list)}));
    g_error.last.clear();
    CallReal("physics_particle_delete_region_poly", Nums({99}));
    EXPECT_TRUE(Reported("Data structure with index does not exist."));
    Run_DoStep();
    EXPECT_EQ(CallReal("physics_particle_count"), 85);
    g_DsListPool.Destroy(list);
}

TEST_F(PhysicsParticles, AGroupEmptiedByADeletionGoesAndFreesItsSlot)
{
    StartEmpty();
    CallReal("physics_particle_set_radius", Nums({4}));
    EXPECT_EQ(BoxGroup(100, 100, 10, 10), 0);
    EXPECT_EQ(BoxGroup(300, 100, 10, 10), 1);
    CallReal("physics_particle_delete_region_circle", Nums({100, 100, 40}));
    Run_DoStep();
    EXPECT_EQ(World()->GroupAt(0), nullptr);
    EXPECT_EQ(Particles().GroupCount(), 1);
    EXPECT_EQ(CallReal("physics_particle_group_get_mass", Nums({0})), 0);
    EXPECT_EQ(BoxGroup(500, 100, 10, 10), 0);
    EXPECT_GT(CallReal("physics_particle_group_count", Nums({1})), 0);
}

TEST_F(PhysicsParticles, JoinedGroupsBecomeOneAndTheSecondSlotIsFreed)
{
    StartEmpty();
    CallReal("physics_particle_set_radius", Nums({4}));
    const double a = BoxGroup(100, 100, 10, 10);
    Particle(0, 0);
    const double b = BoxGroup(300, 100, 10, 10);
    const double na = CallReal("physics_particle_group_count", Nums({a}));
    const double nb = CallReal("physics_particle_group_count", Nums({b}));
    CallReal("physics_particle_group_join", Nums({a, b}));
    EXPECT_EQ(CallReal("physics_particle_group_count", Nums({a})), na + nb);
    EXPECT_EQ(CallReal("physics_particle_group_count", Nums({b})), 0);
    EXPECT_EQ(BoxGroup(0, 0, 4, 4), b);
    CallReal("physics_particle_group_join", Nums({a, 9})); // no such group: nothing
    EXPECT_EQ(CallReal("physics_particle_group_count", Nums({a})), na + nb);
}

TEST_F(PhysicsParticles, SystemParametersAreSetAndReadInScriptUnits)
{
    StartEmpty();
    const struct {
        const char *set, *get;
        double value;
    } cases[] = {
        {"physics_particle_set_radius", "physics_particle_get_radius", 6},
        {"physics_particle_set_density", "physics_particle_get_density", 2.5},
        {"physics_particle_set_damping", "physics_particle_get_damping", 0.5},
        {"physics_particle_set_gravity_scale", "physics_particle_get_gravity_scale", 0.25},
        {"physics_particle_set_max_count", "physics_particle_get_max_count", 3},
    };
    for (const auto& c : cases) {
        CallReal(c.set, Nums({c.value}));
        EXPECT_NEAR(CallReal(c.get), c.value, 1e-4) << c.get;
    }
    EXPECT_NEAR(Particles().Radius(), 0.6f, 1e-6f);
    // The fourth particle is refused at a maximum of 3.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Particle(i, 0), i);
    EXPECT_EQ(Particle(9, 0), -1);
    // A radius or density of 0 would divide by 0 in the solver: refused.
    CallReal("physics_particle_set_radius", Nums({0}));
    CallReal("physics_particle_set_density", Nums({0}));
    for (const auto& c : cases) EXPECT_NEAR(CallReal(c.get), c.value, 1e-4) << c.get;
    // Values that are not numbers would carry into every velocity: refused
    // (the built-ins' getters already make them 0).
    for (const float bad : {NAN, INFINITY}) {
        Particles().SetRadius(bad);
        Particles().SetDensity(bad);
        Particles().SetDamping(bad);
        Particles().SetGravityScale(bad);
    }
    for (const auto& c : cases) EXPECT_NEAR(CallReal(c.get), c.value, 1e-4) << c.get;
}

TEST_F(PhysicsParticles, WithoutAWorldEachRoutineReportsItsOwnName)
{
    StartEmpty();
    delete World();
    g_currentRoom.room->m_physicsWorld = nullptr;
    const struct {
        const char* routine;
        int args;
        double preset;
    } cases[] = {
        {"physics_particle_count", 0, -1},
        {"physics_particle_create", 8, -1},
        {"physics_particle_group_end", 0, -1},
        {"physics_particle_group_get_mass", 1, -1},
        {"physics_particle_get_radius", 0, -1},
        {"physics_particle_get_data", 2, -1},
        {"physics_particle_delete", 1, std::nan("")},
        {"physics_particle_draw", 4, std::nan("")},
    };
    for (const auto& c : cases) {
        g_error.last.clear();
        std::vector<RValue> args(size_t(c.args), Num(0));
        const double result = CallReal(c.routine, args);
        if (std::isnan(c.preset)) EXPECT_TRUE(std::isnan(result)) << c.routine;
        else EXPECT_EQ(result, c.preset) << c.routine;
        EXPECT_TRUE(Reported(std::string(c.routine) + "() The current room does not have a physics world representation"))
            << c.routine << ": " << LastError();
    }
}

} // namespace ParticlesTests
