// The joint built-ins: the two instances' bodies joined in the room's world,
// with pixels turned into metres and degrees into radians, and the joint's
// values, motor and deletion by id.
#include "Function/Function_PhysicsRoutines.h"

#include "Object/Object_Class.h"
#include "Object/Object_Instance.h"
#include "Object/Object_InstanceMap.h"
#include "Object/Object_Main.h"
#include "Physics/Physics_Body.h"
#include "Physics/Physics_Joint.h"
#include "Physics/Physics_World.h"

#include <cstdio>
#include <string>

namespace {

// Creates joints between the bodies of two instances and works on existing joints by id. A
// creation routine hands CreateJoint a small function; CreateJoint has JointWorld find the
// instances, the world and both bodies, and calls the function only when all are there, so the
// function needs no tests of its own. The gear routine calls JointWorld directly, because it also
// needs two existing joints. Motor and value calls go through JointOrReport and depend on neither
// the calling instance nor the current room.
constexpr const char* kNoJoint = "A joint does not exist";

// -1 the calling instance, -2 the other one, an object index the first
// instance of its list, an id that instance; null for anything else.
CInstance* JointInstance(CInstance* self, CInstance* other, int32_t target)
{
    if (target == -1) return PhysicsBuiltin_Caller(self);
    if (target == -2) return PhysicsBuiltin_Caller(other);
    // Ids start at 100000, so smaller numbers from 0 up are object indexes, and any negative
    // number left at this point names nothing.
    if (target >= 100000) return InstanceMap::Find(target);
    if (target < 0) return nullptr;
    const ObjectRecord* o = Object_Get(target);
    if (o == nullptr) return nullptr;
    // A joint links exactly two bodies, so one instance is enough: the first entry that is not
    // null is taken and the others are ignored.
    for (auto* node = o->m_instancesRecursive.First(); node != nullptr; node = node->next)
        if (node->value != nullptr) return node->value;
    return nullptr;
}

// The two instances of a joint built-in, each reported when missing.
bool JointInstances(CInstance* self, CInstance* other, RValue* args, CInstance** a, CInstance** b)
{
    // Both targets are handled before returning, so if 5 and 100200 both name nothing, the script
    // gets two reports and not just the first.
    const int32_t targets[2] = {GetArgInt32(args, 0), GetArgInt32(args, 1)};
    CInstance** found[2] = {a, b};
    bool both = true;
    for (int k = 0; k < 2; ++k) {
        *found[k] = JointInstance(self, other, targets[k]);
        if (*found[k] != nullptr) continue;
        char text[256];
        std::snprintf(text, sizeof text, "Unable to find instance: %d", targets[k]);
        PhysicsBuiltin_Report(text);
        both = false;
    }
    return both;
}

// The world and the two bodies of a creation, or null after its report.
PhysicsWorld* JointWorld(const char* routine, CInstance* self, CInstance* other, RValue* args, PhysicsJointPair* pair)
{
    // The checks run in the order instances, world, bodies, and the first that fails ends the
    // call. The collide flag of the pair is left for the caller to fill in.
    CInstance *a = nullptr, *b = nullptr;
    if (!JointInstances(self, other, args, &a, &b)) return nullptr;
    PhysicsWorld* world = PhysicsBuiltin_World();
    pair->a = PhysicsBuiltin_Body(a);
    pair->b = PhysicsBuiltin_Body(b);
    if (world == nullptr) {
        PhysicsBuiltin_Report(PHYSICS_NO_WORLD);
        return nullptr;
    }
    // One report stands for either body or both. The string built for it lives until the whole
    // statement ends, so its text stays valid during the call.
    if (pair->a == nullptr || pair->b == nullptr) {
        PhysicsBuiltin_Report(
            (std::string(routine) + ": An instance does not have an associated physics representation").c_str());
        return nullptr;
    }
    return world;
}

// A world point given in pixels by arguments i and i + 1.
b2Vec2 PointArg(RValue* args, int i, float scale)
{
    // With a scale of 0.05, the arguments 120 and 80 give the point (6, 4) in metres.
    return b2Vec2(GetArgFloat(args, i) * scale, GetArgFloat(args, i + 1) * scale);
}

// No scale is applied. This suits the axis of a prismatic or wheel joint, which is a direction and
// not a distance in pixels.
b2Vec2 VectorArg(RValue* args, int i)
{
    return b2Vec2(GetArgFloat(args, i), GetArgFloat(args, i + 1));
}

float DegreesArg(RValue* args, int i)
{
    // An argument of 45 gives about 0.785 radians.
    return GetArgFloat(args, i) * PHYSICS_PI / 180.0f;
}

// A creation built-in: the world and bodies found, `make` builds the joint
// from the arguments; the id, or -1.
template <class Make>
void CreateJoint(RValue& result, const char* routine, CInstance* self, CInstance* other, RValue* args,
                 int collideArg, Make make)
{
    // The preset stands for every failure in JointWorld. `collideArg` is passed in because the
    // collide flag is the last argument of each of these routines, and their lengths differ.
    ValueSetReal(result, -1);
    PhysicsJointPair pair{};
    PhysicsWorld* world = JointWorld(routine, self, other, args, &pair);
    if (world == nullptr) return;
    pair.collide = GetArgBool(args, collideArg);
    ValueSetReal(result, make(world, pair, world->m_scale));
}

PhysicsJoint* JointOrReport(RValue* args)
{
    PhysicsJoint* joint = PhysicsJoint_Find(GetArgInt32(args, 0));
    if (joint == nullptr) PhysicsBuiltin_Report(kNoJoint);
    return joint;
}

} // namespace

