// Texture-page entries: their script handles and the quad forms that draw one.
#include "Graphics_API/Graphics_TexturePage.h"

#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_Colour.h"
#include "Graphics_API/Graphics_Quad.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Graphics_TextureObject.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace {

// Handle table: index i names g_entries[i]; a released entry leaves null.
std::vector<TexturePageEntry*> g_entries;
// The reverse of g_entries, kept in step with it, so that asking twice for an entry's handle gives
// the same number. The key is the entry's address: an entry has to be released before its memory
// is used again, or a new entry at that address would take over the old handle.
std::unordered_map<const TexturePageEntry*, int32_t> g_handleOf;

// The page slot of an entry, or null.
const TextureSlot* PageOf(const TexturePageEntry* entry)
{
    return entry ? Texture_GetSlot(entry->texture) : nullptr;
}

// The entry's source rectangle in texture coordinates: left, top, right, bottom.
void SourceCoordinates(const TexturePageEntry* e, const TextureSlot* page, float out[4])
{
    // Source pixels times the page's inverse size: a sourceX of 64 with an inverseWidth of 1/256
    // gives 0.25.
    out[0] = e->sourceX * page->inverseWidth;
    out[1] = e->sourceY * page->inverseHeight;
    out[2] = (e->sourceX + e->sourceWidth) * page->inverseWidth;
    out[3] = (e->sourceY + e->sourceHeight) * page->inverseHeight;
}

// The whole entry on the quad with those corners, in one colour and alpha
// (with the corner ids when asked).
void EmitWholeEntry(const TexturePageEntry* e, const TextureSlot* page, const float corners[8], uint32_t colour,
                    float alpha)
{
    float uv[4];
    SourceCoordinates(e, page, uv);
    uint32_t colours[4];
    Quad_Colours(Colour_WithAlpha(colour, alpha), Texture_GetCornerIds(), colours);
    TexturePageEntry_EmitQuad(page->texture, corners, uv[0], uv[1], uv[2], uv[3], colours);
}

// The steps of a tiling that meet the view along one axis: tile k covers
// [origin + k × step, origin + k × step + size), and tiles from `first` up
// to `end` overlap [low, high). The grid starts before the view, so only a
// few tiles at either end are walked past.
struct TileRange {
    int64_t first, end;
};

// Walks inwards from both ends, which relies on a positive step. With origin -40, step and size
// 32, count 5 and a view of 0 to 64, tile 0 ends at -8 and is skipped, and tile 4 starts at 88 and
// is dropped, leaving {1, 4}. When nothing meets the view, first equals end.
TileRange TilesMeeting(float origin, float step, float size, int64_t count, float low, float high)
{
    TileRange range{0, count};
    while (range.first < range.end && origin + float(range.first) * step + size <= low)
        ++range.first;
    while (range.end > range.first && origin + float(range.end - 1) * step >= high)
        --range.end;
    return range;
}

// A zero target size is drawn as 1 (and kept in the entry).
void FixTargetSize(TexturePageEntry* e)
{
    if (e->targetWidth == 0)
        e->targetWidth = 1;
    if (e->targetHeight == 0)
        e->targetHeight = 1;
}

