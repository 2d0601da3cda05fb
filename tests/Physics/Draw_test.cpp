// Physics drawing: Box2D's debug drawing and the body outline recorded from
// the primitive layer they draw through, the particle quads written into
// the vertex batch on the offscreen device, and a sheet of particle scenes
// (the fluid, then one for each particle behaviour) saved as
// physics_fluid.png in the build folder for people to look at.
#include "Physics/PhysicsRoom.h"

#include "DataFile/DataFileWriter.h"
#include "DataFile/DataFileWriter_Textures.h"
#include "Graphics_API/Graphics_Primitives.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/GraphicsTestWindow.h"
#include "Option/Option_RunnerState.h"
#include "Physics/Physics_Draw.h"
#include "Sprite/Sprite_Main.h"

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <unistd.h>

namespace DrawTests {

// What the debug renderer asked of the primitive layer, one line a call.
struct Recording {
    std::vector<std::string> calls;
    std::vector<uint32_t> colours;
};
Recording g_recording;

std::string Format(const char* kind, std::initializer_list<float> values)
{
    std::string text = kind;
    for (float v : values) text += " " + std::to_string(int(std::lround(v)));
    return text;
}

const PhysicsDrawLayer kRecorder = {
    [](uint32_t colour) {
        g_recording.colours.push_back(colour);
        Draw_SetColour(colour);
    },
    [](float x1, float y1, float x2, float y2) { g_recording.calls.push_back(Format("line", {x1, y1, x2, y2})); },
    [](float x1, float y1, float x2, float y2, bool outline) {
        g_recording.calls.push_back(Format(outline ? "ellipse" : "disc", {x1, y1, x2, y2}));
    },
    [](float x1, float y1, float x2, float y2, float x3, float y3, bool outline) {
        g_recording.calls.push_back(Format(outline ? "triangle-outline" : "triangle", {x1, y1, x2, y2, x3, y3}));
    },
    [](float x, float y) { g_recording.calls.push_back(Format("point", {x, y})); },
};

class PhysicsDebugDraw : public PhysicsRoom {
protected:
    void SetUp() override
    {
        PhysicsRoom::SetUp();
        m_layer = g_physicsDrawLayer;
        g_physicsDrawLayer = kRecorder;
        g_recording = {};
    }
    void TearDown() override
    {
        g_physicsDrawLayer = m_layer;
        PhysicsRoom::TearDown();
    }

    size_t Count(const std::string& kind) const
    {
        size_t n = 0;
        for (const std::string& c : g_recording.calls) n += c.rfind(kind + " ", 0) == 0;
        return n;
    }

