// CBitmap32: the plain 32-bit ARGB image with its editing operations.
#include "Graphics_API/Graphics_Bitmap.h"

#include "Graphics_API/Graphics_ImageDecode.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// ANDing a pixel with this mask sets its alpha to 0 but keeps its colour, the state
// RemoveBackground and BleedIntoTransparent leave cleared pixels in.
constexpr uint32_t kRGB = 0x00FFFFFFu;

uint32_t AlphaOf(uint32_t p)
{
    return p >> 24;
}

// Colour value (red in the low byte) to an opaque ARGB pixel.
uint32_t OpaquePixel(uint32_t colour)
{
    // Red and blue change places: 0x00112233 (red 0x33, blue 0x11) becomes 0xFF332211. The top
    // byte of the colour value is dropped.
    return 0xFF000000u | (colour & 0xFF) << 16 | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

// Each channel of two colour values blended at t, rounded to nearest.
uint32_t Colour_Lerp(uint32_t a, uint32_t b, double t)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        // Here t must lie within 0..1, since a result outside 0..255 would spill into the next
        // channel. For 0 and 255 at t = 0.5 the mix is 127.5, which lround takes up to 128. The
        // top byte of the result stays 0.
        double ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        out |= uint32_t(std::lround((1.0 - t) * ca + t * cb)) << shift;
    }
    return out;
}

} // namespace

CBitmap32::~CBitmap32()
{
    MemoryManager::Free(m_pixels);
}

// Drops the old pixels and ends in one of two states: valid with a block of the new size, or
// invalid with null pixels and all sizes 0. Callers test m_valid afterwards instead of a return
// value. The fields are cleared before the size test so that a refused size cannot leave a pointer
// to freed memory.
void CBitmap32::Reset(int32_t width, int32_t height)
{
    MemoryManager::Free(m_pixels);
    m_pixels = nullptr;
    m_valid = false;
    m_width = m_height = m_byteSize = 0;
    if (!Image_SizeIsValid(width, height))
        return;
    m_width = width;
    m_height = height;
    // The product is 32-bit signed, so width × height must stay below 2^29; the size test has to
    // come first.
    m_byteSize = width * height * 4;
    m_pixels = static_cast<uint32_t*>(MemoryManager::Alloc(size_t(m_byteSize), __FILE__, __LINE__, true));
    m_valid = true;
}

CBitmap32* CBitmap32::ConstructCopy(const CBitmap32& other)
{
    auto* bitmap = new CBitmap32;
    // An invalid source gives an invalid bitmap, not a null pointer. The caller owns the new
    // object in either case.
    bitmap->Assign(other);
    return bitmap;
}

CBitmap32* CBitmap32::ConstructPart(const CBitmap32& other, int32_t x, int32_t y, int32_t width, int32_t height)
{
    auto* bitmap = new CBitmap32;
    // The far edges are tested by subtraction because x + width could overflow for large
    // arguments. In an image 10 wide, x = 8 allows a width of at most 2.
    if (!other.m_valid || x < 0 || y < 0 || width <= 0 || height <= 0 || width > other.m_width - x ||
        height > other.m_height - y)
        return bitmap;
    bitmap->Reset(width, height);
    for (int32_t row = 0; row < height; ++row)
        std::memcpy(bitmap->m_pixels + size_t(row) * width, other.m_pixels + size_t(y + row) * other.m_width + x,
                    size_t(width) * 4);
    return bitmap;
}

CBitmap32* CBitmap32::ConstructFilled(int32_t width, int32_t height, uint32_t colour)
{
    auto* bitmap = new CBitmap32;
    // A side of 0 or less becomes 1, so a 0 × 0 request gives a single pixel. A side that is too
    // large can still be refused, hence the test of m_valid.
    bitmap->Reset(std::max(width, 1), std::max(height, 1));
    if (bitmap->m_valid)
        std::fill(bitmap->m_pixels, bitmap->m_pixels + size_t(bitmap->m_width) * bitmap->m_height,
                  OpaquePixel(colour));
    return bitmap;
}

CBitmap32* CBitmap32::ConstructFromPixels(uint32_t* pixels, int32_t width, int32_t height)
{
    auto* bitmap = new CBitmap32;
    // Ownership passes even when the call fails: refused pixels are freed here, so the caller must
    // not touch them afterwards.
    if (!pixels || !Image_SizeIsValid(width, height)) {
        MemoryManager::Free(pixels);
        return bitmap;
    }
    bitmap->m_pixels = pixels;
    bitmap->m_width = width;
    bitmap->m_height = height;
    bitmap->m_byteSize = width * height * 4;
    bitmap->m_valid = true;
    return bitmap;
}

