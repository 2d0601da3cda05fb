// make-builtin-images <font file> <output .cpp> <icon .cpp> <icon PNG prefix>
//
// Makes the images built into the program and writes them as a C++ source:
// the image table (Graphics_API/Graphics_BuiltInImages.h) and the glyph table
// of the built-in font (Graphics_API/Graphics_BuiltInFont.h). The built-in
// font's 256 × 128 image is rendered here from a TrueType face and the
// particle shapes (entries 1 to 14) are drawn by code; entry 0 stays empty.
// It also draws loomwright-runner's icon and writes it as that program's icon
// source, with a PNG of each size.
#include "BuiltInImages_Icon.h"
#include "BuiltInImages_Particles.h"
#include "Graphics_API/Graphics_BuiltInFont.h"
#include "Graphics_API/Graphics_BuiltInImages.h"
#include "Raster/Raster_PNG.h"
#include "Raster/Raster_TrueType.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The face is rendered 14 pixels to the em into cells 13 rows tall with the
// baseline 10 rows down.
constexpr double kPixelsPerEm = 14.0;
constexpr int32_t kCellHeight = 13, kBaseline = 10;
// Glyph rows of the image, and the gap kept between glyphs so that the
// half-pixel border the font draws with never picks up a neighbour.
constexpr int32_t kRowTops[] = {2, 17, 32, 48, 65, 81, 104};
constexpr int32_t kGap = 1;
// The space lies alone at the right edge; the first row starts after the
// columns its border reaches when the texture wraps.
constexpr int32_t kSpaceX = 255, kSpaceWidth = 7, kFirstRowStart = 8;
// Digits share one width so that counters do not shift as they change.
constexpr int32_t kDigitWidth = 11, kCapitalAWidth = 11, kAtWidth = 13;
// Characters that start a new row.
constexpr uint16_t kRowStarts[] = {'0', '@'};

// What characters 127 to 136 show.
constexpr uint16_t kExtraCharacters[] = {0x2302, 0x20AC, 0x2190, 0x2191, 0x2192, 0x2193, 0x2026, 0x2022, 0xA9, 0xB0};

uint16_t ShownCharacter(int32_t code)
{
    return code >= 127 ? kExtraCharacters[code - 127] : uint16_t(code);
}

int32_t CellWidth(int32_t code, const Raster::GlyphImage& cell)
{
    if (code >= '0' && code <= '9') return kDigitWidth;
    if (code == 'A') return kCapitalAWidth;
    if (code == '@') return kAtWidth;
    return cell.shift;
}

struct Rect {
    int32_t x, y, width, height;
};

// Copies a rendered cell into the rectangle, its advance centred, cut to the rectangle.
void PutCentred(Raster::Page& page, const Raster::GlyphImage& cell, const Rect& r)
{
    const int32_t left = r.x + (r.width - cell.shift) / 2 + cell.offset;
    for (int32_t row = 0; row < cell.height && row < r.height; ++row) {
        for (int32_t column = 0; column < cell.width; ++column) {
            const int32_t x = left + column;
            if (x < r.x || x >= r.x + r.width) continue;
            const uint32_t alpha = cell.coverage[size_t(row) * cell.width + column];
            page.argb[size_t(r.y + row) * page.width + x] = alpha << 24 | 0xFFFFFF;
        }
    }
}

bool IsRowStart(int32_t code)
{
    for (uint16_t c : kRowStarts)
        if (c == code) return true;
    return false;
}

// Places every glyph: the space at its fixed place, the others in rows.
bool LayOut(const Raster::TrueTypeFace& face, Raster::Page& page, std::vector<Rect>& rects)
{
    size_t row = 0;
    int32_t x = kFirstRowStart;
    for (int32_t code = BUILTIN_FONT_FIRST; code <= BUILTIN_FONT_LAST; ++code) {
        const Raster::GlyphImage cell = face.Render(ShownCharacter(code));
        if (code == ' ') {
            rects.push_back({kSpaceX, kRowTops[0], kSpaceWidth, kCellHeight});
            continue;
        }
        const int32_t width = CellWidth(code, cell);
        const int32_t rowEnd = row == 0 ? kSpaceX - kGap : page.width;
        if (IsRowStart(code) || x + width > rowEnd) {
            ++row;
            x = 0;
        }
        if (row >= std::size(kRowTops)) {
            std::fprintf(stderr, "make-builtin-images: the built-in font does not fit its image\n");
            return false;
        }
        const Rect rect{x, kRowTops[row], width, kCellHeight};
        PutCentred(page, cell, rect);
        rects.push_back(rect);
        x += width + kGap;
    }
    return true;
}

