// Reading vector streams: the items (shapes with their fills, outlines and
// meshes; bitmaps decoded into textures), the frame table and the masks.
// The stream comes from outside (a data file or a ".kws" file), so every
// count is checked against the bytes left and every index against what it
// indexes before anything is allocated or read.
#include "Platform/Console.h"
#include "Graphics_API/Graphics_ImageDecode.h"
#include "Support/Support_SaveArea.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Platform/MemoryManager.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Vector.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// A cursor over the stream that fails (and stays failed) at the first read
// past the end or the first count that cannot fit.
class StreamReader {
public:
    StreamReader(const uint8_t* bytes, uint32_t size) : m_bytes(bytes), m_size(size) {}

    // The error text doubles as the failed state, so a reader is good exactly while no message has
    // been stored.
    bool Ok() const { return m_error.empty(); }
    const std::string& Error() const { return m_error; }
    // Keeps the first message only. Reads after a failure call this again, and the caller still
    // learns which field broke first.
    void Fail(const char* what)
    {
        if (m_error.empty()) m_error = std::string("the vector stream's ") + what + " does not fit the stream";
    }

    // The cursor stays at or below the size, so the subtraction cannot wrap. After a failure this
    // returns 0 without moving, which lets callers read several fields in a row and test Ok()
    // once. The copy through memcpy makes no demand on the alignment of the buffer.
    uint32_t U32(const char* what)
    {
        if (!Ok() || m_size - m_at < 4) {
            Fail(what);
            return 0;
        }
        uint32_t v;
        std::memcpy(&v, m_bytes + m_at, 4);
        m_at += 4;
        return v;
    }
    int32_t I32(const char* what) { return static_cast<int32_t>(U32(what)); }
    // Infinities and NaNs become 0 here, so the bounds, vertices and matrices built from these
    // values start from finite numbers.
    float F32(const char* what)
    {
        const uint32_t bits = U32(what);
        float f;
        std::memcpy(&f, &bits, 4);
        return std::isfinite(f) ? f : 0.0f;
    }
    // An ARGB colour stored as red, green, blue, alpha.
    uint32_t Colour(const char* what)
    {
        const uint32_t v = U32(what);
        const uint32_t r = v & 0xFF, g = (v >> 8) & 0xFF, b = (v >> 16) & 0xFF, a = v >> 24;
        return a << 24 | r << 16 | g << 8 | b;
    }
    // A count of elements of `wordsEach` words that must fit the bytes left.
    uint32_t Count(const char* what, uint32_t wordsEach)
    {
        const int32_t n = I32(what);
        if (!Ok()) return 0;
        if (n < 0 || uint64_t(n) * wordsEach * 4 > m_size - m_at) {
            Fail(what);
            return 0;
        }
        return static_cast<uint32_t>(n);
    }
    // `length` bytes, then the cursor moves to the next multiple of 4.
    const uint8_t* Bytes(uint32_t length, const char* what)
    {
        if (!Ok() || length > m_size - m_at) {
            Fail(what);
            return nullptr;
        }
        const uint8_t* at = m_bytes + m_at;
        Skip(length);
        return at;
    }
    // Held at the stream's end, because a last block may stop short of a multiple of 4. Without
    // the limit the cursor would pass the size and Left() would wrap.
    void Pad() { m_at = std::min<uint32_t>(m_size, (m_at + 3) & ~3u); }
    // Makes no check of its own: the length must already have been compared with the bytes left,
    // as Bytes() and the count helper in ReadMesh do.
    void Skip(uint32_t length)
    {
        m_at += length;
        Pad();
    }
    uint32_t Left() const { return m_size - m_at; }

private:
    const uint8_t* m_bytes;
    uint32_t m_size;
    uint32_t m_at = 0;
    std::string m_error;
};

// The count must have been checked against the stream by the caller, since the vector is sized
// before the first read.
void ReadFloats(StreamReader& r, std::vector<float>& out, uint32_t count, const char* what)
{
    out.resize(count);
    for (float& f : out) f = r.F32(what);
}

