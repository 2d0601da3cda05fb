/*
 * Makes two pictures, each in two passes: the first measures or lays out, the second draws on a
 * canvas sized from the result. The font card runs the same text routine in both passes. The
 * contact sheet turns sprites and backgrounds into tiles, flows them into rows, then paints label,
 * checkerboard and frames. Tiles refer to the caller's images by pointer, so pixels are read only
 * while painting.
 */
#include "GameAssets/GameAssets_Sheet.h"

#include "DataFile/DataFileWriter_Fonts.h"
#include "Raster/Raster_TrueType.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace GameAssets {

namespace {

constexpr int32_t SHEET_WIDTH = 1400;
constexpr int32_t MARGIN = 8;
constexpr int32_t LABEL_HEIGHT = 12;

struct Tile {
    std::string label;
    std::vector<const Image*> frames;
    int32_t repeat = 1; // backgrounds are shown 2 × 2 to show that they tile
    int32_t zoom = 1;   // small sprites are enlarged, pixel for pixel
};

// The longer side decides: a 16 × 40 frame is doubled, and one over 64 keeps its own size.
int32_t ZoomFor(const Image& frame)
{
    const int32_t size = std::max(frame.Width(), frame.Height());
    return size <= 16 ? 4 : size <= 64 ? 2 : 1;
}

void Checkerboard(Image& sheet, int32_t x, int32_t y, int32_t w, int32_t h)
{
    // The squares count from the given corner, so each frame has a light square at its top left.
    for (int32_t j = 0; j < h; ++j)
        for (int32_t i = 0; i < w; ++i)
            sheet.Set(x + i, y + j, ((i / 8 + j / 8) % 2) ? Rgb(0x9A9AA4) : Rgb(0xC4C4CC));
}

// The 4 pixels after each frame match the step between frames in ContactSheet. A long label can
// make the tile wider than its frames.
int32_t TileWidth(const Tile& t)
{
    int32_t w = 0;
    for (const Image* f : t.frames) w += f->Width() * t.repeat * t.zoom + 4;
    return std::max(w, PixelTextWidth(t.label, 1));
}

int32_t TileHeight(const Tile& t)
{
    int32_t h = 0;
    for (const Image* f : t.frames) h = std::max(h, f->Height() * t.repeat * t.zoom);
    return h + LABEL_HEIGHT;
}

// Writes a line of text with a rasterised font, its top at y (only measures
// it without a card); answers the pen's end. Characters the sheet lacks are
// skipped.
int32_t SheetText(Image* card, const Raster::GlyphSheet& sheet, const std::string& text, int32_t x, int32_t y,
                  Colour colour)
{
    for (const unsigned char c : text) {
        // The binary search relies on the glyphs being sorted by character.
        const auto glyph = std::lower_bound(sheet.glyphs.begin(), sheet.glyphs.end(), c,
                                            [](const Raster::PlacedGlyph& g, uint16_t v) { return g.character < v; });
        if (glyph == sheet.glyphs.end() || glyph->character != c) continue;
        // Without a card this loop never runs, yet x still moves on by the glyph's shift, so
        // measuring and drawing agree on the width.
        for (int32_t j = 0; card != nullptr && j < glyph->height; ++j)
            for (int32_t i = 0; i < glyph->width; ++i) {
                // The page is indexed row by row. Its alpha acts as the glyph's coverage and
                // replaces the alpha of the colour passed in.
                const size_t at = size_t(glyph->y + j) * size_t(sheet.page.width) + size_t(glyph->x + i);
                card->Blend(x + glyph->offset + i, y + j, WithAlpha(colour, uint8_t(sheet.page.argb[at] >> 24)));
            }
        x += glyph->shift;
    }
    return x;
}

} // namespace