// Applies the loading options: remove the background (and bleed colours into
// the cleared pixels), then smooth the edges.
static CBitmap32* ApplyOptions(CBitmap32* bitmap, bool removeBackground, bool smooth)
{
    // Smoothing is tied to background removal; smooth on its own does nothing. The order matters
    // because SmoothEdges works outwards from the pixels whose alpha the removal has set to 0.
    if (removeBackground) {
        bitmap->RemoveBackground();
        if (smooth)
            bitmap->SmoothEdges();
    }
    return bitmap;
}

// Takes only 32-bit sources and copies their alpha as it is. A null source, another format or a
// failed Lock gives an invalid bitmap rather than null.
CBitmap32* CBitmap32::ConstructWithAlpha(TBitmap* source, bool removeBackground, bool smooth)
{
    auto* bitmap = new CBitmap32;
    if (!source || source->GetFormat() != BITMAP_32BIT)
        return bitmap;
    uint8_t* row = nullptr;
    int32_t pitch = 0;
    uint8_t* pixels = source->Lock(0, &row, &pitch);
    if (!pixels)
        return bitmap;
    bitmap->Reset(source->GetWidth(), source->GetHeight());
    // Copied row by row because the source advances by its own pitch while the rows here are
    // packed.
    for (int32_t y = 0; bitmap->m_valid && y < bitmap->m_height; ++y)
        std::memcpy(bitmap->m_pixels + size_t(y) * bitmap->m_width, pixels + int64_t(y) * pitch,
                    size_t(bitmap->m_width) * 4);
    return ApplyOptions(bitmap, removeBackground, smooth);
}

CBitmap32* CBitmap32::ConstructFromRGB(TBitmap* source)
{
    auto* bitmap = new CBitmap32;
    // A null source gets format 0, which is neither accepted format, so the one test below covers
    // both cases.
    const int32_t format = source ? source->GetFormat() : 0;
    if (format != BITMAP_24BIT && format != BITMAP_32BIT)
        return bitmap;
    uint8_t* row = nullptr;
    int32_t pitch = 0;
    uint8_t* pixels = source->Lock(0, &row, &pitch);
    if (!pixels)
        return bitmap;
    // For a 32-bit source the fourth byte is stepped over, never read, and every pixel gets alpha
    // 255. The bytes 0x10, 0x20, 0x30 become 0xFF302010.
    const int step = format == BITMAP_24BIT ? 3 : 4;
    bitmap->Reset(source->GetWidth(), source->GetHeight());
    for (int32_t y = 0; bitmap->m_valid && y < bitmap->m_height; ++y) {
        const uint8_t* in = pixels + int64_t(y) * pitch;
        uint32_t* out = bitmap->m_pixels + size_t(y) * bitmap->m_width;
        for (int32_t x = 0; x < bitmap->m_width; ++x, in += step)
            out[x] = 0xFF000000u | uint32_t(in[2]) << 16 | uint32_t(in[1]) << 8 | in[0];
    }
    return bitmap;
}

CBitmap32* CBitmap32::ConstructOpaque(TBitmap* source, bool removeBackground, bool smooth)
{
    // The image is fully opaque before the options run, so any transparency in the result comes
    // from the background removal or the smoothing.
    return ApplyOptions(ConstructFromRGB(source), removeBackground, smooth);
}

CBitmap32* CBitmap32::ConstructFromTBitmap(TBitmap* source, bool removeBackground, bool smooth, bool keepAlpha)
{
    // With keepAlpha a 24-bit source gives an invalid bitmap, since ConstructWithAlpha accepts
    // only the 32-bit format; without it both formats work.
    return keepAlpha ? ConstructWithAlpha(source, removeBackground, smooth)
                     : ConstructOpaque(source, removeBackground, smooth);
}

