/*
 * Encodes ARGB words as a PNG in memory through libpng. EncodePNG gives libpng its output vector
 * as the I/O pointer, and Append adds each piece of the file to that vector as libpng hands it
 * over.
 */
#include "Raster/Raster_PNG.h"

#include <png.h>

#include <csetjmp>

namespace Raster {

namespace {

void Append(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp) {}

} // namespace

std::vector<uint8_t> EncodePNG(const uint32_t* argb, int32_t width, int32_t height)
{
    std::vector<uint8_t> out;
    if (!argb || width <= 0 || height <= 0) return out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return out;
    }
    std::vector<uint8_t> row(size_t(width) * 4);
    // With no error handler given, libpng reports an error by jumping back here. `out` and `row`
    // are built before this point, so the return still destroys them, and the partial output is
    // dropped for an empty result.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, Append, NoFlush);
    png_set_IHDR(png, info, uint32_t(width), uint32_t(height), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // Alpha moves from the top byte to the last place: 0x80FF4020 becomes FF 40 20 80.
            const uint32_t p = argb[size_t(y) * width + x];
            row[4 * x] = uint8_t(p >> 16);
            row[4 * x + 1] = uint8_t(p >> 8);
            row[4 * x + 2] = uint8_t(p);
            row[4 * x + 3] = uint8_t(p >> 24);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

} // namespace Raster
