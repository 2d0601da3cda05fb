// TrueType fonts: the face read through FreeType, its glyph metrics, and the
// glyph cache that renders glyphs into texture cells as they are needed.
#include "Platform/Console.h"
#include "Font/Font_Class.h"
#include "Font/Font_Main.h"
#include "Support/Support_SaveArea.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Graphics_TextureObject.h"
#include "Platform/MemoryManager.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace {

// 26.6 fixed point to whole pixels, rounded up.
int32_t Ceil26(FT_Pos v)
{
    return int32_t((v + 63) >> 6);
}

// The glyph indices that stand first (`left`) and second (`right`) in a pair
// of the face's kerning table: every pair of format 0 subtables, the only
// ones FreeType takes kerning from. False when the face has no kerning table
// to read (then any two glyphs may be a pair).
bool KernedGlyphs(FT_Face face, std::unordered_set<FT_UInt>& left, std::unordered_set<FT_UInt>& right)
{
    FT_ULong length = 0;
    if (!FT_IS_SFNT(face) || FT_Load_Sfnt_Table(face, TTAG_kern, 0, nullptr, &length) != 0) return false;
    std::vector<uint8_t> table(length);
    if (FT_Load_Sfnt_Table(face, TTAG_kern, 0, table.data(), &length) != 0) return false;
    auto u16 = [&table](uint64_t at) { return at + 2 <= table.size() ? uint32_t(table[at] << 8 | table[at + 1]) : 0u; };
    auto u32 = [&u16](uint64_t at) { return u16(at) << 16 | u16(at + 2); };
    // Version 0 has 16-bit counts and lengths; version 1 (0x00010000) 32-bit ones.
    const bool wide = u16(0) == 1;
    const uint32_t subtables = wide ? u32(4) : u16(2);
    uint64_t at = wide ? 8 : 4;
    for (uint32_t t = 0; t < subtables && at < table.size(); ++t) {
        const uint64_t subtableLength = wide ? u32(at) : u16(at + 2);
        const uint32_t format = wide ? u16(at + 4) & 0xFF : u16(at + 4) >> 8;
        const uint64_t pairsAt = at + (wide ? 8 : 6) + 8;
        uint64_t next = at + subtableLength;
        if (format == 0) {
            // A long subtable's 16-bit length wraps: its pair count rules.
            const uint64_t pairs = std::min<uint64_t>(u16(pairsAt - 8), (table.size() - std::min<uint64_t>(pairsAt, table.size())) / 6);
            for (uint64_t p = 0; p < pairs; ++p) {
                left.insert(u16(pairsAt + 6 * p));
                right.insert(u16(pairsAt + 6 * p + 2));
            }
            next = std::max(next, pairsAt + 6 * pairs);
        }
        if (next <= at) break;
        at = next;
    }
    return true;
}

constexpr int32_t kCellGap = 2;
constexpr uint32_t kClearTexel = 0x00FFFFFF; // white, transparent

// A coverage value of the bitmap's pixel mode as 0..255.
uint8_t Coverage(const FT_Bitmap& bitmap, const uint8_t* row, int32_t column)
{
    switch (bitmap.pixel_mode) {
    case FT_PIXEL_MODE_MONO: return (row[column >> 3] >> (7 - (column & 7)) & 1) ? 255 : 0;
    case FT_PIXEL_MODE_GRAY2: return uint8_t((row[column >> 2] >> (6 - 2 * (column & 3)) & 3) * 85);
    case FT_PIXEL_MODE_GRAY4: return uint8_t((row[column >> 1] >> (4 - 4 * (column & 1)) & 15) * 17);
    default: return row[column];
    }
}

} // namespace

GlyphCache::~GlyphCache()
{
    if (m_slot >= 0) Texture_Free(m_slot);
}

