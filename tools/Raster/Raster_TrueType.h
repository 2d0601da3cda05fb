// Build-time rasterising of TrueType faces (FreeType): each character becomes
// a cell image of 8-bit coverage one line tall, with the pen advance and the
// left bearing the runner's bitmap fonts use, and cells are packed into one
// glyph page of white texels whose alpha is the coverage. Needs nothing of
// the engine, so the build can run it before the engine is compiled.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Raster {

// One character's cell: `height` is the face's line height, the glyph sits on
// the baseline `ascender` rows down; the pen moves by `shift` and the cell is
// drawn `offset` pixels right of the pen.
struct GlyphImage {
    uint16_t character = 0;
    int32_t width = 0, height = 0;
    int32_t shift = 0, offset = 0;
    std::vector<uint8_t> coverage; // width × height, rows top first
};

// A glyph placed on a page.
struct PlacedGlyph {
    uint16_t character = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;
    int32_t shift = 0, offset = 0;
    std::vector<std::pair<uint16_t, int16_t>> kerning; // {earlier character, amount}
};

// White ARGB texels with the coverage as alpha.
struct Page {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> argb;

    // Copies a cell's coverage to (x, y), clipped to the page.
    void Put(const GlyphImage& glyph, int32_t x, int32_t y);
};

class TrueTypeFace {
public:
    TrueTypeFace();
    ~TrueTypeFace();
    TrueTypeFace(const TrueTypeFace&) = delete;
    TrueTypeFace& operator=(const TrueTypeFace&) = delete;

    // Opens the font file at a size in points at `dpi` dots per inch; false
    // with a message in `error` when FreeType cannot read it.
    bool Open(const std::string& path, double pointSize, int32_t dpi, std::string* error);
    bool HasCharacter(uint16_t character) const;
    // The cell of a character: the face's missing-glyph box when it lacks
    // the character, a blank cell of the advance's width when the glyph has
    // no outline (a space).
    GlyphImage Render(uint16_t character) const;
    // Kerning between two characters in whole pixels (0 without kerning).
    int16_t Kerning(uint16_t left, uint16_t right) const;
    // Cells of another height, with the baseline `ascender` rows down
    // (glyph parts outside the cell are cut off).
    void SetCell(int32_t ascender, int32_t lineHeight)
    {
        m_ascender = ascender;
        m_lineHeight = lineHeight;
    }
    int32_t LineHeight() const { return m_lineHeight; }
    int32_t Ascender() const { return m_ascender; }

private:
    struct State;
    std::unique_ptr<State> m_state;
    int32_t m_lineHeight = 0, m_ascender = 0;
};

// A face rasterised into one page.
struct GlyphSheet {
    Page page;
    std::vector<PlacedGlyph> glyphs; // sorted by character
    int32_t lineHeight = 0;
};

// Renders every character of [first, last] (those the face lacks as its
// missing-glyph box) and a space, and packs them in rows on a page `pageWidth` wide, `padding` pixels apart;
// the page height is the next power of two that holds them. With `kerning`,
// each glyph lists its non-zero kerning after earlier characters.
bool RasteriseFace(const std::string& path, double pointSize, int32_t dpi, uint16_t first, uint16_t last,
                   int32_t pageWidth, int32_t padding, bool kerning, GlyphSheet* sheet, std::string* error);

} // namespace Raster
