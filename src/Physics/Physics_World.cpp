/*
 * Owns one room's Box2D world and keeps it in step with the room's instances. BindFixture gives an
 * instance a body; Update steps bodies and particles for a frame, copies body positions back to
 * the instances, then performs the collision events. Contacts are queued by PushContact and
 * replayed by DispatchContacts after stepping, with m_currentContact marking the one whose points
 * scripts may query. Object collision pairs become category and mask bits in m_slots, which the
 * fixtures carry as filter data. Instance, wrapper and Box2D body point at one another, so
 * teardown must clear those links in order.
 */
#include "Physics/Physics_World.h"

#include "Platform/Console.h"
#include "Base/Error.h"
#include "Motion/Motion_Instance.h"
#include "Object/Object_Class.h"
#include "Object/Object_Instance.h"
#include "Object/Object_Lists.h"
#include "Object/Object_Main.h"
#include "Physics/Physics_Assert.h"
#include "Physics/Physics_Body.h"
#include "Physics/Physics_Chain.h"
#include "Physics/Physics_Draw.h"
#include "Physics/Physics_Fixture.h"
#include "Physics/Physics_Joint.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Run/Run_Event.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr float kPi = 3.1415927f;

PhysicsBody* BodyOf(const CInstance* instance)
{
    return instance != nullptr ? static_cast<PhysicsBody*>(instance->m_physicsBody) : nullptr;
}

// The objects that share a collision event with the object, read from both
// ends of the pair list, in list order.
std::vector<int32_t> Partners(int32_t objectIndex)
{
    std::vector<int32_t> partners;
    const CollisionPairList& pairs = ObjectLists_Pairs();
    for (int32_t i = 0; i < pairs.count; ++i) {
        const CollisionPair& pair = pairs.pairs[i];
        int32_t partner = -1;
        // A pair of the object with itself is listed once, because the second test is skipped when
        // the first matches.
        if (pair.first == objectIndex) partner = pair.second;
        else if (pair.second == objectIndex) partner = pair.first;
        else continue;
        if (partner != -1) partners.push_back(partner);
    }
    return partners;
}

// Copies both points whatever the manifold's point count; FindPoint keeps readers to the ones that
// count.
PhysicsWorldManifold ToWorldManifold(const b2WorldManifold& m)
{
    return {m.normal.x, m.normal.y, m.points[0].x, m.points[0].y, m.points[1].x, m.points[1].y};
}

} // namespace

// Reads back the pointer BindFixture stores in the body's user data. A body made without one gives
// null, so callers test the result.
CInstance* PhysicsBody_Instance(b2Body* body)
{
    return body != nullptr ? reinterpret_cast<CInstance*>(body->GetUserData().pointer) : nullptr;
}

PhysicsWorld::PhysicsWorld(float scale, int32_t updateSpeed) : PhysicsWorld(scale, updateSpeed, b2Vec2(0, 10)) {}

// Carries over settings only: scale, update speed, gravity and iterations. Bodies, particles and
// category slots are not copied.
PhysicsWorld::PhysicsWorld(const PhysicsWorld& source)
    : PhysicsWorld(source.m_scale, source.m_updateSpeed, source.m_world->GetGravity())
{
    m_iterations = source.m_iterations;
}

// Members are built in the order the class declares them, not the order of this list, so m_world
// must be declared before m_particles, which takes its pointer.
PhysicsWorld::PhysicsWorld(float scale, int32_t updateSpeed, b2Vec2 gravity)
    : m_updateSpeed(updateSpeed), m_scale(scale), m_listener(this), m_world(std::make_unique<b2World>(gravity)),
      m_particles(m_world.get()), m_debugRender(std::make_unique<CPhysicsDebugRender>(this))
{
    PhysicsChain_InstallTwoSidedContacts();
    m_world->SetContactListener(&m_listener);
    m_world->SetContactFilter(&m_filter);
    m_world->SetDebugDraw(m_debugRender.get());
    m_particles.SetGroupGoneListener(
        [](void* world, const ParticleGroup* group) {
            // Slots are blanked rather than erased, so the other groups keep their places in the
            // table.
            for (ParticleGroup*& slot : static_cast<PhysicsWorld*>(world)->m_groupTable)
                if (slot == group) slot = nullptr;
        },
        this);
}

