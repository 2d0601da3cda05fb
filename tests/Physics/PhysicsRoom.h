// A loop-test game whose room has a physics world, with the physics hooks
// and built-ins installed as the runner's start-up installs them; helpers
// bind fixtures to instances and run whole steps.
#pragma once

#include "Fixtures/CaptureConsole.h"
#include "Function/Function_Physics.h"
#include "Physics/Physics_Assert.h"
#include "Physics/Physics_Body.h"
#include "Physics/Physics_Fixture.h"
#include "Physics/Physics_Main.h"
#include "Physics/Physics_World.h"
#include "Variable/BuiltinFixture.h"

#include <cmath>
#include <string>
#include <vector>

class PhysicsRoom : public BuiltinFixture {
protected:
    void SetUp() override
    {
        m_instanceHooks = g_instanceHooks;
        m_roomHooks = g_roomHooks;
        m_runnerConsole = g_runnerConsole;
        BuiltinFixture::SetUp();
        Physics_RegisterModule();
        Physics_RegisterBuiltins();
    }

    void TearDown() override
    {
        BuiltinFixture::TearDown();
        PhysicsFixture_FreeAll();
        Physics_SetAssertHook(nullptr);
        g_error.caught = false;
        g_error.pending = false;
        g_runnerConsole = m_runnerConsole;
        g_instanceHooks = m_instanceHooks;
        g_roomHooks = m_roomHooks;
    }

    // One room of `speed` steps a second with a world of 0.1 metres a pixel
    // and gravity (0, gy); play started in it.
    void StartWorld(const std::vector<DataFile::ObjectSpec>& objects,
                    std::vector<DataFile::RoomInstanceSpec> instances, int32_t speed = 60, float gy = 10)
    {
        DataFile::RoomSpec room = RoomWith(std::move(instances));
        room.speed = speed;
        room.usesPhysics = true;
        room.gravityX = 0;
        room.gravityY = gy;
        room.pixelsToMetres = kScale;
        StartGame(objects, {room});
    }

    static PhysicsWorld* World()
    {
        return g_currentRoom.room != nullptr ? static_cast<PhysicsWorld*>(g_currentRoom.room->m_physicsWorld)
                                             : nullptr;
    }

    static PhysicsBody* Body(const CInstance* instance)
    {
        return static_cast<PhysicsBody*>(instance->m_physicsBody);
    }

    static CInstance* I(int32_t id) { return InstanceMap::Find(id); }

    // A fixture of a box (half sizes in pixels) with the density, in the table.
    static PhysicsFixture* BoxFixture(float halfWidth, float halfHeight, float density)
    {
        PhysicsFixture* f = PhysicsFixture_Create();
        f->SetBoxShape(halfWidth * kScale, halfHeight * kScale);
        f->m_definition.density = density;
        return f;
    }

    static int32_t BindBox(CInstance* instance, float halfWidth, float halfHeight, float density)
    {
        return World()->BindFixture(BoxFixture(halfWidth, halfHeight, density), instance, 0, 0);
    }

    static void Steps(int n)
    {
        for (int i = 0; i < n; ++i) Run_DoStep();
    }

    // The runner's log collected while the guard lives.
    struct LogCapture {
        CaptureConsole console;
        tagIConsole* previous = g_runnerConsole;
        LogCapture() { g_runnerConsole = &console; }
        ~LogCapture() { g_runnerConsole = previous; }
    };

    static constexpr float kScale = 0.1f;

    InstanceHooks m_instanceHooks{};
    RoomHooks m_roomHooks{};
    tagIConsole* m_runnerConsole = nullptr;
};
