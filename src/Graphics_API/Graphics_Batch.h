// The primitive batcher: one open vertex batch that every 2-D and simple 3-D
// draw fills in place. Consecutive reservations of the same primitive kind,
// texture and vertex layout extend the batch while no render state is
// pending (strips and fans never do); anything else draws the open batch
// first. GraphicsFlush draws the batch and then sends the pending render
// states. The vertices live in one dynamic vertex buffer filled front to back
// (method 0, the default), a pool of buffers reused four frames after their
// last use (method 1), or a system-memory array (method 2). Main thread only.
#pragma once

#include <cstdint>

struct TextureObject;
class HostVertexBuffer;
class VertexFormat;

// Primitive kinds (the device's primitive types).
enum : int32_t {
    PRIM_POINTLIST = 1,
    PRIM_LINELIST = 2,
    PRIM_LINESTRIP = 3,
    PRIM_TRIANGLELIST = 4,
    PRIM_TRIANGLESTRIP = 5,
    PRIM_TRIANGLEFAN = 6,
};

// Primitives a vertex count makes as `kind`; 0 for unknown kinds.
int32_t PrimitiveCount(int32_t kind, int32_t vertices);

// The three fixed vertex layouts, named by their size. Any other format value
// is a vertex-format id (bit 24 set).
enum : uint32_t {
    VERTEX_POS_COLOUR = 16,
    VERTEX_POS_COLOUR_UV = 24,
    VERTEX_POS_NORMAL_COLOUR_UV = 36,
    VERTEX_FORMAT_ID_BIT = 0x1000000,
};

