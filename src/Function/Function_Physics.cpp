// The physics built-ins. Each reads its arguments by position with the
// runtime's getters, acts on the world of the room being run, and reports a
// missing room, world, fixture or body as a non-fatal runtime error before
// answering its preset result.
#include "Function/Function_Physics.h"

#include "Platform/Console.h"
#include "Base/Error.h"
#include "Code/Code_Function.h"
#include "Function/Function_Arguments.h"
#include "Function/Function_PhysicsRoutines.h"
#include "Object/Object_Class.h"
#include "Object/Object_Instance.h"
#include "Object/Object_InstanceMap.h"
#include "Object/Object_Main.h"
#include "Option/Option_Header.h"
#include "Physics/Physics_Body.h"
#include "Physics/Physics_Fixture.h"
#include "Physics/Physics_World.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Run/Run_Frame.h"

#include <cfloat>
#include <cmath>
#include <vector>

// Serves the scripts' physics calls. A call enters through the table entry's PhysicsReads wrapper,
// which checks the argument count and range, and then reaches a routine that presets its result,
// looks up what it needs through the "OrReport" helpers and acts only if that succeeded. The
// shared state is the current room and the world hung on it, so a world has to be created before
// shapes can be scaled or fixtures bound. Fixtures live outside the room and are found by id. The
// PhysicsBuiltin helpers outside the unnamed namespace also serve the joint routines.
void PhysicsBuiltin_Report(const char* text)
{
    Error_ReportRuntime(text, false);
}

// Null stands both for no current room and for a room without a world, so a routine that reports
// the two differently has to test the room itself first. The cast relies on F_WorldCreate having
// stored a PhysicsWorld in the room.
PhysicsWorld* PhysicsBuiltin_World()
{
    return g_currentRoom.room != nullptr ? static_cast<PhysicsWorld*>(g_currentRoom.room->m_physicsWorld) : nullptr;
}

// The room's creation code runs for the global object, which has no body.
CInstance* PhysicsBuiltin_Caller(CInstance* self)
{
    return self != nullptr && self->m_objectKind == OBJECT_KIND_INSTANCE ? self : nullptr;
}

// Accepts null, so the answer of PhysicsBuiltin_Caller can be passed straight in and a missing
// caller comes out as a missing body.
PhysicsBody* PhysicsBuiltin_Body(const CInstance* instance)
{
    return instance != nullptr ? static_cast<PhysicsBody*>(instance->m_physicsBody) : nullptr;
}

