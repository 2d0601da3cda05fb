/*
 * Drives the vertex format and vertex buffer routines by name, as a game would, then checks the
 * result in the objects behind the ids, in the error text and in the pixels drawn. A format is
 * built between begin and end calls, a buffer is filled between its own begin and end, and only
 * then can it be frozen or submitted. The fixtures form a chain, each adding helpers to the one
 * before: formats, written buffers, buffers made from binary data, and binary data made from
 * vertices. The format builder, the choice of writers and the binary buffer store are global, so
 * tests reset or restore them.
 */
#include "Graphics_API/ShaderFixture.h"

#include "Buffer/Buffer_Class.h"
#include "Buffer/Buffer_Manager.h"
#include "Function/Function_Buffer.h"
#include "Function/Function_Graphics.h"

#include <array>

namespace VertexBufferTests {

// Base of the fixtures here. Its helpers go through the same named routines the tests examine, so
// a fault in the format builder shows up in the drawing tests as well.
class VertexFormatTest : public ShaderTest {
protected:
    // A format of the elements added by the named routines; its id.
    int32_t Format(const std::vector<const char*>& adds)
    {
        // There is one global builder, so formats can't be nested: each begin must meet its end
        // before the next format starts.
        Call("vertex_format_begin");
        for (const char* add : adds)
            Call(add);
        return int32_t(Call("vertex_format_end"));
    }
    int32_t PositionColourUV()
    {
        // Gives 20 bytes a vertex: two floats of position (8), a packed colour (4) and two floats
        // of texture coordinate (8).
        return Format({"vertex_format_add_position", "vertex_format_add_colour", "vertex_format_add_texcoord"});
    }
};

TEST_F(VertexFormatTest, IdsOffsetsAndStride)
{
    const int32_t first = Format({"vertex_format_add_position_3d", "vertex_format_add_colour",
                                  "vertex_format_add_textcoord"});
    // The exact id holds only while no earlier format occupies the first slot, so formats left
    // over from another test would show here.
    EXPECT_EQ(first, 16777216);
    const VertexFormat* format = VertexFormat_Get(first);
    ASSERT_NE(format, nullptr);
    // Three floats of position (12), a colour (4) and two floats of uv (8) make 24. The colour
    // therefore starts at 12 and the uv at 12 + 4 = 16.
    EXPECT_EQ(format->stride, 24u);
    ASSERT_EQ(format->ElementCount(), 3u);
    EXPECT_EQ(format->elements[1].offset, 12u);
    EXPECT_EQ(format->elements[2].offset, 16u);
    EXPECT_NE(format->declaration, nullptr);
    // The two names of the texture-coordinate routine add the same element.
    const VertexFormat* both = VertexFormat_Get(Format({"vertex_format_add_texcoord", "vertex_format_add_textcoord"}));
    EXPECT_EQ(both->elements[0].usage, both->elements[1].usage);
    EXPECT_EQ(both->elements[0].type, both->elements[1].type);
    // A deleted format's index goes to the next one; unknown ids do nothing.
    Call("vertex_format_delete", {Real(first)});
    EXPECT_EQ(VertexFormat_Get(first), nullptr);
    Call("vertex_format_delete", {Real(first + 40)});
    // The format made in between is still alive in its own slot. Getting the first id back shows
    // that the freed slot is refilled and not that ids simply start again.
    EXPECT_EQ(PositionColourUV(), first);
}

TEST_F(VertexFormatTest, TheBuilderRefusesCallsOutOfOrder)
{
    // Routines called in order with their numbers; the last call is the one that must fail with
    // the error text.
    struct Case {
        std::vector<std::pair<const char*, std::vector<double>>> calls;
        const char* error;
    };
    const Case cases[] = {
        {{{"vertex_format_end", {}}}, "vertex_format_end(): Can't end format, you haven't started one yet."},
        {{{"vertex_format_add_normal", {}}}, "vertex_format_add_normal(): haven't started a new format."},
        {{{"vertex_format_begin", {}}, {"vertex_format_begin", {}}},
         "vertex_format_begin(): Can't start a new format, still creating another one."},
        {{{"vertex_format_begin", {}}, {"vertex_format_add_position", {1}}},
         "vertex_format_add_position(): Illegal argument count"},
        {{{"vertex_format_begin", {}}, {"vertex_format_add_custom", {7, 1}}}, "vertex_format_add_custom(): illegal types"},
        {{{"vertex_format_begin", {}}, {"vertex_format_add_custom", {1, 15}}}, "vertex_format_add_custom(): illegal usage"},
    };
    for (const Case& c : cases) {
        // Several cases leave a format open. Without a fresh builder the next case's begin would
        // itself be refused and the wrong error would be seen.
        g_vertexFormatBuilder = VertexFormatBuilder{};
        TakeError();
        double last = 0;
        for (const auto& [routine, numbers] : c.calls) {
            std::vector<RValue> args;
            for (double n : numbers) args.push_back(Real(n));
            last = Call(routine, args);
        }
        // Only the last call's answer is kept, so the calls leading up to it may return anything.
        EXPECT_EQ(last, -1) << c.error;
        EXPECT_NE(TakeError().find(c.error), std::string::npos) << c.error;
    }
    // The 33rd element is one too many.
    g_vertexFormatBuilder = VertexFormatBuilder{};
    Call("vertex_format_begin");
    // Exactly 32 elements fit, and the same type and usage may be repeated in one format.
    for (int i = 0; i < 32; ++i)
        Call("vertex_format_add_custom", {Real(1), Real(5)});
    // Empties the error text after the 32 accepted calls, so what is found below can only come
    // from the 33rd.
    TakeError();
    Call("vertex_format_add_custom", {Real(1), Real(5)});
    EXPECT_NE(TakeError().find("vertex_format_add_custom(): Too many elements"), std::string::npos);
    // The refused element is not stored, and the refusal leaves the format open: it can still be
    // ended and holds the 32 elements before it.
    EXPECT_EQ(VertexFormat_Get(int32_t(Call("vertex_format_end")))->ElementCount(), 32u);
}

// A buffer of vertices of the position-colour-uv format, each written in the
// order given by `write`.
class VertexBufferTest : public VertexFormatTest {
protected:
    // Whether a pixel of the colour lies within one pixel of (x, y).
    bool Around(int x, int y, uint32_t argb)
    {
        // Drawing may still be waiting in a batch; without the flush the block could be read
        // before the primitives reach the target.
        GraphicsFlush();
        // A 3 by 3 block with (x, y) in its centre, because a point or a thin line may be
        // rasterised onto a neighbouring pixel.
        const std::vector<uint32_t> block = Read(x - 1, y - 1, 3, 3);
        return std::find(block.begin(), block.end(), argb) != block.end();
    }

