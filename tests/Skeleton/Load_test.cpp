// Loading skeleton sprites: the file pair and its announcements, damaged
// texts refused with the reader's reason, the data file's scrambled record,
// and sprite_add of a ".json" file.
#include "Graphics_API/Graphics_Batch.h"
#include "Object/Object_Instance.h"
#include "Runner/Runner_State.h"
#include "Skeleton/SkeletonFixture.h"
#include "Sprite/SpriteFixture.h"

#include <cstring>

namespace LoadTests {

using SkeletonRig::CapturedRunnerConsole;
using SkeletonRig::Folder;
using SkeletonRig::kAtlas;
using SkeletonRig::kJson;

// The rig's JSON with one piece of text replaced.
std::string JsonWith(const std::string& from, const std::string& to)
{
    // Works on a copy, so the shared text stays intact for the other cases.
    std::string json = kJson;
    // Only the first occurrence is replaced, so the search text must be long enough to pick out
    // the intended place.
    const size_t at = json.find(from);
    // ASSERT cannot be used in a function that returns a value. If the text is missing, the
    // replace below throws std::out_of_range, so a stale search string cannot pass unnoticed.
    EXPECT_NE(at, std::string::npos) << from;
    return json.replace(at, from.size(), to);
}

std::string AtlasWith(const std::string& from, const std::string& to)
{
    // Same scheme as JsonWith, for the atlas text: first occurrence only, and an exception if it
    // is not found.
    std::string atlas = kAtlas;
    const size_t at = atlas.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return atlas.replace(at, from.size(), to);
}


// Adds the skeleton module to the sprite fixture and builds data files holding one skeleton
// sprite.
class SkeletonLoad : public SpriteFixture {
protected:
    // Sprites load their skeletons through the hooks the skeleton module
    // fills at start-up.
    void SetUp() override
    {
        SpriteFixture::SetUp();
        // The hook tables are saved before Skeleton_RegisterModule changes them, so that TearDown
        // can put the earlier ones back.
        m_savedSpriteHooks = g_spriteHooks;
        m_savedInstanceHooks = g_instanceHooks;
        Skeleton_RegisterModule();
    }
    void TearDown() override
    {
        g_Runner.gameFolder.clear();
        SpriteFixture::TearDown();
        // Restored only after the base tear-down, so the skeleton hooks are still in place while
        // that runs.
        g_spriteHooks = m_savedSpriteHooks;
        g_instanceHooks = m_savedInstanceHooks;
    }

