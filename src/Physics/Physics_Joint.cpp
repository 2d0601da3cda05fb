/*
 * Creates, reads, changes and destroys Box2D joints on behalf of callers that know them by an
 * integer id. The creation functions check the request, fill a Box2D definition and pass it to
 * Enter, which makes the joint, wraps it and records the wrapper in the table and in the joint's
 * user data. From then on a wrapper can be reached by id or from the Box2D joint, and deletion has
 * to undo both routes together. Reads and writes of values branch on the wrapper's kind before
 * casting the joint. Gears depend on other joints, so deleting a joint deletes the gears over it
 * first.
 */
#include "Physics/Physics_Joint.h"

#include "Physics/Physics_Assert.h"
#include "Physics/Physics_Body.h"
#include "Physics/Physics_World.h"

#include <cfloat>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace {

constexpr float kPi = 3.1415927f;

// The table owns its wrappers: Forget and PhysicsJoint_FreeAll are where they are deleted. The map
// is unordered, so walking it gives no id order.
struct PhysicsJointTable {
    std::unordered_map<int32_t, PhysicsJoint*> byId;
    int32_t lastId = 0; // ids are never handed out twice in a run
};
PhysicsJointTable g_physicsJoints;

// Used for the revolute limits, which GetValue and SetValue exchange in degrees while Box2D keeps
// radians: 180 degrees is about 3.14159.
float Degrees(float radians)
{
    return radians * 180.0f / kPi;
}

float Radians(float degrees)
{
    return degrees * kPi / 180.0f;
}

// A rigid distance joint keeps its length between equal limits; Box2D keeps
// the minimum at or below the maximum, so the maximum is opened first.
void HoldLength(b2DistanceJoint* joint, float length)
{
    // SetLength may raise a tiny length to Box2D's smallest allowed one, so the limits below are
    // taken from GetLength and not from the argument.
    joint->SetLength(length);
    // Going from 2 to 5 shows the need for this: with the maximum still at 2, a minimum of 5 would
    // be clamped to 2. With the maximum opened, the minimum becomes 5 and then the maximum closes
    // to 5.
    joint->SetMaxLength(FLT_MAX);
    joint->SetMinLength(joint->GetLength());
    joint->SetMaxLength(joint->GetLength());
}

// The Box2D joint as its own class when the wrapper is of that kind, else
// null: the joint is never viewed as a class it is not.
template <class Joint>
Joint* JointAs(const PhysicsJoint& wrapper, PhysicsJointKind kind)
{
    // The comparison is by wrapper kind, not by Box2D's own joint type. A rope and a distance
    // joint are both b2DistanceJoint, yet asking for one kind gives null for the other.
    return wrapper.m_kind == kind ? static_cast<Joint*>(wrapper.m_joint) : nullptr;
}

// Checks Box2D would make, as assertions, on every joint definition.
bool BodiesFit(PhysicsWorld* world, const PhysicsJointPair& pair)
{
    // The && stops at the first failed check, so one bad pair is reported once. Bodies are
    // compared as Box2D bodies, and both must belong to the world that will own the joint.
    return Physics_Check(pair.a->m_body != pair.b->m_body, L"def->bodyA != def->bodyB") &&
           Physics_Check(pair.a->m_world == world && pair.b->m_world == world, L"both bodies in this world");
}

// Common last step of every creation function. The definition must be complete and checked by now,
// since CreateJoint reads it once and later changes to it have no effect. Refused requests return
// before reaching this point and so use up no id.
int32_t Enter(PhysicsWorld* world, b2JointDef& definition, const PhysicsJointPair& pair, PhysicsJointKind kind)
{
    pair.a->Wake();
    pair.b->Wake();
    definition.collideConnected = pair.collide;
    b2Joint* joint = world->World()->CreateJoint(&definition);
    const int32_t id = ++g_physicsJoints.lastId;
    auto* wrapper = new PhysicsJoint(world, joint, kind, id);
    // This back pointer is what lets the deletion loops get from a Box2D joint to its wrapper. It
    // must be set for as long as the wrapper is in the table.
    joint->GetUserData().pointer = reinterpret_cast<uintptr_t>(wrapper);
    g_physicsJoints.byId[id] = wrapper;
    return id;
}