    // A finished buffer from rows of x, y, u, v, with one colour for all its vertices. The colour
    // is written before the position although the format has them the other way round, so this
    // helper needs the checked writers, which place each element by its kind and not by the order
    // of the calls.
    int32_t Buffer(int32_t format, const std::vector<std::array<double, 5>>& vertices, uint32_t argb = 0xFFFFFFFF)
    {
        const int32_t buffer = int32_t(Call("vertex_create_buffer"));
        Call("vertex_begin", {Real(buffer), Real(format)});
        for (const auto& v : vertices) {
            Call("vertex_argb", {Real(buffer), Real(argb)});
            Call("vertex_position", {Real(buffer), Real(v[0]), Real(v[1])});
            Call("vertex_texcoord", {Real(buffer), Real(v[2]), Real(v[3])});
        }
        // Without the end the buffer stays open for writing, and both submit and freeze refuse it.
        Call("vertex_end", {Real(buffer)});
        return buffer;
    }
};

// Draws the same textured quad twice, once from memory and once frozen, next to untextured points
// and lines, and expects both quads to look alike.
TEST_F(VertexBufferTest, PointsLinesAndTexturedTrianglesFromMemoryAndFrozen)
{
    const int32_t format = PositionColourUV();
    // A texture of four coloured quarters.
    std::vector<uint32_t> pixels(64);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            pixels[size_t(y * 8 + x)] = y < 4 ? (x < 4 ? 0xFFE04040u : 0xFF40E040u) : (x < 4 ? 0xFF4040E0u : 0xFFE0E040u);
    const int32_t texture = Texture_Create(8, 8, pixels.data(), 256);
    // Two triangles that share a diagonal, 200 pixels a side, with uv from 0 to 1: each quarter of
    // the texture covers 100 by 100 pixels.
    const int32_t quad = Buffer(format, {{20, 20, 0, 0}, {220, 20, 1, 0}, {20, 220, 0, 1},
                                         {220, 20, 1, 0}, {220, 220, 1, 1}, {20, 220, 0, 1}});
    const int32_t points = Buffer(format, {{300, 40, 0, 0}, {310, 40, 0, 0}, {320, 40, 0, 0}}, 0xFFFFFF00u);
    // A line list takes the vertices in pairs: one level line at y 100 and one falling from y 150
    // to y 200.
    const int32_t lines = Buffer(format, {{300, 100, 0, 0}, {600, 100, 0, 0}, {300, 150, 0, 0}, {600, 200, 0, 0}},
                                 0xFF00FFFFu);
    EXPECT_EQ(Call("vertex_get_number", {Real(quad)}), 6);

    StartClearedFrame();
    // The second argument selects the primitive: 4 for the triangles, 1 for the points, 2 for the
    // lines. A texture of -1 draws with the vertex colours alone.
    Call("vertex_submit", {Real(quad), Real(4), Real(texture)});
    Call("vertex_submit", {Real(points), Real(1), Real(-1)});
    Call("vertex_submit", {Real(lines), Real(2), Real(-1)});
    // Frozen, the same quad again further down.
    const int32_t frozen = Buffer(format, {{20, 250, 0, 0}, {220, 250, 1, 0}, {20, 450, 0, 1},
                                           {220, 250, 1, 0}, {220, 450, 1, 1}, {20, 450, 0, 1}});
    Call("vertex_freeze", {Real(frozen)});
    // Freezing gives up the copy in memory, so code that reads data must expect null here, and the
    // submit below has to draw from the frozen copy.
    EXPECT_EQ(VertexBuffer_Get(frozen)->data, nullptr);
    Call("vertex_submit", {Real(frozen), Real(4), Real(texture)});
    SavePicture("vertex_buffers");

    // Both quads start at x 20 and differ only in their top edge. At (60, top + 40) u and v are 40
    // / 200 = 0.2, inside the first quarter; x 180 gives u 0.8 and top + 160 gives v 0.8, which
    // reach the other three.
    for (int top : {20, 250}) {
        EXPECT_EQ(At(60, top + 40), 0xFFE04040u);
        EXPECT_EQ(At(180, top + 40), 0xFF40E040u);
        EXPECT_EQ(At(60, top + 160), 0xFF4040E0u);
        EXPECT_EQ(At(180, top + 160), 0xFFE0E040u);
    }
    EXPECT_TRUE(Around(310, 40, 0xFFFFFF00u));
    // Halfway between two points, five pixels from each: colour here would mean the points had
    // been joined up.
    EXPECT_FALSE(Around(305, 40, 0xFFFFFF00u));
    EXPECT_TRUE(Around(450, 100, 0xFF00FFFFu));
    // The falling line runs from y 150 to y 200 over x 300 to 600, so at its middle, x 450, it
    // passes y 175. The check at y 130 looks into the gap between the two lines.
    EXPECT_TRUE(Around(450, 175, 0xFF00FFFFu));
    EXPECT_FALSE(Around(450, 130, 0xFF00FFFFu));
}

// Every element kind written: a shader reads the custom elements, so the
// pixels show that each one lies where the format says.
TEST_F(VertexBufferTest, EveryElementKindReachesTheShader)
{
    // Each output channel mixes several inputs, so a single element read from a wrong offset
    // changes the pixel. The semantics must match the format built below, element by element.
    const char* vertex = R"(
struct VSIn {
    float3 pos : POSITION; float3 n : NORMAL; float4 col : COLOR0; float2 uv : TEXCOORD0;
    float a : TEXCOORD1; float2 b : TEXCOORD2; float3 c : TEXCOORD3; float4 d : TEXCOORD4; float4 e : BLENDWEIGHT0;
};
struct VSOut { float4 pos : POSITION; float4 col : COLOR0; };
uniform float4x4 lw_Matrices[5];
VSOut main(VSIn i)
{
    VSOut o;
    o.pos = mul(float4(i.pos, 1), lw_Matrices[4]);
    // Red from the colour and the normal, green from the floats, blue from the bytes.
    o.col = float4(i.col.r * i.n.z, i.a + i.b.y + i.c.z + i.d.w, i.e.x / 255.0, 1);
    return o;
}
)";
    const char* fragment = "float4 main(float4 col : COLOR0) : COLOR0 { return col; }";
    ASSERT_TRUE(LoadShaders({DataFile::HlslShader("sh_kinds", vertex, fragment)}));
    // A shader that fails to compile would draw nothing useful, so the test stops here and prints
    // the compiler's text.
    ASSERT_EQ(Call("shader_is_compiled", {Real(0)}), 1) << Shader_Get(0)->errorText;
    Call("vertex_format_begin");
    Call("vertex_format_add_position_3d");
    Call("vertex_format_add_normal");
    Call("vertex_format_add_colour");
    Call("vertex_format_add_texcoord");
    // Custom types 1 to 4 are one to four floats, all with the texture-coordinate usage. The plain
    // uv already took TEXCOORD0, so these become TEXCOORD1 to TEXCOORD4 in the order they are
    // added.
    for (int type = 1; type <= 4; ++type)
        Call("vertex_format_add_custom", {Real(type), Real(4)});
    // Type 6 is four bytes and usage 5 arrives in the shader as BLENDWEIGHT0. The bytes come
    // through unscaled, which is why the shader divides by 255.
    Call("vertex_format_add_custom", {Real(6), Real(5)});
    const int32_t format = int32_t(Call("vertex_format_end"));
    // In the order of the adds: position, normal, colour, uv, the four float elements, the bytes.
    // The sum is 80.
    EXPECT_EQ(VertexFormat_Get(format)->stride, 12u + 12 + 4 + 8 + 4 + 8 + 12 + 16 + 4);

