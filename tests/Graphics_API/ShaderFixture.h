// A drawing test with shaders read from a data file made by the writer, the
// shader and vertex built-ins registered, and helpers that call them by name
// and save what was drawn as a PNG beside the build.
#pragma once

#include "Graphics_API/DrawingTestWindow.h"

#include "Code/Code_Function.h"
#include "DataFile/DataFileWriter.h"
#include "DataFile/DataFileWriter_Shaders.h"
#include "Function/Function_Shader.h"
#include "Graphics_API/Graphics_PNG.h"
#include "Graphics_API/Graphics_Shader.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Graphics_VertexBuffer.h"
#include "Support/Support_ChunkRegistry.h"
#include "Support/Support_DataFile.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace ShaderTexts {

// The vertex stage every test shader shares: the position through the
// world-view-projection matrix (lw_Matrices[4]), colour and texture
// coordinate passed on.
inline const char* kVertex = R"(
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

inline const char* kPassThrough = R"(
sampler2D lw_BaseTexture : register(s0);
float4 main(float4 col : COLOR0, float2 uv : TEXCOORD0) : COLOR0
{
    return tex2D(lw_BaseTexture, uv) * col;
}
)";

inline const char* kTint = R"(
sampler2D lw_BaseTexture : register(s0);
uniform float tint;
float4 main(float4 col : COLOR0, float2 uv : TEXCOORD0) : COLOR0
{
    float4 c = tex2D(lw_BaseTexture, uv) * col;
    return float4(c.rgb * tint, c.a);
}
)";

// The base texture plus the texture of stage 1.
inline const char* kOverlay = R"(
sampler2D lw_BaseTexture : register(s0);
sampler2D overlay : register(s1);
float4 main(float4 col : COLOR0, float2 uv : TEXCOORD0) : COLOR0
{
    return tex2D(lw_BaseTexture, uv) * col + tex2D(overlay, uv);
}
)";

} // namespace ShaderTexts

class ShaderTest : public DrawingTest {
protected:
    void SetUp() override
    {
        DrawingTest::SetUp();
        Builtin_FreeAll();
        Shader_RegisterBuiltins();
        VertexFormat_RegisterBuiltins();
        VertexBuffer_RegisterBuiltins();
        g_error.caught = true;
    }

    void TearDown() override
    {
        g_error.caught = false;
        g_error.pending = false;
        Shader_FreeAll();
        VertexBuffer_FreeAll();
        VertexFormat_FreeAll();
        Builtin_FreeAll();
        DataFile_SetBlock(nullptr, 0);
        DataFile_ClearDamage();
        DrawingTest::TearDown();
    }

    // Writes the shaders into a data file and reads its "SHDR" chunk.
    bool LoadShaders(const std::vector<DataFile::ShaderSpec>& shaders)
    {
        DataFile::Writer w;
        DataFile::Shdr(w, shaders);
        m_file = w.Build();
        DataFile_SetBlock(m_file.data(), uint32_t(m_file.size()));
        bool read = false;
        DataFile_ForEachChunk(m_file.data(), uint32_t(m_file.size()), [&](const DataChunk& c) {
            if (std::memcmp(c.tag, "SHDR", 4) == 0)
                read = Shader_Load(c.payload, c.length, m_file.data());
            return true;
        });
        return read;
    }

    static RValue Real(double d)
    {
        RValue v;
        ValueMakeReal(v, d);
        return v;
    }
    static RValue Str(const char* text)
    {
        RValue v;
        ValueMakeString(v, text);
        return v;
    }

    // Calls a built-in by name; the result (a real, or NaN for anything else).
    static double Call(const char* name, std::vector<RValue> args = {})
    {
        int id = -1;
        EXPECT_TRUE(Builtin_Find(name, &id)) << name;
        RValue result;
        ValueMakeUndefined(result);
        Builtin_Call(id, result, nullptr, nullptr, int(args.size()), args.data());
        const double d = ValueIsNumber(result) ? ValueToReal(result) : std::nan("");
        ValueFree(result);
        for (RValue& a : args)
            ValueFree(a);
        return d;
    }

    // The text of the error reported (or raised) since the last call, cleared.
    static std::string TakeError()
    {
        std::string text = g_error.pending ? g_error.pendingText : g_error.last;
        g_error.pending = false;
        g_error.pendingText[0] = '\0';
        g_error.last.clear();
        g_error.fatalOccurred = false;
        return text;
    }

    // A texture of one colour (ARGB).
    static int32_t SolidTexture(uint32_t argb, int32_t size = 8)
    {
        std::vector<uint32_t> pixels(size_t(size) * size_t(size), argb);
        return Texture_Create(size, size, pixels.data(), uint32_t(pixels.size() * 4));
    }

    // Saves the whole target as <name>.png in the build folder.
    void SavePicture(const char* name)
    {
        GraphicsFlush();
        const char* build = std::getenv("LW_TEST_BINARY_DIR");
        if (!build)
            return;
        std::vector<uint32_t> pixels = Read(0, 0, 640, 480);
        for (uint32_t& p : pixels)
            p = (p & 0xFF00FF00u) | ((p & 0xFF) << 16) | ((p >> 16) & 0xFF);
        Png_WriteFile((std::string(build) + "/" + name + ".png").c_str(), pixels.data(), 640, 480);
    }

    std::vector<uint8_t> m_file;
};

// Channels of an ARGB pixel.
inline int Red(uint32_t p) { return int((p >> 16) & 0xFF); }
inline int Green(uint32_t p) { return int((p >> 8) & 0xFF); }
inline int Blue(uint32_t p) { return int(p & 0xFF); }
