/*
 * These tests change the sprite table at run time: sprites are added from image files, replaced,
 * assigned, duplicated and deleted next to ones loaded from a data file. The fixture writes a few
 * images into a temporary folder and makes it the game folder, so the plain file names given to
 * Sprite_Add resolve there. LoadSprites fills the first slots, and later additions are checked by
 * slot number, generated name and frame layout. The name map is also tested directly, without any
 * sprites.
 */
#include "Graphics_API/Graphics_Bitmap.h"
#include "Runner/Runner_State.h"
#include "Sprite/SpriteFixture.h"

#include <filesystem>
#include <string>
#include <unistd.h>

namespace SpriteTableTests {

// Writes a width × height image whose pixels are `colour` (ARGB) except the
// transparent ones (x < clearLeft).
void WritePng(const std::string& path, int32_t width, int32_t height, uint32_t colour, int32_t clearLeft = 0)
{
    // The cast comes before the product so that large sizes don't overflow an int. clearLeft must
    // not exceed the width, or the clearing would run into the next row and, on the last one, past
    // the buffer.
    std::vector<uint32_t> argb(size_t(width) * height, colour);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < clearLeft; ++x) argb[size_t(y) * width + x] = 0;
    DataFile::WriteBytes(path, DataFile::EncodePNG(argb.data(), width, height));
}


class SpriteTableTest : public SpriteFixture {
protected:
    void SetUp() override
    {
        SpriteFixture::SetUp();
        // The process id keeps test programs running at the same time out of each other's folder,
        // which TearDown deletes whole.
        m_folder = std::filesystem::temp_directory_path() / ("lw-sprites-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
        g_Runner.gameFolder = m_folder.string() + "/";
        g_Runner.savePrePend = "";
        WritePng(File("strip.png"), 100, 20, 0xFF336699u);
        WritePng(File("holed.png"), 8, 8, 0xFF00FF00u, 3);
        // This file exists and is named like an image but holds five letters, so it reaches the
        // decoder and fails there, unlike a missing file.
        DataFile::WriteBytes(File("notes.png"), {'n', 'o', 't', 'e', 's'});
    }
    void TearDown() override
    {
        std::filesystem::remove_all(m_folder);
        g_Runner.gameFolder.clear();
        SpriteFixture::TearDown();
    }

    std::string File(const char* name) const { return (m_folder / name).string(); }

    // `count` data-file sprites named spr_0 .. spr_<count - 1>.
    void LoadSprites(int count)
    {
        DataFile::Writer w = Game();
        std::vector<DataFile::SpriteSpec> sprites;
        for (int i = 0; i < count; ++i) sprites.push_back(Sprite(("spr_" + std::to_string(i)).c_str(), 16, 16, 0, 0));
        DataFile::Sprt(w, sprites);
        // A failed assertion here leaves only this helper; the calling test carries on.
        ASSERT_TRUE(Load(w));
    }

    std::filesystem::path m_folder;
};

TEST_F(SpriteTableTest, NameMapGrowsAtItsThresholdAndKeepsEveryName)
{
    // All names are made before the first c_str is taken, since growing the vector later could
    // move the strings and leave those pointers dangling.
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i) names.push_back("name_" + std::to_string(i));
    for (int i = 0; i < 103; ++i) SpriteNameMap::Insert(names[i].c_str(), i);
    EXPECT_EQ(SpriteNameMap::Capacity(), 128);
    SpriteNameMap::Insert(names[103].c_str(), 103); // the 104th
    EXPECT_EQ(SpriteNameMap::Capacity(), 256);
    for (int i = 104; i < 300; ++i) SpriteNameMap::Insert(names[i].c_str(), i);
    // Removing every second name leaves gaps among the 150 odd ones, which must all still be
    // found, while the even ones must give -1.
    for (int i = 0; i < 300; i += 2) SpriteNameMap::Remove(names[i].c_str());
    EXPECT_EQ(SpriteNameMap::Count(), 150);
    for (int i = 0; i < 300; ++i) EXPECT_EQ(SpriteNameMap::Find(names[i].c_str()), i % 2 ? i : -1) << names[i];
    // A name is found by its text, not only by its hash.
    EXPECT_EQ(SpriteNameMap::Find("name_x"), -1);
}

TEST_F(SpriteTableTest, AddedSpritesFollowTheDataFilesOnes)
{
    LoadSprites(27);
    EXPECT_EQ(Sprite_Find("spr_26"), 26);
    // Slots 0 to 26 are taken, so the new sprite gets 27, and its generated name ends in that
    // number.
    EXPECT_EQ(Sprite_Add("strip.png", 3, false, false, false, true, 0, 0), 27);
    EXPECT_STREQ(Sprite_GetName(27), "__newsprite27");
    EXPECT_EQ(Sprite_Find("__newsprite27"), 27);
    EXPECT_EQ(Sprite_ByIndex(27)->m_name, Sprite_GetName(27));
    EXPECT_EQ(Sprite_ByIndex(27)->m_index, 27);
}

