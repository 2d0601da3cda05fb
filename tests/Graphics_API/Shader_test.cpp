/*
 * Loads HLSL shader pairs, drives them mostly through script routines called by name, and checks
 * drawn pixels, constants and lights read back from the device, and error texts. The drawing tests
 * keep one order: load the shaders, start a cleared frame, set a shader, then draw, because a
 * square takes the shader that is set when it is drawn. A shader's handle is its index in the
 * loaded list, so the order of that list decides the numbers the tests pass. Where an older
 * message could be mistaken for the expected one, TakeError is called once beforehand and its
 * result dropped. The two compiler tests at the end go without the fixture and call the host
 * compiler directly.
 */
#include "Graphics_API/ShaderFixture.h"

#include "Base/Error_Context.h"
#include "Fixtures/ChildSanitizerReports.h"
#include "Function/Function_Graphics.h"
#include "Graphics_API/Graphics_GPUState.h"
#include "Graphics_API/Graphics_Light.h"
#include "Graphics_API/Graphics_RenderTarget.h"
#include "Host_ShaderCompiler.h"

#include <gmock/gmock.h>

#include <cmath>

namespace ShaderTests {

using DataFile::HlslShader;
using namespace ShaderTexts;

// The tests search the error text for undefined_name, so renaming it here means renaming it there
// too.
const char* kBrokenVertex = "float4 main(float4 p : POSITION) : POSITION { return undefined_name * p; }";

// The order gives the handles: 0 pass-through, 1 tint, 2 overlay, 3 broken. The broken one stands
// last so that loops over the first three meet working shaders, and it borrows the pass-through
// fragment text of handle 0, so its failure can come from the vertex stage alone.
std::vector<DataFile::ShaderSpec> ThreeShadersAndABrokenOne()
{
    return {HlslShader("sh_pass", kVertex, kPassThrough), HlslShader("sh_tint", kVertex, kTint),
            HlslShader("sh_overlay", kVertex, kOverlay), HlslShader("sh_broken", kBrokenVertex, kPassThrough)};
}

// Draws a texture stretched over a 100 × 100 square at (x, y).
void Square(int32_t texture, float x, float y)
{
    // The scale of 12.5 makes 100 pixels out of 8 texels, so the size holds just for 8 × 8
    // textures. White and alpha 1 leave the texture's colour unchanged for the pixel checks.
    Texture_DrawExt(texture, 0, 0, x, y, 100.0f / 8.0f, 100.0f / 8.0f, 0, 0xFFFFFF, 1.0f);
}

// Four squares go into one frame, 120 pixels apart, each under a different shader state. Their
// centres must show the state that was set at the time of the draw, not the one that was set last.
TEST_F(ShaderTest, ThreeShadersCompileAtLoadAndDrawTheirPixels)
{
    // Loading succeeds although the fourth shader does not compile. The failure is kept with that
    // shader, which still counts and keeps its handle.
    ASSERT_TRUE(LoadShaders(ThreeShadersAndABrokenOne()));
    ASSERT_EQ(Shader_Count(), 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Call("shader_is_compiled", {Real(i)}), 1) << Shader_Get(i)->errorText;
    // Lookup by name respects case and gives -1 for an unknown name.
    EXPECT_EQ(Shader_Find("sh_tint"), 1);
    EXPECT_EQ(Shader_Find("SH_TINT"), -1);

    // The colours are ARGB: orange has red 0xC0, green 0x80 and blue 0x40. The second one has blue
    // alone, so adding it must leave red as it was.
    const int32_t orange = SolidTexture(0xFFC08040u), blue = SolidTexture(0xFF000060u);
    StartClearedFrame();
    Call("shader_set", {Real(0)});
    Square(orange, 20, 20);
    Call("shader_set", {Real(1)});
    // A uniform's handle can be 0, so the check is for at least 0; -1 would mean that the name was
    // not found.
    const double tint = Call("shader_get_uniform", {Real(1), Str("tint")});
    EXPECT_GE(tint, 0);
    Call("shader_set_uniform_f", {Real(tint), Real(0.5)});
    Square(orange, 140, 20);
    Call("shader_set", {Real(2)});
    EXPECT_EQ(Call("shader_get_sampler_index", {Real(2), Str("overlay")}), 1);
    // The stage has to match the sampler index checked just above, or the overlay shader would
    // sample some other stage than the one holding the blue texture.
    Call("texture_set_stage", {Real(1), Real(blue)});
    Square(orange, 260, 20);
    Call("shader_reset");
    Square(orange, 380, 20);
    SavePicture("shaders_three");

    // Pass-through and no shader draw the texture as it is.
    EXPECT_EQ(Pixel(70, 70), 0xFFC08040u);
    EXPECT_EQ(Pixel(430, 70), 0xFFC08040u);
    // The tint halves the colour.
    const uint32_t tinted = Pixel(190, 70);
    // 0xC0, 0x80 and 0x40 times 0.5 are 0x60, 0x40 and 0x20. The tolerance of 1 allows for
    // rounding on the way to 8 bits.
    EXPECT_NEAR(Red(tinted), 0x60, 1);
    EXPECT_NEAR(Green(tinted), 0x40, 1);
    EXPECT_NEAR(Blue(tinted), 0x20, 1);
    // The overlay adds stage 1's blue.
    const uint32_t overlaid = Pixel(310, 70);
    EXPECT_EQ(Red(overlaid), 0xC0);
    EXPECT_NEAR(Blue(overlaid), 0x40 + 0x60, 1);
    // Outside the squares the clear colour stays.
    EXPECT_EQ(Pixel(130, 70), 0xFF000000u);
}

// Setting a failed shader gives an error that names the stage, the shader and the compiler's
// message. The draw that follows still shows the plain texture, and the base stage stays at 0.
TEST_F(ShaderTest, ABrokenShaderReportsItsStageAndDrawingGoesOnWithoutIt)
{
    std::string log;
    ASSERT_TRUE(LoadShaders(ThreeShadersAndABrokenOne()));
    Shader* broken = Shader_Get(3);
    ASSERT_NE(broken, nullptr);
    EXPECT_TRUE(broken->failed);
    EXPECT_EQ(broken->failedStage, SHADER_STAGE_VERTEX);
    EXPECT_NE(broken->errorText.find("undefined_name"), std::string::npos) << broken->errorText;
    EXPECT_EQ(Call("shader_is_compiled", {Real(3)}), 0);

    const int32_t orange = SolidTexture(0xFFC08040u);
    StartClearedFrame();
    TakeError();
    Call("shader_set", {Real(3)});
    const std::string report = TakeError();
    EXPECT_NE(report.find("ERROR in Vertex Shader compilation"), std::string::npos) << report;
    EXPECT_NE(report.find("ShaderName: sh_broken"), std::string::npos) << report;
    EXPECT_NE(report.find("undefined_name"), std::string::npos) << report;
    Square(orange, 20, 20);
    EXPECT_EQ(At(70, 70), 0xFFC08040u);
    EXPECT_EQ(TextureStage_BaseStage(), 0);
}

// An empty fragment text gives the fixed message "Invalid shader", while a text that does not
// compile records the stage that failed. The second spec has a good vertex text, so the fragment
// stage is the one blamed.
TEST_F(ShaderTest, ShadersWithoutUsableTextsAreInvalid)
{
    DataFile::ShaderSpec noFragment = HlslShader("sh_half", kVertex, "");
    DataFile::ShaderSpec broken = HlslShader("sh_frag", kVertex, "float4 main() : COLOR0 { return nope; }");
    ASSERT_TRUE(LoadShaders({noFragment, broken}));
    EXPECT_EQ(Shader_Get(0)->errorText, "Invalid shader");
    EXPECT_EQ(Call("shader_is_compiled", {Real(0)}), 0);
    EXPECT_EQ(Shader_Get(1)->failedStage, SHADER_STAGE_FRAGMENT);
}

TEST_F(ShaderTest, BadHandlesAndArraysAreReported)
{
    ASSERT_TRUE(LoadShaders({HlslShader("sh_pass", kVertex, kPassThrough)}));
    struct Case {
        const char* routine;
        std::vector<RValue> args;
        const char* error;
    };
    // The table is not const because the loop moves the arguments out of it, which means a case
    // can be run once. The errors are matched as parts of the report. Note that too many arguments
    // to shader_reset give a message that starts with shader_set.
    Case cases[] = {
        {"shader_set", {Real(5)}, "Illegal shader handle"},
        {"shader_is_compiled", {Real(-1)}, "Illegal shader handle"},
        {"shader_get_uniform", {Real(9), Str("x")}, "Illegal shader handle"},
        {"shader_reset", {Real(0)}, "shader_set: Illegal argument count"},
        {"shader_set_uniform_f_array", {Real(0), Real(3)}, "Illegal argument type"},
        {"shader_set_uniform_matrix_array", {Real(0), Real(3)}, "Illegal argument type"},
    };
    for (Case& c : cases) {
        TakeError();
        Call(c.routine, std::move(c.args));
        EXPECT_NE(TakeError().find(c.error), std::string::npos) << c.routine;
    }
    // With a valid shader handle, an unknown uniform name is answered with -1.
    EXPECT_EQ(Call("shader_get_uniform", {Real(0), Str("missing")}), -1);
}

// Uniform writes into the constant space, read back from the device.
class ShaderUniformTest : public ShaderTest {
protected:
    // Prepares one compiled shader as handle 0 and leaves it set in an open frame, ready for
    // uniform writes. The fragment text uses pair, grid and _under in its result, since a compiler
    // may drop uniforms that nothing reads. A fatal failure here keeps the test body from running.
    void SetUp() override
    {
        ShaderTest::SetUp();
        const char* fragment = R"(
sampler2D lw_BaseTexture : register(s0);
uniform float4 pair[2];
uniform float4x4 grid;
uniform float _under;
float4 main(float4 col : COLOR0, float2 uv : TEXCOORD0) : COLOR0
{
    return tex2D(lw_BaseTexture, uv) * col + pair[0] + pair[1] + grid[1] + _under;
}
)";
        ASSERT_TRUE(LoadShaders({HlslShader("sh_uniforms", kVertex, fragment)}));
        ASSERT_EQ(Call("shader_is_compiled", {Real(0)}), 1) << Shader_Get(0)->errorText;
        StartClearedFrame();
        Call("shader_set", {Real(0)});
    }