    // A data file with a skeleton sprite (and its texts as given).
    DataFile::Writer GameWithSkeleton(const std::string& json = kJson)
    {
        // The sprite chunk is already written when this returns; a caller that builds the bytes
        // itself still adds the string chunk and then calls Build. The page size given here, 64 ×
        // 32, is the one the atlas text states.
        DataFile::Writer w = Game();
        DataFile::SpriteSpec s = Sprite("spr_rig", 96, 32, 0, 0);
        s.versioned = true;
        s.type = 2;
        s.skeletonJson = json;
        s.skeletonAtlas = kAtlas;
        s.skeletonPage = SkeletonRig::PagePng();
        s.skeletonPageWidth = 64;
        s.skeletonPageHeight = 32;
        DataFile::Sprt(w, {s});
        return w;
    }

private:
    SpriteHooks m_savedSpriteHooks{};
    InstanceHooks m_savedInstanceHooks{};
};

TEST_F(SkeletonLoad, AFilePairLoadsAndAnnouncesItsFirstRegionPageAndDefaultSkin)
{
    Folder folder;
    folder.WriteRig();
    // Must exist before the load, because the announcements are printed during it.
    CapturedRunnerConsole captured;
    SkeletonResource rig;
    ASSERT_TRUE(rig.LoadFromPath(folder.File("rig.json").c_str()));
    EXPECT_NE(captured.console.text.find("First region name: body, x: 0, y: 0\nFirst page name: rig.png, size: 64, "
                                         "32\nDefault skin name: default\n"),
              std::string::npos)
        << captured.console.text;
    const SkeletonData& data = *rig.Data();
    EXPECT_EQ(data.bones.size(), 2u);
    EXPECT_EQ(data.slots.size(), 4u);
    EXPECT_EQ(data.skins.size(), 2u);
    ASSERT_EQ(data.animations.size(), 3u);
    EXPECT_EQ(data.animations[0].name, "swing");
    EXPECT_FLOAT_EQ(data.animations[1].duration, 2);
    EXPECT_EQ(data.animations[2].duration, 0);

    // The bar's corners on its bone: from the joint 32 pixels out, 8 to each side.
    const Attachment* bar = data.defaultSkin->Find(1, "bar");
    ASSERT_NE(bar, nullptr);
    // Four x, y pairs that run from the joint's lower corner to its upper one, then to the far
    // end's upper and lower corners. The texture coordinates below follow the same order.
    const std::array<float, 8> corners = {0, -8, 0, 8, 32, 8, 32, -8};
    for (size_t i = 0; i < 8; ++i) EXPECT_NEAR(bar->offset[i], corners[i], 1e-4f) << i;
    // The bar's region starts at x 32, y 0 on the 64 × 32 page and is 32 × 16. So u runs from
    // 32/64 = 0.5 to 64/64 = 1, and v from 0 to 16/32 = 0.5.
    EXPECT_FLOAT_EQ(bar->uvs[2], 0.5f);
    EXPECT_FLOAT_EQ(bar->uvs[3], 0.0f);
    EXPECT_FLOAT_EQ(bar->uvs[4], 1.0f);
    EXPECT_FLOAT_EQ(bar->uvs[7], 0.5f);
}

TEST_F(SkeletonLoad, DamagedOrMissingTextsAreRefusedWithTheirReason)
{
    // One broken input. The json and atlas are written to disk as given, and reason is a piece of
    // the expected message, not the whole of it.
    struct Case {
        const char* what;
        std::string json, atlas;
        const char* reason;
    };
    // Each case spoils one thing and leaves the other text sound, so the reason can only come from
    // that change. In "region off its page", for example, moving arm_blue from x 32 to x 40 pushes
    // its right edge past the page's 64 pixels.
    const Case cases[] = {
        {"cut short", kJson.substr(0, 200), kAtlas, "the skeleton text is not JSON"},
        {"an array", "[1, 2]", kAtlas, "the skeleton text is not a JSON object"},
        {"trailing text", kJson + "}", kAtlas, "goes on after its JSON value"},
        {"no bones", JsonWith("\"bones\"", "\"bonez\""), kAtlas, "the skeleton has no bones"},
        {"missing parent", JsonWith("\"parent\": \"root\"", "\"parent\": \"hip\""), kAtlas, "Parent bone not found: hip"},
        {"missing slot bone", JsonWith("\"bone\": \"arm\", \"attachment\"", "\"bone\": \"leg\", \"attachment\""), kAtlas,
         "Slot bone not found: leg"},
        {"number as text", JsonWith("\"x\": 50", "\"x\": \"fifty\""), kAtlas, "\"x\" is not a number"},
        {"bad colour", JsonWith("\"color\": \"ffffff00\"", "\"color\": \"fffzff00\""), kAtlas, "bad colour"},
        {"missing region", JsonWith("\"path\": \"arm_blue\"", "\"path\": \"arm_red\""), kAtlas,
         "Region not found in atlas: arm_red (region attachment: bar)"},
        {"timeline of a missing bone", JsonWith("\"bones\": { \"arm\": { \"rotate\"", "\"bones\": { \"leg\": { \"rotate\""),
         kAtlas, "Bone not found: leg"},
        {"keys out of order", JsonWith("{ \"time\": 1, \"angle\": 90 }", "{ \"time\": -1, \"angle\": 90 }"), kAtlas,
         "out of time order"},
        {"undefined event", JsonWith("\"name\": \"step\"", "\"name\": \"jump\""), kAtlas, "Event not found: jump"},
        {"short bounding box", JsonWith("\"vertexCount\": 4", "\"vertexCount\": 2"), kAtlas, "at least three vertices"},
        {"bounding box vertices cut short", JsonWith("-8, -8, 8, -8, 8, 8, -8, 8", "-8, -8, 8"), kAtlas,
         "weighted vertices"},
        {"empty atlas", kJson, "", "the atlas has no page"},
        {"bad page size", kJson, AtlasWith("size: 64,32", "size: 64"), "bad page size"},
        {"bad region place", kJson, AtlasWith("xy: 32, 0", "xy: 32"), "bad value \"32\" for xy"},
        {"region off its page", kJson, AtlasWith("xy: 32, 16", "xy: 40, 16"), "region \"arm_blue\" lies outside its page"},
        {"page out of its folder", kJson, AtlasWith("rig.png", "../rig.png"), "lies outside its folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder, console and resource for each case, so that nothing from an earlier load
        // can satisfy the checks.
        Folder folder;
        folder.WriteRig(c.json, c.atlas);
        CapturedRunnerConsole captured;
        SkeletonResource rig;
        EXPECT_FALSE(rig.LoadFromFiles("rig", folder.File("")));
        EXPECT_FALSE(rig.IsValid());
        const std::string& text = captured.console.text;
        // The reason is looked for from the error onwards, so announcements printed before it
        // cannot match by accident. A case that prints no error ends the whole test, as ASSERT
        // returns from it.
        const size_t error = text.find("Error: ");
        ASSERT_NE(error, std::string::npos) << text;
        EXPECT_NE(text.find(c.reason, error), std::string::npos) << text;
    }
    // With neither file present, the message names rig.atlas although rig.json was asked for: the
    // atlas is read first. Comparing the whole console text also shows that loading stops at that
    // one error.
    Folder empty;
    CapturedRunnerConsole captured;
    SkeletonResource rig;
    EXPECT_FALSE(rig.LoadFromPath(empty.File("rig.json").c_str()));
    EXPECT_EQ(captured.console.text, "Error: cannot read " + empty.File("rig.atlas") + "\n");
}

TEST_F(SkeletonLoad, AnUndecodablePageLeavesThePageWithoutATexture)
{
    Folder folder;
    folder.WriteRig();
    // Replaces the good image that WriteRig put there; the JSON and the atlas stay sound.
    folder.Write("rig.png", "not an image");
    CapturedRunnerConsole captured;
    SkeletonResource rig;
    ASSERT_TRUE(rig.LoadFromFiles("rig", folder.File("")));
    // A bad image does not fail the load. The page keeps its place with slot -1, which drawing
    // code has to allow for.
    EXPECT_EQ(rig.Assets()->atlas.pages[0].textureSlot, -1);
    // Drawn, it leaves the batch as it was.
    SkeletonAnimation posed(rig.Assets());
    // Posed first so that there is something to draw; an unchanged vertex count then comes from
    // the absent texture and not from an unposed rig.
    posed.Pose(0, 10, 10, 1, 1, 0, nullptr);
    const int32_t before = Batch_OpenVertexCount();
    SkeletonResource::DrawSkeleton(posed, 0xFFFFFF, 1);
    EXPECT_EQ(Batch_OpenVertexCount(), before);
}

TEST_F(SkeletonLoad, TheDataFileRecordHoldsScrambledTextsAndThePageImage)
{
    DataFile::Writer w = GameWithSkeleton();
    w.Strg();
    const std::vector<uint8_t> block = w.Build();
    // The quoted key occurs in the plain JSON, so finding it in the built bytes would mean the
    // text was stored unscrambled.
    const std::string marker = "\"bones\"";
    EXPECT_EQ(std::search(block.begin(), block.end(), marker.begin(), marker.end()), block.end())
        << "the JSON text is not stored as it is";

    CapturedRunnerConsole captured;
    ASSERT_TRUE(Load(w)) << DataFile_DamageReason();
    const std::vector<uint8_t> before = m_block;
    CSprite* sprite = Sprite_ByIndex(0);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->m_type, SPRITE_SKELETON);
    // The frame count of a skeleton sprite is a fixed constant and is not taken from the lengths
    // of its animations.
    EXPECT_EQ(sprite->m_numFrames, SPRITE_SKELETON_FRAMES);
    ASSERT_NE(sprite->m_skeleton, nullptr);
    ASSERT_TRUE(sprite->m_skeleton->IsValid());
    EXPECT_EQ(sprite->m_skeleton->Data()->animations.size(), 3u);
    EXPECT_EQ(sprite->m_skeleton->Assets()->atlas.pages[0].width, 64);
    EXPECT_EQ(m_block, before) << "the data file is read, never written";
    EXPECT_EQ(captured.console.text.find("Error"), std::string::npos) << captured.console.text;
}

TEST_F(SkeletonLoad, ADamagedSkeletonLeavesItsSpriteWithoutOneAndARecordPastItsChunkIsRefused)
{
    CapturedRunnerConsole captured;
    // The first 300 characters of the JSON: the record around them is well formed, but the text
    // breaks off.
    DataFile::Writer damaged = GameWithSkeleton(kJson.substr(0, 300));
    ASSERT_TRUE(Load(damaged)) << "the data file itself is sound";
    // The sprite keeps its skeleton type with a null skeleton, so the type alone does not prove
    // that m_skeleton can be used.
    EXPECT_EQ(Sprite_ByIndex(0)->m_skeleton, nullptr);
    EXPECT_EQ(Sprite_ByIndex(0)->m_type, SPRITE_SKELETON);
    EXPECT_NE(captured.console.text.find("Error: the skeleton text is not JSON"), std::string::npos);
    // The sprites and the name map are emptied because the second file defines spr_rig again.
    Sprite_FreeAll();
    SpriteNameMap::Init();

    // The JSON length word made larger than the chunk.
    DataFile::Writer w = GameWithSkeleton();
    w.Strg();
    m_block = w.Build();
    // The record stores the JSON, atlas and page lengths as three consecutive words. Searching for
    // all three finds their place without hard-coding an offset. Their bytes are compared as they
    // lie in memory, so this needs a little-endian host.
    uint32_t lengths[3] = {uint32_t(kJson.size()), uint32_t(kAtlas.size()), uint32_t(SkeletonRig::PagePng().size())};
    const uint8_t* first = reinterpret_cast<const uint8_t*>(lengths);
    const auto at = std::search(m_block.begin(), m_block.end(), first, first + sizeof lengths);
    ASSERT_NE(at, m_block.end());
    const uint32_t huge = 0x7FFFFFF0u;
    // Overwrites only the first word, the JSON length. 0x7FFFFFF0 is still positive as a signed
    // 32-bit number, so the refusal cannot come from a negative length.
    std::memcpy(&*at, &huge, 4);
    // The bytes were patched after Build, so the block is set and walked by hand here instead of
    // through Load, which takes a writer.
    DataFile_SetBlock(m_block.data(), uint32_t(m_block.size()));
    // Starts as true so that the expectation below fails if no SPRT chunk is met.
    bool read = true;
    DataFile_ForEachChunk(m_block.data(), uint32_t(m_block.size()), [&](const DataChunk& c) {
        if (std::memcmp(c.tag, "SPRT", 4) == 0) read = Sprite_LoadChunk(c.payload, c.length, g_DataFile.base);
        return true;
    });
    EXPECT_FALSE(read);
    EXPECT_TRUE(DataFile_IsDamaged());
    EXPECT_NE(std::string(DataFile_DamageReason()).find("skeleton data lies outside its chunk"), std::string::npos);
}

TEST_F(SkeletonLoad, SpriteAddOfAJsonFileMakesASkeletonSpriteOrFallsBackToTheImageLoader)
{
    Folder folder;
    folder.WriteRig();
    // Sprite_Add is given a bare file name, which is looked up in this folder. TearDown clears it
    // again.
    g_Runner.gameFolder = folder.File("");
    CapturedRunnerConsole captured;
    // The last two arguments are the origin; the 4 comes back as m_xOrigin below.
    const int32_t added = Sprite_Add("rig.json", 1, false, true, false, true, 4, 6);
    ASSERT_GE(added, 0);
    const CSprite* sprite = Sprite_ByIndex(added);
    EXPECT_EQ(sprite->m_type, SPRITE_SKELETON);
    EXPECT_EQ(sprite->m_numFrames, SPRITE_SKELETON_FRAMES);
    EXPECT_EQ(sprite->m_xOrigin, 4);
    EXPECT_TRUE(sprite->m_skeleton->IsValid());

    // Unfinished JSON beside a sound atlas, so the JSON is what fails. The image loader then gets
    // the same file and cannot read it either, which gives -1.
    folder.Write("bad.json", "{ \"bones\": ");
    folder.Write("bad.atlas", kAtlas);
    EXPECT_EQ(Sprite_Add("bad.json", 1, false, true, false, true, 0, 0), -1) << "neither a skeleton nor an image";
    EXPECT_NE(captured.console.text.find("Error: the skeleton text is not JSON"), std::string::npos);
}

} // namespace LoadTests