    PhysicsDrawLayer m_layer{};
};

TEST(PhysicsDrawLayer, TheProgramDrawsThroughTheRuntimesPrimitives)
{
    EXPECT_EQ(g_physicsDrawLayer.setColour, &Draw_SetColour);
    EXPECT_EQ(g_physicsDrawLayer.line, &Draw_Line);
    EXPECT_EQ(g_physicsDrawLayer.ellipse, &Draw_Ellipse);
    EXPECT_EQ(g_physicsDrawLayer.triangle, &Draw_Triangle);
    EXPECT_EQ(g_physicsDrawLayer.point, &Draw_Point);
}

TEST(PhysicsDrawColour, EachComponentTimes256KeepsItsLowByte)
{
    EXPECT_EQ(PhysicsDraw_Colour(b2Color(0.5f, 0.9f, 0.5f)), 0x80E680u);
    EXPECT_EQ(PhysicsDraw_Colour(b2Color(1, 1, 1)), 0u); // 256 wraps to 0
    EXPECT_EQ(PhysicsDraw_Colour(b2Color(1, 0, 0.25f)), 0x400000u);
}

TEST_F(PhysicsDebugDraw, TheFlagsChooseWhatBox2DDraws)
{
    // A static 20 x 20 box at (100, 100) and a dynamic one at (200, 100).
    StartWorld({Object("obj_box", {})}, {{100, 100, 0, 100001}, {200, 100, 0, 100002}}, 60, 0);
    BindBox(I(100001), 10, 10, 0);
    BindBox(I(100002), 10, 10, 1);
    CallReal("physics_world_draw_debug", {Num(16)}); // phy_debug_render_obb: nothing
    EXPECT_TRUE(g_recording.calls.empty());
    EXPECT_TRUE(g_recording.colours.empty());

    CallReal("physics_world_draw_debug", {Num(1 | 4)}); // shapes and centres of mass
    EXPECT_EQ(Count("triangle"), 4u); // two filled triangles a box
    EXPECT_EQ(Count("line"), 4u);     // x and y axes of each body
    EXPECT_NE(std::find(g_recording.calls.begin(), g_recording.calls.end(), "triangle 90 90 110 90 110 110"),
              g_recording.calls.end());
    // The axes are 0.4 metres, 4 pixels, from each centre: x in red, y in blue.
    EXPECT_NE(std::find(g_recording.calls.begin(), g_recording.calls.end(), "line 200 100 204 100"),
              g_recording.calls.end());
    EXPECT_NE(std::find(g_recording.calls.begin(), g_recording.calls.end(), "line 200 100 200 104"),
              g_recording.calls.end());
    const uint32_t staticColour = PhysicsDraw_Colour(b2Color(0.5f, 0.9f, 0.5f));
    EXPECT_NE(std::find(g_recording.colours.begin(), g_recording.colours.end(), staticColour),
              g_recording.colours.end());
    // The draw colour is left at the library's last one.
    EXPECT_EQ(g_recording.colours.back(), 0xFF0000u);
    EXPECT_EQ(Draw_GetColour() & 0xFFFFFF, 0xFF0000u);

    g_recording = {};
    CallReal("physics_world_draw_debug", {Num(8)}); // bounding boxes: four lines a fixture
    EXPECT_EQ(Count("line"), 8u);
    EXPECT_EQ(World()->World()->GetBodyCount(), 2); // nothing left switched on
    g_recording = {};
    World()->World()->DebugDraw();
    EXPECT_TRUE(g_recording.calls.empty());
}

TEST_F(PhysicsDebugDraw, ABodyOutlineShowsItsCirclesAtTheOriginItsPolygonsAndItsJoints)
{
    StartWorld({Object("obj_box", {})}, {{100, 100, 0, 100001}, {200, 100, 0, 100002}}, 60, 0);
    BindBox(I(100001), 10, 10, 1);
    BindBox(I(100002), 10, 10, 1);
    b2Body* body = Body(I(100001))->m_body;
    b2CircleShape offsetCircle;
    offsetCircle.m_radius = 0.5f;
    offsetCircle.m_p.Set(3, 0);
    body->CreateFixture(&offsetCircle, 1);
    b2EdgeShape edge;
    edge.SetTwoSided(b2Vec2(0, 0), b2Vec2(1, 0));
    body->CreateFixture(&edge, 0);
    CallReal("physics_joint_revolute_create", {Num(100001), Num(100002), Num(150), Num(120), Num(0), Num(0), Num(0),
                                               Num(0), Num(0), Num(0), Num(0)});
    CallReal("physics_joint_distance_create",
             {Num(100001), Num(100002), Num(100), Num(100), Num(200), Num(100), Num(0)});
    CallReal("physics_draw_debug", {}, I(100001));
    const std::vector<std::string> expected = {
        // Fixtures newest first, as Box2D lists them: the edge draws nothing.
        "ellipse 95 95 105 105",
        "line 90 90 110 90",
        "line 110 90 110 110",
        "line 110 110 90 110",
        "line 90 110 90 90",
        // Joints newest first: the distance joint's line, the revolute's cross.
        "line 100 100 200 100",
        "line 148 118 152 122",
        "line 148 122 152 118",
    };
    EXPECT_EQ(g_recording.calls, expected);
    EXPECT_TRUE(g_recording.colours.empty()) << "the draw colour as it is";
    // Without a body nothing; without a world the report.
    g_recording = {};
    CInstance plain(0, 0, 100070, 0, false);
    CallReal("physics_draw_debug", {}, &plain);
    EXPECT_TRUE(g_recording.calls.empty());
    delete World();
    g_currentRoom.room->m_physicsWorld = nullptr;
    CallReal("physics_draw_debug", {}, I(100001));
    CallReal("physics_world_draw_debug", {Num(1)});
    EXPECT_NE(LastError().find("The current room does not have a physics world representation"), std::string::npos);
    EXPECT_TRUE(g_recording.calls.empty());
}

// On the offscreen device: a 4 x 4 droplet sprite (origin 2, 2) and a world
// of 0.1 metres a pixel without a room.
class PhysicsParticleQuads : public GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        ASSERT_TRUE(Open(640, 480));
        Draw_InitState();
        StartClearedFrame();
        m_folder = std::filesystem::temp_directory_path() / ("lw-physics-draw-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
        g_Runner.gameFolder = m_folder.string() + "/";
        std::vector<uint32_t> drop(16, 0xFFFFFFFFu);
        drop[0] = drop[3] = drop[12] = drop[15] = 0;
        DataFile::WriteBytes(m_folder.string() + "/drop.png", DataFile::EncodePNG(drop.data(), 4, 4));
        m_sprite = Sprite_Add("drop.png", 1, false, true, false, true, 2, 2);
        ASSERT_GE(m_sprite, 0);
        m_world = std::make_unique<PhysicsWorld>(0.1f, 60);
    }
    void TearDown() override
    {
        GraphicsFlush();
        m_world.reset();
        Sprite_FreeAll();
        Texture_FreeAll();
        std::filesystem::remove_all(m_folder);
        g_Runner.gameFolder.clear();
        GraphicsTest::TearDown();
    }

