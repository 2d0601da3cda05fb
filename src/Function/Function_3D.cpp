// The "3D.." group: most routines read their arguments and call one engine
// operation; the light routines keep a copy of each light's settings so that
// scripts can read them back.
#include "Function/Function_3D.h"

#include "Platform/Console.h"
#include "Base/Error.h"
#include "Code/Code_Function.h"
#include "Function/Function_3DRoutines.h"
#include "Function/Function_Arguments.h"
#include "Function/Function_Graphics.h"
#include "Graphics_API/Graphics_3D.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_GPUState.h"
#include "Graphics_API/Graphics_Light.h"
#include "Graphics_API/Graphics_Model.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Graphics_Transform.h"
#include "Support/Support_SaveArea.h"
#include "Option/Option_Header.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Connects script function names to the engine's 3-D drawing, light, model and flush operations. A
// table entry either wraps one operation through Op or names a routine that reads its own
// arguments and fills the result. The light and lighting routines write g_lightState as well as
// calling the engine, and the routines that read settings back answer from that copy alone.
// ThreeD_RegisterBuiltins resets the copy first, then chooses the tables by g_NewBehaviour.
template <auto operation>
constexpr TRoutine Op = Builtin_Operation<operation>;

// Model file names must be shorter than this, so 1023 characters is the longest accepted. A longer
// name counts as not found when loading and ends a save without a message.
constexpr size_t kPathLimit = 1024;

bool Start3D()
{
    return Graphics_Set3DMode(true);
}

bool End3D()
{
    return Graphics_Set3DMode(false);
}

// The copy and the engine have to change together, because GetLighting reads only the copy.
void SetLighting(bool on)
{
    g_lightState.lighting = on;
    Graphics_SetLighting(on);
}

// Answers from the copy, so a direct call to Graphics_SetLighting that bypasses SetLighting would
// not show here.
bool GetLighting()
{
    return g_lightState.lighting;
}

BUILTIN_ROUTINE(F_SetFog)
{
    const double colour = std::nearbyint(GetArgReal(args, 1)); // halves to even
    // The colour goes through int64_t because converting a negative double straight to an unsigned
    // type is undefined; this way -1 wraps to 0xFFFFFFFF.
    Graphics_SetFog(GetArgBool(args, 0), uint32_t(int64_t(colour)), GetArgInt32(args, 2), GetArgInt32(args, 3));
}

// The script's number reaches the render state as it is, not reduced to 0 or 1.
void EnableAlphaBlend(int32_t value)
{
    GPUState::SetRenderState(GPU_RS_ALPHABLENDENABLE, uint32_t(value));
}

int32_t Flush()
{
    GraphicsFlush();
    return 0;
}

// The batch is flushed before the textures, since quads still waiting in it may refer to them. The
// script gets a plain 0.
int32_t TextureFlush()
{
    GraphicsFlush();
    Texture_FlushAll();
    return 0;
}

// Shares Draw3D_PrimitiveBegin with d3d_primitive_begin_texture, passing -1 where that name takes
// its texture from the script.
void Primitive(int32_t kind)
{
    Draw3D_PrimitiveBegin(kind, -1);
}

// Transform_Vertex works in place through the three pointers, so the array is built from x, y and
// z only after the call. The arithmetic is in float and the results are widened to double for the
// script.
BUILTIN_ROUTINE(F_TransformVertex)
{
    float x = GetArgFloat(args, 0), y = GetArgFloat(args, 1), z = GetArgFloat(args, 2);
    Transform_Vertex(&x, &y, &z);
    const double values[3] = {x, y, z};
    Graphics_MakeArrayResult(result, 3, values);
}

// Lights.

// Red, green, blue (each byte / 255) and alpha 1 of a colour value.
void StoreColour(int32_t index, uint32_t colour)
{
    // Red is the lowest byte: 0x4080FF is stored as 1.0, about 0.502, about 0.251 and 1.0. The top
    // byte of the colour is dropped. The index is not checked here, so callers must have passed
    // LightIndexValid first.
    float* c = g_lightState.colour[index];
    c[0] = float(colour & 0xFF) / 255.0f;
    c[1] = float((colour >> 8) & 0xFF) / 255.0f;
    c[2] = float((colour >> 16) & 0xFF) / 255.0f;
    c[3] = 1.0f;
}

