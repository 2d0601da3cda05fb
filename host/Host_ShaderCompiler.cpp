/*
 * Turns one HLSL shader stage into GLSL 3.30 with a description of its constants, samplers and
 * vertex inputs. Host_CompileShader drives the steps: a forked child compiles the text to SPIR-V
 * and returns it through a pipe, the parent translates that with SPIRV-Cross, and a new main is
 * appended around the shader's own. The steps are tied together by names: ToGlsl renames outputs,
 * and the two wrappers search the generated text for exactly those names. The function table spvc
 * is shared by the translation code and must be bound before it is used.
 */
#include "Host_ShaderCompiler.h"

#include "Host_Process.h"
#include "Host_Sanitizer.h"
#include "Host_SharedLibrary.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv_cross/spirv_cross_c.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr char kSpirvCrossLibrary[] = "libspirv-cross-c-shared.so.0";

// SPIRV-Cross is opened on the first shader translated rather than at
// program start (a game without shaders never needs it).
struct SpirvCrossLibrary {
    // decltype takes only the pointer types from the header, so the program has no link-time need
    // for the library itself.
    decltype(&spvc_compiler_compile) compiler_compile;
    decltype(&spvc_compiler_create_compiler_options) compiler_create_compiler_options;
    decltype(&spvc_compiler_create_shader_resources) compiler_create_shader_resources;
    decltype(&spvc_compiler_get_declared_struct_member_size) compiler_get_declared_struct_member_size;
    decltype(&spvc_compiler_get_decoration) compiler_get_decoration;
    decltype(&spvc_compiler_get_decoration_string) compiler_get_decoration_string;
    decltype(&spvc_compiler_get_member_name) compiler_get_member_name;
    decltype(&spvc_compiler_get_type_handle) compiler_get_type_handle;
    decltype(&spvc_compiler_install_compiler_options) compiler_install_compiler_options;
    decltype(&spvc_compiler_options_set_bool) compiler_options_set_bool;
    decltype(&spvc_compiler_options_set_uint) compiler_options_set_uint;
    decltype(&spvc_compiler_set_name) compiler_set_name;
    decltype(&spvc_compiler_type_struct_member_offset) compiler_type_struct_member_offset;
    decltype(&spvc_context_create) context_create;
    decltype(&spvc_context_create_compiler) context_create_compiler;
    decltype(&spvc_context_destroy) context_destroy;
    decltype(&spvc_context_get_last_error_string) context_get_last_error_string;
    decltype(&spvc_context_parse_spirv) context_parse_spirv;
    decltype(&spvc_resources_get_resource_list_for_type) resources_get_resource_list_for_type;
    decltype(&spvc_type_get_array_dimension) type_get_array_dimension;
    decltype(&spvc_type_get_base_type_id) type_get_base_type_id;
    decltype(&spvc_type_get_basetype) type_get_basetype;
    decltype(&spvc_type_get_columns) type_get_columns;
    decltype(&spvc_type_get_member_type) type_get_member_type;
    decltype(&spvc_type_get_num_array_dimensions) type_get_num_array_dimensions;
    decltype(&spvc_type_get_num_member_types) type_get_num_member_types;
    decltype(&spvc_type_get_vector_size) type_get_vector_size;
};
// Holds null pointers until LoadSpirvCross has succeeded; ToGlsl calls that before it touches the
// table.
SpirvCrossLibrary spvc;

