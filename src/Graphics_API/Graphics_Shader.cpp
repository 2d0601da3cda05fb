/*
 * Reads shader records from the data file, compiles each into a vertex and pixel shader pair and
 * feeds the applied pair its uniforms. A record that does not compile stays in the table with its
 * error, which is reported when the shader is applied. Selecting a shader just notes the wish;
 * Shader_Apply flushes the batch, sets the device shaders and then uploads matrices and lighting.
 * Uniform writes go to the applied shader, so a selection has to be applied before its uniforms
 * are set.
 */
#include "Graphics_API/Graphics_Shader.h"

#include "Platform/Console.h"
#include "Base/Error.h"
#include "Base/Error_Context.h"
#include "Code/Code_Constant.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_Device.h"
#include "Graphics_API/Graphics_Light.h"
#include "Graphics_API/Graphics_RenderTarget.h"
#include "Graphics_API/Graphics_Transform.h"
#include "Support/Support_ChunkRegistry.h"
#include "Support/Support_DataFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

ShaderState g_shaderState;

namespace {

// The table owns the shaders through pointers, so a Shader address held in g_shaderState stays
// valid while the vector grows.
struct ShaderTable {
    std::vector<std::unique_ptr<Shader>> shaders;
};
ShaderTable g_shaders;

// ---------------------------------------------------------------------------
// Reading.

// One record at a file offset; false when it does not fit the block.
bool ReadRecord(uint32_t offset, Shader* shader)
{
    // A record holds the name offset at 0, the type at 4, eight text offsets from 8, the attribute
    // count at 40 and the attribute names from 44. An extended record goes on with a version and
    // pairs of blob offset and size.
    uint32_t nameOffset, type, count;
    if (!DataFile_U32(offset, nameOffset, "shader name") || !DataFile_U32(offset + 4, type, "shader type"))
        return false;
    shader->name = nameOffset ? DataFile_Text(nameOffset, "shader name") : "";
    // The top bit marks an extended record and the rest is the type: 0x80000001 is an extended
    // record of type 1.
    const bool extended = (type & 0x80000000u) != 0;
    shader->type = int32_t(type & 0x7FFFFFFFu);
    for (int t = 0; t < 8; ++t) {
        uint32_t textOffset;
        if (!DataFile_U32(offset + 8 + 4 * uint64_t(t), textOffset, "shader text"))
            return false;
        shader->texts[t] = DataFile_Text(textOffset, "shader text");
    }
    // The whole array is checked here because the loop below loads its entries without a check of
    // its own.
    if (!DataFile_U32(offset + 40, count, "shader attribute count") ||
        !DataFile_CheckArray(offset + 44, count, 4, "shader attribute names"))
        return false;
    for (uint32_t a = 0; a < count; ++a)
        shader->attributes.push_back(
            DataFile_Text(DataFile_LoadU32(g_DataFile.base + offset + 44 + 4 * a), "shader attribute name"));
    // Computed in 64 bits so that a large count cannot wrap round. With two attributes the
    // extension starts at offset + 52.
    uint64_t at = offset + 44 + 4 * uint64_t(count);
    if (extended) {
        uint32_t version;
        if (!DataFile_U32(at, version, "shader version"))
            return false;
        at += 4;
        const int pairs = version >= 2 ? 6 : version >= 1 ? 4 : 0;
        for (int b = 0; b < pairs; ++b, at += 8) {
            uint32_t blobOffset, size;
            if (!DataFile_U32(at, blobOffset, "shader blob") || !DataFile_U32(at + 4, size, "shader blob size"))
                return false;
            // Sizes are kept for the first four blobs. A blob offset that is 0 or out of range
            // leaves its pointer unset without failing the record.
            if (b < 4)
                shader->sizes[b] = size;
            const uint64_t checked = b < 4 ? size : 1;
            if (blobOffset != 0 && DataFile_InRange(blobOffset, checked))
                shader->blobs[b] = g_DataFile.base + blobOffset;
        }
    }
    // The text reads above are not checked one by one, so the damage state is asked for once at
    // the end.
    return !DataFile_IsDamaged();
}

// ---------------------------------------------------------------------------
// Compiling.

void Fail(Shader* shader, int32_t stage, std::string text)
{
    // Nothing is reported here; Shader_Apply raises the stored text when the shader is put to use.
    shader->failed = true;
    shader->errorText = std::move(text);
    shader->failedStage = stage;
}

void AddUniforms(DeviceShader* device, const HostShaderCode& code, bool vertex)
{
    for (const HostShaderConstant& c : code.constants) {
        ShaderUniform u;
        u.name = c.name;
        // The handle is the position in the combined list. Vertex constants are added first, so a
        // name used in both stages gets two entries and a lookup finds the vertex one.
        u.handle = uint32_t(device->uniforms.size());
        u.vertex = vertex;
        u.registerIndex = c.registerIndex;
        u.registerCount = c.registerCount;
        u.parameterClass = c.parameterClass;
        u.bytes = c.bytes;
        u.type = c.type;
        u.columns = c.columns;
        u.rows = c.rows;
        u.rowsColumns = c.rows * c.columns;
        u.elements = c.elements;
        u.byteOffset = c.byteOffset;
        device->uniforms.push_back(std::move(u));
    }
}

// Compiles one stage; false with the shader failed when it does not.
bool CompileStage(Shader* shader, HostShaderStage stage, HostShaderCode* code)
{
    const bool vertex = stage == HostShaderStage::Vertex;
    const int32_t stageNumber = vertex ? SHADER_STAGE_VERTEX : SHADER_STAGE_FRAGMENT;
    std::string messages;
    const bool compiled = Host_CompileShader(stage, vertex ? shader->texts[4] : shader->texts[5], "main", code,
                                             &messages);
    // A message of any kind fails the stage, even if code was produced.
    if (!messages.empty()) {
        g_scriptConsole->Output(vertex ? "Error in vertex shader \"%s\":\n\n %s\n" : "Error in fragment shader \"%s\"\n\n %s\n",
                                shader->name, messages.c_str());
        Fail(shader, stageNumber, messages);
        return false;
    }
    // A failure without a message gets a fixed text, so the error report is not empty.
    if (!compiled) {
        Fail(shader, stageNumber, "D3DXCompile failed - result\n");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Uniform writes: values are laid out in registers of four 32-bit
// components and stored in the uniform's component type, never past the
// uniform's own bytes (neighbours may share its last register).

const ShaderUniform* AppliedUniform(int32_t index)
{
    // The applied shader counts here, not the wanted one. The -1 of a failed lookup gives null,
    // which turns the setters into no-ops for uniforms a shader does not have.
    const Shader* shader = g_shaderState.applied;
    if (!shader || !shader->device || index < 0 || size_t(index) >= shader->device->uniforms.size())
        return nullptr;
    return &shader->device->uniforms[size_t(index)];
}

void WriteComponents(const ShaderUniform& u, const double* components, uint32_t count)
{
    HostDevice* device = g_deviceState.device;
    if (!device)
        return;
    // Whichever is smaller, the uniform's bytes or its registers at 16 bytes each, bounds the
    // write. A three-component float with 12 bytes in one register takes 3 of the 4 words offered,
    // leaving the last one to a neighbour.
    const uint32_t limit = std::min(u.bytes, u.registerCount * 16);
    count = std::min(count, limit / 4);
    std::vector<uint32_t> words(count);
    for (uint32_t i = 0; i < count; ++i) {
        // Type 3 stores the bits of a float; other types are converted to integers, which cuts off
        // fractions.
        if (u.type == 3) {
            const float f = float(components[i]);
            std::memcpy(&words[i], &f, 4);
        } else {
            words[i] = uint32_t(int32_t(components[i]));
        }
    }
    if (count > 0)
        device->SetShaderConstants(u.vertex ? HostShaderStage::Vertex : HostShaderStage::Pixel, u.byteOffset,
                                   words.data(), count * 4);
}

bool TransposesMatrices(const ShaderUniform& u)
{
    const Shader* shader = g_shaderState.applied;
    // Applies to square matrices of at least 2 × 2 in shaders of type 1; vectors and single values
    // keep their order.
    return shader && shader->type == 1 && u.rows == u.columns && u.rows >= 2;
}

// Missing components are written as 0 and those beyond four are ignored: the two values 1 and 2 go
// out as 1, 2, 0, 0. WriteComponents then trims the four to what the uniform holds.
template <class T>
void SetScalarOrVector(int32_t uniform, int32_t count, const T* values)
{
    const ShaderUniform* u = AppliedUniform(uniform);
    if (!u)
        return;
    double registerValues[4] = {};
    for (int32_t i = 0; i < std::clamp(count, 0, 4); ++i)
        registerValues[i] = double(values[i]);
    WriteComponents(*u, registerValues, 4);
}

// Spreads tightly packed values over registers of four, each matrix row or vector starting a new
// register, with unused components left at 0.
template <class T>
void SetArray(int32_t uniform, int32_t count, const T* values)
{
    const ShaderUniform* u = AppliedUniform(uniform);
    if (!u || count <= 0)
        return;
    std::vector<double> registers;
    // Whole four-component vectors already have the register layout and are taken as they are.
    if (u->columns == 4 && u->rows == 1 && count % 4 == 0) {
        registers.assign(values, values + count);
    } else {
        const uint32_t rows = std::max(1u, u->rows), columns = std::max(1u, u->columns);
        const uint32_t perElement = rows * columns;
        // Rounds up, so a partly filled last element is still written: 7 values for
        // three-component vectors make 3 elements, padded with zeros.
        const uint32_t elements = (uint32_t(count) + perElement - 1) / perElement;
        registers.assign(size_t(elements) * rows * 4, 0.0);
        for (uint32_t i = 0; i < uint32_t(count); ++i) {
            const uint32_t element = i / perElement, within = i % perElement;
            // For three-component vectors, value 4 is element 1, column 1 and lands in component
            // 5. In a transposed 2 × 2 matrix, value 1 moves from row 0, column 1 to row 1, column
            // 0, which is component 4.
            uint32_t row = within / columns, column = within % columns;
            if (TransposesMatrices(*u))
                std::swap(row, column);
            registers[(size_t(element) * rows + row) * 4 + column] = double(values[i]);
        }
    }
    WriteComponents(*u, registers.data(), uint32_t(registers.size()));
}

} // namespace

// Either pointer can be null, because a compile that stops half-way destroys the object with one
// shader made or none.
DeviceShader::~DeviceShader()
{
    if (vertexShader)
        vertexShader->Release();
    if (pixelShader)
        pixelShader->Release();
}

bool Shader_Compile(Shader* shader)
{
    const char* vertexText = shader->texts[4];
    const char* fragmentText = shader->texts[5];
    HostDevice* device = g_deviceState.device;
    // Returns false without marking the shader failed; Shader_Load tells this case apart and fills
    // in the error itself.
    if (!vertexText || !*vertexText || !fragmentText || !*fragmentText || !device)
        return false;
    HostShaderCode vertexCode, pixelCode;
    if (!CompileStage(shader, HostShaderStage::Vertex, &vertexCode))
        return false;
    auto made = std::make_unique<DeviceShader>();
    if (device->CreateVertexShader(vertexCode, &made->vertexShader) != D3D_OK) {
        // Nulled so that the destructor does not release a shader that was not created.
        made->vertexShader = nullptr;
        Fail(shader, SHADER_STAGE_VERTEX, "D3DXCompile failed - result\n");
        return false;
    }
    if (!CompileStage(shader, HostShaderStage::Pixel, &pixelCode))
        return false;
    if (device->CreatePixelShader(pixelCode, &made->pixelShader) != D3D_OK) {
        made->pixelShader = nullptr;
        Fail(shader, SHADER_STAGE_FRAGMENT, "D3DXCompile failed - result\n");
        return false;
    }
    AddUniforms(made.get(), vertexCode, true);
    AddUniforms(made.get(), pixelCode, false);
    // The pair is attached once both stages exist, so a shader with a device part is complete. The
    // lookups below search that part and therefore have to follow; they give -1 for names the
    // shader does not declare.
    shader->device = std::move(made);
    shader->baseTextureSampler = Shader_FindSampler(shader, "lw_BaseTexture");
    shader->uniformMatrices = Shader_FindUniform(shader, "lw_Matrices");
    shader->uniformLightsDirection = Shader_FindUniform(shader, "lw_Lights_Direction");
    shader->uniformLightsPosRange = Shader_FindUniform(shader, "lw_Lights_PosRange");
    shader->uniformLightsColour = Shader_FindUniform(shader, "lw_Lights_Colour");
    shader->uniformAmbientColour = Shader_FindUniform(shader, "lw_AmbientColour");
    shader->uniformLightingEnabled = Shader_FindUniform(shader, "lw_LightingEnabled");
    return true;
}

bool Shader_Load(uint8_t* payload, uint32_t length, uint8_t*)
{
    // The old table goes first, so even a failed load leaves none of the earlier shaders behind.
    Shader_FreeAll();
    uint32_t count;
    if (!DataFile_OffsetList(payload, length, count, "shader"))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = DataFile_LoadU32(payload + 4 + 4 * i);
        // Empty entries take no index: offsets with a zero in the middle of three give shaders 0
        // and 1.
        if (offset == 0)
            continue;
        auto shader = std::make_unique<Shader>();
        // A damaged record ends the load; the shaders read before it stay in the table.
        if (!ReadRecord(offset, shader.get()))
            return false;
        shader->index = Shader_Count();
        Shader* record = shader.get();
        g_shaders.shaders.push_back(std::move(shader));
        if (!Shader_Compile(record) && !record->failed) {
            g_runnerConsole->Output("Invalid shader (is it marked as incompatible type for this target?) \"%s\":\n",
                                    record->name);
            Fail(record, SHADER_STAGE_VERTEX, "Invalid shader");
        }
    }
    return true;
}

int32_t Shader_Count()
{
    return int32_t(g_shaders.shaders.size());
}

Shader* Shader_Get(int32_t index)
{
    return index >= 0 && index < Shader_Count() ? g_shaders.shaders[size_t(index)].get() : nullptr;
}

bool Shader_Exists(int32_t index)
{
    return Shader_Get(index) != nullptr;
}

int32_t Shader_Find(const char* name)
{
    if (!name)
        return -1;
    // The first match wins when two shaders share a name.
    for (const auto& shader : g_shaders.shaders)
        if (shader->name && std::strcmp(shader->name, name) == 0)
            return shader->index;
    return -1;
}

void Shader_FreeAll()
{
    // The device lets go of the applied shaders before the table releases them.
    if (g_shaderState.applied && g_deviceState.device) {
        g_deviceState.device->SetVertexShader(nullptr);
        g_deviceState.device->SetPixelShader(nullptr);
        TextureStage_SetBaseStage(0);
    }
    // Also drops the wanted and applied pointers, which would dangle once the table is emptied.
    g_shaderState = ShaderState{};
    std::vector<std::unique_ptr<Shader>>().swap(g_shaders.shaders);
}

void Shader_RegisterModule()
{
    DataFile_RegisterChunkReader("SHDR", Shader_Load);
    g_assetLookups[ASSET_SHADER] = Shader_Find;
}

int32_t Shader_FindUniform(const Shader* shader, const char* name)
{
    if (!shader || !shader->device || !name)
        return -1;
    const auto& uniforms = shader->device->uniforms;
    const std::string underscored = std::string("_") + name;
    // The whole list is searched for the name with a leading underscore before the plain name is
    // tried, so the underscored one wins wherever it stands.
    for (const std::string& wanted : {underscored, std::string(name)})
        for (size_t i = 0; i < uniforms.size(); ++i)
            if (uniforms[i].name == wanted)
                return int32_t(i);
    return -1;
}

int32_t Shader_FindSampler(const Shader* shader, const char* name)
{
    const int32_t found = Shader_FindUniform(shader, name);
    // For a sampler the register index is the texture stage to bind on.
    return found < 0 ? -1 : int32_t(shader->device->uniforms[size_t(found)].registerIndex);
}

void Shader_Select(Shader* shader)
{
    g_shaderState.wanted = shader;
    // Selecting the applied shader again cancels a pending change, so switching away and back with
    // no apply between costs no flush.
    g_shaderState.dirty = shader != g_shaderState.applied;
}

void Shader_Apply()
{
    ShaderState& s = g_shaderState;
    // Waiting vertices were batched under the previous shader and have to be drawn with it.
    GraphicsFlush();
    s.dirty = false;
    // Set before the uploads below, because the uniform setters write to the applied shader.
    s.applied = s.wanted;
    HostDevice* device = g_deviceState.device;
    Shader* shader = s.applied;
    if (device) {
        // A failed or uncompiled shader sets null on the device, which means fixed-function
        // drawing.
        const bool usable = shader && !shader->failed && shader->device;
        device->SetVertexShader(usable ? shader->device->vertexShader : nullptr);
        device->SetPixelShader(usable ? shader->device->pixelShader : nullptr);
    }
    if (shader && shader->failed) {
        const CurrentEvent saved = g_currentEvent;
        // The current event is swapped for the report, so the error is attributed to the shader,
        // and put back afterwards.
        g_currentEvent = {EVENT_TYPE_SHADER, 0, 0, 0};
        g_shaderErrorName = shader->name;
        g_shaderErrorFragment = shader->failedStage == SHADER_STAGE_FRAGMENT;
        Error_ReportRuntime(shader->errorText.c_str(), false);
        g_currentEvent = saved;
    }
    if (!shader || !shader->device) {
        TextureStage_SetBaseStage(0);
        return;
    }
    Shader_UploadMatrices();
    // A shader without the base texture sampler has -1 here and uses stage 0.
    TextureStage_SetBaseStage(std::max(shader->baseTextureSampler, 0));
    const LightState& l = g_lightState;
    // Unpacks the bytes from the lowest up and scales them to 0..1; a byte of 128 becomes about
    // 0.502.
    const float ambient[4] = {float(l.ambient & 0xFF) / 255.0f, float((l.ambient >> 8) & 0xFF) / 255.0f,
                              float((l.ambient >> 16) & 0xFF) / 255.0f, float((l.ambient >> 24) & 0xFF) / 255.0f};
    Shader_SetUniformFloat(shader->uniformAmbientColour, 4, ambient);
    float colours[LIGHT_COUNT][4];
    for (int32_t i = 0; i < LIGHT_COUNT; ++i)
        for (int c = 0; c < 4; ++c)
            colours[i][c] = l.colour[i][c] * l.enabled[i];
    // 32 floats are eight lights of four components, so the light arrays must hold at least eight.
    Shader_SetUniformFloatArray(shader->uniformLightsDirection, 32, &l.direction[0][0]);
    Shader_SetUniformFloatArray(shader->uniformLightsColour, 32, &colours[0][0]);
    Shader_SetUniformFloatArray(shader->uniformLightsPosRange, 32, &l.position[0][0]);
    Shader_SetUniformBool(shader->uniformLightingEnabled, l.lighting);
}

void Shader_ApplyIfDirty()
{
    if (g_shaderState.dirty)
        Shader_Apply();
}

bool Shader_SetCurrent(int32_t index)
{
    Shader* shader = nullptr;
    // -1 selects no shader and is no error; another index without a shader is reported and leaves
    // the selection as it was.
    if (index != -1 && !(shader = Shader_Get(index))) {
        Error_ReportRuntime("Illegal shader handle", false);
        return false;
    }
    Shader_Select(shader);
    Shader_ApplyIfDirty();
    return true;
}

void Shader_Reset()
{
    GraphicsFlush();
    if (g_shaderState.wanted)
        Shader_Select(nullptr);
    Shader_ApplyIfDirty();
}

// Takes 16 floats for each matrix. WriteComponents cuts the data to the uniform's size, so a
// uniform with room for fewer matrices receives the first ones.
void Shader_SetUniformMatrix(int32_t uniform, int32_t count, const float* matrices)
{
    const ShaderUniform* u = AppliedUniform(uniform);
    if (!u || count <= 0)
        return;
    // In a type 1 shader, a 4 × 4 uniform gets rows and columns exchanged: component 1 is read
    // from source element 4.
    const bool transpose = u->rows == 4 && u->columns == 4 && g_shaderState.applied->type == 1;
    std::vector<double> components(size_t(count) * 16);
    for (int32_t m = 0; m < count; ++m)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                components[size_t(m) * 16 + size_t(r) * 4 + size_t(c)] =
                    matrices[size_t(m) * 16 + (transpose ? size_t(c) * 4 + size_t(r) : size_t(r) * 4 + size_t(c))];
    WriteComponents(*u, components.data(), uint32_t(components.size()));
}

void Shader_SetUniformFloat(int32_t uniform, int32_t count, const float* values)
{
    SetScalarOrVector(uniform, count, values);
}

void Shader_SetUniformInt(int32_t uniform, int32_t count, const int32_t* values)
{
    SetScalarOrVector(uniform, count, values);
}

void Shader_SetUniformBool(int32_t uniform, bool value)
{
    // Passed as the integer 1 or 0, which WriteComponents turns into a float if the uniform has
    // that type.
    const int32_t values[1] = {value ? 1 : 0};
    SetScalarOrVector(uniform, 1, values);
}

void Shader_SetUniformFloatArray(int32_t uniform, int32_t count, const float* values)
{
    SetArray(uniform, count, values);
}

void Shader_SetUniformIntArray(int32_t uniform, int32_t count, const int32_t* values)
{
    SetArray(uniform, count, values);
}

void Shader_UploadMatrices()
{
    const Shader* shader = g_shaderState.applied;
    if (!shader || shader->uniformMatrices < 0)
        return;
    const TransformState& t = g_transformState;
    // The order is fixed: view, projection, world, world-view, world-view-projection. The shader's
    // matrix array is indexed by it, so changing it here would break existing shader texts.
    const Matrix4* five[5] = {&t.matrices[MATRIX_VIEW], &t.matrices[MATRIX_PROJECTION], &t.matrices[MATRIX_WORLD],
                              &t.worldView, &t.worldViewProjection};
    float values[5 * 16];
    for (int i = 0; i < 5; ++i)
        std::memcpy(values + 16 * i, &five[i]->m[0][0], 64);
    Shader_SetUniformMatrix(shader->uniformMatrices, 5, values);
}

void Shader_MatricesChanged() {}
