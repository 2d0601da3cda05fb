// The particle tables emptied before and after each test, the generator
// seeded, errors kept off dialogs, the runner's log captured, and a current
// room for the effects when a test asks for one.
#pragma once

#include "Base/Error.h"
#include "Base/Random.h"
#include "Fixtures/CaptureConsole.h"
#include "Particle/Particle_Effect.h"
#include "Particle/Particle_Main.h"
#include "Room/Room_Main.h"

#include <gtest/gtest.h>

#include <memory>

// Held by a test fixture: set up when the fixture is made, undone when it goes.
class ParticleScene {
public:
    ParticleScene()
    {
        Particle_ClearAll();
        g_effects = EffectState{};
        Random_Seed(12345);
        Error_Init();
        g_error.dialogEnabled = false;
        m_savedConsole = g_runnerConsole;
        g_runnerConsole = &log;
    }
    ~ParticleScene()
    {
        g_runnerConsole = m_savedConsole;
        Particle_ClearAll();
        g_effects = EffectState{};
        Error_Shutdown();
        Error_Init();
        if (m_room) Run_SetCurrentRoom(nullptr);
    }
    ParticleScene(const ParticleScene&) = delete;
    ParticleScene& operator=(const ParticleScene&) = delete;

    // A current room of that size and speed, for the effects.
    void UseRoom(int32_t width, int32_t height, int32_t speed = 30)
    {
        m_room = std::make_unique<RoomObject>();
        m_room->m_width = width;
        m_room->m_height = height;
        m_room->m_speed = speed;
        Room_InstallCurrentRoomHooks();
        Run_SetCurrentRoom(m_room.get());
    }

    CaptureConsole log;

private:
    std::unique_ptr<RoomObject> m_room;
    tagIConsole* m_savedConsole = nullptr;
};

class ParticleFixture : public ::testing::Test {
protected:
    // A system, and a type of the given life that stands still.
    static int32_t SystemWithType(int32_t* type, int32_t life = 100)
    {
        *type = ParticleType_Create();
        ParticleType_Life(*type, life, life);
        return ParticleSystem_Create();
    }

    static const Particle& At(int32_t system, int32_t i) { return ParticleSystem_Get(system)->particles[size_t(i)]; }

    ParticleScene m_scene;
};