struct VertexPosColour {
    float x, y, z;
    uint32_t colour; // ARGB
};
struct VertexPosColourUV {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
struct VertexPosNormalColourUV {
    float x, y, z;
    float nx, ny, nz;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(VertexPosColour) == 16 && sizeof(VertexPosColourUV) == 24 &&
              sizeof(VertexPosNormalColourUV) == 36);

// Limits of one reservation; larger submissions are split by their callers
// into pieces of whole primitives.
constexpr int32_t Batch_MaxVertices = 65536;
constexpr int32_t Batch_MaxBytes = 0x240000;

// Vertex-buffer methods.
enum : int32_t { VB_METHOD_SINGLE = 0, VB_METHOD_POOL = 1, VB_METHOD_MEMORY = 2 };

// Room for count vertices of the kind, texture (null for none) and format;
// the caller writes exactly count vertices there before the next batch call.
// Never null: a reservation that cannot be met (count out of 1..65536, more
// than 0x240000 bytes, an unknown format, a failed lock) gets scratch memory
// that is never drawn.
void* Batch_Reserve(int32_t kind, TextureObject* texture, uint32_t format, int32_t count);
template <class Vertex>
Vertex* Batch_ReserveVertices(int32_t kind, TextureObject* texture, int32_t count)
{
    return static_cast<Vertex*>(Batch_Reserve(kind, texture, sizeof(Vertex), count));
}
// Room for `quads` quads of the texture and format, four vertices each in the
// order top-left, top-right, bottom-right, bottom-left; each is drawn as the
// triangles (0, 1, 2) and (2, 3, 0) through one shared static index buffer.
// A quad is a triangle-list reservation: the batch extends and breaks as for
// Batch_Reserve(PRIM_TRIANGLELIST, ...), and quads and triangles of one
// texture and layout share a batch, drawn in the order they were written.
void* Batch_ReserveQuads(TextureObject* texture, uint32_t format, int32_t quads);
template <class Vertex>
Vertex* Batch_ReserveQuadVertices(TextureObject* texture, int32_t quads)
{
    return static_cast<Vertex*>(Batch_ReserveQuads(texture, sizeof(Vertex), quads));
}
// As Batch_ReserveQuads, for quads whose vertex colours ANDed together give
// `colours`. A stretch of the batch made only of such quads whose colours
// are all white (and opaque) takes its colour (and alpha) from the texture
// alone where stage 0 multiplies the texture by the vertex colour in a 2-D
// view: the same values, without the product per pixel. A change between
// white, white and opaque, and other colours starts a new draw after a
// stretch of 64 quads.
void* Batch_ReserveColouredQuads(TextureObject* texture, uint32_t format, int32_t quads, uint32_t colours);
template <class Vertex>
Vertex* Batch_ReserveColouredQuadVertices(TextureObject* texture, int32_t quads, uint32_t colours)
{
    return static_cast<Vertex*>(Batch_ReserveColouredQuads(texture, sizeof(Vertex), quads, colours));
}
// Quads one indexed draw can take (its vertices numbered by 16-bit indices).
constexpr int32_t Batch_QuadsPerDraw = 16384;
// Gives back the last n vertices of the open batch.
void Batch_Unreserve(int32_t n);
// Draws the open batch and sends the pending render states.
void GraphicsFlush();
// Once per frame, before the device scene ends.
void Batch_EndFrame();
// Releases every vertex-buffer node and the memory array (graphics shutdown).
void VertexBufferNode_FreeAll();

// Method: chosen at start-up from "-multivb" (1), "-novb" (2) or the options
// file's "VertexBufferMethod"; set by the built-in. Flushes first; values
// outside 0..2 are ignored.
void Batch_SetMethod(int32_t method);
int32_t Batch_GetMethod();
// Draw calls made since the counter was last taken (the debug overlay reads it
// once a frame); taking it resets it.
int32_t Batch_TakeDrawCallCount();
// Drops the batch's reference to a texture object that is being released.
void Batch_ForgetTexture(TextureObject* texture);
// The open batch: primitive kind (-1 when none), vertices written so far.
int32_t Batch_OpenKind();
int32_t Batch_OpenVertexCount();
// The open batch's first vertex (null when none is open).
const void* Batch_OpenVertexData();

// Sizes the batcher works with (exposed for tests and the debug overlay).
int64_t Batch_MemoryCapacity();
int64_t Batch_SingleBufferCapacity();
int64_t Batch_FrameCounter();
// Vertex buffers made since start (or since VertexBufferNode_FreeAll).
int32_t Batch_BufferCount();

// One device vertex buffer, in creation order in the batcher's node list. The
// frozen vertex buffers of scripts use nodes of their own.
class VertexBufferNode {
public:
    enum : uint32_t { LOCKED = 1, DYNAMIC = 2, USED = 4, BYTE_COUNTED = 8 };

    // format: a layout size (16, 24, 36) or a vertex-format id with its
    // vertex size; capacity in vertices (in bytes when byte-counted); options
    // 2 dynamic, 8 byte-counted. Returns 1, or 0 after the fatal error when
    // no buffer could be made.
    int32_t Create(uint32_t format, uint32_t vertexSize, int32_t capacity, uint32_t options);
    // Replaces the buffer's contents (at most its byte capacity).
    void Upload(const void* bytes, int32_t length);
    void Release();
    // Locks from the write position to the end; the write base, or null.
    uint8_t* Lock();
    void Unlock();
    int64_t ByteCapacity() const;

    VertexBufferNode* previous = nullptr;
    VertexBufferNode* next = nullptr;
    uint32_t flags = 0;
    HostVertexBuffer* buffer = nullptr;
    uint32_t format = 0;
    uint32_t vertexSize = 0;
    int32_t batchStart = 0;
    int32_t writePosition = 0;
    int32_t capacity = 0;
    uint8_t* locked = nullptr;
    int64_t frameStamp = 0;
};

// Draws a frozen vertex buffer: flush, bind the texture, draw count vertices
// with the layout of the node's format (for a vertex-format id, the format's
// declaration; the buffer passes its own format, which outlives its id).
void VertexBufferNode_Draw(int32_t kind, int32_t count, TextureObject* texture, VertexBufferNode* node,
                           const VertexFormat* format = nullptr);
bool Batch_CanUseVertexBuffer(int32_t kind);
bool VertexBufferNode_IsValid(VertexBufferNode* node);