// 16-bit values, each in a whole word; each must be below `limit`.
void ReadIndices(StreamReader& r, std::vector<uint16_t>& out, uint32_t count, uint32_t limit, const char* what)
{
    out.resize(count);
    for (uint16_t& index : out) {
        const uint32_t v = r.U32(what);
        if (v >= limit) r.Fail(what);
        index = static_cast<uint16_t>(v);
    }
}

VectorMatrix ReadMatrix(StreamReader& r, const char* what)
{
    float nine[9];
    for (float& f : nine) f = r.F32(what);
    return VectorMatrix::FromStream(nine);
}

// Takes a different number of words for each type, so a branch must read exactly its own fields or
// everything after it is misread. The itemsBefore list holds only items already finished, so a
// bitmap fill can refer back but not forward or to its own shape.
void ReadFill(StreamReader& r, VectorFillStyle& fill, const std::vector<VectorItem>& itemsBefore)
{
    fill.type = r.I32("fill type");
    switch (fill.type) {
    case VECTOR_FILL_SOLID: fill.colour = r.Colour("fill colour"); break;
    case VECTOR_FILL_GRADIENT: {
        fill.kind = r.I32("gradient kind");
        fill.matrix = ReadMatrix(r, "gradient matrix");
        // A stop is two words, position and colour.
        const uint32_t stops = r.Count("gradient stop count", 2);
        fill.stops.resize(stops);
        for (VectorGradientStop& stop : fill.stops) {
            stop.position = r.I32("gradient stop");
            stop.colour = r.Colour("gradient stop");
        }
        // Skipped after a failed read, when the stops and matrix are not complete. The texture
        // made here belongs to the fill and is released by ~VectorData.
        if (r.Ok()) VectorFill_BuildGradientTexture(fill);
        break;
    }
    case VECTOR_FILL_BITMAP:
        fill.kind = r.I32("bitmap fill kind");
        fill.bitmapId = r.I32("bitmap fill id");
        fill.matrix = ReadMatrix(r, "bitmap fill matrix");
        // The stream names the bitmap by id, while the fill keeps its index in the item list.
        // There is no early exit, so with duplicate ids the latest bitmap wins. With no match
        // bitmapItem keeps its initial value.
        for (size_t i = 0; i < itemsBefore.size(); ++i)
            if (itemsBefore[i].type == VECTOR_ITEM_BITMAP && itemsBefore[i].id == fill.bitmapId)
                fill.bitmapItem = static_cast<int32_t>(i);
        break;
    default: fill.type = 0; break; // one word, read above: the style draws nothing
    }
}