bool GlyphCache::Init(int32_t side, int32_t cellWidth, int32_t cellHeight, FT_FaceRec_* face, int32_t ascender26)
{
    const std::vector<uint32_t> clear(size_t(side) * side, kClearTexel);
    m_slot = Texture_Create(side, side, clear.data(), uint32_t(clear.size() * 4));
    m_texture = Texture_Get(m_slot);
    if (m_texture == nullptr || m_texture->pixelCopy == nullptr) return false;
    m_width = m_height = side;
    m_cellWidth = std::max(cellWidth, 1);
    m_cellHeight = std::max(cellHeight, 1);
    m_face = face;
    m_ascender26 = ascender26;
    const int32_t columns = (side - 2 * kCellGap) / (m_cellWidth + kCellGap);
    const int32_t rows = (side - 2 * kCellGap) / (m_cellHeight + kCellGap);
    m_cells.resize(size_t(std::max(columns, 0)) * size_t(std::max(rows, 0)));
    for (size_t i = 0; i < m_cells.size(); ++i) {
        GlyphCacheCell& cell = m_cells[i];
        cell.x = kCellGap + int32_t(i % columns) * (m_cellWidth + kCellGap);
        cell.y = kCellGap + int32_t(i / columns) * (m_cellHeight + kCellGap);
        cell.previous = i > 0 ? &m_cells[i - 1] : nullptr;
        cell.next = i + 1 < m_cells.size() ? &m_cells[i + 1] : nullptr;
    }
    m_head = m_cells.empty() ? nullptr : &m_cells.front();
    m_tail = m_cells.empty() ? nullptr : &m_cells.back();
    return true;
}

void GlyphCache::MoveToFront(GlyphCacheCell* cell)
{
    if (cell == m_head) return;
    cell->previous->next = cell->next;
    if (cell->next != nullptr) cell->next->previous = cell->previous;
    else m_tail = cell->previous;
    cell->previous = nullptr;
    cell->next = m_head;
    m_head->previous = cell;
    m_head = cell;
}

GlyphCacheCell* GlyphCache::Acquire(FontGlyph* glyph, int64_t frame)
{
    GlyphCacheCell* cell = m_tail;
    if (cell == nullptr) return nullptr;
    MoveToFront(cell);
    if (cell->glyph != nullptr) {
        // The batch may still hold quads that show the glyph this cell had.
        if (cell->lastUsed == frame) GraphicsFlush();
        cell->glyph->x = cell->glyph->y = -1;
    }
    cell->glyph = glyph;
    glyph->x = int16_t(cell->x);
    glyph->y = int16_t(cell->y);
    Render(*cell, glyph->character);
    TextureObject_UpdateRect(m_texture, cell->x, cell->y, m_cellWidth, m_cellHeight);
    return cell;
}

// Clears the cell and copies the glyph's coverage into it from its left
// edge, the baseline `ascender` rows down; what does not fit is cut off.
void GlyphCache::Render(const GlyphCacheCell& cell, uint16_t character)
{
    auto* texels = reinterpret_cast<uint32_t*>(m_texture->pixelCopy);
    for (int32_t row = 0; row < m_cellHeight; ++row)
        std::fill_n(texels + size_t(cell.y + row) * m_width + cell.x, m_cellWidth, kClearTexel);
    if (FT_Load_Char(m_face, character, FT_LOAD_RENDER) != 0) return;
    const FT_GlyphSlot slot = m_face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    const int32_t top = Ceil26(m_ascender26 - slot->metrics.horiBearingY);
    const int32_t rows = std::min<int32_t>(int32_t(bitmap.rows), m_cellHeight - top);
    const int32_t columns = std::min<int32_t>(int32_t(bitmap.width), m_cellWidth);
    for (int32_t row = std::max(0, -top); row < rows; ++row) {
        const uint8_t* source = bitmap.buffer + ptrdiff_t(row) * bitmap.pitch;
        uint32_t* target = texels + size_t(cell.y + top + row) * m_width + cell.x;
        for (int32_t column = 0; column < columns; ++column)
            target[column] = uint32_t(Coverage(bitmap, source, column)) << 24 | 0xFFFFFF;
    }
}