    const int32_t buffer = int32_t(Call("vertex_create_buffer_ext", {Real(10)}));
    // A request for 10 bytes still yields a block of 256, small enough that the vertices below
    // force it to grow.
    EXPECT_EQ(Call("vertex_get_buffer_size", {Real(buffer)}), 256);
    Call("vertex_begin", {Real(buffer), Real(format)});
    const double corners[6][2] = {{100, 100}, {400, 100}, {100, 400}, {400, 100}, {400, 400}, {100, 400}};
    // The first byte is given as 128 + 256 = 384 and must keep only its low eight bits, 128, which
    // the blue channel then shows.
    for (const auto& corner : corners) {
        // In an order of their own: the checked writers place each element.
        Call("vertex_ubyte4", {Real(buffer), Real(128 + 256), Real(0), Real(0), Real(0)});
        // The float writers take the first unwritten element of their type:
        // the position, the normal and the texture coordinate go first.
        Call("vertex_position_3d", {Real(buffer), Real(corner[0]), Real(corner[1]), Real(0)});
        // A normal, a 3D position and a plain float3 are all three floats. Calling vertex_float3
        // before this one would fill the normal's place.
        Call("vertex_normal", {Real(buffer), Real(0), Real(0), Real(0.5)});
        Call("vertex_texcoord", {Real(buffer), Real(0), Real(0)});
        Call("vertex_float4", {Real(buffer), Real(0), Real(0), Real(0), Real(0.1)});
        Call("vertex_float3", {Real(buffer), Real(0), Real(0), Real(0.1)});
        Call("vertex_float2", {Real(buffer), Real(0), Real(0.1)});
        Call("vertex_float1", {Real(buffer), Real(0.1)});
        // The colour argument has red in its low byte, so 0x0000FF is full red. It is the ninth
        // and last element, and writing it completes the vertex.
        Call("vertex_colour", {Real(buffer), Real(0x0000FF), Real(1)});
    }
    Call("vertex_end", {Real(buffer)});
    // The checked writers report an element written twice or missing from the format, so an empty
    // error text means that each call found its place.
    EXPECT_EQ(TakeError(), "");
    // Six vertices of 80 bytes outgrow the 256-byte block.
    EXPECT_GT(Call("vertex_get_buffer_size", {Real(buffer)}), 256);
    EXPECT_EQ(Call("vertex_get_number", {Real(buffer)}), 6);