PhysicsWorld::~PhysicsWorld()
{
    // Detached first, so that destroying bodies cannot report ending contacts to a listener whose
    // world is being torn down. Joints are then deleted while the Box2D world still exists.
    m_world->SetContactListener(nullptr);
    UnbindInstances();
    PhysicsJoint_DeleteAllOfWorld(this);
    m_world.reset();
}

void PhysicsWorld::UnbindInstances()
{
    for (b2Body* body = m_world->GetBodyList(); body != nullptr;) {
        // Read before the wrapper is deleted, so the walk does not depend on this body outliving
        // it.
        b2Body* next = body->GetNext();
        CInstance* instance = PhysicsBody_Instance(body);
        PhysicsBody* wrapper = BodyOf(instance);
        // Only the wrapper that holds this very body is deleted; the instance's pointer is cleared
        // first so it never refers to freed memory.
        if (wrapper != nullptr && wrapper->m_body == body) {
            instance->m_physicsBody = nullptr;
            delete wrapper;
        }
        body = next;
    }
}

void PhysicsWorld::SetGravity(float gx, float gy)
{
    if (!std::isfinite(gx) || !std::isfinite(gy)) {
        g_runnerConsole->Output("physics_world_gravity: (%g, %g) is not a finite gravity; the world keeps its own\n",
                                gx, gy);
        return;
    }
    m_world->SetGravity(b2Vec2(gx, gy));
    // Without gravity a sleeping body has nothing new to respond to. Otherwise dynamic bodies must
    // be woken, since Box2D applies no gravity to sleeping ones.
    if (gx == 0 && gy == 0) return;
    for (b2Body* body = m_world->GetBodyList(); body != nullptr; body = body->GetNext())
        if (body->GetType() == b2_dynamicBody) body->SetAwake(true);
}

void PhysicsWorld::Update(int32_t fps, bool paths)
{
    if (fps <= 0) return;
    // Path followers move even while the world is paused; everything after the pause test stands
    // still.
    if (paths) SyncPathInstances();
    if (m_paused) return;
    StorePreviousPositions();
    // Whole steps of 1 / update speed, the last one the fraction left over;
    // counted in integers, so a large speed cannot stall the count.
    const float steps = float(m_updateSpeed) / float(fps);
    const float dt = 1.0f / float(m_updateSpeed);
    // At update speed 60 and 50 frames per second, steps is 1.2 and count 2: one step of 1/60 s,
    // then one of 0.2/60 s, 1/50 s in all. At 60 and 30 the last fraction is 1, so both steps are
    // whole.
    const int64_t count = steps > 0 ? int64_t(std::ceil(steps)) : 0;
    for (int64_t i = 1; i <= count; ++i) {
        const float step = i < count ? dt : (steps - float(count - 1)) * dt;
        m_world->Step(step, m_iterations, m_iterations);
        m_particles.Step(step);
    }
    m_world->ClearForces();
    // Instances are moved before the events run, so collision events see positions from the end of
    // the frame's stepping.
    UpdateInstances();
    DispatchContacts();
}

void PhysicsWorld::SyncPathInstances()
{
    RoomObject* room = g_currentRoom.room;
    if (room == nullptr) return;
    for (CInstance* instance = room->m_active.head; instance != nullptr;) {
        // Taken before the event, which may remove the instance from the list.
        CInstance* next = instance->m_next;
        if (instance->path_index >= 0) {
            if (InstanceMotion_PathStep(instance)) Event_Perform(instance, instance, EVENT_OTHER, 8);
            // Looked up after the event, since a script may have changed the instance's body.
            // Dynamic bodies are left to the solver instead of being placed on the path.
            PhysicsBody* body = BodyOf(instance);
            if (body != nullptr && body->m_body->GetType() != b2_dynamicBody)
                body->SetPosition(instance->x * m_scale, instance->y * m_scale);
        }
        instance = next;
    }
}

// Runs once per Update, before the first step, so the previous position lies a whole frame back
// however many steps the frame takes.
void PhysicsWorld::StorePreviousPositions()
{
    for (b2Body* body = m_world->GetBodyList(); body != nullptr; body = body->GetNext()) {
        PhysicsBody* wrapper = BodyOf(PhysicsBody_Instance(body));
        if (wrapper == nullptr) continue;
        wrapper->m_previousX = body->GetPosition().x;
        wrapper->m_previousY = body->GetPosition().y;
    }
}