// Drops the table entry and frees the wrapper, but leaves the Box2D joint alone. The id is read
// from the wrapper, so the erase has to come before the delete.
void Forget(PhysicsJoint* wrapper)
{
    g_physicsJoints.byId.erase(wrapper->m_id);
    delete wrapper;
}

// Gears keep pointers to the joints they couple, so they go before them.
void DeleteGearsOver(const b2Joint* joint)
{
    // The ids are collected first because PhysicsJoint_Delete erases from the map this loop is
    // walking, which would invalidate the iterator.
    std::vector<int32_t> gears;
    for (const auto& [id, wrapper] : g_physicsJoints.byId) {
        if (wrapper->m_kind != PHYSICS_JOINT_GEAR) continue;
        auto* gear = static_cast<b2GearJoint*>(wrapper->m_joint);
        if (gear->GetJoint1() == joint || gear->GetJoint2() == joint) gears.push_back(id);
    }
    // This calls back into PhysicsJoint_Delete, but goes only one level deep: gears are made over
    // revolute and prismatic joints alone, so no gear has another gear over it.
    for (const int32_t id : gears) PhysicsJoint_Delete(id);
}

} // namespace

// Only stores its arguments. Entering the table and setting the joint's user data is left to
// Enter. Frequency and damping ratio start at 0, meaning no spring.
PhysicsJoint::PhysicsJoint(PhysicsWorld* world, b2Joint* joint, PhysicsJointKind kind, int32_t id)
    : m_world(world), m_joint(joint), m_kind(kind), m_id(id)
{
}

void PhysicsJoint::EnableMotor(bool on)
{
    if (m_kind != PHYSICS_JOINT_REVOLUTE && m_kind != PHYSICS_JOINT_PRISMATIC && m_kind != PHYSICS_JOINT_WHEEL) return;
    // Box2D does not solve joints between sleeping bodies, so a motor switched on there would do
    // nothing. The bodies are woken even if the switch already had this value.
    m_joint->GetBodyA()->SetAwake(true);
    m_joint->GetBodyB()->SetAwake(true);
    if (m_kind == PHYSICS_JOINT_REVOLUTE) static_cast<b2RevoluteJoint*>(m_joint)->EnableMotor(on);
    else if (m_kind == PHYSICS_JOINT_PRISMATIC) static_cast<b2PrismaticJoint*>(m_joint)->EnableMotor(on);
    else static_cast<b2WheelJoint*>(m_joint)->EnableMotor(on);
}