    StartClearedFrame();
    // The shader has to be set before the submit, and is reset afterwards so that later drawing
    // uses the default one.
    Call("shader_set", {Real(0)});
    Call("vertex_submit", {Real(buffer), Real(4), Real(-1)});
    Call("shader_reset");
    SavePicture("vertex_kinds");
    const uint32_t p = At(150, 150);
    // Red is 1 * 0.5, about 128 of 255. Green is four times 0.1, so 0.4 * 255 = 102. Blue is 128 /
    // 255, so 128. The tolerance of 1 allows for rounding.
    EXPECT_NEAR(Red(p), 128, 1);
    EXPECT_NEAR(Green(p), 102, 1);
    EXPECT_NEAR(Blue(p), 128, 1);
}

// First whole calls on buffers in the wrong state, then mistakes made inside a single vertex,
// where the order of the writes matters because each refusal leaves the buffer as it was.
TEST_F(VertexBufferTest, MisuseIsRefusedWithTheRoutinesErrors)
{
    const int32_t format = PositionColourUV();
    const int32_t onlyPosition = Format({"vertex_format_add_position"});
    // Created but not yet begun: submitting it and writing to it must both fail, each with its own
    // message.
    const int32_t buffer = int32_t(Call("vertex_create_buffer"));
    const int32_t frozen = Buffer(format, {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}});
    Call("vertex_freeze", {Real(frozen)});
    // The id is kept after the buffer is deleted, to show that a stale id is refused and not taken
    // for a live buffer.
    const int32_t deleted = Buffer(format, {{0, 0, 0, 0}});
    Call("vertex_delete_buffer", {Real(deleted)});
    struct Case {
        const char* routine;
        std::vector<double> args;
        const char* error;
    };
    // Each row breaks one rule only. The primitive type and argument count rows use the frozen
    // buffer, which could otherwise be drawn, so no other check can answer first.
    const Case cases[] = {
        {"vertex_submit", {double(buffer), 4, -1}, "vertex_submit: Must finish with vertex_end() before submitting."},
        {"vertex_submit", {double(deleted), 4, -1}, "vertex_submit: Illegal vertex buffer specified."},
        {"vertex_submit", {double(frozen), 6, -1}, "vertex_submit: Primitive type error."},
        {"vertex_submit", {double(frozen), 4}, "vertex_submit: Illegal argument count"},
        {"vertex_position", {double(buffer), 1, 2}, "VERTEX BUILDER: Must use vertex_begin() before writing to buffer"},
        {"vertex_position", {double(frozen), 1, 2}, "VERTEX BUILDER: Illegal vertex buffer specified."},
        {"vertex_begin", {double(frozen), double(format)}, "vertex_begin: Illegal vertex buffer specified."},
        {"vertex_freeze", {double(frozen)}, "vertex_freeze: Illegal vertex buffer specified."},
        {"vertex_delete_buffer", {double(deleted)}, "vertex_delete_buffer: Invalid vertex buffer specified"},
        {"vertex_get_number", {9999}, "vertex_get_number: specified vertex buffer doesn't exists"},
    };
    for (const Case& c : cases) {
        // Drops what the previous case or the setup left behind, so each case is judged by its own
        // error.
        TakeError();
        std::vector<RValue> args;
        for (double n : c.args) args.push_back(Real(n));
        Call(c.routine, args);
        EXPECT_NE(TakeError().find(c.error), std::string::npos) << c.error;
    }
    // Within a vertex: each element once, only elements of the format, and
    // the vertex finished before the end.
    Call("vertex_begin", {Real(buffer), Real(format)});
    // The first position is accepted and the second refused. The vertex stays open with its
    // position filled and its colour and uv still missing.
    Call("vertex_position", {Real(buffer), Real(1), Real(2)});
    Call("vertex_position", {Real(buffer), Real(1), Real(2)});
    EXPECT_NE(TakeError().find("element already written, must write the whole vertex first"), std::string::npos);
    Call("vertex_normal", {Real(buffer), Real(0), Real(0), Real(1)});
    EXPECT_NE(TakeError().find("Vertex format does not contain selected type."), std::string::npos);
    // Fills the colour but leaves the uv unwritten, so the end below meets a vertex with one
    // element missing.
    Call("vertex_colour", {Real(buffer), Real(0), Real(1)});
    Call("vertex_end", {Real(buffer)});
    EXPECT_NE(TakeError().find("vertex_end: Must finish writing vertex before end."), std::string::npos);
    // The refused end did not finish the buffer, so freezing it now is refused as well.
    Call("vertex_freeze", {Real(buffer)});
    EXPECT_NE(TakeError().find("vertex_freeze: must end the vertex builder first"), std::string::npos);
    // A vertex counts only once all its elements are there; the half-written one is not included.
    EXPECT_EQ(Call("vertex_get_number", {Real(buffer)}), 0);
    // A position-only vertex is complete after one write.
    Call("vertex_begin", {Real(buffer), Real(onlyPosition)});
    Call("vertex_position", {Real(buffer), Real(1), Real(2)});
    // The count rises with the write that completes the vertex, before any vertex_end.
    EXPECT_EQ(Call("vertex_get_number", {Real(buffer)}), 1);
}

