/*
 * Checks how vertex reservations are joined into draw calls, by counting draws and open vertices
 * and by reading back the pixels of a 32 × 32 target. The fixture opens the target, uploads a
 * white page and empties the draw counter, so that a test counts its own draws. Reservations
 * collect in the open batch until the primitive kind, texture or device state differs, or a flush
 * sends it. The draw count is taken after GraphicsFlush or TargetPixels, because vertices still
 * waiting in the open batch have not been drawn yet, and taking it sets it back to zero.
 */
#include "Graphics_API/TextureTestTarget.h"

#include "Graphics_API/Graphics_TexturePage.h"

namespace BatchTests {

class BatchTest : public TextureTest {
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        ASSERT_TRUE(OpenTarget(32, 32));
        // Opaque white, so a sprite's pixels show its tint unchanged.
        const std::vector<uint32_t> page(16 * 16, 0xFFFFFFFFu);
        m_page = SlotOf(page, 16, 16);
        m_entry = TexturePageEntry{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, int16_t(m_page)};
        // Whatever the set-up left waiting is sent now and its draws are thrown away; otherwise
        // they would be added to the first count a test takes.
        GraphicsFlush();
        Batch_TakeDrawCallCount();
    }

    // Adds one quad, 4 vertices. Only x varies between calls, so two sprites in a row differ in
    // nothing that could split a batch.
    void Sprite(float x) { TexturePageEntry_DrawExt(&m_entry, 0, 0, x, 4, 1, 1, 0.3f, 0xFFFFFF, 1.0f); }

    // Differs from a sprite in primitive kind, texture and vertex layout, so it cannot join a
    // sprite's batch.
    void Line()
    {
        auto* v = Batch_ReserveVertices<VertexPosColour>(PRIM_LINELIST, Texture_White(), 2);
        v[0] = {0, 0, 0, 0xFFFFFFFFu};
        v[1] = {10, 10, 0, 0xFFFFFFFFu};
    }

    // Uses the page and layout of the sprites, which leaves the primitive kind as the reason two
    // strips stay apart.
    void Strip()
    {
        auto* v = Batch_ReserveVertices<VertexPosColourUV>(PRIM_TRIANGLESTRIP, Texture_Get(m_page), 4);
        for (int i = 0; i < 4; ++i)
            v[i] = {float(i), float(i % 2), 0, 0xFFFFFFFFu, 0, 0};
    }

    int32_t m_page = -1;
    TexturePageEntry m_entry{};
};

TEST_F(BatchTest, TwoSpritesOfOnePageAreOneDrawOfTwoQuads)
{
    Sprite(2);
    Sprite(12);
    // A sprite's quad counts as a triangle list, which is why quads and plain triangles can share
    // a batch.
    EXPECT_EQ(Batch_OpenKind(), PRIM_TRIANGLELIST);
    EXPECT_EQ(Batch_OpenVertexCount(), 8); // four triangles through the quad index list
    GraphicsFlush();
    EXPECT_EQ(Batch_TakeDrawCallCount(), 1);
}

// The second sprite would fit the first one's batch, but joining it would draw it before the line.
// Drawing order wins, so the count is 3 and not 2.
TEST_F(BatchTest, ALineBetweenTwoSpritesSplitsThemIntoThreeDraws)
{
    Sprite(2);
    Line();
    Sprite(12);
    GraphicsFlush();
    EXPECT_EQ(Batch_TakeDrawCallCount(), 3);
}

TEST_F(BatchTest, AStateChangedAndChangedBackKeepsTheBatchAndAPendingOneSplitsIt)
{
    Sprite(2);
    // State is compared when vertices are reserved, not when it is set. By the second sprite the
    // mode is 0 again, so its 4 vertices join the first 4.
    Graphics_SetBlendMode(1);
    Graphics_SetBlendMode(0);
    Sprite(12);
    EXPECT_EQ(Batch_OpenVertexCount(), 8);
    // This time the change is still in force when the next sprite reserves. The 8 waiting vertices
    // go out as the first draw under the old mode, and the new batch starts with 4.
    Graphics_SetBlendMode(1);
    Sprite(20);
    EXPECT_EQ(Batch_OpenVertexCount(), 4);
    GraphicsFlush();
    EXPECT_EQ(Batch_TakeDrawCallCount(), 2);
}

