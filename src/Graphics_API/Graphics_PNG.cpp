// PNG writing through libpng: 8-bit RGBA, each pixel's four bytes written in
// memory order (red, green, blue, alpha).
#include "Graphics_API/Graphics_PNG.h"

#include "Platform/Console.h"
#include "Support/Support_SaveArea.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

namespace {

void write_png_file_write(png_structp png, png_bytep data, png_size_t length)
{
    auto* file = static_cast<FILE*>(png_get_io_ptr(png));
    if (std::fwrite(data, 1, length, file) != length)
        png_error(png, "write failed");
}

void write_png_file_flush(png_structp) {}

// libpng's own reports stay quiet; the stage that failed is logged instead.
void PngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// The libpng part of the write on an open file; false after logging the
// stage that failed. Kept free of objects with destructors, since libpng
// reports errors by jumping back here.
bool WriteImage(FILE* file, png_bytep* rows, uint32_t width, uint32_t height)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!png) {
        g_runnerConsole->Output("[write_png_file] png_create_write_struct failed\n");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        g_runnerConsole->Output("[write_png_file] png_create_info_struct failed\n");
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    const char* volatile stage = "[write_png_file] Error during init_io\n";
    if (setjmp(png_jmpbuf(png))) {
        g_runnerConsole->Output("%s", stage);
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, file, write_png_file_write, write_png_file_flush);

    stage = "[write_png_file] Error during writing header\n";
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);

    stage = "[write_png_file] Error during writing bytes";
    png_write_image(png, rows);

    stage = "[write_png_file] Error during end of write";
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool Png_WriteFile(const char* path, const uint32_t* pixels, int32_t width, int32_t height)
{
    if (!path || !*path || !pixels || width <= 0 || height <= 0)
        return false;
    FILE* file = std::fopen(path, "wb");
    if (!file)
        return false;
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = reinterpret_cast<png_bytep>(const_cast<uint32_t*>(pixels + i * static_cast<size_t>(width)));
    bool written = WriteImage(file, rows.data(), static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    // A failed close loses buffered bytes: the file is not whole.
    if (std::fclose(file) != 0)
        written = false;
    return written;
}

bool write_png_file(const char* name, const uint32_t* pixels, int32_t width, int32_t height)
{
    if (!name)
        return false;
    const std::string path = SaveArea_ResolveName(name);
    if (path.empty())
        return false;
    File_CreateParentDirectories(path);
    return Png_WriteFile(path.c_str(), pixels, width, height);
}