namespace {

constexpr const char* kNoRoom = "No room is available to create a physics world for";
constexpr const char* kNoBody = "The instance does not have an associated physics representation";
constexpr const char* kNoFixture = "The physics fixture does not exist";
constexpr const char* kNoBindWorld = "Cannot bind a fixture if no physics world exists for the current room";
// Reported when a fixture refuses a point. Eight is Box2D's default limit on the vertices of a
// polygon.
constexpr const char* kBadPoint =
    "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points";
constexpr const char* kUnknownInstance = "  is not valid.";

// The world, or null after reporting `missing`.
PhysicsWorld* WorldOrReport(const char* missing = PHYSICS_NO_WORLD)
{
    PhysicsWorld* world = PhysicsBuiltin_World();
    if (world == nullptr) PhysicsBuiltin_Report(missing);
    return world;
}

// One message covers two cases, a caller that is not an instance and an instance that has no body,
// because both reach the test as a null body.
PhysicsBody* BodyOrReport(CInstance* self)
{
    PhysicsBody* body = PhysicsBuiltin_Body(PhysicsBuiltin_Caller(self));
    if (body == nullptr) PhysicsBuiltin_Report(kNoBody);
    return body;
}

// The fixture id is read from argument 0, so a routine that uses this helper must take the fixture
// as its first argument.
PhysicsFixture* FixtureOrReport(RValue* args)
{
    PhysicsFixture* fixture = PhysicsFixture_Find(GetArgInt32(args, 0));
    if (fixture == nullptr) PhysicsBuiltin_Report(kNoFixture);
    return fixture;
}

// The first branch cuts the clock's rate to a whole number, so 59.94 gives 59. The second branch
// reads the room without a test, so the caller must already know that a room is being run.
int32_t RoomStepsPerSecond()
{
    return g_NewBehaviour ? static_cast<int32_t>(g_GameClock.GetFPS()) : g_currentRoom.room->m_speed;
}

// The instances a target names: -1 the calling instance, -3 every live
// instance of the room, an id (100000 and above) that instance, else the live
// instances of that object. `unknownId` when an id names no instance.
struct Targets {
    // Borrowed pointers, gathered before anything is done to the instances, so the caller's loop
    // walks this list and not the room's or the object's own.
    std::vector<CInstance*> instances;
    // Tells a wrong id from an empty match: an object with no live instances also gives an empty
    // list, but that is no error and is not reported.
    bool unknownId = false;
};

// The order of the tests matters, since -1 is first turned into an id and then handled like any
// other. For example, 7 collects the live instances of object 7, while 100005 looks up that single
// instance in the map. An id is taken as the map gives it, without the Instance_IsLive test that
// the other two branches make.
Targets ResolveTargets(CInstance* self, int32_t target)
{
    Targets found;
    // With a calling instance, -1 becomes its id and goes on to the id branch below. Without one
    // it stays -1 and ends at the object lookup.
    if (target == -1) target = PhysicsBuiltin_Caller(self) != nullptr ? self->id : -1;
    if (target == -3) {
        // The room is read without a test. The callers get a world first, and a world can only
        // come from a current room, so that check must stay ahead of the call.
        for (CInstance* i = g_currentRoom.room->m_active.head; i != nullptr; i = i->m_next)
            if (Instance_IsLive(i)) found.instances.push_back(i);
    } else if (target > 99999) {
        if (CInstance* i = InstanceMap::Find(target)) found.instances.push_back(i);
        else found.unknownId = true;
    } else if (const ObjectRecord* o = Object_Get(target)) {
        // A node of the list may hold null, so the value is tested before its liveness is asked
        // for.
        for (auto* node = o->m_instancesRecursive.First(); node != nullptr; node = node->next)
            if (node->value != nullptr && Instance_IsLive(node->value)) found.instances.push_back(node->value);
    }
    return found;
}

// --- World -----------------------------------------------------------------

void F_WorldCreate(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // The result is set before any test, so each early return below leaves a defined answer.
    ValueSetReal(result, 0);
    RoomObject* room = g_currentRoom.room;
    if (room == nullptr) {
        PhysicsBuiltin_Report(kNoRoom);
        return;
    }
    // Metres to a pixel: with a scale of 0.1, a length of 50 pixels becomes 5 metres wherever a
    // routine multiplies by it.
    const float scale = GetArgFloat(args, 0);
    // A second call in the same room keeps the existing world and changes its scale and speed in
    // place. Nothing here converts lengths that were already turned into metres with the old
    // scale.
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
    // Tested ahead of the world, because WorldOrReport alone would describe a missing room as a
    // missing world.
    if (g_currentRoom.room == nullptr) {
        PhysicsBuiltin_Report(kNoRoom);
        return nullptr;
    }
    return WorldOrReport();
}

// The vector is handed on without the world's scale, unlike the points and lengths of the other
// routines.
void F_WorldGravity(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ValueSetReal(result, 0);
    if (PhysicsWorld* world = RoomWorldOrReport()) world->SetGravity(GetArgFloat(args, 0), GetArgFloat(args, 1));
}

void F_WorldUpdateSpeed(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ValueSetReal(result, 0);
    PhysicsWorld* world = RoomWorldOrReport();
    if (world == nullptr) return;
    const int32_t speed = GetArgInt32(args, 0);
    // Each step a second costs a Box2D step; past the limit one frame would
    // take minutes, so the world keeps its speed.
    if (speed > PHYSICS_MAX_UPDATE_SPEED) {
        // The refusal goes to the log and not through PhysicsBuiltin_Report, so the script sees no
        // runtime error. A speed equal to the limit is still accepted, as the test is strict.
        g_runnerConsole->Output("physics_world_update_speed: %d steps a second is more than %d; the world keeps %d\n",
                                speed, PHYSICS_MAX_UPDATE_SPEED, world->m_updateSpeed);
        return;
    }
    world->m_updateSpeed = speed;
}

void F_WorldUpdateIterations(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ValueSetReal(result, 0);
    if (PhysicsWorld* world = RoomWorldOrReport()) world->m_iterations = GetArgInt32(args, 0);
}

void F_PauseEnable(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ValueSetReal(result, 0);
    // Uses the plain lookup so that its own message replaces the shared ones. That message covers
    // a missing room as well as a missing world.
    PhysicsWorld* world = PhysicsBuiltin_World();
    if (world == nullptr) {
        PhysicsBuiltin_Report("physics_pause_enable() The current room does not have a physics world representation");
        return;
    }
    world->m_paused = GetArgBool(args, 0);
}

// --- Fixtures --------------------------------------------------------------

void F_FixtureCreate(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // Needs neither a room nor a world. The id answered here is what the script later passes as
    // argument 0 to the setters and to the binding routines.
    ValueSetReal(result, PhysicsFixture_Create()->m_id);
}

// A fixture setter: the fixture named by argument 0 changed by `change`.
template <void (*change)(PhysicsFixture&, RValue*)>
void F_FixtureSet(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Because `change` is a template parameter, each setter becomes a separate plain function,
    // which is what a table entry can point at. The answer is 0 whether or not the fixture was
    // found.
    ValueSetReal(result, 0);
    if (PhysicsFixture* fixture = FixtureOrReport(args)) change(*fixture, args);
}

// The same for the shapes measured in pixels, which need the world's scale.
template <void (*change)(PhysicsFixture&, RValue*, float scale)>
void F_FixtureShape(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ValueSetReal(result, 0);
    // The fixture is looked up before the world, so a call that lacks both reports only the
    // fixture. The scale is applied at this moment, and a later change of the world's scale does
    // not reach lengths already stored in metres.
    PhysicsFixture* fixture = FixtureOrReport(args);
    if (fixture == nullptr) return;
    if (PhysicsWorld* world = WorldOrReport()) change(*fixture, args, world->m_scale);
}

// Takes no value from the script, so this setter can only switch the flag on.
void SetKinematic(PhysicsFixture& f, RValue*) { f.m_kinematic = true; }
void SetAwake(PhysicsFixture& f, RValue* a) { f.m_awake = GetArgBool(a, 1); }
// This setter and its neighbours write to the fixture and touch no body themselves. The material
// of an instance's body is changed through F_SetMaterial instead.
void SetDensity(PhysicsFixture& f, RValue* a) { f.m_definition.density = GetArgFloat(a, 1); }
void SetRestitution(PhysicsFixture& f, RValue* a) { f.m_definition.restitution = GetArgFloat(a, 1); }
void SetFriction(PhysicsFixture& f, RValue* a) { f.m_definition.friction = GetArgFloat(a, 1); }
// Box2D keeps the group in 16 bits, so a larger number wraps: 40000 becomes -25536. The sign
// matters, because fixtures sharing a positive group always collide and those sharing a negative
// one never do.
void SetGroup(PhysicsFixture& f, RValue* a) { f.m_definition.filter.groupIndex = int16(GetArgInt32(a, 1)); }
void SetSensor(PhysicsFixture& f, RValue* a) { f.m_definition.isSensor = GetArgBool(a, 1); }
// Damping belongs to the body in Box2D and has no place in a fixture definition, so it is held
// beside the definition, as the kinematic and awake flags are.
void SetLinearDamping(PhysicsFixture& f, RValue* a) { f.m_linearDamping = GetArgFloat(a, 1); }
void SetAngularDamping(PhysicsFixture& f, RValue* a) { f.m_angularDamping = GetArgFloat(a, 1); }
// Only chooses the kind of shape. The corners come one at a time through AddPoint, which expects
// the fixture to be a polygon by then.
void SetPolygon(PhysicsFixture& f, RValue*) { f.SetPolygonShape(); }
void SetChain(PhysicsFixture& f, RValue* a) { f.SetChainShape(GetArgBool(a, 1)); }

// With a scale of 0.1, an argument of 32 pixels reaches the shape as 3.2 metres.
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
    // The routine's result is 0 for an accepted and for a refused point alike, so the report is
    // the only sign the script gets of a refusal.
    if (!f.AddPoint(GetArgFloat(a, 1) * scale, GetArgFloat(a, 2) * scale)) PhysicsBuiltin_Report(kBadPoint);
}