// Layout: one word that is dropped, two style indices, a block of counts, then the arrays in the
// order of those counts. The arrays have no markers between them, so their order and element sizes
// must stay as they are.
void ReadMesh(StreamReader& r, VectorMesh& mesh, int32_t version, size_t fillCount, size_t lineCount)
{
    r.U32("mesh");
    mesh.fillStyle = r.I32("mesh fill style");
    mesh.lineStyle = r.I32("mesh line style");
    // Only the upper end is tested, so a negative index passes and is stored as read.
    if (mesh.fillStyle >= int32_t(fillCount) || mesh.lineStyle >= int32_t(lineCount)) r.Fail("mesh style index");
    // The counts come first; each array is checked against the bytes left when it is read.
    int32_t counts[9] = {};
    // Version 5 adds the fill edges and fill offsets, version 6 the line edges and line offsets.
    const int32_t countWords = version >= 6 ? 9 : version >= 5 ? 7 : 5;
    for (int32_t i = 0; i < countWords; ++i) counts[i] = r.I32("mesh count");
    for (int32_t c : counts)
        if (c < 0) r.Fail("mesh count");
    if (!r.Ok()) return;
    // Tests one stored count against what is left at this moment, after the earlier arrays were
    // consumed. Passing the test also keeps the later multiplications by 2, 3 or 8 within 32 bits.
    const auto count = [&](int32_t i, uint32_t wordsEach, const char* what) -> uint32_t {
        if (uint64_t(counts[i]) * wordsEach * 4 > r.Left()) {
            r.Fail(what);
            return 0;
        }
        return uint32_t(counts[i]);
    };
    const uint32_t fillVertices = count(0, 2, "fill vertex count");
    ReadFloats(r, mesh.fillVertices, fillVertices * 2, "fill vertices");
    // Pairs of two words, hence 8 bytes each; they are stepped over to reach the triangles.
    r.Skip(count(1, 2, "reserved pair count") * 8);
    // Three indices per triangle, so a count of 4 reads 12 words, each of them below the fill
    // vertex count.
    ReadIndices(r, mesh.fillTriangles, count(2, 3, "fill triangle count") * 3, fillVertices, "fill triangle");
    const uint32_t lineVertices = count(3, 2, "line vertex count");
    ReadFloats(r, mesh.lineVertices, lineVertices * 2, "line vertices");
    ReadIndices(r, mesh.lineTriangles, count(4, 3, "line triangle count") * 3, lineVertices, "line triangle");
    if (version >= 5) {
        ReadIndices(r, mesh.fillEdges, count(5, 2, "fill edge count") * 2, fillVertices, "fill edge");
        const uint32_t offsets = count(6, 2, "fill offset count");
        // Offsets run parallel to the vertices: either there are none, or there is one pair for
        // each vertex.
        if (offsets != 0 && offsets != fillVertices) r.Fail("fill offset count");
        ReadFloats(r, mesh.fillOffsets, offsets * 2, "fill offsets");
    }
    if (version >= 6) {
        ReadIndices(r, mesh.lineEdges, count(7, 2, "line edge count") * 2, lineVertices, "line edge");
        const uint32_t offsets = count(8, 2, "line offset count");
        if (offsets != 0 && offsets != lineVertices) r.Fail("line offset count");
        ReadFloats(r, mesh.lineOffsets, offsets * 2, "line offsets");
    }
}

void ReadShape(StreamReader& r, VectorItem& item, int32_t version, const std::vector<VectorItem>& itemsBefore)
{
    for (int i = 0; i < 4; ++i) r.U32("shape");
    // A sub-shape takes at least three words, its own three counts.
    item.shapes.resize(r.Count("sub-shape count", 3));
    for (VectorSubShape& shape : item.shapes) {
        // The three counts stand together ahead of the data they describe. All are read and tested
        // before anything is sized from them.
        const uint32_t fills = r.Count("fill style count", 1);
        const uint32_t lines = r.Count("line style count", 1);
        const uint32_t meshes = r.Count("mesh count", 10);
        if (!r.Ok()) return;
        shape.fills.resize(fills);
        // Fills and lines come before the meshes, whose style indices are checked against these
        // two counts.
        for (VectorFillStyle& fill : shape.fills) ReadFill(r, fill, itemsBefore);
        shape.lineColours.resize(lines);
        for (uint32_t& colour : shape.lineColours) colour = r.Colour("line style");
        shape.meshes.resize(meshes);
        for (VectorMesh& mesh : shape.meshes) {
            if (!r.Ok()) return;
            ReadMesh(r, mesh, version, fills, lines);
        }
    }
}

// The decoder's result is not looked at: a bitmap that cannot be decoded does not fail the stream,
// and its item stays in the list so that later indices still match.
void ReadBitmap(StreamReader& r, VectorItem& item, const uint8_t* tables, uint32_t tablesLength)
{
    const int32_t format = r.I32("bitmap format");
    const int32_t width = r.I32("bitmap width"), height = r.I32("bitmap height");
    const uint32_t dataLength = r.U32("bitmap data length");
    const uint32_t alphaLength = r.U32("bitmap alpha length");
    const uint32_t paletteLength = r.U32("bitmap palette length");
    if (!r.Ok()) return;
    // Summed in 64 bits, because three 32-bit lengths could wrap to a small total that would pass
    // the test.
    const uint64_t total = uint64_t(dataLength) + alphaLength + paletteLength;
    if (total > r.Left()) {
        r.Fail("bitmap data");
        return;
    }
    // The three parts lie back to back as pixels, alpha and palette, with padding only after the
    // last. They are therefore taken as one block and split by offset below.
    const uint8_t* data = r.Bytes(uint32_t(total), "bitmap data");
    // The stored size comes first; MakeTexture replaces it with the decoded size once an image is
    // accepted.
    item.width = width;
    item.height = height;
    VectorFill_DecodeBitmap(item, format, width, height, data, dataLength, data + dataLength, alphaLength,
                            data + dataLength + alphaLength, paletteLength, tables, tablesLength);
}

} // namespace