TEST_F(SpriteTableTest, FailedAdditionsGiveTheirSlotBack)
{
    LoadSprites(2);
    struct Case {
        const char* name;
        bool transparent;
    };
    // In turn: no such file, undecodable bytes without and with transparency, a web address with
    // its scheme in capitals, a path leaving the game folder, and no name at all.
    for (Case c : {Case{"missing.png", false}, Case{"notes.png", false}, Case{"notes.png", true},
                   Case{"HTTPS://example.com/a.png", false}, Case{"../strip.png", false}, Case{nullptr, false}}) {
        EXPECT_EQ(Sprite_Add(c.name, 1, false, c.transparent, false, true, 0, 0), -1) << (c.name ? c.name : "null");
        EXPECT_EQ(Sprite_Count(), 2);
        EXPECT_EQ(Sprite_Find("__newsprite2"), -1);
    }
    EXPECT_EQ(Sprite_AddAlpha("notes.png", 1, false, true, 0, 0), -1);
    // The first good addition gets slot 2, which shows that none of the failures used up a number.
    EXPECT_EQ(Sprite_Add("strip.png", 1, false, false, false, true, 0, 0), 2);
    // First a real slot with a bad file, then a good file with a slot past the end: the table
    // holds only 0 to 2 here.
    EXPECT_FALSE(Sprite_Replace(0, "notes.png", 1, false, false, false, true, 0, 0));
    EXPECT_FALSE(Sprite_Replace(5, "strip.png", 1, false, false, false, true, 0, 0));
}

TEST_F(SpriteTableTest, DeletedSlotStaysEmpty)
{
    LoadSprites(6);
    EXPECT_TRUE(Sprite_Delete(5));
    EXPECT_FALSE(Sprite_Delete(5));
    EXPECT_STREQ(Sprite_GetName(5), "<undefined>");
    EXPECT_EQ(Sprite_Find("spr_5"), -1);
    // Slot 5 was the last one, yet the next sprite gets 6: a deleted number isn't handed out
    // again, unlike that of a failed addition.
    EXPECT_EQ(Sprite_AddNew(), 6);
    EXPECT_EQ(Sprite_Find("spr_4"), 4);
    // An assignment into the empty slot makes a sprite there.
    EXPECT_TRUE(Sprite_Assign(5, 1));
    EXPECT_TRUE(Sprite_IsValid(5));
    EXPECT_FALSE(Sprite_Assign(9, 1));
    EXPECT_FALSE(Sprite_Assign(2, 9));
    EXPECT_EQ(Sprite_Duplicate(9), -1);
}

TEST_F(SpriteTableTest, StripsAreCutIntoFramesSideBySide)
{
    LoadSprites(1);
    const int32_t three = Sprite_Add("strip.png", 3, true, false, false, true, 4, 5);
    ASSERT_GE(three, 0);
    const CSprite* s = Sprite_ByIndex(three);
    EXPECT_EQ(s->m_numFrames, 3);
    // 100 / 3 is 33 in whole pixels, so three frames use 99 columns.
    EXPECT_EQ(s->m_width, 33); // the last column of the image is dropped
    EXPECT_EQ(s->m_height, 20);
    EXPECT_EQ(s->m_xOrigin, 4);
    EXPECT_EQ(s->m_yOrigin, 5);
    EXPECT_EQ(s->m_bitmaps.size(), 3u);
    EXPECT_EQ(s->m_entries.size(), 3u);
    EXPECT_TRUE(s->m_entriesOwned);
    EXPECT_FALSE(s->UsesFileEntries());
    EXPECT_EQ(s->m_bbox.right, 32);
    // A frame count of 0 is taken as 1, so the whole image becomes a single frame.
    const int32_t one = Sprite_Add("strip.png", 0, false, false, false, true, 0, 0);
    EXPECT_EQ(Sprite_ByIndex(one)->m_numFrames, 1);
    EXPECT_EQ(Sprite_ByIndex(one)->m_width, 100);
}

// The alpha forms keep the image's alpha: the automatic box covers only the
// opaque pixels, and the precise mask follows them.
TEST_F(SpriteTableTest, AlphaFormsKeepTransparency)
{
    LoadSprites(1);
    const int32_t n = Sprite_AddAlpha("holed.png", 1, true, true, 0, 0);
    ASSERT_GE(n, 0);
    CSprite* s = Sprite_ByIndex(n);
    EXPECT_TRUE(s->m_transparent);
    EXPECT_EQ(s->m_bbox.left, 3);
    EXPECT_EQ(s->m_bbox.right, 7);
    ASSERT_TRUE(s->HasMasks());
    // Columns 0 to 2 of the image are clear, so x = 2 is the last empty pixel of the row and x = 3
    // the first solid one.
    EXPECT_EQ(s->MaskAt(0, 2, 0), 0);
    EXPECT_EQ(s->MaskAt(0, 3, 0), 1);
    // Replacing with the alpha form keeps the slot's number and name.
    EXPECT_TRUE(Sprite_ReplaceAlpha(0, "strip.png", 2, false, true, 0, 0));
    EXPECT_EQ(Sprite_ByIndex(0)->m_numFrames, 2);
    EXPECT_STREQ(Sprite_GetName(0), "spr_0");
    EXPECT_EQ(Sprite_ByIndex(0)->m_name, Sprite_GetName(0));
}

} // namespace SpriteTableTests
