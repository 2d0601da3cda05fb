// Vertex declarations, shader objects and their constants, lights and the
// material. A vertex and a pixel shader are linked into one program the
// first time they are drawn with together; each stage's constant space is a
// uniform buffer (binding 0 for the vertex stage, 1 for the pixel stage).
#include "Host_DeviceInternal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Keeps the chosen shaders, constants, lights and material in the device, and turns the shader
// part into OpenGL state on request. The setters just record pointers or bytes;
// HostShaders_Program then finds or links the program for the current pair, and
// HostShaders_UploadConstants sends the stored bytes to the buffers. Linked programs are cached
// under the addresses of their two shaders, so releasing a shader must also drop its entries. The
// live sets let HostShaders_ReleaseAll detach objects that callers still hold, after which their
// Release frees memory without touching the device.
constexpr GLuint kVertexConstantBinding = 0, kPixelConstantBinding = 1;

// Removes the cached programs that use a shader as either half. If an entry stayed, a new shader
// allocated at the same address could be given the old program. Failed links are cached as 0 and
// are erased too.
void DeletePrograms(HostDevice::Impl* device, const void* shader)
{
    for (auto it = device->programs.begin(); it != device->programs.end();) {
        if (it->first.first == shader || it->first.second == shader) {
            if (it->second.program)
                glDeleteProgram(it->second.program);
            // Erasing yields the next valid iterator, which is why the loop header has no
            // increment.
            it = device->programs.erase(it);
        } else {
            ++it;
        }
    }
}

// Links a pair and sets up what stays fixed for the program's life. On failure it logs the reason
// and returns the default result, which HostShaders_Program treats as no program.
HostShaderProgram Link(HostVertexShader::Impl* vertex, HostPixelShader::Impl* pixel)
{
    HostShaderProgram out;
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex->shader);
    glAttachShader(program, pixel->shader);
    glLinkProgram(program);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        std::fprintf(stderr, "device shader link: %s\n", log);
        glDeleteProgram(program);
        return out;
    }
    // An empty name means the shader declared no constant block. A named block can still be
    // missing from the program when the linker found it unused, hence the second check.
    if (!vertex->blockName.empty()) {
        GLuint block = glGetUniformBlockIndex(program, vertex->blockName.c_str());
        if (block != GL_INVALID_INDEX)
            glUniformBlockBinding(program, block, kVertexConstantBinding);
    }
    if (!pixel->blockName.empty()) {
        GLuint block = glGetUniformBlockIndex(program, pixel->blockName.c_str());
        if (block != GL_INVALID_INDEX)
            glUniformBlockBinding(program, block, kPixelConstantBinding);
    }
    // glUniform1i writes to the current program, so this one must be in use first. It stays
    // current when the function returns.
    glUseProgram(program);
    // Each sampler reads the texture unit of its stage.
    for (const HostShaderConstant& sampler : pixel->samplers) {
        GLint location = glGetUniformLocation(program, sampler.name.c_str());
        if (location >= 0)
            glUniform1i(location, GLint(sampler.registerIndex));
    }
    out.program = program;
    // A location is -1 when the linked program has no such uniform, and OpenGL ignores writes to
    // -1, so callers needn't check.
    out.pixelOffset = glGetUniformLocation(program, "lw_PixelOffset");
    out.alphaFunction = glGetUniformLocation(program, "lw_AlphaFunction");
    out.alphaReference = glGetUniformLocation(program, "lw_AlphaReference");
    return out;
}

// Relies on the accepted types being numbered from 0 up to D3DDECLTYPE_UBYTE4.
bool KnownElementType(uint8_t type)
{
    return type <= D3DDECLTYPE_UBYTE4;
}

} // namespace

// ---------------------------------------------------------------------------
// Vertex declarations.