// The unchecked writers don't look at an element's kind or place. They append bytes and count
// writes, so the vertex count can promise more than the bytes hold, and drawing has to go by the
// bytes.
TEST_F(VertexBufferTest, UncheckedWritersCountElementsAndNeverDrawPastTheData)
{
    Call("vertex_format_begin");
    Call("vertex_format_add_custom", {Real(6), Real(5)});
    const int32_t ubyte4 = int32_t(Call("vertex_format_end"));
    // Switches the writers for the whole program, not for one buffer, so it must be switched back
    // before the test ends.
    VertexBuilder_SelectWriters(false);
    const int32_t buffer = int32_t(Call("vertex_create_buffer"));
    Call("vertex_begin", {Real(buffer), Real(ubyte4)});
    // The format has a single element, so each write makes a vertex: five writes of 4 bytes give 5
    // vertices and a write offset of 20.
    for (int i = 0; i < 5; ++i)
        Call("vertex_ubyte4", {Real(buffer), Real(1), Real(2), Real(3), Real(4)});
    EXPECT_EQ(VertexBuffer_Get(buffer)->vertexCount, 5u);
    EXPECT_EQ(VertexBuffer_Get(buffer)->writeOffset, 20u);
    // Writes of the wrong size: a 12-byte format given 8-byte positions counts
    // three vertices but holds only two whole ones.
    const int32_t format3d = Format({"vertex_format_add_position_3d"});
    const int32_t short3d = int32_t(Call("vertex_create_buffer"));
    Call("vertex_begin", {Real(short3d), Real(format3d)});
    for (int i = 0; i < 3; ++i)
        Call("vertex_position", {Real(short3d), Real(i), Real(i)});
    Call("vertex_end", {Real(short3d)});
    // Three writes of 8 bytes are 24 bytes, and 24 / 12 leaves two whole vertices.
    // DrawableVertices is the number that stays within the data.
    EXPECT_EQ(VertexBuffer_Get(short3d)->vertexCount, 3u);
    EXPECT_EQ(VertexBuffer_Get(short3d)->DrawableVertices(), 2u);
    // Calls that name no buffer being written are ignored.
    Call("vertex_position", {Real(9999), Real(1), Real(2)});
    Call("vertex_submit", {Real(9999), Real(4), Real(-1)});
    // Only non-fatal checks come before this line, so a failed one still lets the checked writers
    // return for the following tests.
    VertexBuilder_SelectWriters(true);
    EXPECT_EQ(TakeError(), "");
}

