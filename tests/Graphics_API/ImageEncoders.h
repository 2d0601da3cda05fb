// Test images made in memory with the libraries' own encoders (or, for BMP,
// byte by byte), so the decoder tests need no image files.
#pragma once

#include <array>
#include <csetjmp>
#include <cstdint>
#include <cstdio> // before jpeglib.h, which uses FILE
#include <cstdlib>
#include <cstring>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

namespace TestImages {

struct PngOptions {
    int colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    int bitDepth = 8;
    std::vector<png_color> palette;
    std::vector<uint8_t> transparency;     // tRNS of a palette image
    bool rgbTransparency = false;          // tRNS of an RGB image (colour 0, 0, 0)
};

inline void AppendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// rows: height rows of the packed samples the colour type and depth need.
inline std::vector<uint8_t> Png(int width, int height, const std::vector<std::vector<uint8_t>>& rows,
                                const PngOptions& o)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, AppendBytes, nullptr);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), o.bitDepth, o.colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!o.palette.empty())
        png_set_PLTE(png, info, o.palette.data(), int(o.palette.size()));
    if (!o.transparency.empty())
        png_set_tRNS(png, info, o.transparency.data(), int(o.transparency.size()), nullptr);
    if (o.rgbTransparency) {
        png_color_16 colour{};
        png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    png_write_info(png, info);
    for (const auto& row : rows)
        png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A JPEG of `components` samples a pixel (1 grey, 3 RGB, 4 CMYK) at quality 100.
inline std::vector<uint8_t> Jpeg(int width, int height, int components, const std::vector<uint8_t>& samples)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(samples.data()) + size_t(info.next_scanline) * width * components;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

inline int AppendGif(GifFileType* file, const GifByteType* data, int length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(file->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

struct GifFrame {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<uint8_t> indices;
    int transparentIndex = -1; // adds a graphic-control block when 0 or more
};

// A GIF with a global colour map of the given colours (padded to 4) and one frame.
inline std::vector<uint8_t> Gif(int width, int height, const std::vector<GifColorType>& colours,
                                const GifFrame& frame)
{
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* file = EGifOpen(&out, AppendGif, &error);
    std::vector<GifColorType> padded = colours;
    padded.resize(4);
    ColorMapObject* map = GifMakeMapObject(4, padded.data());
    EGifPutScreenDesc(file, width, height, 2, 0, map);
    if (frame.transparentIndex >= 0) {
        GraphicsControlBlock block{};
        block.TransparentColor = frame.transparentIndex;
        GifByteType bytes[4];
        EGifGCBToExtension(&block, bytes);
        EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, 4, bytes);
    }
    EGifPutImageDesc(file, frame.left, frame.top, frame.width, frame.height, false, nullptr);
    for (int y = 0; y < frame.height; ++y)
        EGifPutLine(file, const_cast<GifPixelType*>(frame.indices.data()) + y * frame.width, frame.width);
    EGifCloseFile(file, &error);
    GifFreeMapObject(map);
    return out;
}

inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

// A DDS file of one surface: the fourCC code ("DXT1", "DXT5") with the
// blocks as data, or "" for uncompressed pixels of `bits` with the masks.
inline std::vector<uint8_t> Dds(int width, int height, const char* fourCC, const std::vector<uint8_t>& data,
                                uint32_t bits = 0, std::array<uint32_t, 4> masks = {})
{
    std::vector<uint8_t> b(128, 0);
    std::memcpy(b.data(), "DDS ", 4);
    Put32(b, 4, 124);
    Put32(b, 12, uint32_t(height));
    Put32(b, 16, uint32_t(width));
    Put32(b, 76, 32);
    if (*fourCC != '\0') {
        Put32(b, 80, 0x4);
        std::memcpy(b.data() + 84, fourCC, 4);
    } else {
        Put32(b, 80, 0x40 | (masks[3] != 0 ? 0x1 : 0));
        Put32(b, 88, bits);
        for (int i = 0; i < 4; ++i) Put32(b, 92 + 4 * size_t(i), masks[size_t(i)]);
    }
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// A BMP file: rows given top first as packed pixel bytes, stored bottom-up
// (top-down for a negative height) with each row padded to 4 bytes.
inline std::vector<uint8_t> Bmp(int width, int height, int bits, const std::vector<std::vector<uint8_t>>& rows,
                                const std::vector<uint32_t>& palette = {})
{
    const int rowsCount = height < 0 ? -height : height;
    const size_t stride = ((size_t(width) * bits + 31) / 32) * 4;
    const size_t offset = 54 + palette.size() * 4;
    std::vector<uint8_t> b(offset + stride * rowsCount, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, uint32_t(b.size()));
    Put32(b, 10, uint32_t(offset));
    Put32(b, 14, 40);
    Put32(b, 18, uint32_t(width));
    Put32(b, 22, uint32_t(height));
    b[26] = 1;
    b[28] = uint8_t(bits);
    Put32(b, 46, uint32_t(palette.size()));
    for (size_t i = 0; i < palette.size(); ++i)
        Put32(b, 54 + 4 * i, palette[i]);
    for (int y = 0; y < rowsCount; ++y) {
        const int fileRow = height < 0 ? y : rowsCount - 1 - y;
        std::copy(rows[y].begin(), rows[y].end(), b.begin() + long(offset + stride * fileRow));
    }
    return b;
}

} // namespace TestImages