    // Vertices the call added to the open batch.
    template <class Draw>
    std::vector<VertexPosColourUV> Emitted(Draw draw)
    {
        GraphicsFlush();
        draw();
        const int32_t n = Batch_OpenVertexCount();
        const auto* v = static_cast<const VertexPosColourUV*>(Batch_OpenVertexData());
        return v != nullptr && n > 0 ? std::vector<VertexPosColourUV>(v, v + n) : std::vector<VertexPosColourUV>{};
    }

    // The container of three walls the scenes share, in metres (0.1 m a
    // pixel): a floor at y 43 to 45 and walls at x 6 to 8 and 56 to 58.
    void Wall(float cx, float cy, float hw, float hh)
    {
        b2BodyDef definition;
        b2PolygonShape shape;
        shape.SetAsBox(hw, hh, b2Vec2(cx, cy), 0);
        PhysicsFilter_Set(m_world->World()->CreateBody(&definition)->CreateFixture(&shape, 0), 1, 1, 0);
    }
    void Container()
    {
        Wall(32, 44, 26, 1);
        Wall(7, 30, 1, 15);
        Wall(57, 30, 1, 15);
    }
    b2Body* Crate(float x, float y)
    {
        b2BodyDef definition;
        definition.type = b2_dynamicBody;
        definition.position.Set(x, y);
        b2Body* crate = m_world->World()->CreateBody(&definition);
        b2PolygonShape shape;
        shape.SetAsBox(3, 2);
        PhysicsFilter_Set(crate->CreateFixture(&shape, 0.4f), 1, 1, 0);
        return crate;
    }
    // A box of particles in pixels, its particles of the category.
    void Group(uint32_t flags, uint32_t groupFlags, float x, float y, float hw, float hh, int32_t category,
               float angle = 0, float vx = 0)
    {
        m_world->BeginParticleGroup(flags, groupFlags, x, y, angle, vx, 0, 0, 0, 1, 1, category);
        m_world->SetParticleGroupBox(hw, hh);
        m_world->EndParticleGroup();
    }
    // The scene after its seconds, drawn: shapes in outline, particles of
    // category 1 blue, 2 orange and 3 white.
    std::vector<uint32_t> Shot(float seconds)
    {
        for (int i = 0; i < int(seconds * 60); ++i) m_world->Update(60, false);
        StartClearedFrame();
        g_physicsDrawLayer.setColour(0xFFFFFF);
        m_world->DrawDebug(1);
        const uint32_t colours[] = {0xF0A040, 0x2080FF, 0xFFFFFF}; // blue, orange, white as BGR
        for (int32_t category = 1; category <= 3; ++category)
            m_world->DrawParticlesExt(~0u, category, m_sprite, 0, 1.5f, 1.5f, 0, colours[category - 1], 0.9f);
        GraphicsFlush();
        return Read(0, 0, 640, 480);
    }

