// Entry points of the particle systems that the step and the room changes
// call. The bodies are empty until the particle module fills them.
#pragma once

// One step of every particle system.
void ParticleSystem_UpdateAll();
// Particle systems get or lose their layer elements at room start and end.
void Particles_PutOnLayers();
void Particles_TakeOffLayers();
// Clears the two effect particle systems (room start).
void Effects_Clear();

// The particle textures once the graphics device is up.
void Particle_CreateTextures();