// Box2D wants stiffness and damping, which depend on the masses of the two bodies. They are worked
// out from the masses at the time of the call, so a later change of mass does not reach the spring
// until this runs again. Two bodies of 2 kg act as 1 kg: at 1 Hz and ratio 0.5 the linear
// stiffness is about 39.5 and the damping about 6.28.
void PhysicsJoint::SetSpring(float frequency, float dampingRatio)
{
    // A NaN or infinite argument leaves both the stored pair and the joint as they were.
    if (!Physics_Check(std::isfinite(frequency) && std::isfinite(dampingRatio), L"b2IsValid(frequency)")) return;
    // Stored for every kind, even those the switch below ignores; GetValue hides the pair for
    // kinds without a spring.
    m_frequency = frequency;
    m_dampingRatio = dampingRatio;
    // These stay 0 when the frequency is 0 or negative, which switches the spring off in each case
    // below.
    float stiffness = 0, damping = 0;
    const b2Body* a = m_joint->GetBodyA();
    const b2Body* b = m_joint->GetBodyB();
    switch (m_kind) {
    case PHYSICS_JOINT_DISTANCE: {
        auto* joint = static_cast<b2DistanceJoint*>(m_joint);
        if (frequency > 0) {
            b2LinearStiffness(stiffness, damping, frequency, dampingRatio, a, b);
            // Box2D treats equal limits as a rigid rod and ignores the stiffness, so the limits
            // are opened to let the spring act.
            joint->SetMaxLength(FLT_MAX);
            joint->SetMinLength(0);
        } else {
            // Closes the limits on the rest length, not on the present distance of the anchors, so
            // a stretched joint is pulled back to its set length.
            HoldLength(joint, joint->GetLength());
        }
        joint->SetStiffness(stiffness);
        joint->SetDamping(damping);
        break;
    }
    case PHYSICS_JOINT_WHEEL:
        // Without a spring the wheel is not rigid: it slides freely along its axis.
        if (frequency > 0) b2LinearStiffness(stiffness, damping, frequency, dampingRatio, a, b);
        static_cast<b2WheelJoint*>(m_joint)->SetStiffness(stiffness);
        static_cast<b2WheelJoint*>(m_joint)->SetDamping(damping);
        break;
    case PHYSICS_JOINT_WELD:
        // A weld's spring works on rotation, hence the angular formula, which uses rotational
        // inertia in place of mass.
        if (frequency > 0) b2AngularStiffness(stiffness, damping, frequency, dampingRatio, a, b);
        static_cast<b2WeldJoint*>(m_joint)->SetStiffness(stiffness);
        static_cast<b2WeldJoint*>(m_joint)->SetDamping(damping);
        break;
    default:
        break;
    }
}

