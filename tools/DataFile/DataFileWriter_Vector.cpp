/*
 * Turns a stream description into one flat run of bytes: header and tables, then items, then the
 * frame and mask counts, the frames and the masks. There are no offsets, so a reader finds each
 * part only by walking through the ones before it, and counts and type words must come ahead of
 * the data they govern. The version decides the header's form and which edge arrays a mesh
 * carries. Byte arrays are followed by padding that brings the stream back to a 4-byte boundary.
 */
#include "DataFile/DataFileWriter_Vector.h"

#include <cstring>

namespace DataFile {

namespace {

// Appends values to one growing buffer. Words are copied in the machine's own byte order.
class StreamBuilder {
public:
    void U32(uint32_t v)
    {
        uint8_t b[4];
        std::memcpy(b, &v, 4);
        m_bytes.insert(m_bytes.end(), b, b + 4);
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void F32(float f)
    {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    // Stored as red, green, blue, alpha.
    void Colour(uint32_t argb)
    {
        // 0xFF112233 becomes the word 0xFF332211, which a little-endian machine stores as 11 22 33
        // FF.
        U32((argb >> 16 & 0xFF) | (argb >> 8 & 0xFF) << 8 | (argb & 0xFF) << 16 | (argb >> 24) << 24);
    }
    void Bytes(const std::vector<uint8_t>& bytes) { m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end()); }
    // Counts from the start of the stream: a size of 5 grows to 8, and a multiple of 4 stays as it
    // is.
    void Pad()
    {
        while (m_bytes.size() % 4 != 0) m_bytes.push_back(0);
    }
    void Floats(const std::vector<float>& values)
    {
        for (float f : values) F32(f);
    }
    void Indices(const std::vector<uint16_t>& values)
    {
        // Each 16-bit index is widened to a full word, so index arrays need no padding.
        for (uint16_t v : values) U32(v);
    }
    void Matrix(const VectorMatrixSpec& m)
    {
        // A short matrix is filled up with zeros and elements past the sixth are dropped. With the
        // three zeros after it, a matrix always takes nine floats.
        for (size_t i = 0; i < 6; ++i) F32(i < m.size() ? m[i] : 0.0f);
        for (int i = 0; i < 3; ++i) F32(0);
    }
    // Moves the buffer out, so it has to be the last call on the builder.
    std::vector<uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<uint8_t> m_bytes;
};

void Fill(StreamBuilder& s, const VectorFillSpec& f)
{
    // The type goes first because it decides what follows. A type other than 1, 2 or 3 gets this
    // word and nothing more.
    s.I32(f.type);
    if (f.type == 1) {
        s.Colour(f.colour);
    } else if (f.type == 2) {
        s.I32(f.kind);
        s.Matrix(f.matrix);
        s.I32(static_cast<int32_t>(f.stops.size()));
        for (const auto& stop : f.stops) {
            s.I32(stop.first);
            s.Colour(stop.second);
        }
    } else if (f.type == 3) {
        s.I32(f.kind);
        s.I32(f.bitmapId);
        s.Matrix(f.matrix);
    }
}

// Writes all the counts, then the arrays in the same order. Counts are in vertices, triangles or
// edges, not in elements: a rectangle's 8 floats count as 4 vertices and its 6 indices as 2
// triangles. The divisions round down while the arrays go out whole, so their lengths must be
// exact multiples.
void Mesh(StreamBuilder& s, const VectorMeshSpec& m, int32_t version)
{
    s.U32(0);
    s.I32(m.fill);
    s.I32(m.line);
    s.U32(uint32_t(m.fillVertices.size() / 2));
    s.U32(0);
    s.U32(uint32_t(m.fillTriangles.size() / 3));
    s.U32(uint32_t(m.lineVertices.size() / 2));
    s.U32(uint32_t(m.lineTriangles.size() / 3));
    if (version >= 5) {
        s.U32(uint32_t(m.fillEdges.size() / 2));
        s.U32(uint32_t(m.fillOffsets.size() / 2));
    }
    if (version >= 6) {
        s.U32(uint32_t(m.lineEdges.size() / 2));
        s.U32(uint32_t(m.lineOffsets.size() / 2));
    }
    s.Floats(m.fillVertices);
    s.Indices(m.fillTriangles);
    s.Floats(m.lineVertices);
    s.Indices(m.lineTriangles);
    // These version tests must match the ones around the counts, or the arrays would no longer
    // agree with what was announced.
    if (version >= 5) {
        s.Indices(m.fillEdges);
        s.Floats(m.fillOffsets);
    }
    if (version >= 6) {
        s.Indices(m.lineEdges);
        s.Floats(m.lineOffsets);
    }
}

} // namespace

VectorMatrixSpec VectorIdentity()
{
    return {1, 0, 0, 0, 1, 0};
}

std::vector<uint8_t> VectorStream(const VectorStreamSpec& spec)
{
    StreamBuilder s;
    if (spec.version == 4) {
        s.U32(uint32_t(spec.jpegTables.size()));
    } else {
        // The top bit tells a reader that a version word follows; version 4 has the bare length
        // instead. The table length must therefore stay below 0x80000000.
        s.U32(0x80000000u | uint32_t(spec.jpegTables.size()));
        s.I32(spec.version);
    }
    s.Bytes(spec.jpegTables);
    s.Pad();
    s.I32(static_cast<int32_t>(spec.items.size()));
    for (const VectorItemSpec& item : spec.items) {
        // An item of a type other than 1 or 2 consists of its type and id alone.
        s.I32(item.type);
        s.I32(item.id);
        if (item.type == 1) {
            for (int i = 0; i < 4; ++i) s.U32(0);
            s.I32(static_cast<int32_t>(item.shapes.size()));
            for (const VectorSubShapeSpec& shape : item.shapes) {
                s.I32(static_cast<int32_t>(shape.fills.size()));
                s.I32(static_cast<int32_t>(shape.lineColours.size()));
                s.I32(static_cast<int32_t>(shape.meshes.size()));
                for (const VectorFillSpec& fill : shape.fills) Fill(s, fill);
                for (uint32_t colour : shape.lineColours) s.Colour(colour);
                for (const VectorMeshSpec& mesh : shape.meshes) Mesh(s, mesh, spec.version);
            }
        } else if (item.type == 2) {
            s.I32(item.format);
            s.I32(item.width);
            s.I32(item.height);
            s.U32(uint32_t(item.data.size()));
            s.U32(uint32_t(item.alpha.size()));
            s.U32(uint32_t(item.palette.size()));
            // The three arrays lie back to back and are padded once at the end, so their starts
            // follow from the byte counts above.
            s.Bytes(item.data);
            s.Bytes(item.alpha);
            s.Bytes(item.palette);
            s.Pad();
        }
    }
    s.U32(0);
    s.I32(static_cast<int32_t>(spec.frames.size()));
    for (float b : spec.bounds) s.F32(b);
    // The mask count and size go here, ahead of the frames, though the masks themselves come last.
    s.I32(static_cast<int32_t>(spec.masks.size()));
    s.I32(spec.maskWidth);
    s.I32(spec.maskHeight);
    for (const VectorFrameSpec& frame : spec.frames) {
        s.I32(static_cast<int32_t>(frame.objects.size()));
        for (float b : frame.bounds) s.F32(b);
        for (const VectorObjectSpec& o : frame.objects) {
            s.I32(o.visible);
            s.I32(o.item);
            s.I32(o.depth);
            s.I32(o.clipDepth);
            for (int32_t m : o.multiply) s.I32(m);
            for (int32_t a : o.add) s.I32(a);
            for (int i = 0; i < 4; ++i) s.F32(0);
            s.Matrix(o.matrix);
        }
    }
    for (const std::vector<uint8_t>& mask : spec.masks) {
        // The byte count leaves out the padding, which a reader has to skip by itself.
        s.U32(uint32_t(mask.size()));
        s.Bytes(mask);
        s.Pad();
    }
    return s.Take();
}

// Corners run top left, top right, bottom right, bottom left. Both triangles share the diagonal
// from 0 to 2, which is left out of the edges since it is not on the outline. The offsets point
// outward only if left < right and top < bottom.
VectorMeshSpec VectorRectangle(float left, float top, float right, float bottom, int32_t fill)
{
    VectorMeshSpec m;
    m.fill = fill;
    m.fillVertices = {left, top, right, top, right, bottom, left, bottom};
    m.fillTriangles = {0, 1, 2, 0, 2, 3};
    m.fillEdges = {0, 1, 1, 2, 2, 3, 3, 0};
    m.fillOffsets = {-1, -1, 1, -1, 1, 1, -1, 1};
    return m;
}

} // namespace DataFile
