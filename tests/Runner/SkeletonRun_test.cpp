// The skeleton built-ins end to end: a game whose data file holds the test
// rig as a skeleton sprite, run by loomwright-runner. An instance of an
// object drawn with the rig calls every skeleton built-in from its create
// event and prints what they answer; draw_self runs its animation-update
// event; the room's creation code, whose self has no skeleton, gets the
// defaults, and finds the instance by the box of its rig's bounding polygon
// (16 pixels round its root) where the sprite's own box would not.
#include "Runner/BytecodeGame.h"
#include "Skeleton/SkeletonFixture.h"

#include <sstream>

namespace SkeletonRunTests {

using BytecodeGame::Arg;
using BytecodeGame::CallWith;
using BytecodeGame::Dropped;
using BytecodeGame::Game;
using BytecodeGame::Printed;

// The printed lines without the runtime errors' reports (from "ERROR!!!" to
// the blank line after their call chain).
std::string WithoutErrorReports(const std::string& printed)
{
    std::stringstream in(printed);
    std::string kept;
    bool inReport = false, chainSeen = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("ERROR!!!", 0) == 0) inReport = true, chainSeen = false;
        if (!inReport) kept += line + "\n";
        chainSeen |= inReport && line.rfind("called from", 0) == 0;
        if (inReport && chainSeen && line.empty()) inReport = false;
    }
    return kept;
}

std::string Print(const std::string& routine, const std::vector<Arg>& args)
{
    return Printed(CallWith(routine, args));
}

std::string Do(const std::string& routine, const std::vector<Arg>& args)
{
    return Dropped(CallWith(routine, args));
}

// The rig as sprite 0 and a 16 × 16 bitmap sprite as sprite 1.
Game RigGame()
{
    Game game;
    DataFile::SpriteSpec rig;
    rig.name = "spr_rig";
    rig.versioned = true;
    rig.type = 2;
    rig.skeletonJson = SkeletonRig::kJson;
    rig.skeletonAtlas = SkeletonRig::kAtlas;
    rig.skeletonPage = SkeletonRig::PagePng();
    rig.skeletonPageWidth = 64;
    rig.skeletonPageHeight = 32;
    rig.precise = true;
    DataFile::SpriteSpec patch;
    patch.name = "spr_patch";
    patch.frames = {0};
    game.sprites = {rig, patch};
    game.entries = {DataFile::UntrimmedEntry(0, 0, 0, 16, 16)};
    const std::vector<uint32_t> yellow(16 * 16, 0xFFFFFF00u);
    game.pages = {DataFile::TexturePageSpec{0, DataFile::EncodePNG(yellow.data(), 16, 16)}};

    // The room's creation code runs with a temporary instance of object 0,
    // which has no sprite.
    DataFile::ObjectSpec plain, actor;
    plain.name = "obj_plain";
    actor.name = "obj_rig";
    actor.sprite = 0;
    actor.events = {{0, 0, 0}, {7, 58, 1}}; // create: rig_create; animation update: rig_update
    game.objects = {plain, actor};
    game.instances = {{320, 240, 1, 100001}};
    game.roomCreation = "room_create";
    return game;
}

