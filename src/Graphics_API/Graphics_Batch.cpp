/*
 * Gathers the vertices of successive draws that share kind, texture and format into one open
 * batch, and sends it to the device when something differs or GraphicsFlush is called. A
 * reservation returns memory that the caller fills before the next reservation or flush. The
 * vertices live in a memory array, in one buffer used round and round, or in a pool of buffers, as
 * the method says; g_batch holds the open batch and all three stores. Triangle lists are also
 * split into runs, so that quads can share vertices through an index buffer. Batch_EndFrame
 * follows the frame's last flush and makes the pool's buffers reusable.
 */
#include "Graphics_API/Graphics_Batch.h"

#include "Platform/Console.h"
#include "Base/Error.h"
#include "Base/ProfileMarkers.h"
#include "Graphics_API/Graphics_Device.h"
#include "Graphics_API/Graphics_GPUState.h"
#include "Graphics_API/Graphics_RenderTarget.h"
#include "Graphics_API/Graphics_Transform.h"
#include "Graphics_API/Graphics_VertexFormat.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstring>
#include <vector>

int32_t PrimitiveCount(int32_t kind, int32_t vertices)
{
    // Strips and fans can give zero or less, such as -1 for a strip of one vertex, so callers test
    // for a positive result before drawing.
    switch (kind) {
    case PRIM_POINTLIST: return vertices;
    case PRIM_LINELIST: return vertices / 2;
    case PRIM_LINESTRIP: return vertices - 1;
    case PRIM_TRIANGLELIST: return vertices / 3;
    case PRIM_TRIANGLESTRIP:
    case PRIM_TRIANGLEFAN: return vertices - 2;
    default: return 0;
    }
}

