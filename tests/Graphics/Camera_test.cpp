/*
 * Tests how cameras publish their view area to the global transform state, how the camera table
 * hands out ids, and how a camera follows an instance. CameraTest resets the transform state
 * around each test and builds orthographic cameras. CameraFollowTest adds a current room of 800 ×
 * 600 with a target at (1000, 300), then reads the view position after each Update.
 */
#include "FollowedRoom.h"

#include "Graphics/Graphics_Camera.h"
#include "Graphics_API/Graphics_Transform.h"
#include "Object/Object_Instance.h"

#include <gtest/gtest.h>

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override { Transform_Init(); }
    void TearDown() override
    {
        CameraManager::FreeAll();
        // Apply writes to the global g_transformState, so it is reset here too, or the last view
        // area would outlive the test.
        Transform_Init();
    }

    static Camera* Ortho(float x, float y, float w, float h, float angle)
    {
        Camera* c = CameraManager::Create();
        c->m_viewX = x, c->m_viewY = y, c->m_viewWidth = w, c->m_viewHeight = h, c->m_angle = angle;
        // The matrices are built around the view's centre, not its corner: (100, 50) with 320 ×
        // 240 gives (260, 170).
        c->BuildOrtho(x + w / 2, y + h / 2);
        return c;
    }
};

// Applying a camera publishes the view area derived back from its matrices.
TEST_F(CameraTest, ApplyPublishesTheAreaOfTheMatrices)
{
    struct Case {
        float angle;
        float x, y, angle_published;
    };
    // Turned cameras publish x and y from the view's translation as if unturned.
    for (Case c : {Case{0, 100, 50, 0}, Case{90, 10, -380, 270}, Case{-90, -330, 140, 90}}) {
        // At 90 degrees the centre (260, 170) turns to (170, -260); taking off half the size, 160
        // and 120, gives the published (10, -380). The angle comes back negated within 0 to 360,
        // so 90 reads 270.
        Camera* camera = Ortho(100, 50, 320, 240, c.angle);
        camera->Apply();
        const TransformState& t = g_transformState;
        EXPECT_NEAR(t.viewX, c.x, 0.01f) << c.angle;
        EXPECT_NEAR(t.viewY, c.y, 0.01f) << c.angle;
        EXPECT_NEAR(t.viewWidth, 320, 0.01f);
        EXPECT_NEAR(t.viewHeight, 240, 0.01f);
        EXPECT_NEAR(t.viewAngle, c.angle_published, 0.01f);
        // Turning about the z axis keeps the view two-dimensional.
        EXPECT_TRUE(camera->Is2D());
    }
}

TEST_F(CameraTest, PerspectiveCameraPublishesNothing)
{
    Camera* camera = CameraManager::Create();
    camera->m_viewWidth = 320, camera->m_viewHeight = 240;
    camera->BuildPerspective(160, 120);
    ASSERT_FALSE(Camera_IsOrthographic(camera));
    // A marker value: it still reads 7 after Apply only if the perspective camera wrote nothing
    // there.
    g_transformState.viewX = 7;
    camera->Apply();
    EXPECT_EQ(g_transformState.viewX, 7);
    EXPECT_FALSE(camera->Is2D());
}

TEST_F(CameraTest, TableIdsCapacityFindAndDestroy)
{
    EXPECT_EQ(CameraManager::Capacity(), 1);
    Camera* a = CameraManager::Create();
    Camera* b = CameraManager::Create();
    EXPECT_EQ(CameraManager::Capacity(), 2);
    Camera* c = CameraManager::Create();
    // A full table doubles: two cameras fill 2, so the third makes it 4.
    EXPECT_EQ(CameraManager::Capacity(), 4);
    EXPECT_EQ(a->GetID(), 0);
    EXPECT_EQ(c->GetID(), 2);
    EXPECT_EQ(CameraManager::Destroy(1), 1);
    // Ids ascend: the search for 1 stops at 2.
    EXPECT_EQ(CameraManager::Find(1), -1);
    EXPECT_EQ(CameraManager::GetCamera(2), c);
    CameraManager::SetActive(2);
    EXPECT_EQ(CameraManager::GetActive(), c);
    CameraManager::SetActive(55); // unknown: unchanged
    EXPECT_EQ(CameraManager::GetActive(), c);
    CameraManager::Destroy(2);
    // Destroying the active camera also clears the active one.
    EXPECT_EQ(CameraManager::GetActive(), nullptr);
    EXPECT_EQ(CameraManager::Destroy(2), -1);
    (void)b;
    Camera* clone = CameraManager::Clone(0);
    ASSERT_NE(clone, nullptr);
    // Ids of destroyed cameras are not reused: 1 and 2 are gone, yet the clone gets 3.
    EXPECT_EQ(clone->GetID(), 3);
    EXPECT_EQ(CameraManager::Clone(9), nullptr);
}

class CameraFollowTest : public CameraTest, protected FollowedRoom {
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        OpenRoom();
    }
    void TearDown() override
    {
        CloseRoom();
        CameraTest::TearDown();
    }

    // Needs OpenRoom to have set m_target. A speed of -1 sets no limit, so one Update moves the
    // view the whole way.
    Camera* Following(float speed, float border)
    {
        Camera* camera = Ortho(0, 0, 320, 240, 0);
        camera->m_target = m_target->id;
        camera->m_speedX = camera->m_speedY = speed;
        camera->m_borderX = camera->m_borderY = border;
        return camera;
    }
};

TEST_F(CameraFollowTest, FollowingKeepsTheTargetInsideTheRoom)
{
    Camera* camera = Following(-1, 32);
    camera->Update();
    EXPECT_EQ(camera->m_viewX, 480); // 1000 + 32 - 320, clamped to 800 - 320
    // Gives 92, inside the allowed 0 to 360 (600 - 240), so no clamping here.
    EXPECT_EQ(camera->m_viewY, 300 + 32 - 240);
}

TEST_F(CameraFollowTest, SpeedLimitsTheMovePerUpdate)
{
    Camera* camera = Following(4, 32);
    camera->Update();
    EXPECT_EQ(camera->m_viewX, 4);
    camera->Update();
    EXPECT_EQ(camera->m_viewX, 8);
}

TEST_F(CameraFollowTest, BordersThatMeetKeepTheTargetCentred)
{
    // At x 1000 the clamp to 480 would hide the centring; at 400 the centred view starts at 240,
    // within range.
    m_target->x = 400;
    // Two borders of 200 need 400, more than the view's 320 or 240, so no free zone is left
    // between them.
    Camera* camera = Following(-1, 200);
    camera->Update();
    EXPECT_EQ(camera->m_viewX, 400 - 160);
    EXPECT_EQ(camera->m_viewY, 300 - 120);
}

TEST_F(CameraFollowTest, MarkedTargetIsNotFollowed)
{
    m_target->m_markedForDeletion = 1;
    Camera* camera = Following(-1, 32);
    camera->Update();
    // With these settings an unmarked target would have pulled the view to 480.
    EXPECT_EQ(camera->m_viewX, 0);
}