// Binds the table; false when the library or a function is missing.
bool LoadSpirvCross()
{
    // Static because the bound pointers are used long after this call returns, so the library
    // object must outlive it.
    static HostSharedLibrary library(kSpirvCrossLibrary);
    return library.Open([](HostSymbolBinder& bind) {
        // Each string has to name the same function as the field beside it: the field's type comes
        // from the header, but the compiler cannot check the string against it.
        bind(spvc.compiler_compile, "spvc_compiler_compile");
        bind(spvc.compiler_create_compiler_options, "spvc_compiler_create_compiler_options");
        bind(spvc.compiler_create_shader_resources, "spvc_compiler_create_shader_resources");
        bind(spvc.compiler_get_declared_struct_member_size, "spvc_compiler_get_declared_struct_member_size");
        bind(spvc.compiler_get_decoration, "spvc_compiler_get_decoration");
        bind(spvc.compiler_get_decoration_string, "spvc_compiler_get_decoration_string");
        bind(spvc.compiler_get_member_name, "spvc_compiler_get_member_name");
        bind(spvc.compiler_get_type_handle, "spvc_compiler_get_type_handle");
        bind(spvc.compiler_install_compiler_options, "spvc_compiler_install_compiler_options");
        bind(spvc.compiler_options_set_bool, "spvc_compiler_options_set_bool");
        bind(spvc.compiler_options_set_uint, "spvc_compiler_options_set_uint");
        bind(spvc.compiler_set_name, "spvc_compiler_set_name");
        bind(spvc.compiler_type_struct_member_offset, "spvc_compiler_type_struct_member_offset");
        bind(spvc.context_create, "spvc_context_create");
        bind(spvc.context_create_compiler, "spvc_context_create_compiler");
        bind(spvc.context_destroy, "spvc_context_destroy");
        bind(spvc.context_get_last_error_string, "spvc_context_get_last_error_string");
        bind(spvc.context_parse_spirv, "spvc_context_parse_spirv");
        bind(spvc.resources_get_resource_list_for_type, "spvc_resources_get_resource_list_for_type");
        bind(spvc.type_get_array_dimension, "spvc_type_get_array_dimension");
        bind(spvc.type_get_base_type_id, "spvc_type_get_base_type_id");
        bind(spvc.type_get_basetype, "spvc_type_get_basetype");
        bind(spvc.type_get_columns, "spvc_type_get_columns");
        bind(spvc.type_get_member_type, "spvc_type_get_member_type");
        bind(spvc.type_get_num_array_dimensions, "spvc_type_get_num_array_dimensions");
        bind(spvc.type_get_num_member_types, "spvc_type_get_num_member_types");
        bind(spvc.type_get_vector_size, "spvc_type_get_vector_size");
    });
}


void StartCompiler()
{
    // The flag is copied by fork in its finished state, so the call inside a child does nothing
    // and uses the setup it inherited. The exit handler runs only in a process that ends through
    // exit, which the child does not.
    static std::once_flag started;
    std::call_once(started, [] {
        glslang::InitializeProcess();
        std::atexit([] { glslang::FinalizeProcess(); });
    });
}