void WriteBytes(FILE* out, const char* declaration, const std::vector<uint8_t>& bytes)
{
    std::fprintf(out, "%s = {", declaration);
    for (size_t i = 0; i < bytes.size(); ++i) std::fprintf(out, "%s%u,", i % 24 == 0 ? "\n    " : "", bytes[i]);
    std::fprintf(out, "\n};\n");
}

void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(v >> (8 * i));
}

// The table: count, then size and offset per image, then the images.
std::vector<uint8_t> ImageTable(const std::vector<std::vector<uint8_t>>& images)
{
    std::vector<uint8_t> table(4 + 8 * images.size());
    Put32(table, 0, uint32_t(images.size()));
    for (size_t i = 0; i < images.size(); ++i) {
        Put32(table, 4 + 8 * i, uint32_t(images[i].size()));
        Put32(table, 8 + 8 * i, images[i].empty() ? 0 : uint32_t(table.size()));
        table.insert(table.end(), images[i].begin(), images[i].end());
    }
    return table;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: make-builtin-images <font file> <output .cpp> <icon .cpp> <icon PNG prefix>\n");
        return 2;
    }
    Raster::TrueTypeFace face;
    std::string error;
    if (!face.Open(argv[1], kPixelsPerEm, 72, &error)) {
        std::fprintf(stderr, "make-builtin-images: %s\n", error.c_str());
        return 1;
    }
    face.SetCell(kBaseline, kCellHeight);
    Raster::Page page;
    page.width = BUILTIN_FONT_IMAGE_WIDTH;
    page.height = BUILTIN_FONT_IMAGE_HEIGHT;
    page.argb.assign(size_t(page.width) * page.height, 0x00FFFFFF);
    std::vector<Rect> rects;
    if (!LayOut(face, page, rects)) return 1;

    std::vector<std::vector<uint8_t>> images(BUILTIN_IMAGE_COUNT);
    images[BUILTIN_IMAGE_FONT] = Raster::EncodePNG(page.argb.data(), page.width, page.height);
    for (int32_t shape = 0; shape < PARTICLE_SHAPE_IMAGE_COUNT; ++shape) {
        const std::vector<uint32_t> argb = ParticleShapeImage(shape);
        images[size_t(shape) + 1] =
            Raster::EncodePNG(argb.data(), PARTICLE_SHAPE_IMAGE_SIDE, PARTICLE_SHAPE_IMAGE_SIDE);
    }
    std::vector<uint8_t> glyphs;
    for (const Rect& r : rects)
        for (int32_t v : {r.x, r.y, r.width, r.height}) glyphs.push_back(uint8_t(v));

    FILE* out = std::fopen(argv[2], "w");
    if (!out) {
        std::fprintf(stderr, "make-builtin-images: cannot write %s\n", argv[2]);
        return 1;
    }
    std::fprintf(out, "// Made by make-builtin-images at build time; not edited by hand.\n"
                      "#include \"Graphics_API/Graphics_BuiltInFont.h\"\n#include \"Graphics_API/Graphics_BuiltInImages.h\"\n\n");
    const std::vector<uint8_t> table = ImageTable(images);
    WriteBytes(out, "extern const uint8_t g_builtInImages[]", table);
    std::fprintf(out, "extern const uint32_t g_builtInImagesSize = %zu;\n\n", table.size());
    WriteBytes(out, "extern const uint8_t g_builtInFontGlyphs[BUILTIN_FONT_GLYPHS * 4]", glyphs);
    const bool written = std::fclose(out) == 0;
    return written && Raster::WriteIcon("make-builtin-images", RunnerIconImages(), argv[3], argv[4]) ? 0 : 1;
}
