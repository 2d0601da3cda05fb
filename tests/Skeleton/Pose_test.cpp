// Posing the rig by engine frames (30 a second without a room): bone world
// transforms against values worked out by hand, the frame wrapping of a loop,
// posing only on a change, mixing between animations, events, skins and
// attachments, and copies.
#include "Skeleton/SkeletonFixture.h"

#include <cmath>

namespace PoseTests {

using SkeletonRig::ReadAssets;

// In pixels for positions and in degrees for angles; it absorbs the rounding of the float
// trigonometry.
constexpr float kTolerance = 0.01f;
const float kCos45 = std::cos(3.14159265f / 4);

// A bone's place in the room, where y grows downwards, and its angle in degrees, counter-clockwise
// on the screen.
struct Expected {
    float x, y, angle;
};

void ExpectBone(SkeletonAnimation& s, const char* name, Expected e)
{
    SCOPED_TRACE(name);
    const SkeletonBone* bone = s.GetSkeleton().FindBone(name);
    // Leaves only this helper when the bone is missing; the calling test goes on.
    ASSERT_NE(bone, nullptr);
    EXPECT_NEAR(bone->worldX, e.x, kTolerance);
    EXPECT_NEAR(bone->worldY, e.y, kTolerance);
    EXPECT_NEAR(bone->WorldRotation(), e.angle, kTolerance);
}

// The arm's own rotation relative to its parent, without the root's angle that WorldRotation
// includes. The bone must exist, as the pointer is not checked.
float ArmRotation(SkeletonAnimation& s)
{
    return s.GetSkeleton().FindBone("arm")->rotation;
}

TEST(SkeletonPose, BoneWorldTransformsAtKnownFramesScalesAndAngles)
{
    struct Case {
        const char* what;
        int32_t frame;
        float xscale, yscale, angle;
        float rootAngle;
        Expected arm;
        float tipX, tipY; // the arm's end, 40 pixels along it
    };
    // Swing turns the arm from 0 to 90 degrees in 30 frames, 3 degrees a frame, so frame 15 gives
    // 45. The joint lies 50 pixels from the root at (100, 100): at 150 when level, 200 when
    // doubled. Mirroring puts it at 50 and turns the angle to 180 - 45 = 135; turning by 90 puts
    // it at (100, 50) with 90 + 45 = 135.
    const Case cases[] = {
        {"setup angle at frame 0", 0, 1, 1, 0, 0, {150, 100, 0}, 190, 100},
        {"half way: 45 degrees", 15, 1, 1, 0, 0, {150, 100, 45}, 150 + 40 * kCos45, 100 - 40 * kCos45},
        {"frame 22: 66 degrees", 22, 1, 1, 0, 0, {150, 100, 66}, 150 + 40 * std::cos(66 * 3.14159265f / 180),
         100 - 40 * std::sin(66 * 3.14159265f / 180)},
        {"scaled twice", 15, 2, 2, 0, 0, {200, 100, 45}, 200 + 80 * kCos45, 100 - 80 * kCos45},
        {"mirrored", 15, -1, 1, 0, 180, {50, 100, 135}, 50 - 40 * kCos45, 100 - 40 * kCos45},
        {"turned 90 degrees", 15, 1, 1, 90, 90, {100, 50, 135}, 100 - 40 * kCos45, 50 - 40 * kCos45},
    };
    const auto assets = ReadAssets();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh animation for each case, because Pose advances from the previous frame and would
        // carry time over.
        SkeletonAnimation s(assets);
        s.Pose(c.frame, 100, 100, c.xscale, c.yscale, c.angle, nullptr);
        ExpectBone(s, "root", {100, 100, c.rootAngle});
        ExpectBone(s, "arm", c.arm);
        float tipX, tipY;
        s.GetSkeleton().FindBone("arm")->LocalToWorld(40, 0, tipX, tipY);
        EXPECT_NEAR(tipX, c.tipX, kTolerance);
        EXPECT_NEAR(tipY, c.tipY, kTolerance);
        // Mirroring shows up as a root angle of 180 and not as a negative x scale, so code that
        // reads the root bone must not expect the sign there.
        EXPECT_GT(s.GetSkeleton().bones[0].scaleX, 0) << "the root scale stays positive";
    }
}