std::string Trimmed(std::string text)
{
    // The cast matters because isspace is undefined for negative char values. A log of nothing but
    // white space becomes empty, which lets the callers put in their own message.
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
    // The shader keeps pointers to these two variables rather than a copy, so both must live until
    // parse has run.
    const char* text = source.c_str();
    const int length = static_cast<int>(source.size());
    shader.setStringsWithLengths(&text, &length, 1);
    shader.setEntryPoint(entryPoint);
    shader.setSourceEntryPoint(entryPoint);
    shader.setEnvInput(glslang::EShSourceHlsl, language, glslang::EShClientVulkan, 100);
    shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    // Makes glslang write the HLSL semantics into the SPIR-V as decorations. ToGlsl matches vertex
    // inputs and the values between the stages by them, and would find none without this.
    shader.setEnvTargetHlslFunctionality1();
    // HLSL text need not give locations or bindings; these settings let mapIO assign them after
    // the link, and ToGlsl reads the results back as decorations.
    shader.setAutoMapLocations(true);
    shader.setAutoMapBindings(true);
    shader.setHlslIoMapping(true);
    const auto rules = static_cast<EShMessages>(EShMsgSpvRules | EShMsgVulkanRules | EShMsgReadHlsl |
                                                EShMsgHlslDX9Compatible);
    const bool parsed = shader.parse(GetDefaultResources(), 100, false, rules);
    // Kept on success too, so that warnings reach the caller along with a working shader.
    std::string log = Trimmed(shader.getInfoLog());
    if (!parsed) {
        *messages = log.empty() ? "compilation failed" : log;
        return false;
    }
    // Declared after the shader so that it is destroyed first, as glslang requires of a program
    // that refers to its shaders.
    glslang::TProgram program;
    program.addShader(&shader);
    // mapIO is reached only after a good link; a failure of either one counts as a failed link.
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

// Reads until the last write end of the pipe is closed. An interrupted read is repeated; any other
// error returns what has come so far, which the caller's length check then judges.
std::string ReadToEnd(int fd)
{
    std::string bytes;
    char block[65536];
    for (;;) {
        const ssize_t got = read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return bytes;
        bytes.append(block, static_cast<size_t>(got));
    }
}

// glslang's HLSL front end stops the whole process on some damaged texts (a
// failed internal check, a bad read). The text is therefore compiled in a
// child process that sends back the result, the messages and the SPIR-V: a
// text that stops the compiler is an error of that shader, not the end of
// the game.
bool ToSpirvApart(HostShaderStage stage, const std::string& source, const char* entryPoint,
                  std::vector<uint32_t>* spirv, std::string* messages)
{
    // Done in the parent before the fork, so that the setup happens once and each child starts
    // with it ready.
    StartCompiler();
    int channel[2];
    // Close-on-exec keeps the pipe out of programs started elsewhere in the process; a write end
    // held there would keep ReadToEnd waiting after the child has gone.
    if (pipe2(channel, O_CLOEXEC) != 0) {
        *messages = std::string("the shader compiler could not be started: ") + std::strerror(errno);
        return false;
    }
    const pid_t child = fork();
    if (child < 0) {
        *messages = std::string("the shader compiler could not be started: ") + std::strerror(errno);
        close(channel[0]);
        close(channel[1]);
        return false;
    }
    // The child works on a copy of the parent's memory, so writing to spirv or messages here would
    // be lost; everything goes back through the pipe.
    if (child == 0) {
        close(channel[0]);
        std::vector<uint32_t> words;
        std::string text;
        // A text with ordinary errors is still a complete reply: made is 0, the messages are sent
        // and the exit code stays 0.
        const uint32_t made = ToSpirv(stage, source, entryPoint, &words, &text) ? 1 : 0;
        // Three words lead the reply: result, message bytes, SPIR-V words. With 20 bytes of
        // messages and 300 words the whole reply is 12 + 20 + 1200 = 1232 bytes.
        const uint32_t head[3] = {made, static_cast<uint32_t>(text.size()), static_cast<uint32_t>(words.size())};
        const bool sent = Host_WriteAll(channel[1], head, sizeof head) &&
                          Host_WriteAll(channel[1], text.data(), text.size()) &&
                          Host_WriteAll(channel[1], words.data(), words.size() * sizeof(uint32_t));
        // Leaves without running the exit handlers copied from the parent. In a checked build a
        // leak changes the code, and the parent then rejects the reply.
        Host_Exit(sent ? 0 : 1);
    }
    // The parent's own write end has to go before the read, or the pipe would never report its
    // end.
    close(channel[1]);
    // Reading comes before waiting: a reply larger than the pipe's buffer blocks the child until
    // someone reads, so waiting first could leave both processes stuck.
    const std::string reply = ReadToEnd(channel[0]);
    close(channel[0]);
    int status = 0;
    // Collects the child so that it does not remain as a zombie; a signal during the wait only
    // repeats it.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    uint32_t head[3] = {};
    if (reply.size() >= sizeof head)
        std::memcpy(head, reply.data(), sizeof head);
    // Computed in size_t so that a large word count is not cut to 32 bits when multiplied by four.
    const size_t expected = sizeof head + head[1] + size_t{head[2]} * sizeof(uint32_t);
    // Accepts only a normal exit with code 0 and a reply of exactly the announced length, so a
    // child that died halfway through writing is not taken for a result.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || reply.size() < sizeof head || reply.size() != expected) {
        *messages = WIFSIGNALED(status)
                        ? "the shader compiler stopped on this text (signal " + std::to_string(WTERMSIG(status)) + ")"
                        : std::string("the shader compiler stopped on this text");
        return false;
    }
    *messages = reply.substr(sizeof head, head[1]);
    // Copied rather than read in place, because the words follow text of arbitrary length: after 5
    // bytes of messages they begin at offset 17, which is not aligned for uint32_t.
    spirv->resize(head[2]);
    if (!spirv->empty())
        std::memcpy(spirv->data(), reply.data() + sizeof head + head[1], spirv->size() * sizeof(uint32_t));
    return head[0] != 0;
}