bool LightIndexValid(int32_t index)
{
    // The unsigned comparison also rejects negative indices: -1 becomes 4294967295, far above the
    // count. Callers return at once on false, so a bad index changes neither the copy nor the
    // engine.
    if (uint32_t(index) < uint32_t(LIGHT_COUNT))
        return true;
    // The upper bound is spelled out in the text and has to be kept in step with LIGHT_COUNT by
    // hand.
    Error_ReportRuntime("Light index out of range - must be between 0 and 7 (inclusive)", false);
    return false;
}

void SetFour(float out[4], float a, float b, float c, float d)
{
    out[0] = a;
    out[1] = b;
    out[2] = c;
    out[3] = d;
}

// The ambient colour is kept as the raw value, not split into floats as StoreColour does, so
// LightGetAmbient can return exactly what was set.
void LightDefineAmbient(uint32_t colour)
{
    g_lightState.ambient = colour;
    Light_DefineAmbient(colour);
}

// Normalises the direction, then keeps it negated while the engine gets it with its original sign.
// For (3, 0, 4) the length is 5 and n is 0.2: the copy holds (-0.6, 0, -0.8, 1) and the engine
// receives (0.6, 0, 0.8). A script that reads the light back therefore sees the reversed unit
// vector.
void LightDefineDirection(int32_t index, float dx, float dy, float dz, uint32_t colour)
{
    if (!LightIndexValid(index))
        return;
    // A direction of length 0 has no normal: it is kept as 0, which lights nothing.
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Without the test a zero vector would give 1/0, and infinity times 0 is NaN in every
    // component.
    const float n = length > 0.0f ? 1.0f / length : 0.0f;
    LightState& l = g_lightState;
    // Kind 0 makes F_LightGet return the direction; kind 1 makes it return the position.
    l.kind[index] = 0;
    SetFour(l.direction[index], -n * dx, -n * dy, -n * dz, 1.0f);
    // A slot can be redefined as the other kind, so the values of an earlier point light are
    // cleared.
    SetFour(l.position[index], 0, 0, 0, 0);
    StoreColour(index, colour);
    // The alpha byte is forced to 255 for the engine, in line with the alpha of 1 that StoreColour
    // keeps.
    Light_DefineDirection(index, n * dx, n * dy, n * dz, colour | 0xFF000000u);
}

// The range travels as the fourth component of the position, which is how F_LightGet returns it.
// The direction is cleared in case the slot held a directional light before.
void LightDefinePoint(int32_t index, float x, float y, float z, float range, uint32_t colour)
{
    if (!LightIndexValid(index))
        return;
    LightState& l = g_lightState;
    l.kind[index] = 1;
    SetFour(l.position[index], x, y, z, range);
    SetFour(l.direction[index], 0, 0, 0, 0);
    StoreColour(index, colour);
    Light_DefinePoint(index, x, y, z, range, colour);
}

// Enabling and defining are independent in the copy: this leaves kind, colour and vectors alone,
// and the define routines leave the flag alone. The flag is a float because the copy is read back
// as plain numbers.
void LightEnable(int32_t index, bool on)
{
    if (!LightIndexValid(index))
        return;
    g_lightState.enabled[index] = on ? 1.0f : 0.0f;
    Light_Enable(index, on);
}

// A double holds any 32-bit colour exactly, so nothing is lost on the way to the script.
double LightGetAmbient()
{
    return double(g_lightState.ambient);
}

