// Drawing vector sprites: each placed object's meshes as triangle lists in
// the vertex batch (solid fills untextured, gradients and bitmaps through
// their textures), an optional fading fringe along the edges for smooth
// outlines, and clip objects that mask the objects above them through the
// stencil buffer.
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_Colour.h"
#include "Graphics_API/Graphics_GPUState.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Graphics_Transform.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Vector.h"

#include <algorithm>
#include <cmath>
#include <vector>

VectorAntialiasState g_vectorAntialias;

// ---------------------------------------------------------------------------
// Matrices.

VectorMatrix VectorMatrix::Identity()
{
    VectorMatrix r{};
    r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0f;
    return r;
}

VectorMatrix VectorMatrix::FromStream(const float* six)
{
    VectorMatrix r = Identity();
    r.m[0] = six[0];  // a
    r.m[4] = six[1];  // c
    r.m[12] = six[2]; // tx
    r.m[1] = six[3];  // b
    r.m[5] = six[4];  // d
    r.m[13] = six[5]; // ty
    return r;
}

VectorMatrix VectorMatrix::Translate(float x, float y)
{
    VectorMatrix r = Identity();
    r.m[12] = x;
    r.m[13] = y;
    return r;
}

VectorMatrix VectorMatrix::Scale(float x, float y)
{
    VectorMatrix r = Identity();
    r.m[0] = x;
    r.m[5] = y;
    return r;
}

VectorMatrix VectorMatrix::Rotate(float radians)
{
    VectorMatrix r = Identity();
    // With y pointing down, a positive angle turns counterclockwise on screen: at 90 degrees (1,
    // 0) becomes (0, -1), which is up.
    const float c = std::cos(radians), s = std::sin(radians);
    r.m[0] = c;
    r.m[1] = -s;
    r.m[4] = s;
    r.m[5] = c;
    return r;
}

// Points are row vectors, so the product is this matrix times the other and the left one acts
// first. Translate(1, 0).Then(Scale(2, 2)) moves the origin to (2, 0); the other order would give
// (1, 0).
VectorMatrix VectorMatrix::Then(const VectorMatrix& then) const
{
    VectorMatrix r{};
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += m[row * 4 + k] * then.m[k * 4 + col];
            r.m[row * 4 + col] = sum;
        }
    return r;
}

void VectorMatrix::Apply(float x, float y, float* outX, float* outY) const
{
    *outX = m[0] * x + m[4] * y + m[12];
    *outY = m[1] * x + m[5] * y + m[13];
}

void VectorMatrix::ApplyLinear(float x, float y, float* outX, float* outY) const
{
    *outX = m[0] * x + m[4] * y;
    *outY = m[1] * x + m[5] * y;
}

// ---------------------------------------------------------------------------
// Gradients.

uint32_t VectorFill_ColourAt(const VectorFillStyle& gradient, int32_t position)
{
    const std::vector<VectorGradientStop>& stops = gradient.stops;
    // No stops give 0, which is fully transparent.
    if (stops.empty()) return 0;
    const int32_t p = std::clamp(position, 0, 255);
    if (p <= stops.front().position) return stops.front().colour;
    if (p > stops.back().position) return stops.back().colour;
    // Finds the first stop at or past p. The two returns above ensure that p lies beyond the first
    // stop and not beyond the last.
    size_t i = 1;
    while (i < stops.size() && stops[i].position < p) ++i;
    if (i >= stops.size()) return stops.back().colour;
    const VectorGradientStop &from = stops[i - 1], &to = stops[i];
    // Widened: a damaged stream's stop positions may lie anywhere in 32 bits.
    const int64_t span = int64_t(to.position) - from.position;
    // The weight of the second stop, in 256ths. Between stops at 0 and 255, position 51 gives 51 *
    // 256 / 255 = 51; at the second stop itself it is 256, so that colour is reached exactly.
    const uint32_t t = span != 0 ? uint32_t((int64_t(p) - from.position) * 256 / span) : 0;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t a = (from.colour >> shift) & 0xFF, b = (to.colour >> shift) & 0xFF;
        // The two products are rounded down separately, so two stops of 255 blended at t = 128
        // give 127 + 127 = 254. The sum cannot exceed 255 and so does not spill into the next
        // channel.
        out |= (((a * (256 - t)) >> 8) + ((b * t) >> 8)) << shift;
    }
    return out;
}

