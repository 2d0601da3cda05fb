// Physics particles: 10,000 water particles in a closed box. A physics world
// (0.1 metres a pixel, gravity 10 m/s², 60 steps a second) holds a static
// box of four walls, 40 × 30 metres inside, and 10,000 particles of radius
// 0.1 metres on a 100 × 100 grid at the particles' spacing (0.15 metres),
// dropped from the top left of the box. A step is the world's whole update:
// the Box2D step, then the particle step (neighbour search, contacts with the
// walls, pressure, damping, collision and the move). The first steps run
// untimed as a warm-up; the clock then runs over the next steps, while the
// block falls, spreads and sloshes. Prints the steps a second, the time a
// step and the cost of one particle in one step.
//
// Options: --steps N (timed steps), --warmup N.
#include "LoveScene.h"

#include "Physics/Physics_Contacts.h"
#include "Physics/Physics_World.h"
#include "Platform/Platform_Timing.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr int kSide = 100, kParticles = kSide * kSide;
constexpr float kRadius = 0.1f;

void BuildBox(PhysicsWorld& world, float width, float height)
{
    b2BodyDef definition;
    b2Body* box = world.World()->CreateBody(&definition);
    const auto wall = [&](float cx, float cy, float hw, float hh) {
        b2PolygonShape shape;
        shape.SetAsBox(hw, hh, b2Vec2(cx, cy), 0);
        PhysicsFilter_Set(box->CreateFixture(&shape, 0), 1, 1, 0);
    };
    wall(width / 2, height + 0.5f, width / 2 + 1, 0.5f);
    wall(width / 2, -0.5f, width / 2 + 1, 0.5f);
    wall(-0.5f, height / 2, 0.5f, height / 2 + 1);
    wall(width + 0.5f, height / 2, 0.5f, height / 2 + 1);
}

} // namespace

int main(int argc, char** argv)
{
    const int steps = LoveScene::Option(argc, argv, "--steps", 600);
    const int warmup = LoveScene::Option(argc, argv, "--warmup", 60);
    PhysicsWorld world(0.1f, 60);
    BuildBox(world, 40, 30);
    world.Particles().SetRadius(kRadius);
    const float spacing = world.Particles().Spacing();
    for (int i = 0; i < kParticles; ++i)
        world.CreateParticle(0, 1 + spacing * float(i % kSide), 1 + spacing * float(i / kSide), 0, 0, 0xFF8040, 1, 0);
    for (int i = 0; i < warmup; ++i) world.Update(60, false);
    const int64_t start = Timing_Microseconds();
    for (int i = 0; i < steps; ++i) world.Update(60, false);
    const double seconds = double(Timing_Microseconds() - start) / 1e6;

    const PhysicsParticleSystem& particles = world.Particles();
    int inside = 0;
    for (int32_t i = 0; i < particles.Count(); ++i) {
        const b2Vec2 p = particles.Positions()[i];
        inside += std::isfinite(p.x) && p.x > 0 && p.x < 40 && p.y > 0 && p.y < 30;
    }
    const double perStep = seconds / steps;
    std::printf("particles: %d steps of %d particles (%d inside the box) in %.3f s: %.1f steps/s, %.3f ms a step, "
                "%.1f ns a particle a step\n",
                steps, particles.Count(), inside, seconds, double(steps) / seconds, perStep * 1e3,
                perStep * 1e9 / particles.Count());
    return 0;
}