// Binds the fixture to every instance the target names; the last binding's
// fixture id, or -1.
int32_t BindFixtureToTarget(CInstance* self, int32_t id, int32_t target, float offsetX, float offsetY)
{
    PhysicsFixture* fixture = PhysicsFixture_Find(id);
    if (fixture == nullptr) {
        PhysicsBuiltin_Report(kNoFixture);
        return -1;
    }
    // Must come before the targets are resolved, as having a world proves that there is a room for
    // ResolveTargets to walk.
    PhysicsWorld* world = WorldOrReport(kNoBindWorld);
    if (world == nullptr) return -1;
    const Targets targets = ResolveTargets(self, target);
    // There is no return here: an unknown id leaves the list empty, so the loop does nothing and
    // -1 is answered.
    if (targets.unknownId) PhysicsBuiltin_Report(kUnknownInstance);
    int32_t last = -1;
    // Each binding overwrites the id before it. For an object with three live instances the
    // fixture is bound three times and the script gets the id of the third binding.
    for (CInstance* instance : targets.instances) last = world->BindFixture(fixture, instance, offsetX, offsetY);
    return last;
}

void F_FixtureBind(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    ValueSetReal(result, BindFixtureToTarget(self, GetArgInt32(args, 0), GetArgInt32(args, 1), 0, 0));
}

