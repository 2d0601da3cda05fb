// An offscreen render target for texture tests: drawing goes into a texture
// made as a render target, with the view mapped one unit to one pixel, and
// its pixels are read back as ARGB words (rows top first).
#pragma once

#include "Graphics_API/GraphicsTestWindow.h"

#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_GPUState.h"
#include "Graphics_API/Graphics_RenderTarget.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Graphics_TextureObject.h"

#include <vector>

class TextureTest : public GraphicsTest {
protected:
    // Window, device, an open frame and a cleared width × height target with
    // nearest filtering.
    bool OpenTarget(int32_t width, int32_t height, uint32_t clearColour = 0xFF000000u)
    {
        if (!Open(64, 64))
            return false;
        Start_Frame();
        m_width = width;
        m_height = height;
        m_slot = Texture_CreateEmpty(width, height, true, false, 0);
        m_target = Texture_Get(m_slot);
        if (!m_target || !RenderTarget_Push() || !RenderTarget_Set(0, m_target))
            return false;
        Graphics_SetViewport(0, 0, width, height);
        Graphics_SetViewArea(0.0f, 0.0f, float(width), float(height), 0.0f);
        Graphics_SetTextureInterpolation(false);
        Device_Clear(clearColour, 1.0f, 0, 1);
        return true;
    }

    std::vector<uint32_t> TargetPixels()
    {
        GraphicsFlush();
        std::vector<uint32_t> pixels(size_t(m_width) * size_t(m_height), 0xDEADBEEFu);
        EXPECT_EQ(g_deviceState.device->ReadSurfacePixels(m_target->surface, 0, 0, m_width, m_height, pixels.data()),
                  D3D_OK);
        return pixels;
    }

    // A slot made from ARGB pixels.
    static int32_t SlotOf(const std::vector<uint32_t>& pixels, int32_t width, int32_t height)
    {
        return Texture_Create(width, height, pixels.data(), uint32_t(pixels.size() * 4));
    }

    int32_t m_width = 0, m_height = 0;
    int32_t m_slot = -1;
    TextureObject* m_target = nullptr;
};