// The part and general forms: a rectangle of the untrimmed frame.
bool DrawEntryPart(TexturePageEntry* e, float left, float top, float width, float height, float x, float y,
                   float xScale, float yScale, float angle, float threshold, const uint32_t colours[4],
                   bool partOrder)
{
    // The trimmed image sits at (targetX, targetY) in the frame. The requested rectangle is cut to
    // that image, the draw position is moved by what was cut off at the left and top, and what
    // remains is mapped back to source pixels.
    const TextureSlot* page = PageOf(e);
    if (!page)
        return false;
    const float c = std::cos(angle), s = std::sin(angle);
    float partLeft, partTop;
    // The part starts left of the image, so the empty strip d is taken off the width and the
    // position moves along the rotated x axis, by whole pixels. With left 0, targetX 10, width 50,
    // xScale 2 and angle 0, x grows by 20 and the width becomes 40.
    if (e->targetX > left) {
        const float d = e->targetX - left;
        x += std::trunc(d * c * xScale);
        y -= std::trunc(d * s * yScale);
        width -= d;
        partLeft = 0.0f;
    } else {
        partLeft = left - e->targetX;
    }
    // The same for the top edge, along the rotated y axis. It adds to the shift already made for
    // the left edge.
    if (e->targetY > top) {
        const float d = e->targetY - top;
        x += std::trunc(d * s * xScale);
        y += std::trunc(d * c * yScale);
        height -= d;
        partTop = 0.0f;
    } else {
        partTop = top - e->targetY;
    }
    // Cuts off what lies beyond the right and bottom edges: with targetWidth 40 and partLeft 30, a
    // width of 20 becomes 10. A part wholly outside the image ends with a size of zero or less.
    if (partLeft + width > e->targetWidth)
        width = e->targetWidth - partLeft;
    if (partTop + height > e->targetHeight)
        height = e->targetHeight - partTop;
    // Nothing of the image is in the part, which counts as success. This has to come before
    // Quad_Reserve, so that no reserved vertices are left unwritten.
    if (width <= 0.0f || height <= 0.0f)
        return true;
    float corners[8];
    Quad_Corners(x, y, 0.0f, 0.0f, width * xScale, height * yScale, angle, threshold, corners);
    // Source pixels per target pixel, for images stored at another size than they are drawn. With
    // sourceWidth 20 and targetWidth 40 the ratio is 0.5, so a part from 10 to 30 reads source
    // pixels 5 to 15 of the entry.
    const float rx = e->targetWidth ? float(e->sourceWidth) / e->targetWidth : 1.0f;
    const float ry = e->targetHeight ? float(e->sourceHeight) / e->targetHeight : 1.0f;
    const float u0 = (e->sourceX + rx * partLeft) * page->inverseWidth;
    const float u1 = (e->sourceX + rx * partLeft + rx * width) * page->inverseWidth;
    const float v0 = (e->sourceY + ry * partTop) * page->inverseHeight;
    const float v1 = (e->sourceY + ry * partTop + ry * height) * page->inverseHeight;
    auto* v = Quad_Reserve(page->texture, colours);
    if (!partOrder) {
        Quad_Write(v, corners, u0, v0, u1, v1, colours);
        return true;
    }
    // Split along the other diagonal: bottom-left, top-left, top-right and
    // top-right, bottom-right, bottom-left.
    const float z = g_transformState.depth;
    // Corners and colours both run top-left, top-right, bottom-right, bottom-left, so corners[6],
    // corners[7] and colours[3] belong together as the bottom-left. Position, colour and texture
    // coordinates have to be reordered together.
    Quad_Vertex(v[0], corners[6], corners[7], z, colours[3], u0, v1);
    Quad_Vertex(v[1], corners[0], corners[1], z, colours[0], u0, v0);
    Quad_Vertex(v[2], corners[2], corners[3], z, colours[1], u1, v0);
    Quad_Vertex(v[3], corners[4], corners[5], z, colours[2], u1, v1);
    return true;
}

} // namespace

int32_t TexturePageEntry_Handle(TexturePageEntry* entry)
{
    if (!entry)
        return -1;
    auto found = g_handleOf.find(entry);
    if (found != g_handleOf.end())
        return TEXTURE_PAGE_HANDLE_BASE + found->second;
    // The new index is the table's size, not the first null place, so a released handle is not
    // given to another entry while the table lives.
    const int32_t index = int32_t(g_entries.size());
    g_entries.push_back(entry);
    g_handleOf.emplace(entry, index);
    return TEXTURE_PAGE_HANDLE_BASE + index;
}

