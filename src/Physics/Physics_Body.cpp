/*
 * Wraps one Box2D body and hands out its fixtures by id. Setters test their input before it
 * reaches Box2D: non-finite motion, force and mass values are refused, and values that would trip
 * an assertion go through Physics_Check. Angles come in as degrees and are converted to radians
 * here. The body belongs to its world, which has to outlive this object because the destructor
 * calls into it.
 */
#include "Physics/Physics_Body.h"

#include "Platform/Console.h"
#include "Physics/Physics_Assert.h"
#include "Physics/Physics_World.h"

#include <cmath>
#include <initializer_list>

namespace {

constexpr float kPi = 3.1415927f;

// The values of a change to the body, all finite; otherwise the change is
// refused with a line on the runner's log, as one infinity or NaN in a body
// spreads to every body it touches.
bool AllFinite(const char* change, std::initializer_list<float> values)
{
    for (const float v : values) {
        if (std::isfinite(v)) continue;
        g_runnerConsole->Output("%s: %g is not a finite number; the body is left as it was\n", change, v);
        return false;
    }
    return true;
}

} // namespace

// The previous position starts at the current one, so a new body shows no movement.
PhysicsBody::PhysicsBody(PhysicsWorld* world, b2Body* body, int32_t categorySlot, float offsetX, float offsetY)
    : m_world(world), m_body(body), m_offsetX(offsetX), m_offsetY(offsetY), m_previousX(body->GetPosition().x),
      m_previousY(body->GetPosition().y), m_categorySlot(categorySlot)
{
}

PhysicsBody::~PhysicsBody()
{
    m_world->DestroyBody(this);
}

// An id is used up even for a null fixture. The third call gives id 2 and grows the list to 3
// entries.
int32_t PhysicsBody::AddFixture(b2Fixture* fixture)
{
    const int32_t id = m_nextFixtureId++;
    m_fixtures.resize(size_t(m_nextFixtureId), nullptr);
    m_fixtures[size_t(id)] = fixture;
    return id;
}

// A negative id, one not yet given out, a removed fixture and a refused one all answer null.
b2Fixture* PhysicsBody::FixtureById(int32_t id) const
{
    return id >= 0 && size_t(id) < m_fixtures.size() ? m_fixtures[size_t(id)] : nullptr;
}

bool PhysicsBody::RemoveFixture(int32_t id)
{
    b2Fixture* fixture = FixtureById(id);
    if (fixture == nullptr) return false;
    // Has to come before DestroyFixture, which frees the fixture and would leave the world holding
    // a dangling pointer.
    m_world->ForgetFixture(fixture);
    m_body->DestroyFixture(fixture);
    m_fixtures[size_t(id)] = nullptr;
    return true;
}

float PhysicsBody::GetFriction(int32_t id) const
{
    const b2Fixture* f = FixtureById(id);
    return f != nullptr ? f->GetFriction() : 0.0f;
}

float PhysicsBody::GetDensity(int32_t id) const
{
    const b2Fixture* f = FixtureById(id);
    return f != nullptr ? f->GetDensity() : 0.0f;
}

float PhysicsBody::GetRestitution(int32_t id) const
{
    const b2Fixture* f = FixtureById(id);
    return f != nullptr ? f->GetRestitution() : 0.0f;
}

// Box2D mixes friction into a contact when the contact is made, so existing contacts keep their
// old value; restitution behaves the same way.
void PhysicsBody::SetFriction(int32_t id, float value)
{
    if (b2Fixture* f = FixtureById(id)) f->SetFriction(value);
}

void PhysicsBody::SetDensity(int32_t id, float value)
{
    b2Fixture* f = FixtureById(id);
    if (f == nullptr || !Physics_Check(b2IsValid(value) && value >= 0.0f, L"b2IsValid(density) && density >= 0.0f"))
        return;
    f->SetDensity(value);
    // Box2D doesn't update the mass when a density changes. The reset computes it from the
    // fixtures again and so replaces values given through SetMassData.
    m_body->ResetMassData();
}

void PhysicsBody::SetRestitution(int32_t id, float value)
{
    if (b2Fixture* f = FixtureById(id)) f->SetRestitution(value);
}

void PhysicsBody::Wake()
{
    m_body->SetAwake(true);
}

void PhysicsBody::SetPosition(float x, float y)
{
    if (!AllFinite("body position", {x, y})) return;
    m_body->SetTransform(b2Vec2(x, y), m_body->GetAngle());
    Wake();
}

void PhysicsBody::SetRotation(float degrees)
{
    if (!AllFinite("body rotation", {degrees})) return;
    m_body->SetTransform(m_body->GetPosition(), degrees * kPi / 180.0f);
    Wake();
}