namespace {

// In bytes, for the memory array and the single buffer alike: room for 8192 vertices of 36 bytes.
// Both double from here when a request is larger.
constexpr int64_t kInitialCapacity = 294912;
// New pool nodes are stamped 7 frames back, so the first one gets 3.
constexpr int64_t kFirstFrame = 10;

// The batch's texture after a flush: equal to no texture object, not even null.
TextureObject* const kNoTexture = reinterpret_cast<TextureObject*>(uintptr_t(-1));

// A stretch of an open triangle-list batch: plain triangles, or quads drawn
// through the quad index buffer. Vertex numbers count from the batch's start.
struct BatchRun {
    int32_t first;
    int32_t count;
    bool quads;
    // The AND of the run's vertex colours, while every reservation in it has
    // told its colours.
    uint32_t colours;
    bool coloursKnown;
};

// A change between white, white and opaque, and other colours starts a new
// run only after this many vertices, so that colours changing from quad to
// quad do not break a batch into many draws.
constexpr int32_t kVerticesBeforeColourRun = 256;

// 2 for colours all white and opaque, 1 for all white, 0 otherwise or not told.
int ColourClass(const uint32_t* colours)
{
    // Works on a single colour or on the AND of many, since a bit survives the AND only when every
    // colour has it. 0x80FFFFFF gives 1.
    if (!colours || (*colours & 0xFFFFFFu) != 0xFFFFFFu)
        return 0;
    return *colours >> 24 == 0xFFu ? 2 : 1;
}

int ColourClass(const BatchRun& run)
{
    return ColourClass(run.coloursKnown ? &run.colours : nullptr);
}

// A kind of -1 means that no batch is open. Node positions count bytes in the single buffer and
// vertices in the pool, so code that reads them has to check BYTE_COUNTED.
struct BatchState {
    int32_t method = VB_METHOD_SINGLE;
    int32_t kind = -1;
    TextureObject* texture = kNoTexture;
    uint32_t format = 0;
    uint32_t size = 0;
    // Set while the next reservation must not join the batch: when none is open, and for strips
    // and fans, which would be connected to the new vertices.
    bool noAppend = true;
    // Memory mode.
    int32_t used = 0;
    uint8_t* array = nullptr;
    int64_t arrayCapacity = kInitialCapacity;
    // Buffer modes.
    VertexBufferNode* current = nullptr;
    // Also linked into the list below, which owns it; freeing the list frees it too.
    VertexBufferNode* single = nullptr;
    int64_t singleCapacity = kInitialCapacity;
    int32_t minimumNodeVertices = 16384;
    int64_t frame = kFirstFrame;
    int32_t buffersCreated = 0;
    int64_t bufferBytes = 0;
    VertexBufferNode* head = nullptr;
    VertexBufferNode* tail = nullptr;
    // Counts batches and node draws, not device calls: a batch of several runs adds one.
    int32_t drawCalls = 0;
    // The open triangle-list batch's runs, in the order they were written.
    std::vector<BatchRun> runs;
    // The quads' triangles (0, 1, 2) and (2, 3, 0), for Batch_QuadsPerDraw quads.
    HostIndexBuffer* quadIndices = nullptr;
};
BatchState g_batch;
// Where a reservation that cannot be met writes; never drawn.
std::vector<uint8_t> g_scratch;

uint32_t FvfOf(uint32_t format)
{
    switch (format) {
    case VERTEX_POS_COLOUR: return D3DFVF_XYZ | D3DFVF_DIFFUSE;
    case VERTEX_POS_COLOUR_UV: return D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    case VERTEX_POS_NORMAL_COLOUR_UV: return D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    default: return 0;
    }
}

// The declaration of a vertex-format id (made on first use), or null.
HostVertexDeclaration* DeclarationOf(const VertexFormat* format)
{
    if (!format)
        return nullptr;
    // The declaration is kept in the format, so it is built once; after a failed build the next
    // call tries again.
    if (!format->declaration)
        VertexFormat_BuildDeclaration(const_cast<VertexFormat*>(format));
    return format->declaration;
}

// Vertex size of a format; 0 for formats the batcher cannot draw (a format
// id whose declaration the device refused among them).
uint32_t SizeOf(uint32_t format)
{
    if (format & VERTEX_FORMAT_ID_BIT) {
        const VertexFormat* vertexFormat = VertexFormat_Get(int32_t(format));
        return DeclarationOf(vertexFormat) ? vertexFormat->stride : 0;
    }
    // The id of a fixed layout is also its vertex size in bytes.
    return FvfOf(format) ? format : 0;
}

// Sets the device's vertex layout: the FVF of a fixed layout, or FVF 0 and the
// declaration of a format.
void SetLayout(HostDevice* device, uint32_t format, const VertexFormat* vertexFormat)
{
    device->SetFVF((format & VERTEX_FORMAT_ID_BIT) ? 0 : FvfOf(format));
    if (format & VERTEX_FORMAT_ID_BIT)
        device->SetVertexDeclaration(DeclarationOf(vertexFormat ? vertexFormat : VertexFormat_Get(int32_t(format))));
}

// The list owns its nodes from here on. New ones go to the end, so FindNode tries the oldest
// first.
void Append(VertexBufferNode* node)
{
    BatchState& b = g_batch;
    node->previous = b.tail;
    node->next = nullptr;
    (b.tail ? b.tail->next : b.head) = node;
    b.tail = node;
}

// Takes the node out without freeing it; the caller releases and deletes it.
void Unlink(VertexBufferNode* node)
{
    BatchState& b = g_batch;
    (node->previous ? node->previous->next : b.head) = node->next;
    (node->next ? node->next->previous : b.tail) = node->previous;
    node->previous = node->next = nullptr;
}

// The index list of Batch_QuadsPerDraw quads.
const std::vector<uint16_t>& QuadIndexList()
{
    static const std::vector<uint16_t> list = [] {
        std::vector<uint16_t> out;
        out.reserve(size_t(Batch_QuadsPerDraw) * 6);
        for (uint32_t quad = 0; quad < uint32_t(Batch_QuadsPerDraw); ++quad) {
            // Indices have 16 bits, so Batch_QuadsPerDraw times 4 must not exceed 65536. Quad 1
            // gives 4, 5, 6, 6, 7, 4.
            const uint16_t first = uint16_t(quad * 4);
            for (uint16_t corner : {0, 1, 2, 2, 3, 0})
                out.push_back(uint16_t(first + corner));
        }
        return out;
    }();
    return list;
}

// The device's copy of the quad index list, made on first use; null when the
// device cannot hold it.
HostIndexBuffer* QuadIndexBuffer(HostDevice* device)
{
    BatchState& b = g_batch;
    if (b.quadIndices)
        return b.quadIndices;
    const std::vector<uint16_t>& list = QuadIndexList();
    const uint32_t bytes = uint32_t(list.size() * sizeof(uint16_t));
    HostIndexBuffer* buffer = nullptr;
    // Direct3D restores a managed buffer after a device reset, so it need not be filled again.
    if (device->CreateIndexBuffer(bytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &buffer) != D3D_OK)
        return nullptr;
    void* target = buffer->Lock(0, 0, 0);
    if (!target) {
        buffer->Release();
        return nullptr;
    }
    std::memcpy(target, list.data(), bytes);
    buffer->Unlock();
    b.quadIndices = buffer;
    return buffer;
}

// Forgets the open batch without drawing it. Storage positions stay as they are, and the values
// set here send the next reservation down the path that opens a new batch.
void CloseBatch()
{
    BatchState& b = g_batch;
    b.runs.clear();
    b.kind = -1;
    b.noAppend = true;
    b.texture = kNoTexture;
    b.format = 0;
}

void* Scratch(int64_t bytes)
{
    // At least 64 bytes, so that a request for nothing still yields a usable pointer. The block is
    // shared by all failed reservations, and growing it can move it, which ends earlier pointers.
    const int64_t need = std::max<int64_t>(bytes, 64);
    if (need > int64_t(g_scratch.size()))
        g_scratch.resize(size_t(need));
    return g_scratch.data();
}

uint32_t DeviceKind(int32_t kind)
{
    // A kind outside the six is drawn as points.
    return kind >= PRIM_POINTLIST && kind <= PRIM_TRIANGLEFAN ? uint32_t(kind) : uint32_t(PRIM_POINTLIST);
}

// Where the open batch's vertices are drawn from: the memory array, or the
// current node bound as stream 0 at the batch's start.
struct BatchSource {
    HostDevice* device;
    uint32_t size;
    bool memory;
};

void DrawPlain(const BatchSource& source, int32_t kind, int32_t first, int32_t count)
{
    const int32_t primitives = PrimitiveCount(DeviceKind(kind), count);
    if (primitives <= 0)
        return;
    // The first vertex counts from the batch's start in both cases: the array begins there, and
    // the stream was bound at that offset.
    if (source.memory)
        source.device->DrawPrimitiveUP(DeviceKind(kind), uint32_t(primitives), g_batch.array + int64_t(first) * source.size,
                                       source.size);
    else
        source.device->DrawPrimitive(DeviceKind(kind), uint32_t(first), uint32_t(primitives));
}

// Quads as indexed triangles, Batch_QuadsPerDraw at a time.
void DrawQuads(const BatchSource& source, int32_t first, int32_t quads)
{
    HostIndexBuffer* indices = source.memory ? nullptr : QuadIndexBuffer(source.device);
    if (!source.memory && !indices)
        return;
    for (int32_t done = 0; done < quads; done += Batch_QuadsPerDraw) {
        const int32_t n = std::min(quads - done, Batch_QuadsPerDraw);
        // The index list starts at 0 for each portion, so the portion's first vertex is added
        // through the data pointer or the base vertex.
        const int32_t base = first + done * 4;
        if (source.memory) {
            source.device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, uint32_t(n * 4), uint32_t(n * 2),
                                                  QuadIndexList().data(), D3DFMT_INDEX16,
                                                  g_batch.array + int64_t(base) * source.size, source.size);
        } else {
            source.device->SetIndices(indices);
            source.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, base, 0, uint32_t(n * 4), 0, uint32_t(n * 2));
        }
    }
}