// Releases the textures of bitmap items and of fills; a negative handle means there is none. A
// bitmap fill refers to its bitmap by index, so that texture is released once, through the item.
VectorData::~VectorData()
{
    for (VectorItem& item : items) {
        if (item.texture >= 0) Texture_Free(item.texture);
        for (VectorSubShape& shape : item.shapes)
            for (VectorFillStyle& fill : shape.fills)
                if (fill.texture >= 0) Texture_Free(fill.texture);
    }
}

// Reads strictly front to back: header, JPEG tables, items, frames, masks. Failure is tested at
// the end, since a failed reader returns zeros and empty counts. On success the caller owns the
// result; on failure it gets null, and the error text if it passed a string.
VectorData* VectorData_Read(const uint8_t* stream, uint32_t size, std::string* error)
{
    StreamReader r(stream, size);
    auto data = std::make_unique<VectorData>();
    const uint32_t header = r.U32("header");
    uint32_t tablesLength = header;
    int32_t version = 4;
    // The top bit tells the two headers apart. 0x80000010 means 16 bytes of tables with a version
    // word before them; 0x00000010 means 16 bytes of tables and version 4.
    if (header & 0x80000000u) {
        tablesLength = header & 0x7FFFFFFFu;
        version = r.I32("format version");
    }
    const uint8_t* tables = r.Bytes(tablesLength, "JPEG tables");
    const uint32_t itemCount = r.Count("item count", 2);
    data->items.reserve(itemCount);
    for (uint32_t i = 0; i < itemCount && r.Ok(); ++i) {
        VectorItem item;
        item.type = r.I32("item type");
        item.id = r.I32("item id");
        if (item.type == VECTOR_ITEM_SHAPE) ReadShape(r, item, version, data->items);
        else if (item.type == VECTOR_ITEM_BITMAP) ReadBitmap(r, item, tables, tables != nullptr ? tablesLength : 0);
        // Done even when the item's read failed, so that textures it already made are owned by the
        // data and released with it. Items of other types are kept too, because objects refer to
        // items by position.
        data->items.push_back(std::move(item));
    }
    r.U32("frame table");
    // A frame takes at least five words: its object count and four bounds.
    const uint32_t frameCount = r.Count("frame count", 5);
    // The stream counts twentieths of a pixel, so 2000 becomes 100. The order is both x bounds,
    // then both y bounds.
    data->minX = r.F32("bounds") * 0.05f;
    data->maxX = r.F32("bounds") * 0.05f;
    data->minY = r.F32("bounds") * 0.05f;
    data->maxY = r.F32("bounds") * 0.05f;
    const uint32_t maskCount = r.Count("mask count", 1);
    data->width = r.I32("mask width");
    data->height = r.I32("mask height");
    data->frames.resize(frameCount);
    for (VectorFrame& frame : data->frames) {
        // An object is exactly 25 words: 4 for visibility, item and depths, 8 for colours, 4 that
        // are dropped and 9 for the matrix.
        const uint32_t objects = r.Count("object count", 25);
        frame.minX = r.F32("frame bounds") * 0.05f;
        frame.maxX = r.F32("frame bounds") * 0.05f;
        frame.minY = r.F32("frame bounds") * 0.05f;
        frame.maxY = r.F32("frame bounds") * 0.05f;
        frame.objects.resize(objects);
        for (VectorObject& object : frame.objects) {
            object.visible = r.I32("object") != 0;
            object.item = r.I32("object item");
            // Objects may name any item, since the whole list has been read by now. With no items
            // at all, even index 0 fails.
            if (object.item < 0 || object.item >= int32_t(data->items.size())) r.Fail("object item");
            object.depth = r.I32("object depth");
            object.clipDepth = r.I32("object clip depth");
            // Stored red, green, blue, alpha; kept blue, green, red, alpha.
            const int order[4] = {2, 1, 0, 3};
            float multiply[4], add[4];
            for (float& f : multiply) f = float(r.I32("object colour"));
            for (float& f : add) f = float(r.I32("object colour"));
            for (int c = 0; c < 4; ++c) {
                object.multiply[order[c]] = multiply[c];
                object.add[order[c]] = add[c];
                object.outerAdd[order[c]] = add[c];
            }
            for (int i = 0; i < 4; ++i) r.F32("object");
            object.matrix = ReadMatrix(r, "object matrix");
        }
    }
    // The count was read before the frames, so a failure among them leaves it stale; then no masks
    // are made.
    data->maskRuns.resize(r.Ok() ? maskCount : 0);
    for (std::vector<uint8_t>& runs : data->maskRuns) {
        const uint32_t length = r.U32("mask length");
        const uint8_t* bytes = r.Bytes(length, "mask");
        // Copied, because the stream's buffer belongs to the caller and may be gone once loading
        // ends.
        if (bytes != nullptr) runs.assign(bytes, bytes + length);
    }
    if (!r.Ok()) {
        if (error != nullptr) *error = r.Error();
        return nullptr;
    }
    // Hands ownership over. On the failing path above, the unique_ptr destroys the half-read data
    // instead.
    return data.release();
}