    // Reads count floats of a uniform from the device itself, taking the stage and byte offset
    // from the compiled shader's uniform table. The buffer starts at -1, so values that were not
    // read stand out from padding zeros. The name check is an EXPECT because ASSERT macros need a
    // function that returns void, hence the early return.
    std::vector<float> Constants(const char* name, uint32_t count)
    {
        const Shader* shader = Shader_Get(0);
        const int32_t index = Shader_FindUniform(shader, name);
        EXPECT_GE(index, 0) << name;
        std::vector<float> out(count, -1.0f);
        if (index < 0)
            return out;
        const ShaderUniform& u = shader->device->uniforms[size_t(index)];
        g_deviceState.device->GetShaderConstants(u.vertex ? HostShaderStage::Vertex : HostShaderStage::Pixel,
                                                 u.byteOffset, out.data(), count * 4);
        return out;
    }

    // Script arrays hold doubles and the device constants are floats. The values used in these
    // tests are exact in both, which is why they can be compared with ==.
    static RValue Array(const std::vector<double>& values)
    {
        RValue a;
        ValueMakeUndefined(a);
        Graphics_MakeArrayResult(a, int32_t(values.size()), values.data());
        return a;
    }
};

// Six values for float4 pair[2] fill the first register with 1 to 4 and the second with 5, 6, 0,
// 0. The zeros must come from the write, as Constants starts its buffer at -1.
TEST_F(ShaderUniformTest, ArraysFillWholeRegistersAndPadTheLast)
{
    const double pair = Call("shader_get_uniform", {Real(0), Str("pair")});
    Call("shader_set_uniform_f_array", {Real(pair), Array({1, 2, 3, 4, 5, 6})});
    EXPECT_EQ(Constants("pair", 8), (std::vector<float>{1, 2, 3, 4, 5, 6, 0, 0}));
}