    std::filesystem::path m_folder;
    int32_t m_sprite = -1;
    std::unique_ptr<PhysicsWorld> m_world;
};

// Frames of 640 × 480 laid three to a row at half size, each pixel the
// mean of four, with a grey line around each frame.
std::vector<uint32_t> Sheet(const std::vector<std::vector<uint32_t>>& frames, int32_t* width, int32_t* height)
{
    constexpr int32_t kW = 320, kH = 240, kColumns = 3;
    const int32_t rows = int32_t(frames.size() + kColumns - 1) / kColumns;
    *width = kW * kColumns;
    *height = kH * rows;
    std::vector<uint32_t> sheet(size_t(*width) * size_t(*height), 0xFF000000u);
    for (size_t f = 0; f < frames.size(); ++f)
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x) {
                uint32_t sum[4] = {0, 0, 0, 0};
                for (int32_t k = 0; k < 4; ++k) {
                    const uint32_t p = frames[f][size_t(2 * y + k / 2) * 640 + size_t(2 * x + k % 2)];
                    for (int32_t c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
                }
                uint32_t mean = 0;
                for (int32_t c = 0; c < 4; ++c) mean |= (sum[c] / 4) << (8 * c);
                if (x == 0 || y == 0 || x == kW - 1 || y == kH - 1) mean = 0xFF606060u;
                sheet[size_t(int32_t(f) / kColumns * kH + y) * size_t(*width) + size_t(int32_t(f) % kColumns * kW + x)] =
                    mean;
            }
    return sheet;
}

TEST_F(PhysicsParticleQuads, EachSelectedParticleIsOneQuadOfTheFrameInItsColour)
{
    // (flags, category) of four particles at x 10, 20, 30, 40 pixels, y 50.
    const std::pair<uint32_t, int32_t> particles[] = {{0, 1}, {32, 1}, {64, 2}, {0, 2}};
    for (int i = 0; i < 4; ++i)
        m_world->CreateParticle(particles[i].first, (10 + 10 * i) * 0.1f, 5, 0, 0, 0x00FF80, 0.5f, particles[i].second);
    const std::vector<VertexPosColourUV> all = Emitted([&] { m_world->DrawParticles(32 | 64, 0, m_sprite, 0); });
    ASSERT_EQ(all.size(), 24u);
    // Six vertices a quad: top-left, top-right, bottom-right twice, bottom-left, top-left.
    const float xs[6] = {8, 12, 12, 12, 8, 8}, ys[6] = {48, 48, 52, 52, 52, 48};
    for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(all[size_t(k)].x, xs[k], 1e-4) << k;
        EXPECT_NEAR(all[size_t(k)].y, ys[k], 1e-4) << k;
    }
    EXPECT_EQ(all[0].colour, 0x7F80FF00u); // alpha 127, red 0x80, green 0xFF, blue 0
    EXPECT_LT(all[0].u, all[1].u);
    EXPECT_LT(all[0].v, all[2].v);
    EXPECT_EQ(all[5].u, all[0].u);

    const struct {
        uint32_t mask;
        int32_t category;
        size_t quads;
    } selections[] = {{0, 0, 2}, {32, 0, 3}, {0, 2, 1}, {64, 2, 2}, {32, 2, 1}, {128, 3, 0}};
    for (const auto& s : selections)
        EXPECT_EQ(Emitted([&] { m_world->DrawParticles(s.mask, s.category, m_sprite, 0); }).size(), s.quads * 6)
            << s.mask << " " << s.category;
}

TEST_F(PhysicsParticleQuads, AFrameOrSpriteThatDoesNotExistDrawsNothing)
{
    m_world->CreateParticle(0, 1, 1, 0, 0, 0xFFFFFF, 1, 0);
    for (const auto& c : {std::pair{m_sprite, 1}, std::pair{m_sprite, -1}, std::pair{m_sprite, 1000000},
                          std::pair{m_sprite + 1, 0}, std::pair{-1, 0}}) {
        const auto sprite = c.first, frame = c.second; // named copies: the lambdas below capture them
        EXPECT_TRUE(Emitted([&] { m_world->DrawParticles(0, 0, sprite, frame); }).empty()) << sprite << " " << frame;
        EXPECT_TRUE(Emitted([&] {
                        m_world->DrawParticlesExt(0, 0, sprite, frame, 1, 1, 0, 0xFFFFFF, 1);
                    }).empty())
            << sprite << " " << frame;
    }
}