// The op that selects the texture alone where stage 0's op of that kind
// (colour or alpha) multiplies the texture by the vertex colour; 0 for any
// other op.
uint32_t TextureAloneOp(HostDevice* device, uint32_t opState, uint32_t arg1State, uint32_t arg2State)
{
    uint32_t op = 0, arg1 = 0, arg2 = 0;
    device->GetTextureStageState(0, opState, &op);
    device->GetTextureStageState(0, arg1State, &arg1);
    device->GetTextureStageState(0, arg2State, &arg2);
    // Arguments are looked at for a multiply alone, which is also why the scope can restore
    // D3DTOP_MODULATE without having saved the old op.
    if (op != D3DTOP_MODULATE)
        return 0;
    if (arg1 == D3DTA_TEXTURE && arg2 == D3DTA_DIFFUSE)
        return D3DTOP_SELECTARG1;
    if (arg1 == D3DTA_DIFFUSE && arg2 == D3DTA_TEXTURE)
        return D3DTOP_SELECTARG2;
    return 0;
}

// While a run of the open batch is drawn, stage 0 takes the colour (alpha)
// from the texture alone where every vertex colour of the run is white
// (opaque) and the stage multiplies the two: the product is the texture's
// value itself. Only in a 2-D view, where every vertex has one w and a
// colour of 1 reaches each pixel as exactly 1, and without lighting, which
// changes the colour.
class TextureAloneScope {
public:
    TextureAloneScope(HostDevice* device, const BatchRun& run) : m_device(device)
    {
        const BatchState& b = g_batch;
        const Matrix4& p = g_transformState.worldViewProjection;
        // Starts as lit, so that a device that fails to answer gets no shortcut.
        uint32_t lighting = 1;
        device->GetRenderState(D3DRS_LIGHTING, &lighting);
        // Zeros in these three places give every vertex the same w, which is the 2-D case.
        if (!run.coloursKnown || !b.texture || b.texture == kNoTexture || lighting || p.m[0][3] != 0.0f ||
            p.m[1][3] != 0.0f || p.m[2][3] != 0.0f)
            return;
        // Colour and alpha are decided apart: a run of 0x80FFFFFF takes its colour from the
        // texture alone but still multiplies alpha.
        if ((run.colours & 0xFFFFFFu) == 0xFFFFFFu)
            Select(D3DTSS_COLOROP, TextureAloneOp(device, D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_COLORARG2), 0);
        if (run.colours >> 24 == 0xFFu)
            Select(D3DTSS_ALPHAOP, TextureAloneOp(device, D3DTSS_ALPHAOP, D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2), 1);
    }
    ~TextureAloneScope()
    {
        for (int i = 0; i < 2; ++i)
            if (m_changed[i])
                m_device->SetTextureStageState(0, i == 0 ? D3DTSS_COLOROP : D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    }
    TextureAloneScope(const TextureAloneScope&) = delete;
    TextureAloneScope& operator=(const TextureAloneScope&) = delete;

private:
    void Select(uint32_t state, uint32_t op, int index)
    {
        if (op == 0)
            return;
        // Set on the device directly and not through GPUState, so it has to be undone before other
        // drawing; the destructor does that after each run.
        m_device->SetTextureStageState(0, state, op);
        m_changed[index] = true;
    }

    HostDevice* m_device;
    bool m_changed[2] = {false, false};
};

// Draws count vertices of the open batch: a triangle list run by run, plain
// triangles as they are and quads through the quad index list.
void Batch_Draw(int32_t kind, int32_t count, uint32_t format)
{
    BatchState& b = g_batch;
    HostDevice* device = g_deviceState.device;
    if (PrimitiveCount(DeviceKind(kind), count) <= 0 || !device)
        return;
    const uint32_t size = SizeOf(format);
    if (size == 0)
        return;
    SetLayout(device, format, nullptr);
    const BatchSource source{device, size, b.method == VB_METHOD_MEMORY};
    if (!source.memory) {
        VertexBufferNode* node = b.current;
        if (!node)
            return;
        // Direct3D needs the buffer unlocked before it draws from it.
        node->Unlock();
        uint32_t offset = uint32_t(node->batchStart) * ((node->flags & VertexBufferNode::BYTE_COUNTED) ? 1 : size);
        device->SetStreamSource(0, node->buffer, offset, size);
    }
    // Runs are noted for triangle lists alone, so for other kinds the loop below finds none and
    // nothing is drawn twice.
    if (kind != PRIM_TRIANGLELIST || b.runs.empty())
        DrawPlain(source, kind, 0, count);
    for (const BatchRun& run : b.runs) {
        const TextureAloneScope textureAlone(device, run);
        if (run.quads)
            DrawQuads(source, run.first, run.count / 4);
        else
            DrawPlain(source, PRIM_TRIANGLELIST, run.first, run.count);
    }
    ++b.drawCalls;
}

// The pool's first node of the batch format with room for count vertices
// that was last used more than four frames ago, else a new one.
VertexBufferNode* FindNode(int32_t count, uint32_t format, uint32_t size)
{
    // The stamp changes at the frame's end and not at each use, so one node can serve many batches
    // of a frame until it is full. In frame 20 a node stamped 15 qualifies and one stamped 16 does
    // not. The single buffer is passed over because its positions are bytes.
    BatchState& b = g_batch;
    for (VertexBufferNode* node = b.head; node; node = node->next)
        if (node != b.single && node->format == format && node->capacity - node->writePosition >= count &&
            node->frameStamp + 4 < b.frame)
            return node;
    auto* node = new VertexBufferNode;
    if (!node->Create(format, size, std::max(count, b.minimumNodeVertices), VertexBufferNode::DYNAMIC)) {
        delete node;
        return nullptr;
    }
    // Far enough back to pass the four-frame test at once, so later batches of this frame can
    // share the node.
    node->frameStamp = b.frame - 7;
    Append(node);
    return node;
}

// Compares in the store's own unit, bytes or vertices, and in 64 bits so that large counts cannot
// overflow.
bool Room(int32_t count)
{
    const BatchState& b = g_batch;
    if (b.method == VB_METHOD_MEMORY)
        return (int64_t(b.used) + count) * b.size <= b.arrayCapacity;
    const VertexBufferNode* node = b.current;
    if (!node)
        return false;
    if (node->flags & VertexBufferNode::BYTE_COUNTED)
        return int64_t(node->writePosition) + int64_t(count) * b.size <= node->capacity;
    return int64_t(node->writePosition) + count <= node->capacity;
}

// Checks nothing: Room or OpenStorage must have approved the count first.
uint8_t* Take(int32_t count)
{
    BatchState& b = g_batch;
    if (b.method == VB_METHOD_MEMORY) {
        uint8_t* at = b.array + int64_t(b.size) * b.used;
        b.used += count;
        return at;
    }
    VertexBufferNode* node = b.current;
    if (node->flags & VertexBufferNode::BYTE_COUNTED) {
        uint8_t* at = node->locked + (node->writePosition - node->batchStart);
        node->writePosition += count * int32_t(b.size);
        return at;
    }
    // The locked pointer stands at the batch's start, not the buffer's. With a start of 100, a
    // position of 104 and 24-byte vertices, the result lies 96 bytes in.
    uint8_t* at = node->locked + int64_t(b.size) * (node->writePosition - node->batchStart);
    node->writePosition += count;
    return at;
}

// Vertices written into the open batch.
int32_t OpenCount()
{
    const BatchState& b = g_batch;
    if (b.kind < 0)
        return 0;
    if (b.method == VB_METHOD_MEMORY)
        return b.used;
    const VertexBufferNode* node = b.current;
    if (!node)
        return 0;
    int32_t written = node->writePosition - node->batchStart;
    return (node->flags & VertexBufferNode::BYTE_COUNTED) ? written / int32_t(b.size) : written;
}

// Takes count vertices, noting in a triangle list whether they are quads
// and their colours (null: not told).
uint8_t* TakeRun(int32_t count, bool quads, const uint32_t* colours)
{
    BatchState& b = g_batch;
    if (b.kind == PRIM_TRIANGLELIST) {
        // After 300 white vertices a red quad starts a new run at 300; after 200 it joins the old
        // run, whose AND then stops being white. Quads and plain triangles never share a run, as
        // they are drawn differently.
        if (b.runs.empty() || b.runs.back().quads != quads ||
            (ColourClass(colours) != ColourClass(b.runs.back()) && b.runs.back().count >= kVerticesBeforeColourRun))
            b.runs.push_back(BatchRun{OpenCount(), 0, quads, ~0u, true});
        BatchRun& run = b.runs.back();
        run.count += count;
        // One reservation without colours makes the whole run unknown, so it is drawn with the
        // full multiply.
        run.colours &= colours ? *colours : 0u;
        run.coloursKnown = run.coloursKnown && colours;
    }
    return Take(count);
}

// Opens the batch's vertex memory for count vertices; false when it cannot.
bool OpenStorage(int32_t count)
{
    BatchState& b = g_batch;
    const int64_t bytes = int64_t(count) * b.size;
    if (b.method == VB_METHOD_MEMORY) {
        // The old array can go before the new one is made, because Reserve has flushed and nothing
        // in it is needed. A request of 400000 bytes doubles 294912 to 589824.
        if (b.arrayCapacity < bytes || !b.array) {
            MemoryManager::Free(b.array);
            while (b.arrayCapacity < bytes)
                b.arrayCapacity *= 2;
            b.array = static_cast<uint8_t*>(
                MemoryManager::Alloc(size_t(b.arrayCapacity), "Platform/MemoryManager", __LINE__, true));
        }
        b.used = 0;
        return b.array != nullptr;
    }
    if (b.method == VB_METHOD_SINGLE) {
        // A buffer cannot grow, so one that is too small is unlinked and deleted, and the next is
        // created at the doubled capacity.
        if (b.single && b.singleCapacity < bytes) {
            Unlink(b.single);
            b.single->Release();
            delete b.single;
            b.single = nullptr;
        }
        if (!b.single) {
            while (b.singleCapacity < bytes)
                b.singleCapacity *= 2;
            auto* node = new VertexBufferNode;
            if (!node->Create(b.format, b.size, int32_t(b.singleCapacity),
                              VertexBufferNode::DYNAMIC | VertexBufferNode::BYTE_COUNTED)) {
                delete node;
                return false;
            }
            node->frameStamp = b.frame - 7;
            Append(node);
            b.single = node;
        }
        VertexBufferNode* node = b.single;
        // A batch must lie in one stretch, so one that does not fit before the end starts again at
        // 0, where Lock discards the old contents of a dynamic buffer. At 290000 of 294912, a
        // batch of 9600 bytes starts over.
        if (int64_t(node->writePosition) + bytes > node->capacity)
            node->writePosition = 0;
        b.current = node;
    } else {
        b.current = FindNode(count, b.format, b.size);
        if (!b.current)
            return false;
    }
    // Clearing the current node on failure keeps a later flush or count from reading it.
    if (!b.current->Lock()) {
        b.current = nullptr;
        return false;
    }
    return true;
}

} // namespace

