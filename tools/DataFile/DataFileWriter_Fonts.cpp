/*
 * Builds font records and writes them with their glyphs into the font chunk, followed by one
 * character table shared by all the fonts. FontFromTrueType rasterises a face, encodes the sheet
 * as a page image, registers page and entry, then lets FontFromSheet turn the placed glyphs into a
 * FontSpec. Font later serialises such specs, so the entry index stored in a spec must still match
 * the entries list by then.
 */
#include "DataFile/DataFileWriter_Fonts.h"

#include "DataFile/DataFileWriter_Sprites.h"
#include "Raster/Raster_PNG.h"

namespace DataFile {

namespace {

// Bits 0-15 the first character, 16-23 the charset, 24-31 antialias + 1.
uint32_t RangeWord(const FontSpec& f)
{
    // Adding 1 keeps 0 free to mean unset. With first 32, charset 1 and antialias 2 the word is
    // 0x03010020; with antialias -1 the top byte stays 0.
    const uint32_t antialias = f.antialias >= 0 ? uint32_t(f.antialias + 1) & 0xFF : 0;
    return uint32_t(f.first) | uint32_t(f.charset) << 16 | antialias << 24;
}

void Glyph(ChunkBuilder& c, const FontGlyphSpec& g)
{
    c.U16(g.character);
    // The casts keep the bits of negative values, so an offset of -1 is written as 0xFFFF.
    for (int16_t v : {g.x, g.y, g.width, g.height, g.shift, g.offset}) c.U16(uint16_t(v));
    c.U16(uint16_t(g.kerning.size()));
    for (const auto& [other, amount] : g.kerning) c.U16(other).U16(uint16_t(amount));
}

} // namespace

std::vector<uint16_t> FontCharacterTable()
{
    std::vector<uint16_t> table(256, uint16_t('?'));
    for (uint16_t c = 0; c < 128; ++c) table[c] = c;
    return table;
}

void Font(Writer& writer, const std::vector<FontSpec>& fonts, const std::vector<uint16_t>& characterTable)
{
    ChunkBuilder& c = writer.Chunk("FONT");
    const std::vector<size_t> slots = RecordOffsetList(c, fonts);
    for (size_t i = 0; i < fonts.size(); ++i) {
        const FontSpec& f = fonts[i];
        if (!f.present) continue;
        c.SetLocal(slots[i], c.Size());
        c.Text(f.name).Text(f.displayName).I32(f.size).I32(f.bold).I32(f.italic);
        c.U32(RangeWord(f)).I32(f.last);
        TexturePageRef(c, f.entry);
        c.F32(f.xScale).F32(f.yScale);
        c.U32(uint32_t(f.glyphs.size()));
        std::vector<size_t> glyphSlots;
        // Glyph records vary in length with their kerning pairs, so every slot is reserved first
        // and filled in as each glyph is placed.
        for (size_t g = 0; g < f.glyphs.size(); ++g) glyphSlots.push_back(c.LocalSlot());
        for (size_t g = 0; g < f.glyphs.size(); ++g) {
            c.SetLocal(glyphSlots[g], c.Size());
            Glyph(c, f.glyphs[g]);
        }
    }
    // Written once after the last font, outside the loop, so a chunk without fonts still carries
    // the 256 entries.
    for (size_t i = 0; i < 256; ++i) c.U16(i < characterTable.size() ? characterTable[i] : 0);
}

FontSpec FontFromSheet(const Raster::GlyphSheet& sheet, const std::string& name, const std::string& displayName,
                       int32_t size, bool bold, bool italic, int32_t entry)
{
    FontSpec font;
    font.name = name;
    font.displayName = displayName;
    font.size = size;
    font.bold = bold;
    font.italic = italic;
    font.entry = entry;
    for (const Raster::PlacedGlyph& g : sheet.glyphs) {
        font.glyphs.push_back({g.character, int16_t(g.x), int16_t(g.y), int16_t(g.width), int16_t(g.height),
                               int16_t(g.shift), int16_t(g.offset), g.kerning});
    }
    // The range is read from the two ends, which relies on the sheet listing its glyphs in
    // ascending character order. An empty sheet keeps the defaults 32 and 127.
    if (!sheet.glyphs.empty()) {
        font.first = sheet.glyphs.front().character;
        font.last = sheet.glyphs.back().character;
    }
    return font;
}

bool FontFromTrueType(const TrueTypeFontRequest& request, std::vector<TexturePageSpec>& pages,
                      std::vector<TexturePageEntrySpec>& entries, FontSpec* font, std::string* error)
{
    Raster::GlyphSheet sheet;
    // The request's bold and italic flags are not passed here; they only reach the font record.
    // Both failure returns come before anything is appended, so pages, entries and *font stay as
    // they were.
    if (!Raster::RasteriseFace(request.fontFile, request.size, kGameFontDpi, request.first, request.last,
                               request.pageWidth, 1, true, &sheet, error))
        return false;
    TexturePageSpec page;
    page.image = Raster::EncodePNG(sheet.page.argb.data(), sheet.page.width, sheet.page.height);
    if (page.image.empty()) {
        *error = "the glyph page of " + request.fontFile + " cannot be encoded";
        return false;
    }
    // The new page's index is the page count before the push below: with 2 pages present the entry
    // names page 2. Pushing the page first would make it 3.
    entries.push_back(UntrimmedEntry(int16_t(pages.size()), 0, 0, int16_t(sheet.page.width),
                                     int16_t(sheet.page.height)));
    pages.push_back(std::move(page));
    *font = FontFromSheet(sheet, request.name, request.displayName, request.size, request.bold, request.italic,
                          int32_t(entries.size() - 1));
    return true;
}

} // namespace DataFile