LW_PHYSICS_ROUTINE(F_PhysicsJointDistanceCreate)
{
    // The function captures by reference, which is sound because CreateJoint calls it before
    // returning. Arguments 2 to 5 are the two anchor points, and 6 is the collide flag.
    CreateJoint(result, "physics_joint_distance_create", self, other, args, 6,
                [&](PhysicsWorld* w, PhysicsJointPair pair, float s) {
                    return PhysicsJoint_CreateDistance(w, pair, PointArg(args, 2, s), PointArg(args, 4, s));
                });
}

LW_PHYSICS_ROUTINE(F_PhysicsJointRopeCreate)
{
    CreateJoint(result, "physics_joint_rope_create", self, other, args, 7,
                [&](PhysicsWorld* w, PhysicsJointPair pair, float s) {
                    // Argument 6 is a length in pixels, so it is scaled like the points: 200
                    // becomes 20 metres at a scale of 0.1.
                    return PhysicsJoint_CreateRope(w, pair, PointArg(args, 2, s), PointArg(args, 4, s),
                                                   GetArgFloat(args, 6) * s);
                });
}

LW_PHYSICS_ROUTINE(F_PhysicsJointRevoluteCreate)
{
    CreateJoint(result, "physics_joint_revolute_create", self, other, args, 10,
                [&](PhysicsWorld* w, PhysicsJointPair pair, float s) {
                    // Only arguments 4 and 5 are converted from degrees. Arguments 7 and 8 reach
                    // the joint as the script gave them.
                    return PhysicsJoint_CreateRevolute(w, pair, PointArg(args, 2, s), DegreesArg(args, 4),
                                                       DegreesArg(args, 5), GetArgBool(args, 6),
                                                       GetArgFloat(args, 7), GetArgFloat(args, 8), GetArgBool(args, 9));
                });
}

LW_PHYSICS_ROUTINE(F_PhysicsJointPrismaticCreate)
{
    CreateJoint(result, "physics_joint_prismatic_create", self, other, args, 12,
                [&](PhysicsWorld* w, PhysicsJointPair pair, float s) {
                    // Arguments 6 and 7 are distances here and take the scale, where the revolute
                    // joint has angles in the same role.
                    return PhysicsJoint_CreatePrismatic(w, pair, PointArg(args, 2, s), VectorArg(args, 4),
                                                        GetArgFloat(args, 6) * s, GetArgFloat(args, 7) * s,
                                                        GetArgBool(args, 8), GetArgFloat(args, 9),
                                                        GetArgFloat(args, 10), GetArgBool(args, 11));
                });
}

