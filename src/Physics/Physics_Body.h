// The body an instance owns once a fixture is bound to it: its Box2D body,
// the world it lives in, the offset between the instance's origin and the
// body's, the body's previous position, its collision-category slot and the
// fixtures it handed out ids for.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <vector>

class PhysicsWorld;

class PhysicsBody {
public:
    PhysicsBody(PhysicsWorld* world, b2Body* body, int32_t categorySlot, float offsetX, float offsetY);
    // Destroys the Box2D body (with its fixtures and joints) in the world it
    // belongs to, whichever room is being run.
    ~PhysicsBody();
    PhysicsBody(const PhysicsBody&) = delete;
    PhysicsBody& operator=(const PhysicsBody&) = delete;

    // The next id (0, 1, ... per body), also for a fixture Box2D refused
    // (null); ids are never reused.
    int32_t AddFixture(b2Fixture* fixture);
    // False when the id names no fixture; the contact stack forgets it first.
    bool RemoveFixture(int32_t id);
    b2Fixture* FixtureById(int32_t id) const;

    // Material of one fixture; 0 (or nothing) when the id names none.
    float GetFriction(int32_t id) const;
    float GetDensity(int32_t id) const;
    float GetRestitution(int32_t id) const;
    void SetFriction(int32_t id, float value);
    void SetDensity(int32_t id, float value);
    void SetRestitution(int32_t id, float value);

    // Metres, keeping the angle; wakes the body.
    void SetPosition(float x, float y);
    // Degrees, keeping the position; wakes the body.
    void SetRotation(float degrees);
    // Metres per second; a non-zero velocity makes a static body kinematic.
    void SetLinearVelocity(float vx, float vy);
    void SetAngularVelocity(float degreesPerSecond);
    // Only dynamic bodies take forces, impulses and torques (points and
    // vectors in world metres, or in the body's own frame for the local ones).
    void ApplyForce(float px, float py, float fx, float fy);
    void ApplyImpulse(float px, float py, float ix, float iy);
    void ApplyLocalForce(float px, float py, float fx, float fy);
    void ApplyLocalImpulse(float px, float py, float ix, float iy);
    void ApplyTorque(float torque);
    void ApplyAngularImpulse(float impulse);
    void SetMassData(float mass, float centreX, float centreY, float inertia);
    void Wake();
    // The outline of each circle and polygon fixture and a mark for each
    // joint, in the draw colour; k turns metres into pixels (Physics_Draw.cpp).
    void DrawDebug(float k) const;

    PhysicsWorld* m_world;
    b2Body* m_body;
    float m_offsetX, m_offsetY;     // pixels
    float m_previousX, m_previousY; // metres
    int32_t m_categorySlot;
    int32_t m_nextFixtureId = 0;

private:
    std::vector<b2Fixture*> m_fixtures; // by id; null for none
};