namespace {

void* Reserve(int32_t kind, TextureObject* texture, uint32_t format, int32_t count, bool quads,
              const uint32_t* colours = nullptr)
{
    BatchState& b = g_batch;
    // A waiting state change also ends the batch, since the vertices already in it must be drawn
    // under the old state.
    if (texture == b.texture && kind == b.kind && format == b.format && GPUState::CombinedDirtyMask() == 0 &&
        !b.noAppend && count > 0 && count <= Batch_MaxVertices && Room(count))
        return TakeRun(count, quads, colours);

    const uint32_t size = SizeOf(format);
    const int64_t bytes = int64_t(std::max(count, 0)) * (size ? size : 64);
    // Refused requests get scratch memory before anything is flushed, so the open batch stays as
    // it was and can go on.
    if (size == 0 || count <= 0 || count > Batch_MaxVertices || bytes > Batch_MaxBytes || !g_deviceState.device)
        return Scratch(bytes);
    // Has to come before the fields below change, because it draws the old batch by them.
    GraphicsFlush();
    b.kind = kind;
    b.texture = texture;
    b.format = format;
    b.size = size;
    if (!OpenStorage(count)) {
        // The caller still gets memory to write into, but the draw is skipped.
        g_runnerConsole->Output("Error: Could not lock vertex buffer, draw skipped\n");
        CloseBatch();
        return Scratch(bytes);
    }
    b.noAppend = kind == PRIM_LINESTRIP || kind == PRIM_TRIANGLESTRIP || kind == PRIM_TRIANGLEFAN;
    return TakeRun(count, quads, colours);
}

// Quads' vertices: more quads than one reservation may hold get scratch
// memory, as too many vertices do.
int32_t QuadVertices(int32_t quads)
{
    return quads > 0 && quads <= Batch_MaxVertices / 4 ? quads * 4 : (quads > 0 ? Batch_MaxVertices + 1 : 0);
}

} // namespace

