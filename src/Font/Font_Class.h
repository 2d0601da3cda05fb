// Fonts: a CFontLW is a table of glyphs sorted by character, each a
// rectangle of an image with its pen advance (shift) and offset, drawn from
// one of three sources: a texture-page entry (the data file's fonts and the
// built-in font), a sprite whose frames are the glyphs, or a glyph cache
// texture that FreeType fills on demand (TrueType fonts added at run time).
// Text given to the drawing and measuring operations is one line of UTF-16.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct TexturePageEntry;
struct TextureObject;
struct FT_FaceRec_;

// 16 bytes, then 4 bytes per kerning pair {other character, amount}; the
// data file's glyphs are read in place.
struct __attribute__((packed)) FontGlyph {
    uint16_t character;
    int16_t x, y;     // TrueType: the place in the cache texture, -1 while not cached
    int16_t width;    // sprite fonts: the frame index
    int16_t height;
    int16_t shift;    // pen advance
    int16_t offset;   // from the pen to the glyph's left edge
    int16_t kerningCount;
};
static_assert(sizeof(FontGlyph) == 16);

struct GlyphCacheCell {
    int32_t x = 0, y = 0;
    FontGlyph* glyph = nullptr; // the glyph it holds, or none
    int64_t lastUsed = -1;      // frame counter value of its last use
    GlyphCacheCell* previous = nullptr;
    GlyphCacheCell* next = nullptr;
};

// The texture a TrueType font's glyphs are rendered into, cut into cells that
// are handed out least recently assigned first.
class GlyphCache {
public:
    GlyphCache() = default;
    ~GlyphCache();
    GlyphCache(const GlyphCache&) = delete;
    GlyphCache& operator=(const GlyphCache&) = delete;

    // A side × side texture of transparent white cut into cells of the given
    // size, 2 pixels apart, for glyphs whose baseline lies `ascender26` (26.6
    // fixed point) below the cell's top; false when no texture could be made.
    bool Init(int32_t side, int32_t cellWidth, int32_t cellHeight, FT_FaceRec_* face, int32_t ascender26);
    // Gives the glyph (of the face's character) the cell assigned longest ago
    // and renders it there; the batch is drawn first when the cell's previous
    // glyph was used in the current frame. Null without cells.
    GlyphCacheCell* Acquire(FontGlyph* glyph, int64_t frame);
    int32_t TextureSlot() const { return m_slot; }
    int32_t CellCount() const { return int32_t(m_cells.size()); }
    int32_t CellWidth() const { return m_cellWidth; }
    int32_t CellHeight() const { return m_cellHeight; }

private:
    void MoveToFront(GlyphCacheCell* cell);
    void Render(const GlyphCacheCell& cell, uint16_t character);

    int32_t m_slot = -1;
    TextureObject* m_texture = nullptr;
    int32_t m_width = 0, m_height = 0;
    int32_t m_cellWidth = 0, m_cellHeight = 0;
    int32_t m_ascender26 = 0;
    FT_FaceRec_* m_face = nullptr;
    std::vector<GlyphCacheCell> m_cells;
    GlyphCacheCell* m_head = nullptr; // most recently assigned
    GlyphCacheCell* m_tail = nullptr;
};

class CFontLW {
public:
    // Empty, for CFontLW::LoadFromRecord.
    CFontLW();
    // The built-in font: four bytes x, y, width, height per character from
    // `first` to `last`, on the whole of a texture slot's image.
    CFontLW(const uint8_t* glyphBytes, int32_t first, int32_t last, int32_t textureSlot, int32_t imageWidth,
            int32_t imageHeight);
    // A TrueType font read from a file of the save folder or the game folder.
    CFontLW(const char* fileName, int32_t size, bool bold, bool italic, int32_t first, int32_t last);
    // A font of sprite frames: one glyph per character of the UTF-8 text.
    CFontLW(int32_t sprite, const char* characters, bool proportional, int32_t separation);
    virtual ~CFontLW();
    CFontLW(const CFontLW&) = delete;
    CFontLW& operator=(const CFontLW&) = delete;

