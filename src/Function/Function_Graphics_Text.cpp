// The text built-ins and the font entries compiled code calls directly. They
// do nothing until the text module lands and this file adapts them to it;
// without fonts every font index names none.
#include "Function/Function_GraphicsRoutines.h"

#include "Base/Error.h"

void Draw_SetFont(int32_t) {}
void Draw_SetHAlign(int32_t) {}
void Draw_SetVAlign(int32_t) {}

LW_GRAPHICS_ROUTINE(F_DrawSetFont) {}
LW_GRAPHICS_ROUTINE(F_DrawSetHAlign) {}
LW_GRAPHICS_ROUTINE(F_DrawSetVAlign) {}
LW_GRAPHICS_ROUTINE(F_StringWidth) { ValueSetReal(result, 0); }
LW_GRAPHICS_ROUTINE(F_StringHeight) { ValueSetReal(result, 0); }
LW_GRAPHICS_ROUTINE(F_StringWidthExt) { ValueSetReal(result, 0); }
LW_GRAPHICS_ROUTINE(F_StringHeightExt) { ValueSetReal(result, 0); }
LW_GRAPHICS_ROUTINE(F_DrawText) {}
LW_GRAPHICS_ROUTINE(F_DrawTextExt) {}
LW_GRAPHICS_ROUTINE(F_DrawTextTransformed) {}
LW_GRAPHICS_ROUTINE(F_DrawTextExtTransformed) {}
LW_GRAPHICS_ROUTINE(F_DrawTextColour) {}
LW_GRAPHICS_ROUTINE(F_DrawTextExtColour) {}
LW_GRAPHICS_ROUTINE(F_DrawTextTransformedColour) {}
LW_GRAPHICS_ROUTINE(F_DrawTextExtTransformedColour) {}

LW_GRAPHICS_ROUTINE(F_FontGetTexture)
{
    Error_ReportRuntime("trying to get texture from non-existing font", false);
}

LW_GRAPHICS_ROUTINE(F_FontGetUVs)
{
    Error_ReportRuntime("trying to get texture from non-existing font", false);
}
