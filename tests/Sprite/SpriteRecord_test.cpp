/*
 * Each test writes sprite records into a data file built in memory, has the sprite chunk read back
 * and compares the resulting sprites with the specs that went in. Load adds the strings, builds
 * the bytes and runs the chunk readers, so a flag that steers reading has to be set before it. The
 * refusal test calls the chunk reader itself, because it must patch the built bytes before they
 * are read. The sprites live in global tables, which the fixture empties after each test.
 */
#include "Graphics_API/Graphics_TexturePage.h"
#include "Sprite/SpriteFixture.h"

using SpriteRecordTest = SpriteFixture;

namespace SpriteRecordTests {

// Overwrites the word at a file offset without a bounds check, so `at` + 4 must stay inside the
// file. Negative counts and sizes are passed as their unsigned bit pattern.
void Put(std::vector<uint8_t>& file, uint32_t at, uint32_t value)
{
    DataFile_StoreU32(file.data() + at, value);
}


TEST_F(SpriteRecordTest, OldLayoutRecordGivesFramesBoxOriginAndName)
{
    DataFile::Writer w = Game();
    DataFile::SpriteSpec s = Sprite("spr_ship", 16, 16, 8, 8, {0, 1, 2, -1});
    // Four different edge values, so a reader that swaps two of them fails a check below.
    s.left = 2, s.top = 3, s.right = 13, s.bottom = 14;
    s.precise = true;
    s.transparent = false;
    // An absent record still takes a slot: index 0 stays empty and spr_ship gets index 1.
    DataFile::SpriteSpec absent;
    absent.present = false;
    DataFile::Sprt(w, {absent, s});
    ASSERT_TRUE(Load(w));

    ASSERT_EQ(Sprite_Count(), 2);
    EXPECT_FALSE(Sprite_IsValid(0));
    EXPECT_STREQ(Sprite_GetName(0), "<undefined>");
    const CSprite* sprite = Sprite_ByIndex(1);
    ASSERT_NE(sprite, nullptr);
    EXPECT_STREQ(Sprite_GetName(1), "spr_ship");
    EXPECT_EQ(Sprite_Find("spr_ship"), 1);
    EXPECT_EQ(sprite->m_name, Sprite_GetName(1));
    EXPECT_EQ(sprite->m_index, 1);
    EXPECT_EQ(sprite->m_numFrames, 4);
    // The record stores the box as left, right, bottom, top.
    EXPECT_EQ(sprite->m_bbox.left, 2);
    EXPECT_EQ(sprite->m_bbox.top, 3);
    EXPECT_EQ(sprite->m_bbox.right, 13);
    EXPECT_EQ(sprite->m_bbox.bottom, 14);
    EXPECT_TRUE(sprite->m_precise);
    EXPECT_FALSE(sprite->m_transparent);
    // The farthest corner from (8, 8) is 8 across and 8 down: sqrt(128) is about 11.3, rounded up
    // to 12.
    EXPECT_EQ(sprite->m_radius, 12);
    EXPECT_TRUE(sprite->UsesFileEntries());
    ASSERT_NE(sprite->m_entries[1], nullptr);
    EXPECT_EQ(sprite->m_entries[1]->sourceX, 16);
    EXPECT_EQ(sprite->m_entries[3], nullptr); // an entry offset of 0
    EXPECT_FLOAT_EQ(sprite->m_playbackSpeed, 30.0f);
}

// The radius is the farthest frame corner from the origin, rounded up.
TEST_F(SpriteRecordTest, CollisionRadiusFromSizeAndOrigin)
{
    struct Case {
        int32_t width, height, xorigin, yorigin, radius;
    };
    // With origin (-4, 4) the far side of a width of 32 is 36 away and the height adds 4:
    // sqrt(1312) is about 36.2, giving 37. In the last case 16 - INT32_MIN wraps to INT32_MIN +
    // 16, whose square is 256 in its low 32 bits; with another 256 for the height, sqrt(512) gives
    // 23.
    const Case cases[] = {{16, 16, 8, 8, 12}, {16, 16, 0, 0, 23}, {16, 16, 16, 16, 23}, {1, 1, 0, 0, 2},
                          {32, 8, -4, 4, 37}, {10, 30, 5, 15, 16},
                          // The far side wraps as on the 32-bit machine.
                          {16, 16, INT32_MIN, 0, 23}};
    DataFile::Writer w = Game();
    std::vector<DataFile::SpriteSpec> sprites;
    for (const Case& c : cases) sprites.push_back(Sprite("s", c.width, c.height, c.xorigin, c.yorigin));
    DataFile::Sprt(w, sprites);
    ASSERT_TRUE(Load(w));
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Frame count 0: no frames, but the radius is still computed.
        EXPECT_EQ(Sprite_ByIndex(int32_t(i))->m_numFrames, 0);
        EXPECT_EQ(Sprite_ByIndex(int32_t(i))->m_radius, cases[i].radius) << "case " << i;
    }
}

