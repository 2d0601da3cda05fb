/*
 * Checks the background table by loading small data files built in memory and by adding, replacing
 * and deleting entries at run time. The fixture writes texture entries and background records into
 * one block, hands that block to the data file globals and runs the background loader on its
 * chunk. Tests then look at the records through the index-based functions. The table, the damage
 * flag, the device limits and the game folder are program-wide, so TearDown has to put them back
 * for the next test.
 */
#include "Background/Background_Main.h"
#include "DataFile/DataFileWriter_Sprites.h"
#include "Graphics_API/Graphics_Bitmap.h"
#include "Graphics_API/Graphics_Device.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Runner/Runner_Header.h"
#include "Runner/Runner_State.h"
#include "Support/Support_DataFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <unistd.h>

// The process id in the folder name keeps test programs running at the same time out of each
// other's files.
class BackgroundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DataFile_ClearDamage();
        m_folder = std::filesystem::temp_directory_path() / ("lw-backgrounds-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
        // The trailing slash matters: File("notes.txt") has to equal this folder text plus the
        // name for the log comparison in FilesLoadOrFail to match.
        g_Runner.gameFolder = m_folder.string() + "/";
        g_Runner.savePrePend = "";
    }
    void TearDown() override
    {
        Background_Shutdown();
        Texture_FreeAll();
        std::filesystem::remove_all(m_folder);
        g_Runner.gameFolder.clear();
        DataFile_SetBlock(nullptr, 0);
        DataFile_ClearDamage();
        g_NewBehaviour = false;
        g_deviceState.caps = HostCaps{};
    }

    // Entry 0: 64 × 32; entry 1: bounding size -2 × 5 (sign-extended).
    bool Load(const std::vector<DataFile::BackgroundSpec>& backgrounds, uint32_t major = 1)
    {
        DataFile::Writer w;
        w.Gen8(DataFile::HeaderSpec{});
        DataFile::TexturePageEntrySpec odd = DataFile::UntrimmedEntry(0, 0, 0, 4, 4);
        odd.boundingWidth = -2, odd.boundingHeight = 5;
        DataFile::Tpag(w, {DataFile::UntrimmedEntry(0, 0, 0, 64, 32), odd});
        DataFile::Bgnd(w, backgrounds, major);
        w.Strg();
        // Kept in a member because the globals are given a pointer to these bytes and tests read
        // the records after Load has returned; TearDown detaches the block before the vector is
        // destroyed.
        m_block = w.Build();
        DataFile_SetBlock(m_block.data(), uint32_t(m_block.size()));
        bool ok = true;
        // Only the BGND chunk goes to the loader, and its result leaves the callback through ok.
        DataFile_ForEachChunk(m_block.data(), uint32_t(m_block.size()), [&ok](const DataChunk& c) {
            if (std::memcmp(c.tag, "BGND", 4) == 0) ok = Background_LoadChunk(c.payload, c.length, g_DataFile.base);
            return true;
        });
        // A raised damage flag fails the load even if the loader itself returned true.
        return ok && !DataFile_IsDamaged();
    }

    // A record that is not there but still takes up an index, as slot 1 does in the first test.
    static DataFile::BackgroundSpec Absent()
    {
        DataFile::BackgroundSpec b;
        b.present = false;
        return b;
    }

    // The entry is an index into the two texture entries Load writes; -1 means none.
    static DataFile::BackgroundSpec Named(const char* name, int32_t entry)
    {
        DataFile::BackgroundSpec b;
        b.name = name;
        b.entry = entry;
        return b;
    }

    std::string File(const char* name) const { return (m_folder / name).string(); }

    std::filesystem::path m_folder;
    std::vector<uint8_t> m_block;
};