// Lengths and positions are turned into pixels and revolute limits into degrees. Joint angles stay
// in radians, and speeds, forces and torques stay in Box2D's units.
double PhysicsJoint::GetValue(int32_t code) const
{
    // With a scale of 0.1, a length of 2 metres reads as 20.
    const float toPixels = 1.0f / m_world->m_scale;
    // The reaction and motor values are impulses of the last step over its
    // length: a step lasts one over the update speed, so Box2D's inverse time
    // step is the update speed itself, and a hanging weight pulls with its
    // weight.
    const float inverseStep = float(m_world->m_updateSpeed);
    // At most one of these three is non-null, and the flags below are derived from them, so each
    // guarded access in the switch has a matching pointer.
    const auto* asRevolute = JointAs<const b2RevoluteJoint>(*this, PHYSICS_JOINT_REVOLUTE);
    const auto* asPrismatic = JointAs<const b2PrismaticJoint>(*this, PHYSICS_JOINT_PRISMATIC);
    const auto* asWheel = JointAs<const b2WheelJoint>(*this, PHYSICS_JOINT_WHEEL);
    const bool revolute = asRevolute != nullptr, prismatic = asPrismatic != nullptr, wheel = asWheel != nullptr;
    // A rope is left out although it is a distance joint in Box2D, so its frequency and damping
    // ratio read as 0.
    const bool spring = m_kind == PHYSICS_JOINT_DISTANCE || wheel || m_kind == PHYSICS_JOINT_WELD;
    switch (code) {
    case JOINT_ANCHOR_1_X: return m_joint->GetAnchorA().x * toPixels;
    case JOINT_ANCHOR_1_Y: return m_joint->GetAnchorA().y * toPixels;
    case JOINT_ANCHOR_2_X: return m_joint->GetAnchorB().x * toPixels;
    case JOINT_ANCHOR_2_Y: return m_joint->GetAnchorB().y * toPixels;
    case JOINT_REACTION_FORCE_X: return m_joint->GetReactionForce(inverseStep).x;
    case JOINT_REACTION_FORCE_Y: return m_joint->GetReactionForce(inverseStep).y;
    case JOINT_REACTION_TORQUE: return m_joint->GetReactionTorque(inverseStep);
    case JOINT_MOTOR_SPEED:
        return revolute ? asRevolute->GetMotorSpeed() : prismatic ? asPrismatic->GetMotorSpeed()
                                                      : wheel     ? asWheel->GetMotorSpeed()
                                                                  : 0.0;
    case JOINT_ANGLE:
        if (revolute) return asRevolute->GetJointAngle();
        // For a weld this is the fixed angle the joint aims for, not the present angle between its
        // bodies.
        return m_kind == PHYSICS_JOINT_WELD ? static_cast<const b2WeldJoint*>(m_joint)->GetReferenceAngle() : 0.0;
    case JOINT_MOTOR_TORQUE:
        return revolute ? asRevolute->GetMotorTorque(inverseStep) : wheel ? asWheel->GetMotorTorque(inverseStep) : 0.0;
    case JOINT_MAX_MOTOR_TORQUE:
        return revolute ? asRevolute->GetMaxMotorTorque() : wheel ? asWheel->GetMaxMotorTorque() : 0.0;
    case JOINT_TRANSLATION:
        return prismatic ? asPrismatic->GetJointTranslation() * toPixels
               : wheel   ? asWheel->GetJointTranslation() * toPixels
                         : 0.0;
    case JOINT_SPEED:
        return prismatic ? asPrismatic->GetJointSpeed() : wheel ? asWheel->GetJointLinearSpeed() : 0.0;
    case JOINT_MOTOR_FORCE: return prismatic ? asPrismatic->GetMotorForce(inverseStep) : 0.0;
    case JOINT_MAX_MOTOR_FORCE: return prismatic ? asPrismatic->GetMaxMotorForce() : 0.0;
    case JOINT_LENGTH_1:
        // This is the rest length, not the current distance between the anchors. A rope answers 0
        // here and gives its limit through JOINT_MAX_LENGTH.
        if (m_kind == PHYSICS_JOINT_DISTANCE) return static_cast<const b2DistanceJoint*>(m_joint)->GetLength() * toPixels;
        return m_kind == PHYSICS_JOINT_PULLEY ? static_cast<const b2PulleyJoint*>(m_joint)->GetLengthA() * toPixels : 0.0;
    case JOINT_LENGTH_2:
        return m_kind == PHYSICS_JOINT_PULLEY ? static_cast<const b2PulleyJoint*>(m_joint)->GetLengthB() * toPixels : 0.0;
    // Answered from the wrapper, because Box2D holds just the derived stiffness and damping.
    case JOINT_DAMPING_RATIO: return spring ? m_dampingRatio : 0.0f;
    case JOINT_FREQUENCY: return spring ? m_frequency : 0.0f;
    case JOINT_LOWER_ANGLE: return revolute ? Degrees(asRevolute->GetLowerLimit()) : 0.0f;
    case JOINT_UPPER_ANGLE: return revolute ? Degrees(asRevolute->GetUpperLimit()) : 0.0f;
    case JOINT_LIMIT_ON: return revolute && asRevolute->IsLimitEnabled() ? 1.0 : 0.0;
    case JOINT_MAX_LENGTH:
        return m_kind == PHYSICS_JOINT_ROPE ? static_cast<const b2DistanceJoint*>(m_joint)->GetMaxLength() * toPixels
                                            : 0.0;
    case JOINT_MAX_TORQUE:
        return m_kind == PHYSICS_JOINT_FRICTION ? static_cast<const b2FrictionJoint*>(m_joint)->GetMaxTorque() : 0.0;
    case JOINT_MAX_FORCE:
        return m_kind == PHYSICS_JOINT_FRICTION ? static_cast<const b2FrictionJoint*>(m_joint)->GetMaxForce() : 0.0;
    default: return 0.0;
    }
}