// ---------------------------------------------------------------------------
// Bitmap items.

namespace {

// Texture of width × height ARGB pixels (memory-manager block, freed here).
bool MakeTexture(VectorItem& item, uint32_t* pixels, int32_t width, int32_t height)
{
    if (pixels == nullptr) return false;
    const bool fits = Sprite_ImageFitsDevice(width, height, "VectorFill_DecodeBitmap");
    if (fits) {
        item.texture = Texture_Create(width, height, pixels, uint32_t(width) * uint32_t(height) * 4);
        item.width = width;
        item.height = height;
    }
    MemoryManager::Free(pixels);
    return fits && item.texture >= 0;
}

// The size is worked out in size_t, so width times height does not overflow 32 bits on a 64-bit
// build. Callers pass the block to MakeTexture, which frees it.
uint32_t* NewPixels(int32_t width, int32_t height)
{
    return static_cast<uint32_t*>(MemoryManager::Alloc(size_t(width) * size_t(height) * 4, __FILE__, __LINE__, true));
}

// Bytes 0x11, 0x22, 0x33, 0x80 become 0x80112233.
uint32_t FromRGBA(const uint8_t* p)
{
    return uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

// The JPEG of a stream that keeps its tables apart: the tables without their
// end marker, then the image without its start marker.
std::vector<uint8_t> JoinJpegTables(const uint8_t* tables, uint32_t tablesLength, const uint8_t* data, uint32_t length)
{
    std::vector<uint8_t> joined(tables, tables + tablesLength);
    // FF D9 ends a JPEG, so a decoder would stop there and miss the image that follows.
    if (joined.size() >= 2 && joined[joined.size() - 2] == 0xFF && joined.back() == 0xD9) joined.erase(joined.end() - 2, joined.end());
    // FF D8 starts a JPEG and is already at the head of the tables. Data without it is appended
    // whole.
    uint32_t skip = length >= 2 && data[0] == 0xFF && data[1] == 0xD8 ? 2 : 0;
    joined.insert(joined.end(), data + skip, data + length);
    return joined;
}

} // namespace

// Returns true only when the item received a texture. Compressed formats take their size from the
// decoder; the raw ones rely on the stored width and height, which is why only those check them
// against the data length.
bool VectorFill_DecodeBitmap(VectorItem& item, int32_t format, int32_t width, int32_t height, const uint8_t* data,
                             uint32_t dataLength, const uint8_t* alpha, uint32_t alphaLength, const uint8_t* palette,
                             uint32_t paletteLength, const uint8_t* jpegTables, uint32_t jpegTablesLength)
{
    int32_t w = 0, h = 0;
    switch (format) {
    case 0:
        if (jpegTablesLength > 0) {
            const std::vector<uint8_t> joined = JoinJpegTables(jpegTables, jpegTablesLength, data, dataLength);
            uint32_t* pixels = JpegDecode(joined.data(), uint32_t(joined.size()), &w, &h);
            return MakeTexture(item, pixels, w, h);
        }
        // Without shared tables the data is decoded as a complete JPEG, just like format 1.
        [[fallthrough]];
    case 1: {
        uint32_t* pixels = JpegDecode(data, dataLength, &w, &h);
        return MakeTexture(item, pixels, w, h);
    }
    case 2: {
        uint32_t* pixels = JpegDecode(data, dataLength, &w, &h);
        if (pixels == nullptr) return false;
        // JPEG carries no alpha, so it comes as a separate zlib stream of one byte per pixel.
        std::vector<uint8_t> plane(size_t(w) * size_t(h));
        uLongf planeLength = plane.size();
        // The plane is used only if it unpacks to exactly one byte per pixel; otherwise the
        // decoder's own alpha stays. A plane byte of 0x80 turns 0xFF112233 into 0x80112233.
        if (uncompress(plane.data(), &planeLength, alpha, alphaLength) == Z_OK && planeLength == plane.size())
            for (size_t i = 0; i < plane.size(); ++i) pixels[i] = (pixels[i] & 0xFFFFFFu) | uint32_t(plane[i]) << 24;
        return MakeTexture(item, pixels, w, h);
    }
    case 3: {
        uint32_t* decoded = Png_Decode(data, dataLength, &w, &h);
        if (decoded == nullptr) return false;
        // The image is copied before Png_Release, into a block that MakeTexture can give back to
        // the memory manager.
        uint32_t* pixels = NewPixels(w, h);
        std::memcpy(pixels, decoded, size_t(w) * size_t(h) * 4);
        Png_Release();
        return MakeTexture(item, pixels, w, h);
    }
    case 4: return MakeTexture(item, GifDecode(data, dataLength, &w, &h), w, h);
    case 5:
    case 8: {
        // Rows of palette indices are padded to a multiple of 4 bytes: a width of 5 gives a pitch
        // of 8. A negative width is raised to 0 first, so it cannot turn into a huge unsigned
        // number.
        const uint64_t pitch = (uint64_t(std::max(width, 0)) + 3) & ~3ull;
        if (width <= 0 || height <= 0 || pitch * uint64_t(height) > dataLength) return false;
        const uint32_t entries = paletteLength / 4;
        uint32_t* pixels = NewPixels(width, height);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t index = data[size_t(y) * pitch + size_t(x)];
                // An index past the palette's end gives a fully transparent pixel instead of a
                // read beyond the palette.
                pixels[size_t(y) * width + x] = index < entries ? FromRGBA(palette + 4 * index) : 0;
            }
        return MakeTexture(item, pixels, width, height);
    }
    case 6:
    case 7:
    case 9: {
        // Four bytes per pixel, so rows need no padding and the image can be read as one run.
        if (width <= 0 || height <= 0 || uint64_t(width) * uint64_t(height) * 4 > dataLength) return false;
        uint32_t* pixels = NewPixels(width, height);
        for (size_t i = 0; i < size_t(width) * size_t(height); ++i) pixels[i] = FromRGBA(data + 4 * i);
        return MakeTexture(item, pixels, width, height);
    }
    default: return false;
    }
}

