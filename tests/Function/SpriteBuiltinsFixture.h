// Built-in tests over a data file of one texture page: "spr_four" (four
// 16 x 16 frames, red, green, blue and white), "spr_green" (its green frame)
// and "bg_white" (the white frame), on the offscreen test window, with a self
// instance and a 64 x 48 room.
#pragma once

#include "Function/GraphicsBuiltinsFixture.h"

#include "Background/Background_Main.h"
#include "DataFile/DataFileWriter_Sprites.h"
#include "Fixtures/GameTables.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Object/Object_Instance.h"
#include "Support/Support_ChunkRegistry.h"
#include "Support/Support_DataFile.h"
#include "Runner/Runner_DataChunks.h"
#include "Sprite/Sprite_Main.h"
#include "Sprite/Sprite_NameMap.h"

#include <cstring>

// Colours are written as alpha, red, green, blue from the top byte down, with full alpha.
constexpr uint32_t RED = 0xFFFF0000u, GREEN = 0xFF00FF00u, BLUE = 0xFF0000FFu, WHITE = 0xFFFFFFFFu;
constexpr uint32_t BLACK = 0xFF000000u;

// Builds a data file in memory, loads it through the chunk readers and gives each test the
// resulting sprites, background, instance and room.
class SpriteBuiltinsTest : public GraphicsBuiltinsTest {
protected:
    void SetUp() override
    {
        GraphicsBuiltinsTest::SetUp();
        GameTables::Init();
        // Emptied before the readers are registered, since the loop over the chunks looks them up
        // in this registry.
        Runner_ClearRegistries();
        DataFile_RegisterOwnReaders();
        SpriteNameMap::Init();
        DataFile::Writer w;
        w.Gen8(DataFile::HeaderSpec{});
        std::vector<DataFile::TexturePageEntrySpec> entries;
        // The four entries lie side by side on page 0, at x = 0, 16, 32 and 48.
        for (int16_t i = 0; i < 4; ++i) entries.push_back(DataFile::UntrimmedEntry(0, int16_t(i * 16), 0, 16, 16));
        DataFile::Tpag(w, entries);
        std::vector<uint32_t> page(64 * 16);
        const uint32_t colours[4] = {RED, GREEN, BLUE, WHITE};
        // The column picks the colour: x = 35 gives 35 / 16 = 2, which is blue.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 64; ++x) page[size_t(y * 64 + x)] = colours[x / 16];
        DataFile::Txtr(w, {DataFile::TexturePageSpec{0, DataFile::EncodePNG(page.data(), 64, 16)}});
        DataFile::SpriteSpec four;
        four.name = "spr_four";
        // Frames are indices into the entries above, as is the background's entry 3, the white
        // square.
        four.frames = {0, 1, 2, 3};
        DataFile::SpriteSpec green = four;
        green.name = "spr_green";
        green.frames = {1};
        DataFile::Sprt(w, {four, green});
        DataFile::BackgroundSpec white;
        white.name = "bg_white";
        white.entry = 3;
        DataFile::Bgnd(w, {white});
        w.Strg();
        // Held in a member, so the bytes given to DataFile_SetBlock stay in place until TearDown
        // resets the block.
        m_block = w.Build();
        DataFile_SetBlock(m_block.data(), uint32_t(m_block.size()));
        DataFile_ForEachChunk(m_block.data(), uint32_t(m_block.size()), [](const DataChunk& c) {
            bool known = false;
            // SPRT and BGND go straight to their loaders; other tags use a registered reader, and
            // a tag without one is passed over.
            if (std::memcmp(c.tag, "SPRT", 4) == 0) Sprite_LoadChunk(c.payload, c.length, g_DataFile.base);
            else if (std::memcmp(c.tag, "BGND", 4) == 0) Background_LoadChunk(c.payload, c.length, g_DataFile.base);
            else if (ChunkReaderRoutine read = DataFile_FindChunkReader(c.tag, known)) read(c.payload, c.length, g_DataFile.base);
            return true;
        });
        // A failure leaves SetUp here with m_self and m_room still null, which TearDown can delete
        // without harm.
        ASSERT_FALSE(DataFile_IsDamaged()) << DataFile_DamageReason();
        m_self = new CInstance(0, 0, 100001, -1, false);
        m_room = new RoomObject();
        m_room->m_width = 64;
        m_room->m_height = 48;
        g_currentRoom.room = m_room;
    }

    void TearDown() override
    {
        // Pending drawing goes out before the sprites and textures it may use are freed.
        GraphicsFlush();
        // Cleared before the delete, so the global does not point at a freed room.
        g_currentRoom.room = nullptr;
        delete m_room;
        delete m_self;
        g_NewBehaviour = false;
        Sprite_FreeAll();
        Background_FreeTable();
        Texture_FreeAll();
        Runner_ClearRegistries();
        DataFile_SetBlock(nullptr, 0);
        GameTables::Free();
        GraphicsBuiltinsTest::TearDown();
    }

    std::vector<uint8_t> m_block;
    CInstance* m_self = nullptr;
    RoomObject* m_room = nullptr;
};