// Returns seven numbers: the enabled flag, the kind, four vector components and the colour. The
// table names this routine directly, without Builtin_ReadsAtLeast, so it checks the argument count
// itself before reading the index. After either error it returns without building an array.
BUILTIN_ROUTINE(F_LightGet)
{
    if (argc != 1) {
        Error_ReportRuntime("draw_light_get() - wrong number of arguments - should take light index", false);
        return;
    }
    const int32_t index = GetArgInt32(args, 0);
    if (uint32_t(index) >= uint32_t(LIGHT_COUNT)) {
        Error_ReportRuntime("draw_light_get() - light index out of range", false);
        return;
    }
    const LightState& l = g_lightState;
    // A point light gives x, y, z and range; any other kind gives the negated unit direction that
    // LightDefineDirection stored, followed by 1.
    const float* p = l.kind[index] == 1 ? l.position[index] : l.direction[index];
    const float* c = l.colour[index];
    auto byte = [](float v) { return uint32_t(int32_t(v * 255.0f)) & 0xFF; };
    // Packs the floats back with red lowest and alpha highest. A light defined with 0x0000FF is
    // kept as (1, 0, 0, 1) and reads back as 0xFF0000FF, or 4278190335, so the result carries an
    // alpha the script need not have given.
    const uint32_t colour = byte(c[3]) << 24 | byte(c[2]) << 16 | byte(c[1]) << 8 | byte(c[0]);
    const double values[7] = {l.enabled[index], double(l.kind[index]), p[0], p[1], p[2], p[3], double(colour)};
    Graphics_MakeArrayResult(result, 7, values);
}

// Models.

BUILTIN_ROUTINE(F_ModelLoad)
{
    // The name is the second argument; the first is the model to load into.
    const char* name = GetArgString(args, 1);
    std::string path;
    if (name && std::strlen(name) < kPathLimit) {
        // The save area is asked first, so a file there takes precedence over a bundled one of the
        // same name.
        if (SaveArea_FileExists(name))
            path = SaveArea_ResolveName(name);
        else if (Bundle_FileExists(name))
            path = Bundle_ResolveName(name);
    }
    // An empty path covers a null name, one that is too long and one found in neither place; all
    // of them answer 0.
    if (path.empty()) {
        g_runnerConsole->Output("d3d_model_load - unable to find file %s\n", name ? name : "");
        ValueSetReal(result, 0);
        return;
    }
    // From here on the name cannot be null, because the path is filled only when there was one.
    const bool loaded = Model_Load(GetArgInt32(args, 0), path);
    if (!loaded)
        g_runnerConsole->Output("d3d_model_load - not a model file %s\n", name);
    ValueSetReal(result, loaded ? 1 : 0);
}

// Writes to the save area only, never to the bundle. A missing or overlong name ends the routine
// quietly, and no result is set on any path.
BUILTIN_ROUTINE(F_ModelSave)
{
    const char* name = GetArgString(args, 1);
    const std::string path = name && std::strlen(name) < kPathLimit ? SaveArea_ResolveName(name) : std::string();
    if (path.empty())
        return;
    // Opening a file for writing does not create its folders, so they have to exist before the
    // model is saved.
    File_CreateParentDirectories(path);
    Model_Save(GetArgInt32(args, 0), path);
}