void* Batch_Reserve(int32_t kind, TextureObject* texture, uint32_t format, int32_t count)
{
    // Told as plain triangles of unknown colour, so such runs get neither the index buffer nor the
    // texture-alone shortcut.
    return Reserve(kind, texture, format, count, false);
}

void* Batch_ReserveQuads(TextureObject* texture, uint32_t format, int32_t quads)
{
    return Reserve(PRIM_TRIANGLELIST, texture, format, QuadVertices(quads), true);
}

void* Batch_ReserveColouredQuads(TextureObject* texture, uint32_t format, int32_t quads, uint32_t colours)
{
    // The colours must be the AND of all vertex colours in these quads. White given for a tinted
    // quad would lose the tint.
    return Reserve(PRIM_TRIANGLELIST, texture, format, QuadVertices(quads), true, &colours);
}

namespace {

// Gives the last n vertices back from the batch's runs.
void TrimRuns(int32_t n)
{
    // Works from the end: with runs of 8 and 4, giving back 6 removes the second and leaves 6 in
    // the first. A run's colours still include those given back, which can cost the shortcut but
    // not change the picture.
    std::vector<BatchRun>& runs = g_batch.runs;
    while (n > 0 && !runs.empty()) {
        const int32_t taken = std::min(n, runs.back().count);
        runs.back().count -= taken;
        n -= taken;
        if (runs.back().count == 0)
            runs.pop_back();
    }
}

} // namespace