// Two strips put end to end would form extra triangles between the last vertices of one and the
// first of the next, so each needs its own draw.
TEST_F(BatchTest, StripsNeverMergeAndATextureChangeSplits)
{
    Strip();
    Strip();
    GraphicsFlush();
    EXPECT_EQ(Batch_TakeDrawCallCount(), 2);
    Sprite(2);
    // Kind and layout match the sprite before it; the white texture alone forces the second draw.
    auto* v = Batch_ReserveVertices<VertexPosColourUV>(PRIM_TRIANGLELIST, Texture_White(), 3);
    for (int i = 0; i < 3; ++i)
        v[i] = {float(i), 0, 0, 0xFFFFFFFFu, 0, 0};
    GraphicsFlush();
    EXPECT_EQ(Batch_TakeDrawCallCount(), 2);
}

TEST_F(BatchTest, ReservationsThatCannotBeMetGetScratchMemoryAndDrawNothing)
{
    // Zero, negative and one more than the maximum. The caller still gets memory it can be given
    // without a null check, and the batch is not touched.
    for (int32_t count : {0, -5, Batch_MaxVertices + 1}) {
        void* p = Batch_Reserve(PRIM_TRIANGLELIST, nullptr, VERTEX_POS_COLOUR, count);
        EXPECT_NE(p, nullptr);
    }
    EXPECT_NE(Batch_Reserve(PRIM_TRIANGLELIST, nullptr, 20, 3), nullptr); // unknown layout
    // -1 means that no batch is open, so the refused requests did not even start one.
    EXPECT_EQ(Batch_OpenKind(), -1);
    GraphicsFlush();
    EXPECT_EQ(Batch_TakeDrawCallCount(), 0);
}

TEST_F(BatchTest, UnreserveGivesBackVerticesOfTheOpenBatch)
{
    Sprite(2);
    // The batch grows from 4 to 10 vertices, and giving back 6 leaves the sprite's 4.
    Batch_Reserve(PRIM_TRIANGLELIST, Texture_Get(m_page), VERTEX_POS_COLOUR_UV, 6);
    Batch_Unreserve(6);
    EXPECT_EQ(Batch_OpenVertexCount(), 4);
    // More than the batch holds: the count stops at 0 instead of going negative, and the emptied
    // batch costs no draw.
    Batch_Unreserve(100);
    EXPECT_EQ(Batch_OpenVertexCount(), 0);
    GraphicsFlush();
    EXPECT_EQ(Batch_TakeDrawCallCount(), 0);
}

// An axis-aligned quad of one colour, corners in Batch_ReserveQuads order.
void WriteQuad(VertexPosColour* v, float left, float top, float right, float bottom, uint32_t argb)
{
    // Clockwise from the top left. The two triangles of the quad come from the index list, so no
    // corner is written twice.
    v[0] = {left, top, 0, argb};
    v[1] = {right, top, 0, argb};
    v[2] = {right, bottom, 0, argb};
    v[3] = {left, bottom, 0, argb};
}