TexturePageEntry* TexturePageEntry_FromHandle(int64_t value)
{
    // The range is checked in 64 bits before the value is narrowed to an index. A released entry
    // passes the check but yields the null stored in its place.
    const int64_t index = value - TEXTURE_PAGE_HANDLE_BASE;
    if (index < 0 || index >= int64_t(g_entries.size()))
        return nullptr;
    return g_entries[size_t(index)];
}

void TexturePageEntry_ReleaseHandle(TexturePageEntry* entry)
{
    auto found = g_handleOf.find(entry);
    if (found == g_handleOf.end())
        return;
    // The place stays in the table as null; removing it would shift the later entries and make
    // their handles name the wrong ones. Only the address is looked up here, the entry itself is
    // not read.
    g_entries[size_t(found->second)] = nullptr;
    g_handleOf.erase(found);
}

void TexturePageEntry_ClearHandles()
{
    // Numbering starts again at TEXTURE_PAGE_HANDLE_BASE, so a handle kept from before this call
    // can name a different entry registered later.
    g_entries.clear();
    g_handleOf.clear();
}

int32_t Texture_SlotOfValue(int64_t value)
{
    // The upper bound also keeps the cast to 32 bits from changing the value. A number below the
    // base that is no existing slot falls through to the handle lookup, where its negative index
    // gives null.
    if (value >= 0 && value < TEXTURE_PAGE_HANDLE_BASE && Texture_Exists(int32_t(value)))
        return int32_t(value);
    const TexturePageEntry* entry = TexturePageEntry_FromHandle(value);
    return entry && Texture_Exists(entry->texture) ? entry->texture : -1;
}

bool PrimitiveTexture_Resolve(int64_t value, PrimitiveTexture* out)
{
    *out = PrimitiveTexture{};
    // No texture is a valid answer: out keeps its defaults, slot -1 and unmapped. The same
    // defaults are left in out when the function returns false.
    if (value == -1)
        return true;
    if (value >= 0 && value <= INT32_MAX && Texture_Exists(int32_t(value))) {
        out->slot = int32_t(value);
        return true;
    }
    const TexturePageEntry* entry = TexturePageEntry_FromHandle(value);
    const TextureSlot* page = entry ? Texture_GetSlot(entry->texture) : nullptr;
    const TextureObject* object = page ? page->texture : nullptr;
    // The entry, its slot and the slot's texture object must all be there, because the page size
    // below is read from the object.
    if (!object)
        return false;
    out->slot = entry->texture;
    // Switches on Map. With sourceX 64, targetWidth 32 and a page 256 wide, u = 0.5 becomes (16 +
    // 64) / 256 = 0.3125. For a plain slot, Map leaves the coordinates alone.
    out->mapped = true;
    out->sourceX = entry->sourceX;
    out->sourceY = entry->sourceY;
    out->targetWidth = entry->targetWidth;
    out->targetHeight = entry->targetHeight;
    out->pageWidth = float(std::max(1, object->Width()));
    out->pageHeight = float(std::max(1, object->Height()));
    return true;
}

void TexturePageEntry_EmitQuad(TextureObject* texture, const float corners[8], float left, float top, float right,
                               float bottom, const uint32_t argb[4])
{
    Quad_Write(Quad_Reserve(texture, argb), corners, left, top, right, bottom, argb);
}

bool TexturePageEntry_DrawExt(TexturePageEntry* e, float xOrigin, float yOrigin, float x, float y, float xScale,
                              float yScale, float angle, uint32_t colour, float alpha)
{
    const TextureSlot* page = PageOf(e);
    if (!page)
        return false;
    FixTargetSize(e);
    // Edges relative to the origin point, which lands on (x, y) and is the centre of rotation.
    // With targetX 4, xOrigin 16, xScale 2 and targetWidth 20, left is -24 and the right edge 16.
    const float left = (e->targetX - xOrigin) * xScale, top = (e->targetY - yOrigin) * yScale;
    float corners[8];
    Quad_Corners(x, y, left, top, left + e->targetWidth * xScale, top + e->targetHeight * yScale, angle,
                 QUAD_ROTATION_THRESHOLD, corners);
    EmitWholeEntry(e, page, corners, colour, alpha);
    return true;
}