// The shader declares _under, yet the script finds it as under. The read-back uses the declared
// name to show that the value went to that uniform.
TEST_F(ShaderUniformTest, AnUnderscoredNameIsFoundByItsPlainName)
{
    const double under = Call("shader_get_uniform", {Real(0), Str("under")});
    EXPECT_GE(under, 0);
    Call("shader_set_uniform_f", {Real(under), Real(0.25)});
    EXPECT_EQ(Constants("_under", 1), (std::vector<float>{0.25f}));
}

// Twenty values are one whole matrix and four over. Value i stands for row i / 4 and column i % 4,
// so after transposing, value 4 is stored at index 1 and value 1 at index 4. Fifteen values do not
// make one matrix and are reported.
TEST_F(ShaderUniformTest, MatrixArraysTakeWholeMatricesOnly)
{
    const double grid = Call("shader_get_uniform", {Real(0), Str("grid")});
    std::vector<double> twenty(20);
    for (size_t i = 0; i < twenty.size(); ++i)
        twenty[i] = double(i);
    Call("shader_set_uniform_matrix_array", {Real(grid), Array(twenty)});
    // Shader type 1 takes the matrices transposed.
    const std::vector<float> stored = Constants("grid", 16);
    EXPECT_EQ(stored[1], 4.0f);
    EXPECT_EQ(stored[4], 1.0f);
    TakeError();
    Call("shader_set_uniform_matrix_array", {Real(grid), Array(std::vector<double>(15, 1.0))});
    EXPECT_NE(TakeError().find("Illegal array count"), std::string::npos);
}

