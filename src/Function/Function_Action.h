// The legacy action routines ("Action.." group): the built-ins behind the
// drag-and-drop action blocks of older games. Most perform the operation of a
// newer built-in after the relative rule; the rest (the nine-way move, the
// questions, score, lives and health, the action particle system) are here.
#pragma once

#include <cstdint>

constexpr int ACTION_PARTICLE_SLOTS = 16;

// The particle system, types and emitters made by the particle actions; -1
// where none exists. They live for the whole run, across rooms.
struct ActionParticleState {
    int32_t system = -1;
    int32_t types[ACTION_PARTICLE_SLOTS];
    int32_t emitters[ACTION_PARTICLE_SLOTS];
};
extern ActionParticleState g_actionParticles;

// Resets the relative flag and the particle slots, then registers the 136
// actions in their fixed order.
void Action_RegisterBuiltins();