TEST(SkeletonPose, FramesWrapForwardAndAZeroLengthAnimationNeverAdvances)
{
    SkeletonAnimation s(ReadAssets());
    // One second of swing at 30 frames a second.
    EXPECT_EQ(s.FramesPerLoop(), 30);
    s.Pose(27, 0, 0, 1, 1, 0, nullptr);
    // 27 frames at 3 degrees each.
    EXPECT_NEAR(ArmRotation(s), 81, kTolerance);
    // From frame 27 to frame 6 is 9 frames on: 1.2 seconds, 0.2 into the loop.
    s.Pose(6, 0, 0, 1, 1, 0, nullptr);
    EXPECT_NEAR(ArmRotation(s), 18, kTolerance);

    ASSERT_TRUE(s.SetAnimation("still", 0));
    EXPECT_EQ(s.FramesPerLoop(), 0);
    // The new x makes this a real change, so the pose is not skipped as a repeat. The arm still
    // keeps the 18 degrees swing left it with.
    s.Pose(12, 5, 0, 1, 1, 0, nullptr);
    EXPECT_NEAR(ArmRotation(s), 18, kTolerance) << "a zero-length animation is never applied";
}

TEST(SkeletonPose, TheSamePoseTwicePosesOnceAndAMoveReposesWithoutAdvancing)
{
    SkeletonAnimation s(ReadAssets());
    s.Pose(15, 100, 100, 1, 1, 0, nullptr);
    SkeletonBone* arm = s.GetSkeleton().FindBone("arm");
    // A planted value that posing would overwrite, so it shows whether the next call did any work.
    arm->rotation = 10;
    s.Pose(15, 100, 100, 1, 1, 0, nullptr);
    EXPECT_EQ(arm->rotation, 10) << "nothing changed, so nothing was applied";
    // Only x differs. The frame is the same, so no time passes: the arm returns to the 45 degrees
    // of frame 15 and its joint moves along to 101 + 50 = 151.
    s.Pose(15, 101, 100, 1, 1, 0, nullptr);
    EXPECT_NEAR(arm->rotation, 45, kTolerance) << "applied again at the same time";
    EXPECT_NEAR(arm->worldX, 151, kTolerance);
}

TEST(SkeletonPose, MixingFadesTheOldAnimationOutWhileTheNewOneFadesIn)
{
    SkeletonAnimation s(ReadAssets());
    // The mix is set before SetAnimation starts the change it applies to. A pair with an unknown
    // animation is refused.
    ASSERT_TRUE(s.SetMix("swing", "lift", 1.0f));
    EXPECT_FALSE(s.SetMix("swing", "nothing", 1.0f));
    s.Pose(6, 100, 100, 1, 1, 0, nullptr); // swing at 0.2 s: 18 degrees
    ASSERT_TRUE(s.SetAnimation("lift", 0));
    // Changing the animation puts the frame back to 0, so the next Pose counts from there.
    EXPECT_EQ(s.frame, 0);
    // 15 frames of the 60-frame lift: half a second, half of the mix. Swing
    // at 0.7 s (63 degrees) goes half way back to the setup angle; the root
    // goes half way to lift's 10 pixels; the body half way to 75% opaque.
    s.Pose(15, 100, 100, 1, 1, 0, nullptr);
    EXPECT_NEAR(ArmRotation(s), 31.5f, kTolerance);
    EXPECT_NEAR(s.GetSkeleton().bones[0].y, 5, kTolerance);
    // The bone's own y points up and the room's y down, so 5 pixels of lift turn 100 into 95.
    EXPECT_NEAR(s.GetSkeleton().FindBone("root")->worldY, 95, kTolerance);
    EXPECT_NEAR(s.GetSkeleton().FindSlot("body")->colour.a, 0.875f, kTolerance);
    // Past the mix only lift is left: the arm at its setup angle, the root 30
    // pixels up at 1.5 seconds.
    s.Pose(45, 100, 100, 1, 1, 0, nullptr);
    // Frames 15 to 45 add one second, which takes lift to 1.5 seconds. It rises 20 pixels a
    // second: 10 at half a second, 30 here.
    EXPECT_NEAR(ArmRotation(s), 0, kTolerance);
    EXPECT_NEAR(s.GetSkeleton().bones[0].y, 30, kTolerance);
    EXPECT_EQ(s.AnimationName(0), "lift");
}

TEST(SkeletonPose, EventKeysReachTheListenerOncePerPass)
{
    SkeletonAnimation s(ReadAssets());
    std::vector<std::string> heard;
    // Each event is recorded as track:name:int:string, so one comparison checks all four parts.
    s.State().listener = [&](int32_t track, const SkeletonEvent& e) {
        heard.push_back(std::to_string(track) + ":" + e.data->name + ":" + std::to_string(e.intValue) + ":" +
                        e.stringValue);
    };
    // Frame 10 is a third of a second in, short of the key at half a second.
    s.Pose(10, 0, 0, 1, 1, 0, nullptr);
    EXPECT_TRUE(heard.empty());
    s.Pose(15, 0, 0, 1, 1, 0, nullptr);
    ASSERT_EQ(heard, std::vector<std::string>{"0:step:7:left"}) << "the key's int, the event's string";
    s.Pose(20, 0, 0, 1, 1, 0, nullptr);
    EXPECT_EQ(heard.size(), 1u);
    // From frame 20 to 16 is 26 frames on: 46 in all, about 1.53 seconds, just past the key's
    // second pass.
    s.Pose(16, 0, 0, 1, 1, 0, nullptr); // on round the loop to 1.5 s
    EXPECT_EQ(heard.size(), 2u);
}