TEST_F(BackgroundTest, RecordsTakeTheirSizeFromTheEntry)
{
    DataFile::BackgroundSpec flagged = Named("bg_flags", -1);
    flagged.transparent = flagged.smooth = true;
    flagged.preload = false;
    ASSERT_TRUE(Load({Named("bg_lava", 0), Absent(), Named("bg_odd", 1), flagged}));
    // The absent record counts too: four slots, three backgrounds.
    EXPECT_EQ(Background_Count(), 4);
    EXPECT_EQ(Background_Get(0)->GetWidth(), 64);
    EXPECT_EQ(Background_Get(0)->GetHeight(), 32);
    EXPECT_EQ(Background_Get(2)->GetWidth(), -2);
    EXPECT_EQ(Background_Get(2)->GetHeight(), 5);
    const Background* f = Background_Get(3);
    // Without a texture entry there is nothing to take a size from, so the width is 0.
    EXPECT_EQ(f->GetWidth(), 0);
    EXPECT_TRUE(f->GetTransparent());
    EXPECT_TRUE(f->GetSmooth());
    EXPECT_FALSE(f->GetPreload());
    EXPECT_EQ(f->GetEntry(), nullptr);
    EXPECT_FALSE(Background_Exists(1));
    // An index out of range and an empty slot both give the placeholder name, not a null pointer.
    EXPECT_STREQ(Background_GetName(-1), "<undefined>");
    EXPECT_STREQ(Background_GetName(1), "<undefined>");
    EXPECT_STREQ(Background_GetName(2), "bg_odd");
    EXPECT_EQ(Background_Find("bg_flags"), 3);
    EXPECT_EQ(Background_Find("bg_none"), -1);
}

TEST_F(BackgroundTest, TileSetsOfMajorVersionTwo)
{
    // Has to be set before Load, which runs the loader; TearDown clears it.
    g_NewBehaviour = true;
    DataFile::BackgroundSpec tiles = Named("ts", 0);
    tiles.tileSetVersion = 2;
    tiles.tileWidth = tiles.tileHeight = 16;
    tiles.borderX = 2, tiles.borderY = 3;
    tiles.tileColumns = 4;
    tiles.framesPerTile = 2, tiles.tileCount = 3;
    // Needs more than 32 bits: cut to its low half it would read back as 2.
    tiles.frameTime = 0x100000002ll;
    // Two frames for each of three tiles make six table entries.
    tiles.tileFrames = {0, 1, 2, 3, 4, 5};
    DataFile::BackgroundSpec plain = Named("plain", 0);
    plain.tileSetVersion = 1;
    ASSERT_TRUE(Load({tiles, plain}, 2));
    const Background* b = Background_Get(0);
    EXPECT_EQ(b->m_tileWidth, 16);
    EXPECT_EQ(b->m_borderY, 3);
    EXPECT_EQ(b->m_tileColumns, 4);
    EXPECT_EQ(b->m_frameTime, 0x100000002ll);
    ASSERT_NE(b->m_tileFrames, nullptr);
    // The table is read as raw 32-bit values, so entry 5 starts at byte 20.
    EXPECT_EQ(DataFile_LoadU32(b->m_tileFrames + 5 * 4), 5u);
    EXPECT_EQ(Background_Get(1)->m_tileWidth, 0);
}

TEST_F(BackgroundTest, TileFrameTableBeyondTheChunkIsRefused)
{
    g_NewBehaviour = true;
    DataFile::BackgroundSpec tiles = Named("ts", 0);
    tiles.tileSetVersion = 2;
    // Claims 1000 * 1000 entries of four bytes each while only two are written.
    tiles.framesPerTile = 1000, tiles.tileCount = 1000;
    tiles.tileFrames = {1, 2};
    EXPECT_FALSE(Load({tiles}, 2));
    EXPECT_TRUE(DataFile_IsDamaged());
    // The flag outlasts a load, and Load reports false while it is raised. Clearing it lets the
    // second load fail on its own data.
    DataFile_ClearDamage();
    // A negative factor makes the entry count -2, which must be refused as well.
    tiles.framesPerTile = -1, tiles.tileCount = 2;
    EXPECT_FALSE(Load({tiles}, 2));
}

TEST_F(BackgroundTest, DeletingEmptiesTheSlotAndKeepsTheCount)
{
    ASSERT_TRUE(Load({Named("a", 0), Named("b", 0), Named("c", 0), Named("d", 0)}));
    EXPECT_TRUE(Background_Delete(3));
    EXPECT_EQ(Background_Count(), 4);
    EXPECT_FALSE(Background_Exists(3));
    EXPECT_FALSE(Background_Delete(3));
    EXPECT_EQ(Background_Find("d"), -1);
    // A new background goes to the end, at index 4, although slot 3 is empty.
    EXPECT_EQ(Background_AddNew(), 4);
    EXPECT_STREQ(Background_GetName(4), "__newbackground4");
    // Assigning into the emptied slot makes a background there.
    EXPECT_TRUE(Background_Assign(3, 0));
    // Both backgrounds now refer to the same texture entry, not to equal ones.
    EXPECT_EQ(Background_Get(3)->GetEntry(), Background_Get(0)->GetEntry());
    // Source 9 lies past the five slots, and target -1 before the first.
    EXPECT_FALSE(Background_Assign(3, 9));
    EXPECT_FALSE(Background_Assign(-1, 0));
    EXPECT_EQ(Background_Duplicate(9), -1);
}