void VectorFill_BuildGradientTexture(VectorFillStyle& gradient)
{
    std::vector<uint32_t> texels;
    int32_t width = 0, height = 0;
    if (gradient.kind == VECTOR_GRADIENT_LINEAR) {
        width = 256;
        height = 1;
        // One texel per gradient position.
        for (int32_t i = 0; i < 256; ++i) texels.push_back(VectorFill_ColourAt(gradient, i));
    } else if (gradient.kind == VECTOR_GRADIENT_RADIAL) {
        width = height = 64;
        for (int32_t row = 0; row < 64; ++row)
            for (int32_t col = 0; col < 64; ++col) {
                // Texel (31, 31) is the centre and a distance of 31 is position 255. The corners
                // lie further out and get the end colour, because VectorFill_ColourAt clamps the
                // position.
                const float d = std::sqrt(float((col - 31) * (col - 31) + (row - 31) * (row - 31)));
                texels.push_back(VectorFill_ColourAt(gradient, int32_t(d / 31.0f * 255.0f)));
            }
    } else {
        // An unknown kind makes no texture and leaves the slot as it was.
        return;
    }
    gradient.texture = Texture_Create(width, height, texels.data(), uint32_t(texels.size() * 4));
}

// ---------------------------------------------------------------------------
// Objects.

