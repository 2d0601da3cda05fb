/*
 * Builds fonts from four kinds of input and answers lookups and measurements on them. Every
 * constructor path and LoadFromRecord fills one table of glyph pointers, which point either into
 * the data file's block or into memory the font owns. FindGlyph searches that table by halves, so
 * it must be sorted by character before the first lookup. For fonts with a glyph cache, the lookup
 * also gives the glyph a place in the cache texture, so measuring text can change the cache. The
 * image comes from a texture page entry when there is one and otherwise from the font's own
 * texture slot, while sprite fonts refer to frames of a sprite.
 */
#include "Font/Font_Class.h"

#include "Code/Code_UTF8.h"
#include "Font/Font_Main.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Graphics_TexturePage.h"
#include "Support/Support_DataFile.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Main.h"

#include <algorithm>
#include <cstring>

namespace {

// The fixed part of a font record. The last of its words, at 40, is the glyph count, and the table
// of glyph offsets follows directly at 44.
constexpr uint32_t kRecordSize = 44;
constexpr float kBuiltInBorder = 0.5f;

// The record's words.
int32_t Word(const uint8_t* record, uint32_t offset)
{
    return static_cast<int32_t>(DataFile_LoadU32(record + offset));
}

float Float(const uint8_t* record, uint32_t offset)
{
    const uint32_t bits = DataFile_LoadU32(record + offset);
    float value;
    // The bits are copied rather than read through a float pointer, which the language's aliasing
    // rules do not allow.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Sums are made in 64 bits so that a huge offset cannot wrap: 0xFFFFFFF0 + 44 would come out as 28
// in 32 bits and could pass the test. A length of zero at the very end of the chunk is accepted.
bool InChunk(uint64_t offset, uint64_t length, uint32_t chunkStart, uint32_t chunkEnd)
{
    return offset >= chunkStart && offset + length <= chunkEnd;
}

} // namespace

CFontLW::CFontLW() = default;

CFontLW::CFontLW(const uint8_t* glyphBytes, int32_t first, int32_t last, int32_t textureSlot, int32_t imageWidth,
                 int32_t imageHeight)
{
    m_displayName = "debug";
    m_size = 10;
    m_antialias = 3;
    m_first = first;
    m_last = last;
    m_border = kBuiltInBorder;
    m_imageWidth = imageWidth;
    m_imageHeight = imageHeight;
    const auto w = int16_t(imageWidth), h = int16_t(imageHeight);
    // The font makes a page entry covering the whole image, so GetTexture and GetSource treat it
    // like a font of the data file. The entry is owned here, while `m_entry` is only a view of it.
    m_ownEntry.reset(new TexturePageEntry{0, 0, w, h, 0, 0, w, h, w, h, int16_t(textureSlot)});
    m_entry = m_ownEntry.get();
    for (int32_t c = first; c <= last; ++c) {
        const uint8_t* b = glyphBytes + 4 * (c - first);
        // The advance is the glyph's own width, with no offset and no kerning. Characters are
        // added in ascending order, so no sort is needed.
        const FontGlyph glyph{uint16_t(c), b[0], b[1], b[2], b[3], b[2], 0, 0};
        AddOwnGlyph(glyph);
        m_lineHeight = std::max<int32_t>(m_lineHeight, b[3]);
    }
}

CFontLW::CFontLW(const char* fileName, int32_t size, bool bold, bool italic, int32_t first, int32_t last)
{
    m_size = size;
    m_bold = bold;
    m_italic = italic;
    // The range is clamped to the character codes 0 to 255.
    m_first = std::max(first, 0);
    m_last = std::min(last, 255);
    m_charset = 0;
    m_antialias = 3;
    LoadTrueType(fileName);
    // When loading left no texture slot, one is made from the alpha image. If there is no such
    // image, the slot stays at -1.
    if (m_textureSlot < 0) RebuildTexture();
}

CFontLW::CFontLW(int32_t sprite, const char* characters, bool proportional, int32_t separation)
{
    CSprite* s = Sprite_ByIndex(sprite);
    // An unknown sprite leaves an empty font with the default values, in which every lookup gives
    // null.
    if (s == nullptr) return;
    m_sprite = sprite;
    std::vector<uint16_t> codes;
    // Characters are paired with frames in order, so reading stops at the end of the text or when
    // the frames run out.
    for (const char* p = characters != nullptr ? characters : ""; *p != 0 && int32_t(codes.size()) < s->m_numFrames;)
        codes.push_back(uint16_t(UTF8_DecodeChar(p)));
    // A text without a space gets one as its last glyph, so the table built below is never empty.
    const bool appendSpace = std::find(codes.begin(), codes.end(), uint16_t(' ')) == codes.end();
    if (appendSpace) codes.push_back(' ');
    int32_t widest = -999;
    for (size_t j = 0; j < codes.size(); ++j) {
        // Without proportional spacing each glyph advances by the full sprite width.
        int32_t left = 0, right = s->m_width;
        if (proportional && int32_t(j) < s->m_numFrames) {
            const TexturePageEntry* entry = s->GetEntry(int32_t(j));
            if (entry != nullptr) {
                left = entry->targetX;
                right = entry->targetX + entry->targetWidth;
            } else {
                const SpriteRect rect = s->GetFrameRect(int32_t(j));
                left = rect.left;
                right = rect.right;
            }
        }
        // In a sprite 16 wide, a frame whose pixels start at 3 and are 8 wide has left 3 and right
        // 11. With separation 2 it advances 2 + 11 - 3 = 10 and is drawn at offset -3, which
        // removes its empty left margin. Without proportional spacing the same frame advances 18.
        const int32_t shift = separation + right - left;
        if (codes[j] != ' ') widest = std::max(widest, shift);
        // The width field carries the frame index `j` here, so it must not be read as a size for
        // sprite fonts.
        AddOwnGlyph(FontGlyph{codes[j], 0, 0, int16_t(j), int16_t(s->m_height), int16_t(shift), int16_t(-left), 0});
    }
    // The added space is as wide as the widest other glyph. This has to come before the sort,
    // because only until then is the added space the last element.
    if (appendSpace) m_glyphs.back()->shift = int16_t(widest);
    SortGlyphs();
    m_first = m_glyphs.front()->character;
    m_last = m_first + GlyphCount();
    m_lineHeight = s->m_height;
}

CFontLW::~CFontLW()
{
    Reset();
}

void CFontLW::Reset()
{
    m_displayName.clear();
    // The order matters from here on. FreeTexture writes to the glyphs, so they must still exist;
    // the cache refers to the face, so it goes before the face is closed; and the face reads from
    // the file's bytes, so those are released after it.
    FreeTexture();
    m_cache.reset();
    m_cacheCells.clear();
    Font_CloseFace(m_face);
    m_face = nullptr;
    m_fileBytes.clear();
    m_alphaImage.clear();
    m_glyphs.clear();
    m_ownGlyphs.clear();
    m_ownEntry.reset();
    m_entry = nullptr;
    m_size = 12;
    m_bold = m_italic = false;
    m_first = 32;
    m_last = 128;
    m_border = 0.0f;
    m_sprite = -1;
    m_xScale = m_yScale = 1.0f;
    m_lineHeight = 0;
    m_textureSlot = -1;
}

bool CFontLW::LoadFromRecord(uint32_t recordOffset, uint32_t chunkStart, uint32_t chunkEnd)
{
    Reset();
    // Nothing of the record is read before this test, and the glyph count is tested in turn before
    // the offset table is used.
    if (!InChunk(recordOffset, kRecordSize, chunkStart, chunkEnd)) {
        DataFile_Damaged("a font record at %u lies outside its chunk", recordOffset);
        return false;
    }
    const uint8_t* p = g_DataFile.base + recordOffset;
    const uint32_t count = DataFile_LoadU32(p + 40);
    if (!InChunk(uint64_t(recordOffset) + kRecordSize, uint64_t(count) * 4, chunkStart, chunkEnd)) {
        DataFile_Damaged("a font lists %u glyphs outside its chunk", count);
        return false;
    }
    const uint32_t entry = DataFile_LoadU32(p + 28);
    if (entry != 0) {
        if (!DataFile_CheckArray(entry, 1, sizeof(TexturePageEntry), "font's texture page entry")) return false;
        // The entry stays in the data block and is not owned. Its source size is taken now because
        // the glyph rectangles are checked against it below.
        m_entry = reinterpret_cast<TexturePageEntry*>(g_DataFile.base + entry);
        m_imageWidth = m_entry->sourceWidth;
        m_imageHeight = m_entry->sourceHeight;
    }
    const char* displayName = DataFile_Text(DataFile_LoadU32(p + 4), "font display name");
    if (DataFile_IsDamaged()) return false;
    m_displayName = displayName != nullptr ? displayName : "";
    m_size = Word(p, 8);
    m_bold = Word(p, 12) != 0;
    m_italic = Word(p, 16) != 0;
    // One word packs three values: the first character in the low 16 bits, the character set in
    // the next 8, and the antialias level plus one in the top 8. 0x04010020 gives first character
    // 32, character set 1 and antialias 3. A zero in either upper byte keeps the value the font
    // already has.
    const uint32_t range = DataFile_LoadU32(p + 20);
    m_first = int32_t(range & 0xFFFF);
    if ((range >> 16 & 0xFF) != 0) m_charset = int32_t(range >> 16 & 0xFF);
    if ((range >> 24) != 0) m_antialias = int32_t(range >> 24) - 1;
    m_last = Word(p, 24);
    m_xScale = Float(p, 32);
    m_yScale = Float(p, 36);
    // The count was checked against the chunk above, so a damaged file cannot ask for an enormous
    // reservation.
    m_glyphs.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = DataFile_LoadU32(p + kRecordSize + 4 * i);
        if (!InChunk(at, sizeof(FontGlyph), chunkStart, chunkEnd)) {
            DataFile_Damaged("a font glyph at %u lies outside its chunk", at);
            return false;
        }
        auto* glyph = reinterpret_cast<FontGlyph*>(g_DataFile.base + at);
        // Readable only once the glyph's 16 bytes are known to lie in the chunk. A negative count
        // is refused before it is converted to an unsigned length.
        const int32_t pairs = glyph->kerningCount;
        if (pairs < 0 || !InChunk(uint64_t(at) + sizeof(FontGlyph), uint64_t(pairs) * 4, chunkStart, chunkEnd)) {
            DataFile_Damaged("a font glyph lists %d kerning pairs outside its chunk", pairs);
            return false;
        }
        // Without a page entry there is no image size to compare with, so the rectangle is not
        // checked. The sums are made as 32-bit integers and cannot overflow from 16-bit fields.
        if (m_entry != nullptr && (glyph->x < 0 || glyph->y < 0 || glyph->width < 0 || glyph->height < 0 ||
                                   glyph->x + glyph->width > m_imageWidth || glyph->y + glyph->height > m_imageHeight)) {
            DataFile_Damaged("the glyph of character %u lies outside its font's image", glyph->character);
            return false;
        }
        // The glyph is used in place, so the table is valid only as long as the data block is.
        m_glyphs.push_back(glyph);
        m_lineHeight = std::max<int32_t>(m_lineHeight, glyph->height);
    }
    SortGlyphs();
    return true;
}

