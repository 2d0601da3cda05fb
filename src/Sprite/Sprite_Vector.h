// Vector sprites: frames drawn from pre-triangulated shapes filled with a
// solid colour, a gradient or a bitmap, each placed with its own matrix,
// colour transform, depth and optional clip depth. The data comes from a
// vector stream (a SPRT record of type 1 or a ".kws" file); every count and
// offset of the stream is checked against its end before it is used.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SpriteRect;
struct TextureObject;

// 4 × 4 row-vector matrix; a point (x, y) maps to (a·x + c·y + tx, b·x + d·y + ty)
// with a = m[0], b = m[1], c = m[4], d = m[5], tx = m[12], ty = m[13].
struct VectorMatrix {
    float m[16];
    static VectorMatrix Identity();
    // From the stream's order a, c, tx, b, d, ty.
    static VectorMatrix FromStream(const float* six);
    static VectorMatrix Translate(float x, float y);
    static VectorMatrix Scale(float x, float y);
    // A point (x, y) becomes (x·cos a + y·sin a, −x·sin a + y·cos a).
    static VectorMatrix Rotate(float radians);
    // This one applied first, then `then`.
    VectorMatrix Then(const VectorMatrix& then) const;
    void Apply(float x, float y, float* outX, float* outY) const;
    // The linear part only (no translation).
    void ApplyLinear(float x, float y, float* outX, float* outY) const;
};

enum : int32_t { VECTOR_FILL_SOLID = 1, VECTOR_FILL_GRADIENT = 2, VECTOR_FILL_BITMAP = 3 };
enum : int32_t { VECTOR_GRADIENT_LINEAR = 0, VECTOR_GRADIENT_RADIAL = 1 };
enum : int32_t { VECTOR_ITEM_SHAPE = 1, VECTOR_ITEM_BITMAP = 2 };

struct VectorGradientStop {
    int32_t position; // 0 … 255
    uint32_t colour;  // ARGB
};

struct VectorFillStyle {
    int32_t type = 0; // 0: a fill type the stream does not know (drawn as nothing)
    uint32_t colour = 0;
    int32_t kind = 0;
    VectorMatrix matrix = VectorMatrix::Identity();
    std::vector<VectorGradientStop> stops;
    int32_t texture = -1; // the gradient's texture slot
    int32_t bitmapId = 0;
    int32_t bitmapItem = -1; // index of the bitmap item with that id, -1 none
};

struct VectorMesh {
    int32_t fillStyle = -1, lineStyle = -1;
    std::vector<float> fillVertices;        // x, y pairs
    std::vector<uint16_t> fillTriangles;    // three indices each
    std::vector<float> lineVertices;
    std::vector<uint16_t> lineTriangles;
    std::vector<uint16_t> fillEdges;        // index pairs
    std::vector<float> fillOffsets;         // x, y per fill vertex
    std::vector<uint16_t> lineEdges;
    std::vector<float> lineOffsets;
};

struct VectorSubShape {
    std::vector<VectorFillStyle> fills;
    std::vector<uint32_t> lineColours; // ARGB
    std::vector<VectorMesh> meshes;
};

struct VectorItem {
    int32_t type = 0;
    int32_t id = 0;
    std::vector<VectorSubShape> shapes; // shape items
    int32_t texture = -1;               // bitmap items: their texture slot
    int32_t width = 0, height = 0;
};

struct VectorObject {
    bool visible = true;
    int32_t item = 0, depth = 0, clipDepth = 0;
    float multiply[4] = {256, 256, 256, 256}; // blue, green, red, alpha
    float add[4] = {0, 0, 0, 0};
    float outerAdd[4] = {0, 0, 0, 0};
    VectorMatrix matrix = VectorMatrix::Identity();
};

// Bounds in pixels.
struct VectorBounds {
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
    // {min x, min y, max x, max y} truncated to whole pixels.
    SpriteRect WholePixels() const;
};

struct VectorFrame : VectorBounds {
    std::vector<VectorObject> objects;
};

struct VectorData : VectorBounds { // the overall bounds
    std::vector<VectorItem> items;
    std::vector<VectorFrame> frames;
    int32_t width = 0, height = 0;                 // of the masks
    std::vector<std::vector<uint8_t>> maskRuns;

    ~VectorData();
};

// The anti-aliasing fringe of vector sprites (draw_enable_swf_aa and
// draw_set_swf_aa_level, level 0 … 1).
struct VectorAntialiasState {
    bool enabled = false;
    float level = 1.0f;
};
extern VectorAntialiasState g_vectorAntialias;

// Reads a stream; null (with the reason in `error`) when a count, an offset
// or an index does not fit the stream's `size` bytes.
VectorData* VectorData_Read(const uint8_t* stream, uint32_t size, std::string* error);

// The gradient's colour at a position (clamped to 0 … 255), ARGB.
uint32_t VectorFill_ColourAt(const VectorFillStyle& gradient, int32_t position);
// 256 × 1 for a linear gradient, 64 × 64 for a radial one; slot in `texture`.
void VectorFill_BuildGradientTexture(VectorFillStyle& gradient);
// Decodes a bitmap item's image by its format into a texture; false when
// the format or the image is not understood.
bool VectorFill_DecodeBitmap(VectorItem& item, int32_t format, int32_t width, int32_t height, const uint8_t* data,
                             uint32_t dataLength, const uint8_t* alpha, uint32_t alphaLength, const uint8_t* palette,
                             uint32_t paletteLength, const uint8_t* jpegTables, uint32_t jpegTablesLength);

// Draws one placed object; the number of triangles sent to the batch.
int32_t VectorSprite_RenderFrame(const VectorData& data, const VectorObject& object, const VectorMatrix& world,
                                 const VectorMatrix& gradient, uint32_t colourWithAlpha, uint32_t colourNoAlpha,
                                 bool antialias);
