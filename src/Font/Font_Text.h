// Text layout: the text state (current font, alignments), the split of a
// script text into lines at "#" and line breaks and, with a width limit, at
// word boundaries, and the drawing and measuring of those lines placed by the
// alignment, plain, scaled and turned as a block, or in four corner colours.
// These are the engine entry points of the text built-ins.
//
// The UTF-8 text handed to these operations is changed in place by the "#"
// conversion: callers pass a copy they own. A negative separation means the
// font's line height; a negative width limit means none. Widths, offsets and
// limits are in unscaled font units. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CFontLW;

enum : int32_t { TEXT_ALIGN_LEFT = 0, TEXT_ALIGN_CENTRE = 1, TEXT_ALIGN_RIGHT = 2 };
enum : int32_t { TEXT_ALIGN_TOP = 0, TEXT_ALIGN_MIDDLE = 1, TEXT_ALIGN_BOTTOM = 2 };

struct TextState {
    int32_t currentFont = -1; // -1 (or any index naming no font): the built-in font
    int32_t halign = TEXT_ALIGN_LEFT;
    int32_t valign = TEXT_ALIGN_TOP;
    CFontLW* measuringFont = nullptr;
};
extern TextState g_textState;

// The lines of a text: one UTF-16 buffer with a zero at each line's end.
struct TextLineList {
    std::vector<uint16_t> buffer;
    std::vector<uint32_t> starts; // where each line starts in the buffer

    int32_t Count() const { return int32_t(starts.size()); }
    const uint16_t* Line(int32_t i) const { return buffer.data() + starts[std::size_t(i)]; }
    void Clear()
    {
        buffer.clear();
        starts.clear();
    }
};

// A font index that names a font becomes current; any other makes the
// built-in font (if needed) and the current font -1.
void Text_SetFont(int32_t index);
int32_t Text_GetFont();
// 0, 1 or 2; any other value gives 0.
void Text_SetHAlign(int32_t align);
void Text_SetVAlign(int32_t align);
int32_t Text_GetHAlign();
int32_t Text_GetVAlign();
// The font the operations use: the current font, else the built-in font
// (null only when the built-in image cannot be made).
CFontLW* Text_PickFont();
// Game restart: font -1, both alignments 0, the draw colour opaque black.
void Text_ResetState();
// Shutdown: the built-in font destroyed and the state reset.
void Text_Shutdown();

// Splits with the measuring font; a null text leaves the list as it was.
void Text_SplitLines(char* text, int32_t limit, TextLineList& lines);
int32_t Text_Width(char* text, int32_t limit);
int32_t Text_Height(char* text, int32_t separation, int32_t limit);
void Text_Draw(float x, float y, char* text, int32_t separation, int32_t limit);
void Text_DrawTransformed(float x, float y, char* text, int32_t separation, int32_t limit, float xscale, float yscale,
                          float angle);
void Text_DrawColour(float x, float y, char* text, int32_t separation, int32_t limit, uint32_t c1, uint32_t c2,
                     uint32_t c3, uint32_t c4, float alpha);
void Text_DrawColourTransformed(float x, float y, char* text, int32_t separation, int32_t limit, float xscale,
                                float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                float alpha);

// Length of a zero-terminated UTF-16 text in 16-bit units.
int32_t WideString_Length(const uint16_t* text);