LW_PHYSICS_ROUTINE(F_PhysicsJointPulleyCreate)
{
    CreateJoint(result, "physics_joint_pulley_create", self, other, args, 11,
                [&](PhysicsWorld* w, PhysicsJointPair pair, float s) {
                    return PhysicsJoint_CreatePulley(w, pair, PointArg(args, 2, s), PointArg(args, 4, s),
                                                     VectorArg(args, 6), VectorArg(args, 8), GetArgFloat(args, 10));
                });
}

LW_PHYSICS_ROUTINE(F_PhysicsJointWheelCreate)
{
    CreateJoint(result, "physics_joint_wheel_create", self, other, args, 11,
                [&](PhysicsWorld* w, PhysicsJointPair pair, float s) {
                    return PhysicsJoint_CreateWheel(w, pair, PointArg(args, 2, s), VectorArg(args, 4),
                                                    GetArgBool(args, 6), GetArgFloat(args, 7), GetArgFloat(args, 8),
                                                    GetArgFloat(args, 9), GetArgFloat(args, 10));
                });
}

LW_PHYSICS_ROUTINE(F_PhysicsJointWeldCreate)
{
    // The reference angle takes the sign of image_angle against a body's angle.
    CreateJoint(result, "physics_joint_weld_create", self, other, args, 7,
                [&](PhysicsWorld* w, PhysicsJointPair pair, float s) {
                    // An argument of 90 therefore reaches the joint as about -1.57 radians.
                    return PhysicsJoint_CreateWeld(w, pair, PointArg(args, 2, s), -DegreesArg(args, 4),
                                                   GetArgFloat(args, 5), GetArgFloat(args, 6));
                });
}

LW_PHYSICS_ROUTINE(F_PhysicsJointFrictionCreate)
{
    CreateJoint(result, "physics_joint_friction_create", self, other, args, 6,
                [&](PhysicsWorld* w, PhysicsJointPair pair, float s) {
                    return PhysicsJoint_CreateFriction(w, pair, PointArg(args, 2, s), GetArgFloat(args, 4),
                                                       GetArgFloat(args, 5));
                });
}

LW_PHYSICS_ROUTINE(F_PhysicsJointGearCreate)
{
    // This routine takes no collide argument, so it passes the two bodies separately and not the
    // pair.
    ValueSetReal(result, -1);
    PhysicsJointPair pair{};
    PhysicsWorld* world = JointWorld("physics_joint_gear_create", self, other, args, &pair);
    if (world == nullptr) return;
    // Both lookups are made before the test, so a single report covers either one missing. Box2D's
    // gear joint keeps pointers to the two joints, which therefore have to outlive it.
    PhysicsJoint* first = PhysicsJoint_Find(GetArgInt32(args, 2));
    PhysicsJoint* second = PhysicsJoint_Find(GetArgInt32(args, 3));
    if (first == nullptr || second == nullptr) {
        PhysicsBuiltin_Report(kNoJoint);
        return;
    }
    ValueSetReal(result, PhysicsJoint_CreateGear(world, pair.a, pair.b, first, second, GetArgFloat(args, 4)));
}

LW_PHYSICS_ROUTINE(F_PhysicsJointEnableMotor)
{
    if (PhysicsJoint* joint = JointOrReport(args)) joint->EnableMotor(GetArgBool(args, 1));
}

LW_PHYSICS_ROUTINE(F_PhysicsJointGetValue)
{
    if (PhysicsJoint* joint = JointOrReport(args)) ValueSetReal(result, joint->GetValue(GetArgInt32(args, 1)));
}

LW_PHYSICS_ROUTINE(F_PhysicsJointSetValue)
{
    // Argument 1 chooses the value and argument 2 is the new one, handed on with no conversion
    // from pixels or degrees here.
    if (PhysicsJoint* joint = JointOrReport(args)) joint->SetValue(GetArgInt32(args, 1), GetArgFloat(args, 2));
}

LW_PHYSICS_ROUTINE(F_PhysicsJointDelete)
{
    // The joint goes from the world it was made in, whichever room is being run.
    if (PhysicsBuiltin_World() == nullptr) PhysicsBuiltin_Report(PHYSICS_NO_WORLD);
    else PhysicsJoint_Delete(GetArgInt32(args, 0));
}
