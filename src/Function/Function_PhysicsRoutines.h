// The routines behind the joint, particle and drawing names of the physics
// group, for its registration table, and the helpers the physics built-in
// files share. Each routine has the built-in signature; the registration
// refuses calls with fewer arguments than a routine reads.
#pragma once

#include "Code/Code_Function.h"

class PhysicsBody;
class PhysicsWorld;

#define LW_PHYSICS_ROUTINE(name)                                                                               \
    void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self,                              \
              [[maybe_unused]] CInstance* other, [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)

constexpr const char* PHYSICS_NO_WORLD = "The current room does not have a physics world representation";
constexpr float PHYSICS_PI = 3.1415927f;

// A non-fatal runtime error; the game goes on.
void PhysicsBuiltin_Report(const char* text);
// The world of the room being run, or null.
PhysicsWorld* PhysicsBuiltin_World();
// The calling instance; null when the code runs for something else.
CInstance* PhysicsBuiltin_Caller(CInstance* self);
PhysicsBody* PhysicsBuiltin_Body(const CInstance* instance);

// Joints (Function_PhysicsJoints.cpp).
LW_PHYSICS_ROUTINE(F_PhysicsJointDistanceCreate);
LW_PHYSICS_ROUTINE(F_PhysicsJointRopeCreate);
LW_PHYSICS_ROUTINE(F_PhysicsJointRevoluteCreate);
LW_PHYSICS_ROUTINE(F_PhysicsJointPrismaticCreate);
LW_PHYSICS_ROUTINE(F_PhysicsJointPulleyCreate);
LW_PHYSICS_ROUTINE(F_PhysicsJointWheelCreate);
LW_PHYSICS_ROUTINE(F_PhysicsJointGearCreate);
LW_PHYSICS_ROUTINE(F_PhysicsJointWeldCreate);
LW_PHYSICS_ROUTINE(F_PhysicsJointFrictionCreate);
LW_PHYSICS_ROUTINE(F_PhysicsJointEnableMotor);
LW_PHYSICS_ROUTINE(F_PhysicsJointGetValue);
LW_PHYSICS_ROUTINE(F_PhysicsJointSetValue);
LW_PHYSICS_ROUTINE(F_PhysicsJointDelete);

// Drawing (Function_PhysicsParticles.cpp).
LW_PHYSICS_ROUTINE(F_PhysicsWorldDrawDebug);
LW_PHYSICS_ROUTINE(F_PhysicsDrawDebug);
LW_PHYSICS_ROUTINE(F_PhysicsParticleDraw);
LW_PHYSICS_ROUTINE(F_PhysicsParticleDrawExt);

// Particles and groups (Function_PhysicsParticles.cpp).
LW_PHYSICS_ROUTINE(F_PhysicsParticleCreate);
LW_PHYSICS_ROUTINE(F_PhysicsParticleDelete);
LW_PHYSICS_ROUTINE(F_PhysicsParticleDeleteRegionCircle);
LW_PHYSICS_ROUTINE(F_PhysicsParticleDeleteRegionBox);
LW_PHYSICS_ROUTINE(F_PhysicsParticleDeleteRegionPoly);
LW_PHYSICS_ROUTINE(F_PhysicsParticleSetFlags);
LW_PHYSICS_ROUTINE(F_PhysicsParticleSetCategoryFlags);
LW_PHYSICS_ROUTINE(F_PhysicsParticleCount);
LW_PHYSICS_ROUTINE(F_PhysicsParticleGetData);
LW_PHYSICS_ROUTINE(F_PhysicsParticleGetDataParticle);
LW_PHYSICS_ROUTINE(F_PhysicsParticleGroupBegin);
LW_PHYSICS_ROUTINE(F_PhysicsParticleGroupCircle);
LW_PHYSICS_ROUTINE(F_PhysicsParticleGroupBox);
LW_PHYSICS_ROUTINE(F_PhysicsParticleGroupPolygon);
LW_PHYSICS_ROUTINE(F_PhysicsParticleGroupAddPoint);
LW_PHYSICS_ROUTINE(F_PhysicsParticleGroupEnd);
LW_PHYSICS_ROUTINE(F_PhysicsParticleGroupJoin);
LW_PHYSICS_ROUTINE(F_PhysicsParticleGroupDelete);
LW_PHYSICS_ROUTINE(F_PhysicsParticleGroupCount);
LW_PHYSICS_ROUTINE(F_PhysicsParticleGroupGetData);
LW_PHYSICS_ROUTINE(F_PhysicsParticleGroupGetMass);
LW_PHYSICS_ROUTINE(F_PhysicsParticleGroupGetInertia);
LW_PHYSICS_ROUTINE(F_PhysicsParticleGroupGetCentreX);
LW_PHYSICS_ROUTINE(F_PhysicsParticleGroupGetCentreY);
LW_PHYSICS_ROUTINE(F_PhysicsParticleGroupGetVelX);
LW_PHYSICS_ROUTINE(F_PhysicsParticleGroupGetVelY);
LW_PHYSICS_ROUTINE(F_PhysicsParticleGroupGetAngVel);
LW_PHYSICS_ROUTINE(F_PhysicsParticleGroupGetX);
LW_PHYSICS_ROUTINE(F_PhysicsParticleGroupGetY);
LW_PHYSICS_ROUTINE(F_PhysicsParticleGroupGetAngle);
LW_PHYSICS_ROUTINE(F_PhysicsParticleSetGroupFlags);
LW_PHYSICS_ROUTINE(F_PhysicsParticleGetGroupFlags);
LW_PHYSICS_ROUTINE(F_PhysicsParticleGetMaxCount);
LW_PHYSICS_ROUTINE(F_PhysicsParticleGetRadius);
LW_PHYSICS_ROUTINE(F_PhysicsParticleGetDensity);
LW_PHYSICS_ROUTINE(F_PhysicsParticleGetDamping);
LW_PHYSICS_ROUTINE(F_PhysicsParticleGetGravityScale);
LW_PHYSICS_ROUTINE(F_PhysicsParticleSetMaxCount);
LW_PHYSICS_ROUTINE(F_PhysicsParticleSetRadius);
LW_PHYSICS_ROUTINE(F_PhysicsParticleSetDensity);
LW_PHYSICS_ROUTINE(F_PhysicsParticleSetDamping);
LW_PHYSICS_ROUTINE(F_PhysicsParticleSetGravityScale);
