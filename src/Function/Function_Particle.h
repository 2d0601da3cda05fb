// The "Particle.." group of built-ins: particle types, systems, particles and
// emitters, and the simple effects.
#pragma once

// Registers the group's routines in their fixed order.
void Particle_RegisterBuiltins();