// The world matrix changes after SetUp has set the shader, so the constants must follow without
// another shader_set. lw_Matrices is read as five blocks of 16 floats: block 2 is the world
// matrix, and its m[3][0] lands, transposed, at 2 × 16 + 3 = 35. Block 4 starts at 64, which puts
// m[0][3] at 76 and m[3][0] at 67.
TEST_F(ShaderUniformTest, TheBuiltInMatricesFollowTheTransforms)
{
    // The vertex shader's lw_Matrices[4] is world × view × projection.
    Matrix4 world = MATRIX4_IDENTITY;
    world.m[3][0] = 7.0f;
    Matrix_Set(MATRIX_WORLD, world);
    const Shader* shader = Shader_Get(0);
    const ShaderUniform& u = shader->device->uniforms[size_t(shader->uniformMatrices)];
    float stored[16 * 5];
    g_deviceState.device->GetShaderConstants(HostShaderStage::Vertex, u.byteOffset, stored, sizeof stored);
    EXPECT_EQ(stored[2 * 16 + 3], 7.0f); // world, transposed
    const Matrix4& wvp = g_transformState.worldViewProjection;
    EXPECT_EQ(stored[4 * 16 + 3 * 4 + 0], wvp.m[0][3]);
    EXPECT_EQ(stored[4 * 16 + 0 * 4 + 3], wvp.m[3][0]);
}

// The base stage follows the register of lw_BaseTexture, here s2. The sampler named first is
// multiplied by 0, so it is used in the text without adding to the colour, and the green can come
// from stage 2 alone.
TEST_F(ShaderTest, ResettingUnbindsAndPutsTheBaseStageBack)
{
    const char* fragment = R"(
sampler2D first : register(s0);
sampler2D lw_BaseTexture : register(s2);
float4 main(float4 col : COLOR0, float2 uv : TEXCOORD0) : COLOR0 { return tex2D(lw_BaseTexture, uv) * col + tex2D(first, uv) * 0; }
)";
    ASSERT_TRUE(LoadShaders({HlslShader("sh_stage2", kVertex, fragment)}));
    StartClearedFrame();
    Call("shader_set", {Real(0)});
    EXPECT_EQ(TextureStage_BaseStage(), 2);
    EXPECT_NE(g_deviceState.device->GetVertexShader(), nullptr);
    // The batch binds its texture on stage 2, where the shader samples it.
    const int32_t green = SolidTexture(0xFF00C000u);
    Square(green, 20, 20);
    EXPECT_EQ(At(70, 70), 0xFF00C000u);
    // Passing -1 to shader_set unbinds both stages and puts the base stage back to 0.
    Call("shader_set", {Real(-1)});
    EXPECT_EQ(TextureStage_BaseStage(), 0);
    EXPECT_EQ(g_deviceState.device->GetVertexShader(), nullptr);
    EXPECT_EQ(g_deviceState.device->GetPixelShader(), nullptr);
}