// "TEXCOORD1" -> (TEXCOORD, 1); false for semantics that are no declaration usage.
bool ParseSemantic(std::string semantic, uint32_t* usage, uint32_t* index)
{
    // HLSL semantics ignore case, while the table below is in capitals.
    for (char& c : semantic)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    // Walks back over the trailing digits: "TEXCOORD12" stops at 8, giving the name TEXCOORD and
    // index 12, and "COLOR" has no digits and gets index 0.
    size_t digits = semantic.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(semantic[digits - 1])))
        --digits;
    *index = digits < semantic.size() ? uint32_t(std::strtoul(semantic.c_str() + digits, nullptr, 10)) : 0;
    std::string name = semantic.substr(0, digits);
    if (name == "SV_POSITION")
        name = "POSITION";
    // The place in this list is the Direct3D 9 declaration usage number, so POSITION is 0 and
    // TEXCOORD is 5. Entries must keep their order.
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

// ToGlsl gives this name to the pixel output at location 0, and WrapPixelMain looks for it in the
// text.
constexpr const char* kTargetColour = "lw_TargetColour";

// The name a value passed from the vertex to the pixel stage gets on both
// sides, so that the two link by semantic.
std::string VaryingName(uint32_t usage, uint32_t index)
{
    // TEXCOORD1 has usage 5 and index 1, and so becomes lw_v5_1 in either stage.
    return "lw_v" + std::to_string(usage) + "_" + std::to_string(index);
}

