#include "Host_ShaderCompiler.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv_cross/spirv_cross_c.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>

namespace {

void StartCompiler()
{
    static std::once_flag started;
    std::call_once(started, [] {
        glslang::InitializeProcess();
        std::atexit([] { glslang::FinalizeProcess(); });
    });
}

std::string Trimmed(std::string text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    return text;
}

// HLSL text to SPIR-V; the compiler's messages go to `messages`.
bool ToSpirv(HostShaderStage stage, const std::string& source, const char* entryPoint,
             std::vector<uint32_t>* spirv, std::string* messages)
{
    StartCompiler();
    const EShLanguage language = stage == HostShaderStage::Vertex ? EShLangVertex : EShLangFragment;
    glslang::TShader shader(language);
    const char* text = source.c_str();
    const int length = static_cast<int>(source.size());
    shader.setStringsWithLengths(&text, &length, 1);
    shader.setEntryPoint(entryPoint);
    shader.setSourceEntryPoint(entryPoint);
    shader.setEnvInput(glslang::EShSourceHlsl, language, glslang::EShClientVulkan, 100);
    shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    shader.setEnvTargetHlslFunctionality1();
    shader.setAutoMapLocations(true);
    shader.setAutoMapBindings(true);
    shader.setHlslIoMapping(true);
    const auto rules = static_cast<EShMessages>(EShMsgSpvRules | EShMsgVulkanRules | EShMsgReadHlsl |
                                                EShMsgHlslDX9Compatible);
    const bool parsed = shader.parse(GetDefaultResources(), 100, false, rules);
    std::string log = Trimmed(shader.getInfoLog());
    if (!parsed) {
        *messages = log.empty() ? "compilation failed" : log;
        return false;
    }
    glslang::TProgram program;
    program.addShader(&shader);
    const bool linked = program.link(rules) && program.mapIO();
    std::string linkLog = Trimmed(program.getInfoLog());
    if (!linkLog.empty())
        log += (log.empty() ? "" : "\n") + linkLog;
    *messages = log;
    if (!linked) {
        if (messages->empty())
            *messages = "link failed";
        return false;
    }
    glslang::SpvOptions options;
    options.disableOptimizer = false;
    glslang::GlslangToSpv(*program.getIntermediate(language), *spirv, &options);
    return !spirv->empty();
}

// "TEXCOORD1" -> (TEXCOORD, 1); false for semantics that are no declaration usage.
bool ParseSemantic(std::string semantic, uint32_t* usage, uint32_t* index)
{
    for (char& c : semantic)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    size_t digits = semantic.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(semantic[digits - 1])))
        --digits;
    *index = digits < semantic.size() ? uint32_t(std::strtoul(semantic.c_str() + digits, nullptr, 10)) : 0;
    std::string name = semantic.substr(0, digits);
    if (name == "SV_POSITION")
        name = "POSITION";
    static const char* const kUsages[] = {"POSITION", "BLENDWEIGHT", "BLENDINDICES", "NORMAL", "PSIZE",
                                          "TEXCOORD", "TANGENT", "BINORMAL", "TESSFACTOR", "POSITIONT",
                                          "COLOR", "FOG", "DEPTH", "SAMPLE"};
    for (uint32_t u = 0; u < sizeof kUsages / sizeof *kUsages; ++u)
        if (name == kUsages[u]) {
            *usage = u;
            return true;
        }
    return false;
}

constexpr const char* kTargetColour = "lw_TargetColour";

// The name a value passed from the vertex to the pixel stage gets on both
// sides, so that the two link by semantic.
std::string VaryingName(uint32_t usage, uint32_t index)
{
    return "lw_v" + std::to_string(usage) + "_" + std::to_string(index);
}