TEST_F(BatchTest, QuadsAndTrianglesOfOneLayoutShareABatchAndDrawInTheirOrder)
{
    for (int32_t method : {VB_METHOD_SINGLE, VB_METHOD_POOL, VB_METHOD_MEMORY}) {
        Batch_SetMethod(method);
        Device_Clear(0xFF000000u, 1.0f, 0, 1);
        // Empties the batch and the counter after the clear, so that the count at the end of this
        // pass belongs to the three shapes alone.
        GraphicsFlush();
        Batch_TakeDrawCallCount();
        WriteQuad(Batch_ReserveQuadVertices<VertexPosColour>(nullptr, 1), 0, 0, 16, 16, 0xFF00FF00u);
        // A triangle over the quad's top-left half, then a quad over its right half.
        auto* t = Batch_ReserveVertices<VertexPosColour>(PRIM_TRIANGLELIST, nullptr, 3);
        t[0] = {0, 0, 0, 0xFFFF0000u};
        t[1] = {16, 0, 0, 0xFFFF0000u};
        t[2] = {0, 16, 0, 0xFFFF0000u};
        WriteQuad(Batch_ReserveQuadVertices<VertexPosColour>(nullptr, 1), 8, 0, 16, 16, 0xFF0000FFu);
        // 4 for the quad, 3 for the triangle and 4 for the second quad: the triangle's vertices
        // are not padded to a quad.
        EXPECT_EQ(Batch_OpenVertexCount(), 11);
        // Reading the target also sends the open batch, so no flush is needed before the pixels or
        // the draw count are checked.
        std::vector<uint32_t> pixels = TargetPixels();
        auto at = [&](int x, int y) { return pixels[size_t(y) * 32 + x]; };
        // The red triangle covers points with x + y below 16, so (2, 2) is red over green and (6,
        // 14) stays green. At (9, 2) triangle and second quad overlap, and blue proves that the
        // quad came last. (20, 2) is outside all three.
        EXPECT_EQ(at(2, 2), 0xFFFF0000u) << "method " << method;
        EXPECT_EQ(at(6, 14), 0xFF00FF00u) << "method " << method;
        EXPECT_EQ(at(9, 2), 0xFF0000FFu) << "method " << method;
        EXPECT_EQ(at(20, 2), 0xFF000000u) << "method " << method;
        EXPECT_EQ(Batch_TakeDrawCallCount(), 1) << "method " << method;
        Batch_EndFrame();
    }
}

// More quads than one indexed draw takes: the batch goes in several draws,
// each numbering its own vertices.
TEST_F(BatchTest, BatchesOfMoreQuadsThanOneIndexedDrawTakesAreDrawnWhole)
{
    for (int32_t method : {VB_METHOD_SINGLE, VB_METHOD_POOL, VB_METHOD_MEMORY}) {
        Batch_SetMethod(method);
        Device_Clear(0xFF000000u, 1.0f, 0, 1);
        GraphicsFlush();
        auto* first = Batch_ReserveQuadVertices<VertexPosColour>(nullptr, Batch_QuadsPerDraw);
        // These quads all cover the same 4 × 4 square, and the three reserved after them lie
        // beside it at x 4, 8 and 12. If the later draw were lost or numbered its vertices from
        // the wrong place, the pixels at x 5, 9 and 13 would show it.
        for (int32_t q = 0; q < Batch_QuadsPerDraw; ++q)
            WriteQuad(first + 4 * q, 0, 0, 4, 4, 0xFF00FF00u);
        auto* more = Batch_ReserveQuadVertices<VertexPosColour>(nullptr, 3);
        WriteQuad(more, 4, 0, 8, 4, 0xFFFF0000u);
        WriteQuad(more + 4, 8, 0, 12, 4, 0xFF0000FFu);
        WriteQuad(more + 8, 12, 0, 16, 4, 0xFFFFFFFFu);
        if (method != VB_METHOD_POOL) { // a pool node holds just the first reservation
            EXPECT_EQ(Batch_OpenVertexCount(), 4 * (Batch_QuadsPerDraw + 3)) << "method " << method;
        }
        std::vector<uint32_t> pixels = TargetPixels();
        EXPECT_EQ(pixels[size_t(1) * 32 + 1], 0xFF00FF00u) << "method " << method;
        EXPECT_EQ(pixels[size_t(1) * 32 + 5], 0xFFFF0000u) << "method " << method;
        EXPECT_EQ(pixels[size_t(1) * 32 + 9], 0xFF0000FFu) << "method " << method;
        EXPECT_EQ(pixels[size_t(1) * 32 + 13], 0xFFFFFFFFu) << "method " << method;
        Batch_EndFrame();
    }
}

