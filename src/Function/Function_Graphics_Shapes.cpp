// The draw colour and alpha, colour arithmetic, blend, colour-write and
// alpha-test states, clears, the untextured shapes, paths and user-built
// primitives. Colours are read as 32-bit integers and passed on unchanged.
#include "Function/Function_GraphicsRoutines.h"

#include "Base/Error.h"
#include "Graphics_API/Graphics_Colour.h"
#include "Graphics_API/Graphics_GPUState.h"
#include "Graphics_API/Graphics_Primitives.h"
#include "Graphics_API/Graphics_UserPrimitive.h"
#include "Path/Path_Main.h"

namespace {

// Shorthand that keeps the long argument lists below readable. Coordinates, sizes and alphas all
// pass through it and are therefore single precision by the time they reach the drawing code.
float F(RValue* args, int i)
{
    return GetArgFloat(args, i);
}

// Most shapes read the outline flag as a boolean; these two as a number.
bool OutlineNumber(RValue* args, int i)
{
    // Any positive number asks for the outline, even 0.3, while 0 and negative numbers ask for a
    // filled shape.
    return GetArgReal(args, i) > 0.0;
}

// Channel n (0 red, 1 green, 2 blue) in 32-bit signed arithmetic: the
// quotient truncates toward zero and the remainder keeps the dividend's sign.
int32_t Channel(RValue* args, int n)
{
    const int32_t colour = GetArgInt32(args, 0);
    const int32_t divisors[] = {1, 256, 65536};
    // For 33023 (0x0080FF) red is 33023 % 256 = 255, green is 33023 / 256 = 128 and blue is 0. For
    // -1 red is -1, but green is 0, because -1 / 256 truncates to 0 first.
    return (colour / divisors[n]) % 256;
}

} // namespace

// ---------------------------------------------------------------------------
// Draw colour and alpha.

LW_GRAPHICS_ROUTINE(F_DrawSetColour) { Draw_SetColour(Graphics_ArgColour(args, 0)); }
LW_GRAPHICS_ROUTINE(F_DrawSetAlpha) { Draw_SetAlpha(F(args, 0)); }
// Only the low 24 bits are handed out, so whatever the draw state keeps in the top byte never
// reaches the game.
LW_GRAPHICS_ROUTINE(F_DrawGetColour) { ValueSetReal(result, double(Draw_GetColour() & 0xFFFFFFu)); }
LW_GRAPHICS_ROUTINE(F_DrawGetAlpha) { ValueSetReal(result, Draw_GetAlpha()); }

// ---------------------------------------------------------------------------
// Colour construction and decomposition.

LW_GRAPHICS_ROUTINE(F_MakeColourRGB)
{
    // 32-bit wrap-around sums, no clamping: 300 red spills into green.
    const uint32_t sum = static_cast<uint32_t>(GetArgInt32(args, 0)) +
                         static_cast<uint32_t>(GetArgInt32(args, 1)) * 256u +
                         static_cast<uint32_t>(GetArgInt32(args, 2)) * 65536u;
    // The sum is built unsigned because wrap-around is defined there, then reread as signed. Red
    // 300 alone gives 300, which decomposes to red 44 and green 1; a blue of 32768 sets the top
    // bit and comes out as -2147483648.
    ValueSetReal(result, static_cast<int32_t>(sum));
}

LW_GRAPHICS_ROUTINE(F_MakeColourHSV)
{
    // Each component wraps to eight bits instead of being clamped: 255 stays, 256 becomes 0, 300
    // becomes 44 and -1 becomes 255. This differs from F_MakeColourRGB, where the excess carries
    // into the next channel.
    const uint32_t hue = GetArgInt32(args, 0) & 0xFF, saturation = GetArgInt32(args, 1) & 0xFF;
    const uint32_t value = GetArgInt32(args, 2) & 0xFF;
    ValueSetReal(result, HSV_ToColour(HSV_Pack(hue, saturation, value)));
}