// The device's alpha test reads the colour the shader gives; fog is the
// shader's own business, as with shader model 3 pixel shaders.
TEST_F(ShaderTest, TheAlphaTestFollowsTheShaderAndFogIsLeftToIt)
{
    // The fixed alpha of 0.25 is about 0x40 of 0xFF and below the reference of 128. This shader
    // therefore fails the alpha test on both halves, whatever alpha the texture has.
    const char* kQuarterAlpha = R"(
sampler2D lw_BaseTexture : register(s0);
float4 main(float4 col : COLOR0, float2 uv : TEXCOORD0) : COLOR0
{
    return float4(tex2D(lw_BaseTexture, uv).rgb * col.rgb, 0.25);
}
)";
    ASSERT_TRUE(LoadShaders({HlslShader("sh_pass", kVertex, kPassThrough), HlslShader("sh_quarter", kVertex,
                                                                                       kQuarterAlpha)}));
    // Left half faint green (alpha 0x40), right half opaque green.
    std::vector<uint32_t> pixels(64);
    for (int i = 0; i < 64; ++i) pixels[size_t(i)] = i % 8 < 4 ? 0x4000FF00u : 0xFF00FF00u;
    const int32_t halves = Texture_Create(8, 8, pixels.data(), 256);
    struct Case {
        int32_t shader;
        bool alphaTest, fog;
        uint32_t left, right; // pixels of the two halves over black
    };
    // A shader of -1 means none. Full green at alpha 0x40 blended over black gives green 0x40, and
    // the same goes for the fog's red. Fog replaces the colour but not the alpha, so the fogged
    // left half is 0x40 red and the right half 0xFF red.
    const Case cases[] = {
        {-1, false, false, 0xFF004000u, 0xFF00FF00u},
        {0, false, false, 0xFF004000u, 0xFF00FF00u},
        {-1, true, false, 0xFF000000u, 0xFF00FF00u}, // the faint half fails alpha > 128
        {0, true, false, 0xFF000000u, 0xFF00FF00u},
        {1, false, false, 0xFF004000u, 0xFF004000u}, // the shader's alpha, not the texture's
        {1, true, false, 0xFF000000u, 0xFF000000u},
        {-1, false, true, 0xFF400000u, 0xFFFF0000u}, // fixed-function fog all the way to red
        {0, false, true, 0xFF004000u, 0xFF00FF00u},
    };
    // Each case draws a 64 × 64 square, side by side.
    StartClearedFrame();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        Graphics_SetAlphaTest(c.alphaTest);
        Graphics_SetAlphaTestRef(128);
        // The fog colour has red in its low byte, so 0x0000FF is red.
        Graphics_SetFog(c.fog, 0x0000FF, -2, -1);
        Call("shader_set", {Real(c.shader)});
        Texture_DrawExt(halves, 0, 0, 10.0f + 76.0f * float(i), 20, 8, 8, 0, 0xFFFFFF, 1.0f);
        Call("shader_reset");
    }
    SavePicture("shader_alpha_test_and_fog");
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const int x = 10 + 76 * int(i);
        // A square is 64 pixels wide and the halves meet at x + 32, so 16 and 48 are the middles
        // of the two halves. Row 52 is the middle of a square that starts at 20.
        const uint32_t left = At(x + 16, 52), right = At(x + 48, 52);
        EXPECT_NEAR(Green(left), Green(c.left), 2) << "case " << i;
        EXPECT_NEAR(Red(left), Red(c.left), 2) << "case " << i;
        EXPECT_NEAR(Green(right), Green(c.right), 2) << "case " << i;
        EXPECT_NEAR(Red(right), Red(c.right), 2) << "case " << i;
    }
    // Turns both states off again so that they do not outlast this test's draws.
    Graphics_SetAlphaTest(false);
    Graphics_SetFog(false, 0, 0, 1);
}

// A 16-texel texture has a texel size of 1/16. Ids without a texture, negative or too large, give
// 1.0.
TEST_F(ShaderTest, TexelSizesAndSupport)
{
    const int32_t texture = SolidTexture(0xFFFFFFFFu, 16);
    EXPECT_EQ(Call("texture_get_texel_width", {Real(texture)}), 1.0 / 16);
    EXPECT_EQ(Call("texture_get_texel_height", {Real(-1)}), 1.0);
    EXPECT_EQ(Call("texture_get_texel_width", {Real(999)}), 1.0);
    EXPECT_EQ(Call("shaders_are_supported"), 1);
}

