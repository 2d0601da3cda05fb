// Writer of the font chunk ("FONT"), the inverse of its reader, and the
// bridge from a TrueType face rasterised at build time (Raster_TrueType.h)
// to a font record with its glyph page.
#pragma once

#include "DataFile/DataFileWriter.h"
#include "DataFile/DataFileWriter_Textures.h"
#include "Raster/Raster_TrueType.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace DataFile {

// The fonts of the game's data file are sized for a 96-dot-per-inch screen.
constexpr int32_t kGameFontDpi = 96;

// One glyph: its rectangle inside the font's page entry, pen advance (shift),
// offset from the pen and kerning pairs {other character, amount}.
struct FontGlyphSpec {
    uint16_t character = 0;
    int16_t x = 0, y = 0, width = 0, height = 0;
    int16_t shift = 0, offset = 0;
    std::vector<std::pair<uint16_t, int16_t>> kerning;
};

struct FontSpec {
    bool present = true;
    std::string name;        // the name scripts find the font by
    std::string displayName; // the face name
    int32_t size = 12;
    bool bold = false, italic = false;
    uint16_t first = 32;
    int32_t last = 127;
    uint8_t charset = 0;    // 0 writes nothing (the reader keeps its default)
    int32_t antialias = -1; // -1 writes nothing
    int32_t entry = -1;     // TPAG index of the glyph image, -1 none
    float xScale = 1.0f, yScale = 1.0f;
    std::vector<FontGlyphSpec> glyphs; // written in this order (readers expect them sorted)
};

// 256 character codes for fonts made from sprites: 0 to 127 themselves,
// 128 to 255 the question mark.
std::vector<uint16_t> FontCharacterTable();

// The chunk: the fonts, then the 256-entry character table (shorter tables
// are padded with zeros, longer ones cut).
void Font(Writer& writer, const std::vector<FontSpec>& fonts,
          const std::vector<uint16_t>& characterTable = FontCharacterTable());

// A font whose glyphs lie on a rasterised sheet placed as TPAG entry `entry`
// (the sheet's page as one untrimmed image); characters first..last.
FontSpec FontFromSheet(const Raster::GlyphSheet& sheet, const std::string& name, const std::string& displayName,
                       int32_t size, bool bold, bool italic, int32_t entry);

// A whole game font made at build time: rasterises the TrueType file at
// `size` points (96 dots per inch, as the fonts of the game's data file are
// sized), appends its page image to `pages` and its entry to `entries`, and
// returns the record; false with `error` set when the file cannot be read.
struct TrueTypeFontRequest {
    std::string fontFile;
    std::string name, displayName;
    int32_t size = 12;
    bool bold = false, italic = false;
    uint16_t first = 32, last = 127;
    int32_t pageWidth = 256;
};
bool FontFromTrueType(const TrueTypeFontRequest& request, std::vector<TexturePageSpec>& pages,
                      std::vector<TexturePageEntrySpec>& entries, FontSpec* font, std::string* error);

} // namespace DataFile