void CFontLW::LoadTrueType(const char* fileName)
{
    m_displayName = fileName != nullptr ? fileName : "";
    std::string path;
    int64_t size = 0;
    uint8_t* bytes = nullptr;
    if (fileName != nullptr && !(path = SaveArea_FindExisting(fileName)).empty()) bytes = File_ReadWhole(path, &size);
    if (bytes == nullptr) {
        g_runnerConsole->Output("FreeType :: unable to find font file %s\n", m_displayName.c_str());
        return;
    }
    m_fileBytes.assign(bytes, bytes + size);
    MemoryManager::Free(bytes);

    FT_Face face = nullptr;
    FT_Error error = FT_New_Memory_Face(Font_FreeTypeLibrary(), m_fileBytes.data(), FT_Long(m_fileBytes.size()), 0,
                                        &face);
    if (error != 0) {
        g_runnerConsole->Output("FreeType :: error = %08x(%d) :: Unable to open font file %s\n", unsigned(error), error,
                                m_displayName.c_str());
        m_fileBytes.clear();
        return;
    }
    m_face = face;
    if ((error = FT_Set_Char_Size(face, 0, FT_F26Dot6(m_size) * 64, 0, 0)) != 0) {
        g_runnerConsole->Output("FreeType :: error = %08x(%d) :: Unable to set font pixel size\n", unsigned(error),
                                error);
        return;
    }
    if ((error = FT_Select_Charmap(face, FT_ENCODING_UNICODE)) != 0) {
        g_runnerConsole->Output("FreeType :: error = %08x(%d) :: Unable to select unicode font character map\n",
                                unsigned(error), error);
        return;
    }

    const FT_Size_Metrics& metrics = face->size->metrics;
    const FT_Pos ascender26 = metrics.ascender;
    std::vector<FT_UInt> indices;
    std::vector<FontGlyph> glyphs;
    // The space comes first, whatever the map holds.
    FT_Load_Char(face, ' ', FT_LOAD_DEFAULT);
    glyphs.push_back(FontGlyph{' ', 0, 0, 0, 0, int16_t(Ceil26(face->glyph->advance.x)), 0, 0});
    indices.push_back(FT_Get_Char_Index(face, ' '));
    FT_UInt index = 0;
    for (FT_ULong c = FT_Get_First_Char(face, &index); index != 0; c = FT_Get_Next_Char(face, c, &index)) {
        // Every character of the map up to U+FFFF gets a glyph, whatever first
        // and last say; glyphs and texts hold 16-bit characters.
        if (c == ' ' || c > 0xFFFF) continue;
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) continue;
        const FT_Glyph_Metrics& m = face->glyph->metrics;
        glyphs.push_back(FontGlyph{uint16_t(c), -1, -1, int16_t(Ceil26(m.width)),
                                   int16_t(Ceil26(m.height - m.horiBearingY + ascender26)),
                                   int16_t(Ceil26(face->glyph->advance.x)), int16_t(Ceil26(m.horiBearingX)), 0});
        indices.push_back(index);
    }

    m_lineHeight = Ceil26(metrics.height);
    // A damaged face can claim any line height and advance: the cells stay
    // within a few ems, so that its cache texture is no larger than a sound
    // face's (a wider glyph is cut to its cell, as it always was).
    const int32_t cellLimit = 4 * std::max(m_size, 1) + 8;
    const int32_t cellWidth = std::clamp(Ceil26(metrics.max_advance), 1, cellLimit);
    const int32_t cellHeight = std::clamp(m_lineHeight, 1, cellLimit);
    const int64_t cellArea = int64_t(cellHeight + 4) * (cellWidth + 4);
    int32_t side = 512;
    while (side < TEXTURE_MAX_SIDE && int64_t(side) * side / cellArea < 20) side *= 2;
    m_cache = std::make_unique<GlyphCache>();
    if (!m_cache->Init(side, cellWidth, cellHeight, face, int32_t(ascender26))) {
        m_cache.reset();
        return;
    }
    m_textureSlot = m_cache->TextureSlot();
    m_border = 0.0f;

    // Each glyph keeps its kerning after the glyphs before it in map order,
    // and is cut to the cache's cell. Only glyphs the kerning table pairs are
    // asked about, so a face of thousands of characters is read in moments.
    const bool kerns = FT_HAS_KERNING(face);
    std::unordered_set<FT_UInt> kernedLeft, kernedRight;
    const bool pairsKnown = kerns && KernedGlyphs(face, kernedLeft, kernedRight);
    std::vector<size_t> lefts; // the glyphs so far that may stand first in a pair
    for (size_t i = 0; i < glyphs.size(); ++i) {
        std::vector<int16_t> kerning;
        if (kerns && (!pairsKnown || kernedRight.contains(indices[i])))
            for (size_t j : lefts) {
                FT_Vector amount{};
                if (FT_Get_Kerning(face, indices[j], indices[i], FT_KERNING_DEFAULT, &amount) == 0 && amount.x != 0) {
                    kerning.push_back(int16_t(glyphs[j].character));
                    kerning.push_back(int16_t(Ceil26(amount.x)));
                }
            }
        if (kerns && (!pairsKnown || kernedLeft.contains(indices[i]))) lefts.push_back(i);
        FontGlyph glyph = glyphs[i];
        glyph.width = int16_t(std::min<int32_t>(glyph.width, m_cache->CellWidth()));
        glyph.height = int16_t(std::clamp<int32_t>(glyph.height, 0, m_cache->CellHeight()));
        AddOwnGlyph(glyph, kerning);
    }
    SortGlyphs();
    m_cacheCells.assign(m_glyphs.size(), nullptr);
}
