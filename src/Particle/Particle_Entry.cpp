/*
 * Defines the particle entry points with empty bodies that do nothing.
 */
#include "Particle/Particle_Entry.h"

void ParticleSystem_UpdateAll() {}

void Particles_PutOnLayers() {}

void Particles_TakeOffLayers() {}

void Effects_Clear() {}

void Particle_CreateTextures() {}