// In the group's order; British and American names share one routine. Every
// name begins with d3d_ (outside the layer runtime only) but the last two.
const BuiltinTableEntry kD3DBuiltins[] = {
    {"d3d_start", Op<Start3D>, 0, true},
    {"d3d_end", Op<End3D>, 0, true},
    {"d3d_set_perspective", Op<Graphics_SetPerspective>, 1, true},
    {"d3d_set_hidden", Op<Graphics_SetHidden>, 1, true},
    {"d3d_set_depth", Op<Graphics_SetDepth>, 1, true},
    {"d3d_set_lighting", Op<SetLighting>, 1, true},
    {"d3d_set_shading", Op<Graphics_SetShading>, 1, true},
    {"d3d_set_fog", Builtin_ReadsAtLeast<F_SetFog, 4>, 4, true},
    {"d3d_set_culling", Op<Graphics_SetCulling>, 1, true},
    {"d3d_set_zwriteenable", Op<Graphics_SetZWriteEnable>, 1, true},
    {"d3d_primitive_begin", Op<Primitive>, 1, true},
    {"d3d_primitive_begin_texture", Op<Draw3D_PrimitiveBegin>, 2, true},
    {"d3d_primitive_end", Op<Draw3D_PrimitiveEnd>, 0, true},
    {"d3d_vertex", Op<Draw3D_Vertex>, 3, true},
    {"d3d_vertex_color", Op<Draw3D_VertexColour>, 5, true},
    {"d3d_vertex_colour", Op<Draw3D_VertexColour>, 5, true},
    {"d3d_vertex_texture", Op<Draw3D_VertexTexture>, 5, true},
    {"d3d_vertex_texture_color", Op<Draw3D_VertexTextureColour>, 7, true},
    {"d3d_vertex_texture_colour", Op<Draw3D_VertexTextureColour>, 7, true},
    {"d3d_vertex_normal", Op<Draw3D_VertexNormal>, 6, true},
    {"d3d_vertex_normal_color", Op<Draw3D_VertexNormalColour>, 8, true},
    {"d3d_vertex_normal_colour", Op<Draw3D_VertexNormalColour>, 8, true},
    {"d3d_vertex_normal_texture", Op<Draw3D_VertexNormalTexture>, 8, true},
    {"d3d_vertex_normal_texture_color", Op<Draw3D_VertexNormalTextureColour>, 10, true},
    {"d3d_vertex_normal_texture_colour", Op<Draw3D_VertexNormalTextureColour>, 10, true},
    {"d3d_draw_block", Op<Draw3D_Block>, 9, true},
    {"d3d_draw_cylinder", Op<Draw3D_Cylinder>, 11, true},
    {"d3d_draw_cone", Op<Draw3D_Cone>, 11, true},
    {"d3d_draw_ellipsoid", Op<Draw3D_Ellipsoid>, 10, true},
    {"d3d_draw_wall", Op<Draw3D_Wall>, 9, true},
    {"d3d_draw_floor", Op<Draw3D_Floor>, 9, true},
    {"d3d_set_projection", Op<Graphics_SetProjection>, 9, true},
    {"d3d_set_projection_ext", Op<Graphics_SetProjectionExt>, 13, true},
    {"d3d_set_projection_ortho", Op<Graphics_SetProjectionOrtho>, 5, true},
    {"d3d_set_projection_perspective", Op<Graphics_SetProjectionPerspective>, 5, true},
    {"d3d_transform_set_identity", Op<Transform_SetIdentity>, 0, true},
    {"d3d_transform_set_translation", Op<Transform_SetTranslation>, 3, true},
    {"d3d_transform_set_scaling", Op<Transform_SetScaling>, 3, true},
    {"d3d_transform_set_rotation_x", Op<Transform_SetRotationX>, 1, true},
    {"d3d_transform_set_rotation_y", Op<Transform_SetRotationY>, 1, true},
    {"d3d_transform_set_rotation_z", Op<Transform_SetRotationZ>, 1, true},
    {"d3d_transform_set_rotation_axis", Op<Transform_SetRotationAxis>, 4, true},
    {"d3d_transform_add_translation", Op<Transform_AddTranslation>, 3, true},
    {"d3d_transform_add_scaling", Op<Transform_AddScaling>, 3, true},
    {"d3d_transform_add_rotation_x", Op<Transform_AddRotationX>, 1, true},
    {"d3d_transform_add_rotation_y", Op<Transform_AddRotationY>, 1, true},
    {"d3d_transform_add_rotation_z", Op<Transform_AddRotationZ>, 1, true},
    {"d3d_transform_add_rotation_axis", Op<Transform_AddRotationAxis>, 4, true},
    {"d3d_transform_stack_clear", Op<Transform_StackClear>, 0, true},
    {"d3d_transform_stack_empty", Op<Transform_StackIsEmpty>, 0, true},
    {"d3d_transform_stack_push", Op<Transform_Push>, 0, true},
    {"d3d_transform_stack_pop", Op<Transform_Pop>, 0, true},
    {"d3d_transform_stack_top", Op<Transform_StackTop>, 0, true},
    {"d3d_transform_stack_discard", Op<Transform_StackDiscard>, 0, true},
    {"d3d_transform_vertex", Builtin_ReadsAtLeast<F_TransformVertex, 3>, 3, true},
    {"d3d_light_define_ambient", Op<LightDefineAmbient>, 1, true},
    {"d3d_light_define_direction", Op<LightDefineDirection>, 5, true},
    {"d3d_light_define_point", Op<LightDefinePoint>, 6, true},
    {"d3d_light_enable", Op<LightEnable>, 2, true},
    {"d3d_model_create", Op<Model_Create>, 0, true},
    {"d3d_model_destroy", Op<Model_Destroy>, 1, true},
    {"d3d_model_clear", Op<Model_Clear>, 1, true},
    {"d3d_model_load", Builtin_ReadsAtLeast<F_ModelLoad, 2>, 2, true},
    {"d3d_model_save", Builtin_ReadsAtLeast<F_ModelSave, 2>, 2, true},
    {"d3d_model_draw", Op<Model_Draw>, 5, true},
    {"d3d_model_primitive_begin", Op<Model_PrimitiveBegin>, 2, true},
    {"d3d_model_primitive_end", Op<Model_PrimitiveEnd>, 1, true},
    {"d3d_model_vertex", Op<Model_Vertex>, 4, true},
    {"d3d_model_vertex_color", Op<Model_VertexColour>, 6, true},
    {"d3d_model_vertex_colour", Op<Model_VertexColour>, 6, true},
    {"d3d_model_vertex_texture", Op<Model_VertexTexture>, 6, true},
    {"d3d_model_vertex_texture_color", Op<Model_VertexTextureColour>, 8, true},
    {"d3d_model_vertex_texture_colour", Op<Model_VertexTextureColour>, 8, true},
    {"d3d_model_vertex_normal", Op<Model_VertexNormal>, 7, true},
    {"d3d_model_vertex_normal_color", Op<Model_VertexNormalColour>, 9, true},
    {"d3d_model_vertex_normal_colour", Op<Model_VertexNormalColour>, 9, true},
    {"d3d_model_vertex_normal_texture", Op<Model_VertexNormalTexture>, 9, true},
    {"d3d_model_vertex_normal_texture_color", Op<Model_VertexNormalTextureColour>, 11, true},
    {"d3d_model_vertex_normal_texture_colour", Op<Model_VertexNormalTextureColour>, 11, true},
    {"d3d_model_block", Op<Model_Block>, 9, true},
    {"d3d_model_cylinder", Op<Model_Cylinder>, 11, true},
    {"d3d_model_cone", Op<Model_Cone>, 11, true},
    {"d3d_model_ellipsoid", Op<Model_Ellipsoid>, 10, true},
    {"d3d_model_wall", Op<Model_Wall>, 9, true},
    {"d3d_model_floor", Op<Model_Floor>, 9, true},
    {"Kiwa_EnableAlphaBlend", Op<EnableAlphaBlend>, 1, false},
    {"draw_enable_alphablend", Op<EnableAlphaBlend>, 1, false},
};

