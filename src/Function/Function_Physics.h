// The "Physics.." group of built-ins: the room's world, fixtures and their
// binding to instances, the forces, material and overlap test of bodies,
// joints, particles and particle groups, and the physics drawing.
#pragma once

// Registers the group's routines in their fixed order.
void Physics_RegisterBuiltins();