// Fills one constant from a member of the uniform block, with byte offsets turned into registers
// of 16 bytes. A float3 at offset 64 starts at register 4 and takes (12 + 15) / 16 = 1; a 64-byte
// matrix takes 4.
void DescribeMember(spvc_compiler compiler, spvc_type block, unsigned member, HostShaderConstant* out)
{
    spvc_type type = spvc.compiler_get_type_handle(compiler, spvc.type_get_member_type(block, member));
    unsigned offset = 0;
    size_t size = 0;
    spvc.compiler_type_struct_member_offset(compiler, block, member, &offset);
    spvc.compiler_get_declared_struct_member_size(compiler, block, member, &size);
    // Member names belong to the base type, hence its id rather than that of the member's own
    // type.
    const char* name = spvc.compiler_get_member_name(compiler, spvc.type_get_base_type_id(block), member);
    out->name = name ? name : "";
    out->registerSet = D3DXRS_FLOAT4;
    out->byteOffset = offset;
    out->registerIndex = offset / 16;
    out->bytes = uint32_t(size);
    out->registerCount = uint32_t((size + 15) / 16);
    out->elements = 1;
    // An array of arrays counts all its elements, so [2][3] gives 6. A dimension reported as 0
    // counts as 1 and does not wipe out the product.
    for (unsigned d = 0; d < spvc.type_get_num_array_dimensions(type); ++d)
        out->elements *= std::max(1u, unsigned(spvc.type_get_array_dimension(type, d)));
    const unsigned vector = spvc.type_get_vector_size(type), columns = spvc.type_get_columns(type);
    switch (spvc.type_get_basetype(type)) {
    case SPVC_BASETYPE_BOOLEAN: out->type = D3DXPT_BOOL; break;
    case SPVC_BASETYPE_INT32:
    case SPVC_BASETYPE_UINT32: out->type = D3DXPT_INT; break;
    default: out->type = D3DXPT_FLOAT; break;
    }
    // Three columns of four-part vectors give 4 rows and 3 columns. Anything with a single column
    // is described as one row, so a float3 is 1 by 3 and a float is a scalar.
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
    if (!LoadSpirvCross()) {
        *messages = std::string("the shader translator (") + kSpirvCrossLibrary + ") could not be loaded";
        return false;
    }
    // The context owns the parsed code, the compiler, the options and the strings they return, so
    // destroying it at the end releases them together.
    spvc_context context = nullptr;
    if (spvc.context_create(&context) != SPVC_SUCCESS)
        return false;
    bool ok = false;
    spvc_parsed_ir ir = nullptr;
    spvc_compiler compiler = nullptr;
    spvc_resources resources = nullptr;
    spvc_compiler_options options = nullptr;
    if (spvc.context_parse_spirv(context, spirv.data(), spirv.size(), &ir) == SPVC_SUCCESS &&
        spvc.context_create_compiler(context, SPVC_BACKEND_GLSL, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP, &compiler) ==
            SPVC_SUCCESS &&
        spvc.compiler_create_shader_resources(compiler, &resources) == SPVC_SUCCESS &&
        spvc.compiler_create_compiler_options(compiler, &options) == SPVC_SUCCESS) {
        // The version also shapes the declarations: at 3.30 a vertex output carries no location,
        // which is the plain form WrapVertexMain searches for.
        spvc.compiler_options_set_uint(options, SPVC_COMPILER_OPTION_GLSL_VERSION, 330);
        spvc.compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_FALSE);
        spvc.compiler_install_compiler_options(compiler, options);

        const spvc_reflected_resource* list = nullptr;
        size_t count = 0;
        spvc.resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_UNIFORM_BUFFER, &list, &count);
        // Loose HLSL globals are gathered by glslang into one uniform block; a shader that uses
        // none skips this part.
        if (count > 0) {
            spvc_type block = spvc.compiler_get_type_handle(compiler, list[0].base_type_id);
            for (unsigned m = 0; m < spvc.type_get_num_member_types(block); ++m) {
                HostShaderConstant constant;
                DescribeMember(compiler, block, m, &constant);
                // The size is the furthest end of any member: one at 0 with 64 bytes and one at 64
                // with 12 give 76.
                code->constantBytes = std::max(code->constantBytes, constant.byteOffset + constant.bytes);
                code->constants.push_back(constant);
            }
            // The two stages' blocks differ, so they must not share a name.
            code->blockName = stage == HostShaderStage::Vertex ? "lw_VertexConstants" : "lw_PixelConstants";
            // GLSL output takes a block's name from its type, so the type's id is renamed here,
            // not the variable's.
            spvc.compiler_set_name(compiler, list[0].base_type_id, code->blockName.c_str());
        }
        // Samplers join the same list after the block's members. They have no byte offset; their
        // register is the binding found in the SPIR-V.
        spvc.resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_SAMPLED_IMAGE, &list, &count);
        for (size_t i = 0; i < count; ++i) {
            HostShaderConstant sampler;
            sampler.name = list[i].name;
            sampler.registerSet = D3DXRS_SAMPLER;
            sampler.registerIndex = spvc.compiler_get_decoration(compiler, list[i].id, SpvDecorationBinding);
            sampler.registerCount = 1;
            sampler.parameterClass = D3DXPC_OBJECT;
            sampler.type = D3DXPT_SAMPLER2D;
            sampler.bytes = 4;
            code->constants.push_back(sampler);
        }
        // A missing semantic, or one that is no declaration usage, makes this false, and the loops
        // below then leave that variable alone.
        auto semanticOf = [&](SpvId id, uint32_t* usage, uint32_t* index) {
            const char* semantic = spvc.compiler_get_decoration_string(compiler, id, SpvDecorationUserSemantic);
            return semantic && ParseSemantic(semantic, usage, index);
        };
        uint32_t usage = 0, index = 0;
        if (stage == HostShaderStage::Vertex) {
            // Records which attribute location each semantic ended up at, so that vertex data can
            // be matched by usage and index.
            spvc.resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_STAGE_INPUT, &list, &count);
            for (size_t i = 0; i < count; ++i)
                if (semanticOf(list[i].id, &usage, &index))
                    code->inputs.push_back(
                        {usage, index, int32_t(spvc.compiler_get_decoration(compiler, list[i].id, SpvDecorationLocation))});
            // GLSL 3.30 links these values by name. A position that is an ordinary output gets its
            // own name, because WrapVertexMain turns it into gl_Position instead of passing it on.
            spvc.resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_STAGE_OUTPUT, &list, &count);
            for (size_t i = 0; i < count; ++i)
                if (semanticOf(list[i].id, &usage, &index))
                    spvc.compiler_set_name(compiler, list[i].id,
                                           usage == D3DDECLUSAGE_POSITION ? "lw_Position"
                                                                          : VaryingName(usage, index).c_str());
        } else {
            spvc.resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_STAGE_INPUT, &list, &count);
            // Position is left out because the vertex stage offers no varying of that name.
            for (size_t i = 0; i < count; ++i)
                if (semanticOf(list[i].id, &usage, &index) && usage != D3DDECLUSAGE_POSITION)
                    spvc.compiler_set_name(compiler, list[i].id, VaryingName(usage, index).c_str());
            // The colour of render target 0 is what the alpha test reads.
            spvc.resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_STAGE_OUTPUT, &list, &count);
            for (size_t i = 0; i < count; ++i)
                if (spvc.compiler_get_decoration(compiler, list[i].id, SpvDecorationLocation) == 0)
                    spvc.compiler_set_name(compiler, list[i].id, kTargetColour);
        }
        // The renames above must come before this call, which produces the text from the names as
        // they stand. The text belongs to the context and is copied before that is destroyed.
        const char* glsl = nullptr;
        if (spvc.compiler_compile(compiler, &glsl) == SPVC_SUCCESS && glsl) {
            code->glsl = glsl;
            ok = true;
        } else {
            *messages = spvc.context_get_last_error_string(context);
        }
    }
    spvc.context_destroy(context);
    return ok;
}

