// The physics variables of an instance (phy_*): reads and writes of its
// physics body, converted between the body's world units and radians and the
// pixels and degrees scripts use.
#pragma once

#include "Code/Code_Variable.h"
#include "Run/Run_PhysicsSeam.h"

// In registration order.
enum class PhysicsVariable : int {
    Rotation, PositionX, PositionY, AngularVelocity, LinearVelocityX, LinearVelocityY, SpeedX, SpeedY,
    AngularDamping, LinearDamping, Bullet, FixedRotation, Active, Mass, Inertia, ComX, ComY, Speed, Dynamic,
    Kinematic, Sleeping, PositionXPrevious, PositionYPrevious, CollisionPoints, CollisionX, CollisionY,
    NormalX, NormalY, Count
};

// The script value of a body variable (not the collision ones); `scale` is
// world units per pixel, `stepsPerSecond` the game's step rate.
double PhysicsVariable_Read(PhysicsVariable which, const PhysicsBodyState& body, float scale, double stepsPerSecond);

const char* PhysicsVariable_Name(PhysicsVariable which);

// The getter and setter registered for a physics variable (setter null for
// the read-only ones).
TGetVarRoutine PhysicsVariable_Getter(PhysicsVariable which);
TSetVarRoutine PhysicsVariable_Setter(PhysicsVariable which);