namespace {

// Limits before the cast, since converting a float outside the byte range is undefined. Fractions
// are cut: 254.9 gives 254.
uint8_t Clamp(float v)
{
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

// The object's colour transform on a solid colour and the draw colour.
uint32_t SolidColour(uint32_t fill, uint32_t draw, const float* multiply, const float* add)
{
    uint32_t out = 0;
    // The channels run from the low byte up, which matches the blue, green, red, alpha order of
    // multiply and add.
    for (int c = 0; c < 4; ++c) {
        // Dividing by 256 instead of 255 makes full times full 255 * 255 >> 8 = 254, so a white
        // fill drawn in white comes out as 254.
        const int32_t channel = int32_t((((fill >> (8 * c)) & 0xFF) * ((draw >> (8 * c)) & 0xFF)) >> 8);
        // A multiplier of 256 means unchanged and 128 half: 254 becomes 127. The product is formed
        // in 64 bits because a multiplier may be far larger than 256; its fraction is dropped.
        const int64_t scaled = (int64_t(channel) * int64_t(multiply[c])) >> 8;
        out |= uint32_t(Clamp(float(scaled) + add[c])) << (8 * c);
    }
    return out;
}

// The same for textured fills, whose colour comes from the texture.
uint32_t TexturedColour(uint32_t draw, const float* multiply, const float* add)
{
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c)
        out |= uint32_t(Clamp(float((draw >> (8 * c)) & 0xFF) * multiply[c] / 256.0f + add[c])) << (8 * c);
    return out;
}

// One mesh part (fill or outline) prepared for the batch.
struct MeshPart {
    // The four arrays are borrowed from the mesh, which has to outlive the part.
    const std::vector<float>* vertices;
    const std::vector<uint16_t>* triangles;
    const std::vector<uint16_t>* edges;
    const std::vector<float>* offsets;
    // Inner colours the triangles and the near side of the fringe, outer the far side, so the
    // fringe blends from one to the other.
    uint32_t inner, outer;
    TextureObject* texture;     // null: untextured
    VectorMatrix textureMatrix; // shape point to texture coordinates
    bool repeat;
};

template <class Vertex>
void SetVertex(Vertex& v, float x, float y, uint32_t colour, const MeshPart& part, float sx, float sy)
{
    v.x = x;
    v.y = y;
    v.z = g_transformState.depth;
    v.colour = colour;
    // The vertex size tells at compile time whether there are texture coordinates. They come from
    // the untransformed shape point, so the picture moves, turns and scales with the shape.
    if constexpr (sizeof(Vertex) == sizeof(VertexPosColourUV)) part.textureMatrix.Apply(sx, sy, &v.u, &v.v);
}

// Sends the fringe (with anti-aliasing) and the triangles of one part; the
// number of triangles.
template <class Vertex>
int32_t EmitPart(const MeshPart& part, const VectorMatrix& full, float fringe, bool antialias)
{
    const std::vector<float>& vs = *part.vertices;
    // Indices are 16 bits wide, so vertices beyond 65536 could not be addressed.
    const size_t vertexCount = std::min<size_t>(vs.size() / 2, 65536);
    // An untextured part still needs a texture for the batch and uses the white one.
    TextureObject* texture = part.texture != nullptr ? part.texture : Texture_White();
    const uint32_t format = sizeof(Vertex) == sizeof(VertexPosColourUV) ? VERTEX_POS_COLOUR_UV : VERTEX_POS_COLOUR;
    int32_t triangles = 0;
    const auto point = [&](uint16_t i, float* x, float* y) { full.Apply(vs[2 * i], vs[2 * i + 1], x, y); };
    // The fringe needs one offset pair per vertex. Arrays of a different length switch it off,
    // because outer() reads the offsets with the vertex index.
    const bool withFringe = antialias && !part.edges->empty() && part.offsets->size() == vs.size();
    if (withFringe) {
        const std::vector<uint16_t>& edges = *part.edges;
        // Outer point: the vertex moved outward by the fringe width along its offset.
        const auto outer = [&](uint16_t i, float* x, float* y, float* sx, float* sy) {
            *sx = vs[2 * i] + fringe * (*part.offsets)[2 * i];
            *sy = vs[2 * i + 1] + fringe * (*part.offsets)[2 * i + 1];
            full.Apply(*sx, *sy, x, y);
        };
        for (size_t e = 0; e + 1 < edges.size(); e += 2) {
            const uint16_t i = edges[e], j = edges[e + 1];
            // Skipped before anything is reserved; otherwise the batch would keep a quad whose
            // vertices were not written.
            if (i >= vertexCount || j >= vertexCount) continue;
            // The edge's quad: the triangles (outer i, i, j) and (j, outer j, outer i).
            Vertex* out = static_cast<Vertex*>(Batch_ReserveQuads(texture, format, 1));
            float xi, yi, xj, yj, oxi, oyi, oxj, oyj, sxi, syi, sxj, syj;
            point(i, &xi, &yi);
            point(j, &xj, &yj);
            outer(i, &oxi, &oyi, &sxi, &syi);
            outer(j, &oxj, &oyj, &sxj, &syj);
            SetVertex(out[0], oxi, oyi, part.outer, part, sxi, syi);
            SetVertex(out[1], xi, yi, part.inner, part, vs[2 * i], vs[2 * i + 1]);
            SetVertex(out[2], xj, yj, part.inner, part, vs[2 * j], vs[2 * j + 1]);
            SetVertex(out[3], oxj, oyj, part.outer, part, sxj, syj);
            triangles += 2;
        }
    }
    const std::vector<uint16_t>& tris = *part.triangles;
    // 60000 vertices per reservation, a multiple of three, so that no triangle is split between
    // two.
    const size_t perBatch = 3 * 20000;
    for (size_t start = 0; start + 2 < tris.size(); start += perBatch) {
        // Rounded down to whole triangles: 61000 indices are sent as 60000 and then 999, and the
        // last one is dropped.
        const size_t count = std::min(perBatch, tris.size() - start) / 3 * 3;
        Vertex* out = static_cast<Vertex*>(Batch_Reserve(PRIM_TRIANGLELIST, texture, format, int32_t(count)));
        for (size_t k = 0; k < count; ++k) {
            // An index past the end is replaced by the last vertex, so the number of vertices
            // written still matches the number reserved.
            const uint16_t i = std::min<uint16_t>(tris[start + k], uint16_t(vertexCount - 1));
            float x, y;
            point(i, &x, &y);
            SetVertex(out[k], x, y, part.inner, part, vs[2 * i], vs[2 * i + 1]);
        }
        triangles += int32_t(count / 3);
    }
    return triangles;
}

// Chooses the vertex format by whether the part has a texture. For textured parts it also sets the
// sampler of slot 0, with 0 for repeating and 1 for clamping; DrawVector puts the earlier values
// back after the frame.
int32_t Emit(const MeshPart& part, const VectorMatrix& full, float fringe, bool antialias)
{
    if (part.vertices->empty()) return 0;
    if (part.texture != nullptr) {
        GPUState::SetSamplerState(0, GPU_SAMP_CLAMPU, part.repeat ? 0 : 1);
        GPUState::SetSamplerState(0, GPU_SAMP_CLAMPV, part.repeat ? 0 : 1);
        return EmitPart<VertexPosColourUV>(part, full, fringe, antialias);
    }
    return EmitPart<VertexPosColour>(part, full, fringe, antialias);
}

// Half the larger screen length of the matrix's two unit axes.
float HalfAxisLength(const VectorMatrix& full)
{
    float ax, ay, bx, by;
    // The translation is left out, as only lengths matter. A plain scale of 0.1 gives axes of
    // length 0.1 and a result of 0.05.
    full.ApplyLinear(1, 0, &ax, &ay);
    full.ApplyLinear(0, 1, &bx, &by);
    return std::max(std::hypot(ax, ay), std::hypot(bx, by)) * 0.5f;
}

} // namespace

