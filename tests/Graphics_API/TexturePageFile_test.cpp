// Texture pages and their entries read from a data file made with the
// writer, drawn into an offscreen target.
#include "DataFile/DataFileWriter.h"
#include "DataFile/DataFileWriter_Textures.h"
#include "Graphics_API/Graphics_TexturePage.h"
#include "Graphics_API/TextureTestTarget.h"
#include "Runner/Runner_DataChunks.h"
#include "Support/Support_ChunkRegistry.h"
#include "Support/Support_DataFile.h"

#include <cstring>

namespace TexturePageFileTests {

// Page p's texel (x, y): opaque, red x × 8, green y × 8, blue p × 100.
uint32_t PageTexel(int page, int x, int y)
{
    // The position and page can be read off a wrong pixel: page 1 at (2, 3) gives 0xFF101864.
    // Coordinates stay below 16, so red and green reach at most 120 and no channel spills into the
    // next.
    return 0xFF000000u | uint32_t(x * 8) << 16 | uint32_t(y * 8) << 8 | uint32_t(page * 100);
}

std::vector<uint8_t> PagePng(int page)
{
    std::vector<uint32_t> pixels(16 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            pixels[size_t(y) * 16 + x] = PageTexel(page, x, y);
    // Its colour is white, so if alpha were ignored the texel would show clearly on the black
    // target.
    pixels[0] = 0x00FFFFFFu; // one transparent texel
    return DataFile::EncodePNG(pixels.data(), 16, 16);
}

// Keeps a built data file in memory for the length of a test, because the globals and the page
// entries point into it.
class TexturePageFileTest : public TextureTest {
protected:
    void TearDown() override
    {
        // The globals are detached here, while m_block still exists; it is destroyed with the
        // fixture, after this method.
        DataFile_SetBlock(nullptr, 0);
        DataFile_ClearDamage();
        Runner_ClearRegistries();
        g_DataTables = DataFileTables{};
        TextureTest::TearDown();
    }

    // Builds the file and hands its page chunks to their readers.
    void Load(const std::vector<DataFile::TexturePageEntrySpec>& entries,
              const std::vector<DataFile::TexturePageSpec>& pages)
    {
        // A file needs its header chunk too, though the walk below passes on just the two page
        // chunks.
        DataFile::Writer w;
        w.Gen8(DataFile::HeaderSpec{});
        DataFile::Tpag(w, entries);
        DataFile::Txtr(w, pages);
        m_block = w.Build();
        DataFile_SetBlock(m_block.data(), uint32_t(m_block.size()));
        // Readers are registered afresh on each load, so the registry is emptied first.
        Runner_ClearRegistries();
        DataFile_RegisterOwnReaders();
        DataFile_ForEachChunk(m_block.data(), uint32_t(m_block.size()), [](const DataChunk& c) {
            bool known = false;
            if (std::strcmp(c.tag, "TPAG") == 0 || std::strcmp(c.tag, "TXTR") == 0)
                DataFile_FindChunkReader(c.tag, known)(c.payload, c.length, g_DataFile.base);
            return true;
        });
        // A reader reports bad data through the damage flag, so it is checked after the walk. The
        // ASSERT ends Load, not the calling test.
        ASSERT_FALSE(DataFile_IsDamaged()) << DataFile_DamageReason();
    }

    TexturePageEntry* Entry(uint32_t index)
    {
        // The list has one leading word and then 32-bit offsets from the file's base, so entry 1's
        // offset is at list + 8. The result points into m_block and is valid while that block
        // stays loaded.
        const uint8_t* list = g_DataTables.texturePages;
        return reinterpret_cast<TexturePageEntry*>(g_DataFile.base + DataFile_LoadU32(list + 4 + 4 * index));
    }

    std::vector<uint8_t> m_block;
};

TEST_F(TexturePageFileTest, EntriesOfLoadedPagesDrawTheirTexelsExactly)
{
    ASSERT_TRUE(OpenTarget(32, 32));
    // Entry 0: page 1's 4 × 4 from (2, 3); entry 1: page 0's 3 × 2 from (0, 0), trimmed by (1, 1).
    Load({{2, 3, 4, 4, 0, 0, 4, 4, 4, 4, 1}, {0, 0, 3, 2, 1, 1, 3, 2, 5, 4, 0}},
         {{0, PagePng(0)}, {0, PagePng(1)}});
    TexturePageEntry* a = Entry(0);
    TexturePageEntry* b = Entry(1);
    ASSERT_EQ(g_DataTables.textureSlots.size(), 2u);
    // After loading, an entry's texture field holds a slot number rather than the page index from
    // the file. The two entries use the pages in swapped order, so a mix-up would show.
    EXPECT_EQ(a->texture, g_DataTables.textureSlots[1]);
    EXPECT_EQ(b->texture, g_DataTables.textureSlots[0]);
    EXPECT_EQ(Texture_GetSlot(a->texture)->width, 16);

    EXPECT_TRUE(TexturePageEntry_DrawExt(a, 0, 0, 2, 2, 1, 1, 0.0f, 0xFFFFFF, 1.0f));
    // At scale 2 the 4 × 4 entry covers 8 × 8 pixels, from 20 to 28 across.
    EXPECT_TRUE(TexturePageEntry_DrawExt(a, 0, 0, 20, 2, 2, 2, 0.0f, 0xFFFFFF, 1.0f));
    // The trim of (1, 1) is added to the position (10, 20), so the 3 × 2 texels start at (11, 21).
    EXPECT_TRUE(TexturePageEntry_DrawExt(b, 0, 0, 10, 20, 1, 1, 0.0f, 0xFFFFFF, 1.0f));
    const std::vector<uint32_t> pixels = TargetPixels();
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // Pixels outside the three quads must keep the opaque black the target was cleared to.
            uint32_t expected = 0xFF000000u;
            if (x >= 2 && x < 6 && y >= 2 && y < 6)
                expected = PageTexel(1, 2 + x - 2, 3 + y - 2);
            // Integer division repeats each texel twice: columns 20 and 21 both expect texel
            // column 2. This exact match depends on the target's nearest filtering.
            if (x >= 20 && x < 28 && y >= 2 && y < 10)
                expected = PageTexel(1, 2 + (x - 20) / 2, 3 + (y - 2) / 2);
            if (x >= 11 && x < 14 && y >= 21 && y < 23 && !(x == 11 && y == 21))
                expected = PageTexel(0, x - 11, y - 21); // texel (0, 0) is transparent
            ASSERT_EQ(pixels[size_t(y) * 32 + x], expected) << x << "," << y;
        }
    }
}

TEST_F(TexturePageFileTest, APageThatCannotBeDecodedLeavesASlotWithoutATexture)
{
    ASSERT_TRUE(OpenTarget(32, 32));
    // The page has the first bytes of a PNG signature and then junk, so loading succeeds while
    // decoding cannot.
    Load({{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, 0}}, {{0, {0x89, 'P', 'N', 'G', 1, 2, 3}}});
    TexturePageEntry* entry = Entry(0);
    // The slot exists although it has no texture, so the slot numbers held by entries stay usable.
    ASSERT_TRUE(Texture_Exists(entry->texture));
    EXPECT_EQ(Texture_Get(entry->texture), nullptr);
    // Its quads still go out, with no texture: the vertex colour alone.
    EXPECT_TRUE(TexturePageEntry_DrawExt(entry, 0, 0, 0, 0, 1, 1, 0.0f, 0x00FF00, 1.0f));
    // Pixel (2, 2) lies inside the 4 × 4 quad drawn at the origin, and pure green reads the same
    // whichever way red and blue are ordered.
    EXPECT_EQ(TargetPixels()[size_t(2) * 32 + 2], 0xFF00FF00u);
}

} // namespace TexturePageFileTests
