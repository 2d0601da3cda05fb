// The "Physics.." group of built-ins: the room's world, fixtures and their
// binding to instances, and the forces, material and overlap test of bodies.
#pragma once

// Registers the group's routines in their fixed order.
void Physics_RegisterBuiltins();
