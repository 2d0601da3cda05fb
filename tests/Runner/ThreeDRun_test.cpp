// The 3-D and matrix built-ins end to end: games whose room creation code is
// bytecode, run by loomwright-runner, switch 3-D mode on, transform a point,
// build and save a model in the save folder and load it back (a missing file
// and a file that is no model are named on the runner's log), and, in the layer runtime, set GPU states
// and read them back; what they answer is printed.
#include "Runner/BytecodeGame.h"

#include <filesystem>

namespace ThreeDRunTests {

using BytecodeGame::Arg;
using BytecodeGame::CallWith;
using BytecodeGame::Dropped;
using BytecodeGame::Game;
using BytecodeGame::Printed;
using BytecodeGame::SaveHome;
using BytecodeGame::SetRoomCreation;

// matrix_transform_vertex of the point through matrix_build (x, y, z, no
// rotation, unit scales): the point is pushed first, the built matrix last,
// so that it is the first argument.
std::string TransformThroughBuild(double x, double y, double z)
{
    std::string text;
    for (double d : {z, y, x})
        text += Arg(d).push;
    text += CallWith("matrix_build", {10.0, 20.0, 30.0, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0});
    return text + " call.i matrix_transform_vertex 4\n";
}

TEST(ThreeDRun, D3DAndMatrixBuiltinsAnswerInAGameRunByTheRunner)
{
    ScratchFolder folder;
    SaveHome home(folder.Path());
    Game game;
    SetRoomCreation(game, {
        Printed(CallWith("d3d_start", {})),
        Dropped(CallWith("d3d_set_lighting", {1})),
        Dropped(CallWith("d3d_light_define_direction", {0, 0.0, 0.0, -1.0, 16777215})),
        Dropped(CallWith("d3d_transform_set_translation", {1.0, 2.0, 3.0})),
        Printed(CallWith("d3d_transform_stack_push", {})),
        Printed(CallWith("d3d_transform_stack_empty", {})),
        Printed(CallWith("d3d_transform_vertex", {1.0, 1.0, 1.0})),
        Printed(TransformThroughBuild(1, 2, 3)),
        Printed(CallWith("d3d_model_create", {})),
        Dropped(CallWith("d3d_model_cylinder", {0, 0.0, 0.0, 0.0, 10.0, 10.0, 20.0, 1.0, 1.0, 1, 12})),
        Dropped(CallWith("d3d_model_save", {0, "models/tube.txt"})),
        Printed(CallWith("d3d_model_create", {})),
        Printed(CallWith("d3d_model_load", {1, "models/tube.txt"})),
        Dropped(CallWith("d3d_model_draw", {1, 0.0, 0.0, 0.0, -1})),
        Printed(CallWith("d3d_model_load", {1, "nothere.txt"})),
        // A file that is no model: found, but not loaded.
        Printed(CallWith("file_text_open_write", {"broken.txt"})),
        Dropped(CallWith("file_text_write_string", {1, "101"})),
        Dropped(CallWith("file_text_close", {1})),
        Printed(CallWith("d3d_model_load", {1, "broken.txt"})),
        Printed(CallWith("d3d_light_enable", {9, 1})),
        Printed(CallWith("d3d_end", {})),
    });
    const auto run = BytecodeGame::Play(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    const std::string printed = run.Printed();
    EXPECT_EQ(printed.substr(0, printed.find("ERROR")),
              "1\n1\n0\n{ { 2,3,4 },  }\n{ { 11,22,33 },  }\n0\n1\n1\n0\n1\n0\n")
        << run.output << run.log;
    EXPECT_NE(run.output.find("Light index out of range - must be between 0 and 7 (inclusive)"), std::string::npos)
        << run.output;
    EXPECT_NE(run.log.find("d3d_model_load - unable to find file nothere.txt"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("d3d_model_load - not a model file broken.txt"), std::string::npos) << run.log;
    EXPECT_TRUE(std::filesystem::exists(folder.File("bytecode/models/tube.txt")));
}

TEST(ThreeDRun, GpuStateBuiltinsAnswerInTheLayerRuntime)
{
    ScratchFolder folder;
    Game game;
    game.major = 2;
    SetRoomCreation(game, {
        Printed(CallWith("gpu_set_blendmode", {1})),
        Printed(CallWith("gpu_get_blendmode", {})),
        Dropped(CallWith("gpu_set_fog", {1, 255, 10.0, 100.0})),
        Printed(CallWith("gpu_get_fog", {})),
        Dropped(CallWith("gpu_push_state", {})),
        Dropped(CallWith("gpu_set_zfunc", {8})),
        Printed(CallWith("gpu_get_zfunc", {})),
        Dropped(CallWith("gpu_pop_state", {})),
        Printed(CallWith("gpu_get_zfunc", {})),
        Dropped(CallWith("matrix_stack_push", {})),
        Printed(CallWith("matrix_stack_is_empty", {})),
        Dropped(CallWith("matrix_stack_pop", {})),
        Printed(CallWith("matrix_stack_is_empty", {})),
        Printed(CallWith("draw_light_get_ambient", {})),
    });
    const auto run = BytecodeGame::Play(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    // The setter's -1 and the mode read back, the fog, the depth function
    // inside and after the pushed state, the stack's "not empty" (which
    // writes no value) and empty, then the start-up ambient colour.
    EXPECT_EQ(run.Printed(), "-1\n1\n{ { 1,4294901760,10,100 },  }\n8\n4\nundefined\n1\n4294967295\n") << run.output << run.log;
}

} // namespace ThreeDRunTests