LW_GRAPHICS_ROUTINE(F_ColourGetRed) { ValueSetReal(result, Channel(args, 0)); }
LW_GRAPHICS_ROUTINE(F_ColourGetGreen) { ValueSetReal(result, Channel(args, 1)); }
LW_GRAPHICS_ROUTINE(F_ColourGetBlue) { ValueSetReal(result, Channel(args, 2)); }
// Hue, saturation and value each run the full conversion and keep one field of it, so asking for
// all three converts the colour three times.
LW_GRAPHICS_ROUTINE(F_ColourGetHue) { ValueSetReal(result, Colour_ToHSV(Graphics_ArgColour(args, 0)).hue); }

LW_GRAPHICS_ROUTINE(F_ColourGetSaturation)
{
    ValueSetReal(result, Colour_ToHSV(Graphics_ArgColour(args, 0)).saturation);
}

LW_GRAPHICS_ROUTINE(F_ColourGetValue) { ValueSetReal(result, Colour_ToHSV(Graphics_ArgColour(args, 0)).value); }

LW_GRAPHICS_ROUTINE(F_MergeColour)
{
    // The amount goes on as given, with no limit to the range 0 to 1 applied at this level.
    ValueSetReal(result, Colour_Merge(Graphics_ArgColour(args, 0), Graphics_ArgColour(args, 1), F(args, 2)));
}

// ---------------------------------------------------------------------------
// Render states.

LW_GRAPHICS_ROUTINE(F_DrawSetBlendMode) { Graphics_SetBlendMode(GetArgInt32(args, 0)); }

LW_GRAPHICS_ROUTINE(F_DrawSetBlendModeExt)
{
    // The two factors are reinterpreted as unsigned and passed on without a check; a negative
    // number arrives as a very large one.
    Graphics_SetBlendFactors(static_cast<uint32_t>(GetArgInt32(args, 0)), static_cast<uint32_t>(GetArgInt32(args, 1)));
}

LW_GRAPHICS_ROUTINE(F_DrawSetColourWriteEnable)
{
    Graphics_SetColourWriteEnable(GetArgBool(args, 0), GetArgBool(args, 1), GetArgBool(args, 2), GetArgBool(args, 3));
}

LW_GRAPHICS_ROUTINE(F_DrawSetAlphaTest) { Graphics_SetAlphaTest(GetArgBool(args, 0)); }

LW_GRAPHICS_ROUTINE(F_DrawSetAlphaTestRefValue)
{
    // No range is enforced here either: -1 would be passed down as 4294967295.
    Graphics_SetAlphaTestRef(static_cast<uint32_t>(GetArgInt32(args, 0)));
}

LW_GRAPHICS_ROUTINE(F_DrawGetAlphaTest) { ValueSetReal(result, Graphics_GetAlphaTest() ? 1 : 0); }
LW_GRAPHICS_ROUTINE(F_DrawGetAlphaTestRefValue) { ValueSetReal(result, double(Graphics_GetAlphaTestRef())); }

// ---------------------------------------------------------------------------
// Clears.

LW_GRAPHICS_ROUTINE(F_DrawClear) { Draw_Clear(Graphics_ArgColour(args, 0) | 0xFF000000u); }
// Here the alpha is the caller's second argument and travels separately, whereas F_DrawClear
// forces the top byte to 0xFF and so always clears to opaque.
LW_GRAPHICS_ROUTINE(F_DrawClearAlpha) { Draw_ClearAlpha(Graphics_ArgColour(args, 0), F(args, 1)); }

// ---------------------------------------------------------------------------
// Shapes in the draw colour.

LW_GRAPHICS_ROUTINE(F_DrawPoint) { Draw_Point(F(args, 0), F(args, 1)); }
LW_GRAPHICS_ROUTINE(F_DrawLine) { Draw_Line(F(args, 0), F(args, 1), F(args, 2), F(args, 3)); }