FontGlyph* CFontLW::AddOwnGlyph(const FontGlyph& glyph, const std::vector<int16_t>& kerning)
{
    // The kerning list is flat, two values to a pair, and is stored directly behind the glyph as
    // in the data file. Three pairs are six values, which makes 16 + 12 = 28 bytes and a count of
    // 3.
    const size_t size = sizeof(FontGlyph) + kerning.size() * sizeof(int16_t);
    auto block = std::make_unique<uint8_t[]>(size);
    auto* own = reinterpret_cast<FontGlyph*>(block.get());
    *own = glyph;
    own->kerningCount = int16_t(kerning.size() / 2);
    if (!kerning.empty()) std::memcpy(block.get() + sizeof(FontGlyph), kerning.data(), kerning.size() * 2);
    m_glyphs.push_back(own);
    // Moving the block into the list does not move its bytes, so the pointer stored just before
    // stays valid.
    m_ownGlyphs.push_back(std::move(block));
    return own;
}

// Glyph tables are searched by halves; a table out of order is put in order.
void CFontLW::SortGlyphs()
{
    // Only the pointers are moved, so glyphs in the data block keep their places. `m_cacheCells`
    // uses the same indices as this table, so sorting after cells have been given out would pair
    // glyphs with the wrong cells.
    std::stable_sort(m_glyphs.begin(), m_glyphs.end(),
                     [](const FontGlyph* a, const FontGlyph* b) { return a->character < b->character; });
}

