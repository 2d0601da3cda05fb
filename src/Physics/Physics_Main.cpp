/*
 * Joins the rest of the runner to the physics classes through tables of function pointers.
 * Physics_RegisterModule fills the room, instance and seam tables, and must run before a caller
 * can reach this code through them. Worlds and bodies travel outside as void pointers; the
 * functions here cast them back and forward the call to PhysicsWorld, to PhysicsBody or straight
 * to the b2Body it wraps. Object settings take a longer way: they fill a temporary fixture, which
 * is bound to the instance and then deleted.
 */
#include "Physics/Physics_Main.h"

#include "Object/Object_Class.h"
#include "Object/Object_Instance.h"
#include "Physics/Physics_Body.h"
#include "Physics/Physics_Fixture.h"
#include "Physics/Physics_Joint.h"
#include "Physics/Physics_Seam.h"
#include "Physics/Physics_World.h"
#include "Room/Room_Class.h"

namespace {

// The cast is unchecked, so the pointer must have started as a PhysicsWorld. Null stays null,
// which lets callers test the result instead of the argument.
PhysicsWorld* AsWorld(void* world)
{
    return static_cast<PhysicsWorld*>(world);
}

PhysicsBody* AsBody(void* body)
{
    return static_cast<PhysicsBody*>(body);
}

void DestroyInstanceBody(CInstance* instance)
{
    // Deleting null does nothing, so an instance without a body may pass through here, and
    // clearing the pointer makes a second call harmless.
    delete AsBody(instance->m_physicsBody);
    instance->m_physicsBody = nullptr;
}

// A fixture made from the object's physics settings, bound and dropped again.
void BindObjectShape(CInstance* instance, void* world, const PhysicsShapeRequest& shape)
{
    PhysicsWorld* w = AsWorld(world);
    const ObjectRecord* o = instance->m_object;
    if (w == nullptr || o == nullptr) return;
    PhysicsFixture* fixture = PhysicsFixture_Create();
    const float* p = o->m_physicsPoints;
    if (shape.kind == PhysicsShapeRequest::CIRCLE) {
        // A circle keeps its radius in the third float, the slot that holds the second point's x
        // for a polygon. With p[2] = 32, a world scale of 0.1 and a shape scale of 2 the radius is
        // 6.4.
        fixture->SetCircleShape(p[2] * w->m_scale * shape.scale);
    } else if (shape.kind == PhysicsShapeRequest::POLYGON) {
        fixture->SetPolygonShape();
        const int32_t n = o->m_physicsPointCount;
        for (int32_t k = 0; k < n; ++k) {
            // Scaling by one negative factor flips a polygon's winding, and walking the points
            // backwards flips it again. With n = 4 the reversed order is 3, 2, 1, 0.
            const int32_t i = shape.reversed ? n - 1 - k : k;
            fixture->AddPoint(p[2 * i] * w->m_scale * shape.xscale, p[2 * i + 1] * w->m_scale * shape.yscale);
        }
    }
    fixture->m_definition.density = o->m_physicsDensity;
    fixture->m_definition.restitution = o->m_physicsRestitution;
    fixture->m_definition.filter.groupIndex = int16_t(o->m_physicsGroup);
    fixture->m_linearDamping = o->m_physicsLinearDamping;
    fixture->m_angularDamping = o->m_physicsAngularDamping;
    fixture->m_definition.friction = o->m_physicsFriction;
    fixture->m_definition.isSensor = o->m_physicsSensor != 0;
    fixture->m_awake = o->m_physicsAwake != 0;
    // Set only when the object asks for it; otherwise the value from PhysicsFixture_Create stands.
    if (o->m_physicsKinematic) fixture->m_kinematic = true;
    // Binding has to come before the delete, which releases the fixture by its id; the pointer
    // must not be used after that.
    w->BindFixture(fixture, instance, shape.offsetX, shape.offsetY);
    PhysicsFixture_Delete(fixture->m_id);
}

} // namespace

void Physics_RegisterModule()
{
    g_roomHooks.physicsWorldCreate = [](float scale, int32_t updateSpeed) -> void* {
        return new PhysicsWorld(scale, updateSpeed);
    };
    // The copy is a new PhysicsWorld on the heap, owned by the caller until it goes to
    // physicsWorldDestroy.
    g_roomHooks.physicsWorldCopy = [](void* world) -> void* { return new PhysicsWorld(*AsWorld(world)); };
    g_roomHooks.physicsWorldDestroy = [](void* world) { delete AsWorld(world); };
    g_roomHooks.physicsWorldSetGravity = [](void* world, float x, float y) { AsWorld(world)->SetGravity(x, y); };
    g_instanceHooks.destroyPhysicsBody = DestroyInstanceBody;
    g_instanceHooks.bindPhysicsShape = BindObjectShape;
    // The table is filled by position, so this order must match the order of its fields.
    // Neighbours such as the two damping setters share a signature, and swapping them would still
    // compile.
    g_physicsSeamHooks = {PhysicsWorldUpdate,
                          PhysicsBody_Read,
                          PhysicsBody_SetPosition,
                          PhysicsBody_SetRotation,
                          PhysicsBody_SetLinearVelocity,
                          PhysicsBody_SetAngularVelocity,
                          PhysicsBody_SetLinearDamping,
                          PhysicsBody_SetAngularDamping,
                          PhysicsBody_SetBullet,
                          PhysicsBody_SetFixedRotation,
                          PhysicsBody_SetActive,
                          PhysicsWorld_GetScale,
                          PhysicsWorld_GetCollisionPointCount,
                          PhysicsWorld_GetCollisionPoint,
                          PhysicsWorld_GetCollisionNormal};
}

