// Image decoding by signature, and the size rule every decoder applies.
#include "Graphics_API/Graphics_ImageDecode.h"

#include "Graphics_API/Graphics_Bitmap.h"
#include "Platform/MemoryManager.h"
#include "Support/Support_Stream.h"

#include <cstring>
#include <memory>

bool Image_SizeIsValid(int64_t width, int64_t height)
{
    // Both sides are bounded before the product is formed, so it reaches at most 2^28. The area
    // rule still matters: 16384 × 4096 is exactly 2^26 and passes, 16384 × 4097 does not.
    return width > 0 && height > 0 && width <= IMAGE_MAX_SIDE && height <= IMAGE_MAX_SIDE &&
           width * height <= IMAGE_MAX_PIXELS;
}

namespace {

uint32_t* DecodeBMP(const uint8_t* bytes, uint32_t count, int32_t* width, int32_t* height)
{
    MemoryStream stream;
    stream.Write(bytes, count);
    // Rewinds, so that the bitmap loads from the first byte written.
    stream.SetPosition(0);
    TBitmap bitmap;
    bitmap.LoadFromStream(&stream);
    std::unique_ptr<CBitmap32> image(CBitmap32::ConstructOpaque(&bitmap, false, false));
    if (!image->IsValid())
        return nullptr;
    const size_t bytesOut = size_t(image->GetByteSize());
    // The pixels are copied because the image frees its own when this function returns, while the
    // caller needs a block it can release through MemoryManager.
    auto* pixels = static_cast<uint32_t*>(MemoryManager::Alloc(bytesOut, __FILE__, __LINE__, false));
    std::memcpy(pixels, image->GetData(), bytesOut);
    *width = image->GetWidth();
    *height = image->GetHeight();
    return pixels;
}

} // namespace

uint32_t* Image_Decode(const uint8_t* bytes, uint32_t count, int32_t* width, int32_t* height)
{
    *width = *height = -1;
    // Four bytes is the longest signature tested below, so this check keeps those reads inside the
    // data.
    if (!bytes || count < 4)
        return nullptr;
    if (bytes[0] == 0x89 && std::memcmp(bytes + 1, "PNG", 3) == 0)
        return Png_DecodeToArray(bytes, count, width, height);
    if (bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return JpegDecode(bytes, count, width, height);
    if (std::memcmp(bytes, "GIF8", 4) == 0)
        return GifDecode(bytes, count, width, height);
    if (bytes[0] == 'B' && bytes[1] == 'M')
        return DecodeBMP(bytes, count, width, height);
    if (std::memcmp(bytes, "DDS ", 4) == 0)
        return DdsDecode(bytes, count, width, height);
    // An unknown signature leaves both sizes at -1.
    return nullptr;
}