void PhysicsBody::SetLinearVelocity(float vx, float vy)
{
    if (!AllFinite("body velocity", {vx, vy})) return;
    const bool moving = vx * vx + vy * vy > 0;
    // Has to precede the velocity, as Box2D ignores a velocity set on a static body. The change
    // lasts: a later velocity of 0 doesn't make the body static again.
    if (moving && m_body->GetType() == b2_staticBody) m_body->SetType(b2_kinematicBody);
    if (m_body->GetType() != b2_staticBody) {
        if (moving) Wake();
        m_body->SetLinearVelocity(b2Vec2(vx, vy));
    }
    Wake();
}

// Unlike a linear velocity, a spin doesn't turn a static body kinematic; such a body is just
// woken.
void PhysicsBody::SetAngularVelocity(float degreesPerSecond)
{
    if (!AllFinite("body angular velocity", {degreesPerSecond})) return;
    if (m_body->GetType() != b2_staticBody) {
        const float w = degreesPerSecond * kPi / 180.0f;
        if (w * w > 0) Wake();
        m_body->SetAngularVelocity(w);
    }
    Wake();
}

// A force acts over the next world step, whereas an impulse changes the velocity at once. Applied
// away from the centre of mass, either also turns the body.
void PhysicsBody::ApplyForce(float px, float py, float fx, float fy)
{
    if (!AllFinite("force", {px, py, fx, fy})) return;
    if (m_body->GetType() != b2_dynamicBody) return;
    m_body->ApplyForce(b2Vec2(fx, fy), b2Vec2(px, py), true);
}

void PhysicsBody::ApplyImpulse(float px, float py, float ix, float iy)
{
    if (!AllFinite("impulse", {px, py, ix, iy})) return;
    if (m_body->GetType() != b2_dynamicBody) return;
    m_body->ApplyLinearImpulse(b2Vec2(ix, iy), b2Vec2(px, py), true);
}

// The point is rotated and moved with the body, the force just rotated. For a body at (5, 0)
// turned by 90 degrees, local point (1, 0) becomes (5, 1) and local force (1, 0) becomes (0, 1).
void PhysicsBody::ApplyLocalForce(float px, float py, float fx, float fy)
{
    const b2Vec2 point = m_body->GetWorldPoint(b2Vec2(px, py));
    const b2Vec2 force = m_body->GetWorldVector(b2Vec2(fx, fy));
    ApplyForce(point.x, point.y, force.x, force.y);
}

void PhysicsBody::ApplyLocalImpulse(float px, float py, float ix, float iy)
{
    const b2Vec2 point = m_body->GetWorldPoint(b2Vec2(px, py));
    const b2Vec2 impulse = m_body->GetWorldVector(b2Vec2(ix, iy));
    ApplyImpulse(point.x, point.y, impulse.x, impulse.y);
}

void PhysicsBody::ApplyTorque(float torque)
{
    if (!AllFinite("torque", {torque})) return;
    if (m_body->GetType() != b2_dynamicBody) return;
    m_body->ApplyTorque(torque, true);
}

void PhysicsBody::ApplyAngularImpulse(float impulse)
{
    if (!AllFinite("angular impulse", {impulse})) return;
    if (m_body->GetType() != b2_dynamicBody) return;
    m_body->ApplyAngularImpulse(impulse, true);
}

// The centre is in the body's own frame and the inertia is taken about the body's origin, not
// about that centre. The values last until Box2D next resets the mass, as SetDensity and
// RemoveFixture make it do.
void PhysicsBody::SetMassData(float mass, float centreX, float centreY, float inertia)
{
    if (!AllFinite("mass properties", {mass, centreX, centreY, inertia})) return;
    if (m_body->GetType() != b2_dynamicBody) return;
    b2MassData data;
    data.mass = mass;
    data.center.Set(centreX, centreY);
    data.I = inertia;
    // Box2D asserts that the inertia about the centre of mass stays positive.
    const float usedMass = mass > 0 ? mass : 1.0f;
    // Repeats Box2D's own calculation, which takes a mass of 0 or less as 1 and shifts the inertia
    // to the centre of mass. Mass 2 with centre (1, 0) and inertia 3 leaves 3 - 2 = 1 and passes;
    // inertia 2 leaves 0 and the change is skipped.
    if (inertia > 0 && !m_body->IsFixedRotation() &&
        !Physics_Check(inertia - usedMass * b2Dot(data.center, data.center) > 0.0f, L"m_I > 0.0f"))
        return;
    m_body->SetMassData(&data);
}