// Lengths go to Box2D as given, without the scale that GetValue applies, while the revolute limits
// arrive in degrees. Codes that GetValue knows but that have no case here, such as anchors and
// reactions, fall to the default and change nothing.
void PhysicsJoint::SetValue(int32_t code, float value)
{
    auto* asRevolute = JointAs<b2RevoluteJoint>(*this, PHYSICS_JOINT_REVOLUTE);
    auto* asFriction = JointAs<b2FrictionJoint>(*this, PHYSICS_JOINT_FRICTION);
    switch (code) {
    case JOINT_MOTOR_SPEED:
        if (m_kind != PHYSICS_JOINT_REVOLUTE && m_kind != PHYSICS_JOINT_PRISMATIC && m_kind != PHYSICS_JOINT_WHEEL)
            return;
        // Woken for the same reason as in EnableMotor: a new speed has no effect on sleeping
        // bodies.
        m_joint->GetBodyA()->SetAwake(true);
        m_joint->GetBodyB()->SetAwake(true);
        if (m_kind == PHYSICS_JOINT_REVOLUTE) asRevolute->SetMotorSpeed(value);
        else if (m_kind == PHYSICS_JOINT_PRISMATIC) static_cast<b2PrismaticJoint*>(m_joint)->SetMotorSpeed(value);
        else static_cast<b2WheelJoint*>(m_joint)->SetMotorSpeed(value);
        return;
    case JOINT_MAX_MOTOR_TORQUE:
        if (m_kind == PHYSICS_JOINT_REVOLUTE) asRevolute->SetMaxMotorTorque(value);
        else if (m_kind == PHYSICS_JOINT_WHEEL) static_cast<b2WheelJoint*>(m_joint)->SetMaxMotorTorque(value);
        return;
    case JOINT_MAX_MOTOR_FORCE:
        if (m_kind == PHYSICS_JOINT_PRISMATIC) static_cast<b2PrismaticJoint*>(m_joint)->SetMaxMotorForce(value);
        return;
    case JOINT_LENGTH_1:
        if (m_kind != PHYSICS_JOINT_DISTANCE) return;
        // A sprung joint already has open limits, so moving the rest length is enough. A rigid one
        // is held by its limits, which must move along with the length.
        if (m_frequency > 0) static_cast<b2DistanceJoint*>(m_joint)->SetLength(value);
        else HoldLength(static_cast<b2DistanceJoint*>(m_joint), value);
        return;
    // Each half of the spring is combined with the stored other half, so the two can be written in
    // either order. Setting the ratio to 0.5 at frequency 0 leaves the joint without a spring; a
    // later frequency of 4 then uses that 0.5.
    case JOINT_DAMPING_RATIO: SetSpring(m_frequency, value); return;
    case JOINT_FREQUENCY: SetSpring(value, m_dampingRatio); return;
    case JOINT_LOWER_ANGLE:
    case JOINT_UPPER_ANGLE: {
        if (m_kind != PHYSICS_JOINT_REVOLUTE) return;
        // One limit is replaced and the other read back, so the pair is checked after each single
        // write. To move from 0..10 to 20..30 degrees, write the upper limit first: writing 20 as
        // the lower limit first fails against the old upper limit of 10 and is dropped.
        const float lower = code == JOINT_LOWER_ANGLE ? Radians(value) : asRevolute->GetLowerLimit();
        const float upper = code == JOINT_UPPER_ANGLE ? Radians(value) : asRevolute->GetUpperLimit();
        if (Physics_Check(lower <= upper, L"lower <= upper")) asRevolute->SetLimits(lower, upper);
        return;
    }
    case JOINT_LIMIT_ON:
        // The switch arrives as a number: 1 is on, 0 is off, and exactly 0.5 counts as off.
        if (m_kind == PHYSICS_JOINT_REVOLUTE) asRevolute->EnableLimit(value > 0.5f);
        return;
    case JOINT_MAX_LENGTH:
        if (m_kind == PHYSICS_JOINT_ROPE) static_cast<b2DistanceJoint*>(m_joint)->SetMaxLength(value);
        return;
    case JOINT_MAX_TORQUE:
        // b2IsValid rejects NaN and infinity, so a refused value leaves the old maximum in place.
        if (m_kind == PHYSICS_JOINT_FRICTION && Physics_Check(b2IsValid(value) && value >= 0, L"torque >= 0.0f"))
            asFriction->SetMaxTorque(value);
        return;
    case JOINT_MAX_FORCE:
        if (m_kind == PHYSICS_JOINT_FRICTION && Physics_Check(b2IsValid(value) && value >= 0, L"force >= 0.0f"))
            asFriction->SetMaxForce(value);
        return;
    default:
        return;
    }
}

