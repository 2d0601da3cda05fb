// The shader, vertex-format and vertex-buffer built-ins end to end: a game
// with shaders in its data file and bytecode room creation code, run by
// loomwright-runner, prints what they answer; a broken shader is named with
// its stage when it is set, and a refused submit is reported as fatal; a
// layer's shader tints what the layer draws, in the room and in the GUI, with
// the uniform its begin script sets, and the layers after it draw without.
#include "Runner/BytecodeGame.h"

#include <sstream>
#include <string>
#include <vector>

namespace ShaderRunTests {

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

// Three layers of one white box each (back to front: plain, shaded, plain)
// and a probe on top that prints the room's and the GUI's pixels and ends the
// game. Each box draws a 40 × 40 square at its position in the room and 100
// pixels lower in the GUI.
TEST(ShaderRun, ALayerDrawsThroughItsShaderWithTheUniformsOfItsBeginScript)
{
    using DataFile::RoomLayerSpec;
    ScratchFolder folder;
    Game game;
    game.major = 2;
    const char* kShade = "uniform float tint;\n"
                         "float4 main(float4 col : COLOR0) : COLOR0 { return float4(col.rgb * tint, col.a); }";
    game.shaders = {DataFile::HlslShader("sh_shade", kVertex, kShade)};
    const std::string square = R"(
    push.i 0
    conv.i.v
    push.v self.y
    push.i OFFSET40
    conv.i.v
    add.v.v
    push.v self.x
    push.i 40
    conv.i.v
    add.v.v
    push.v self.y
    push.i OFFSET
    conv.i.v
    add.v.v
    push.v self.x
    call.i draw_rectangle 5
    popz.v
)";
    auto squareAt = [&](int offset) {
        std::string text = square;
        text.replace(text.find("OFFSET40"), 8, std::to_string(offset + 40));
        text.replace(text.find("OFFSET"), 6, std::to_string(offset));
        return text;
    };
    std::string probe = ".code probe_gui\n";
    for (int y : {40, 140})
        for (int x : {40, 140, 240}) probe += Printed(CallWithInts("draw_getpixel", {x, y}));
    probe += Dropped(" push.s \"layer_shader.png\"\n conv.s.v\n call.i screen_save 1\n") +
             Dropped(CallWithInts("game_end", {})) + " exit.i\n";
    game.code = ".builtin x y\n"
                ".code room_create\n" +
                Dropped(CallWithInts("draw_set_colour", {0xFFFFFF})) +
                Dropped(" push.i 0\n conv.i.v\n push.s \"Shaded\"\n conv.s.v\n call.i layer_shader 2\n") +
                Dropped(" push.i 0\n conv.i.v\n push.s \"Shaded\"\n conv.s.v\n call.i layer_script_begin 2\n") +
                " exit.i\n"
                ".code scr_tint\n" +
                Dropped(" push.d 0.5\n conv.d.v\n" + CallWithText("shader_get_uniform", 0, "tint") +
                        " call.i shader_set_uniform_f 2\n") +
                " exit.i\n"
                ".code box_draw\n" + squareAt(0) + " exit.i\n"
                ".code box_gui\n" + squareAt(100) + " exit.i\n" + probe;
    game.roomCreation = "room_create";
    game.scripts = {"scr_tint"};
    DataFile::ObjectSpec box, prober;
    box.name = "obj_box";
    box.events = {{8, 0, 2}, {8, 64, 3}};
    prober.name = "obj_probe";
    prober.events = {{8, 64, 4}};
    game.objects = {box, prober};
    game.instances = {{20, 20, 0, 100001}, {120, 20, 0, 100002}, {220, 20, 0, 100003}, {0, 0, 1, 100004}};
    const char* names[] = {"Back", "Shaded", "Front", "Probe"};
    for (int i = 0; i < 4; ++i) {
        RoomLayerSpec layer;
        layer.name = names[i];
        layer.id = i + 1;
        layer.type = RoomLayerSpec::INSTANCES;
        layer.depth = 100 - 50 * i;
        layer.instances = {100001 + i};
        game.layers.push_back(layer);
    }
    BytecodeGame::SaveHome home(folder.Path());
    const auto run = BytecodeGame::PlayFrames(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    EXPECT_TRUE(BytecodeGame::KeepSavedPicture(folder, "layer_shader.png"));
    // White, half-grey under the shader, white again; the same in the GUI.
    std::stringstream printed(run.Printed());
    std::vector<int> colours;
    for (std::string line; std::getline(printed, line);) colours.push_back(std::stoi(line));
    ASSERT_EQ(colours.size(), 6u) << run.Printed() << run.log;
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(colours[size_t(row * 3)], 0xFFFFFF) << "row " << row;
        EXPECT_NEAR(colours[size_t(row * 3 + 1)] & 0xFF, 0x80, 1) << "row " << row;
        EXPECT_EQ(colours[size_t(row * 3 + 1)], (colours[size_t(row * 3 + 1)] & 0xFF) * 0x010101) << "row " << row;
        EXPECT_EQ(colours[size_t(row * 3 + 2)], 0xFFFFFF) << "row " << row;
    }
}

