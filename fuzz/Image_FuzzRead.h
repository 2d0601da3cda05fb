// One fuzz input through each image decoder as the sprite, background and
// texture-page loaders call it: PNG into the held image (then released),
// JPEG and GIF into new pixels, BMP through the by-signature decoder, the
// only way the engine reads one. Shared by the libFuzzer targets and the
// tests that run them over mutated seeds.
#pragma once

#include "FuzzSupport.h"
#include "Graphics_API/Graphics_ImageDecode.h"
#include "Platform/MemoryManager.h"

#include <cstdint>

namespace FuzzImage {

inline uint32_t Count(size_t size)
{
    return size > UINT32_MAX ? UINT32_MAX : uint32_t(size);
}

inline void Png(const uint8_t* data, size_t size)
{
    FuzzSupport::Quiet quiet;
    int32_t width = 0, height = 0;
    if (Png_Decode(data, Count(size), &width, &height) != nullptr) Png_Release();
}

inline void Jpeg(const uint8_t* data, size_t size)
{
    FuzzSupport::Quiet quiet;
    int32_t width = 0, height = 0;
    MemoryManager::Free(JpegDecode(data, Count(size), &width, &height));
}

inline void Gif(const uint8_t* data, size_t size)
{
    FuzzSupport::Quiet quiet;
    int32_t width = 0, height = 0;
    MemoryManager::Free(GifDecode(data, Count(size), &width, &height));
}

inline void Bmp(const uint8_t* data, size_t size)
{
    FuzzSupport::Quiet quiet;
    int32_t width = 0, height = 0;
    MemoryManager::Free(Image_Decode(data, Count(size), &width, &height));
}

} // namespace FuzzImage