void DescribeMember(spvc_compiler compiler, spvc_type block, unsigned member, HostShaderConstant* out)
{
    spvc_type type = spvc_compiler_get_type_handle(compiler, spvc_type_get_member_type(block, member));
    unsigned offset = 0;
    size_t size = 0;
    spvc_compiler_type_struct_member_offset(compiler, block, member, &offset);
    spvc_compiler_get_declared_struct_member_size(compiler, block, member, &size);
    const char* name = spvc_compiler_get_member_name(compiler, spvc_type_get_base_type_id(block), member);
    out->name = name ? name : "";
    out->registerSet = D3DXRS_FLOAT4;
    out->byteOffset = offset;
    out->registerIndex = offset / 16;
    out->bytes = uint32_t(size);
    out->registerCount = uint32_t((size + 15) / 16);
    out->elements = 1;
    for (unsigned d = 0; d < spvc_type_get_num_array_dimensions(type); ++d)
        out->elements *= std::max(1u, unsigned(spvc_type_get_array_dimension(type, d)));
    const unsigned vector = spvc_type_get_vector_size(type), columns = spvc_type_get_columns(type);
    switch (spvc_type_get_basetype(type)) {
    case SPVC_BASETYPE_BOOLEAN: out->type = D3DXPT_BOOL; break;
    case SPVC_BASETYPE_INT32:
    case SPVC_BASETYPE_UINT32: out->type = D3DXPT_INT; break;
    default: out->type = D3DXPT_FLOAT; break;
    }
    if (columns > 1) {
        out->parameterClass = D3DXPC_MATRIX_COLUMNS;
        out->rows = vector;
        out->columns = columns;
    } else {
        out->parameterClass = vector > 1 ? D3DXPC_VECTOR : D3DXPC_SCALAR;
        out->rows = 1;
        out->columns = vector;
    }
}

// Reads the uniform block, samplers and vertex inputs, names the values that
// pass between the stages by semantic, and writes GLSL 3.30.
bool ToGlsl(HostShaderStage stage, const std::vector<uint32_t>& spirv, HostShaderCode* code, std::string* messages)
{
    spvc_context context = nullptr;
    if (spvc_context_create(&context) != SPVC_SUCCESS)
        return false;
    bool ok = false;
    spvc_parsed_ir ir = nullptr;
    spvc_compiler compiler = nullptr;
    spvc_resources resources = nullptr;
    spvc_compiler_options options = nullptr;
    if (spvc_context_parse_spirv(context, spirv.data(), spirv.size(), &ir) == SPVC_SUCCESS &&
        spvc_context_create_compiler(context, SPVC_BACKEND_GLSL, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP, &compiler) ==
            SPVC_SUCCESS &&
        spvc_compiler_create_shader_resources(compiler, &resources) == SPVC_SUCCESS &&
        spvc_compiler_create_compiler_options(compiler, &options) == SPVC_SUCCESS) {
        spvc_compiler_options_set_uint(options, SPVC_COMPILER_OPTION_GLSL_VERSION, 330);
        spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_FALSE);
        spvc_compiler_install_compiler_options(compiler, options);

        const spvc_reflected_resource* list = nullptr;
        size_t count = 0;
        spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_UNIFORM_BUFFER, &list, &count);
        if (count > 0) {
            spvc_type block = spvc_compiler_get_type_handle(compiler, list[0].base_type_id);
            for (unsigned m = 0; m < spvc_type_get_num_member_types(block); ++m) {
                HostShaderConstant constant;
                DescribeMember(compiler, block, m, &constant);
                code->constantBytes = std::max(code->constantBytes, constant.byteOffset + constant.bytes);
                code->constants.push_back(constant);
            }
            // The two stages' blocks differ, so they must not share a name.
            code->blockName = stage == HostShaderStage::Vertex ? "lw_VertexConstants" : "lw_PixelConstants";
            spvc_compiler_set_name(compiler, list[0].base_type_id, code->blockName.c_str());
        }
        spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_SAMPLED_IMAGE, &list, &count);
        for (size_t i = 0; i < count; ++i) {
            HostShaderConstant sampler;
            sampler.name = list[i].name;
            sampler.registerSet = D3DXRS_SAMPLER;
            sampler.registerIndex = spvc_compiler_get_decoration(compiler, list[i].id, SpvDecorationBinding);
            sampler.registerCount = 1;
            sampler.parameterClass = D3DXPC_OBJECT;
            sampler.type = D3DXPT_SAMPLER2D;
            sampler.bytes = 4;
            code->constants.push_back(sampler);
        }
        auto semanticOf = [&](SpvId id, uint32_t* usage, uint32_t* index) {
            const char* semantic = spvc_compiler_get_decoration_string(compiler, id, SpvDecorationUserSemantic);
            return semantic && ParseSemantic(semantic, usage, index);
        };
        uint32_t usage = 0, index = 0;
        if (stage == HostShaderStage::Vertex) {
            spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_STAGE_INPUT, &list, &count);
            for (size_t i = 0; i < count; ++i)
                if (semanticOf(list[i].id, &usage, &index))
                    code->inputs.push_back(
                        {usage, index, int32_t(spvc_compiler_get_decoration(compiler, list[i].id, SpvDecorationLocation))});
            spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_STAGE_OUTPUT, &list, &count);
            for (size_t i = 0; i < count; ++i)
                if (semanticOf(list[i].id, &usage, &index))
                    spvc_compiler_set_name(compiler, list[i].id,
                                           usage == D3DDECLUSAGE_POSITION ? "lw_Position"
                                                                          : VaryingName(usage, index).c_str());
        } else {
            spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_STAGE_INPUT, &list, &count);
            for (size_t i = 0; i < count; ++i)
                if (semanticOf(list[i].id, &usage, &index) && usage != D3DDECLUSAGE_POSITION)
                    spvc_compiler_set_name(compiler, list[i].id, VaryingName(usage, index).c_str());
            // The colour of render target 0 is what the alpha test reads.
            spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_STAGE_OUTPUT, &list, &count);
            for (size_t i = 0; i < count; ++i)
                if (spvc_compiler_get_decoration(compiler, list[i].id, SpvDecorationLocation) == 0)
                    spvc_compiler_set_name(compiler, list[i].id, kTargetColour);
        }
        const char* glsl = nullptr;
        if (spvc_compiler_compile(compiler, &glsl) == SPVC_SUCCESS && glsl) {
            code->glsl = glsl;
            ok = true;
        } else {
            *messages = spvc_context_get_last_error_string(context);
        }
    }
    spvc_context_destroy(context);
    return ok;
}