// A background layer without a sprite fills the room with its colour, also
// through a shader that samples its base texture: the fill then carries
// texture coordinates on the white texture. A probe prints the pixel.
TEST(ShaderRun, ABackgroundWithoutASpriteFillsThroughATexturedShader)
{
    using DataFile::RoomLayerSpec;
    ScratchFolder folder;
    Game game;
    game.major = 2;
    const char* kTexturedVertex = R"(
struct VSIn { float4 pos : POSITION; float4 col : COLOR0; float2 uv : TEXCOORD0; };
struct VSOut { float4 pos : POSITION; float4 col : COLOR0; float2 uv : TEXCOORD0; };
uniform float4x4 lw_Matrices[5];
VSOut main(VSIn i)
{
    VSOut o;
    o.pos = mul(i.pos, lw_Matrices[4]);
    o.col = i.col;
    o.uv = i.uv;
    return o;
}
)";
    const char* kSampled = "sampler2D lw_BaseTexture : register(s0);\n"
                           "float4 main(float4 col : COLOR0, float2 uv : TEXCOORD0) : COLOR0 { return tex2D(lw_BaseTexture, uv) * col; }";
    game.shaders = {DataFile::HlslShader("sh_sampled", kTexturedVertex, kSampled)};
    game.code = ".code room_create\n" +
                Dropped(" push.i 0\n conv.i.v\n push.s \"Sky\"\n conv.s.v\n call.i layer_shader 2\n") + " exit.i\n"
                ".code probe_gui\n" +
                Printed(CallWithInts("draw_getpixel", {100, 100})) +
                Dropped(" push.s \"background_shader.png\"\n conv.s.v\n call.i screen_save 1\n") +
                Dropped(CallWithInts("game_end", {})) + " exit.i\n";
    game.roomCreation = "room_create";
    DataFile::ObjectSpec prober;
    prober.name = "obj_probe";
    prober.events = {{8, 64, 1}};
    game.objects = {prober};
    game.instances = {{0, 0, 0, 100001}};
    RoomLayerSpec sky;
    sky.name = "Sky";
    sky.id = 1;
    sky.depth = 100;
    sky.colour = 0xFF40C020; // opaque, red 0x20, green 0xC0, blue 0x40
    RoomLayerSpec probe;
    probe.name = "Probe";
    probe.id = 2;
    probe.type = RoomLayerSpec::INSTANCES;
    probe.instances = {100001};
    game.layers = {sky, probe};
    BytecodeGame::SaveHome home(folder.Path());
    const auto run = BytecodeGame::PlayFrames(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    EXPECT_TRUE(BytecodeGame::KeepSavedPicture(folder, "background_shader.png"));
    EXPECT_EQ(run.Printed(), std::to_string(0x40C020) + "\n") << run.log;
}

} // namespace ShaderRunTests