LW_GRAPHICS_ROUTINE(F_DrawLineWidth)
{
    Draw_LineWidth(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4));
}

LW_GRAPHICS_ROUTINE(F_DrawRectangle)
{
    Draw_Rectangle(F(args, 0), F(args, 1), F(args, 2), F(args, 3), GetArgBool(args, 4));
}

LW_GRAPHICS_ROUTINE(F_DrawRoundRect)
{
    // Both corner sizes are fixed at 10, so the outline flag sits at index 4. The Ext variant
    // reads the sizes from 4 and 5, which moves its flag to 6.
    Draw_RoundRect(F(args, 0), F(args, 1), F(args, 2), F(args, 3), 10, 10, GetArgBool(args, 4));
}

LW_GRAPHICS_ROUTINE(F_DrawRoundRectExt)
{
    Draw_RoundRect(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), OutlineNumber(args, 6));
}

LW_GRAPHICS_ROUTINE(F_DrawTriangle)
{
    Draw_Triangle(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), OutlineNumber(args, 6));
}

LW_GRAPHICS_ROUTINE(F_DrawCircle) { Draw_Circle(F(args, 0), F(args, 1), F(args, 2), GetArgBool(args, 3)); }

LW_GRAPHICS_ROUTINE(F_DrawEllipse)
{
    Draw_Ellipse(F(args, 0), F(args, 1), F(args, 2), F(args, 3), GetArgBool(args, 4));
}

LW_GRAPHICS_ROUTINE(F_DrawArrow) { Draw_Arrow(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4)); }

LW_GRAPHICS_ROUTINE(F_DrawButton)
{
    Draw_Button(F(args, 0), F(args, 1), F(args, 2), F(args, 3), GetArgBool(args, 4));
}

LW_GRAPHICS_ROUTINE(F_DrawHealthBar)
{
    // The two end colours are read up front because each is used twice: as itself, and in the
    // blend for the middle of the bar.
    const uint32_t minimum = Graphics_ArgColour(args, 6), maximum = Graphics_ArgColour(args, 7);
    // The game supplies only the two ends; the colour between them is derived as their half-way
    // merge. Argument order matters here, since the drawing call takes minimum, middle, maximum in
    // a row.
    Draw_HealthBar(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), Graphics_ArgColour(args, 5), minimum,
                   Colour_Merge(minimum, maximum, 0.5f), maximum, GetArgInt32(args, 8), GetArgBool(args, 9),
                   GetArgBool(args, 10));
}

LW_GRAPHICS_ROUTINE(F_DrawPath)
{
    const int32_t path = GetArgInt32(args, 0);
    const float x = F(args, 1), y = F(args, 2);
    const bool absolute = GetArgBool(args, 3);
    // The path index comes straight from the game, so it is tested before use. A missing path is
    // reported and nothing is drawn.
    if (!Path_Exists(path)) {
        Error_ReportRuntime("Trying to drawn non-existing path.", false);
        return;
    }
    Path_Draw(path, x, y, absolute);
}

// ---------------------------------------------------------------------------
// Shapes with their own colours (alpha from the draw state).

LW_GRAPHICS_ROUTINE(F_DrawPointColour) { Draw_PointColour(F(args, 0), F(args, 1), Graphics_ArgColour(args, 2)); }

LW_GRAPHICS_ROUTINE(F_DrawLineColour)
{
    Draw_LineColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), Graphics_ArgColour(args, 4),
                    Graphics_ArgColour(args, 5));
}

LW_GRAPHICS_ROUTINE(F_DrawLineWidthColour)
{
    Draw_LineWidthColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), Graphics_ArgColour(args, 5),
                         Graphics_ArgColour(args, 6));
}

LW_GRAPHICS_ROUTINE(F_DrawRectangleColour)
{
    // Four colours follow the four coordinates, which puts the outline flag at index 8 instead of
    // 4 as in F_DrawRectangle.
    Draw_RectangleColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), Graphics_ArgColour(args, 4),
                         Graphics_ArgColour(args, 5), Graphics_ArgColour(args, 6), Graphics_ArgColour(args, 7),
                         GetArgBool(args, 8));
}