PhysicsJoint* PhysicsJoint_Find(int32_t id)
{
    const auto found = g_physicsJoints.byId.find(id);
    return found != g_physicsJoints.byId.end() ? found->second : nullptr;
}

// Gives null for a null joint and also for one whose user data is 0, as PhysicsJoint_FreeAll
// leaves it. The const_cast is there because GetUserData is not a const method.
PhysicsJoint* PhysicsJoint_FindByLibraryJoint(const b2Joint* joint)
{
    return joint != nullptr ? reinterpret_cast<PhysicsJoint*>(const_cast<b2Joint*>(joint)->GetUserData().pointer)
                            : nullptr;
}

bool PhysicsJoint_Delete(int32_t id)
{
    PhysicsJoint* wrapper = PhysicsJoint_Find(id);
    if (wrapper == nullptr) return false;
    // The order matters: gears go while the joint they point to still exists, then the Box2D
    // joint, and the wrapper last because it supplies both the world and the joint pointer.
    DeleteGearsOver(wrapper->m_joint);
    wrapper->m_world->World()->DestroyJoint(wrapper->m_joint);
    Forget(wrapper);
    return true;
}

void PhysicsJoint_DeleteJointsOfBody(b2Body* body)
{
    // Each deletion may take gears off this body too, so start over each time.
    while (b2JointEdge* edge = body->GetJointList()) {
        PhysicsJoint* wrapper = PhysicsJoint_FindByLibraryJoint(edge->joint);
        if (wrapper == nullptr) {
            // A joint without a wrapper has no table entry, so it is destroyed directly; skipping
            // it would leave it at the head of the list and the loop would not end.
            body->GetWorld()->DestroyJoint(edge->joint);
            continue;
        }
        PhysicsJoint_Delete(wrapper->m_id);
    }
}

void PhysicsJoint_DeleteAllOfWorld(PhysicsWorld* world)
{
    // The head of the list is read afresh each time, since one deletion can also remove gears
    // further along and a saved next pointer could be dangling.
    while (b2Joint* joint = world->World()->GetJointList()) {
        PhysicsJoint* wrapper = PhysicsJoint_FindByLibraryJoint(joint);
        if (wrapper != nullptr) PhysicsJoint_Delete(wrapper->m_id);
        else world->World()->DestroyJoint(joint);
    }
}

int32_t PhysicsJoint_Count()
{
    return int32_t(g_physicsJoints.byId.size());
}

void PhysicsJoint_FreeAll()
{
    // A world still alive must not find a freed wrapper through its joints.
    for (const auto& [id, wrapper] : g_physicsJoints.byId) {
        // Writes into the Box2D joint, so the joints of all remaining wrappers must still exist
        // when this is called: it has to run before their worlds are destroyed.
        wrapper->m_joint->GetUserData().pointer = 0;
        delete wrapper;
    }
    // The id counter is not reset, so joints made after this continue the numbering.
    g_physicsJoints.byId.clear();
}

int32_t PhysicsJoint_CreateDistance(PhysicsWorld* world, PhysicsJointPair pair, b2Vec2 anchorA, b2Vec2 anchorB)
{
    if (!BodiesFit(world, pair)) return -1;
    b2DistanceJointDef definition;
    // Initialize takes world points and makes their distance the length, with both limits equal to
    // it: anchors at (0, 0) and (3, 4) give a rod of length 5. It stays rigid until SetSpring gets
    // a positive frequency.
    definition.Initialize(pair.a->m_body, pair.b->m_body, anchorA, anchorB);
    return Enter(world, definition, pair, PHYSICS_JOINT_DISTANCE);
}