// Registered in both modes, unlike the d3d_ and draw_light tables.
const BuiltinTableEntry kFlushBuiltins[] = {
    {"draw_texture_flush", Op<TextureFlush>, 0, false},
    {"draw_flush", Op<Flush>, 0, false},
};

// The lighting routines under their draw_ names (layer runtime only).
const BuiltinTableEntry kDrawLightBuiltins[] = {
    {"draw_light_define_ambient", Op<LightDefineAmbient>, 1, true},
    {"draw_light_define_direction", Op<LightDefineDirection>, 5, true},
    {"draw_light_define_point", Op<LightDefinePoint>, 6, true},
    {"draw_light_enable", Op<LightEnable>, 2, true},
    {"draw_set_lighting", Op<SetLighting>, 1, true},
    {"draw_light_get_ambient", Op<LightGetAmbient>, 0, true},
    {"draw_light_get", F_LightGet, 1, true},
    {"draw_get_lighting", Op<GetLighting>, 0, true},
};

} // namespace

// Puts back only the stored copy; no engine light call is made here.
void ThreeD_ResetLights()
{
    g_lightState = LightState{};
}

// Either the d3d_ names or the draw_light names are registered, never both, while the matrix and
// flush names come in either mode. The flag is tested twice so that those shared tables keep their
// place between the two groups. Registering also discards any light settings kept so far.
void ThreeD_RegisterBuiltins()
{
    ThreeD_ResetLights();
    if (!g_NewBehaviour)
        Builtin_RegisterTable(kD3DBuiltins);
    Matrix_RegisterBuiltins();
    Builtin_RegisterTable(kFlushBuiltins);
    if (g_NewBehaviour) {
        MatrixStack_RegisterBuiltins();
        GPUState_RegisterBuiltins();
        Builtin_RegisterTable(kDrawLightBuiltins);
    }
}