TEST_F(PhysicsParticleQuads, TheExtendedFormScalesTurnsAndTintsEveryQuad)
{
    m_world->CreateParticle(0, 10, 10, 0, 0, 0xFFFFFF, 1, 0); // (100, 100) pixels
    const auto quad = [&](float angleDegrees) {
        return Emitted([&] {
            m_world->DrawParticlesExt(0, 0, m_sprite, 0, 2, 3, angleDegrees * 3.1415927f / 180, 0x0000FF, 2);
        });
    };
    // Below 0.001 radians the quad is not turned: 8 x 12 around (100, 100).
    const std::vector<VertexPosColourUV> still = quad(0.0005f);
    ASSERT_EQ(still.size(), 6u);
    EXPECT_NEAR(still[0].x, 96, 1e-4);
    EXPECT_NEAR(still[0].y, 94, 1e-4);
    EXPECT_NEAR(still[2].x, 104, 1e-4);
    EXPECT_NEAR(still[2].y, 106, 1e-4);
    EXPECT_EQ(still[0].colour, 0xFFFF0000u); // red, alpha clamped to 255
    // A quarter turn anticlockwise on screen: the top-left corner goes to the bottom-left.
    const std::vector<VertexPosColourUV> turned = quad(90);
    EXPECT_NEAR(turned[0].x, 94, 1e-3);
    EXPECT_NEAR(turned[0].y, 104, 1e-3);
}