void PhysicsWorld::UpdateInstances()
{
    const float toPixels = 1.0f / m_scale;
    for (b2Body* body = m_world->GetBodyList(); body != nullptr; body = body->GetNext()) {
        CInstance* instance = PhysicsBody_Instance(body);
        PhysicsBody* wrapper = BodyOf(instance);
        if (wrapper == nullptr) continue;
        const float angle = body->GetAngle();
        float ox = wrapper->m_offsetX, oy = wrapper->m_offsetY;
        // The offset, in pixels, turns with the body: (10, 0) at a quarter turn (c = 0, s = 1)
        // becomes (0, 10). BindFixture subtracts the same rotated offset when it places the body.
        if (ox != 0 || oy != 0) {
            const float c = std::cos(angle), s = std::sin(angle);
            const float rx = c * ox - s * oy, ry = s * ox + c * oy;
            ox = rx;
            oy = ry;
        }
        instance->x = body->GetPosition().x * toPixels + ox;
        instance->y = body->GetPosition().y * toPixels + oy;
        // Image angles are in degrees and turn the opposite way to body angles, so a body at pi/2
        // shows as -90. BindFixture applies the inverse.
        instance->SetImageAngle(-angle * 180.0f / kPi);
        instance->MarkChanged();
    }
}

// Finds or makes the object's category slot and links it with its partners' slots. Gives -1 when
// the object has no collision pairs or no slot is free.
int32_t PhysicsWorld::CategoryForObject(int32_t objectIndex)
{
    const std::vector<int32_t> partners = Partners(objectIndex);
    if (partners.empty()) return -1;
    // Climbs to the highest ancestor reached while each parent has as many partners as the object,
    // so related objects share one slot. With two partners, a parent that has two is taken, and
    // one that has three ends the climb. Only the number of partners is compared.
    int32_t categoryObject = objectIndex;
    for (;;) {
        const ObjectRecord* record = Object_Get(categoryObject);
        const int32_t parent = record != nullptr ? record->m_parentIndex : -1;
        if (parent < 0 || Object_Get(parent) == nullptr) break;
        if (Partners(parent).size() != partners.size()) break;
        categoryObject = parent;
    }
    const int32_t slot = AssignCategory(categoryObject);
    if (slot < 0) return -1;
    // Masks are widened on both sides: linking slot 2 (bit 4) with slot 0 (bit 1) adds 1 to slot
    // 2's mask and 4 to slot 0's. Partners without a slot under their own index are passed over.
    // Fixtures already made learn of the change through RefreshFilters.
    for (const int32_t partner : partners)
        for (PhysicsCategorySlot& other : m_slots) {
            if (other.objectIndex != partner) continue;
            m_slots[slot].maskBits |= other.categoryBits;
            other.maskBits |= m_slots[slot].categoryBits;
        }
    return slot;
}

int32_t PhysicsWorld::AssignCategory(int32_t objectIndex)
{
    // The whole table is searched for the object before a free slot is taken, so one object never
    // holds two.
    for (int32_t i = 0; i < PHYSICS_CATEGORY_SLOTS; ++i)
        if (m_slots[i].objectIndex == objectIndex) return i;
    for (int32_t i = 0; i < PHYSICS_CATEGORY_SLOTS; ++i) {
        if (m_slots[i].objectIndex != -1) continue;
        // Each slot owns one bit, so slot 3 gets 8; the shift limits the table to 32 slots. The
        // mask starts empty and is filled by CategoryForObject.
        m_slots[i] = {objectIndex, 1u << i, 0};
        return i;
    }
    char text[1024];
    std::snprintf(text, sizeof text,
                  "Unable to assign a collision category for object %s.\nConsider using parenting to reduce collision "
                  "overheads where possible.",
                  Object_GetName(objectIndex));
    Error_ReportRuntime(text, false);
    return -1;
}

// Copies the slots' current bits into existing fixtures, keeping their group index. Needed after a
// bind, which may have widened the masks of slots that older bodies use.
void PhysicsWorld::RefreshFilters()
{
    for (b2Body* body = m_world->GetBodyList(); body != nullptr; body = body->GetNext()) {
        const PhysicsBody* wrapper = BodyOf(PhysicsBody_Instance(body));
        if (wrapper == nullptr || wrapper->m_categorySlot < 0) continue;
        const PhysicsCategorySlot& slot = m_slots[wrapper->m_categorySlot];
        for (b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext())
            PhysicsFilter_Set(f, slot.categoryBits, slot.maskBits, f->GetFilterData().groupIndex);
    }
}