int32_t PhysicsJoint_CreateRope(PhysicsWorld* world, PhysicsJointPair pair, b2Vec2 anchorA, b2Vec2 anchorB,
                                float maxLength)
{
    if (!BodiesFit(world, pair)) return -1;
    b2DistanceJointDef definition;
    definition.bodyA = pair.a->m_body;
    definition.bodyB = pair.b->m_body;
    // Filled in by hand because Initialize would take the length and limits from the anchors'
    // present distance instead of from maxLength.
    definition.localAnchorA = pair.a->m_body->GetLocalPoint(anchorA);
    definition.localAnchorB = pair.b->m_body->GetLocalPoint(anchorB);
    // Slack below the maximum length, held at it.
    definition.length = maxLength;
    // With a minimum of 0 and no stiffness, nothing pushes the bodies apart or pulls them in
    // before the maximum is reached.
    definition.minLength = 0;
    definition.maxLength = maxLength;
    return Enter(world, definition, pair, PHYSICS_JOINT_ROPE);
}

int32_t PhysicsJoint_CreateRevolute(PhysicsWorld* world, PhysicsJointPair pair, b2Vec2 anchor, float lower,
                                    float upper, bool limit, float maxMotorTorque, float motorSpeed, bool motor)
{
    // The library takes the limits as they come (only SetLimits asserts their
    // order), so limits out of order make a joint all the same.
    if (!BodiesFit(world, pair)) return -1;
    b2RevoluteJointDef definition;
    // Initialize also records the bodies' present relative angle as zero, so the limits below
    // count from the pose at creation. They are in radians here, unlike the degrees SetValue
    // takes.
    definition.Initialize(pair.a->m_body, pair.b->m_body, anchor);
    definition.lowerAngle = lower;
    definition.upperAngle = upper;
    definition.enableLimit = limit;
    definition.motorSpeed = motorSpeed;
    definition.maxMotorTorque = maxMotorTorque;
    definition.enableMotor = motor;
    return Enter(world, definition, pair, PHYSICS_JOINT_REVOLUTE);
}

int32_t PhysicsJoint_CreatePrismatic(PhysicsWorld* world, PhysicsJointPair pair, b2Vec2 anchor, b2Vec2 axis,
                                     float lower, float upper, bool limit, float maxMotorForce, float motorSpeed,
                                     bool motor)
{
    // The axis must have some length because Box2D normalises it; its size is otherwise
    // irrelevant. The comparisons are also false for NaN, so such input is refused too.
    if (!BodiesFit(world, pair) || !Physics_Check(lower <= upper, L"def->lowerTranslation <= def->upperTranslation") ||
        !Physics_Check(axis.LengthSquared() > 0, L"axis length > 0"))
        return -1;
    b2PrismaticJointDef definition;
    definition.Initialize(pair.a->m_body, pair.b->m_body, anchor, axis);
    definition.lowerTranslation = lower;
    definition.upperTranslation = upper;
    definition.enableLimit = limit;
    definition.maxMotorForce = maxMotorForce;
    definition.motorSpeed = motorSpeed;
    definition.enableMotor = motor;
    return Enter(world, definition, pair, PHYSICS_JOINT_PRISMATIC);
}

int32_t PhysicsJoint_CreatePulley(PhysicsWorld* world, PhysicsJointPair pair, b2Vec2 groundA, b2Vec2 groundB,
                                  b2Vec2 localA, b2Vec2 localB, float ratio)
{
    // Initialize itself asserts on the ratio, so this has to be checked before it is called.
    if (!BodiesFit(world, pair) || !Physics_Check(ratio > b2_epsilon, L"ratio > b2_epsilon")) return -1;
    b2PulleyJointDef definition;
    // Initialize expects world points, so the local anchors are converted first. It measures each
    // rope segment from anchor to ground point, and the joint then holds length A plus ratio times
    // length B: segments of 3 and 4 with a ratio of 2 keep a sum of 11.
    definition.Initialize(pair.a->m_body, pair.b->m_body, groundA, groundB, pair.a->m_body->GetWorldPoint(localA),
                          pair.b->m_body->GetWorldPoint(localB), ratio);
    return Enter(world, definition, pair, PHYSICS_JOINT_PULLEY);
}