void CFontLW::RebuildTexture()
{
    if (m_cache != nullptr) return; // the glyph cache owns its texture
    FreeTexture();
    if (m_sprite >= 0 || m_displayName.empty() || m_alphaImage.empty()) return;
    m_textureSlot = Texture_CreateFromCoverage(m_imageWidth, m_imageHeight, m_alphaImage.data());
}

void CFontLW::FreeTexture()
{
    if (m_cache != nullptr) {
        // Without its texture the cache is gone: every glyph is uncached.
        for (FontGlyph* glyph : m_glyphs) glyph->x = glyph->y = -1;
        // These point to cells inside the cache and would dangle once it is destroyed.
        std::fill(m_cacheCells.begin(), m_cacheCells.end(), nullptr);
        m_cache.reset();
    } else if (m_textureSlot >= 0) {
        Texture_Free(m_textureSlot);
    }
    m_textureSlot = -1;
}

const FontGlyph* CFontLW::FindGlyph(uint32_t character)
{
    int32_t low = 0, high = GlyphCount() - 1;
    while (low <= high) {
        const int32_t middle = low + (high - low) / 2;
        FontGlyph* glyph = m_glyphs[middle];
        if (glyph->character < character) {
            low = middle + 1;
        } else if (glyph->character > character) {
            high = middle - 1;
        } else {
            if (m_cache != nullptr) {
                // Both coordinates at -1 mark a glyph without a place in the texture. Acquire may
                // return null, hence the test on the next line.
                if (glyph->x == -1 && glyph->y == -1) m_cacheCells[middle] = m_cache->Acquire(glyph, Batch_FrameCounter());
                // Stamped at every lookup, not only when the cell is assigned. Acquire relies on
                // it to draw the pending batch before it overwrites a glyph used in the same
                // frame.
                if (m_cacheCells[middle] != nullptr) m_cacheCells[middle]->lastUsed = Batch_FrameCounter();
            }
            return glyph;
        }
    }
    // A missing character is replaced by the fallback glyph. The search restarts at most once: if
    // the fallback is missing too, the result is null, as it is for an empty table.
    return character == FONT_FALLBACK_CHARACTER ? nullptr : FindGlyph(FONT_FALLBACK_CHARACTER);
}