int32_t VectorSprite_RenderFrame(const VectorData& data, const VectorObject& object, const VectorMatrix& world,
                                 const VectorMatrix& gradient, uint32_t colourWithAlpha, uint32_t colourNoAlpha,
                                 bool antialias)
{
    if (!object.visible || object.item < 0 || object.item >= int32_t(data.items.size())) return 0;
    const VectorItem& item = data.items[size_t(object.item)];
    if (item.type != VECTOR_ITEM_SHAPE) return 0;
    // The object's own placement acts first, then the sprite's place in the world.
    const VectorMatrix full = object.matrix.Then(world);
    float fringe = 1.0f;
    if (antialias) {
        const float half = HalfAxisLength(full);
        // Converts the level to shape units, since the offsets are added before the transform.
        // With a half length of 0.05, level 1 gives 20 units, which a scale of 0.1 turns into 2
        // pixels for an offset of length 1. A matrix that flattens everything gives 0 instead of a
        // division by zero.
        fringe = half > 0 ? g_vectorAntialias.level / half : 0.0f;
    }
    int32_t triangles = 0;
    for (const VectorSubShape& shape : item.shapes) {
        for (const VectorMesh& mesh : shape.meshes) {
            // A negative style means that the mesh has no such part. Any other value must be a
            // valid index into the shape's fills, and likewise into lineColours below; the data
            // has to meet this rule beforehand.
            if (mesh.fillStyle >= 0 && !mesh.fillTriangles.empty()) {
                const VectorFillStyle& fill = shape.fills[size_t(mesh.fillStyle)];
                MeshPart part{&mesh.fillVertices, &mesh.fillTriangles, &mesh.fillEdges, &mesh.fillOffsets,
                              0, 0, nullptr, VectorMatrix::Identity(), false};
                bool drawn = true;
                if (fill.type == VECTOR_FILL_SOLID) {
                    part.inner = SolidColour(fill.colour, colourWithAlpha, object.multiply, object.add);
                    // The draw colour's alpha is 0 here, so the alpha at the outer edge is
                    // outerAdd's alone. With the default of 0 the fringe fades out completely.
                    part.outer = SolidColour(fill.colour, colourNoAlpha, object.multiply, object.outerAdd);
                } else if (fill.type == VECTOR_FILL_GRADIENT || fill.type == VECTOR_FILL_BITMAP) {
                    part.inner = TexturedColour(colourWithAlpha, object.multiply, object.add);
                    part.outer = TexturedColour(colourNoAlpha, object.multiply, object.outerAdd);
                    if (fill.type == VECTOR_FILL_GRADIENT) {
                        part.texture = Texture_Get(fill.texture);
                        part.textureMatrix = fill.matrix.Then(gradient);
                    } else {
                        const VectorItem* bitmap = fill.bitmapItem >= 0 ? &data.items[size_t(fill.bitmapItem)] : nullptr;
                        part.texture = bitmap != nullptr ? Texture_Get(bitmap->texture) : nullptr;
                        // The fill matrix gives positions in bitmap pixels, and the scale turns
                        // them into texture coordinates: pixel 32 of a width of 64 becomes 0.5.
                        // The max keeps a width or height of 0 from dividing by zero.
                        if (part.texture != nullptr)
                            part.textureMatrix = fill.matrix.Then(
                                VectorMatrix::Scale(1.0f / float(std::max(bitmap->width, 1)),
                                                    1.0f / float(std::max(bitmap->height, 1))));
                        // Kinds 0 and 2 tile the bitmap; for the others the edge pixels continue
                        // outward.
                        part.repeat = fill.kind == 0 || fill.kind == 2;
                    }
                    // Without its texture the fill is left out. Emit takes a null texture for a
                    // solid part and would paint the shape in the plain vertex colour.
                    drawn = part.texture != nullptr;
                } else {
                    drawn = false;
                }
                if (drawn) triangles += Emit(part, full, fringe, antialias);
            }
            // The outline comes after the fill of the same mesh and so lies on top of it.
            if (mesh.lineStyle >= 0 && !mesh.lineTriangles.empty()) {
                const uint32_t line = shape.lineColours[size_t(mesh.lineStyle)];
                const MeshPart part{&mesh.lineVertices, &mesh.lineTriangles, &mesh.lineEdges, &mesh.lineOffsets,
                                    SolidColour(line, colourWithAlpha, object.multiply, object.add),
                                    SolidColour(line, colourNoAlpha, object.multiply, object.outerAdd),
                                    nullptr, VectorMatrix::Identity(), false};
                triangles += Emit(part, full, fringe, antialias);
            }
        }
    }
    return triangles;
}