    // Frees what the font owns and returns to the defaults.
    void Reset();
    // One "FONT" record at a file offset of the data block; false (the data
    // file marked damaged) when the record, its glyphs or its page entry do
    // not lie inside the chunk.
    bool LoadFromRecord(uint32_t recordOffset, uint32_t chunkStart, uint32_t chunkEnd);
    void LoadTrueType(const char* fileName);
    // Frees the texture slot; the alpha image, when there is one, becomes a
    // texture of white texels with it as alpha.
    void RebuildTexture();
    void FreeTexture();

    const FontGlyph* FindGlyph(uint32_t character);
    int32_t GlyphShift(uint32_t character);
    int32_t StringWidth(const uint16_t* text);
    void DrawText(float x, float y, const uint16_t* text, uint32_t colour, float alpha);
    void DrawTextTransformed(float x, float y, const uint16_t* text, float xscale, float yscale, float angle,
                             uint32_t colour, float alpha);
    void DrawTextColour(float x, float y, const uint16_t* text, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                        float alpha);
    void DrawTextColourTransformed(float x, float y, const uint16_t* text, float xscale, float yscale, float angle,
                                   uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);

    const char* GetName() const { return m_displayName.c_str(); }
    int32_t GetSize() const { return m_size; }
    bool GetBold() const { return m_bold; }
    bool GetItalic() const { return m_italic; }
    int32_t GetFirst() const { return m_first; }
    int32_t GetLast() const { return m_last; }
    int32_t GetLineHeight(const uint16_t* /*ignored*/ = nullptr) const { return m_lineHeight; }
    int32_t GetCharset() const { return m_charset; }
    int32_t GetAntialias() const { return m_antialias; }
    int32_t GetSprite() const { return m_sprite; }
    int32_t GlyphCount() const { return int32_t(m_glyphs.size()); }
    // For font_get_texture: the page entry's script handle, else the texture slot (-1 none).
    int32_t GetTexture() const;
    // The page entry of a page-entry font, else null.
    TexturePageEntry* GetPageEntry() const { return m_entry; }
    // The glyph cache texture of a TrueType font, or the alpha image's texture; -1 none.
    int32_t GetTextureSlot() const { return m_textureSlot; }
    const GlyphCache* GetGlyphCache() const { return m_cache.get(); }
    // A TrueType font whose face opened, at its size, with its glyph cache.
    bool HasFace() const { return m_cache != nullptr; }

private:
    // Where the glyphs' image lies: the texture object and its texel size,
    // and the page's offset (page-entry fonts). False when there is none.
    struct Source {
        TextureObject* texture;
        float texelWidth, texelHeight;
        float pageX, pageY;
    };
    bool GetSource(Source& source) const;
    // Owned glyphs (built-in, sprite and TrueType fonts), each with room for
    // its kerning pairs.
    FontGlyph* AddOwnGlyph(const FontGlyph& glyph, const std::vector<int16_t>& kerning = {});
    void SortGlyphs();
    // The four-colour forms share one walk; `angle` in degrees.
    void DrawColourRun(float x, float y, const uint16_t* text, float xscale, float yscale, float angle, uint32_t c1,
                       uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
    void DrawSpriteRun(float x, float y, const uint16_t* text, float xscale, float yscale, float angle,
                       uint32_t colour, float alpha);

    std::string m_displayName;
    int32_t m_size = 12;
    bool m_bold = false, m_italic = false;
    int32_t m_charset = 0, m_antialias = 0;
    int32_t m_first = 32, m_last = 128;
    int32_t m_sprite = -1;
    int32_t m_imageWidth = 0, m_imageHeight = 0;
    int32_t m_lineHeight = 0;
    std::vector<uint8_t> m_alphaImage;
    int32_t m_textureSlot = -1;
    TexturePageEntry* m_entry = nullptr;
    std::unique_ptr<TexturePageEntry> m_ownEntry; // the built-in font's
    std::vector<FontGlyph*> m_glyphs;             // sorted by character
    std::vector<std::unique_ptr<uint8_t[]>> m_ownGlyphs;
    float m_xScale = 1.0f, m_yScale = 1.0f;
    float m_border = 0.0f;
    std::vector<uint8_t> m_fileBytes; // TrueType: the whole file while the face lives
    FT_FaceRec_* m_face = nullptr;
    std::unique_ptr<GlyphCache> m_cache;
    std::vector<GlyphCacheCell*> m_cacheCells; // one per glyph: the cell it was last given
};

// The character FindGlyph falls back to.
constexpr uint32_t FONT_FALLBACK_CHARACTER = 0x25AF;