void Batch_Unreserve(int32_t n)
{
    BatchState& b = g_batch;
    if (b.kind < 0 || n <= 0)
        return;
    // Runs are trimmed first because OpenCount reads the positions that the lines below move back.
    TrimRuns(std::min(n, OpenCount()));
    if (b.method == VB_METHOD_MEMORY) {
        b.used -= std::min(n, b.used);
        return;
    }
    VertexBufferNode* node = b.current;
    if (!node)
        return;
    int32_t step = (node->flags & VertexBufferNode::BYTE_COUNTED) ? int32_t(b.size) : 1;
    // Limits the step back to this batch, so the position cannot fall below its start. The batch
    // stays open even when empty.
    int32_t held = (node->writePosition - node->batchStart) / step;
    node->writePosition -= std::min(n, held) * step;
}


void GraphicsFlush()
{
    ProfilePhase profile(PHASE_GRAPHICS_FLUSH);
    BatchState& b = g_batch;
    if (b.kind >= 0) {
        // The texture is bound at the flush, not at the reservation, so one bind serves the whole
        // batch.
        TextureStage_Bind(TextureStage_BaseStage(), b.texture);
        int32_t count = 0;
        VertexBufferNode* node = b.current;
        if (b.method == VB_METHOD_MEMORY)
            count = b.used;
        else if (node && (node->flags & VertexBufferNode::BYTE_COUNTED))
            count = (node->writePosition - node->batchStart) / int32_t(b.size);
        else if (node)
            count = node->writePosition - node->batchStart;
        Batch_Draw(b.kind, count, b.format);
        if (b.method == VB_METHOD_MEMORY)
            b.used = 0;
        else if (node && g_deviceState.bufferWorkaround && !(node->flags & VertexBufferNode::BYTE_COUNTED))
            node->writePosition = node->capacity;
    }
    CloseBatch();
    // Waiting states are applied after the draw, so they affect later drawing, and they are
    // applied even when no batch was open.
    GPUState::Flush();
}

// Draws nothing: a batch still open here is dropped, so GraphicsFlush has to come first.
void Batch_EndFrame()
{
    BatchState& b = g_batch;
    for (VertexBufferNode* node = b.head; node; node = node->next) {
        if (node->flags & VertexBufferNode::LOCKED)
            node->Unlock();
        if (node->flags & VertexBufferNode::USED) {
            // Pool nodes start the next frame empty, while the single buffer keeps its position
            // and goes on from there.
            if (!(node->flags & VertexBufferNode::BYTE_COUNTED))
                node->writePosition = 0;
            node->frameStamp = b.frame;
            node->flags &= ~uint32_t(VertexBufferNode::USED);
        }
    }
    ++b.frame;
    b.current = nullptr;
    b.kind = -1;
    b.noAppend = true;
    // Each batch then takes a whole node, so new ones are made smaller.
    if (g_deviceState.bufferWorkaround)
        b.minimumNodeVertices = 4096;
}

