/*
 * Turns a UTF-8 text into lines and has the picked font measure or draw them. Each operation goes
 * through LayOut, which picks the font, splits the text into the shared line list and settles the
 * separation. The two line-drawing templates then place the lines by the alignments and call the
 * given draw for those that are not empty. The font must be picked before the split, since the
 * split measures with the font remembered in the text state. The line list is reused, so its lines
 * hold only until the next layout.
 */
#include "Font/Font_Text.h"

#include "Code/Code_UTF8.h"
#include "Font/Font_Main.h"
#include "Graphics_API/Graphics_DebugOverlay.h"
#include "Graphics_API/Graphics_Primitives.h"

#include <algorithm>
#include <cmath>

TextState g_textState;

namespace {

constexpr uint16_t kCR = '\r', kLF = '\n', kSpace = ' ';
constexpr uint32_t kTextMarkerColour = 0xFFFF00;

// The lines of the text being drawn or measured, kept between calls.
TextLineList g_lines;

// Opens the timing bar's "Text" marker for the scope.
struct TextMarker {
    // Popping in the destructor keeps push and pop paired when a draw returns early.
    TextMarker() { Timing_PushMarker(kTextMarkerColour, "Text"); }
    ~TextMarker() { Timing_PopMarker(); }
};

// Lines end at CR or LF; CR LF and LF CR are one break; a break at the very
// end adds no empty line.
void SplitAtBreaks(TextLineList& lines)
{
    std::vector<uint16_t>& b = lines.buffer;
    // Leaves out the closing zero, which must already be in the buffer, or the subtraction would
    // wrap.
    const size_t n = b.size() - 1;
    size_t start = 0;
    for (size_t i = 0; i < n;) {
        const uint16_t c = b[i];
        if (c != kCR && c != kLF) {
            ++i;
            continue;
        }
        lines.starts.push_back(uint32_t(start));
        // The break becomes the line's terminator, so lines need no copying.
        b[i] = 0;
        size_t next = i + 1;
        // Only a different second break character joins the first: "A", CR, LF, "B" gives starts 0
        // and 3, while two LFs give 0, 2 and 3 with an empty line between.
        if (next < n && (b[next] == kCR || b[next] == kLF) && b[next] != c) b[next++] = 0;
        start = i = next;
    }
    if (start < n) lines.starts.push_back(uint32_t(start));
}

// Lines no wider than the limit, broken at CR and between words; a word
// wider than the limit is cut by an inserted space.
void SplitToWidth(TextLineList& lines, int32_t limit, CFontLW* font)
{
    std::vector<uint16_t>& b = lines.buffer;
    size_t pos = 0;
    while (b[pos] != 0) {
        const size_t start = pos;
        size_t i = start;
        while (b[i] == kSpace) ++i; // leading spaces are not measured
        size_t j = i;
        int64_t sum = 0, lastShift = 0;
        // Stops once the sum reaches the limit, so an exact fit is kept. With limit 25 and shifts
        // of 10, three characters are read and the third is given back below.
        while (b[j] != 0 && b[j] != kCR && sum < limit) {
            lastShift = font->GlyphShift(b[j]);
            sum += lastShift;
            ++j;
        }
        if (sum > limit) --j; // the last character does not fit
        size_t end, next;
        if (b[j] == kCR) {
            end = j;
            next = j + 1;
        } else if (j == i) {
            // Leaving is needed for a glyph wider than the limit: going on would insert a space
            // before it again and again without end.
            break; // nothing fits, or only spaces are left
        } else if (b[j] == 0 || b[j] == kSpace) {
            // The one space after the line is swallowed as its break.
            end = j;
            next = b[j] == 0 ? j : j + 1;
        } else {
            // The cut fell inside a word, so k walks back to the word's start. If only "one tw" of
            // "one two" fits, k stops at 4, the line ends at 3 and the next starts at 4.
            size_t k = j;
            while (k > i && b[k - 1] != kSpace) --k;
            if (k > i) {
                end = k - 1;
                next = k;
            } else {
                // The line's closing zero needs a cell of its own, or it would overwrite a letter:
                // "abcdef" cut after three becomes "abc def" with starts 0 and 4. Earlier starts
                // stay right, because only later cells move.
                b.insert(b.begin() + ptrdiff_t(j), kSpace);
                end = j;
                next = j + 1;
            }
        }
        // Trailing spaces would count in the line's width and shift centred and right-aligned
        // lines. Leading spaces stay in the line although they were not measured.
        size_t trimmed = end;
        while (trimmed > start && b[trimmed - 1] == kSpace) --trimmed;
        b[trimmed] = 0;
        lines.starts.push_back(uint32_t(start));
        pos = next;
    }
}

int32_t Separation(int32_t separation, const CFontLW* font)
{
    return separation < 0 ? font->GetLineHeight() : separation;
}

// The horizontal offset of a line of the given width.
float AlignOffset(int32_t width)
{
    switch (g_textState.halign) {
    // Halved as an integer, so an unturned line moves by whole units: width 7 gives -3, where the
    // scaled form gives -3.5.
    case TEXT_ALIGN_CENTRE: return float(-(width / 2));
    case TEXT_ALIGN_RIGHT: return float(-width);
    default: return 0.0f;
    }
}

float AlignOffsetScaled(float width)
{
    switch (g_textState.halign) {
    case TEXT_ALIGN_CENTRE: return -width * 0.5f;
    case TEXT_ALIGN_RIGHT: return -width;
    default: return 0.0f;
    }
}

// The lines of the text and the separation with the picked font; false when
// there is nothing to lay out.
bool LayOut(char* text, int32_t& separation, int32_t limit, CFontLW*& font)
{
    if (text == nullptr) return false;
    // Also sets the measuring font that Text_SplitLines uses next.
    font = Text_PickFont();
    if (font == nullptr) return false;
    Text_SplitLines(text, limit, g_lines);
    // Written back to the caller, so a negative separation is already the line height when
    // positions are worked out.
    separation = Separation(separation, font);
    return true;
}

// Unturned lines placed by the alignment; `draw` draws one line at (x, y).
template <class DrawLine>
void DrawLines(float x, float y, char* text, int32_t separation, int32_t limit, DrawLine draw)
{
    CFontLW* font;
    if (!LayOut(text, separation, limit, font)) return;
    const int32_t n = g_lines.Count();
    // The block counts a full separation per line, halved as an integer: three lines at 15 move up
    // by 22.
    if (g_textState.valign == TEXT_ALIGN_MIDDLE) y -= float(separation * n / 2);
    else if (g_textState.valign == TEXT_ALIGN_BOTTOM) y -= float(separation * n);
    for (int32_t i = 0; i < n; ++i) {
        const uint16_t* line = g_lines.Line(i);
        // Empty lines draw nothing but still take their height.
        if (*line != 0) draw(font, x + AlignOffset(font->StringWidth(line)), y, line);
        y += float(separation);
    }
}

// Lines scaled and turned as a block; `draw` draws one line from its start.
template <class DrawLine>
void DrawLinesTransformed(float x, float y, char* text, int32_t separation, int32_t limit, float xscale,
                          float yscale, float angle, DrawLine draw)
{
    CFontLW* font;
    if (!LayOut(text, separation, limit, font)) return;
    const int32_t n = g_lines.Count();
    const float a = angle * 3.1415927f / 180.0f;
    const float cosA = std::cos(a), sinA = std::sin(a);
    // The step from one line to the next, at right angles to the text: at 90 degrees it points
    // right, so later lines stand to the right of earlier ones.
    const float dx = sinA * yscale * float(separation), dy = cosA * yscale * float(separation);
    if (g_textState.valign == TEXT_ALIGN_MIDDLE) {
        // The block moves back along that same step, so the vertical alignment turns with the
        // text.
        x -= float(n) * dx * 0.5f;
        y -= float(n) * dy * 0.5f;
    } else if (g_textState.valign == TEXT_ALIGN_BOTTOM) {
        x -= float(n) * dx;
        y -= float(n) * dy;
    }
    for (int32_t i = 0; i < n; ++i) {
        const uint16_t* line = g_lines.Line(i);
        if (*line != 0) {
            const float offset = AlignOffsetScaled(float(font->StringWidth(line)) * xscale);
            draw(font, x + offset * cosA, y - offset * sinA, line);
        }
        x += dx;
        y += dy;
    }
}

int32_t ValidAlign(int32_t align)
{
    return align >= 0 && align <= 2 ? align : 0;
}

} // namespace