void ReplaceFirst(std::string& text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
}

// The device draws in Direct3D's conventions: the program's main runs the
// shader's and then moves its position from Direct3D clip space to OpenGL's
// (half-pixel offset, y turned over since targets are stored top row first,
// depth 0..w stretched to -w..w), as the fixed-function programs do.
void WrapVertexMain(std::string& glsl)
{
    ReplaceFirst(glsl, "void main()", "void lw_main()");
    const bool ownPosition = glsl.find("out vec4 lw_Position;") != std::string::npos;
    ReplaceFirst(glsl, "out vec4 lw_Position;", "vec4 lw_Position;");
    glsl += "\nuniform vec2 lw_PixelOffset;\nvoid main()\n{\n    lw_main();\n";
    if (ownPosition)
        glsl += "    gl_Position = lw_Position;\n";
    glsl += "    vec4 p = gl_Position;\n"
            "    p.xy += lw_PixelOffset * p.w;\n"
            "    gl_Position = vec4(p.x, -p.y, 2.0 * p.z - p.w, p.w);\n}\n";
}

// The device's alpha test follows the pixel shader, as Direct3D 9's does: the
// program's main runs the shader's and then discards the pixel whose target
// colour fails the test. Fog is left to the shader, as with Direct3D 9's
// shader model 3 pixel shaders (the profile this device offers).
void WrapPixelMain(std::string& glsl)
{
    if (glsl.find(std::string(" ") + kTargetColour + ";") == std::string::npos)
        return; // nothing written to target 0: nothing to test
    ReplaceFirst(glsl, "void main()", "void lw_main()");
    glsl += std::string("\n") + kHostAlphaTestGlsl + "void main()\n{\n    lw_main();\n"
            "    if (!lw_AlphaPasses(floor(clamp(" + kTargetColour + ".a, 0.0, 1.0) * 255.0 + 0.5)))\n"
            "        discard;\n}\n";
}

} // namespace

const char* const kHostAlphaTestGlsl = R"(uniform int lw_AlphaFunction;
uniform float lw_AlphaReference;
bool lw_AlphaPasses(float a)
{
    float r = lw_AlphaReference;
    if (lw_AlphaFunction == 1) return false;
    if (lw_AlphaFunction == 2) return a < r;
    if (lw_AlphaFunction == 3) return a == r;
    if (lw_AlphaFunction == 4) return a <= r;
    if (lw_AlphaFunction == 5) return a > r;
    if (lw_AlphaFunction == 6) return a != r;
    if (lw_AlphaFunction == 7) return a >= r;
    return true;
}
)";

bool Host_CompileShader(HostShaderStage stage, const std::string& source, const char* entryPoint,
                        HostShaderCode* code, std::string* messages)
{
    *code = HostShaderCode{};
    code->stage = stage;
    messages->clear();
    std::vector<uint32_t> spirv;
    if (!ToSpirv(stage, source, entryPoint, &spirv, messages))
        return false;
    std::string conversion;
    if (!ToGlsl(stage, spirv, code, &conversion)) {
        *messages += (messages->empty() ? "" : "\n") + conversion;
        return false;
    }
    if (stage == HostShaderStage::Vertex)
        WrapVertexMain(code->glsl);
    else
        WrapPixelMain(code->glsl);
    return true;
}