// A list can be cut between primitives and drawn in parts. In a strip neighbouring primitives
// share vertices, so one that is too long for a single draw is skipped whole.
TEST_F(VertexBufferTest, LargeListsGoInWholePrimitiveChunksAndLargeStripsNotAtAll)
{
    const int32_t format =
        Format({"vertex_format_add_position_3d", "vertex_format_add_colour", "vertex_format_add_texcoord"});
    const int32_t buffer = int32_t(Call("vertex_create_buffer"));
    VertexBuffer* b = VertexBuffer_Get(buffer);
    // The buffer is filled directly, since 70000 vertices would take 210000 writer calls. The
    // offset, the count and the format must then be set by hand, in agreement with each other.
    b->Begin(VertexFormat_GetShared(format));
    // Fatal on failure, because the copies below write straight into this memory.
    ASSERT_TRUE(b->Reserve(70000 * 24));
    b->writeOffset = 70000 * 24;
    b->vertexCount = 70000;
    // Begin keeps the format in writingFormat; moving it to format makes submit treat the buffer
    // as finished.
    b->format = std::move(b->writingFormat);
    // The first and the last triangle are visible (the first chunk holds
    // 65535 vertices, the second 4465).
    const VertexPosColourUV first[3] = {{10, 10, 0, 0xFFFF0000u, 0, 0}, {100, 10, 0, 0xFFFF0000u, 0, 0},
                                        {10, 100, 0, 0xFFFF0000u, 0, 0}};
    const VertexPosColourUV last[3] = {{300, 10, 0, 0xFF00FF00u, 0, 0}, {400, 10, 0, 0xFF00FF00u, 0, 0},
                                       {300, 100, 0, 0xFF00FF00u, 0, 0}};
    std::memcpy(b->data, first, sizeof first);
    // Vertex 69996 = 3 * 23332 starts the last whole triangle, and vertex 69999 is left over.
    // 65535 is also a multiple of 3, so the cut falls between triangles and this one starts at
    // 69996 - 65535 = 4461 in the second chunk. The copy relies on the struct matching the
    // format's 24 bytes.
    std::memcpy(b->data + 69996 * 24, last, sizeof last);
    StartClearedFrame();
    Call("vertex_submit", {Real(buffer), Real(4), Real(-1)});
    EXPECT_EQ(At(30, 30), 0xFFFF0000u);
    EXPECT_EQ(At(320, 30), 0xFF00FF00u);
    // The list has just painted the pixel checked below, so the target must be black again before
    // the strip is tried.
    Device_Clear(0xFF000000u, 1.0f, 0, 7);
    Call("vertex_submit", {Real(buffer), Real(3), Real(-1)});
    // No vertices may be left waiting in the batch either, or the strip could still appear at a
    // later flush.
    EXPECT_EQ(Batch_OpenVertexCount(), 0);
    // This pixel lies on the edge from (10, 10) to (100, 10), which the strip would have painted
    // red.
    EXPECT_EQ(At(30, 10), 0xFF000000u);
}

// A format deleted while a buffer holds it stays whole for that buffer.
TEST_F(VertexBufferTest, AFrozenBufferOutlivesItsDeletedFormat)
{
    // The buffer has to hold the format itself and not look it up by id. Once the id belongs to a
    // 12-byte format, a lookup would read the 20-byte vertices with the wrong layout.
    const int32_t format = PositionColourUV();
    const int32_t frozen = Buffer(format, {{20, 20, 0, 0}, {220, 20, 0, 0}, {20, 220, 0, 0}}, 0xFFFF8000u);
    Call("vertex_freeze", {Real(frozen)});
    Call("vertex_format_delete", {Real(format)});
    Format({"vertex_format_add_position_3d"}); // takes the freed id
    StartClearedFrame();
    Call("vertex_submit", {Real(frozen), Real(4), Real(-1)});
    EXPECT_EQ(At(60, 60), 0xFFFF8000u);
}


namespace {

// Vertex buffers made from the bytes of binary buffers.
class VertexFromBinaryTest : public VertexBufferTest {
protected:
    void TearDown() override
    {
        // Binary buffers live in a store shared by all tests. The refusal test below expects index
        // 1 to be unused, which needs the store to be empty when it starts.
        Buffer_FreeAll();
        VertexBufferTest::TearDown();
    }

