// The writer of vector streams, the inverse of the vector-sprite reader:
// shapes with solid, gradient and bitmap fills, outlines and fringe edges,
// bitmap items, frames of placed objects and masks. Coordinates are in
// twentieths of a pixel; colours are ARGB.
#pragma once

#include <cstdint>
#include <vector>

namespace DataFile {

// a, c, tx, b, d, ty: a point (x, y) maps to (a·x + c·y + tx, b·x + d·y + ty).
using VectorMatrixSpec = std::vector<float>;
VectorMatrixSpec VectorIdentity();

struct VectorFillSpec {
    int32_t type = 1; // 1 solid, 2 gradient, 3 bitmap, other: an unknown style
    uint32_t colour = 0xFFFFFFFFu;
    int32_t kind = 0;
    VectorMatrixSpec matrix = VectorIdentity();
    std::vector<std::pair<int32_t, uint32_t>> stops; // position 0 … 255, colour
    int32_t bitmapId = 0;
};

struct VectorMeshSpec {
    int32_t fill = -1, line = -1;
    std::vector<float> fillVertices; // x, y pairs
    std::vector<uint16_t> fillTriangles;
    std::vector<float> lineVertices;
    std::vector<uint16_t> lineTriangles;
    std::vector<uint16_t> fillEdges; // index pairs
    std::vector<float> fillOffsets;  // x, y per fill vertex
    std::vector<uint16_t> lineEdges;
    std::vector<float> lineOffsets;
};

struct VectorSubShapeSpec {
    std::vector<VectorFillSpec> fills;
    std::vector<uint32_t> lineColours;
    std::vector<VectorMeshSpec> meshes;
};

struct VectorItemSpec {
    int32_t type = 1; // 1 shape, 2 bitmap
    int32_t id = 0;
    std::vector<VectorSubShapeSpec> shapes;
    int32_t format = 6, width = 0, height = 0; // bitmaps
    std::vector<uint8_t> data, alpha, palette;
};

struct VectorObjectSpec {
    bool visible = true;
    int32_t item = 0, depth = 1, clipDepth = 0;
    int32_t multiply[4] = {256, 256, 256, 256}; // red, green, blue, alpha
    int32_t add[4] = {0, 0, 0, 0};
    VectorMatrixSpec matrix = VectorIdentity();
};

struct VectorFrameSpec {
    float bounds[4] = {0, 0, 0, 0}; // min x, max x, min y, max y
    std::vector<VectorObjectSpec> objects;
};

struct VectorStreamSpec {
    int32_t version = 6;  // 4 writes the short header without edge arrays
    std::vector<uint8_t> jpegTables;
    std::vector<VectorItemSpec> items;
    float bounds[4] = {0, 0, 0, 0}; // min x, max x, min y, max y
    std::vector<VectorFrameSpec> frames;
    int32_t maskWidth = 0, maskHeight = 0;
    std::vector<std::vector<uint8_t>> masks; // run bytes per mask
};

std::vector<uint8_t> VectorStream(const VectorStreamSpec& spec);

// A filled rectangle of one solid colour (twentieths), its four edges with
// outward offsets for the fringe.
VectorMeshSpec VectorRectangle(float left, float top, float right, float bottom, int32_t fill);

} // namespace DataFile
