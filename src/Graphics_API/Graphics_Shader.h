// Shaders: the data file's "SHDR" records, compiled when the file is read
// into device shaders with a table of their uniforms; the current shader
// that scripts select, bound to the device with the engine's built-in
// uniforms (the five transform matrices, the eight lights, the ambient
// colour, the lighting switch, the base-texture sampler); and the uniform
// setters. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class HostVertexShader;
class HostPixelShader;

// One constant of a device shader's vertex or pixel table.
struct ShaderUniform {
    std::string name;
    uint32_t handle = 0;
    bool vertex = true; // a vertex-shader constant, else a pixel-shader one
    uint32_t registerIndex = 0;
    uint32_t registerCount = 0;
    uint32_t parameterClass = 0;
    uint32_t bytes = 0;
    uint32_t type = 0;
    uint32_t columns = 0, rows = 0, rowsColumns = 0, elements = 0;
    uint32_t byteOffset = 0; // where it lies in its stage's constant space
};

struct DeviceShader {
    ~DeviceShader();
    HostVertexShader* vertexShader = nullptr;
    HostPixelShader* pixelShader = nullptr;
    std::vector<ShaderUniform> uniforms; // vertex constants first
};

enum : int32_t { SHADER_STAGE_VERTEX = 0, SHADER_STAGE_FRAGMENT = 1 };

struct Shader {
    int32_t index = 0;
    const char* name = nullptr; // in the data block
    int32_t type = 0;
    const char* texts[8] = {};  // texts 5 and 6: the vertex and fragment texts
    const uint8_t* blobs[6] = {};
    uint32_t sizes[4] = {};
    bool failed = false;        // the error text is set: the shader is not usable
    std::string errorText;
    int32_t failedStage = SHADER_STAGE_VERTEX;
    std::vector<const char*> attributes;
    std::unique_ptr<DeviceShader> device;
    int32_t baseTextureSampler = -1;
    int32_t uniformMatrices = -1, uniformLightsDirection = -1, uniformLightsPosRange = -1, uniformLightsColour = -1,
            uniformAmbientColour = -1, uniformLightingEnabled = -1;
};

// The "SHDR" reader: replaces the whole table and compiles every shader.
// False (file marked damaged) when a record does not fit the data block.
bool Shader_Load(uint8_t* payload, uint32_t length, uint8_t* block);
// Compiles a record's vertex and fragment texts into its device shader;
// false (error text and failed stage set when the compiler said why) when
// it cannot.
bool Shader_Compile(Shader* shader);
int32_t Shader_Count();
Shader* Shader_Get(int32_t index);
bool Shader_Exists(int32_t index);
// Index of the first shader of exactly that name, or -1.
int32_t Shader_Find(const char* name);
// Frees every record (a new load, runner shutdown) and selects none.
void Shader_FreeAll();
// Registers the chunk reader and the asset lookup by name.
void Shader_RegisterModule();

// The uniform of that name ("_" + name is tried first): its position, or -1;
// the sampler form gives the uniform's register (its texture stage).
int32_t Shader_FindUniform(const Shader* shader, const char* name);
int32_t Shader_FindSampler(const Shader* shader, const char* name);

// The current shader: the wanted one (null = none), the one applied to the
// device and whether they differ.
struct ShaderState {
    Shader* wanted = nullptr;
    Shader* applied = nullptr;
    bool dirty = false;
};
extern ShaderState g_shaderState;

void Shader_Select(Shader* shader);
// Flushes the batch and binds the wanted shader with the built-in uniforms;
// a shader that failed to compile reports its error text each time.
void Shader_Apply();
// Applies a dirty choice (the uniform built-ins do before they set).
void Shader_ApplyIfDirty();
// What shader_set does: -1 selects none, another index outside the table
// reports "Illegal shader handle" and changes nothing (false); the choice is
// applied at once.
bool Shader_SetCurrent(int32_t index);
// What shader_reset does: flushes and goes back to no shader.
void Shader_Reset();

// Uniform setters on the applied shader; nothing without one, without a
// device shader or for an index outside its uniforms.
void Shader_SetUniformMatrix(int32_t uniform, int32_t count, const float* matrices);
void Shader_SetUniformFloat(int32_t uniform, int32_t count, const float* values);
void Shader_SetUniformInt(int32_t uniform, int32_t count, const int32_t* values);
void Shader_SetUniformBool(int32_t uniform, bool value);
void Shader_SetUniformFloatArray(int32_t uniform, int32_t count, const float* values);
void Shader_SetUniformIntArray(int32_t uniform, int32_t count, const int32_t* values);
// Sends the five transform matrices to the applied shader's lw_Matrices
// (the matrix routines call it whenever a matrix changes).
void Shader_UploadMatrices();
// Called by the matrix routines and the device's clear; does nothing.
void Shader_MatricesChanged();