int32_t PhysicsWorld::BindFixture(PhysicsFixture* fixture, CInstance* instance, float offsetX, float offsetY)
{
    fixture->ApplyVertices(instance);
    if (fixture->Shape() == nullptr) {
        char text[1024];
        std::snprintf(text, sizeof text, "No fixture shape data present for %s\n", Object_GetName(instance->object_index));
        Error_Report(text, true);
        return -1;
    }
    const int32_t slot = CategoryForObject(instance->object_index);
    b2FixtureDef definition = fixture->m_definition;
    definition.shape = fixture->Shape();
    // Without a category the fixture is still made, with empty category and mask bits.
    definition.userData = slot < 0 ? PhysicsFilter_UserData(0, 0)
                                   : PhysicsFilter_UserData(m_slots[slot].categoryBits, m_slots[slot].maskBits);
    if (!Physics_Check(definition.density >= 0.0f, L"def->density >= 0.0f")) definition.density = 0;
    // A shape Box2D would refuse makes no fixture; its id is handed out all the same.
    const bool sound = fixture->ShapeIsSound();

    // An instance that already has a body just gains a fixture; the body keeps its type, damping
    // and offset, and the offset passed here is not used.
    if (PhysicsBody* body = BodyOf(instance))
        return body->AddFixture(sound ? body->m_body->CreateFixture(&definition) : nullptr);

    b2BodyDef bodyDef;
    const float density = fixture->m_definition.density;
    // Only a density above zero makes a dynamic body; otherwise the kinematic flag decides. The
    // type is chosen by the first fixture bound.
    bodyDef.type = density > 0 ? b2_dynamicBody : fixture->m_kinematic ? b2_kinematicBody : b2_staticBody;
    const float angle = -instance->image_angle * kPi / 180.0f;
    float rox = 0, roy = 0;
    if (offsetX != 0 || offsetY != 0) {
        rox = std::cos(angle) * offsetX - std::sin(angle) * offsetY;
        roy = std::sin(angle) * offsetX + std::cos(angle) * offsetY;
    }
    // The inverse of UpdateInstances: at scale 0.1, an unrotated instance at x 100 with offset 10
    // gets a body at 9, which reads back as 9 * 10 + 10 = 100.
    bodyDef.position.Set((instance->x - rox) * m_scale, (instance->y - roy) * m_scale);
    bodyDef.angle = angle;
    bodyDef.linearDamping = fixture->m_linearDamping;
    bodyDef.angularDamping = fixture->m_angularDamping;
    bodyDef.allowSleep = true;
    bodyDef.awake = fixture->m_awake;
    // This link is what PhysicsBody_Instance reads; contact dispatch and position updates both
    // depend on it.
    bodyDef.userData.pointer = reinterpret_cast<uintptr_t>(instance);
    b2Body* made = m_world->CreateBody(&bodyDef);
    b2Fixture* first = sound ? made->CreateFixture(&definition) : nullptr;
    auto* body = new PhysicsBody(this, made, slot, offsetX, offsetY);
    instance->m_physicsBody = body;
    const int32_t id = body->AddFixture(first);
    RefreshFilters();
    return id;
}

// Joints go first, because Box2D frees a body's joints along with it. Queued contacts must also
// drop the fixtures before they are freed. The wrapper itself survives with a null m_body, which
// makes a second call do nothing.
void PhysicsWorld::DestroyBody(PhysicsBody* body)
{
    if (body->m_body == nullptr) return;
    PhysicsJoint_DeleteJointsOfBody(body->m_body);
    for (b2Fixture* f = body->m_body->GetFixtureList(); f != nullptr; f = f->GetNext()) ForgetFixture(f);
    m_world->DestroyBody(body->m_body);
    body->m_body = nullptr;
}

bool PhysicsWorld::TestOverlap(CInstance* self, CInstance* other, float x, float y, float angle)
{
    const PhysicsBody* a = BodyOf(self);
    const PhysicsBody* b = BodyOf(other);
    if (a == nullptr || b == nullptr) return false;
    // Tests self as if it stood at x, y (world units) and angle (radians), without moving its
    // body; other is tested where it is.
    const b2Transform placed(b2Vec2(x, y), b2Rot(angle));
    const b2Transform& where = b->m_body->GetTransform();
    for (const b2Fixture* fa = a->m_body->GetFixtureList(); fa != nullptr; fa = fa->GetNext())
        for (const b2Fixture* fb = b->m_body->GetFixtureList(); fb != nullptr; fb = fb->GetNext())
            if (b2TestOverlap(fa->GetShape(), 0, fb->GetShape(), 0, placed, where)) return true;
    return false;
}

