// Entry points of the particle systems that the step and the room changes
// call. The bodies are empty until the particle module fills them.
#pragma once

// One step of every particle system.
inline void ParticleSystem_UpdateAll() {}
// Particle systems get or lose their layer elements at room start and end.
inline void Particles_PutOnLayers() {}
inline void Particles_TakeOffLayers() {}
// Clears the two effect particle systems (room start).
inline void Effects_Clear() {}

// The particle textures once the graphics device is up.
inline void Particle_CreateTextures() {}