// ---------------------------------------------------------------------------
// Frames.

namespace {

// The render states a frame with clips changes, saved and given back.
struct SavedStencilStates {
    uint32_t clampU, clampV, reference, enable, function, pass, colourWrite, depthWrite;
    // Reads the states when constructed, so the object has to exist before the first change.
    SavedStencilStates()
        : clampU(GPUState::GetSamplerState(0, GPU_SAMP_CLAMPU)), clampV(GPUState::GetSamplerState(0, GPU_SAMP_CLAMPV)),
          reference(GPUState::GetRenderState(GPU_RS_STENCILREF)),
          enable(GPUState::GetRenderState(GPU_RS_STENCILENABLE)),
          function(GPUState::GetRenderState(GPU_RS_STENCILFUNC)), pass(GPUState::GetRenderState(GPU_RS_STENCILPASS)),
          colourWrite(GPUState::GetRenderState(GPU_RS_COLORWRITEENABLE)),
          depthWrite(GPUState::GetRenderState(GPU_RS_ZWRITEENABLE))
    {
    }
    // Has to be called explicitly, as there is no destructor that does it. A new early return in
    // DrawVector after the states were saved would leave the clip states set.
    void Restore() const
    {
        GPUState::SetSamplerState(0, GPU_SAMP_CLAMPU, clampU);
        GPUState::SetSamplerState(0, GPU_SAMP_CLAMPV, clampV);
        GPUState::SetRenderState(GPU_RS_STENCILREF, reference);
        GPUState::SetRenderState(GPU_RS_STENCILENABLE, enable);
        GPUState::SetRenderState(GPU_RS_STENCILFUNC, function);
        GPUState::SetRenderState(GPU_RS_STENCILPASS, pass);
        GPUState::SetRenderState(GPU_RS_COLORWRITEENABLE, colourWrite);
        GPUState::SetRenderState(GPU_RS_ZWRITEENABLE, depthWrite);
    }
};

// Device numbers of the comparison and stencil operations used here.
constexpr uint32_t CMP_EQUAL = 3, CMP_ALWAYS = 8;
constexpr uint32_t STENCIL_KEEP = 1, STENCIL_INCRSAT = 4, STENCIL_DECRSAT = 5;

// A clip shape written into the stencil buffer only: incremented where it
// starts a clip, decremented where it ends one.
void DrawClipShape(const VectorData& data, const VectorObject& clip, const VectorMatrix& world,
                   const VectorMatrix& gradient, uint32_t pass)
{
    // The comparison always passes, so the count changes wherever the shape covers, whatever clips
    // are already active.
    GPUState::SetRenderState(GPU_RS_STENCILFUNC, CMP_ALWAYS);
    GPUState::SetRenderState(GPU_RS_STENCILPASS, pass);
    GPUState::SetRenderState(GPU_RS_COLORWRITEENABLE, 0);
    GPUState::SetRenderState(GPU_RS_ZWRITEENABLE, 0);
    // Drawn without the fringe, which would widen the clipped area beyond the shape.
    VectorSprite_RenderFrame(data, clip, world, gradient, 0xFFFFFFFFu, 0x00FFFFFFu, false);
}

// Later objects are drawn where every active clip has covered the pixel.
void DrawInsideClips(size_t activeClips, const SavedStencilStates& saved)
{
    // Each active clip has added one, so with two clips only pixels holding 2 are inside both.
    // This counts on the stencil being 0 where the sprite is drawn before its first clip.
    GPUState::SetRenderState(GPU_RS_STENCILREF, uint32_t(activeClips));
    GPUState::SetRenderState(GPU_RS_STENCILFUNC, CMP_EQUAL);
    GPUState::SetRenderState(GPU_RS_STENCILPASS, STENCIL_KEEP);
    // DrawClipShape switched colour and depth writes off; visible objects need the caller's
    // settings back.
    GPUState::SetRenderState(GPU_RS_COLORWRITEENABLE, saved.colourWrite);
    GPUState::SetRenderState(GPU_RS_ZWRITEENABLE, saved.depthWrite);
}

} // namespace