void Physics_Shutdown()
{
    PhysicsFixture_FreeAll();
    PhysicsJoint_FreeAll();
}

void PhysicsWorldUpdate(void* world, int32_t rate, bool paths)
{
    if (world != nullptr) AsWorld(world)->Update(rate, paths);
}

bool PhysicsBody_Read(void* body, PhysicsBodyState* state)
{
    const PhysicsBody* wrapper = AsBody(body);
    // Without a wrapper or a Box2D body the answer is false and state is left untouched, so
    // callers must check the result before reading it.
    if (wrapper == nullptr || wrapper->m_body == nullptr) return false;
    const b2Body* b = wrapper->m_body;
    state->type = b->GetType() == b2_dynamicBody     ? PHYSICS_BODY_DYNAMIC
                  : b->GetType() == b2_kinematicBody ? PHYSICS_BODY_KINEMATIC
                                                     : PHYSICS_BODY_STATIC;
    state->awake = b->IsAwake();
    state->bullet = b->IsBullet();
    state->fixedRotation = b->IsFixedRotation();
    state->active = b->IsEnabled();
    // Values are copied in Box2D's own units, with angles in radians; the world's scale is not
    // applied here.
    state->x = b->GetPosition().x;
    state->y = b->GetPosition().y;
    state->angle = b->GetAngle();
    state->linearVelocityX = b->GetLinearVelocity().x;
    state->linearVelocityY = b->GetLinearVelocity().y;
    state->angularVelocity = b->GetAngularVelocity();
    state->worldCentreX = b->GetWorldCenter().x;
    state->worldCentreY = b->GetWorldCenter().y;
    state->localCentreX = b->GetLocalCenter().x;
    state->localCentreY = b->GetLocalCenter().y;
    state->mass = b->GetMass();
    // Box2D answers the inertia about the body origin.
    state->inertia = b->GetInertia() - b->GetMass() * b2Dot(b->GetLocalCenter(), b->GetLocalCenter());
    state->linearDamping = b->GetLinearDamping();
    state->angularDamping = b->GetAngularDamping();
    // The previous position is kept by the wrapper, as b2Body does not offer it.
    state->previousX = wrapper->m_previousX;
    state->previousY = wrapper->m_previousY;
    return true;
}

void PhysicsBody_SetPosition(void* body, float x, float y)
{
    // The setters from here on do not test for null, so the caller must already know that the
    // instance has a body.
    AsBody(body)->SetPosition(x, y);
}

void PhysicsBody_SetRotation(void* body, float degrees)
{
    AsBody(body)->SetRotation(degrees);
}

void PhysicsBody_SetLinearVelocity(void* body, float vx, float vy)
{
    AsBody(body)->SetLinearVelocity(vx, vy);
}

void PhysicsBody_SetAngularVelocity(void* body, float degreesPerSecond)
{
    AsBody(body)->SetAngularVelocity(degreesPerSecond);
}

void PhysicsBody_SetLinearDamping(void* body, float damping)
{
    // This goes past the wrapper to the Box2D body, so m_body must exist as well as the wrapper.
    AsBody(body)->m_body->SetLinearDamping(damping);
}

void PhysicsBody_SetAngularDamping(void* body, float damping)
{
    AsBody(body)->m_body->SetAngularDamping(damping);
}

void PhysicsBody_SetBullet(void* body, bool on)
{
    AsBody(body)->m_body->SetBullet(on);
}

void PhysicsBody_SetFixedRotation(void* body, bool on)
{
    AsBody(body)->m_body->SetFixedRotation(on);
}

void PhysicsBody_SetActive(void* body, bool on)
{
    // A disabled Box2D body stays in the world but takes no part in collision or simulation until
    // it is enabled again.
    AsBody(body)->m_body->SetEnabled(on);
}

float PhysicsWorld_GetScale(void* world)
{
    return AsWorld(world)->m_scale;
}

int32_t PhysicsWorld_GetCollisionPointCount(void* world, CInstance* instance)
{
    return AsWorld(world)->CountCollisionPoints(instance);
}

bool PhysicsWorld_GetCollisionPoint(void* world, CInstance* instance, int32_t n, float* x, float* y)
{
    return AsWorld(world)->GetCollisionPoint(instance, n, x, y);
}

bool PhysicsWorld_GetCollisionNormal(void* world, CInstance* instance, int32_t n, float* x, float* y)
{
    return AsWorld(world)->GetCollisionNormal(instance, n, x, y);
}
