// The shader and texture-stage built-ins.
#include "Function/Function_Shader.h"

#include "Base/Error.h"
#include "Code/Code_Function.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_Device.h"
#include "Graphics_API/Graphics_RenderTarget.h"
#include "Graphics_API/Graphics_Shader.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Graphics_TexturePage.h"
#include "Graphics_API/Graphics_TextureObject.h"
#include "Graphics_API/Graphics_Transform.h"

#include <vector>

namespace {

// The shader of argument 0, or null after "Illegal shader handle".
Shader* ShaderArgument(RValue* args)
{
    // Callers must have checked that argument 0 is present, since no count reaches this function.
    Shader* shader = Shader_Get(GetArgInt32(args, 0));
    if (!shader)
        Error_ReportRuntime("Illegal shader handle", false);
    // Null comes back after the report too, so callers leave their result untouched in that case.
    return shader;
}

// The uniform setters draw what came before with the old values and make a
// pending shader choice current first.
void PrepareUniformWrite()
{
    // The flush has to come first. Batched geometry would otherwise be drawn with the new shader
    // or the new uniform value.
    GraphicsFlush();
    Shader_ApplyIfDirty();
}

// The first row of the array in argument 1, or false after the report.
bool ArrayArgument(RValue* args, const ArrayRow** row)
{
    // The kind is tested before pArray is read, because the pointer means something only for an
    // array value.
    if (ValueKind(args[1]) != VALUE_ARRAY || !args[1].pArray) {
        Error_ReportRuntime("Illegal argument type", false);
        return false;
    }
    // An array without rows still counts as a valid argument: the function returns true and sets
    // the row to null. Callers must therefore test the row as well as the return value.
    const ArrayRecord* array = args[1].pArray;
    *row = array->rowCount > 0 ? &array->rows[0] : nullptr;
    return true;
}

BUILTIN_ROUTINE(F_ShaderSet)
{
    if (argc >= 1)
        Shader_SetCurrent(GetArgInt32(args, 0));
}

BUILTIN_ROUTINE(F_ShaderReset)
{
    if (argc != 0) {
        Error_ReportRuntime("shader_set: Illegal argument count", false);
        return;
    }
    Shader_Reset();
}

BUILTIN_ROUTINE(F_ShaderGetUniform)
{
    // With too few arguments nothing is reported, and the result keeps the value the caller gave
    // it.
    if (argc < 2)
        return;
    if (const Shader* shader = ShaderArgument(args))
        ValueMakeReal(result, Shader_FindUniform(shader, GetArgString(args, 1)));
}

BUILTIN_ROUTINE(F_ShaderGetSamplerIndex)
{
    if (argc < 2)
        return;
    if (const Shader* shader = ShaderArgument(args))
        ValueMakeReal(result, Shader_FindSampler(shader, GetArgString(args, 1)));
}

// shader_set_uniform_i and _f: the uniform and 1 to 4 numbers.
template <class T, void (*setter)(int32_t, int32_t, const T*)>
BUILTIN_ROUTINE(F_ShaderSetUniform)
{
    if (argc < 2)
        return;
    PrepareUniformWrite();
    T values[4] = {};
    // The uniform takes up argument 0, so argc 3 gives two numbers. Anything past the fourth is
    // ignored: argc 7 still gives 4, the size of the array above.
    const int32_t count = std::min(argc - 1, 4);
    // Arguments are read by the element type, so integer uniforms do not pass through a float,
    // which would lose precision in large values.
    for (int32_t i = 0; i < count; ++i)
        values[i] = std::is_same_v<T, float> ? T(GetArgFloat(args, i + 1)) : T(GetArgInt32(args, i + 1));
    setter(GetArgInt32(args, 0), count, values);
}

// Unlike the version for single numbers, this one has no limit of four: the length of the first
// row decides how many elements are sent.
template <class T, void (*setter)(int32_t, int32_t, const T*)>
BUILTIN_ROUTINE(F_ShaderSetUniformArray)
{
    const ArrayRow* row = nullptr;
    if (argc < 2 || !ArrayArgument(args, &row))
        return;
    PrepareUniformWrite();
    if (!row || row->length <= 0) {
        Error_ReportRuntime("Illegal array count", false);
        return;
    }
    std::vector<T> values(static_cast<size_t>(row->length));
    // For integer uniforms the conversion drops the fraction, so an element of 2.7 is sent as 2.
    for (int32_t i = 0; i < row->length; ++i)
        values[size_t(i)] = T(ValueToReal(row->elements[i]));
    setter(GetArgInt32(args, 0), row->length, values.data());
}

BUILTIN_ROUTINE(F_ShaderSetUniformMatrix)
{
    if (argc < 1)
        return;
    // Sends one matrix, the world matrix as it stands at the moment of the call. A later change to
    // the transform does not reach the uniform until a script calls this again.
    PrepareUniformWrite();
    Shader_SetUniformMatrix(GetArgInt32(args, 0), 1, &g_transformState.matrices[MATRIX_WORLD].m[0][0]);
}

BUILTIN_ROUTINE(F_ShaderSetUniformMatrixArray)
{
    const ArrayRow* row = nullptr;
    if (argc < 2 || !ArrayArgument(args, &row))
        return;
    // Rounds down to whole matrices of 16 numbers: a row of 40 gives 32, which is two matrices,
    // and the last 8 are ignored. A row of 15 gives 0 and is reported below.
    const int32_t count = row ? row->length / 16 * 16 : 0;
    if (count < 16) {
        Error_ReportRuntime("Illegal array count", false);
        return;
    }
    PrepareUniformWrite();
    std::vector<float> values(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        values[size_t(i)] = float(ValueToReal(row->elements[i]));
    Shader_SetUniformMatrix(GetArgInt32(args, 0), count / 16, values.data());
}

BUILTIN_ROUTINE(F_ShaderIsCompiled)
{
    if (argc < 1)
        return;
    if (const Shader* shader = ShaderArgument(args))
        ValueMakeReal(result, shader->failed ? 0 : 1);
}

BUILTIN_ROUTINE(F_ShadersAreSupported)
{
    ValueMakeReal(result, Device_ShadersSupported() ? 1 : 0);
}

// The texture object of a texture value (slot id or texture-page handle).
TextureObject* TextureOfValue(int64_t value)
{
    // The value -1 stands for no texture and is caught before it can be taken for a slot.
    return value == -1 ? nullptr : Texture_Get(Texture_SlotOfValue(value));
}

BUILTIN_ROUTINE(F_TextureSetStage)
{
    if (argc < 2)
        return;
    // What is already batched must be drawn with the texture that was bound when it was queued.
    GraphicsFlush();
    const int32_t stage = GetArgInt32(args, 0);
    // A stage out of range is ignored without a report.
    if (stage >= 0 && stage < int32_t(HOST_TEXTURE_STAGES))
        TextureStage_Bind(stage, TextureOfValue(GetArgIntOrPointer(args, 1)));
}

// The template argument picks the axis, so one body serves both the width and the height built-in.
template <bool width>
BUILTIN_ROUTINE(F_TextureGetTexelSize)
{
    // The answer stays 1.0 without an argument, without a texture or with a size of 0, which also
    // avoids a division by zero. A texture 256 pixels wide gives 1 / 256 = 0.00390625.
    double size = 1.0;
    if (argc >= 1)
        if (const TextureObject* texture = TextureOfValue(GetArgIntOrPointer(args, 0))) {
            const int32_t pixels = width ? texture->Width() : texture->Height();
            size = pixels > 0 ? 1.0 / pixels : 1.0;
        }
    ValueMakeReal(result, size);
}

const BuiltinTableEntry kShaderBuiltins[] = {
    {"shader_set", F_ShaderSet, 1, false},
    // Registered as taking no arguments, its normal call: the bytecode check
    // would refuse every call without one otherwise.
    {"shader_reset", F_ShaderReset, 1, false},
    {"shader_get_uniform", F_ShaderGetUniform, 2, false},
    {"shader_get_sampler_index", F_ShaderGetSamplerIndex, 2, false},
    {"shader_set_uniform_i", F_ShaderSetUniform<int32_t, Shader_SetUniformInt>, -1, false},
    {"shader_set_uniform_f", F_ShaderSetUniform<float, Shader_SetUniformFloat>, -1, false},
    {"shader_set_uniform_i_array", F_ShaderSetUniformArray<int32_t, Shader_SetUniformIntArray>, 2, false},
    {"shader_set_uniform_f_array", F_ShaderSetUniformArray<float, Shader_SetUniformFloatArray>, 2, false},
    {"shader_set_uniform_matrix", F_ShaderSetUniformMatrix, 1, false},
    {"shader_set_uniform_matrix_array", F_ShaderSetUniformMatrixArray, 2, false},
    {"shader_is_compiled", F_ShaderIsCompiled, 1, false},
    {"shaders_are_supported", F_ShadersAreSupported, 0, false},
    {"texture_set_stage", F_TextureSetStage, 2, false},
    {"texture_get_texel_width", F_TextureGetTexelSize<true>, 1, false},
    {"texture_get_texel_height", F_TextureGetTexelSize<false>, 1, false},
};

} // namespace

void Shader_RegisterBuiltins()
{
    Builtin_RegisterTable(kShaderBuiltins);
}