    // A binary buffer of a kind holding the vertices (x, y, ARGB) of one triangle.
    static int32_t Triangle(int32_t kind, int32_t size, float left, uint32_t argb)
    {
        // Three vertices of two floats and a colour need 36 bytes. A smaller size suits only a
        // kind that can grow.
        const int32_t index = Buffer_Create(size, kind, 1);
        IBuffer* b = Buffer_ByIndex(index);
        const float corners[3][2] = {{left, 20}, {left + 100, 20}, {left, 120}};
        for (const auto& c : corners) {
            // The writes follow the format position, colour exactly: x and y as 32-bit floats,
            // then the colour as a 32-bit integer, 12 bytes a vertex with no gaps at alignment 1.
            for (float v : c) {
                RValue value;
                ValueMakeReal(value, v);
                b->Write(BUFFER_F32, &value);
            }
            RValue colour;
            ValueMakeReal(colour, argb);
            b->Write(BUFFER_U32, &colour);
        }
        return index;
    }
};

TEST_F(VertexFromBinaryTest, TheUsedBytesBecomeVerticesAndTheRegionIsChecked)
{
    const int32_t format = Format({"vertex_format_add_position", "vertex_format_add_colour"});
    // Starts at 8 bytes and grows while the 36 are written. The vertex count must come from the
    // bytes used, 36 / 12 = 3, whatever the block has grown to.
    const int32_t grown = Triangle(BUFFER_GROW, 8, 20, 0xFF20C0E0u);
    const int32_t whole = int32_t(Call("vertex_create_buffer_from_buffer", {Real(grown), Real(format)}));
    ASSERT_GE(whole, 0);
    EXPECT_EQ(Call("vertex_get_number", {Real(whole)}), 3);
    EXPECT_EQ(Call("vertex_get_buffer_size", {Real(whole)}), 256);
    // A wrap buffer's vertices are read on past its end from its start.
    const int32_t wrapped = Triangle(BUFFER_WRAP, 36, 200, 0xFFE0C020u);
    // Starting at byte 12, three vertices take bytes 12 to 47. The last 12 lie past the end and
    // are read from bytes 0 to 11, so the corners come in the order 1, 2, 0 and draw the same
    // triangle.
    const int32_t turned =
        int32_t(Call("vertex_create_buffer_from_buffer_ext", {Real(wrapped), Real(format), Real(12), Real(3)}));
    ASSERT_GE(turned, 0);
    StartClearedFrame();
    Call("vertex_submit", {Real(whole), Real(4), Real(-1)});
    Call("vertex_submit", {Real(turned), Real(4), Real(-1)});
    EXPECT_EQ(At(40, 40), 0xFF20C0E0u);
    EXPECT_EQ(At(220, 40), 0xFFE0C020u);

    struct Case {
        const char* routine;
        std::vector<double> args;
        const char* error;
    };
    // The region rows ask for a start at byte 100, beyond the 36 written ones, and for a negative
    // count. The grow buffer does not wrap, so neither can be met.
    const Case cases[] = {
        {"vertex_create_buffer_from_buffer", {99, double(format)}, "specified buffer doesn't exists"},
        {"vertex_create_buffer_from_buffer", {double(grown), 5}, "specified vertex format doesn't exist"},
        {"vertex_create_buffer_from_buffer_ext", {double(grown), double(format), 100, 3}, "could not create vertex buffer"},
        {"vertex_create_buffer_from_buffer_ext", {double(grown), double(format), 0, -1}, "could not create vertex buffer"},
        {"vertex_create_buffer_from_buffer_ext", {double(grown), double(format)}, "Illegal argument count"},
    };
    for (const Case& c : cases) {
        TakeError();
        std::vector<RValue> args;
        for (double n : c.args) args.push_back(Real(n));
        // Failure is answered with -1, which can't be confused with a buffer id; the success paths
        // above check for 0 or more.
        EXPECT_EQ(Call(c.routine, args), -1) << c.error;
        EXPECT_NE(TakeError().find(c.error), std::string::npos) << c.error;
    }
}

// Binary buffers made from and filled with the vertices of vertex buffers.
class BufferFromVerticesTest : public VertexFromBinaryTest {
protected:
    void SetUp() override
    {
        VertexFromBinaryTest::SetUp();
        // Call finds routines by name, so the buffer_ routines have to be registered before the
        // tests use them.
        Buffer_RegisterBuiltins();
    }