TEST(SkeletonPose, SkinsAndAttachments)
{
    SkeletonAnimation s(ReadAssets());
    Skeleton& k = s.GetSkeleton();
    EXPECT_EQ(s.SkinName(), "default");
    // Both skins call the attachment "bar", so the name cannot tell them apart; the checks on path
    // do.
    EXPECT_EQ(s.AttachmentName("arm"), "bar");
    EXPECT_EQ(k.FindSlot("arm")->attachment->path, "arm");
    EXPECT_EQ(s.AttachmentName("hat"), "");

    ASSERT_TRUE(s.SetSkin("blue"));
    EXPECT_EQ(s.SkinName(), "blue");
    EXPECT_EQ(k.FindSlot("arm")->attachment->path, "arm_blue");
    EXPECT_EQ(k.FindSlot("body")->attachment->path, "body") << "the default skin fills the rest";
    // A failed change leaves the current skin in place.
    EXPECT_FALSE(s.SetSkin("green"));
    EXPECT_EQ(s.SkinName(), "blue");

    EXPECT_FALSE(s.SetAttachment("hat", "body")) << "no skin has a \"body\" for the hat";
    EXPECT_EQ(s.AttachmentName("hat"), "");
    EXPECT_FALSE(s.SetAttachment("arm", "nothing"));
    EXPECT_EQ(s.AttachmentName("arm"), "bar") << "an unknown name leaves the slot as it was";
    EXPECT_TRUE(s.SetAttachment("arm", nullptr));
    EXPECT_EQ(s.AttachmentName("arm"), "");
    // Fails because the rig has no slot of that name, even though "bar" itself exists.
    EXPECT_FALSE(s.SetAttachment("tail", "bar"));

    // Null selects the default skin. The arm's slot was emptied above, so finding "bar" in it
    // again shows that the slots were reset too.
    ASSERT_TRUE(s.SetSkin(nullptr));
    EXPECT_EQ(s.SkinName(), "default");
    EXPECT_EQ(s.AttachmentName("arm"), "bar") << "the slots are back at the setup pose";
}

TEST(SkeletonPose, TracksDurationsAndCopies)
{
    SkeletonRig::CapturedRunnerConsole captured;
    SkeletonAnimation s(ReadAssets());
    EXPECT_EQ(s.AnimationName(0), "swing") << "the first animation is set at start";
    EXPECT_FLOAT_EQ(s.AnimationDuration("lift"), 2);
    // An unknown name gives 0 and a warning. A real zero-length animation also gives 0, so the
    // duration alone does not prove that a name is missing.
    EXPECT_EQ(s.AnimationDuration("fly"), 0);
    EXPECT_EQ(captured.console.text, "WARNING: Could not find animation \"fly\"\n");
    EXPECT_TRUE(s.SetAnimation("lift", 1));
    EXPECT_EQ(s.AnimationName(1), "lift");
    EXPECT_EQ(s.AnimationName(0), "swing");
    // Track 5 was never used; clearing it must leave the others alone.
    s.ClearTrack(5);
    s.ClearTrack(1);
    EXPECT_EQ(s.AnimationName(1), "");
    EXPECT_FALSE(s.SetAnimation("fly", 0));
    EXPECT_EQ(s.AnimationName(0), "swing");

    ASSERT_TRUE(s.SetSkin("blue"));
    // Removed after the skin is chosen, since setting a skin can put slots back to their setup
    // attachments.
    ASSERT_TRUE(s.SetAttachment("body", nullptr));
    s.drawCollision = true;
    s.Pose(15, 40, 60, 1, 1, 0, nullptr);
    // The copy is not posed itself: its frame and world positions must come across with the skin,
    // the emptied slot and the drawing flag.
    const std::unique_ptr<SkeletonAnimation> copy = SkeletonAnimation::CopyFrom(s);
    EXPECT_EQ(copy->AnimationName(0), "swing");
    EXPECT_EQ(copy->SkinName(), "blue");
    EXPECT_EQ(copy->AttachmentName("body"), "");
    EXPECT_EQ(copy->AttachmentName("arm"), "bar");
    EXPECT_TRUE(copy->drawCollision);
    EXPECT_EQ(copy->frame, 15);
    EXPECT_NEAR(copy->GetSkeleton().FindBone("root")->worldX, 40, kTolerance);
}

} // namespace PoseTests