TEST_F(SpriteRecordTest, VersionedRecordOfMajorVersionOneHasNoFrames)
{
    DataFile::Writer w = Game();
    DataFile::SpriteSpec s = Sprite("spr_v", 16, 16, 0, 0);
    s.versioned = true;
    s.masks = {std::vector<uint8_t>(256, 1)};
    DataFile::Sprt(w, {s}, 1);
    ASSERT_TRUE(Load(w));
    const CSprite* sprite = Sprite_ByIndex(0);
    EXPECT_EQ(sprite->m_numFrames, 0);
    // The word right after the type is the mask count.
    EXPECT_EQ(sprite->m_fileMaskCount, 1);
}

TEST_F(SpriteRecordTest, VersionedRecordOfMajorVersionTwoReadsSpeedAndFrameCount)
{
    // Set before Load, which reads the records, and kept in step with the version 2 passed to
    // Sprt. TearDown switches it off again for the next test.
    g_NewBehaviour = true;
    DataFile::Writer w = Game();
    DataFile::SpriteSpec s = Sprite("spr_v2", 16, 16, 0, 0, {4, 5, 6});
    s.versioned = true;
    s.playbackSpeed = 12.5f;
    DataFile::Sprt(w, {s}, 2);
    ASSERT_TRUE(Load(w));
    const CSprite* sprite = Sprite_ByIndex(0);
    EXPECT_EQ(sprite->m_numFrames, 3);
    EXPECT_FLOAT_EQ(sprite->m_playbackSpeed, 12.5f);
    // Frame 2 uses entry 6, which Game placed at x = 6 × 16 = 96.
    EXPECT_EQ(sprite->m_entries[2]->sourceX, 96);
}

