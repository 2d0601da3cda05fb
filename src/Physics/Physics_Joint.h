// Joints between the bodies of two instances. Each Box2D joint gets a
// wrapper with an id from one counter for the whole run (1, 2, 3, ...,
// never reused) through which scripts read and change its values. The
// wrapper keeps what Box2D 2.4 no longer has: the rope kind (a distance
// joint held only at its maximum length) and the spring's frequency and
// damping ratio of distance, wheel and weld joints, which it turns into
// Box2D's stiffness and damping.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>

class PhysicsBody;
class PhysicsWorld;

// The joint kinds by their script-visible type codes.
enum PhysicsJointKind : int32_t {
    PHYSICS_JOINT_REVOLUTE = 1,
    PHYSICS_JOINT_PRISMATIC = 2,
    PHYSICS_JOINT_DISTANCE = 3,
    PHYSICS_JOINT_PULLEY = 4,
    PHYSICS_JOINT_GEAR = 6,
    PHYSICS_JOINT_WHEEL = 7,
    PHYSICS_JOINT_WELD = 8,
    PHYSICS_JOINT_FRICTION = 9,
    PHYSICS_JOINT_ROPE = 10,
};

// Value codes of physics_joint_get_value and physics_joint_set_value.
enum PhysicsJointValue : int32_t {
    JOINT_ANCHOR_1_X = 0,
    JOINT_ANCHOR_1_Y = 1,
    JOINT_ANCHOR_2_X = 2,
    JOINT_ANCHOR_2_Y = 3,
    JOINT_REACTION_FORCE_X = 4,
    JOINT_REACTION_FORCE_Y = 5,
    JOINT_REACTION_TORQUE = 6,
    JOINT_MOTOR_SPEED = 7,
    JOINT_ANGLE = 8,
    JOINT_MOTOR_TORQUE = 9,
    JOINT_MAX_MOTOR_TORQUE = 10,
    JOINT_TRANSLATION = 11,
    JOINT_SPEED = 12,
    JOINT_MOTOR_FORCE = 13,
    JOINT_MAX_MOTOR_FORCE = 14,
    JOINT_LENGTH_1 = 15,
    JOINT_LENGTH_2 = 16,
    JOINT_DAMPING_RATIO = 17,
    JOINT_FREQUENCY = 18,
    JOINT_LOWER_ANGLE = 19,
    JOINT_UPPER_ANGLE = 20,
    JOINT_LIMIT_ON = 21,
    JOINT_MAX_LENGTH = 22,
    JOINT_MAX_TORQUE = 23,
    JOINT_MAX_FORCE = 24,
};

class PhysicsJoint {
public:
    PhysicsJoint(PhysicsWorld* world, b2Joint* joint, PhysicsJointKind kind, int32_t id);

    // Revolute, prismatic and wheel joints: both bodies woken, the motor
    // switched; other kinds are left alone.
    void EnableMotor(bool on);
    // 0 for codes the kind does not have.
    double GetValue(int32_t code) const;
    // Codes the kind does not have are ignored.
    void SetValue(int32_t code, float value);
    // Distance, wheel and weld joints: the spring from the frequency and
    // damping ratio (a frequency of 0 makes distance and weld joints rigid).
    void SetSpring(float frequency, float dampingRatio);

    PhysicsWorld* m_world;
    b2Joint* m_joint;
    PhysicsJointKind m_kind;
    int32_t m_id;
    float m_frequency = 0;
    float m_dampingRatio = 0;
};

// The wrapper of an id, or null.
PhysicsJoint* PhysicsJoint_Find(int32_t id);
// The wrapper of a Box2D joint, or null.
PhysicsJoint* PhysicsJoint_FindByLibraryJoint(const b2Joint* joint);
// Destroys the joint in the world it belongs to (gears over it go first) and
// frees its id's entry; false when the id names no joint.
bool PhysicsJoint_Delete(int32_t id);
// Every joint attached to the body, as PhysicsJoint_Delete (before the body
// itself is destroyed).
void PhysicsJoint_DeleteJointsOfBody(b2Body* body);
// Every joint of the world's Box2D world, in its joint order.
void PhysicsJoint_DeleteAllOfWorld(PhysicsWorld* world);
// Joints still alive (the table's size).
int32_t PhysicsJoint_Count();
// Forgets every wrapper (shutdown); the worlds own their Box2D joints.
void PhysicsJoint_FreeAll();

// The creation operations: both bodies woken, the Box2D joint made with the
// collide switch, its wrapper entered; the new id, or -1 when Box2D would
// refuse the joint (the same body twice, limits in the wrong order ...).
// Points are world metres unless said, angles radians.
struct PhysicsJointPair {
    PhysicsBody* a;
    PhysicsBody* b;
    bool collide;
};
int32_t PhysicsJoint_CreateDistance(PhysicsWorld* world, PhysicsJointPair pair, b2Vec2 anchorA, b2Vec2 anchorB);
int32_t PhysicsJoint_CreateRope(PhysicsWorld* world, PhysicsJointPair pair, b2Vec2 anchorA, b2Vec2 anchorB,
                                float maxLength);
int32_t PhysicsJoint_CreateRevolute(PhysicsWorld* world, PhysicsJointPair pair, b2Vec2 anchor, float lower,
                                    float upper, bool limit, float maxMotorTorque, float motorSpeed, bool motor);
int32_t PhysicsJoint_CreatePrismatic(PhysicsWorld* world, PhysicsJointPair pair, b2Vec2 anchor, b2Vec2 axis,
                                     float lower, float upper, bool limit, float maxMotorForce, float motorSpeed,
                                     bool motor);
// The local anchors are in each body's own frame.
int32_t PhysicsJoint_CreatePulley(PhysicsWorld* world, PhysicsJointPair pair, b2Vec2 groundA, b2Vec2 groundB,
                                  b2Vec2 localA, b2Vec2 localB, float ratio);
int32_t PhysicsJoint_CreateWheel(PhysicsWorld* world, PhysicsJointPair pair, b2Vec2 anchor, b2Vec2 axis, bool motor,
                                 float maxMotorTorque, float motorSpeed, float frequency, float dampingRatio);
int32_t PhysicsJoint_CreateWeld(PhysicsWorld* world, PhysicsJointPair pair, b2Vec2 anchor, float referenceAngle,
                                float frequency, float dampingRatio);
int32_t PhysicsJoint_CreateFriction(PhysicsWorld* world, PhysicsJointPair pair, b2Vec2 anchor, float maxForce,
                                    float maxTorque);
// Only over two revolute or prismatic joints (else -1); collide off.
int32_t PhysicsJoint_CreateGear(PhysicsWorld* world, PhysicsBody* a, PhysicsBody* b, PhysicsJoint* joint1,
                                PhysicsJoint* joint2, float ratio);
