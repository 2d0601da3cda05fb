// Vertex formats: the layouts scripts describe for their own vertices (a list
// of elements, each a data type and a usage), with element offsets, the
// stride and the device's vertex declaration the batcher draws them with.
// A format's id is its table index with bit 24 set, so it never equals one of
// the batcher's fixed vertex sizes. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class HostVertexDeclaration;

// Element types (sizes 4, 8, 12, 16, 4, 4 bytes).
enum : uint32_t {
    VERTEX_TYPE_FLOAT1 = 1, VERTEX_TYPE_FLOAT2 = 2, VERTEX_TYPE_FLOAT3 = 3, VERTEX_TYPE_FLOAT4 = 4,
    VERTEX_TYPE_COLOUR = 5, VERTEX_TYPE_UBYTE4 = 6,
};
// Element usages 1 to 14.
enum : uint32_t {
    VERTEX_USAGE_POSITION = 1, VERTEX_USAGE_COLOUR = 2, VERTEX_USAGE_NORMAL = 3, VERTEX_USAGE_TEXCOORD = 4,
    VERTEX_USAGE_LAST = 14,
};
constexpr uint32_t VERTEX_FORMAT_MAX_ELEMENTS = 32;

struct VertexFormatElement {
    uint32_t offset;
    uint32_t type;
    uint32_t usage;
    uint32_t bit; // 1 << n for the n-th element added
};

// Size in bytes of an element type; 0 outside 1..6.
uint32_t VertexFormat_TypeSize(uint32_t type);

class VertexFormat {
public:
    ~VertexFormat();
    // Appends an element after the earlier ones; returns the new stride.
    uint32_t AddElement(uint32_t type, uint32_t usage, uint32_t bit);
    uint32_t ElementCount() const { return uint32_t(elements.size()); }

    int32_t id = 0;
    std::vector<VertexFormatElement> elements;
    HostVertexDeclaration* declaration = nullptr; // null until built, or when the device refused it
    uint32_t elementMask = 0;
    uint32_t stride = 0;
};

// Vertex buffers hold their format by a shared reference, so a format a
// script deletes stays whole for the buffers still made of it.
using VertexFormatRef = std::shared_ptr<VertexFormat>;

// The format of an id, or null (not a format id, index beyond the table, or
// a deleted entry).
VertexFormat* VertexFormat_Get(int32_t id);
VertexFormatRef VertexFormat_GetShared(int32_t id);
// Puts the format into the first empty entry (else a new one) and sets its id.
void VertexFormat_Register(VertexFormatRef format);
// Builds the device declaration: one entry per element, usage indices
// counted per usage number.
void VertexFormat_BuildDeclaration(VertexFormat* format);
void VertexFormat_ReleaseDeclaration(VertexFormat* format);
// Empties the table entry of the format (its record lives on while a vertex
// buffer holds it).
void VertexFormat_Free(VertexFormat* format);
// Flushes the batch and frees every format and the table (runner shutdown).
void VertexFormat_FreeAll();
// Number of entries in the table (empty ones included).
int32_t VertexFormat_TableLength();

// The builder between vertex_format_begin and vertex_format_end.
struct VertexFormatBuilder {
    VertexFormatRef building;
    uint32_t nextBit = 0; // 0 once 32 elements are added
};
extern VertexFormatBuilder g_vertexFormatBuilder;
