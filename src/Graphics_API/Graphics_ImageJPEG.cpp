// JPEG decoding through libjpeg: grey, RGB and four-component images from a
// bounded memory source. The library's errors jump back here, so a damaged
// image is a null result and never ends the process.
#include "Graphics_API/Graphics_ImageDecode.h"

#include "Platform/Console.h"
#include "Host_SharedLibrary.h"
#include "Platform/MemoryManager.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

namespace {

constexpr char kJpegLibrary[] = "libjpeg.so.62";

// libjpeg is opened on the first JPEG image rather than at program start.
struct JpegLibrary {
    decltype(&jpeg_CreateDecompress) CreateDecompress;
    decltype(&jpeg_destroy_decompress) destroy_decompress;
    decltype(&jpeg_finish_decompress) finish_decompress;
    decltype(&jpeg_mem_src) mem_src;
    decltype(&jpeg_read_header) read_header;
    decltype(&jpeg_read_scanlines) read_scanlines;
    decltype(&jpeg_start_decompress) start_decompress;
    decltype(&jpeg_std_error) std_error;
};
JpegLibrary libjpeg;

// Binds the table; false when the library or a function is missing.
bool LoadJpeg()
{
    static HostSharedLibrary library(kJpegLibrary);
    return library.Open([](HostSymbolBinder& bind) {
        bind(libjpeg.CreateDecompress, "jpeg_CreateDecompress");
        bind(libjpeg.destroy_decompress, "jpeg_destroy_decompress");
        bind(libjpeg.finish_decompress, "jpeg_finish_decompress");
        bind(libjpeg.mem_src, "jpeg_mem_src");
        bind(libjpeg.read_header, "jpeg_read_header");
        bind(libjpeg.read_scanlines, "jpeg_read_scanlines");
        bind(libjpeg.start_decompress, "jpeg_start_decompress");
        bind(libjpeg.std_error, "jpeg_std_error");
    });
}

struct JpegError {
    jpeg_error_mgr manager;
    jmp_buf back;
};

void ErrorExit(j_common_ptr info)
{
    longjmp(reinterpret_cast<JpegError*>(info->err)->back, 1);
}

void OutputMessage(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX];
    info->err->format_message(info, text);
    g_runnerConsole->Output("JpegDecode: %s\n", text);
}

} // namespace

uint32_t* JpegDecode(const uint8_t* bytes, uint32_t count, int32_t* width, int32_t* height)
{
    *width = *height = -1;
    if (!bytes || count == 0 || !LoadJpeg())
        return nullptr;
    jpeg_decompress_struct info{};
    JpegError error{};
    info.err = libjpeg.std_error(&error.manager);
    error.manager.error_exit = ErrorExit;
    error.manager.output_message = OutputMessage;
    // Volatile: written after setjmp and read after a longjmp back here.
    uint32_t* volatile result = nullptr;
    uint8_t* volatile row = nullptr;
    if (setjmp(error.back)) {
        libjpeg.destroy_decompress(&info);
        MemoryManager::Free(result);
        MemoryManager::Free(row);
        return nullptr;
    }
    libjpeg.CreateDecompress(&info, JPEG_LIB_VERSION, sizeof info);
    // The library's memory source ends the stream (and stops skips) at the end of the data.
    libjpeg.mem_src(&info, bytes, count);
    int header;
    do {
        header = libjpeg.read_header(&info, TRUE);
    } while (header == JPEG_HEADER_TABLES_ONLY);
    if (header != JPEG_HEADER_OK || !Image_SizeIsValid(info.image_width, info.image_height)) {
        libjpeg.destroy_decompress(&info);
        return nullptr;
    }
    libjpeg.start_decompress(&info);
    const uint32_t w = info.output_width, h = info.output_height;
    const int components = info.output_components;
    if (!Image_SizeIsValid(w, h) || (components != 1 && components != 3 && components != 4)) {
        libjpeg.destroy_decompress(&info);
        return nullptr;
    }
    result = static_cast<uint32_t*>(MemoryManager::Alloc(size_t(w) * h * 4, __FILE__, __LINE__, true));
    row = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(w) * components, __FILE__, __LINE__, false));
    while (info.output_scanline < h) {
        uint32_t y = info.output_scanline;
        JSAMPROW rows[1] = {row};
        if (libjpeg.read_scanlines(&info, rows, 1) != 1)
            break;
        uint32_t* out = result + size_t(y) * w;
        for (uint32_t x = 0; x < w; ++x) {
            const uint8_t* p = row + size_t(x) * components;
            uint32_t r = p[0], g = components == 1 ? p[0] : p[1], b = components == 1 ? p[0] : p[2];
            uint32_t a = components == 4 ? p[3] : 0xFF;
            out[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    libjpeg.finish_decompress(&info);
    libjpeg.destroy_decompress(&info);
    MemoryManager::Free(row);
    *width = int32_t(w);
    *height = int32_t(h);
    return result;
}