CBitmap32* CBitmap32::ConstructGradient(int32_t width, int32_t height, uint32_t colour1, uint32_t colour2,
                                        int32_t kind)
{
    auto* bitmap = new CBitmap32;
    const int32_t w = std::max(width, 1), h = std::max(height, 1);
    bitmap->Reset(w, h);
    if (!bitmap->m_valid)
        return bitmap;
    uint32_t* p = bitmap->m_pixels;
    auto at = [&](int32_t x, int32_t y) -> uint32_t& { return p[size_t(y) * w + x]; };
    // Half the shorter side is the number of steps from the border to the middle for kinds 2 and
    // 3.
    const double half = std::min(w, h) / 2.0;
    for (int32_t y = 0; y < h && kind != 3; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            double t;
            // In each kind t starts at 0 (colour1) on the border and stays below 1, so pure
            // colour2 is not quite reached. With w = 4, kind 0 gives 0, 0.25, 0.5, 0.75 and kind 4
            // gives 0, 0.5, 0.5, 0. An unknown kind fills with opaque black, its continue skipping
            // the blend below.
            switch (kind) {
            case 0: t = double(x) / w; break;
            case 1: t = double(y) / h; break;
            case 2: t = std::min({x, w - 1 - x, y, h - 1 - y}) / half; break;
            case 4: t = std::min(x, w - 1 - x) / (w / 2.0); break;
            case 5: t = std::min(y, h - 1 - y) / (h / 2.0); break;
            default: at(x, y) = 0xFF000000u; continue;
            }
            at(x, y) = OpaquePixel(Colour_Lerp(colour1, colour2, t));
        }
    }
    if (kind == 3) {
        // The ellipse is painted as shrinking layers, each over the one before; colour1 stays
        // visible in the corners no layer covers.
        std::fill(p, p + size_t(w) * h, OpaquePixel(colour1));
        // Stopping below half keeps rx and ry above 0, so the divisions are defined. A shorter
        // side of 5 gives i = 0, 1, 2 and radii 2.5, 1.5, 0.5 along it.
        for (int32_t i = 0; i < half; ++i) {
            const uint32_t pixel = OpaquePixel(Colour_Lerp(colour1, colour2, i / half));
            const double rx = (w - 2.0 * i) / 2.0, ry = (h - 2.0 * i) / 2.0;
            for (int32_t y = i; y < h - i; ++y) {
                for (int32_t x = i; x < w - i; ++x) {
                    const double dx = x - w / 2.0, dy = y - h / 2.0;
                    if (dx * dx / (rx * rx) + dy * dy / (ry * ry) <= 1.0)
                        at(x, y) = pixel;
                }
            }
        }
    }
    return bitmap;
}

void CBitmap32::Assign(const CBitmap32& other)
{
    // Without this test Reset would free the very pixels that are to be copied.
    if (&other == this)
        return;
    if (!other.m_valid) {
        // An invalid source empties this image as well instead of leaving its old pixels.
        Reset(0, 0);
        return;
    }
    Reset(other.m_width, other.m_height);
    if (m_valid)
        std::memcpy(m_pixels, other.m_pixels, size_t(m_byteSize));
}

void CBitmap32::SetAlphaFromBitmap(const CBitmap32& other)
{
    if (!m_valid || !other.m_valid)
        return;
    // Only the overlap from the top left corner is changed; pixels beyond the other image keep
    // their alpha.
    const int32_t w = std::min(m_width, other.m_width), h = std::min(m_height, other.m_height);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            uint32_t& pixel = m_pixels[size_t(y) * m_width + x];
            const uint32_t o = other.m_pixels[size_t(y) * other.m_width + x];
            // The mask is the mean of the other image's three channels; its own alpha is ignored.
            // Taking the minimum means a mask can only lower alpha: 255 under grey 64 becomes 64,
            // while 128 under white stays 128.
            const uint32_t grey = (((o >> 16) & 0xFF) + ((o >> 8) & 0xFF) + (o & 0xFF)) / 3;
            pixel = (pixel & kRGB) | std::min(AlphaOf(pixel), grey) << 24;
        }
    }
}