int32_t HostDevice::CreateVertexDeclaration(const HostVertexElement* elements, HostVertexDeclaration** declaration)
{
    if (!elements || !declaration)
        return D3DERR_INVALIDCALL;
    std::vector<HostVertexElement> list;
    // The array carries no length; an element with stream 0xFF ends it. The terminator must come
    // within the first HOST_MAX_DECLARATION_ELEMENTS entries, or the call fails before reading
    // past them.
    for (uint32_t i = 0;; ++i) {
        if (i >= HOST_MAX_DECLARATION_ELEMENTS)
            return D3DERR_INVALIDCALL;
        if (elements[i].stream == 0xFF)
            break;
        // Vertex data comes from stream 0 alone, so an element that names another stream fails the
        // whole declaration.
        if (elements[i].stream != 0 || !KnownElementType(elements[i].type))
            return D3DERR_INVALIDCALL;
        list.push_back(elements[i]);
    }
    auto* made = new HostVertexDeclaration;
    made->impl = new HostVertexDeclaration::Impl{impl, std::move(list)};
    impl->liveDeclarations.insert(made);
    *declaration = made;
    return D3D_OK;
}

// There is no reference count: the first call frees the object. If it is the current declaration,
// the device forgets it first.
uint32_t HostVertexDeclaration::Release()
{
    if (HostDevice::Impl* device = impl->device) {
        if (device->declaration == this)
            device->declaration = nullptr;
        device->liveDeclarations.erase(this);
    }
    delete impl;
    delete this;
    return 0;
}

int32_t HostDevice::SetVertexDeclaration(HostVertexDeclaration* declaration)
{
    impl->declaration = declaration;
    return D3D_OK;
}

// ---------------------------------------------------------------------------
// Shaders.

int32_t HostDevice::CreateVertexShader(const HostShaderCode& code, HostVertexShader** shader)
{
    if (!shader || code.stage != HostShaderStage::Vertex)
        return D3DERR_INVALIDCALL;
    // Compiling comes before any allocation, so a shader that fails leaves nothing to undo.
    GLuint compiled = HostGL_CompileShader(GL_VERTEX_SHADER, code.glsl);
    if (!compiled)
        return D3DERR_INVALIDCALL;
    auto* made = new HostVertexShader;
    made->impl = new HostVertexShader::Impl{impl, compiled, code.inputs, code.constantBytes, code.blockName};
    impl->liveVertexShaders.insert(made);
    *shader = made;
    return D3D_OK;
}

int32_t HostDevice::CreatePixelShader(const HostShaderCode& code, HostPixelShader** shader)
{
    if (!shader || code.stage != HostShaderStage::Pixel)
        return D3DERR_INVALIDCALL;
    GLuint compiled = HostGL_CompileShader(GL_FRAGMENT_SHADER, code.glsl);
    if (!compiled)
        return D3DERR_INVALIDCALL;
    auto* made = new HostPixelShader;
    made->impl = new HostPixelShader::Impl{impl, compiled, {}, code.constantBytes, code.blockName};
    // Samplers are kept aside because they can't live in a uniform block; Link assigns their
    // texture units by name.
    for (const HostShaderConstant& constant : code.constants)
        if (constant.registerSet == D3DXRS_SAMPLER)
            made->impl->samplers.push_back(constant);
    impl->livePixelShaders.insert(made);
    *shader = made;
    return D3D_OK;
}

// Frees the shader on the first call, without a count, and unsets it if it is current.
uint32_t HostVertexShader::Release()
{
    if (HostDevice::Impl* device = impl->device) {
        if (device->vertexShader == this)
            device->vertexShader = nullptr;
        // OpenGL defers the deletion of a shader still attached to a program, so the programs go
        // first and the shader can then really be freed.
        DeletePrograms(device, this);
        device->liveVertexShaders.erase(this);
        glDeleteShader(impl->shader);
    }
    delete impl;
    delete this;
    return 0;
}

// Works like the vertex version: leaves the device's current slot, the program cache and the live
// set before the memory goes.
uint32_t HostPixelShader::Release()
{
    if (HostDevice::Impl* device = impl->device) {
        if (device->pixelShader == this)
            device->pixelShader = nullptr;
        DeletePrograms(device, this);
        device->livePixelShaders.erase(this);
        glDeleteShader(impl->shader);
    }
    delete impl;
    delete this;
    return 0;
}