// Counts, sizes and offsets are checked against the chunk (the entries
// against the file) before anything is read through them.
TEST_F(SpriteRecordTest, RecordsThatDoNotFitTheirChunkAreRefused)
{
    struct Case {
        const char* what;
        void (*damage)(std::vector<uint8_t>& file, uint32_t record);
    };
    // The offsets hold for a record with exactly one frame: width at 4, height at 8, frame count
    // at 56, the frame's entry offset at 60 and the mask count right after it at 64. A second
    // frame would push the mask count to 68. The word at r - 4 is the last one of the offset
    // table, so writing 12 there points the record to a place before the chunk.
    const Case cases[] = {
        {"frame count beyond the chunk", [](std::vector<uint8_t>& f, uint32_t r) { Put(f, r + 56, 100000); }},
        {"negative frame count", [](std::vector<uint8_t>& f, uint32_t r) { Put(f, r + 56, uint32_t(-7)); }},
        {"mask count beyond the chunk", [](std::vector<uint8_t>& f, uint32_t r) { Put(f, r + 64, 50); }},
        {"negative mask count", [](std::vector<uint8_t>& f, uint32_t r) { Put(f, r + 64, uint32_t(-1)); }},
        {"height larger than the masks", [](std::vector<uint8_t>& f, uint32_t r) { Put(f, r + 8, 4000); }},
        {"negative width", [](std::vector<uint8_t>& f, uint32_t r) { Put(f, r + 4, uint32_t(-16)); }},
        {"entry outside the file", [](std::vector<uint8_t>& f, uint32_t r) { Put(f, r + 60, 0x7FFFFFF0u); }},
        {"record outside the chunk", [](std::vector<uint8_t>& f, uint32_t r) { Put(f, r - 4, 12); }},
    };
    for (const Case& c : cases) {
        DataFile::Writer w = Game();
        DataFile::SpriteSpec s = Sprite("spr", 16, 16, 0, 0, {0});
        s.masks = {std::vector<uint8_t>(256, 1)};
        DataFile::Sprt(w, {s});
        w.Strg();
        std::vector<uint8_t> file = w.Build();
        // PayloadOffset searches m_block, so the intact file has to be there before the offsets
        // can be worked out.
        m_block = file;
        const uint32_t payload = PayloadOffset("SPRT");
        // The payload starts with the sprite count; the next word is the file offset of the first
        // record.
        const uint32_t record = DataFile_LoadU32(file.data() + payload + 4);
        c.damage(file, record);
        m_block = file;
        // The block is set again in each round because assigning m_block can move its bytes.
        // Clearing the damage mark afterwards ties the check below to this case alone.
        DataFile_SetBlock(m_block.data(), uint32_t(m_block.size()));
        DataFile_ClearDamage();
        const uint32_t length = DataFile_LoadU32(m_block.data() + payload - 4);
        EXPECT_FALSE(Sprite_LoadChunk(m_block.data() + payload, length, m_block.data())) << c.what;
        EXPECT_TRUE(DataFile_IsDamaged()) << c.what;
        Sprite_FreeAll();
    }
}

TEST_F(SpriteRecordTest, BoundingBoxSettersFollowTheMode)
{
    DataFile::Writer w = Game();
    DataFile::SpriteSpec s = Sprite("spr", 16, 16, 0, 0, {0});
    // This box differs from both the full box (0 to 15) and the one set by hand, so each check
    // shows which mode decided the edges.
    s.left = 4, s.top = 4, s.right = 9, s.bottom = 9;
    DataFile::Sprt(w, {s});
    ASSERT_TRUE(Load(w));
    CSprite* sprite = Sprite_ByIndex(0);
    sprite->SetBoundingBox(1, 2, 3, 4); // automatic mode: ignored
    EXPECT_EQ(sprite->m_bbox.left, 4);
    sprite->SetBoundingBoxMode(3); // no such mode
    EXPECT_EQ(sprite->m_bboxMode, BBOX_AUTOMATIC);
    sprite->SetBoundingBoxMode(BBOX_FULL);
    EXPECT_EQ(sprite->m_bbox.right, 15);
    sprite->SetBoundingBox(1, 2, 3, 4); // full mode: ignored
    EXPECT_EQ(sprite->m_bbox.left, 0);
    sprite->SetBoundingBoxMode(BBOX_MANUAL);
    sprite->SetBoundingBox(1, 2, 3, 4);
    EXPECT_EQ(sprite->m_bbox.left, 1);
    EXPECT_EQ(sprite->m_bbox.bottom, 4);
}

TEST_F(SpriteRecordTest, FramesWrapBothWays)
{
    DataFile::Writer w = Game();
    DataFile::Sprt(w, {Sprite("spr4", 16, 16, 0, 0, {0, 1, 2, 3})});
    ASSERT_TRUE(Load(w));
    const CSprite* sprite = Sprite_ByIndex(0);
    EXPECT_EQ(sprite->WrapFrame(-1), 3);
    EXPECT_EQ(sprite->WrapFrame(7), 3);
    // A multiple of the frame count must give 0, not 4, so a negative remainder can't simply have
    // the count added to it.
    EXPECT_EQ(sprite->WrapFrame(-8), 0);
    EXPECT_EQ(TexturePageEntry_FromHandle(sprite->GetTexture(-1)), sprite->m_entries[3]);
    EXPECT_EQ(sprite->GetTexture(-1), sprite->GetTexture(3));
}

} // namespace SpriteRecordTests
