/*
 * Rasterises characters of a font file with FreeType and packs them on one page. RasteriseFace
 * opens a TrueTypeFace, renders a cell for each character, gives each cell a place row by row, and
 * only then sizes the page and copies the coverage in with Page::Put. Open must succeed before
 * characters are rendered or kerning is read, since both go through the face it stores.
 */
#include "Raster/Raster_TrueType.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <fstream>
#include <iterator>

namespace Raster {

namespace {

// 26.6 fixed point to whole pixels, rounded up.
int32_t Ceil26(FT_Pos v)
{
    // Adding 63 before the shift carries any fraction up: 65 gives 2 and 64 gives 1. Negative
    // values move towards zero, so -65 gives -1.
    return int32_t((v + 63) >> 6);
}

} // namespace

struct TrueTypeFace::State {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::vector<uint8_t> bytes; // the file, kept while the face lives

    // The face goes before the library that owns it. `bytes` is destroyed after this body has run,
    // so the memory FreeType reads from outlasts the face.
    ~State()
    {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

void Page::Put(const GlyphImage& glyph, int32_t x, int32_t y)
{
    for (int32_t row = 0; row < glyph.height; ++row) {
        if (y + row < 0 || y + row >= height) continue;
        for (int32_t column = 0; column < glyph.width; ++column) {
            if (x + column < 0 || x + column >= width) continue;
            const uint32_t alpha = glyph.coverage[size_t(row) * glyph.width + column];
            // The texel is replaced, not blended, so a cell's empty pixels also erase what lay
            // beneath them.
            argb[size_t(y + row) * width + (x + column)] = alpha << 24 | 0xFFFFFF;
        }
    }
}

TrueTypeFace::TrueTypeFace() = default;
// Defined here because unique_ptr can delete State only where the type is complete.
TrueTypeFace::~TrueTypeFace() = default;

bool TrueTypeFace::Open(const std::string& path, double pointSize, int32_t dpi, std::string* error)
{
    // Everything is built in a local state and stored at the end, so a failed Open frees its own
    // work and leaves the face as it was.
    auto state = std::make_unique<State>();
    std::ifstream file(path, std::ios::binary);
    state->bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (!file.good() && !file.eof()) state->bytes.clear();
    if (state->bytes.empty()) {
        *error = "cannot read the font file " + path;
        return false;
    }
    if (FT_Init_FreeType(&state->library) != 0) {
        *error = "FreeType does not start";
        return false;
    }
    if (FT_New_Memory_Face(state->library, state->bytes.data(), FT_Long(state->bytes.size()), 0, &state->face) != 0) {
        *error = "FreeType cannot open the font file " + path;
        return false;
    }
    if (FT_Set_Char_Size(state->face, 0, FT_F26Dot6(pointSize * 64.0 + 0.5), FT_UInt(dpi), FT_UInt(dpi)) != 0 ||
        FT_Select_Charmap(state->face, FT_ENCODING_UNICODE) != 0) {
        *error = "the font file " + path + " has no Unicode outlines at that size";
        return false;
    }
    const FT_Size_Metrics& metrics = state->face->size->metrics;
    m_ascender = Ceil26(metrics.ascender);
    // The descender is negative below the baseline, hence the sign change. An ascender of 976 and
    // a descender of -288 give 16 + 5 = 21 rows.
    m_lineHeight = m_ascender + Ceil26(-metrics.descender);
    m_state = std::move(state);
    return true;
}

bool TrueTypeFace::HasCharacter(uint16_t character) const
{
    return FT_Get_Char_Index(m_state->face, character) != 0;
}

GlyphImage TrueTypeFace::Render(uint16_t character) const
{
    GlyphImage cell;
    cell.character = character;
    cell.height = m_lineHeight;
    FT_Face face = m_state->face;
    // On failure the cell has no width, advance or coverage, only its height.
    if (FT_Load_Char(face, character, FT_LOAD_RENDER) != 0) return cell;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    // The advance is rounded to the nearest pixel: 600 (9.375 pixels) gives 9, 608 (9.5 pixels)
    // gives 10.
    cell.shift = int32_t((slot->advance.x + 32) >> 6);
    if (bitmap.width == 0 || bitmap.rows == 0 || bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) {
        cell.width = cell.shift; // a blank cell as wide as the advance
        cell.coverage.assign(size_t(cell.width) * cell.height, 0);
        return cell;
    }
    cell.width = int32_t(bitmap.width);
    cell.offset = slot->bitmap_left;
    cell.coverage.assign(size_t(cell.width) * cell.height, 0);
    // `bitmap_top` counts up from the baseline, while cell rows count down from the top: with an
    // ascender of 16 and a `bitmap_top` of 12, the glyph starts at row 4.
    const int32_t top = m_ascender - slot->bitmap_top;
    for (int32_t row = 0; row < int32_t(bitmap.rows); ++row) {
        const int32_t y = top + row;
        if (y < 0 || y >= cell.height) continue;
        // Bitmap rows lie `pitch` bytes apart, which may differ from the width.
        const uint8_t* source = bitmap.buffer + ptrdiff_t(row) * bitmap.pitch;
        std::copy(source, source + cell.width, cell.coverage.begin() + ptrdiff_t(y) * cell.width);
    }
    return cell;
}

int16_t TrueTypeFace::Kerning(uint16_t left, uint16_t right) const
{
    FT_Face face = m_state->face;
    if (!FT_HAS_KERNING(face)) return 0;
    FT_Vector amount{};
    if (FT_Get_Kerning(face, FT_Get_Char_Index(face, left), FT_Get_Char_Index(face, right), FT_KERNING_DEFAULT,
                       &amount) != 0)
        return 0;
    return int16_t(Ceil26(amount.x));
}

bool RasteriseFace(const std::string& path, double pointSize, int32_t dpi, uint16_t first, uint16_t last,
                   int32_t pageWidth, int32_t padding, bool kerning, GlyphSheet* sheet, std::string* error)
{
    TrueTypeFace face;
    if (!face.Open(path, pointSize, dpi, error)) return false;
    std::vector<GlyphImage> cells;
    // The counter is wider than `last`, so a range ending at 0xFFFF still terminates.
    for (uint32_t c = first; c <= last; ++c) cells.push_back(face.Render(uint16_t(c)));
    // The space is added only when the range lacks it, so it is never doubled, and the sort puts
    // it in character order.
    if (first > ' ' || last < ' ') {
        cells.push_back(face.Render(' '));
        std::sort(cells.begin(), cells.end(), [](const GlyphImage& a, const GlyphImage& b) {
            return a.character < b.character;
        });
    }

    // Rows of cells, each row one line tall.
    const int32_t rowHeight = face.LineHeight();
    int32_t x = padding, y = padding;
    sheet->glyphs.clear();
    for (const GlyphImage& cell : cells) {
        // Once this holds, a cell that wraps to a new row is sure to fit there. With a page width
        // of 64, padding 2 and cells 20 wide, x runs 2, 24, and the third cell wraps because 46 +
        // 20 + 2 exceeds 64.
        if (cell.width + 2 * padding > pageWidth) {
            *error = "a glyph is wider than the page";
            return false;
        }
        if (x + cell.width + padding > pageWidth) {
            x = padding;
            y += rowHeight + padding;
        }
        PlacedGlyph placed{cell.character, x, y, cell.width, cell.height, cell.shift, cell.offset, {}};
        if (kerning) {
            for (const PlacedGlyph& earlier : sheet->glyphs) {
                const int16_t amount = face.Kerning(earlier.character, cell.character);
                if (amount != 0) placed.kerning.emplace_back(earlier.character, amount);
            }
        }
        sheet->glyphs.push_back(std::move(placed));
        x += cell.width + padding;
    }
    // `y` is the top of the last row, so the page must reach one row and its padding further: 25 +
    // 21 + 2 = 48 gives a height of 64.
    int32_t height = 1;
    while (height < y + rowHeight + padding) height *= 2;
    sheet->page.width = pageWidth;
    sheet->page.height = height;
    sheet->page.argb.assign(size_t(pageWidth) * height, 0x00FFFFFF);
    // The loop above placed one glyph per cell in the same order, so one index serves both lists.
    for (size_t i = 0; i < cells.size(); ++i) sheet->page.Put(cells[i], sheet->glyphs[i].x, sheet->glyphs[i].y);
    sheet->lineHeight = rowHeight;
    return true;
}

} // namespace Raster