// The offsets go to BindFixture as the script gave them, with no scale applied here.
void F_FixtureBindExt(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    ValueSetReal(result, BindFixtureToTarget(self, GetArgInt32(args, 0), GetArgInt32(args, 1), GetArgFloat(args, 2),
                                             GetArgFloat(args, 3)));
}

// Like creation, this asks for no room or world, since the id alone names the fixture.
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
    // The member function is a template parameter, so the force and impulse routines, in world and
    // local form, share this body and still have separate addresses for the table.
    ValueSetReal(result, 0);
    PhysicsBody* body = BodyOrReport(self);
    if (body == nullptr) return;
    PhysicsWorld* world = WorldOrReport();
    if (world == nullptr) return;
    // Only the first pair is a position. With a scale of 0.1, the arguments 100, 50, 0, -20 become
    // the point (10, 5) and the unchanged vector (0, -20).
    const float s = world->m_scale;
    (body->*push)(GetArgFloat(args, 0) * s, GetArgFloat(args, 1) * s, GetArgFloat(args, 2), GetArgFloat(args, 3));
}

// Asks for no world, because a torque has no length that would need the scale.
void F_ApplyTorque(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    ValueSetReal(result, 0);
    if (PhysicsBody* body = BodyOrReport(self)) body->ApplyTorque(GetArgFloat(args, 0));
}

void F_ApplyAngularImpulse(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    ValueSetReal(result, 0);
    PhysicsBody* body = BodyOrReport(self);
    // The test stops at a missing body, so BodyOrReport's message is not followed by a second one
    // about the world.
    if (body != nullptr && WorldOrReport() != nullptr) body->ApplyAngularImpulse(GetArgFloat(args, 0));
}