void VertexBufferNode_FreeAll()
{
    BatchState& b = g_batch;
    // Covers the single buffer, which is in the same list. An open batch is lost undrawn.
    while (b.head) {
        VertexBufferNode* node = b.head;
        Unlink(node);
        node->Release();
        delete node;
    }
    MemoryManager::Free(b.array);
    if (b.quadIndices)
        b.quadIndices->Release();
    int32_t method = b.method;
    // Clears the freed pointers and returns capacities and counters to their start values; the
    // stores are made again on first use. The chosen method survives.
    b = BatchState{};
    b.method = method;
}

void Batch_SetMethod(int32_t method)
{
    if (method < VB_METHOD_SINGLE || method > VB_METHOD_MEMORY)
        return;
    // Must run under the old method, which tells the flush where the vertices are. The old
    // method's memory is kept for a switch back.
    GraphicsFlush();
    BatchState& b = g_batch;
    for (VertexBufferNode* node = b.head; node; node = node->next)
        if (node->flags & VertexBufferNode::LOCKED)
            node->Unlock();
    b.current = nullptr;
    b.method = method;
}

int32_t Batch_GetMethod()
{
    return g_batch.method;
}

int32_t Batch_TakeDrawCallCount()
{
    // Reading resets the count, so each caller gets the draws since the last call.
    int32_t count = g_batch.drawCalls;
    g_batch.drawCalls = 0;
    return count;
}

void Batch_ForgetTexture(TextureObject* texture)
{
    // Vertices already batched are then flushed with null in place of the texture. To draw them
    // with it, flush before calling this.
    if (g_batch.texture == texture && texture)
        g_batch.texture = nullptr;
}

int32_t Batch_OpenKind()
{
    return g_batch.kind;
}

int32_t Batch_OpenVertexCount()
{
    return OpenCount();
}

const void* Batch_OpenVertexData()
{
    const BatchState& b = g_batch;
    if (b.kind < 0)
        return nullptr;
    // Both pointers stand at the open batch's first vertex. Pool and single buffers are created
    // write-only, so the data is meant for inspection.
    return b.method == VB_METHOD_MEMORY ? b.array : (b.current ? b.current->locked : nullptr);
}

int64_t Batch_MemoryCapacity()
{
    return g_batch.arrayCapacity;
}

int64_t Batch_SingleBufferCapacity()
{
    return g_batch.singleCapacity;
}

int64_t Batch_FrameCounter()
{
    return g_batch.frame;
}

int32_t Batch_BufferCount()
{
    return g_batch.buffersCreated;
}

// ---------------------------------------------------------------------------
// Vertex-buffer nodes.

int32_t VertexBufferNode::Create(uint32_t nodeFormat, uint32_t nodeVertexSize, int32_t nodeCapacity,
                                 uint32_t options)
{
    BatchState& b = g_batch;
    HostDevice* device = g_deviceState.device;
    format = nodeFormat;
    vertexSize = nodeVertexSize;
    capacity = nodeCapacity;
    frameStamp = 0;
    // Set before ByteCapacity is called, which needs it to know the unit of the capacity. DYNAMIC
    // is added only after the device has granted such a buffer.
    flags = options & BYTE_COUNTED;
    const int64_t bytes = ByteCapacity();
    const uint32_t fvf = (format & VERTEX_FORMAT_ID_BIT) ? 0 : FvfOf(format);
    int32_t result = D3DERR_INVALIDCALL;
    // Without a device, or above 0x40000000 bytes, the result stays a failure and the device is
    // not asked.
    if (device && bytes > 0 && bytes <= 0x40000000) {
        if (options & DYNAMIC)
            result = device->CreateVertexBuffer(uint32_t(bytes), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, fvf,
                                                D3DPOOL_SYSTEMMEM, &buffer);
        else
            result = device->CreateVertexBuffer(uint32_t(bytes), D3DUSAGE_WRITEONLY, fvf,
                                                g_deviceState.legacyInterface ? D3DPOOL_MANAGED : D3DPOOL_DEFAULT,
                                                &buffer);
        if (result == D3D_OK && (options & DYNAMIC))
            flags |= DYNAMIC;
        // Second try without the dynamic usage; Lock then uses no discard or no-overwrite flags on
        // this node.
        if (result != D3D_OK)
            result = device->CreateVertexBuffer(uint32_t(bytes), D3DUSAGE_WRITEONLY, fvf, D3DPOOL_DEFAULT, &buffer);
    }
    if (result != D3D_OK) {
        buffer = nullptr;
        Error_Raise("Fatal Error: Can not create vertex buffer of size %d bytes\n%d vertex buffers allocated with "
                    "total size of %d KB\n",
                    int32_t(bytes), b.buffersCreated, int32_t(b.bufferBytes / 1024));
        return 0;
    }
    ++b.buffersCreated;
    b.bufferBytes += bytes;
    return 1;
}