void Text_SetFont(int32_t index)
{
    if (Font_Exists(index)) {
        g_textState.currentFont = index;
    } else {
        // Made here already, so the fallback is ready before the first draw.
        Font_CreateDefault();
        g_textState.currentFont = -1;
    }
}

int32_t Text_GetFont()
{
    return g_textState.currentFont;
}

void Text_SetHAlign(int32_t align)
{
    g_textState.halign = ValidAlign(align);
}

void Text_SetVAlign(int32_t align)
{
    g_textState.valign = ValidAlign(align);
}

int32_t Text_GetHAlign()
{
    return g_textState.halign;
}

int32_t Text_GetVAlign()
{
    return g_textState.valign;
}

CFontLW* Text_PickFont()
{
    // Looked up anew on each pick: if the current font has been deleted, the built-in font stands
    // in while the current index stays as it was.
    CFontLW* font = Font_Get(g_textState.currentFont);
    g_textState.measuringFont = font != nullptr ? font : Font_CreateDefault();
    return g_textState.measuringFont;
}

void Text_ResetState()
{
    g_textState.currentFont = -1;
    g_textState.halign = TEXT_ALIGN_LEFT;
    g_textState.valign = TEXT_ALIGN_TOP;
    // Drops the remembered pointer, which may refer to a font that is being destroyed.
    g_textState.measuringFont = nullptr;
    Draw_SetAlpha(1.0f);
    Draw_SetColour(0);
}