// Takes no ownership; null is allowed and makes HostShaders_Program return null.
int32_t HostDevice::SetVertexShader(HostVertexShader* shader)
{
    impl->vertexShader = shader;
    return D3D_OK;
}

int32_t HostDevice::SetPixelShader(HostPixelShader* shader)
{
    impl->pixelShader = shader;
    return D3D_OK;
}

HostVertexShader* HostDevice::GetVertexShader()
{
    return impl->vertexShader;
}

HostPixelShader* HostDevice::GetPixelShader()
{
    return impl->pixelShader;
}

// Changes just the device's copy and marks it dirty. The bytes belong to the stage, not to a
// shader, so they survive a change of shader.
int32_t HostDevice::SetShaderConstants(HostShaderStage stage, uint32_t byteOffset, const void* bytes, uint32_t length)
{
    // The offset is tested first so that the unsigned subtraction can't wrap around. An offset
    // equal to the limit passes with a length of 0.
    if (!bytes || byteOffset > HOST_SHADER_CONSTANT_BYTES || length > HOST_SHADER_CONSTANT_BYTES - byteOffset)
        return D3DERR_INVALIDCALL;
    const int side = stage == HostShaderStage::Vertex ? 0 : 1;
    std::memcpy(impl->constants[side] + byteOffset, bytes, length);
    impl->constantsDirty[side] = true;
    return D3D_OK;
}

// Reads the device's copy, so it also returns values that haven't been uploaded yet.
int32_t HostDevice::GetShaderConstants(HostShaderStage stage, uint32_t byteOffset, void* bytes, uint32_t length)
{
    if (!bytes || byteOffset > HOST_SHADER_CONSTANT_BYTES || length > HOST_SHADER_CONSTANT_BYTES - byteOffset)
        return D3DERR_INVALIDCALL;
    std::memcpy(bytes, impl->constants[stage == HostShaderStage::Vertex ? 0 : 1] + byteOffset, length);
    return D3D_OK;
}

// Returns null when either shader is unset or the pair doesn't link. The result points into the
// cache, so it mustn't be kept past the release of either shader.
const HostShaderProgram* HostShaders_Program(HostDevice::Impl* device)
{
    HostVertexShader* vertex = device->vertexShader;
    HostPixelShader* pixel = device->pixelShader;
    if (!vertex || !pixel)
        return nullptr;
    auto key = std::make_pair(vertex, pixel);
    auto found = device->programs.find(key);
    // A failed link is stored as well, so a bad pair is logged once and not linked again on every
    // request.
    if (found == device->programs.end())
        found = device->programs.emplace(key, Link(vertex->impl, pixel->impl)).first;
    return found->second.program ? &found->second : nullptr;
}

void HostShaders_UploadConstants(HostDevice::Impl* device)
{
    const uint32_t used[2] = {device->vertexShader ? device->vertexShader->impl->constantBytes : 0,
                              device->pixelShader ? device->pixelShader->impl->constantBytes : 0};
    const GLuint bindings[2] = {kVertexConstantBinding, kPixelConstantBinding};
    for (int side = 0; side < 2; ++side) {
        if (!device->constantBuffers[side]) {
            glGenBuffers(1, &device->constantBuffers[side]);
            // A new buffer has no storage, so the stage counts as dirty even if no constant has
            // changed.
            device->constantsDirty[side] = true;
        }
        // Besides the indexed binding point, this sets the general GL_UNIFORM_BUFFER binding,
        // which the glBufferData call below writes through.
        glBindBufferBase(GL_UNIFORM_BUFFER, bindings[side], device->constantBuffers[side]);
        // When the stage uses no constants the flag stays set, so the pending values still go out
        // once a shader needs them.
        if (device->constantsDirty[side] && used[side] > 0) {
            // Whole registers, so that a block's trailing padding is backed too.
            const uint32_t bytes = std::min(HOST_SHADER_CONSTANT_BYTES, (used[side] + 15) / 16 * 16 + 16);
            // With 20 bytes in use, rounding up gives 32 and the extra register makes 48, unless
            // that exceeds the size of the constant space.
            glBufferData(GL_UNIFORM_BUFFER, GLsizeiptr(bytes), device->constants[side], GL_STREAM_DRAW);
            device->constantsDirty[side] = false;
        }
    }
}

