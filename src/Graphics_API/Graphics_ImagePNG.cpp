// PNG decoding through libpng: images come out as 8-bit blue, green, red,
// alpha bytes (ARGB words), grey and palette images expanded, a filler alpha
// for images without one, 16-bit channels reduced to 8.
#include "Graphics_API/Graphics_ImageDecode.h"

#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace {

struct PngInput {
    const uint8_t* bytes;
    uint32_t count;
    // Never exceeds count, so count - position cannot wrap.
    uint32_t position;
};

// The held image of Png_Decode.
struct PngHeld {
    // Non-null marks an image as held; the sizes mean nothing without it.
    uint32_t* pixels = nullptr;
    int32_t width = 0, height = 0;
};
PngHeld g_held;

void Png_ReadCallback(png_structp png, png_bytep out, png_size_t length)
{
    auto* input = static_cast<PngInput*>(png_get_io_ptr(png));
    // A request that cannot be met in full is an error, since libpng expects exactly the length it
    // asked for. png_error does not return, so the copy below always has enough bytes.
    if (length > input->count - input->position)
        png_error(png, "read past the end of the data");
    std::memcpy(out, input->bytes + input->position, length);
    input->position += uint32_t(length);
}

// Takes the place of libpng's default handler, which prints warnings to stderr.
void IgnoreWarning(png_structp, png_const_charp) {}

void ReportError(png_structp png, png_const_charp)
{
    // libpng requires an error handler not to return. The jump lands at the setjmp in ReadPNG, and
    // the message is dropped, so the texts given to png_error in this code are not printed.
    png_longjmp(png, 1);
}

// Reads the header (and with pixels set, the whole image) of a PNG in memory.
// Returns the pixels (memory manager) when asked, null on failure or when
// only the size was wanted. Failures go to the runner console when `report`.
bool ReadPNG(const uint8_t* bytes, uint32_t count, int32_t* width, int32_t* height, uint32_t** pixels,
             bool report = true)
{
    *width = *height = -1;
    // The count is tested first because png_sig_cmp reads eight bytes.
    if (!bytes || count < 8 || png_sig_cmp(bytes, 0, 8) != 0) {
        if (report) g_runnerConsole->Output("Not a PNG\n");
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ReportError, IgnoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // Reading starts after the signature, which is already checked; png_set_sig_bytes below tells
    // libpng the same number, and the two must agree.
    PngInput input{bytes, count, 8};
    // Volatile: written after setjmp and read after a longjmp back here.
    uint32_t* volatile result = nullptr;
    png_bytep* volatile rows = nullptr;
    // Each libpng error from here on resumes at this point. The two pointers are still null if it
    // came before their allocation, and hold the blocks to free if it came later.
    if (setjmp(png_jmpbuf(png))) {
        if (report) g_runnerConsole->Output("ReadPNG :: a PNG error occured\n");
        MemoryManager::Free(result);
        MemoryManager::Free(rows);
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &input, Png_ReadCallback);
    png_set_sig_bytes(png, 8);
    // Limits each side inside libpng while it reads the header; the pixel count is checked
    // separately once the size is known.
    png_set_user_limits(png, IMAGE_MAX_SIDE, IMAGE_MAX_SIDE);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    if (!Image_SizeIsValid(w, h))
        png_error(png, "image size out of range");
    // A size query ends here, before any output memory is allocated or a row decoded.
    if (!pixels) {
        *width = int32_t(w);
        *height = int32_t(h);
        png_destroy_read_struct(&png, &info, nullptr);
        return true;
    }
    const int colourType = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    const bool palette = colourType == PNG_COLOR_TYPE_PALETTE;
    const bool grey = !(colourType & PNG_COLOR_MASK_COLOR);
    // Only a palette's tRNS chunk counts as alpha here; a grey or RGB image that has one takes the
    // opaque filler instead.
    const bool hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) || (palette && png_get_valid(png, info, PNG_INFO_tRNS));
    if (depth == 16)
        png_set_strip_16(png);
    if (grey) {
        if (depth < 8)
            png_set_expand_gray_1_2_4_to_8(png);
        png_set_gray_to_rgb(png);
    }
    if (palette) {
        png_set_palette_to_rgb(png);
        if (hasAlpha)
            png_set_tRNS_to_alpha(png);
    }
    if (!hasAlpha)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    // Blue comes first in memory, so the bytes 10 20 30 FF (hex) read as the little-endian word
    // 0xFF302010.
    png_set_bgr(png);
    png_set_interlace_handling(png);
    // Applies the transforms requested above, so they must all be set before this call; the row
    // size is only final after it.
    png_read_update_info(png, info);
    // The row pointers below are w × 4 bytes apart, 400 for a width of 100, so a longer row would
    // overrun into the next one and finally past the array.
    if (png_get_rowbytes(png, info) != size_t(w) * 4)
        png_error(png, "unexpected row layout");
    result = static_cast<uint32_t*>(MemoryManager::Alloc(size_t(w) * h * 4, __FILE__, __LINE__, false));
    rows = static_cast<png_bytep*>(MemoryManager::Alloc(sizeof(png_bytep) * h, __FILE__, __LINE__, false));
    for (png_uint_32 y = 0; y < h; ++y)
        rows[y] = reinterpret_cast<png_bytep>(result + size_t(y) * w);
    png_read_image(png, rows);
    // Reads the chunks after the pixels; an error raised there still discards the whole image.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    MemoryManager::Free(rows);
    *width = int32_t(w);
    *height = int32_t(h);
    *pixels = result;
    return true;
}

} // namespace

uint32_t* Png_Decode(const uint8_t* bytes, uint32_t count, int32_t* width, int32_t* height)
{
    // The arguments are not looked at while an image is held, so Png_Release must come before
    // decoding a different one.
    if (!g_held.pixels) {
        uint32_t* pixels = nullptr;
        // Failure leaves the held pixels null, so the next call tries again.
        if (!ReadPNG(bytes, count, &g_held.width, &g_held.height, &pixels)) {
            *width = *height = -1;
            return nullptr;
        }
        g_held.pixels = pixels;
    }
    *width = g_held.width;
    *height = g_held.height;
    return g_held.pixels;
}

void Png_Release()
{
    MemoryManager::Free(g_held.pixels);
    // Clearing the pointer lets the next Png_Decode decode afresh and keeps a second release from
    // freeing the same block.
    g_held = PngHeld{};
}

uint32_t* Png_DecodeToArray(const uint8_t* bytes, uint32_t count, int32_t* width, int32_t* height)
{
    uint32_t* pixels = nullptr;
    return ReadPNG(bytes, count, width, height, &pixels) ? pixels : nullptr;
}

uint32_t* Png_DecodeQuietly(const uint8_t* bytes, uint32_t count, int32_t* width, int32_t* height)
{
    uint32_t* pixels = nullptr;
    return ReadPNG(bytes, count, width, height, &pixels, false) ? pixels : nullptr;
}

bool Png_GetSize(const uint8_t* bytes, uint32_t count, int32_t* width, int32_t* height)
{
    // Null pixels selects the header-only path; failures are still reported on the console.
    return ReadPNG(bytes, count, width, height, nullptr);
}