void CBitmap32::Stretch(int32_t width, int32_t height)
{
    // The size is tested before anything changes, because Reset would throw the image away on a
    // refused size.
    if (!m_valid || (width == m_width && height == m_height) || !Image_SizeIsValid(width, height))
        return;
    CBitmap32 old;
    // The old block moves into a local bitmap first, so that Reset does not free it while it is
    // still needed. The local's destructor frees it on return.
    std::swap(old.m_pixels, m_pixels);
    old.m_width = m_width;
    old.m_height = m_height;
    old.m_valid = true;
    Reset(width, height);
    // Each target pixel takes one source pixel, without blending, and the index is rounded down.
    // From 4 columns to 2 it reads columns 0 and 2; from 2 to 4 it reads 0, 0, 1, 1. The products
    // are 64-bit so they cannot overflow.
    for (int32_t y = 0; m_valid && y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            m_pixels[size_t(y) * width + x] =
                old.m_pixels[size_t(int64_t(y) * old.m_height / height) * old.m_width + int64_t(x) * old.m_width / width];
}

void CBitmap32::RemoveBackground()
{
    if (!m_valid)
        return;
    // The background colour is that of the bottom left pixel, as rows run top first. Alpha is left
    // out of the comparison, and matching pixels are cleared wherever they lie, including enclosed
    // areas.
    const uint32_t key = m_pixels[size_t(m_height - 1) * m_width] & kRGB;
    for (int32_t i = 0; i < m_width * m_height; ++i)
        if ((m_pixels[i] & kRGB) == key)
            m_pixels[i] &= kRGB;
    BleedIntoTransparent();
}

void CBitmap32::BleedIntoTransparent()
{
    if (!m_valid)
        return;
    static const int kSteps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (int32_t y = 0; y < m_height; ++y) {
        for (int32_t x = 0; x < m_width; ++x) {
            uint32_t& pixel = m_pixels[size_t(y) * m_width + x];
            if (AlphaOf(pixel) != 0)
                continue;
            // The first neighbour with alpha above 0 wins, in the order left, right, up, down.
            // Diagonals do not count.
            for (const auto& step : kSteps) {
                const int32_t nx = x + step[0], ny = y + step[1];
                if (nx < 0 || ny < 0 || nx >= m_width || ny >= m_height)
                    continue;
                const uint32_t neighbour = m_pixels[size_t(ny) * m_width + nx];
                if (AlphaOf(neighbour) > 0) {
                    // Alpha stays 0, so a changed pixel is never a source for later ones. The pass
                    // can therefore work in place, and colours spread by exactly one pixel.
                    pixel = neighbour & kRGB;
                    break;
                }
            }
        }
    }
}

// Each transparent pixel lowers the alpha of its eight neighbours by 32, so the effect adds up. An
// opaque pixel along a straight edge touches three transparent ones and goes from 255 to 159.
void CBitmap32::SmoothEdges()
{
    if (!m_valid)
        return;
    for (int32_t y = 0; y < m_height; ++y) {
        for (int32_t x = 0; x < m_width; ++x) {
            if (AlphaOf(m_pixels[size_t(y) * m_width + x]) != 0)
                continue;
            for (int32_t ny = std::max(0, y - 1); ny <= std::min(m_height - 1, y + 1); ++ny) {
                for (int32_t nx = std::max(0, x - 1); nx <= std::min(m_width - 1, x + 1); ++nx) {
                    uint32_t& pixel = m_pixels[size_t(ny) * m_width + nx];
                    // The test keeps the subtraction from wrapping around; a pixel that starts at
                    // 255 goes no lower than 31.
                    if (AlphaOf(pixel) >= 32)
                        pixel -= 32u << 24;
                }
            }
        }
    }
}

int32_t* CBitmap32::GetOpaqueBounds() const
{
    auto* bounds = new int32_t[4]{0, 0, 0, 0};
    if (!m_valid || m_width <= 0 || m_height <= 0)
        return bounds;
    // The start values are reversed so that the first pixel found replaces them. Right and bottom
    // are inclusive: a single pixel at (3, 2) gives {3, 2, 3, 2}. A valid image without such a
    // pixel returns these reversed values, not the zeros of an invalid one.
    int32_t left = m_width - 1, top = m_height - 1, right = 0, bottom = 0;
    for (int32_t y = 0; y < m_height; ++y) {
        for (int32_t x = 0; x < m_width; ++x) {
            if (AlphaOf(m_pixels[size_t(y) * m_width + x]) == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    bounds[0] = left, bounds[1] = top, bounds[2] = right, bounds[3] = bottom;
    return bounds;
}

TBitmap* CBitmap32::ToTBitmap() const
{
    if (!m_valid)
        return nullptr;
    // The caller owns the result. Format and sides are set before Lock, which makes the block from
    // them.
    auto* bitmap = new TBitmap;
    bitmap->SetFormat(BITMAP_32BIT);
    bitmap->SetWidth(m_width);
    bitmap->SetHeight(m_height);
    uint8_t* row = nullptr;
    int32_t pitch = 0;
    uint8_t* out = bitmap->Lock(0, &row, &pitch);
    // Pixels are written one after another, which relies on a pitch of exactly width × 4. The
    // pixel 0xFF332211 is stored as the bytes 33, 22, 11, FF. If Lock fails, the bitmap is
    // returned without pixels written.
    for (size_t i = 0; out && i < size_t(m_width) * m_height; ++i) {
        const uint32_t p = m_pixels[i];
        out[4 * i] = uint8_t(p >> 16);
        out[4 * i + 1] = uint8_t(p >> 8);
        out[4 * i + 2] = uint8_t(p);
        out[4 * i + 3] = uint8_t(p >> 24);
    }
    return bitmap;
}