int32_t CFontLW::GlyphShift(uint32_t character)
{
    const FontGlyph* glyph = FindGlyph(character);
    return glyph != nullptr ? glyph->shift : 0;
}

int32_t CFontLW::StringWidth(const uint16_t* text)
{
    if (text == nullptr) return 0;
    int32_t width = 0;
    // Each 16-bit unit is looked up on its own and only its advance is added; kerning pairs and
    // offsets play no part. Advances of 10 and 18 give 28, and a missing character counts with the
    // fallback's advance.
    for (; *text != 0; ++text) width += GlyphShift(*text);
    return width;
}

int32_t CFontLW::GetTexture() const
{
    // The two results are different kinds of number: a handle made from the page entry, or a plain
    // texture slot.
    return m_entry != nullptr ? TexturePageEntry_Handle(m_entry) : m_textureSlot;
}

bool CFontLW::GetSource(Source& source) const
{
    const int32_t slot = m_entry != nullptr ? m_entry->texture : m_textureSlot;
    const TextureSlot* record = Texture_GetSlot(slot);
    if (record == nullptr || record->texture == nullptr) return false;
    source.texture = record->texture;
    source.texelWidth = record->inverseWidth;
    source.texelHeight = record->inverseHeight;
    // Glyph positions count from the corner of the font's image, so a page entry adds its place on
    // the page: a glyph at x 12 with an entry at 256 lies at column 268. A texture of the font's
    // own starts at 0.
    source.pageX = m_entry != nullptr ? m_entry->sourceX : 0.0f;
    source.pageY = m_entry != nullptr ? m_entry->sourceY : 0.0f;
    return true;
}
