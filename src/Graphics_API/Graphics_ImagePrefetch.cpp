/*
 * Queues PNG decodes on a shared DecodeAhead object and later hands each result's pixels over to
 * the caller that asks for the same bytes.
 */
#include "Graphics_API/Graphics_ImagePrefetch.h"

#include "Graphics_API/Graphics_ImageDecode.h"
#include "Platform/MemoryManager.h"
#include "Platform/Platform_DecodeAhead.h"

#include <memory>

namespace {

struct FreePixels {
    void operator()(uint32_t* pixels) const { MemoryManager::Free(pixels); }
};

struct DecodedImage {
    std::unique_ptr<uint32_t, FreePixels> pixels;
    int32_t width = -1, height = -1;
};

DecodeAhead<DecodedImage> s_prefetch;

} // namespace

void ImagePrefetch_Start(const std::vector<EncodedImage>& images)
{
    s_prefetch.Start(images, [](const EncodedBytes& image) {
        DecodedImage decoded;
        // The quiet decoder leaves the held image and the console alone. A failure stays as null
        // pixels with sizes of -1.
        decoded.pixels.reset(Png_DecodeQuietly(image.bytes, image.count, &decoded.width, &decoded.height));
        return decoded;
    });
}

uint32_t* ImagePrefetch_Take(const uint8_t* bytes, uint32_t count, int32_t* width, int32_t* height)
{
    std::optional<DecodedImage> decoded = s_prefetch.Take(bytes, count);
    // Without an entry, width and height are left unwritten.
    if (!decoded) return nullptr;
    *width = decoded->width;
    *height = decoded->height;
    return decoded->pixels.release();
}

void ImagePrefetch_Finish()
{
    s_prefetch.Finish();
}
