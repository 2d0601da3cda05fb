// Legacy 3-D models: a model is a list of recorded calls of the legacy 3-D
// primitives. Drawing a model replays the calls once per texture into a
// recorder that collects the triangles, lines and points as static vertex
// buffers, then draws those buffers with a translation; a later draw with the
// same texture only recolours the recorded vertices that took the draw
// colour. Models are saved and loaded as a small text file ("100", the record
// count, one line per record). Main thread only.
#pragma once

#include "Graphics_API/Graphics_Batch.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Record kinds, one per call of the legacy 3-D interface.
enum : int32_t {
    MODEL_PRIMITIVE_BEGIN = 0,
    MODEL_PRIMITIVE_END = 1,
    MODEL_VERTEX = 2,
    MODEL_VERTEX_COLOUR = 3,
    MODEL_VERTEX_TEXTURE = 4,
    MODEL_VERTEX_TEXTURE_COLOUR = 5,
    MODEL_VERTEX_NORMAL = 6,
    MODEL_VERTEX_NORMAL_COLOUR = 7,
    MODEL_VERTEX_NORMAL_TEXTURE = 8,
    MODEL_VERTEX_NORMAL_TEXTURE_COLOUR = 9,
    MODEL_BLOCK = 10,
    MODEL_CYLINDER = 11,
    MODEL_CONE = 12,
    MODEL_ELLIPSOID = 13,
    MODEL_WALL = 14,
    MODEL_FLOOR = 15,
    MODEL_KIND_COUNT = 16,
};

// One recorded call: its kind and 10 values, single-precision reals except
// the colour, closed and steps fields, which hold integers.
union ModelValue {
    float real;
    int32_t integer;
};
struct ModelPrimitive {
    int32_t kind = 0;
    ModelValue values[10] = {};
};

// The vertices of one list of a recorded batch and its device buffer (made at
// the first draw, released when the vertices change).
struct RecordedList {
    std::vector<VertexPosNormalColourUV> vertices;
    VertexBufferNode* node = nullptr;
};

// What a model drew with one texture.
struct RecordedBatch {
    uint32_t colourKey = 1; // the draw colour its draw-colour vertices carry; 1: none
    int64_t texture = -1;   // the texture value of the draw
    RecordedList triangles, lines, points;
};

struct Model {
    std::vector<ModelPrimitive> primitives;
    std::vector<std::unique_ptr<RecordedBatch>> batches;

    void AddRecord(int32_t kind, std::initializer_list<ModelValue> values);
    void Clear();
    bool Save(const std::string& path) const;
    // False (the model left empty) for a file that is missing, empty, not
    // headed "100" or holding a record line that cannot be read.
    bool Load(const std::string& path);
    void Draw(float x, float y, float z, int64_t texture);
};

struct ModelState {
    std::vector<std::unique_ptr<Model>> models; // null: a free slot
    RecordedBatch* activeRecorder = nullptr;
};
extern ModelState g_models;

// Operations by model index: a bad index does nothing (or answers false).
int32_t Model_Create();
void Model_Destroy(int32_t index);
void Model_Clear(int32_t index);
bool Model_Save(int32_t index, const std::string& path);
bool Model_Load(int32_t index, const std::string& path);
void Model_Draw(int32_t index, float x, float y, float z, int64_t texture);
Model* Model_Get(int32_t index);
// Destroys every model (graphics shutdown).
void Model_FreeAll();

void Model_PrimitiveBegin(int32_t index, int32_t kind);
void Model_PrimitiveEnd(int32_t index);
void Model_Vertex(int32_t index, float x, float y, float z);
void Model_VertexColour(int32_t index, float x, float y, float z, uint32_t colour, float alpha);
void Model_VertexTexture(int32_t index, float x, float y, float z, float u, float v);
void Model_VertexTextureColour(int32_t index, float x, float y, float z, float u, float v, uint32_t colour,
                               float alpha);
void Model_VertexNormal(int32_t index, float x, float y, float z, float nx, float ny, float nz);
void Model_VertexNormalColour(int32_t index, float x, float y, float z, float nx, float ny, float nz,
                              uint32_t colour, float alpha);
void Model_VertexNormalTexture(int32_t index, float x, float y, float z, float nx, float ny, float nz, float u,
                               float v);
void Model_VertexNormalTextureColour(int32_t index, float x, float y, float z, float nx, float ny, float nz,
                                     float u, float v, uint32_t colour, float alpha);
void Model_Block(int32_t index, float x1, float y1, float z1, float x2, float y2, float z2, float hRepeat,
                 float vRepeat);
void Model_Cylinder(int32_t index, float x1, float y1, float z1, float x2, float y2, float z2, float hRepeat,
                    float vRepeat, bool closed, int32_t steps);
void Model_Cone(int32_t index, float x1, float y1, float z1, float x2, float y2, float z2, float hRepeat,
                float vRepeat, bool closed, int32_t steps);
void Model_Ellipsoid(int32_t index, float x1, float y1, float z1, float x2, float y2, float z2, float hRepeat,
                     float vRepeat, int32_t steps);
void Model_Wall(int32_t index, float x1, float y1, float z1, float x2, float y2, float z2, float hRepeat,
                float vRepeat);
void Model_Floor(int32_t index, float x1, float y1, float z1, float x2, float y2, float z2, float hRepeat,
                 float vRepeat);

// The recorder the legacy 3-D primitives feed while a model is replayed.
bool Recorder_IsActive();
// Appends a finished primitive to the active recorder's triangles, lines or
// points (strips and fans become lists).
void Recorder_AddPrimitive(int32_t kind, int32_t count, const VertexPosNormalColourUV* vertices);
// Draws a batch's lists with the world matrix translated by (x, y, z).
void Recorder_Draw(RecordedBatch* batch, float x, float y, float z);
// Gives the draw-colour vertices the colour (bit 0 cleared) unless the batch
// has none.
void Recorder_Recolour(RecordedBatch* batch, uint32_t colour);
// Releases the device buffers (rebuilt at the next draw).
void Recorder_Release(RecordedBatch* batch);