// A file that cannot be decoded is a failure: no index, and the log says why.
TEST_F(BackgroundTest, FilesLoadOrFail)
{
    ASSERT_TRUE(Load({Named("a", 0)}));
    std::vector<uint32_t> argb(20 * 10, 0xFF112233u);
    // The first five pixels are fully transparent, so pixel 0 and pixel 5 show whether alpha
    // survives loading.
    for (int x = 0; x < 5; ++x) argb[size_t(x)] = 0;
    DataFile::WriteBytes(File("pic.png"), DataFile::EncodePNG(argb.data(), 20, 10));
    DataFile::WriteBytes(File("notes.txt"), {'h', 'e', 'l', 'l', 'o'});

    testing::internal::CaptureStdout();
    EXPECT_EQ(Background_Add("notes.txt", false, false, true), -1);
    EXPECT_FALSE(Background_Replace(0, "notes.txt", false, false, true));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Failed to decode background data in " + File("notes.txt") + "\n"), std::string::npos) << out;
    EXPECT_EQ(Background_Count(), 1);
    EXPECT_EQ(Background_Add("missing.png", false, false, true), -1);
    // A web prefix in capitals is a local name.
    EXPECT_EQ(Background_Add("HTTP://example.com/pic.png", false, false, true), -1);

    const int32_t added = Background_Add("pic.png", false, false, true);
    // The failed attempts above used up no index.
    ASSERT_EQ(added, 1);
    EXPECT_STREQ(Background_GetName(1), "__newbackground1");
    const Background* b = Background_Get(1);
    EXPECT_EQ(b->GetWidth(), 20);
    EXPECT_EQ(b->GetHeight(), 10);
    ASSERT_NE(b->GetImage(), nullptr);
    // Not transparent: the image keeps its own alpha.
    EXPECT_EQ(b->GetImage()->GetData()[5], 0xFF112233u);
    EXPECT_EQ(b->GetImage()->GetData()[0] >> 24, 0u);
    const int32_t alpha = Background_AddAlpha("pic.png", true);
    EXPECT_TRUE(Background_Get(alpha)->GetTransparent());
    EXPECT_EQ(Background_Get(alpha)->GetImage()->GetData()[0] >> 24, 0u);
    EXPECT_TRUE(Background_Replace(0, "pic.png", false, false, true));
    // Replacing cuts the tie to the data file's entry: the width is now the picture's 20 instead
    // of 64.
    EXPECT_EQ(Background_Get(0)->GetEntry(), nullptr);
    EXPECT_EQ(Background_Get(0)->GetWidth(), 20);
}

TEST_F(BackgroundTest, ImagesLargerThanTheTextureLimitAreReplaced)
{
    // A fixed limit makes the result independent of the device; TearDown resets the caps.
    g_deviceState.caps.maxTextureWidth = g_deviceState.caps.maxTextureHeight = 4096;
    std::unique_ptr<TBitmap> bitmap(TBitmap_Create());
    bitmap->SetFormat(BITMAP_32BIT);
    bitmap->SetWidth(5000);
    bitmap->SetHeight(100);
    uint8_t* row = nullptr;
    int32_t pitch = 0;
    ASSERT_NE(bitmap->Lock(0, &row, &pitch), nullptr);
    Background b;
    testing::internal::CaptureStdout();
    b.CreateFromBitmap(bitmap.get(), false, false, true, true);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Error creating background: image width or height exceeds maximum texture size of 4096\n"),
              std::string::npos);
    // Only the side over the limit is cut: 5000 becomes 4096, while the height stays 100.
    EXPECT_EQ(b.GetWidth(), 4096);
    EXPECT_EQ(b.GetHeight(), 100);
    ASSERT_NE(b.GetImage(), nullptr);
    EXPECT_EQ(b.GetImage()->GetWidth(), 4096);
    const uint32_t first = b.GetImage()->GetData()[0];
    EXPECT_EQ(b.GetImage()->GetData()[4096 * 100 - 1], first);
}