TEST_F(PhysicsParticleQuads, AFluidSceneAndOneSceneForEachBehaviourSavedForPeopleToLookAt)
{
    // A container of three walls, a block of water dropped into it and a
    // light crate dropped onto the water, after ten seconds; drawn with the
    // debug shapes.
    PhysicsWorld& w = *m_world;
    b2BodyDef wallsDef;
    b2Body* walls = w.World()->CreateBody(&wallsDef);
    const auto wall = [&](float cx, float cy, float hw, float hh) {
        b2PolygonShape shape;
        shape.SetAsBox(hw, hh, b2Vec2(cx, cy), 0);
        PhysicsFilter_Set(walls->CreateFixture(&shape, 0), 1, 1, 0);
    };
    wall(32, 44, 26, 1);
    wall(7, 30, 1, 15);
    wall(57, 30, 1, 15);
    b2BodyDef crateDef;
    crateDef.type = b2_dynamicBody;
    crateDef.position.Set(32, 20);
    b2Body* crate = w.World()->CreateBody(&crateDef);
    b2PolygonShape crateShape;
    crateShape.SetAsBox(3, 2);
    PhysicsFilter_Set(crate->CreateFixture(&crateShape, 0.4f), 1, 1, 0);
    w.Particles().SetRadius(0.25f);
    w.BeginParticleGroup(0, 0, 180, 200, 0, 0, 0, 0, 0xE08030, 1, 1, 0);
    w.SetParticleGroupBox(90, 100);
    w.EndParticleGroup();
    const int32_t count = w.Particles().Count();
    for (int i = 0; i < 600; ++i) w.Update(60, false);
    EXPECT_EQ(w.Particles().Count(), count);

    g_physicsDrawLayer.setColour(0xFFFFFF);
    w.DrawDebug(1);
    w.DrawParticlesExt(0, 0, m_sprite, 0, 1.5f, 1.5f, 0, 0xF0A040, 0.9f);
    GraphicsFlush();
    const std::vector<uint32_t> screen = Read(0, 0, 640, 480);
    // Water lies on the floor (y 430) inside the walls, none above the walls' tops.
    const auto water = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint32_t p = screen[size_t(y) * 640 + size_t(x)];
                n += (p & 0xFF) > 0xA0 && ((p >> 16) & 0xFF) < 0x80; // blue, not the green walls
            }
        return n;
    };
    EXPECT_GT(water(90, 380, 540, 430), 5000);
    EXPECT_EQ(water(0, 0, 640, 140), 0);
    EXPECT_EQ(water(0, 0, 60, 480), 0);
    // The crate floats: well above the floor (its centre would be at 41
    // there), not in the air.
    EXPECT_LT(crate->GetPosition().y, 38.0f);
    EXPECT_GT(crate->GetPosition().y, 30.0f);

    // One scene for each behaviour, in the sheet's order after the fluid.
    std::vector<std::vector<uint32_t>> frames = {screen};
    const auto scene = [&](float gravity, float seconds, const std::function<void()>& build) {
        m_world = std::make_unique<PhysicsWorld>(0.1f, 60);
        m_world->World()->SetGravity(b2Vec2(0, gravity));
        m_world->Particles().SetRadius(0.25f);
        Container();
        build();
        frames.push_back(Shot(seconds));
    };
    // Spring: a spring block (orange) beside a water block that spreads.
    scene(10, 3, [&] {
        Group(0, 0, 200, 200, 60, 60, 1);
        Group(PARTICLE_SPRING, 0, 430, 250, 60, 60, 2);
    });
    // Elastic: an elastic block with the crate dropped on it from a metre
    // above (it bounces), beside water.
    scene(10, 3, [&] {
        Group(0, 0, 180, 250, 60, 60, 1);
        Group(PARTICLE_ELASTIC, 0, 420, 340, 80, 50, 2);
        Crate(42, 26);
    });
    // Tensile, without gravity: a thin thread of water (top) stays a thread,
    // a tensile one (bottom) draws itself into beads.
    scene(0, 5, [&] {
        Group(0, 0, 320, 160, 200, 4, 1);
        Group(PARTICLE_TENSILE, 0, 320, 300, 200, 4, 2);
    });
    // Solid: a solid group dropped into a pool stays whole.
    scene(10, 3, [&] {
        Group(0, 0, 320, 380, 230, 40, 1);
        Group(0, PARTICLE_GROUP_SOLID, 320, 200, 50, 50, 2);
    });
    // Barrier: a tilted line of wall and barrier particles (white) from the
    // floor (its foot in it) to above the walls stops a block of water thrown at it.
    scene(10, 2, [&] {
        Group(PARTICLE_WALL | PARTICLE_BARRIER, 0, 400, 250, 3, 200, 3, 20);
        Group(0, 0, 180, 250, 50, 50, 1, 0, 600);
    });
    // Static pressure: two tubes filled to the same depth, plain water on
    // the left, static pressure on the right, less squeezed by its weight.
    scene(10, 5, [&] {
        Wall(13, 28, 0.5f, 15);
        Wall(21, 28, 0.5f, 15);
        Wall(43, 28, 0.5f, 15);
        Wall(51, 28, 0.5f, 15);
        Group(0, 0, 170, 285, 35, 140, 1);
        Group(PARTICLE_STATIC_PRESSURE, 0, 470, 285, 35, 140, 2);
    });
    // Reactive: two touching spring blocks, the right one reactive and
    // thrown to the right, bond at once: the left one is dragged along.
    scene(10, 2, [&] {
        Group(PARTICLE_SPRING, 0, 200, 380, 60, 40, 1);
        Group(PARTICLE_SPRING | PARTICLE_REACTIVE, 0, 320, 380, 60, 40, 2, 0, 150);
    });
    // Repulsive: a repulsive block dropped into a pool stays apart from it.
    scene(10, 3, [&] {
        Group(0, 0, 320, 380, 230, 40, 1);
        Group(PARTICLE_REPULSIVE, 0, 320, 200, 50, 50, 2);
    });
    int32_t width = 0, height = 0;
    const std::vector<uint32_t> sheet = Sheet(frames, &width, &height);
    const char* dir = std::getenv("LW_TEST_BINARY_DIR");
    DataFile::WriteBytes(std::string(dir != nullptr ? dir : ".") + "/physics_fluid.png",
                         DataFile::EncodePNG(sheet.data(), width, height));
}

} // namespace DrawTests