Image FontCard()
{
    const char* const lines[] = {"DEEP DRILL SQUAD", "START  OPTIONS  CREDITS  EXIT", "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
                                 "abcdefghijklmnopqrstuvwxyz", "0123456789 :%!.-+?()[]"};
    std::vector<Raster::GlyphSheet> sheets(std::size(GAME_FONTS));
    int32_t width = 0, height = MARGIN;
    for (size_t f = 0; f < sheets.size(); ++f) {
        std::string error;
        if (!Raster::RasteriseFace(LW_GAME_FONT_FILE, GAME_FONTS[f].size, DataFile::kGameFontDpi, 32, 127, 256, 1,
                                   false, &sheets[f], &error)) {
            std::fprintf(stderr, "cannot make %s: %s\n", GAME_FONTS[f].name, error.c_str());
            // The empty image has width 0, which main counts as a failed run.
            return {};
        }
        // These are the steps y takes in the drawing loop below; the two must change together or
        // the text no longer fits the card.
        height += LABEL_HEIGHT + int32_t(std::size(lines)) * sheets[f].lineHeight + 2 * MARGIN;
        for (const char* line : lines) width = std::max(width, SheetText(nullptr, sheets[f], line, MARGIN, 0, 0));
    }
    Image card(std::max(width + MARGIN, 640), height, Rgb(0x24242C));
    int32_t y = MARGIN;
    for (size_t f = 0; f < sheets.size(); ++f) {
        std::string label = std::string(GAME_FONTS[f].name) + " " + std::to_string(GAME_FONTS[f].size) + " PT";
        // Upper case because the font behind PixelText has no small letters.
        std::transform(label.begin(), label.end(), label.begin(), [](unsigned char c) { return std::toupper(c); });
        PixelText(card, label, MARGIN, y, 1, Rgb(0x9A9AA4));
        y += LABEL_HEIGHT;
        for (size_t i = 0; i < std::size(lines); ++i) {
            SheetText(&card, sheets[f], lines[i], MARGIN, y, i == 0 ? palette::hull : palette::white);
            y += sheets[f].lineHeight;
        }
        y += 2 * MARGIN;
    }
    return card;
}

Image ContactSheet(const std::vector<SpriteArt>& sprites, const std::vector<BackgroundArt>& backgrounds)
{
    std::vector<Tile> tiles;
    for (const SpriteArt& s : sprites) {
        // Needs at least one frame per sprite, since the first one sets the zoom for all.
        Tile t{std::to_string(s.index) + " " + s.name, {}, 1, ZoomFor(s.frames[0])};
        for (const Image& f : s.frames) t.frames.push_back(&f);
        tiles.push_back(t);
    }
    // Repeat 2 and zoom 2 make a 64 × 64 background 256 pixels a side.
    for (const BackgroundArt& b : backgrounds) tiles.push_back({b.name, {&b.image}, 2, 2});
    for (Tile& t : tiles)
        std::transform(t.label.begin(), t.label.end(), t.label.begin(), [](unsigned char c) { return std::toupper(c); });

    // Lay the tiles out in rows, then draw.
    struct Placed {
        // Points into tiles, which must not grow once placing has begun.
        const Tile* tile;
        int32_t x, y;
    };
    std::vector<Placed> placed;
    int32_t x = MARGIN, y = MARGIN, rowHeight = 0;
    for (const Tile& t : tiles) {
        // The row height still describes the finished row here, so it is added to y before it is
        // reset for the next one.
        if (x + TileWidth(t) > SHEET_WIDTH - MARGIN) x = MARGIN, y += rowHeight + MARGIN, rowHeight = 0;
        placed.push_back({&t, x, y});
        x += TileWidth(t) + MARGIN;
        rowHeight = std::max(rowHeight, TileHeight(t));
    }
    Image sheet(SHEET_WIDTH, y + rowHeight + MARGIN, Rgb(0x24242C));
    for (const Placed& p : placed) {
        PixelText(sheet, p.tile->label, p.x, p.y + 2, 1, Rgb(0xFFFFFF));
        int32_t fx = p.x;
        const int32_t zoom = p.tile->zoom, top = p.y + LABEL_HEIGHT;
        for (const Image* f : p.tile->frames) {
            const int32_t w = f->Width() * p.tile->repeat * zoom, h = f->Height() * p.tile->repeat * zoom;
            Checkerboard(sheet, fx, top, w, h);
            // Dividing by the zoom comes before the remainder that repeats the image: at width 64
            // and zoom 2, x = 130 reads column 65 % 64 = 1.
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    sheet.Blend(fx + x, top + y, f->At(x / zoom % f->Width(), y / zoom % f->Height()));
            fx += w + 4;
        }
    }
    return sheet;
}

} // namespace GameAssets