void F_MassProperties(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    ValueSetReal(result, 0);
    PhysicsBody* body = BodyOrReport(self);
    if (body == nullptr) return;
    PhysicsWorld* world = WorldOrReport();
    if (world == nullptr) return;
    // Arguments 1 and 2 are a position in pixels and are scaled, while the first and last
    // arguments go through unchanged. At a scale of 0.1, an offset of 20 pixels becomes 2 metres.
    body->SetMassData(GetArgFloat(args, 0), GetArgFloat(args, 1) * world->m_scale,
                      GetArgFloat(args, 2) * world->m_scale, GetArgFloat(args, 3));
}

template <float (PhysicsBody::*get)(int32_t) const>
void F_GetMaterial(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    // The preset is -1 and not 0 because 0 is a possible friction, density or restitution, and the
    // script must be able to tell it from a missing body.
    ValueSetReal(result, -1);
    if (PhysicsBody* body = BodyOrReport(self)) ValueSetReal(result, (body->*get)(GetArgInt32(args, 0)));
}

template <void (PhysicsBody::*set)(int32_t, float)>
void F_SetMaterial(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    // The result stays 0 whether the value was set or the body was missing.
    ValueSetReal(result, 0);
    if (PhysicsBody* body = BodyOrReport(self)) (body->*set)(GetArgInt32(args, 0), GetArgFloat(args, 1));
}

void F_RemoveFixture(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    ValueSetReal(result, -1);
    // The world itself is not used below, but the test proves that a room exists, which
    // ResolveTargets needs for the target -3.
    if (WorldOrReport(kNoBindWorld) == nullptr) return;
    const int32_t target = GetArgInt32(args, 0), id = GetArgInt32(args, 1);
    const Targets targets = ResolveTargets(self, target);
    if (targets.unknownId) PhysicsBuiltin_Report(kUnknownInstance);
    // Instances without a body are skipped without a report, and -1 remains if none has one.
    // Otherwise the last body decides: if the first gave up the fixture and the second did not
    // have it, the answer is 0.
    for (CInstance* instance : targets.instances)
        if (PhysicsBody* body = PhysicsBuiltin_Body(instance)) ValueSetReal(result, body->RemoveFixture(id) ? 1 : 0);
}

void F_TestOverlap(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    ValueSetReal(result, 0);
    // The body is only checked for being there. The overlap test further down is given the calling
    // instance and not this pointer.
    if (BodyOrReport(self) == nullptr) return;
    PhysicsWorld* world = RoomWorldOrReport();
    if (world == nullptr) return;
    // The position goes from pixels to metres and the angle on the next line from degrees to
    // radians, so 90 becomes about 1.57.
    const float x = GetArgFloat(args, 0) * world->m_scale, y = GetArgFloat(args, 1) * world->m_scale;
    const float angle = GetArgFloat(args, 2) * PHYSICS_PI / 180.0f;
    const Targets targets = ResolveTargets(self, GetArgInt32(args, 3));
    if (targets.unknownId) PhysicsBuiltin_Report("physics_test_overlap:   is not valid.");
    for (CInstance* other : targets.instances)
        if (world->TestOverlap(PhysicsBuiltin_Caller(self), other, x, y, angle)) {
            // One overlap settles the answer, so the remaining targets are not tested.
            ValueSetReal(result, 1);
            return;
        }
}

// A real argument that is not a number, is infinite or lies past single
// precision: Box2D would take it as an infinity, which spreads to every body
// it touches.
bool OutOfFloatRange(const RValue& argument)
{
    // The comparison is negated so that NaN is caught too: NaN <= FLT_MAX is false, and a plain
    // "greater than" test would let it through. 1e39 is refused, while -3e38 still fits. Values of
    // other kinds are not looked at.
    return argument.kind == VALUE_REAL && !(std::fabs(argument.val) <= FLT_MAX);
}

