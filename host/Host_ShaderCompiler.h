// The shader compiler the graphics device takes its programs from: a shader
// model 2/3 HLSL text (vertex or pixel) goes through glslang's HLSL front end
// to SPIR-V and through SPIRV-Cross to GLSL 3.30, with a description of its
// constants shaped like a D3DX constant table and of its vertex inputs by
// declaration usage.
//
// Constants: every numeric uniform lives in the stage's constant space, a
// byte array laid out as the compiled uniform block; a register is 16 bytes
// there (the register index of a constant is its byte offset / 16). Samplers
// sit on the texture stage named by their register (s0, s1, ...; unnamed ones
// take the next free stage).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class HostShaderStage { Vertex, Pixel };

// Constant descriptions, with the D3DX numbers.
enum : uint32_t { D3DXRS_BOOL = 0, D3DXRS_INT4 = 1, D3DXRS_FLOAT4 = 2, D3DXRS_SAMPLER = 3 };
enum : uint32_t {
    D3DXPC_SCALAR = 0, D3DXPC_VECTOR = 1, D3DXPC_MATRIX_ROWS = 2, D3DXPC_MATRIX_COLUMNS = 3, D3DXPC_OBJECT = 4,
    D3DXPC_STRUCT = 5,
};
enum : uint32_t { D3DXPT_VOID = 0, D3DXPT_BOOL = 1, D3DXPT_INT = 2, D3DXPT_FLOAT = 3, D3DXPT_SAMPLER2D = 12 };

struct HostShaderConstant {
    std::string name;
    uint32_t registerSet = D3DXRS_FLOAT4;
    uint32_t registerIndex = 0; // a 16-byte register, or the sampler's stage
    uint32_t byteOffset = 0;    // in the constant space (0 for samplers)
    uint32_t registerCount = 0;
    uint32_t parameterClass = D3DXPC_SCALAR;
    uint32_t type = D3DXPT_FLOAT;
    uint32_t rows = 1, columns = 1, elements = 1;
    uint32_t bytes = 0;
};

// Declaration usages (the vertex elements a shader input reads).
enum : uint32_t {
    D3DDECLUSAGE_POSITION = 0, D3DDECLUSAGE_BLENDWEIGHT = 1, D3DDECLUSAGE_BLENDINDICES = 2, D3DDECLUSAGE_NORMAL = 3,
    D3DDECLUSAGE_PSIZE = 4, D3DDECLUSAGE_TEXCOORD = 5, D3DDECLUSAGE_TANGENT = 6, D3DDECLUSAGE_BINORMAL = 7,
    D3DDECLUSAGE_TESSFACTOR = 8, D3DDECLUSAGE_POSITIONT = 9, D3DDECLUSAGE_COLOR = 10, D3DDECLUSAGE_FOG = 11,
    D3DDECLUSAGE_DEPTH = 12, D3DDECLUSAGE_SAMPLE = 13,
};

struct HostShaderInput {
    uint32_t usage = 0;
    uint32_t usageIndex = 0;
    int32_t location = 0;
};

// A compiled shader: the GLSL text the device links and what it declares.
struct HostShaderCode {
    HostShaderStage stage = HostShaderStage::Vertex;
    std::string glsl;
    std::vector<HostShaderConstant> constants; // block members in order, then samplers
    std::vector<HostShaderInput> inputs;       // vertex shaders only
    uint32_t constantBytes = 0;                // size of the constant space in use
    std::string blockName;                     // the uniform block's GLSL name ("" when none)
};

// GLSL of the device's alpha test: lw_AlphaPasses (alpha 0 to 255) compares
// with lw_AlphaFunction (Direct3D's comparison numbers; 8 always passes) and
// lw_AlphaReference. Compiled pixel shaders carry it.
extern const char* const kHostAlphaTestGlsl;

// Compiles the text with the entry point. Any message of the compiler (an
// error or a warning) comes back in `messages`; the result is false when no
// code was made.
bool Host_CompileShader(HostShaderStage stage, const std::string& source, const char* entryPoint,
                        HostShaderCode* code, std::string* messages);