// Changes the first occurrence only, and leaves the text as it is when there is none.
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
    // Frees the name main for the function appended below, which calls the shader's code as
    // lw_main.
    ReplaceFirst(glsl, "void main()", "void lw_main()");
    // Tested before the next line removes the declaration. When it is absent, the shader's code
    // has written gl_Position itself and no copy is needed.
    const bool ownPosition = glsl.find("out vec4 lw_Position;") != std::string::npos;
    // Without "out" it is an ordinary global that lw_main fills, and no longer takes part in
    // linking the stages.
    ReplaceFirst(glsl, "out vec4 lw_Position;", "vec4 lw_Position;");
    glsl += "\nuniform vec2 lw_PixelOffset;\nvoid main()\n{\n    lw_main();\n";
    if (ownPosition)
        glsl += "    gl_Position = lw_Position;\n";
    // The offset is multiplied by w so that it survives the perspective divide: 0.01 at w = 2 adds
    // 0.02, which divides back to 0.01. For depth at w = 2, z = 0 becomes -2, 1 becomes 0 and 2
    // stays 2.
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
    // The test function goes in ahead of main, which must find it declared. Alpha is brought to
    // whole steps from 0 to 255 first: 0.5 gives floor(127.5 + 0.5) = 128, so the reference has to
    // be on that scale as well.
    glsl += std::string("\n") + kHostAlphaTestGlsl + "void main()\n{\n    lw_main();\n"
            "    if (!lw_AlphaPasses(floor(clamp(" + kTargetColour + ".a, 0.0, 1.0) * 255.0 + 0.5)))\n"
            "        discard;\n}\n";
}

} // namespace

// The numbers are Direct3D 9's comparison functions, from 1 for never to 7 for greater or equal.
// Any other value passes, which covers 8, always.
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
    // Set after the reset, so nothing of an earlier result in the caller's object survives, even
    // when compilation fails.
    code->stage = stage;
    messages->clear();
    std::vector<uint32_t> spirv;
    if (!ToSpirvApart(stage, source, entryPoint, &spirv, messages))
        return false;
    // Kept apart because messages may already hold the compiler's warnings, and ToGlsl assigns its
    // text instead of adding to it.
    std::string conversion;
    if (!ToGlsl(stage, spirv, code, &conversion)) {
        *messages += (messages->empty() ? "" : "\n") + conversion;
        return false;
    }
    // Runs last, since both wrappers depend on the names ToGlsl has put into the text. On success
    // messages can still hold warnings, so the return value alone tells the outcome.
    if (stage == HostShaderStage::Vertex)
        WrapVertexMain(code->glsl);
    else
        WrapPixelMain(code->glsl);
    return true;
}