LW_GRAPHICS_ROUTINE(F_DrawRoundRectColour)
{
    // The same fixed corner size of 10 as in F_DrawRoundRect, so the plain and the coloured
    // version have matching outlines. The colours start at index 4 here and at 6 in the Ext
    // variant.
    Draw_RoundRectColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), 10, 10, Graphics_ArgColour(args, 4),
                         Graphics_ArgColour(args, 5), GetArgBool(args, 6));
}

LW_GRAPHICS_ROUTINE(F_DrawRoundRectColourExt)
{
    Draw_RoundRectColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                         Graphics_ArgColour(args, 6), Graphics_ArgColour(args, 7), GetArgBool(args, 8));
}

LW_GRAPHICS_ROUTINE(F_DrawTriangleColour)
{
    // The flag is read as a boolean here, while F_DrawTriangle goes through OutlineNumber. Keep
    // that difference in mind before merging the two.
    Draw_TriangleColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                        Graphics_ArgColour(args, 6), Graphics_ArgColour(args, 7), Graphics_ArgColour(args, 8),
                        GetArgBool(args, 9));
}

LW_GRAPHICS_ROUTINE(F_DrawCircleColour)
{
    Draw_CircleColour(F(args, 0), F(args, 1), F(args, 2), Graphics_ArgColour(args, 3), Graphics_ArgColour(args, 4),
                      GetArgBool(args, 5));
}

LW_GRAPHICS_ROUTINE(F_DrawEllipseColour)
{
    Draw_EllipseColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), Graphics_ArgColour(args, 4),
                       Graphics_ArgColour(args, 5), GetArgBool(args, 6));
}

// This changes shared drawing state instead of drawing, and the value is handed on without a limit
// being applied here.
LW_GRAPHICS_ROUTINE(F_DrawSetCirclePrecision) { Draw_SetCirclePrecision(GetArgInt32(args, 0)); }

// ---------------------------------------------------------------------------
// User primitives.

LW_GRAPHICS_ROUTINE(F_DrawPrimitiveBegin) { Draw_PrimitiveBegin(GetArgInt32(args, 0), -1); }

LW_GRAPHICS_ROUTINE(F_DrawPrimitiveBeginTexture)
{
    // The texture argument may be an integer or a pointer, so it must not be narrowed with
    // GetArgInt32. F_DrawPrimitiveBegin passes -1 in the same place to start without a texture.
    Draw_PrimitiveBegin(GetArgInt32(args, 0), GetArgIntOrPointer(args, 1));
}

// None of the vertex calls names a primitive, so they rely on the one opened by the last begin.
// The game has to call begin, then the vertices, then end.
LW_GRAPHICS_ROUTINE(F_DrawPrimitiveEnd) { Draw_PrimitiveEnd(); }
LW_GRAPHICS_ROUTINE(F_DrawVertex) { Draw_Vertex(F(args, 0), F(args, 1)); }

LW_GRAPHICS_ROUTINE(F_DrawVertexColour)
{
    // Alpha is given per vertex here, at index 3, unlike the coloured shapes above, which take it
    // from the draw state.
    Draw_VertexColour(F(args, 0), F(args, 1), Graphics_ArgColour(args, 2), F(args, 3));
}

// Position comes first, then the texture coordinates; the coloured variant adds the colour at
// index 4 and alpha at 5.
LW_GRAPHICS_ROUTINE(F_DrawVertexTexture) { Draw_VertexTexture(F(args, 0), F(args, 1), F(args, 2), F(args, 3)); }

LW_GRAPHICS_ROUTINE(F_DrawVertexTextureColour)
{
    Draw_VertexTextureColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), Graphics_ArgColour(args, 4),
                             F(args, 5));
}