// Draws one frame's objects in list order and keeps a stack of active clips. A clip object adds
// its shape to the stencil, the objects after it are drawn where the count matches, and drawing
// the shape again takes it out.
void CSprite::DrawVector(int32_t frame, float xorigin, float yorigin, float x, float y, float xscale, float yscale,
                         float angle, uint32_t colour, float alpha)
{
    if (m_vector == nullptr || m_vector->frames.empty()) return;
    const int32_t count = int32_t(m_vector->frames.size());
    // The remainder can be negative, hence the next line: with 4 frames, -1 becomes 3.
    frame %= count;
    if (frame < 0) frame += count;
    const VectorFrame& f = m_vector->frames[size_t(frame)];
    // Shape coordinates are twentieths of a pixel. An origin of 16 pixels is 320 units, moved to
    // zero first so that scaling and turning happen around it; only then is the result placed at
    // (x, y).
    const VectorMatrix world = VectorMatrix::Translate(-xorigin / 0.05f, -yorigin / 0.05f)
                                   .Then(VectorMatrix::Scale(0.05f * xscale, 0.05f * yscale))
                                   .Then(VectorMatrix::Rotate(angle * 3.1415927f / 180.0f))
                                   .Then(VectorMatrix::Translate(x, y));
    // Maps the square from -16384 to 16384 to texture coordinates 0 to 1: 16384 / 32768 + 0.5 = 1.
    const VectorMatrix gradient =
        VectorMatrix::Scale(1.0f / 32768.0f, 1.0f / 32768.0f).Then(VectorMatrix::Translate(0.5f, 0.5f));
    const uint32_t withAlpha = Colour_WithAlpha(colour, alpha);
    const uint32_t noAlpha = withAlpha & 0x00FFFFFFu;
    const bool antialias = g_vectorAntialias.enabled;
    const SavedStencilStates saved;
    // Points at objects of the frame, which must not change while it is drawn.
    std::vector<const VectorObject*> clips;
    for (const VectorObject& object : f.objects) {
        // A clip holds up to and including its clipDepth: one of 5 still covers depth 5 and ends
        // at depth 6. This relies on the objects coming in rising depth and on inner clips ending
        // no later than outer ones, because only the top of the stack is examined.
        while (!clips.empty() && clips.back()->clipDepth < object.depth) {
            const VectorObject* ended = clips.back();
            clips.pop_back();
            // The same shape and matrices as at the start, so the decrement hits the pixels that
            // were incremented.
            DrawClipShape(*m_vector, *ended, world, gradient, STENCIL_DECRSAT);
            // After the pop, so the reference value is the number of clips that remain.
            DrawInsideClips(clips.size(), saved);
        }
        if (object.clipDepth >= 1) {
            clips.push_back(&object);
            GPUState::SetRenderState(GPU_RS_STENCILENABLE, 1);
            DrawClipShape(*m_vector, object, world, gradient, STENCIL_INCRSAT);
            DrawInsideClips(clips.size(), saved);
            // A clip object is only a mask and is not drawn visibly.
            continue;
        }
        // After the last clip has ended the test is still enabled with reference 0; here it is
        // switched off for objects outside any clip.
        if (clips.empty()) GPUState::SetRenderState(GPU_RS_STENCILENABLE, 0);
        VectorSprite_RenderFrame(*m_vector, object, world, gradient, withAlpha, noAlpha, antialias);
    }
    // Clips still open at the end are taken out as well, otherwise their counts would stay in the
    // stencil buffer and disturb the next sprite with clips.
    while (!clips.empty()) {
        DrawClipShape(*m_vector, *clips.back(), world, gradient, STENCIL_DECRSAT);
        clips.pop_back();
    }
    // Has to come last: the loop above leaves colour and depth writes off.
    saved.Restore();
}
