#include "Graphics_API/Graphics_RenderTarget.h"

bool RenderTarget_Push()
{
    return false;
}

bool RenderTarget_Pop()
{
    return false;
}

void RenderTarget_PopAll() {}

int32_t RenderTarget_Depth()
{
    return 0;
}

void TextureStage_Bind(int32_t, TextureObject*) {}

void TextureStage_SetBlending(bool) {}
