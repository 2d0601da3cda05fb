// Sprites and backgrounds read from a data file made with the data-file
// writer: the header, texture-page entry, sprite and background chunks handed
// to their readers, and every table freed when the test ends.
#pragma once

#include "Background/Background_Main.h"
#include "DataFile/DataFileWriter_Sprites.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Runner/Runner_Header.h"
#include "Sprite/Sprite_Main.h"
#include "Sprite/Sprite_NameMap.h"
#include "Support/Support_DataFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

class SpriteFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        DataFile_ClearDamage();
        SpriteNameMap::Init();
    }
    void TearDown() override
    {
        Sprite_FreeAll();
        Background_FreeTable();
        Texture_FreeAll();
        DataFile_SetBlock(nullptr, 0);
        DataFile_ClearDamage();
        g_NewBehaviour = false;
    }

    // A writer with eight 16 × 16 entries side by side on page 0.
    static DataFile::Writer Game()
    {
        DataFile::Writer w;
        DataFile::HeaderSpec header;
        w.Gen8(header);
        std::vector<DataFile::TexturePageEntrySpec> entries;
        for (int16_t i = 0; i < 8; ++i) entries.push_back(DataFile::UntrimmedEntry(0, int16_t(i * 16), 0, 16, 16));
        DataFile::Tpag(w, entries);
        return w;
    }

    // Hands the SPRT and BGND chunks to their readers; false when one refused.
    bool Load(DataFile::Writer& w)
    {
        w.Strg();
        m_block = w.Build();
        DataFile_SetBlock(m_block.data(), static_cast<uint32_t>(m_block.size()));
        bool ok = true;
        DataFile_ForEachChunk(m_block.data(), static_cast<uint32_t>(m_block.size()), [&ok](const DataChunk& c) {
            if (std::memcmp(c.tag, "SPRT", 4) == 0) ok &= Sprite_LoadChunk(c.payload, c.length, g_DataFile.base);
            if (std::memcmp(c.tag, "BGND", 4) == 0) ok &= Background_LoadChunk(c.payload, c.length, g_DataFile.base);
            return ok;
        });
        return ok && !DataFile_IsDamaged();
    }

    // The file offset of the first byte of a chunk's payload.
    uint32_t PayloadOffset(const char* tag) const
    {
        uint32_t at = 0;
        DataFile_ForEachChunk(const_cast<uint8_t*>(m_block.data()), static_cast<uint32_t>(m_block.size()),
                              [&](const DataChunk& c) {
                                  if (std::memcmp(c.tag, tag, 4) == 0) at = static_cast<uint32_t>(c.payload - m_block.data());
                                  return at == 0;
                              });
        return at;
    }

    static DataFile::SpriteSpec Sprite(const char* name, int32_t width, int32_t height, int32_t xorigin,
                                       int32_t yorigin, std::vector<int32_t> frames = {})
    {
        DataFile::SpriteSpec s;
        s.name = name;
        s.width = width;
        s.height = height;
        s.right = width - 1;
        s.bottom = height - 1;
        s.xorigin = xorigin;
        s.yorigin = yorigin;
        s.frames = std::move(frames);
        return s;
    }

    std::vector<uint8_t> m_block;
};