void PhysicsWorld::PushContact(b2Contact* contact)
{
    // Worked out now because it depends on the bodies' transforms, which later steps in the same
    // frame can change before the contact is dispatched.
    b2WorldManifold world;
    contact->GetWorldManifold(&world);
    m_contacts.Push(contact->GetFixtureA(), contact->GetFixtureB(), *contact->GetManifold(), ToWorldManifold(world));
}

void PhysicsWorld::ForgetFixture(const b2Fixture* fixture)
{
    m_contacts.ForgetFixture(fixture);
    // The entry being dispatched has already been popped, so it is cleared here as well. A script
    // that destroys a body in its collision event then gets no points from later queries.
    if (m_currentContact == nullptr) return;
    if (m_currentContact->fixtureA == fixture) m_currentContact->fixtureA = nullptr;
    if (m_currentContact->fixtureB == fixture) m_currentContact->fixtureB = nullptr;
}

void PhysicsWorld::DispatchContacts()
{
    while (PhysicsContact* entry = m_contacts.Pop()) {
        // A fixture destroyed after the contact was queued leaves a null here, and the contact is
        // dropped.
        if (entry->fixtureA == nullptr || entry->fixtureB == nullptr) continue;
        CInstance* a = PhysicsBody_Instance(entry->fixtureA->GetBody());
        CInstance* b = PhysicsBody_Instance(entry->fixtureB->GetBody());
        // Set only around the two events, which is the span in which the point and normal queries
        // have an answer.
        m_currentContact = entry;
        if (a != nullptr && b != nullptr) {
            Event_Perform(a, b, EVENT_COLLISION, b->object_index);
            Event_Perform(b, a, EVENT_COLLISION, a->object_index);
        }
        m_currentContact = nullptr;
    }
}

bool PhysicsWorld::InCurrentContact(const CInstance* instance) const
{
    const PhysicsContact* entry = m_currentContact;
    // Both fixtures must still exist, as the bodies and their instances are reached through them.
    return entry != nullptr && entry->fixtureA != nullptr && entry->fixtureB != nullptr &&
           (instance == PhysicsBody_Instance(entry->fixtureA->GetBody()) ||
            instance == PhysicsBody_Instance(entry->fixtureB->GetBody()));
}

// Numbers points across all the contact's manifolds. With manifolds of 2 and 1 points, n = 2
// passes the first (before becomes 2) and lands on point 0 of the second. A negative or too large
// n gives null and leaves pointInManifold untouched.
const PhysicsWorldManifold* PhysicsWorld::FindPoint(const CInstance* instance, int32_t n, int32_t* pointInManifold) const
{
    if (!InCurrentContact(instance)) return nullptr;
    int32_t before = 0;
    for (int32_t i = 0; i < m_currentContact->manifoldCount; ++i) {
        const PhysicsContactManifold& m = m_contacts.Manifold(*m_currentContact, i);
        const int32_t count = m.manifold.pointCount;
        if (n >= before && n < before + count) {
            *pointInManifold = n - before;
            return &m.world;
        }
        before += count;
    }
    return nullptr;
}

int32_t PhysicsWorld::CountCollisionPoints(const CInstance* instance) const
{
    // The contact is dereferenced only after the test has shown it is not null.
    return InCurrentContact(instance) ? m_contacts.PointCount(*m_currentContact) : 0;
}

bool PhysicsWorld::GetCollisionPoint(const CInstance* instance, int32_t n, float* x, float* y) const
{
    int32_t point = 0;
    const PhysicsWorldManifold* m = FindPoint(instance, n, &point);
    if (m == nullptr) return false;
    // World units back to pixels. A Box2D manifold holds at most two points, so any point other
    // than 0 is the second.
    const float toPixels = 1.0f / m_scale;
    *x = (point == 0 ? m->point0X : m->point1X) * toPixels;
    *y = (point == 0 ? m->point0Y : m->point1Y) * toPixels;
    return true;
}

// Both points of a manifold share one normal, so they give the same answer. It is a direction and
// is not scaled, nor is it flipped according to which of the two instances asks.
bool PhysicsWorld::GetCollisionNormal(const CInstance* instance, int32_t n, float* x, float* y) const
{
    int32_t point = 0;
    const PhysicsWorldManifold* m = FindPoint(instance, n, &point);
    if (m == nullptr) return false;
    *x = m->normalX;
    *y = m->normalY;
    return true;
}