void Text_Shutdown()
{
    // The state is reset right after, as the measuring font may be this one.
    Font_DestroyDefault();
    Text_ResetState();
    // A fresh list gives back the memory that Clear would keep.
    g_lines = TextLineList();
}

void Text_SplitLines(char* text, int32_t limit, TextLineList& lines)
{
    if (text == nullptr) return;
    lines.Clear();
    // Must come before decoding, so that the splitters see the converted breaks.
    Text_HashToNewline(text);
    // Decoding moves p forward. Only the low 16 bits of a code are kept.
    for (const char* p = text; *p != 0;) lines.buffer.push_back(uint16_t(UTF8_DecodeChar(p)));
    // Both splitters rely on this closing zero.
    lines.buffer.push_back(0);
    // A direct caller may not have picked a font yet. With none to measure by, the text is split
    // at breaks only.
    CFontLW* font = g_textState.measuringFont != nullptr ? g_textState.measuringFont : Text_PickFont();
    if (limit < 0 || font == nullptr) SplitAtBreaks(lines);
    else SplitToWidth(lines, limit, font);
}

int32_t Text_Width(char* text, int32_t limit)
{
    // Only there to satisfy LayOut; the width does not depend on it.
    int32_t separation = 0;
    CFontLW* font;
    if (!LayOut(text, separation, limit, font)) return 0;
    int32_t widest = 0;
    for (int32_t i = 0; i < g_lines.Count(); ++i) widest = std::max(widest, font->StringWidth(g_lines.Line(i)));
    return widest;
}

int32_t Text_Height(char* text, int32_t separation, int32_t limit)
{
    CFontLW* font;
    // No lines means height 0; the formula below would otherwise subtract a separation.
    if (!LayOut(text, separation, limit, font) || g_lines.Count() == 0) return 0;
    // Separations lie only between lines: line height 16, separation 20 and three lines give 56.
    return font->GetLineHeight() + separation * (g_lines.Count() - 1);
}

void Text_Draw(float x, float y, char* text, int32_t separation, int32_t limit)
{
    const TextMarker marker;
    // Read once, so the whole text shares one colour and alpha.
    const uint32_t colour = Draw_GetColour();
    const float alpha = Draw_GetAlpha();
    DrawLines(x, y, text, separation, limit, [&](CFontLW* font, float lx, float ly, const uint16_t* line) {
        font->DrawText(lx, ly, line, colour, alpha);
    });
}

void Text_DrawTransformed(float x, float y, char* text, int32_t separation, int32_t limit, float xscale, float yscale,
                          float angle)
{
    const TextMarker marker;
    const uint32_t colour = Draw_GetColour();
    const float alpha = Draw_GetAlpha();
    DrawLinesTransformed(x, y, text, separation, limit, xscale, yscale, angle,
                         [&](CFontLW* font, float lx, float ly, const uint16_t* line) {
                             // The scale and angle must match those given to the layout, or the
                             // lines would drift from their alignment.
                             font->DrawTextTransformed(lx, ly, line, xscale, yscale, angle, colour, alpha);
                         });
}

void Text_DrawColour(float x, float y, char* text, int32_t separation, int32_t limit, uint32_t c1, uint32_t c2,
                     uint32_t c3, uint32_t c4, float alpha)
{
    // The colours and alpha come from the caller; the current draw colour and alpha are not
    // consulted.
    DrawLines(x, y, text, separation, limit, [&](CFontLW* font, float lx, float ly, const uint16_t* line) {
        font->DrawTextColour(lx, ly, line, c1, c2, c3, c4, alpha);
    });
}

void Text_DrawColourTransformed(float x, float y, char* text, int32_t separation, int32_t limit, float xscale,
                                float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                float alpha)
{
    DrawLinesTransformed(x, y, text, separation, limit, xscale, yscale, angle,
                         [&](CFontLW* font, float lx, float ly, const uint16_t* line) {
                             font->DrawTextColourTransformed(lx, ly, line, xscale, yscale, angle, c1, c2, c3, c4,
                                                             alpha);
                         });
}

int32_t WideString_Length(const uint16_t* text)
{
    // The text must not be null; an empty one gives 0.
    int32_t length = 0;
    while (text[length] != 0) ++length;
    return length;
}