// The registered routine: a call with fewer arguments than it reads is
// refused with the argument-count report, and one with an argument out of
// single-precision range with a line on the runner's log; a refused call
// answers the routine's preset result.
template <TRoutine routine, int reads, int preset>
void PhysicsReads(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // This has to come before the loop, which reads the first `reads` entries of args. More
    // arguments than that are accepted, and the surplus is not checked for range.
    if (argc < reads) {
        Builtin_ReportArgumentCount();
        return;
    }
    for (int i = 0; i < reads; ++i) {
        if (!OutOfFloatRange(args[i])) continue;
        // Only the first bad argument is logged. The index counts from 0, so the script's second
        // argument appears as argument 1.
        g_runnerConsole->Output("%s: argument %d (%g) is not a finite number in single precision; the call is ignored\n",
                                g_currentBuiltin != nullptr ? g_currentBuiltin->name : "(null)", i, args[i].val);
        // The routine is not run for a refused call, so the value it would have preset has to be
        // written here.
        ValueSetReal(result, preset);
        return;
    }
    routine(result, self, other, argc, args);
}

// Shortens the table entries. The preset chosen has to agree with what the routine itself answers
// on failure: F_FixtureBind gives -1 when it cannot bind, so it is wrapped with ReadsOrMinusOne.
template <TRoutine routine, int reads>
constexpr TRoutine Reads = PhysicsReads<routine, reads, 0>;
// The same for the routines whose preset result is -1.
template <TRoutine routine, int reads>
constexpr TRoutine ReadsOrMinusOne = PhysicsReads<routine, reads, -1>;