int64_t VertexBufferNode::ByteCapacity() const
{
    return (flags & BYTE_COUNTED) ? int64_t(capacity) : int64_t(capacity) * vertexSize;
}

uint8_t* VertexBufferNode::Lock()
{
    // Locking again returns the same pointer and keeps the batch's start.
    if (flags & LOCKED)
        return locked;
    if (!buffer)
        return nullptr;
    batchStart = writePosition;
    uint32_t lockFlags = 0;
    // A pool node's first lock in a frame discards the old contents. Later locks promise not to
    // touch what lies before the position, which queued draws may still read; the single buffer
    // discards when it is back at 0.
    if (!(flags & BYTE_COUNTED) && !(flags & USED)) {
        flags |= USED;
        lockFlags = (flags & DYNAMIC) ? uint32_t(D3DLOCK_DISCARD) : 0u;
    } else if (flags & DYNAMIC) {
        lockFlags = writePosition > 0 ? D3DLOCK_NOOVERWRITE : D3DLOCK_DISCARD;
    }
    const int64_t offset = (flags & BYTE_COUNTED) ? int64_t(writePosition) : int64_t(writePosition) * vertexSize;
    // A full node gives null, and its caller has to do without it.
    if (offset >= ByteCapacity())
        return nullptr;
    locked = static_cast<uint8_t*>(buffer->Lock(uint32_t(offset), 0, lockFlags));
    if (locked)
        flags |= LOCKED;
    return locked;
}

void VertexBufferNode::Unlock()
{
    if (!(flags & LOCKED))
        return;
    buffer->Unlock();
    flags &= ~uint32_t(LOCKED);
    // Pointers handed out from this lock end here.
    locked = nullptr;
}

void VertexBufferNode::Upload(const void* bytes, int32_t length)
{
    if (!buffer || (flags & LOCKED) || !bytes || length <= 0)
        return;
    // Data longer than the buffer is cut off. Writing starts at 0 whatever the position, and a
    // dynamic buffer loses its old contents beyond the new data too.
    const int64_t size = std::min<int64_t>(length, ByteCapacity());
    void* target = buffer->Lock(0, uint32_t(size), (flags & DYNAMIC) ? uint32_t(D3DLOCK_DISCARD) : 0u);
    if (!target) {
        Error_ReportRuntime("Error: Could not update vertex buffer", false);
        return;
    }
    std::memcpy(target, bytes, size_t(size));
    if (buffer->Unlock() != D3D_OK)
        Error_ReportRuntime("Error: Could not unlock vertex buffer", false);
}

void VertexBufferNode::Release()
{
    if (!buffer)
        return;
    Unlock();
    // Keeps the batcher from using a freed buffer. The node itself and its place in the list are
    // left to the caller.
    if (g_batch.current == this)
        g_batch.current = nullptr;
    buffer->Release();
    buffer = nullptr;
}

void VertexBufferNode_Draw(int32_t kind, int32_t count, TextureObject* texture, VertexBufferNode* node,
                           const VertexFormat* format)
{
    HostDevice* device = g_deviceState.device;
    if (!node || !node->buffer || count <= 0 || !device)
        return;
    // Draws earlier batched vertices first, which keeps the drawing order, and applies waiting
    // states. The texture is bound afterwards because the flush binds its own.
    GraphicsFlush();
    TextureStage_Bind(TextureStage_BaseStage(), texture);
    int32_t primitives = PrimitiveCount(DeviceKind(kind), count);
    if (primitives <= 0)
        return;
    node->Unlock();
    if ((node->format & VERTEX_FORMAT_ID_BIT) && !DeclarationOf(format))
        return;
    SetLayout(device, node->format, format);
    // Drawing begins where the node was last locked, not always at the buffer's beginning.
    uint32_t offset = uint32_t(node->batchStart) * ((node->flags & VertexBufferNode::BYTE_COUNTED) ? 1 : node->vertexSize);
    device->SetStreamSource(0, node->buffer, offset, node->vertexSize);
    device->DrawPrimitive(DeviceKind(kind), 0, uint32_t(primitives));
    ++g_batch.drawCalls;
}

bool Batch_CanUseVertexBuffer(int32_t)
{
    return true;
}

bool VertexBufferNode_IsValid(VertexBufferNode*)
{
    // Accepts every node, null included; VertexBufferNode_Draw makes its own null check.
    return true;
}
