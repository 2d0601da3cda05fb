// The shader, vertex-format and vertex-buffer built-ins end to end: a game
// with shaders in its data file and bytecode room creation code, run by
// loomwright-runner, prints what they answer; a broken shader is named with
// its stage when it is set, and a refused submit is reported as fatal.
#include "Runner/BytecodeGame.h"

namespace {

using BytecodeGame::CallWithInts;
using BytecodeGame::Dropped;
using BytecodeGame::Game;
using BytecodeGame::Printed;

const char* kVertex = R"(
struct VSOut { float4 pos : POSITION; float4 col : COLOR0; };
uniform float4x4 lw_Matrices[5];
VSOut main(float4 pos : POSITION, float4 col : COLOR0)
{
    VSOut o;
    o.pos = mul(pos, lw_Matrices[4]);
    o.col = col;
    return o;
}
)";
const char* kTint = "uniform float tint;\nfloat4 main(float4 col : COLOR0) : COLOR0 { return col * tint; }";

// A call with a shader index and a text.
std::string CallWithText(const std::string& routine, int index, const std::string& text)
{
    return " push.s \"" + text + "\"\n conv.s.v\n push.i " + std::to_string(index) + "\n conv.i.v\n call.i " + routine +
           " 2\n";
}

TEST(ShaderRun, ShaderAndVertexBuiltinsAnswerInAGameRunByTheRunner)
{
    ScratchFolder folder;
    Game game;
    game.shaders = {DataFile::HlslShader("sh_tint", kVertex, kTint),
                    DataFile::HlslShader("sh_broken", kVertex, "float4 main() : COLOR0 { return missing; }")};
    const std::string steps[] = {
        Printed(CallWithInts("shader_is_compiled", {0})),
        Printed(CallWithInts("shader_is_compiled", {1})),
        Printed(CallWithText("shader_get_uniform", 0, "tint")),
        Printed(CallWithText("shader_get_uniform", 0, "shade")),
        Printed(CallWithInts("shaders_are_supported", {})),
        Dropped(CallWithInts("shader_set", {0})),
        Dropped(CallWithInts("shader_set_uniform_f", {0, 1})),
        Dropped(CallWithInts("shader_reset", {})),
        Dropped(CallWithInts("vertex_format_begin", {})),
        Dropped(CallWithInts("vertex_format_add_position", {})),
        Dropped(CallWithInts("vertex_format_add_colour", {})),
        Printed(CallWithInts("vertex_format_end", {})),
        Printed(CallWithInts("vertex_create_buffer", {})),
        Dropped(CallWithInts("vertex_begin", {0, 16777216})),
        Dropped(CallWithInts("vertex_position", {0, 10, 20})),
        Dropped(CallWithInts("vertex_argb", {0, -1})),
        Dropped(CallWithInts("vertex_end", {0})),
        Printed(CallWithInts("vertex_get_number", {0})),
        Printed(CallWithInts("vertex_get_buffer_size", {0})),
        Dropped(CallWithInts("vertex_freeze", {0})),
        Dropped(CallWithInts("vertex_submit", {0, 4, -1})),
        Dropped(CallWithInts("shader_set", {1})),
        Dropped(CallWithInts("vertex_submit", {0, 6, -1})),
    };
    game.code = ".code room_create\n";
    for (const std::string& step : steps) game.code += step;
    game.code += " exit.i\n";
    game.roomCreation = "room_create";
    const auto run = BytecodeGame::Play(folder, game);
    // Compiled and not, the uniform found (after the vertex stage's
    // lw_Matrices) and missing, support, the format id, the buffer, its one
    // vertex and its block size.
    const std::string printed = run.Printed();
    const size_t first = printed.find("1\n0\n1\n");
    ASSERT_NE(first, std::string::npos) << printed;
    EXPECT_EQ(printed.substr(first, printed.find("ERROR!!!") - first), "1\n0\n1\n-1\n1\n16777216\n0\n1\n32768\n");
    EXPECT_NE(run.output.find("Error in fragment shader \"sh_broken\""), std::string::npos) << run.output;
    const std::string all = run.output + run.log + run.err;
    EXPECT_NE(all.find("ERROR in Fragment Shader compilation"), std::string::npos) << all;
    EXPECT_NE(all.find("vertex_submit: Primitive type error."), std::string::npos) << all;
    EXPECT_EQ(run.exitCode, 0) << run.err;
}

} // namespace