// Index 9 is read back as light 1, and enabling 10 switches on light 2. Colours come in with red
// in the low byte, so 0x0000FF sets diffuse red, and the ambient 0x102030 reaches the device as
// 0x302010. A point light's range of 50 becomes a linear attenuation of 1/50.
TEST_F(ShaderTest, LightsTakeTheirIndexModuloEight)
{
    Light_DefineDirection(9, 0, 0, 1, 0x0000FF);
    HostLight light{};
    ASSERT_EQ(g_deviceState.device->GetLight(1, &light), D3D_OK);
    EXPECT_EQ(light.type, uint32_t(D3DLIGHT_DIRECTIONAL));
    EXPECT_EQ(light.diffuse.r, 1.0f);
    EXPECT_EQ(light.direction[2], 1.0f);
    Light_DefinePoint(2, 1, 2, 3, 50, 0xFF0000);
    ASSERT_EQ(g_deviceState.device->GetLight(2, &light), D3D_OK);
    EXPECT_EQ(light.attenuation1, 1.0f / 50);
    EXPECT_EQ(light.diffuse.b, 1.0f);
    Light_Enable(10, true);
    bool on = false;
    g_deviceState.device->GetLightEnable(2, &on);
    EXPECT_TRUE(on);
    Light_DefineAmbient(0x102030);
    uint32_t ambient = 0;
    g_deviceState.device->GetRenderState(D3DRS_AMBIENT, &ambient);
    EXPECT_EQ(ambient, 0x302010u);
}

// The same messages string serves a failing and then a good compile, so the empty text at the end
// shows that a success clears what was there before. The inputs must come in the order position,
// colour, texture coordinate.
TEST(ShaderCompiler, AWarningOrErrorComesBackAsMessages)
{
    HostShaderCode code;
    std::string messages;
    EXPECT_FALSE(Host_CompileShader(HostShaderStage::Pixel, "float4 main() : COLOR0 { return q; }", "main", &code,
                                    &messages));
    EXPECT_NE(messages.find("q"), std::string::npos) << messages;
    EXPECT_TRUE(Host_CompileShader(HostShaderStage::Vertex, ShaderTexts::kVertex, "main", &code, &messages));
    EXPECT_EQ(messages, "");
    ASSERT_EQ(code.inputs.size(), 3u);
    EXPECT_EQ(code.inputs[0].usage, uint32_t(D3DDECLUSAGE_POSITION));
    EXPECT_EQ(code.inputs[1].usage, uint32_t(D3DDECLUSAGE_COLOR));
    EXPECT_EQ(code.inputs[2].usage, uint32_t(D3DDECLUSAGE_TEXCOORD));
}

// A damaged text that stops glslang itself is an error of that shader; the
// game goes on and the next shader compiles.
TEST(ShaderCompiler, ATextThatStopsTheCompilerIsAnErrorOfThatShader)
{
    HostShaderCode code;
    std::string messages;
    {
        // The compiler's process meets the fault, which the checked build
        // reports, and nothing else.
        const ForkedReportsCaught reports;
        // The unclosed brackets are the point of this text and must stay as they are. The reports
        // object has to be alive during the call in order to catch what the compiler's process
        // prints.
        EXPECT_FALSE(Host_CompileShader(HostShaderStage::Vertex, "struct V{ } lw_Matrices[5 lw_Matrices[4", "main",
                                        &code, &messages));
        EXPECT_THAT(UnexpectedSanitizerReports(reports.Text(), {"SEGV on unknown address"}), testing::IsEmpty())
            << reports.Text();
    }
    EXPECT_NE(messages.find("the shader compiler stopped on this text"), std::string::npos) << messages;
    // A good text compiles right after the fault, with the same output objects, which shows that
    // the caller's process was not harmed.
    EXPECT_TRUE(Host_CompileShader(HostShaderStage::Pixel, ShaderTexts::kPassThrough, "main", &code, &messages))
        << messages;
}

} // namespace ShaderTests
