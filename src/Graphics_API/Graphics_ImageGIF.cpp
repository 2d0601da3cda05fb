// GIF decoding through giflib: the first image of the file on its logical
// screen, with the transparent index of its graphic-control block.
#include "Graphics_API/Graphics_ImageDecode.h"

#include "Platform/MemoryManager.h"
#include "Host_SharedLibrary.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr char kGifLibrary[] = "libgif.so.7";

// giflib is opened on the first GIF image rather than at program start.
struct GifLibrary {
    decltype(&DGifCloseFile) CloseFile;
    decltype(&DGifOpen) Open;
    decltype(&DGifSlurp) Slurp;
};
GifLibrary libgif;

// Binds the table; false when the library or a function is missing.
bool LoadGif()
{
    static HostSharedLibrary library(kGifLibrary);
    return library.Open([](HostSymbolBinder& bind) {
        bind(libgif.CloseFile, "DGifCloseFile");
        bind(libgif.Open, "DGifOpen");
        bind(libgif.Slurp, "DGifSlurp");
    });
}

struct GifInput {
    const uint8_t* bytes;
    uint32_t count;
    uint32_t position;
};

// Reads at most what remains; giflib reports a short read as an error.
int Gif_ReadCallback(GifFileType* file, GifByteType* out, int length)
{
    auto* input = static_cast<GifInput*>(file->UserData);
    if (length <= 0)
        return 0;
    uint32_t n = std::min<uint32_t>(uint32_t(length), input->count - input->position);
    std::memcpy(out, input->bytes + input->position, n);
    input->position += n;
    return int(n);
}

// The transparent index of an image's graphic-control block, or -1.
int TransparentIndex(const SavedImage& image)
{
    for (int i = 0; i < image.ExtensionBlockCount; ++i) {
        const ExtensionBlock& block = image.ExtensionBlocks[i];
        if (block.Function == GRAPHICS_EXT_FUNC_CODE && block.ByteCount >= 4 && (block.Bytes[0] & 1))
            return block.Bytes[3];
    }
    return -1;
}

// Walks the file's blocks up to its end or trailer: false when an image
// descriptor claims a frame outside the size rule. giflib allocates each
// frame's raster from its descriptor before reading a pixel, so a file of a
// few bytes could otherwise make it ask for gigabytes.
bool FramesFit(const uint8_t* bytes, uint32_t count)
{
    const auto u16 = [bytes](uint32_t at) { return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8; };
    const auto tableBytes = [](uint8_t packed) { return (packed & 0x80) ? 3u << ((packed & 7) + 1) : 0u; };
    constexpr uint32_t kScreenEnd = 13;
    if (count < kScreenEnd) return true;
    uint64_t at = kScreenEnd + tableBytes(bytes[10]);
    // Sub-blocks: a length byte and that many bytes, ended by length 0.
    const auto skipSubBlocks = [&] {
        while (at < count && bytes[at] != 0) at += 1 + uint64_t(bytes[at]);
        ++at;
    };
    while (at < count) {
        const uint8_t kind = bytes[at++];
        if (kind == 0x21) {
            ++at;
            skipSubBlocks();
        } else if (kind == 0x2C) {
            if (at + 9 > count) return true;
            if (!Image_SizeIsValid(u16(uint32_t(at) + 4), u16(uint32_t(at) + 6))) return false;
            at += 9 + tableBytes(bytes[at + 8]) + 1;
            skipSubBlocks();
        } else {
            return true;
        }
    }
    return true;
}

} // namespace

uint32_t* GifDecode(const uint8_t* bytes, uint32_t count, int32_t* width, int32_t* height)
{
    *width = *height = -1;
    if (!bytes || count == 0 || !FramesFit(bytes, count) || !LoadGif())
        return nullptr;
    GifInput input{bytes, count, 0};
    int error = 0;
    GifFileType* file = libgif.Open(&input, Gif_ReadCallback, &error);
    if (!file)
        return nullptr;
    uint32_t* result = nullptr;
    if (libgif.Slurp(file) == GIF_OK && file->ImageCount > 0 && Image_SizeIsValid(file->SWidth, file->SHeight)) {
        const SavedImage& image = file->SavedImages[0];
        const GifImageDesc& d = image.ImageDesc;
        // The frame's own colour map, else the file's.
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : file->SColorMap;
        const int transparent = TransparentIndex(image);
        const int w = file->SWidth, h = file->SHeight;
        // Outside the first frame the screen stays transparent.
        result = static_cast<uint32_t*>(MemoryManager::Alloc(size_t(w) * h * 4, __FILE__, __LINE__, true));
        for (int y = std::max(0, d.Top); y < std::min(h, d.Top + d.Height); ++y) {
            for (int x = std::max(0, d.Left); x < std::min(w, d.Left + d.Width); ++x) {
                int index = image.RasterBits[size_t(y - d.Top) * d.Width + (x - d.Left)];
                if (!map || index >= map->ColorCount)
                    continue;
                const GifColorType& c = map->Colors[index];
                const uint32_t alpha = index == transparent ? 0u : 0xFF000000u;
                result[size_t(y) * w + x] = alpha | (uint32_t(c.Red) << 16) | (uint32_t(c.Green) << 8) | c.Blue;
            }
        }
        *width = w;
        *height = h;
    }
    libgif.CloseFile(file, &error);
    return result;
}