    // The bytes of a binary buffer from an offset on.
    static std::vector<uint8_t> Bytes(int32_t buffer, int32_t offset = 0)
    {
        const IBuffer* b = Buffer_ByIndex(buffer);
        return {b->m_pData + offset, b->m_pData + b->m_Size};
    }
    // The bytes of vertices [first, first + count) of a vertex buffer.
    static std::vector<uint8_t> Vertices(int32_t vertexBuffer, uint32_t first, uint32_t count)
    {
        // Works only on a finished buffer that is not frozen: the stride comes from format, and
        // data is null after freezing.
        const VertexBuffer* v = VertexBuffer_Get(vertexBuffer);
        const uint32_t stride = v->format->stride;
        // With a stride of 20, vertices 1 and 2 are bytes 20 to 59. The range is not checked
        // against the vertex count, so callers must keep it within the buffer.
        return {v->data + first * stride, v->data + (first + count) * stride};
    }
};

TEST_F(BufferFromVerticesTest, TheWrittenVerticesAreCopiedAndDrawAgain)
{
    const int32_t format = PositionColourUV(); // 20 bytes a vertex
    const int32_t triangle = Buffer(format, {{20, 20, 0, 0}, {120, 20, 0, 0}, {20, 120, 0, 0}}, 0xFF30A0F0u);

    const int32_t whole = int32_t(Call("buffer_create_from_vertex_buffer", {Real(triangle), Real(BUFFER_FIXED), Real(4)}));
    ASSERT_GE(whole, 0);
    // Three vertices of 20 bytes: the new buffer is exactly as large as the written data, not as
    // the vertex buffer's 256-byte block.
    EXPECT_EQ(Buffer_ByIndex(whole)->m_Size, 60);
    EXPECT_EQ(Buffer_ByIndex(whole)->m_Alignment, 4);
    EXPECT_EQ(Bytes(whole), Vertices(triangle, 0, 3));
    // From vertex 1, asking for more than there are: the count is cut at the end.
    const int32_t tail = int32_t(Call("buffer_create_from_vertex_buffer_ext",
                                      {Real(triangle), Real(BUFFER_GROW), Real(1), Real(1), Real(9)}));
    ASSERT_GE(tail, 0);
    EXPECT_EQ(Bytes(tail), Vertices(triangle, 1, 2));
    // Into an existing buffer at an offset; a grow buffer grows to take them.
    const int32_t target = Buffer_Create(8, BUFFER_GROW, 1);
    Call("buffer_copy_from_vertex_buffer", {Real(triangle), Real(1), Real(2), Real(target), Real(4)});
    // Two vertices of 20 bytes written at offset 4 end at 4 + 40 = 44, so the 8-byte buffer had to
    // grow.
    EXPECT_EQ(Buffer_ByIndex(target)->m_Size, 44);
    EXPECT_EQ(Bytes(target, 4), Vertices(triangle, 1, 2));
    EXPECT_EQ(TakeError(), "");

    // The copied bytes make a vertex buffer that draws the same triangle.
    const int32_t again = int32_t(Call("vertex_create_buffer_from_buffer", {Real(whole), Real(format)}));
    StartClearedFrame();
    Call("vertex_submit", {Real(again), Real(4), Real(-1)});
    EXPECT_EQ(At(40, 40), 0xFF30A0F0u);
}

TEST_F(BufferFromVerticesTest, UnusableVertexBuffersAndRangesAreRefused)
{
    const int32_t format = PositionColourUV();
    // Two vertices, so start 2 in the table is the first index out of range.
    const int32_t live = Buffer(format, {{0, 0, 0, 0}, {1, 1, 0, 0}});
    const int32_t frozen = Buffer(format, {{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 2, 0, 0}});
    Call("vertex_freeze", {Real(frozen)});
    const int32_t empty = int32_t(Call("vertex_create_buffer"));
    const int32_t target = Buffer_Create(8, BUFFER_FIXED, 1);
    // Clears the errors of the setup, since the first case does not clear them itself.
    TakeError();
    struct Case {
        const char* routine;
        std::vector<double> args;
        std::string error;
    };
    const std::string create = "buffer_create_from_vertex_buffer: ", ext = "buffer_create_from_vertex_buffer_ext: ",
                      copy = "buffer_copy_from_vertex_buffer: ";
    // The table's argument lists hold doubles, and brace initialisation refuses to narrow an
    // integer variable to double, so the ids are converted here.
    const double v = live, f = frozen, e = empty, t = target, fixed = BUFFER_FIXED;
    // The alignments 0 and 1025 are both refused. Frozen and empty buffers are refused even with a
    // sound range, because neither has vertices in memory to copy.
    const Case cases[] = {
        {"buffer_create_from_vertex_buffer", {99, fixed, 1}, create + "Specified vertex buffer doesn't exist."},
        {"buffer_create_from_vertex_buffer", {f, fixed, 1}, create + "Can't create buffer from frozen vertex buffer."},
        {"buffer_create_from_vertex_buffer", {e, fixed, 1}, create + "Can't create buffer from empty vertex buffer."},
        {"buffer_create_from_vertex_buffer", {v, fixed, 0}, create + "Illegal alignment size"},
        {"buffer_create_from_vertex_buffer", {v, fixed, 1025}, create + "Illegal alignment size"},
        {"buffer_create_from_vertex_buffer_ext", {v, fixed, 1, 0, 0}, ext + "Specified number of verts invalid."},
        {"buffer_create_from_vertex_buffer_ext", {v, fixed, 1, 2, 1}, ext + "Specified start vertex out of range."},
        {"buffer_create_from_vertex_buffer_ext", {v, fixed, 1, -1, 1}, ext + "Specified start vertex out of range."},
        {"buffer_create_from_vertex_buffer_ext", {f, fixed, 1, 0, 1}, ext + "Can't create buffer from frozen vertex buffer."},
        {"buffer_copy_from_vertex_buffer", {99, 0, 1, t, 0}, copy + "Illegal Vertex Buffer Index"},
        {"buffer_copy_from_vertex_buffer", {f, 0, 1, t, 0}, copy + "Can't copy from frozen vertex buffer."},
        {"buffer_copy_from_vertex_buffer", {e, 0, 1, t, 0}, copy + "Can't copy from empty vertex buffer."},
        {"buffer_copy_from_vertex_buffer", {v, 0, -3, t, 0}, copy + "Specified number of verts invalid."},
        {"buffer_copy_from_vertex_buffer", {v, 5, 1, t, 0}, copy + "Specified start vertex out of range."},
        {"buffer_copy_from_vertex_buffer", {v, 0, 1, 99, 0}, copy + "Illegal Destination Buffer Index"},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (double n : c.args) args.push_back(Real(n));
        const double answer = Call(c.routine, args);
        // Only the create routines return an id, so only they are held to -1; the copy routine is
        // judged by its error alone.
        if (c.error.starts_with("buffer_create")) {
            EXPECT_EQ(answer, -1) << c.error;
        }
        EXPECT_NE(TakeError().find(c.error), std::string::npos) << c.error;
    }
    // No buffer was made and the target kept its bytes.
    EXPECT_EQ(Buffer_ByIndex(1), nullptr);
    // A new buffer starts zeroed, so eight zero bytes mean that none of the refused copies wrote
    // anything.
    EXPECT_EQ(Bytes(target), std::vector<uint8_t>(8, 0));
}

} // namespace

} // namespace VertexBufferTests