// ---------------------------------------------------------------------------
// The sprite's side.

namespace {

// A bound in pixels as a whole number: the stream's floats may lie outside
// the 32-bit range (held at its ends) or be no number at all (0).
int32_t WholePixel(float pixels)
{
    if (std::isnan(pixels)) return 0;
    return static_cast<int32_t>(std::clamp(pixels, -2147483648.0f, 2147483520.0f));
}

} // namespace

SpriteRect VectorBounds::WholePixels() const
{
    return SpriteRect{WholePixel(minX), WholePixel(minY), WholePixel(maxX), WholePixel(maxY)};
}

// When m_vectorFlag is set, the sprite's own precise, bounding-box mode and preload settings are
// kept, and its box and origin change only if it is precise. When it is clear, all of these are
// set from the stream and the arguments.
bool CSprite::LoadVector(const uint8_t* stream, uint32_t size, int32_t xorigin, int32_t yorigin)
{
    if (stream == nullptr) return false;
    std::string error;
    VectorData* data = VectorData_Read(stream, size, &error);
    if (data == nullptr) {
        g_runnerConsole->Output("%s\n", error.c_str());
        return false;
    }
    // Comes after the parse, so a stream that fails to read leaves the sprite with its previous
    // vector data.
    FreeVectorData();
    m_vector = data;
    if (!data->maskRuns.empty()) {
        m_width = data->width;
        m_height = data->height;
        if (!m_vectorFlag) m_precise = true;
        std::vector<const uint8_t*> runs;
        std::vector<int32_t> counts;
        for (const std::vector<uint8_t>& r : data->maskRuns) {
            runs.push_back(r.data());
            counts.push_back(int32_t(r.size()));
        }
        // Limits the masks to 0x4000000 pixels, which is exactly 8192 by 8192. The product is
        // taken in 64 bits so that it cannot wrap below the limit.
        if (m_width > 0 && m_height > 0 && int64_t(m_width) * m_height <= 0x4000000)
            UnpackVectorMasks(runs.data(), counts.data(), int32_t(runs.size()));
    } else {
        // Without masks the size is the right and lower bound, measured from 0 and not from the
        // minimum.
        m_width = WholePixel(data->maxX);
        m_height = WholePixel(data->maxY);
        if (!m_vectorFlag) m_precise = false;
    }
    if (!m_vectorFlag) {
        m_bboxMode = BBOX_AUTOMATIC;
        m_preload = true;
    }
    if (!m_vectorFlag || m_precise) {
        m_bbox = data->WholePixels();
        m_xOrigin = xorigin;
        m_yOrigin = yorigin;
    }
    m_numFrames = static_cast<int32_t>(data->frames.size());
    m_transparent = true;
    float radius = 0;
    const float corners[4][2] = {{data->maxX, data->minY}, {data->minX, data->maxY}, {data->maxX, data->maxY},
                                 {data->minX, data->minY}};
    // The radius is the distance from the origin to the farthest corner, so it must follow the
    // origin's assignment above. Bounds of 0 to 30 by 0 to 40 with the origin at 0, 0 give 50.
    for (const auto& c : corners)
        radius = std::max(radius, std::hypot(c[0] - float(m_xOrigin), c[1] - float(m_yOrigin)));
    m_radius = WholePixel(radius);
    return true;
}

bool CSprite::LoadVectorFile(const char* path, int32_t xorigin, int32_t yorigin)
{
    int64_t size = 0;
    uint8_t* bytes = File_ReadWhole(path, &size);
    if (bytes == nullptr) return false;
    // The size test comes first, so a file too large for the 32-bit length is refused before the
    // cast.
    const bool loaded = size <= 0x7FFFFFFF && LoadVector(bytes, uint32_t(size), xorigin, yorigin);
    // The file's bytes can go at once, because the loaded data holds its own copies of the mask
    // runs and decoded values.
    MemoryManager::Free(bytes);
    if (loaded) m_type = SPRITE_VECTOR;
    return loaded;
}

// Clearing the pointer makes a second call harmless, since deleting null does nothing.
void CSprite::FreeVectorData()
{
    delete m_vector;
    m_vector = nullptr;
}