// In the group's fixed order, which gives each routine its index in the
// built-in table. Four group-shape routines are registered with one argument
// more than they read, and take calls without it;
// physics_particle_get_data_particle is registered with two and reads three.
const BuiltinTableEntry kPhysicsBuiltins[] = {
    {"physics_world_create", Reads<F_WorldCreate, 1>, 1, true},
    {"physics_world_gravity", Reads<F_WorldGravity, 2>, 2, true},
    {"physics_world_update_speed", Reads<F_WorldUpdateSpeed, 1>, 1, true},
    {"physics_world_update_iterations", Reads<F_WorldUpdateIterations, 1>, 1, true},
    {"physics_world_draw_debug", Reads<F_PhysicsWorldDrawDebug, 1>, 1, true},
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
    {"physics_fixture_bind", ReadsOrMinusOne<F_FixtureBind, 2>, 2, true},
    {"physics_fixture_bind_ext", ReadsOrMinusOne<F_FixtureBindExt, 4>, 4, true},
    {"physics_fixture_delete", Reads<F_FixtureDelete, 1>, 1, true},
    {"physics_apply_force", Reads<F_Push<&PhysicsBody::ApplyForce>, 4>, 4, true},
    {"physics_apply_impulse", Reads<F_Push<&PhysicsBody::ApplyImpulse>, 4>, 4, true},
    {"physics_apply_angular_impulse", Reads<F_ApplyAngularImpulse, 1>, 1, true},
    {"physics_apply_local_force", Reads<F_Push<&PhysicsBody::ApplyLocalForce>, 4>, 4, true},
    {"physics_apply_local_impulse", Reads<F_Push<&PhysicsBody::ApplyLocalImpulse>, 4>, 4, true},
    {"physics_apply_torque", Reads<F_ApplyTorque, 1>, 1, true},
    {"physics_mass_properties", Reads<F_MassProperties, 4>, 4, true},
    {"physics_draw_debug", F_PhysicsDrawDebug, 0, true},
    {"physics_test_overlap", Reads<F_TestOverlap, 4>, 4, true},
    {"physics_remove_fixture", ReadsOrMinusOne<F_RemoveFixture, 2>, 2, true},
    {"physics_get_friction", ReadsOrMinusOne<F_GetMaterial<&PhysicsBody::GetFriction>, 1>, 1, true},
    {"physics_get_density", ReadsOrMinusOne<F_GetMaterial<&PhysicsBody::GetDensity>, 1>, 1, true},
    {"physics_get_restitution", ReadsOrMinusOne<F_GetMaterial<&PhysicsBody::GetRestitution>, 1>, 1, true},
    {"physics_set_friction", Reads<F_SetMaterial<&PhysicsBody::SetFriction>, 2>, 2, true},
    {"physics_set_density", Reads<F_SetMaterial<&PhysicsBody::SetDensity>, 2>, 2, true},
    {"physics_set_restitution", Reads<F_SetMaterial<&PhysicsBody::SetRestitution>, 2>, 2, true},
    {"physics_joint_distance_create", ReadsOrMinusOne<F_PhysicsJointDistanceCreate, 7>, 7, true},
    {"physics_joint_rope_create", ReadsOrMinusOne<F_PhysicsJointRopeCreate, 8>, 8, true},
    {"physics_joint_revolute_create", ReadsOrMinusOne<F_PhysicsJointRevoluteCreate, 11>, 11, true},
    {"physics_joint_prismatic_create", ReadsOrMinusOne<F_PhysicsJointPrismaticCreate, 13>, 13, true},
    {"physics_joint_pulley_create", ReadsOrMinusOne<F_PhysicsJointPulleyCreate, 12>, 12, true},
    {"physics_joint_wheel_create", ReadsOrMinusOne<F_PhysicsJointWheelCreate, 12>, 12, true},
    {"physics_joint_gear_create", ReadsOrMinusOne<F_PhysicsJointGearCreate, 5>, 5, true},
    {"physics_joint_weld_create", ReadsOrMinusOne<F_PhysicsJointWeldCreate, 8>, 8, true},
    {"physics_joint_friction_create", ReadsOrMinusOne<F_PhysicsJointFrictionCreate, 7>, 7, false},
    {"physics_joint_enable_motor", Reads<F_PhysicsJointEnableMotor, 2>, 2, true},
    {"physics_joint_get_value", Reads<F_PhysicsJointGetValue, 2>, 2, true},
    {"physics_joint_set_value", Reads<F_PhysicsJointSetValue, 3>, 3, true},
    {"physics_joint_delete", Reads<F_PhysicsJointDelete, 1>, 1, true},
    {"physics_particle_create", ReadsOrMinusOne<F_PhysicsParticleCreate, 8>, 8, true},
    {"physics_particle_delete", Reads<F_PhysicsParticleDelete, 1>, 1, true},
    {"physics_particle_delete_region_circle", Reads<F_PhysicsParticleDeleteRegionCircle, 3>, 3, false},
    {"physics_particle_delete_region_box", Reads<F_PhysicsParticleDeleteRegionBox, 4>, 4, false},
    {"physics_particle_delete_region_poly", Reads<F_PhysicsParticleDeleteRegionPoly, 1>, 1, false},
    {"physics_particle_set_flags", Reads<F_PhysicsParticleSetFlags, 2>, 2, false},
    {"physics_particle_set_category_flags", Reads<F_PhysicsParticleSetCategoryFlags, 2>, 2, false},
    {"physics_particle_draw", Reads<F_PhysicsParticleDraw, 4>, 4, true},
    {"physics_particle_draw_ext", Reads<F_PhysicsParticleDrawExt, 9>, 9, true},
    {"physics_particle_count", F_PhysicsParticleCount, 0, true},
    {"physics_particle_get_data", ReadsOrMinusOne<F_PhysicsParticleGetData, 2>, 2, true},
    // Reads the particle, the buffer and what to write.
    {"physics_particle_get_data_particle", ReadsOrMinusOne<F_PhysicsParticleGetDataParticle, 3>, 2, true},
    {"physics_particle_group_begin", Reads<F_PhysicsParticleGroupBegin, 12>, 12, true},
    {"physics_particle_group_circle", Reads<F_PhysicsParticleGroupCircle, 1>, 2, true},
    {"physics_particle_group_box", Reads<F_PhysicsParticleGroupBox, 2>, 3, true},
    {"physics_particle_group_polygon", F_PhysicsParticleGroupPolygon, 1, true},
    {"physics_particle_group_add_point", Reads<F_PhysicsParticleGroupAddPoint, 2>, 3, true},
    {"physics_particle_group_end", F_PhysicsParticleGroupEnd, 0, true},
    {"physics_particle_group_join", Reads<F_PhysicsParticleGroupJoin, 2>, 2, true},
    {"physics_particle_group_delete", Reads<F_PhysicsParticleGroupDelete, 1>, 1, true},
    {"physics_particle_group_count", Reads<F_PhysicsParticleGroupCount, 1>, 1, true},
    {"physics_particle_group_get_data", ReadsOrMinusOne<F_PhysicsParticleGroupGetData, 3>, 3, true},
    {"physics_particle_group_get_mass", Reads<F_PhysicsParticleGroupGetMass, 1>, 1, false},
    {"physics_particle_group_get_inertia", Reads<F_PhysicsParticleGroupGetInertia, 1>, 1, false},
    {"physics_particle_group_get_centre_x", Reads<F_PhysicsParticleGroupGetCentreX, 1>, 1, false},
    {"physics_particle_group_get_centre_y", Reads<F_PhysicsParticleGroupGetCentreY, 1>, 1, false},
    {"physics_particle_group_get_vel_x", Reads<F_PhysicsParticleGroupGetVelX, 1>, 1, false},
    {"physics_particle_group_get_vel_y", Reads<F_PhysicsParticleGroupGetVelY, 1>, 1, false},
    {"physics_particle_group_get_ang_vel", Reads<F_PhysicsParticleGroupGetAngVel, 1>, 1, false},
    {"physics_particle_group_get_x", Reads<F_PhysicsParticleGroupGetX, 1>, 1, false},
    {"physics_particle_group_get_y", Reads<F_PhysicsParticleGroupGetY, 1>, 1, false},
    {"physics_particle_group_get_angle", Reads<F_PhysicsParticleGroupGetAngle, 1>, 1, false},
    {"physics_particle_set_group_flags", Reads<F_PhysicsParticleSetGroupFlags, 2>, 2, false},
    {"physics_particle_get_group_flags", Reads<F_PhysicsParticleGetGroupFlags, 1>, 1, false},
    {"physics_particle_get_max_count", F_PhysicsParticleGetMaxCount, 0, false},
    {"physics_particle_get_radius", F_PhysicsParticleGetRadius, 0, false},
    {"physics_particle_get_density", F_PhysicsParticleGetDensity, 0, false},
    {"physics_particle_get_damping", F_PhysicsParticleGetDamping, 0, false},
    {"physics_particle_get_gravity_scale", F_PhysicsParticleGetGravityScale, 0, false},
    {"physics_particle_set_max_count", Reads<F_PhysicsParticleSetMaxCount, 1>, 1, false},
    {"physics_particle_set_radius", Reads<F_PhysicsParticleSetRadius, 1>, 1, false},
    {"physics_particle_set_density", Reads<F_PhysicsParticleSetDensity, 1>, 1, false},
    {"physics_particle_set_damping", Reads<F_PhysicsParticleSetDamping, 1>, 1, false},
    {"physics_particle_set_gravity_scale", Reads<F_PhysicsParticleSetGravityScale, 1>, 1, false},
};
// Stops the build when an entry is added or lost, which would shift the index of the routines
// after it. It cannot notice two entries that have changed places.
static_assert(sizeof(kPhysicsBuiltins) / sizeof(kPhysicsBuiltins[0]) == 98);

} // namespace

// The table and the wrapped routines in it are private to this source, so this call is how the
// rest of the program gets to them.
void Physics_RegisterBuiltins()
{
    Builtin_RegisterTable(kPhysicsBuiltins);
}