bool TexturePageEntry_DrawPart(TexturePageEntry* e, float left, float top, float width, float height, float x,
                               float y, float xScale, float yScale, float angle, uint32_t colour, float alpha)
{
    uint32_t colours[4];
    Quad_Colours(Colour_WithAlpha(colour, alpha), Texture_GetCornerIds(), colours);
    return DrawEntryPart(e, left, top, width, height, x, y, xScale, yScale, angle, QUAD_ROTATION_THRESHOLD, colours,
                         true);
}

bool TexturePageEntry_DrawGeneral(TexturePageEntry* e, float left, float top, float width, float height, float x,
                                  float y, float xScale, float yScale, float angle, uint32_t colourTopLeft,
                                  uint32_t colourTopRight, uint32_t colourBottomRight, uint32_t colourBottomLeft,
                                  float alpha)
{
    uint32_t colours[4] = {Quad_RoundedAlpha(colourTopLeft, alpha), Quad_RoundedAlpha(colourTopRight, alpha),
                           Quad_RoundedAlpha(colourBottomRight, alpha), Quad_RoundedAlpha(colourBottomLeft, alpha)};
    // The ids follow the order of the colours, clockwise from the top-left as 0. They are put in
    // after the alpha has been applied to each colour.
    if (Texture_GetCornerIds())
        for (uint32_t i = 0; i < 4; ++i)
            colours[i] = Quad_WithCornerId(colours[i], i);
    return DrawEntryPart(e, left, top, width, height, x, y, xScale, yScale, angle, QUAD_GENERAL_ROTATION_THRESHOLD,
                         colours, false);
}

bool TexturePageEntry_DrawPos(TexturePageEntry* e, float x1, float y1, float x2, float y2, float x3, float y3,
                              float x4, float y4, uint32_t colour, float alpha)
{
    const TextureSlot* page = PageOf(e);
    if (!page)
        return false;
    const float corners[8] = {x1, y1, x2, y2, x3, y3, x4, y4};
    EmitWholeEntry(e, page, corners, colour, alpha);
    return true;
}

