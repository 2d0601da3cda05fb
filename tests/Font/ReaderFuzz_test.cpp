// The run-time TrueType font loader over its seed corpus and mutations of
// it (see Fixtures/ReaderFuzz.h), on the offscreen graphics device: each
// face is added as a font and text is drawn with it. The seeds are tiny
// faces made here byte by byte; the libFuzzer target TrueType runs the
// same entry. No face may crash, hang or leak.
#include "Fixtures/ReaderFuzz.h"
#include "Graphics_FuzzRead.h"

#include <map>
#include <string>

namespace ReaderFuzzTests {

using ReaderFuzz::Bytes;

void Put16(Bytes& out, int32_t v)
{
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

void Put32(Bytes& out, uint32_t v)
{
    Put16(out, int32_t(v >> 16));
    Put16(out, int32_t(v & 0xFFFF));
}

// One simple glyph: a closed contour of on-curve points (x, y pairs) in
// font units.
Bytes Glyph(const std::vector<int32_t>& points)
{
    Bytes g;
    const size_t count = points.size() / 2;
    int32_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    for (size_t i = 0; i < count; ++i) {
        xMax = std::max(xMax, points[2 * i]);
        yMax = std::max(yMax, points[2 * i + 1]);
    }
    for (int32_t v : {1, xMin, yMin, xMax, yMax, int32_t(count - 1), 0}) Put16(g, v);
    g.insert(g.end(), count, uint8_t(1));
    for (int axis = 0; axis < 2; ++axis)
        for (size_t i = 0; i < count; ++i) Put16(g, points[2 * i + axis] - (i > 0 ? points[2 * i - 2 + axis] : 0));
    if (g.size() % 2 != 0) g.push_back(0);
    return g;
}

// A face of three glyphs (none, a triangle for 'A', a square for 'B') with
// a Unicode character map; `kerning` adds a kerning pair A-B, `huge` gives
// it the largest ascender, descender, line gap and advance the header holds.
Bytes TinyFace(bool kerning, bool huge = false)
{
    std::map<std::string, Bytes> tables;
    const Bytes triangle = Glyph({0, 0, 250, 700, 500, 0}), square = Glyph({0, 0, 0, 500, 500, 500, 500, 0});
    Bytes& glyf = tables["glyf"];
    glyf.insert(glyf.end(), triangle.begin(), triangle.end());
    glyf.insert(glyf.end(), square.begin(), square.end());
    for (int32_t offset : {0, 0, int32_t(triangle.size()), int32_t(glyf.size())}) Put16(tables["loca"], offset / 2);
    Bytes& head = tables["head"];
    Put32(head, 0x00010000);
    Put32(head, 0x00010000);
    Put32(head, 0);
    Put32(head, 0x5F0F3CF5);
    Put16(head, 0x000B);
    Put16(head, 1000);
    head.insert(head.end(), 16, uint8_t(0));
    for (int32_t v : {0, 0, 500, 700, 0, 8, 2, 0, 0}) Put16(head, v);
    Bytes& hhea = tables["hhea"];
    Put32(hhea, 0x00010000);
    for (int32_t v : {huge ? 32767 : 800, huge ? -32768 : -200, huge ? 32767 : 0, huge ? 65535 : 600, 0, 0, 500, 1, 0,
                      0, 0, 0, 0, 0, 0, 3})
        Put16(hhea, v);
    Bytes& maxp = tables["maxp"];
    Put32(maxp, 0x00010000);
    for (int32_t v : {3, 4, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0}) Put16(maxp, v);
    for (int32_t v : {500, 0, 600, 0, 600, 0}) Put16(tables["hmtx"], v);
    Bytes& cmap = tables["cmap"];
    for (int32_t v : {0, 1, 3, 1}) Put16(cmap, v);
    Put32(cmap, 12);
    // Format 4: 'A' and 'B' to glyphs 1 and 2, then the closing segment.
    for (int32_t v : {4, 32, 0, 4, 4, 1, 0, int32_t('B'), 0xFFFF, 0, int32_t('A'), 0xFFFF, 1 - 'A', 1, 0, 0})
        Put16(cmap, v);
    if (kerning) {
        Bytes& kern = tables["kern"];
        for (int32_t v : {0, 1, 0, 20, 1, 1, 6, 0, 0, 1, 2, -50}) Put16(kern, v);
    }
    Bytes face;
    Put32(face, 0x00010000);
    const int32_t count = int32_t(tables.size());
    int32_t power = 1, log = 0;
    while (power * 2 <= count) power *= 2, ++log;
    for (int32_t v : {count, power * 16, log, count * 16 - power * 16}) Put16(face, v);
    uint32_t offset = 12 + 16 * uint32_t(count);
    for (auto& [tag, bytes] : tables) {
        uint32_t sum = 0;
        for (size_t i = 0; i < bytes.size(); ++i) sum += uint32_t(bytes[i]) << (24 - 8 * (i % 4));
        face.insert(face.end(), tag.begin(), tag.end());
        Put32(face, sum);
        Put32(face, offset);
        Put32(face, uint32_t(bytes.size()));
        offset += uint32_t((bytes.size() + 3) / 4 * 4);
    }
    for (auto& [tag, bytes] : tables) {
        face.insert(face.end(), bytes.begin(), bytes.end());
        face.resize((face.size() + 3) / 4 * 4, 0);
    }
    return face;
}

std::vector<Bytes> TrueTypeSeeds()
{
    return {TinyFace(false), TinyFace(true)};
}

// The seeds are faces FreeType opens, with a glyph for 'A'.
TEST(FontReaderFuzz, TheTinyFacesAreFonts)
{
    ReaderFuzz::InOwnProcess([] {
        for (bool kerning : {false, true}) {
            const Bytes face = TinyFace(kerning);
            ASSERT_TRUE(FuzzSupport::OpenGraphics());
            Font_Reset();
            FuzzSupport::WriteFile("tiny.ttf", face.data(), face.size());
            const int32_t font = Font_AddTrueType("tiny.ttf", 12, false, false, 32, 127);
            ASSERT_GE(font, 0) << "kerning " << kerning;
            const FontGlyph* a = Font_Get(font)->FindGlyph('A');
            ASSERT_NE(a, nullptr);
            EXPECT_GE(a->shift, 7) << "600 units at 12 pixels to the em of 1000";
            Font_Reset();
        }
    });
}

// A face whose line height and widest advance are dozens of ems (the
// TrueType fuzz target made one, whose cache texture grew to 8192 x 8192
// until the process ran out of memory) gets cells of a few ems, as many as
// a sound face gets.
TEST(FontReaderFuzz, AFaceOfHugeMetricsGetsTheCacheOfASoundOne)
{
    ReaderFuzz::InOwnProcess([] {
        ASSERT_TRUE(FuzzSupport::OpenGraphics());
        Font_Reset();
        const Bytes face = TinyFace(false, true);
        FuzzSupport::WriteFile("huge.ttf", face.data(), face.size());
        const int32_t font = Font_AddTrueType("huge.ttf", 12, false, false, 32, 127);
        ASSERT_GE(font, 0);
        const GlyphCache* cache = Font_Get(font)->GetGlyphCache();
        ASSERT_NE(cache, nullptr);
        EXPECT_LE(cache->CellWidth(), 4 * 12 + 8);
        EXPECT_LE(cache->CellHeight(), 4 * 12 + 8);
        EXPECT_GE(cache->CellCount(), 20);
        EXPECT_GT(Font_Get(font)->GetLineHeight(), 4 * 12 + 8) << "the face's own line height is kept for layout";
        Font_Reset();
    });
}

TEST(FontReaderFuzz, TrueTypeSurvivesItsCorpusAndMutations)
{
    ReaderFuzz::Run("TrueType", FuzzGraphics::TrueType, TrueTypeSeeds, 120);
}

} // namespace ReaderFuzzTests