TEST(SkeletonRun, SkeletonBuiltinsAnswerInAGameRunByTheRunner)
{
    ScratchFolder folder;
    Game game = RigGame();
    const std::string listed = Arg("attachment").push + CallWith("ds_list_find_value", {0, 8}) +
                               " call.i ds_map_find_value 2\n";
    game.code = ".code rig_create\n" +
                Print("skeleton_animation_get", {}) +
                Print("skeleton_animation_set", {"lift"}) +
                Print("skeleton_animation_get", {}) +
                Print("skeleton_animation_set_ext", {"swing", 1}) +
                Print("skeleton_animation_get_ext", {1}) +
                Print("skeleton_animation_get_duration", {"lift"}) +
                Print("skeleton_animation_get_duration", {"fly"}) +
                Print("skeleton_animation_clear", {1}) +
                Print("skeleton_animation_get_ext", {1}) +
                Print("skeleton_animation_mix", {"swing", "lift", 0.5}) +
                Print("skeleton_skin_get", {0, 0}) +
                Print("skeleton_skin_set", {"blue", 0}) +
                Print("skeleton_skin_get", {0, 0}) +
                Print("skeleton_attachment_get", {"arm", 0}) +
                Print("skeleton_attachment_set", {"arm", -1.0}) +
                Print("skeleton_attachment_get", {"arm", 0}) +
                Print("skeleton_attachment_create", {"patch", 1, 0, 0, 0, 1, 1, 0}) +
                Print("skeleton_attachment_create", {"ghost", 5, 0, 0, 0, 1, 1, 0}) +
                Print("skeleton_attachment_set", {"hat", "patch"}) +
                Print("skeleton_attachment_get", {"hat", 0}) +
                Print("skeleton_collision_draw_set", {1}) +
                Do("ds_map_create", {}) +
                Print("skeleton_bone_data_get", {"arm", 0}) +
                Print("ds_map_find_value", {0, "x"}) +
                Print("ds_map_find_value", {0, "parent"}) +
                Print("skeleton_bone_data_get", {"leg", 0}) +
                Print("skeleton_bone_state_get", {"arm", 99}) +
                Do("ds_map_replace", {0, "angle", 30}) +
                Print("skeleton_bone_state_set", {"arm", 0}) +
                Print("skeleton_bone_data_set", {"arm", 0}) +
                Print("skeleton_bone_state_get", {"arm", 0}) +
                Print("ds_map_find_value", {0, "angle"}) +
                Do("draw_self", {}) +
                Print("draw_skeleton", {0, "swing", "", 3, 100, 100, 1, 1, 0, 16777215, 1}) +
                Print("draw_skeleton_time", {0, "lift", "blue", 0.5, 100, 100, 1, 1, 0, 16777215, 1}) +
                Print("draw_skeleton_collision", {0, "swing", 3, 100, 100, 1, 1, 0, 255}) +
                Print("draw_skeleton", {1, "swing", "", 3, 100, 100, 1, 1, 0, 16777215, 1}) +
                Do("ds_list_create", {}) +
                Print("skeleton_animation_list", {0, 0}) +
                Print("ds_list_find_value", {0, 1}) +
                Print("skeleton_skin_list", {0, 0}) +
                Print("ds_list_size", {0}) +
                Print("skeleton_slot_data", {0, 0}) +
                Print("ds_list_size", {0}) +
                Printed(listed) +
                Print("skeleton_animation_list", {1, 0}) +
                Print("skeleton_skin_list", {0, 7}) +
                " exit.i\n"
                ".code rig_update\n" +
                Do("show_debug_message", {"update"}) + " exit.i\n"
                ".code room_create\n" +
                Print("skeleton_animation_get", {}) +
                Print("skeleton_animation_set", {"lift"}) +
                Print("skeleton_bone_data_get", {"arm", 0}) +
                Print("collision_point", {313, 240, 1, 1, 0}) +
                Print("collision_point", {330, 240, 1, 1, 0}) + " exit.i\n";
    const auto run = BytecodeGame::Play(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    // Lines in call order, "update" where draw_self poses the instance's rig.
    const char* expected = "swing\n1\nlift\n1\nswing\n2\n0\n0\n\n1\n"
                           "default\n1\nblue\nbar\n1\n\n1\n-1\n1\npatch\n1\n"
                           "1\n50\nroot\n0\n0\n1\n1\n1\n30\n"
                           "update\n-1\n-1\n-1\n-1\n"
                           "-1\nlift\n-1\n5\n-1\n9\n(none)\n-1\n-1\n"
                           "\n0\n-1\n100001\n-4\n";
    EXPECT_EQ(WithoutErrorReports(run.Printed()), std::string(expected)) << run.log;
    const std::string all = run.output + run.log + run.err;
    for (const char* message : {"WARNING: Could not find animation \"fly\"",
                                "skeleton_animation_list: Sprite is not a Skeleton",
                                "Data structure with index does not exist."})
        EXPECT_NE(all.find(message), std::string::npos) << message << "\n" << all;
}

} // namespace SkeletonRunTests