TEST_F(BatchTest, QuadReservationsThatCannotBeMetGetScratchMemory)
{
    // The last count is the smallest that is too large: the division rounds down, so one quad more
    // always needs over Batch_MaxVertices vertices.
    for (int32_t quads : {0, -1, Batch_MaxVertices / 4 + 1})
        EXPECT_NE(Batch_ReserveQuads(nullptr, VERTEX_POS_COLOUR, quads), nullptr) << quads;
    EXPECT_EQ(Batch_OpenKind(), -1);
    GraphicsFlush();
    EXPECT_EQ(Batch_TakeDrawCallCount(), 0);
}

// Each method draws the same pixels.
TEST_F(BatchTest, EveryVertexBufferMethodDrawsTheSameQuads)
{
    for (int32_t method : {VB_METHOD_SINGLE, VB_METHOD_POOL, VB_METHOD_MEMORY}) {
        Batch_SetMethod(method);
        Device_Clear(0xFF000000u, 1.0f, 0, 1);
        for (int i = 0; i < 3; ++i)
            TexturePageEntry_DrawExt(&m_entry, 0, 0, float(i * 10), 4, 1, 1, 0.0f, 0x00FF00, 1.0f);
        std::vector<uint32_t> pixels = TargetPixels();
        // The sprites are 8 wide and start at x 0, 10 and 20, so columns 8, 9, 18, 19, 28 and 29
        // are gaps. The x < 28 part is for columns 30 and 31, where x % 10 is 0 and 1 but no
        // fourth sprite follows. Row 6 lies inside the sprites, which start at y 4.
        for (int x = 0; x < 32; ++x)
            EXPECT_EQ(pixels[size_t(6) * 32 + x], (x % 10) < 8 && x < 28 ? 0xFF00FF00u : 0xFF000000u)
                << "method " << method << " x " << x;
        Batch_EndFrame();
    }
}

TEST_F(BatchTest, ATriangleListOfSevenVerticesDrawsTwoTriangles)
{
    Batch_SetMethod(VB_METHOD_MEMORY);
    Device_Clear(0xFF000000u, 1.0f, 0, 1);
    auto* v = Batch_ReserveVertices<VertexPosColour>(PRIM_TRIANGLELIST, nullptr, 7);
    // Two whole triangles and a single point left over at (20, 20). The spare vertex must neither
    // spoil the draw nor cost another one.
    const float points[7][2] = {{0, 0}, {8, 0}, {0, 8}, {10, 0}, {18, 0}, {10, 8}, {20, 20}};
    for (int i = 0; i < 7; ++i)
        v[i] = {points[i][0], points[i][1], 0, 0xFFFF0000u};
    std::vector<uint32_t> pixels = TargetPixels();
    EXPECT_EQ(pixels[size_t(1) * 32 + 1], 0xFFFF0000u);
    EXPECT_EQ(pixels[size_t(1) * 32 + 11], 0xFFFF0000u);
    EXPECT_EQ(Batch_TakeDrawCallCount(), 1);
}

TEST_F(BatchTest, TheMemoryArrayDoublesUntilAReservationFits)
{
    Batch_SetMethod(VB_METHOD_MEMORY);
    EXPECT_EQ(Batch_MemoryCapacity(), 294912);
    // 30,000 vertices of 24 bytes need 720,000 bytes. Doubling 294,912 once gives 589,824, which
    // is too small; the second doubling gives 1,179,648.
    Batch_Reserve(PRIM_TRIANGLELIST, nullptr, VERTEX_POS_COLOUR_UV, 30000);
    EXPECT_EQ(Batch_MemoryCapacity(), 1179648);
    // The vertices were never written, so they are given back before a flush could draw them.
    Batch_Unreserve(30000);
}