bool TexturePageEntry_DrawTiled(TexturePageEntry* e, float xOrigin, float yOrigin, float x, float y, float xScale,
                                float yScale, bool horizontal, bool vertical, uint32_t colour, float alpha)
{
    const TextureSlot* page = PageOf(e);
    if (!page || xScale < 0.0001f || yScale < 0.0001f)
        return false;
    // With no axis to repeat this is a single plain draw, and the only path here that uses xOrigin
    // and yOrigin.
    if (!horizontal && !vertical)
        return TexturePageEntry_DrawExt(e, xOrigin, yOrigin, x, y, xScale, yScale, 0.0f, colour, alpha);
    const IntRect view = g_transformState.viewBounds;
    // The step is the untrimmed frame size, so the margins trimmed from the image come back as
    // gaps between tiles. A zero step is refused because fmod and the divisions below need a
    // positive one.
    const float stepX = e->boundingWidth * xScale, stepY = e->boundingHeight * yScale;
    if (stepX <= 0.0f || stepY <= 0.0f)
        return false;
    int64_t columns = 1, rows = 1;
    if (horizontal) {
        // Moves the start back by whole steps to just before the view, keeping the pattern's
        // phase. With view.left 0, x 100 and stepX 32, fmod gives 4 and x becomes -28; x -100
        // gives -36. For a view 320 wide the count is 12. The cap of 1e12 keeps the conversion to
        // int64_t in range.
        x = view.left + std::fmod(x - view.left, stepX) - stepX;
        columns = int64_t(std::min(((view.right - view.left) + stepX - 1.0f) / stepX + 2.0f, 1e12f));
    }
    if (vertical) {
        y = view.top + std::fmod(y - view.top, stepY) - stepY;
        rows = int64_t(std::min(((view.bottom - view.top) + stepY - 1.0f) / stepY + 2.0f, 1e12f));
    }
    // A tiling of more than four million tiles (a scale near the 0.0001
    // limit) is not drawn rather than left to run for ever.
    constexpr int64_t kMaxTiles = int64_t(1) << 22;
    // Each count is tested before the product, so the multiplication cannot overflow: two counts
    // of at most 2^22 give at most 2^44.
    if (columns <= 0 || rows <= 0 || columns > kMaxTiles || rows > kMaxTiles || columns * rows > kMaxTiles)
        return true;
    float uv[4];
    SourceCoordinates(e, page, uv);
    const uint32_t argb = Colour_WithAlpha(colour, alpha);
    const bool ids = Texture_GetCornerIds();
    const uint32_t bottomLeft = ids ? Quad_WithCornerId(argb, 0) : argb;
    const uint32_t topLeft = ids ? Quad_WithCornerId(argb, 1) : argb;
    const uint32_t topRight = ids ? Quad_WithCornerId(argb, 2) : argb;
    const uint32_t bottomRight = ids ? Quad_WithCornerId(argb, 3) : argb;
    const float width = e->targetWidth * xScale, height = e->targetHeight * yScale;
    const float originX = x + e->targetX * xScale, originY = y + e->targetY * yScale;
    const float z = g_transformState.depth;
    // Only the tiles that meet the view are drawn; each keeps the place its
    // step number gives it in the whole tiling.
    const TileRange across = TilesMeeting(originX, stepX, width, columns, float(view.left), float(view.right));
    const TileRange down = TilesMeeting(originY, stepY, height, rows, float(view.top), float(view.bottom));
    const int64_t shownColumns = across.end - across.first;
    const int64_t total = shownColumns * (down.end - down.first);
    // Besides skipping empty work, this keeps shownColumns from being zero in the divisions below.
    if (total == 0)
        return true;
    // Reservations of at most 65536 vertices: whole rows where a row fits,
    // else pieces of a row.
    constexpr int64_t kTilesPerReservation = Batch_MaxVertices / 4;
    // With 65536 vertices a reservation holds 16384 tiles. Rows of 100 tiles then go 163 at a
    // time, 16300 tiles in each full chunk.
    const int64_t chunk = shownColumns <= kTilesPerReservation ? (kTilesPerReservation / shownColumns) * shownColumns
                                                               : kTilesPerReservation;
    for (int64_t first = 0; first < total; first += chunk) {
        const int64_t count = std::min(chunk, total - first);
        // The AND of the four corner colours has alpha 255 only if each of them has.
        auto* v = Batch_ReserveColouredQuadVertices<VertexPosColourUV>(page->texture, int32_t(count),
                                                                        bottomLeft & topLeft & topRight & bottomRight);
        // Triangles bottom-left, top-left, top-right and top-right, bottom-right, bottom-left.
        for (int64_t t = first; t < first + count; ++t, v += 4) {
            // t counts tiles row by row: with 10 columns shown, t = 23 is the fourth shown column
            // of the third shown row. Positions are multiplied out from the origin, so rounding
            // errors do not add up from tile to tile.
            const int64_t column = across.first + t % shownColumns, row = down.first + t / shownColumns;
            const float left = originX + float(column) * stepX, top = originY + float(row) * stepY;
            const float right = left + width, bottom = top + height;
            Quad_Vertex(v[0], left, bottom, z, bottomLeft, uv[0], uv[3]);
            Quad_Vertex(v[1], left, top, z, topLeft, uv[0], uv[1]);
            Quad_Vertex(v[2], right, top, z, topRight, uv[2], uv[1]);
            Quad_Vertex(v[3], right, bottom, z, bottomRight, uv[2], uv[3]);
        }
    }
    return true;
}