// Sets uniforms of the current program, so the given program must already be in use. A disabled
// test becomes the function that always passes, so the shader needs no separate switch.
void HostShaders_SetAlphaTest(HostDevice::Impl* device, const HostShaderProgram& program)
{
    const uint32_t* rs = device->renderStates;
    glUniform1i(program.alphaFunction, rs[D3DRS_ALPHATESTENABLE] ? GLint(rs[D3DRS_ALPHAFUNC]) : GLint(D3DCMP_ALWAYS));
    // Just the low byte counts, which keeps the reference in 0 to 255: 0x180 becomes 128.
    glUniform1f(program.alphaReference, float(rs[D3DRS_ALPHAREF] & 0xFF));
}

// Needs the OpenGL context, so it must run before that goes. The wrappers stay allocated for their
// holders to release.
void HostShaders_ReleaseAll(HostDevice::Impl* device)
{
    for (auto& [key, program] : device->programs)
        if (program.program)
            glDeleteProgram(program.program);
    device->programs.clear();
    for (HostVertexShader* shader : device->liveVertexShaders) {
        glDeleteShader(shader->impl->shader);
        // A null device makes the later Release skip the sets and OpenGL objects that are cleaned
        // up here.
        shader->impl->device = nullptr;
    }
    for (HostPixelShader* shader : device->livePixelShaders) {
        glDeleteShader(shader->impl->shader);
        shader->impl->device = nullptr;
    }
    for (HostVertexDeclaration* declaration : device->liveDeclarations)
        declaration->impl->device = nullptr;
    device->liveDeclarations.clear();
    device->declaration = nullptr;
    device->liveVertexShaders.clear();
    device->livePixelShaders.clear();
    device->vertexShader = nullptr;
    device->pixelShader = nullptr;
    // OpenGL ignores a buffer name of 0, so stages that never uploaded need no check. Zeroing the
    // names afterwards marks the buffers as not yet made.
    glDeleteBuffers(2, device->constantBuffers);
    device->constantBuffers[0] = device->constantBuffers[1] = 0;
}

// ---------------------------------------------------------------------------
// Lights and material: the fixed-function programs light vertices with the
// enabled lights while lighting is on; the values are also read back.

int32_t HostDevice::SetLight(uint32_t index, const HostLight& light)
{
    if (index >= HOST_MAX_LIGHTS)
        return D3DERR_INVALIDCALL;
    impl->lights[index] = light;
    return D3D_OK;
}

int32_t HostDevice::GetLight(uint32_t index, HostLight* light)
{
    if (index >= HOST_MAX_LIGHTS || !light)
        return D3DERR_INVALIDCALL;
    *light = impl->lights[index];
    return D3D_OK;
}

int32_t HostDevice::LightEnable(uint32_t index, bool enable)
{
    if (index >= HOST_MAX_LIGHTS)
        return D3DERR_INVALIDCALL;
    impl->lightEnabled[index] = enable;
    return D3D_OK;
}

// On failure the caller's variable is left untouched, so the return code must be checked before it
// is used.
int32_t HostDevice::GetLightEnable(uint32_t index, bool* enable)
{
    if (index >= HOST_MAX_LIGHTS || !enable)
        return D3DERR_INVALIDCALL;
    *enable = impl->lightEnabled[index];
    return D3D_OK;
}

int32_t HostDevice::SetMaterial(const HostMaterial& material)
{
    impl->material = material;
    return D3D_OK;
}

int32_t HostDevice::GetMaterial(HostMaterial* material)
{
    if (!material)
        return D3DERR_INVALIDCALL;
    *material = impl->material;
    return D3D_OK;
}
