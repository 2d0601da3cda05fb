// The physics built-ins. Each reads its arguments by position with the
// runtime's getters, acts on the world of the room being run, and reports a
// missing room, world, fixture or body as a non-fatal runtime error before
// answering its preset result.
#include "Function/Function_Physics.h"

#include "Base/Error.h"
#include "Code/Code_Function.h"
#include "Function/Function_Arguments.h"
#include "Object/Object_Class.h"
#include "Object/Object_Main.h"
#include "Option/Option_Header.h"
#include "Physics/Physics_Body.h"
#include "Physics/Physics_Fixture.h"
#include "Physics/Physics_World.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Run/Run_Frame.h"
#include "Run/Run_Instance.h"
#include "Run/Run_InstanceMap.h"

#include <vector>

namespace {

constexpr float kPi = 3.1415927f;

constexpr const char* kNoWorld = "The current room does not have a physics world representation";
constexpr const char* kNoRoom = "No room is available to create a physics world for";
constexpr const char* kNoBody = "The instance does not have an associated physics representation";
constexpr const char* kNoFixture = "The physics fixture does not exist";
constexpr const char* kNoBindWorld = "Cannot bind a fixture if no physics world exists for the current room";
constexpr const char* kBadPoint =
    "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points";
constexpr const char* kUnknownInstance = "  is not valid.";

void Report(const char* text)
{
    Error_ReportRuntime(text, false);
}

PhysicsWorld* CurrentWorld()
{
    return g_currentRoom.room != nullptr ? static_cast<PhysicsWorld*>(g_currentRoom.room->m_physicsWorld) : nullptr;
}

// The calling instance; null when the code runs for something else (the
// room's creation code runs for the global object).
CInstance* Caller(CInstance* self)
{
    return self != nullptr && self->m_objectKind == OBJECT_KIND_INSTANCE ? self : nullptr;
}

PhysicsBody* BodyOf(const CInstance* instance)
{
    return instance != nullptr ? static_cast<PhysicsBody*>(instance->m_physicsBody) : nullptr;
}

// The world, or null after reporting `missing`.
PhysicsWorld* WorldOrReport(const char* missing = kNoWorld)
{
    PhysicsWorld* world = CurrentWorld();
    if (world == nullptr) Report(missing);
    return world;
}

PhysicsBody* BodyOrReport(CInstance* self)
{
    PhysicsBody* body = BodyOf(Caller(self));
    if (body == nullptr) Report(kNoBody);
    return body;
}

PhysicsFixture* FixtureOrReport(RValue* args)
{
    PhysicsFixture* fixture = PhysicsFixture_Find(GetArgInt32(args, 0));
    if (fixture == nullptr) Report(kNoFixture);
    return fixture;
}

int32_t RoomStepsPerSecond()
{
    return g_NewBehaviour ? static_cast<int32_t>(g_GameClock.GetFPS()) : g_currentRoom.room->m_speed;
}

// The instances a target names: -1 the calling instance, -3 every live
// instance of the room, an id (100000 and above) that instance, else the live
// instances of that object. `unknownId` when an id names no instance.
struct Targets {
    std::vector<CInstance*> instances;
    bool unknownId = false;
};

Targets ResolveTargets(CInstance* self, int32_t target)
{
    Targets found;
    if (target == -1) target = Caller(self) != nullptr ? self->id : -1;
    if (target == -3) {
        for (CInstance* i = g_currentRoom.room->m_active.head; i != nullptr; i = i->m_next)
            if (Instance_IsLive(i)) found.instances.push_back(i);
    } else if (target > 99999) {
        if (CInstance* i = InstanceMap::Find(target)) found.instances.push_back(i);
        else found.unknownId = true;
    } else if (const ObjectRecord* o = Object_Get(target)) {
        for (auto* node = o->m_instancesRecursive.First(); node != nullptr; node = node->next)
            if (node->value != nullptr && Instance_IsLive(node->value)) found.instances.push_back(node->value);
    }
    return found;
}

// --- World -----------------------------------------------------------------

void F_WorldCreate(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ValueSetReal(result, 0);
    RoomObject* room = g_currentRoom.room;
    if (room == nullptr) {
        Report(kNoRoom);
        return;
    }
    const float scale = GetArgFloat(args, 0);
    if (auto* world = static_cast<PhysicsWorld*>(room->m_physicsWorld)) {
        world->m_scale = scale;
        world->m_updateSpeed = RoomStepsPerSecond();
    } else {
        room->m_physicsWorld = new PhysicsWorld(scale, RoomStepsPerSecond());
    }
}

// The world of a routine that needs a room and a world.
PhysicsWorld* RoomWorldOrReport()
{
    if (g_currentRoom.room == nullptr) {
        Report(kNoRoom);
        return nullptr;
    }
    return WorldOrReport();
}

void F_WorldGravity(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ValueSetReal(result, 0);
    if (PhysicsWorld* world = RoomWorldOrReport()) world->SetGravity(GetArgFloat(args, 0), GetArgFloat(args, 1));
}

void F_WorldUpdateSpeed(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ValueSetReal(result, 0);
    if (PhysicsWorld* world = RoomWorldOrReport()) world->m_updateSpeed = GetArgInt32(args, 0);
}

void F_WorldUpdateIterations(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ValueSetReal(result, 0);
    if (PhysicsWorld* world = RoomWorldOrReport()) world->m_iterations = GetArgInt32(args, 0);
}

void F_PauseEnable(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ValueSetReal(result, 0);
    PhysicsWorld* world = CurrentWorld();
    if (world == nullptr) {
        Report("physics_pause_enable() The current room does not have a physics world representation");
        return;
    }
    world->m_paused = GetArgBool(args, 0);
}

// --- Fixtures --------------------------------------------------------------

void F_FixtureCreate(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    ValueSetReal(result, PhysicsFixture_Create()->m_id);
}

// A fixture setter: the fixture named by argument 0 changed by `change`.
template <void (*change)(PhysicsFixture&, RValue*)>
void F_FixtureSet(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ValueSetReal(result, 0);
    if (PhysicsFixture* fixture = FixtureOrReport(args)) change(*fixture, args);
}

// The same for the shapes measured in pixels, which need the world's scale.
template <void (*change)(PhysicsFixture&, RValue*, float scale)>
void F_FixtureShape(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ValueSetReal(result, 0);
    PhysicsFixture* fixture = FixtureOrReport(args);
    if (fixture == nullptr) return;
    if (PhysicsWorld* world = WorldOrReport()) change(*fixture, args, world->m_scale);
}

void SetKinematic(PhysicsFixture& f, RValue*) { f.m_kinematic = true; }
void SetAwake(PhysicsFixture& f, RValue* a) { f.m_awake = GetArgBool(a, 1); }
void SetDensity(PhysicsFixture& f, RValue* a) { f.m_definition.density = GetArgFloat(a, 1); }
void SetRestitution(PhysicsFixture& f, RValue* a) { f.m_definition.restitution = GetArgFloat(a, 1); }
void SetFriction(PhysicsFixture& f, RValue* a) { f.m_definition.friction = GetArgFloat(a, 1); }
void SetGroup(PhysicsFixture& f, RValue* a) { f.m_definition.filter.groupIndex = int16(GetArgInt32(a, 1)); }
void SetSensor(PhysicsFixture& f, RValue* a) { f.m_definition.isSensor = GetArgBool(a, 1); }
void SetLinearDamping(PhysicsFixture& f, RValue* a) { f.m_linearDamping = GetArgFloat(a, 1); }
void SetAngularDamping(PhysicsFixture& f, RValue* a) { f.m_angularDamping = GetArgFloat(a, 1); }
void SetPolygon(PhysicsFixture& f, RValue*) { f.SetPolygonShape(); }
void SetChain(PhysicsFixture& f, RValue* a) { f.SetChainShape(GetArgBool(a, 1)); }

void SetCircle(PhysicsFixture& f, RValue* a, float scale) { f.SetCircleShape(GetArgFloat(a, 1) * scale); }

void SetBox(PhysicsFixture& f, RValue* a, float scale)
{
    f.SetBoxShape(GetArgFloat(a, 1) * scale, GetArgFloat(a, 2) * scale);
}

void SetEdge(PhysicsFixture& f, RValue* a, float scale)
{
    f.SetEdgeShape(GetArgFloat(a, 1) * scale, GetArgFloat(a, 2) * scale, GetArgFloat(a, 3) * scale,
                   GetArgFloat(a, 4) * scale);
}

void AddPoint(PhysicsFixture& f, RValue* a, float scale)
{
    if (!f.AddPoint(GetArgFloat(a, 1) * scale, GetArgFloat(a, 2) * scale)) Report(kBadPoint);
}

// Binds the fixture to every instance the target names; the last binding's
// fixture id, or -1.
int32_t BindFixtureToTarget(CInstance* self, int32_t id, int32_t target, float offsetX, float offsetY)
{
    PhysicsFixture* fixture = PhysicsFixture_Find(id);
    if (fixture == nullptr) {
        Report(kNoFixture);
        return -1;
    }
    PhysicsWorld* world = WorldOrReport(kNoBindWorld);
    if (world == nullptr) return -1;
    const Targets targets = ResolveTargets(self, target);
    if (targets.unknownId) Report(kUnknownInstance);
    int32_t last = -1;
    for (CInstance* instance : targets.instances) last = world->BindFixture(fixture, instance, offsetX, offsetY);
    return last;
}

void F_FixtureBind(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    ValueSetReal(result, BindFixtureToTarget(self, GetArgInt32(args, 0), GetArgInt32(args, 1), 0, 0));
}

void F_FixtureBindExt(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    ValueSetReal(result, BindFixtureToTarget(self, GetArgInt32(args, 0), GetArgInt32(args, 1), GetArgFloat(args, 2),
                                             GetArgFloat(args, 3)));
}

void F_FixtureDelete(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    PhysicsFixture_Delete(GetArgInt32(args, 0));
}

// --- Bodies ----------------------------------------------------------------

// A push on the calling instance's body at a point in pixels (world or
// local), with the vector unscaled.
template <void (PhysicsBody::*push)(float, float, float, float)>
void F_Push(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    ValueSetReal(result, 0);
    PhysicsBody* body = BodyOrReport(self);
    if (body == nullptr) return;
    PhysicsWorld* world = WorldOrReport();
    if (world == nullptr) return;
    const float s = world->m_scale;
    (body->*push)(GetArgFloat(args, 0) * s, GetArgFloat(args, 1) * s, GetArgFloat(args, 2), GetArgFloat(args, 3));
}

void F_ApplyTorque(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    ValueSetReal(result, 0);
    if (PhysicsBody* body = BodyOrReport(self)) body->ApplyTorque(GetArgFloat(args, 0));
}

void F_ApplyAngularImpulse(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    ValueSetReal(result, 0);
    PhysicsBody* body = BodyOrReport(self);
    if (body != nullptr && WorldOrReport() != nullptr) body->ApplyAngularImpulse(GetArgFloat(args, 0));
}

void F_MassProperties(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    ValueSetReal(result, 0);
    PhysicsBody* body = BodyOrReport(self);
    if (body == nullptr) return;
    PhysicsWorld* world = WorldOrReport();
    if (world == nullptr) return;
    body->SetMassData(GetArgFloat(args, 0), GetArgFloat(args, 1) * world->m_scale,
                      GetArgFloat(args, 2) * world->m_scale, GetArgFloat(args, 3));
}

template <float (PhysicsBody::*get)(int32_t) const>
void F_GetMaterial(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    ValueSetReal(result, -1);
    if (PhysicsBody* body = BodyOrReport(self)) ValueSetReal(result, (body->*get)(GetArgInt32(args, 0)));
}

template <void (PhysicsBody::*set)(int32_t, float)>
void F_SetMaterial(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    ValueSetReal(result, 0);
    if (PhysicsBody* body = BodyOrReport(self)) (body->*set)(GetArgInt32(args, 0), GetArgFloat(args, 1));
}

void F_RemoveFixture(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    ValueSetReal(result, -1);
    if (WorldOrReport(kNoBindWorld) == nullptr) return;
    const int32_t target = GetArgInt32(args, 0), id = GetArgInt32(args, 1);
    const Targets targets = ResolveTargets(self, target);
    if (targets.unknownId) Report(kUnknownInstance);
    for (CInstance* instance : targets.instances)
        if (PhysicsBody* body = BodyOf(instance)) ValueSetReal(result, body->RemoveFixture(id) ? 1 : 0);
}

void F_TestOverlap(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    ValueSetReal(result, 0);
    if (BodyOrReport(self) == nullptr) return;
    PhysicsWorld* world = RoomWorldOrReport();
    if (world == nullptr) return;
    const float x = GetArgFloat(args, 0) * world->m_scale, y = GetArgFloat(args, 1) * world->m_scale;
    const float angle = GetArgFloat(args, 2) * kPi / 180.0f;
    const Targets targets = ResolveTargets(self, GetArgInt32(args, 3));
    if (targets.unknownId) Report("physics_test_overlap:   is not valid.");
    for (CInstance* other : targets.instances)
        if (world->TestOverlap(Caller(self), other, x, y, angle)) {
            ValueSetReal(result, 1);
            return;
        }
}

template <TRoutine routine, int reads>
constexpr TRoutine Reads = Builtin_ReadsAtLeast<routine, reads>;

// In the group's fixed order, which gives each routine its index in the
// built-in table.
const BuiltinTableEntry kPhysicsBuiltins[] = {
    {"physics_world_create", Reads<F_WorldCreate, 1>, 1, true},
    {"physics_world_gravity", Reads<F_WorldGravity, 2>, 2, true},
    {"physics_world_update_speed", Reads<F_WorldUpdateSpeed, 1>, 1, true},
    {"physics_world_update_iterations", Reads<F_WorldUpdateIterations, 1>, 1, true},
    {"physics_pause_enable", Reads<F_PauseEnable, 1>, 1, true},
    {"physics_fixture_create", F_FixtureCreate, 0, true},
    {"physics_fixture_set_kinematic", Reads<F_FixtureSet<SetKinematic>, 1>, 1, true},
    {"physics_fixture_set_awake", Reads<F_FixtureSet<SetAwake>, 2>, 2, true},
    {"physics_fixture_set_density", Reads<F_FixtureSet<SetDensity>, 2>, 2, true},
    {"physics_fixture_set_restitution", Reads<F_FixtureSet<SetRestitution>, 2>, 2, true},
    {"physics_fixture_set_friction", Reads<F_FixtureSet<SetFriction>, 2>, 2, true},
    {"physics_fixture_set_collision_group", Reads<F_FixtureSet<SetGroup>, 2>, 2, true},
    {"physics_fixture_set_sensor", Reads<F_FixtureSet<SetSensor>, 2>, 2, true},
    {"physics_fixture_set_linear_damping", Reads<F_FixtureSet<SetLinearDamping>, 2>, 2, true},
    {"physics_fixture_set_angular_damping", Reads<F_FixtureSet<SetAngularDamping>, 2>, 2, true},
    {"physics_fixture_set_circle_shape", Reads<F_FixtureShape<SetCircle>, 2>, 2, true},
    {"physics_fixture_set_box_shape", Reads<F_FixtureShape<SetBox>, 3>, 3, true},
    {"physics_fixture_set_edge_shape", Reads<F_FixtureShape<SetEdge>, 5>, 5, true},
    {"physics_fixture_set_polygon_shape", Reads<F_FixtureSet<SetPolygon>, 1>, 1, true},
    {"physics_fixture_set_chain_shape", Reads<F_FixtureSet<SetChain>, 2>, 2, true},
    {"physics_fixture_add_point", Reads<F_FixtureShape<AddPoint>, 3>, 3, true},
    {"physics_fixture_bind", Reads<F_FixtureBind, 2>, 2, true},
    {"physics_fixture_bind_ext", Reads<F_FixtureBindExt, 4>, 4, true},
    {"physics_fixture_delete", Reads<F_FixtureDelete, 1>, 1, true},
    {"physics_apply_force", Reads<F_Push<&PhysicsBody::ApplyForce>, 4>, 4, true},
    {"physics_apply_impulse", Reads<F_Push<&PhysicsBody::ApplyImpulse>, 4>, 4, true},
    {"physics_apply_angular_impulse", Reads<F_ApplyAngularImpulse, 1>, 1, true},
    {"physics_apply_local_force", Reads<F_Push<&PhysicsBody::ApplyLocalForce>, 4>, 4, true},
    {"physics_apply_local_impulse", Reads<F_Push<&PhysicsBody::ApplyLocalImpulse>, 4>, 4, true},
    {"physics_apply_torque", Reads<F_ApplyTorque, 1>, 1, true},
    {"physics_mass_properties", Reads<F_MassProperties, 4>, 4, true},
    {"physics_test_overlap", Reads<F_TestOverlap, 4>, 4, true},
    {"physics_remove_fixture", Reads<F_RemoveFixture, 2>, 2, true},
    {"physics_get_friction", Reads<F_GetMaterial<&PhysicsBody::GetFriction>, 1>, 1, true},
    {"physics_get_density", Reads<F_GetMaterial<&PhysicsBody::GetDensity>, 1>, 1, true},
    {"physics_get_restitution", Reads<F_GetMaterial<&PhysicsBody::GetRestitution>, 1>, 1, true},
    {"physics_set_friction", Reads<F_SetMaterial<&PhysicsBody::SetFriction>, 2>, 2, true},
    {"physics_set_density", Reads<F_SetMaterial<&PhysicsBody::SetDensity>, 2>, 2, true},
    {"physics_set_restitution", Reads<F_SetMaterial<&PhysicsBody::SetRestitution>, 2>, 2, true},
};

} // namespace

void Physics_RegisterBuiltins()
{
    Builtin_RegisterTable(kPhysicsBuiltins);
}