int32_t PhysicsJoint_CreateWheel(PhysicsWorld* world, PhysicsJointPair pair, b2Vec2 anchor, b2Vec2 axis, bool motor,
                                 float maxMotorTorque, float motorSpeed, float frequency, float dampingRatio)
{
    if (!BodiesFit(world, pair) || !Physics_Check(axis.LengthSquared() > 0, L"axis length > 0")) return -1;
    b2WheelJointDef definition;
    definition.Initialize(pair.a->m_body, pair.b->m_body, anchor, axis);
    definition.enableMotor = motor;
    definition.maxMotorTorque = maxMotorTorque;
    definition.motorSpeed = motorSpeed;
    const int32_t id = Enter(world, definition, pair, PHYSICS_JOINT_WHEEL);
    // The spring is set after entering so that the wrapper remembers frequency and ratio for later
    // reads and single writes. If SetSpring refuses them, the joint still exists, without a
    // spring, and its id is returned.
    PhysicsJoint_Find(id)->SetSpring(frequency, dampingRatio);
    return id;
}

int32_t PhysicsJoint_CreateWeld(PhysicsWorld* world, PhysicsJointPair pair, b2Vec2 anchor, float referenceAngle,
                                float frequency, float dampingRatio)
{
    if (!BodiesFit(world, pair)) return -1;
    b2WeldJointDef definition;
    definition.Initialize(pair.a->m_body, pair.b->m_body, anchor);
    // Has to follow Initialize, which would otherwise overwrite it with the bodies' present
    // relative angle. If the two differ, the weld turns the bodies towards this angle.
    definition.referenceAngle = referenceAngle;
    const int32_t id = Enter(world, definition, pair, PHYSICS_JOINT_WELD);
    PhysicsJoint_Find(id)->SetSpring(frequency, dampingRatio);
    return id;
}

int32_t PhysicsJoint_CreateFriction(PhysicsWorld* world, PhysicsJointPair pair, b2Vec2 anchor, float maxForce,
                                    float maxTorque)
{
    // One check covers both maxima, so a bad torque is reported with the force text as well.
    if (!BodiesFit(world, pair) || !Physics_Check(maxForce >= 0 && maxTorque >= 0, L"force >= 0.0f")) return -1;
    b2FrictionJointDef definition;
    definition.Initialize(pair.a->m_body, pair.b->m_body, anchor);
    definition.maxForce = maxForce;
    definition.maxTorque = maxTorque;
    return Enter(world, definition, pair, PHYSICS_JOINT_FRICTION);
}

int32_t PhysicsJoint_CreateGear(PhysicsWorld* world, PhysicsBody* a, PhysicsBody* b, PhysicsJoint* joint1,
                                PhysicsJoint* joint2, float ratio)
{
    const auto coupled = [](const PhysicsJoint* j) {
        return j->m_kind == PHYSICS_JOINT_REVOLUTE || j->m_kind == PHYSICS_JOINT_PRISMATIC;
    };
    // The wrong kind of joint gives -1 without a report, unlike the checks below that go through
    // Physics_Check. Both joint pointers are read here, so the caller must pass existing wrappers.
    if (!coupled(joint1) || !coupled(joint2)) return -1;
    const PhysicsJointPair pair{a, b, false};
    if (!BodiesFit(world, pair) || joint1->m_world != world || joint2->m_world != world) return -1;
    // The gear turns the second bodies of the two joints against each other.
    if (!Physics_Check(joint1->m_joint->GetBodyB() != joint2->m_joint->GetBodyB(), L"m_bodyA != m_bodyB")) return -1;
    b2GearJointDef definition;
    definition.bodyA = a->m_body;
    definition.bodyB = b->m_body;
    definition.joint1 = joint1->m_joint;
    definition.joint2 = joint2->m_joint;
    // The gear keeps the first joint's coordinate plus ratio times the second's constant, angle
    // for revolute and translation for prismatic. With a ratio of 2, turning the second by 1 moves
    // the first by -2.
    definition.ratio = ratio;
    return Enter(world, definition, pair, PHYSICS_JOINT_GEAR);
}