TEST_F(BatchTest, APoolNodeUsedInAFrameIsReusedFiveFramesLater)
{
    Batch_SetMethod(VB_METHOD_POOL);
    // Each frame fills a node of 16,384 vertices, so it needs one no other frame is using.
    auto frame = [this] {
        const int32_t before = Batch_BufferCount();
        // 16,383 is the largest multiple of 3 that fits in 16,384, so the node has no room for
        // another triangle.
        Batch_Reserve(PRIM_TRIANGLELIST, Texture_Get(m_page), VERTEX_POS_COLOUR_UV, 16383);
        GraphicsFlush();
        Batch_EndFrame();
        // The number of buffers made during the frame: 1 for a new node, 0 when an old one was
        // taken again.
        return Batch_BufferCount() - before;
    };
    EXPECT_EQ(frame(), 1); // frame N
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(frame(), 1) << "frame N+" << i;
    EXPECT_EQ(frame(), 0); // frame N+5 takes the node of frame N again
    // Frame N+6 finds the node of frame N+1, so five nodes keep going round.
    EXPECT_EQ(frame(), 0);
}

// Quads that are all white (and opaque) take the texture alone and draw the
// pixels the product with the vertex colour draws: each case is drawn once
// as it is and once with stage 0 multiplying by the current colour, which
// the batch leaves alone. Quads of another colour or alpha still tint,
// whether they share a draw with white ones or follow 64 of them and start
// their own; stage 0 multiplies by the vertex colour again afterwards.
TEST_F(BatchTest, WhiteQuadsTakeTheTextureAloneWithTheSamePixelsAndOtherColoursStillTint)
{
    const std::vector<uint32_t> texels = {0x80FF4020u, 0xFF20C040u, 0x40102030u, 0xFFFFFFFFu};
    const int32_t slot = SlotOf(texels, 2, 2);
    // The first quadsEach quads take colour[0] and alpha[0], the next quadsEach take colour[1] and
    // alpha[1]. Colours have red in the low byte, so 0x0000FF is red.
    struct Case {
        const char* name;
        uint32_t colour[2];
        float alpha[2];
        int quadsEach;
    };
    const Case cases[] = {
        {"white, opaque", {0xFFFFFF, 0xFFFFFF}, {1.0f, 1.0f}, 1},
        {"white, one half clear", {0xFFFFFF, 0xFFFFFF}, {1.0f, 0.5f}, 1},
        {"one tinted red", {0xFFFFFF, 0x0000FF}, {1.0f, 1.0f}, 1},
        {"one tinted and half clear", {0xFFFFFF, 0x80FF80}, {1.0f, 0.5f}, 1},
        {"tinted after many white", {0xFFFFFF, 0x0000FF}, {1.0f, 1.0f}, 70},
        {"white after many half clear", {0xFFFFFF, 0xFFFFFF}, {0.5f, 1.0f}, 70},
    };
    HostDevice* device = g_deviceState.device;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> pixels[2];
        // At stage 0 the current colour is the vertex colour, so both arguments ask for the same
        // product and the pixels must agree.
        for (uint32_t argument : {D3DTA_DIFFUSE, D3DTA_CURRENT}) {
            device->SetTextureStageState(0, D3DTSS_COLORARG2, argument);
            device->SetTextureStageState(0, D3DTSS_ALPHAARG2, argument);
            Device_Clear(0xFF000000u, 1.0f, 0, 1);
            // With 70 quads each, q 0 to 69 use the first colour and 70 to 139 the second. The
            // places repeat after 35 quads and neighbours overlap, so the order of blending shows
            // in the pixels too.
            for (int q = 0; q < 2 * c.quadsEach; ++q)
                Texture_DrawExt(slot, 0, 0, float(q % 7) * 4, float(q % 5) * 4, 4, 4, 0, c.colour[q / c.quadsEach],
                                c.alpha[q / c.quadsEach]);
            // The comparison picks the index: 0 for the vertex colour pass, 1 for the current
            // colour pass.
            pixels[argument == D3DTA_CURRENT] = TargetPixels();
            uint32_t op = 0;
            device->GetTextureStageState(0, D3DTSS_COLOROP, &op);
            EXPECT_EQ(op, D3DTOP_MODULATE);
            device->GetTextureStageState(0, D3DTSS_ALPHAOP, &op);
            EXPECT_EQ(op, D3DTOP_MODULATE);
        }
        // The device outlives this loop, so the usual arguments are put back before the next use.
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        EXPECT_EQ(pixels[0], pixels[1]);
    }
}

} // namespace BatchTests
