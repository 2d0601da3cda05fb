// The text built-ins and the font entries compiled code calls directly: they
// convert their arguments and hand the call to the text module, which splits
// the text at "#" and line breaks, places it by the alignment and draws it
// with the current font (the built-in font when the index names none).
#include "Function/Function_GraphicsRoutines.h"

#include "Base/Error.h"
#include "Font/Font_Main.h"
#include "Font/Font_Text.h"
#include "Function/Function_Math.h"
#include "Platform/MemoryManager.h"

namespace {

float F(RValue* args, int i)
{
    return GetArgFloat(args, i);
}

// A text block of the memory manager, freed when the call ends.
class OwnedText {
public:
    explicit OwnedText(char* text) : m_text(text) {}
    ~OwnedText() { MemoryManager::Free(m_text); }
    OwnedText(const OwnedText&) = delete;
    OwnedText& operator=(const OwnedText&) = delete;
    char* Get() const { return m_text; }

private:
    char* m_text;
};

// The text to draw: argument 2 of any kind as the `string` built-in writes
// it (whole reals without decimals, others with two), in a block of its own
// that the text module may change in place.
OwnedText ArgumentText(RValue* args)
{
    return OwnedText(Math_ValueToNewText(args[2]));
}

// The text to measure: argument 0 as a string (another kind is the getter's
// error and measures 0), copied, since measuring converts "#" in place.
OwnedText MeasuredText(RValue* args)
{
    return OwnedText(StringDuplicate(GetArgString(args, 0)));
}

// The font of argument 0; null after reporting a font that does not exist.
CFontLW* TextureFont(RValue* args)
{
    CFontLW* font = Font_Get(GetArgInt32(args, 0));
    if (font == nullptr) Error_ReportRuntime("trying to get texture from non-existing font", false);
    return font;
}

} // namespace

void Draw_SetFont(int32_t font) { Text_SetFont(font); }
void Draw_SetHAlign(int32_t alignment) { Text_SetHAlign(alignment); }
void Draw_SetVAlign(int32_t alignment) { Text_SetVAlign(alignment); }

LW_GRAPHICS_ROUTINE(F_DrawSetFont) { Text_SetFont(GetArgInt32(args, 0)); }
LW_GRAPHICS_ROUTINE(F_DrawSetHAlign) { Text_SetHAlign(GetArgInt32(args, 0)); }
LW_GRAPHICS_ROUTINE(F_DrawSetVAlign) { Text_SetVAlign(GetArgInt32(args, 0)); }

// ---------------------------------------------------------------------------
// Measuring. The separation of string_width_ext is read and not used.

LW_GRAPHICS_ROUTINE(F_StringWidth)
{
    const OwnedText text = MeasuredText(args);
    ValueSetReal(result, Text_Width(text.Get(), -1));
}

LW_GRAPHICS_ROUTINE(F_StringHeight)
{
    const OwnedText text = MeasuredText(args);
    ValueSetReal(result, Text_Height(text.Get(), -1, -1));
}

LW_GRAPHICS_ROUTINE(F_StringWidthExt)
{
    const OwnedText text = MeasuredText(args);
    (void)GetArgInt32(args, 1);
    ValueSetReal(result, Text_Width(text.Get(), GetArgInt32(args, 2)));
}

LW_GRAPHICS_ROUTINE(F_StringHeightExt)
{
    const OwnedText text = MeasuredText(args);
    const int32_t separation = GetArgInt32(args, 1);
    ValueSetReal(result, Text_Height(text.Get(), separation, GetArgInt32(args, 2)));
}

// ---------------------------------------------------------------------------
// Drawing: x, y, text, then [separation, width limit], then [x scale, y
// scale, angle], then [four corner colours, alpha]; a negative separation is
// the font's line height, a negative limit none. The forms without colours
// draw in the draw colour and alpha.

LW_GRAPHICS_ROUTINE(F_DrawText)
{
    const OwnedText text = ArgumentText(args);
    Text_Draw(F(args, 0), F(args, 1), text.Get(), -1, -1);
}

LW_GRAPHICS_ROUTINE(F_DrawTextExt)
{
    const OwnedText text = ArgumentText(args);
    Text_Draw(F(args, 0), F(args, 1), text.Get(), GetArgInt32(args, 3), GetArgInt32(args, 4));
}

LW_GRAPHICS_ROUTINE(F_DrawTextTransformed)
{
    const OwnedText text = ArgumentText(args);
    Text_DrawTransformed(F(args, 0), F(args, 1), text.Get(), -1, -1, F(args, 3), F(args, 4), F(args, 5));
}

LW_GRAPHICS_ROUTINE(F_DrawTextExtTransformed)
{
    const OwnedText text = ArgumentText(args);
    Text_DrawTransformed(F(args, 0), F(args, 1), text.Get(), GetArgInt32(args, 3), GetArgInt32(args, 4), F(args, 5),
                         F(args, 6), F(args, 7));
}

LW_GRAPHICS_ROUTINE(F_DrawTextColour)
{
    const OwnedText text = ArgumentText(args);
    Text_DrawColour(F(args, 0), F(args, 1), text.Get(), -1, -1, Graphics_ArgColour(args, 3),
                    Graphics_ArgColour(args, 4), Graphics_ArgColour(args, 5), Graphics_ArgColour(args, 6), F(args, 7));
}

LW_GRAPHICS_ROUTINE(F_DrawTextExtColour)
{
    const OwnedText text = ArgumentText(args);
    Text_DrawColour(F(args, 0), F(args, 1), text.Get(), GetArgInt32(args, 3), GetArgInt32(args, 4),
                    Graphics_ArgColour(args, 5), Graphics_ArgColour(args, 6), Graphics_ArgColour(args, 7),
                    Graphics_ArgColour(args, 8), F(args, 9));
}

LW_GRAPHICS_ROUTINE(F_DrawTextTransformedColour)
{
    const OwnedText text = ArgumentText(args);
    Text_DrawColourTransformed(F(args, 0), F(args, 1), text.Get(), -1, -1, F(args, 3), F(args, 4), F(args, 5),
                               Graphics_ArgColour(args, 6), Graphics_ArgColour(args, 7), Graphics_ArgColour(args, 8),
                               Graphics_ArgColour(args, 9), F(args, 10));
}

LW_GRAPHICS_ROUTINE(F_DrawTextExtTransformedColour)
{
    const OwnedText text = ArgumentText(args);
    Text_DrawColourTransformed(F(args, 0), F(args, 1), text.Get(), GetArgInt32(args, 3), GetArgInt32(args, 4),
                               F(args, 5), F(args, 6), F(args, 7), Graphics_ArgColour(args, 8),
                               Graphics_ArgColour(args, 9), Graphics_ArgColour(args, 10),
                               Graphics_ArgColour(args, 11), F(args, 12));
}

// ---------------------------------------------------------------------------
// The texture of a font: its page entry, else its own texture (the glyph
// cache of a TrueType font); the UVs are the first four of sprite_get_uvs.

LW_GRAPHICS_ROUTINE(F_FontGetTexture)
{
    if (const CFontLW* font = TextureFont(args)) Graphics_SetTextureResult(result, font->GetTexture());
}

LW_GRAPHICS_ROUTINE(F_FontGetUVs)
{
    if (const CFontLW* font = TextureFont(args)) Graphics_TextureUVsResult(result, font->GetTexture(), 4);
}
