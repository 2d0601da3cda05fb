// The model recorder: the primitives a model's replay produces are collected
// per texture as triangle, line and point lists, kept in static vertex
// buffers and drawn directly.
#include "Graphics_API/Graphics_GPUState.h"
#include "Graphics_API/Graphics_Model.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Graphics_TexturePage.h"
#include "Graphics_API/Graphics_Transform.h"

namespace {

// List kinds share this one path, so a strip vertex used by two segments or triangles is stored
// again for each of them.
void Add(RecordedList& list, const VertexPosNormalColourUV& vertex)
{
    list.vertices.push_back(vertex);
}

// Drops the device buffer but keeps the collected vertices, so DrawList can build a new buffer
// from them at the next draw.
void ReleaseList(RecordedList& list)
{
    if (!list.node)
        return;
    list.node->Release();
    delete list.node;
    list.node = nullptr;
}

// The buffer is made at the first draw and reused as it is, so a list has to be complete before
// that draw, or be released after a change.
void DrawList(RecordedList& list, int32_t kind, TextureObject* texture)
{
    const int32_t count = int32_t(list.vertices.size());
    if (count == 0)
        return;
    if (!list.node) {
        list.vertices.shrink_to_fit();
        auto* node = new VertexBufferNode;
        // A buffer that cannot be made leaves the list without a node, so nothing is drawn this
        // time and the next draw tries again.
        if (!node->Create(VERTEX_POS_NORMAL_COLOUR_UV, sizeof(VertexPosNormalColourUV), count, 0)) {
            delete node;
            return;
        }
        node->Upload(list.vertices.data(), int32_t(count * sizeof(VertexPosNormalColourUV)));
        list.node = node;
    }
    VertexBufferNode_Draw(kind, count, texture, list.node);
}

} // namespace

bool Recorder_IsActive()
{
    return g_models.activeRecorder != nullptr;
}

// Strips and fans are unrolled into plain lists, so primitives of different kinds can share one
// buffer and one draw. Vertices left over at the end that do not complete a line or triangle are
// dropped.
void Recorder_AddPrimitive(int32_t kind, int32_t count, const VertexPosNormalColourUV* v)
{
    RecordedBatch* batch = g_models.activeRecorder;
    if (!batch || count <= 0)
        return;
    switch (kind) {
    case PRIM_LINELIST:
        // With a count of 5 this stores the pairs 0-1 and 2-3 and leaves out vertex 4.
        for (int32_t i = 0; i + 1 < count; i += 2) {
            Add(batch->lines, v[i]);
            Add(batch->lines, v[i + 1]);
        }
        break;
    case PRIM_LINESTRIP:
        // Four strip vertices become the segments 0-1, 1-2 and 2-3, six stored vertices.
        for (int32_t i = 0; i + 1 < count; ++i) {
            Add(batch->lines, v[i]);
            Add(batch->lines, v[i + 1]);
        }
        break;
    case PRIM_TRIANGLELIST:
        for (int32_t i = 0; i + 2 < count; i += 3)
            for (int32_t k = 0; k < 3; ++k)
                Add(batch->triangles, v[i + k]);
        break;
    case PRIM_TRIANGLESTRIP:
        // Every other triangle is turned round so that all keep one winding.
        for (int32_t i = 0; i + 2 < count; ++i) {
            // Four strip vertices give the triangles 0, 1, 2 and 3, 2, 1.
            const bool even = i % 2 == 0;
            Add(batch->triangles, v[even ? i : i + 2]);
            Add(batch->triangles, v[i + 1]);
            Add(batch->triangles, v[even ? i + 2 : i]);
        }
        break;
    case PRIM_TRIANGLEFAN:
        // Each triangle starts at the hub, vertex 0: five vertices give 0, 1, 2, then 0, 2, 3,
        // then 0, 3, 4.
        for (int32_t i = 1; i + 1 < count; ++i) {
            Add(batch->triangles, v[0]);
            Add(batch->triangles, v[i]);
            Add(batch->triangles, v[i + 1]);
        }
        break;
    default:
        for (int32_t i = 0; i < count; ++i)
            Add(batch->points, v[i]);
        break;
    }
}

void Recorder_Draw(RecordedBatch* batch, float x, float y, float z)
{
    // Vertices still waiting in the batch belong to the old world matrix, so they are drawn before
    // it changes.
    GraphicsFlush();
    Matrix4 world, translation, moved;
    Matrix_Get(MATRIX_WORLD, &world);
    Matrix_BuildTranslation(&translation, x, y, z);
    Matrix_Multiply(&moved, translation, world);
    Matrix_Set(MATRIX_WORLD, moved);
    const bool repeat = Graphics_GetTextureRepeat();
    Graphics_SetTextureRepeat(true);
    // The texture is looked up at each draw, so a freed texture is never used.
    TextureObject* texture = batch->texture == -1 ? nullptr : Texture_Get(Texture_SlotOfValue(batch->texture));
    DrawList(batch->triangles, PRIM_TRIANGLELIST, texture);
    DrawList(batch->lines, PRIM_LINELIST, texture);
    DrawList(batch->points, PRIM_POINTLIST, texture);
    Graphics_SetTextureRepeat(repeat);
    Matrix_Set(MATRIX_WORLD, world);
}

void Recorder_Recolour(RecordedBatch* batch, uint32_t colour)
{
    // A key with its lowest bit set blocks recolouring. The keys stored below have that bit
    // cleared, so a batch recoloured once can be recoloured again.
    if (batch->colourKey & 1u)
        return;
    // For example, 0xFF0000FF becomes 0xFF0000FE. Vertices in other colours than the current key
    // keep theirs.
    const uint32_t key = colour & ~1u;
    for (RecordedList* list : {&batch->triangles, &batch->lines, &batch->points})
        for (VertexPosNormalColourUV& vertex : list->vertices)
            if (vertex.colour == batch->colourKey)
                vertex.colour = key;
    // The buffers still hold the old colours; releasing them makes the next draw upload the
    // changed vertices.
    Recorder_Release(batch);
    batch->colourKey = key;
}

void Recorder_Release(RecordedBatch* batch)
{
    ReleaseList(batch->triangles);
    ReleaseList(batch->lines);
    ReleaseList(batch->points);
}
