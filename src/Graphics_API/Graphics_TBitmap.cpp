// TBitmap over a BMP-layout block, BMP reading, and the bitmap loader.
#include "Graphics_API/Graphics_Bitmap.h"

#include "Graphics_API/Graphics_ImageDecode.h"
#include "Platform/MemoryManager.h"
#include "Support/Support_Stream.h"

#include <cstring>

namespace {

// Offsets in a block (a BMP file without its two magic bytes).
constexpr uint32_t kFileSize = 0, kPixelOffset = 8, kInfoSize = 12, kWidth = 16, kHeight = 20, kBitCount = 26,
                   kCompression = 28;

// Builds the value byte by byte, lowest first, so it works at unaligned addresses and on a host of
// either byte order.
uint32_t Load32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void Store32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16), p[3] = uint8_t(v >> 24);
}

// A bit count outside the listed ones is taken as 32.
int32_t FormatOfBitCount(uint32_t bits)
{
    switch (bits) {
    case 1: return BITMAP_1BIT;
    case 4: return BITMAP_4BIT;
    case 8: return BITMAP_8BIT;
    case 15: return BITMAP_15BIT;
    case 16: return BITMAP_16BIT;
    case 24: return BITMAP_24BIT;
    default: return BITMAP_32BIT;
    }
}

uint32_t BitCountOf(int32_t format)
{
    // Indexed by the format number, so format 5 gives 16 bits; the range test sends other numbers
    // to 32.
    static const uint32_t bits[] = {32, 1, 4, 8, 15, 16, 24, 32};
    return format >= 1 && format <= 7 ? bits[format] : 32;
}

// Bytes per packed row, without the padding a BMP file has: a 24-bit row 5 pixels wide takes 15
// bytes here and 16 in a file. The 64-bit type keeps width * 4 from overflowing.
int64_t PitchOf(int32_t format, int64_t width)
{
    switch (format) {
    case BITMAP_1BIT: return width / 8;
    case BITMAP_4BIT: return width / 2;
    case BITMAP_8BIT: return width;
    case BITMAP_15BIT:
    case BITMAP_16BIT: return width * 2;
    case BITMAP_24BIT: return width * 3;
    default: return width * 4;
    }
}

// A new zero-filled block of the header and size bytes of pixels, the pixels
// right after the 52 header bytes.
uint8_t* MakeBlock(int32_t width, int32_t height, int32_t format, uint32_t pixelBytes, uint32_t* blockSize)
{
    *blockSize = BITMAP_HEADER_SIZE + pixelBytes;
    // The zero fill matters: the code below writes just the low bytes of the plane and bit counts
    // and leaves the compression field at 0.
    auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(*blockSize, __FILE__, __LINE__, true));
    // Header values count from the start of a full file, hence the 2 for the absent magic bytes. A
    // 2 by 2 image at 32 bits has 16 pixel bytes, a 68-byte block, a stored size of 70 and a pixel
    // offset of 54.
    Store32(block + kFileSize, *blockSize + 2);
    Store32(block + kPixelOffset, BITMAP_HEADER_SIZE + 2);
    Store32(block + kInfoSize, 40);
    Store32(block + kWidth, uint32_t(width));
    Store32(block + kHeight, uint32_t(height));
    block[24] = 1; // planes
    block[kBitCount] = uint8_t(BitCountOf(format));
    return block;
}

} // namespace

TBitmap::TBitmap()
{
    UpdatePitch();
}

TBitmap::~TBitmap()
{
    MemoryManager::Free(m_block);
}

TBitmap* TBitmap_Create()
{
    return new TBitmap;
}

void TBitmap::UpdatePitch()
{
    m_pitch = int32_t(PitchOf(m_format, m_width));
}

void TBitmap::SetWidth(int32_t width)
{
    m_width = width;
    UpdatePitch();
    ++m_changes;
}

void TBitmap::SetHeight(int32_t height)
{
    m_height = height;
    ++m_changes;
}

void TBitmap::SetFormat(int32_t format)
{
    m_format = format;
    UpdatePitch();
    ++m_changes;
}

// Allocates the pixels on first use, from the size and format set before. Returns the first row,
// or null when the size is unusable, in which case the two outputs are not written. A row out of
// range gives a null row pointer but still returns the pixels. Writing through the pointers does
// not move m_changes.
uint8_t* TBitmap::Lock(int32_t row, uint8_t** rowPointer, int32_t* pitch)
{
    if (!m_block) {
        if (m_width <= 0 || m_height <= 0 || !Image_SizeIsValid(m_width, m_height))
            return nullptr;
        m_block = MakeBlock(m_width, m_height, m_format, uint32_t(m_pitch) * uint32_t(m_height), &m_blockSize);
        m_pixels = m_block + BITMAP_HEADER_SIZE;
        ++m_changes;
    }
    if (rowPointer)
        *rowPointer = (row >= 0 && row < m_height) ? m_pixels + int64_t(row) * m_pitch : nullptr;
    if (pitch)
        *pitch = m_pitch;
    return m_pixels;
}

// Makes a deep copy; a source without a block passes on just its size and format. Null and other
// kinds of IBitmap are ignored, and so is the bitmap itself, whose block would be freed before it
// was copied.
void TBitmap::CopyFrom(IBitmap* other)
{
    auto* source = dynamic_cast<TBitmap*>(other);
    if (!source || source == this)
        return;
    MemoryManager::Free(m_block);
    m_block = nullptr;
    m_pixels = nullptr;
    m_blockSize = 0;
    m_width = source->m_width;
    m_height = source->m_height;
    m_format = source->m_format;
    UpdatePitch();
    if (source->m_block) {
        m_blockSize = source->m_blockSize;
        m_block = static_cast<uint8_t*>(MemoryManager::Alloc(m_blockSize, __FILE__, __LINE__, false));
        std::memcpy(m_block, source->m_block, m_blockSize);
        // The four bytes at 24 hold the plane count below the bit count, so the shift leaves the
        // bit count: 0x00180001 gives 24.
        m_format = FormatOfBitCount(Load32(m_block + 24) >> 16);
        UpdatePitch();
        // Keeps the source's distance from block to pixels, as a block accepted by TakeBlock may
        // have its pixels further in than the standard header.
        m_pixels = m_block + (source->m_pixels - source->m_block);
    }
    ++m_changes;
}

// Size and format stay, so a later Lock allocates a zeroed block of the same shape.
void TBitmap::Free()
{
    MemoryManager::Free(m_block);
    m_block = nullptr;
    m_pixels = nullptr;
    m_blockSize = 0;
    ++m_changes;
}

// Takes ownership of the block, which must come from MemoryManager: a bad one is freed here and
// the bitmap keeps its old pixels. The pixels are read as packed 32-bit rows whatever bit count
// the header gives.
void TBitmap::TakeBlock(uint8_t* block, uint32_t size)
{
    if (!block)
        return;
    // A block too short for a header yields zeros here, which the offset test below then refuses
    // without reading past its end.
    const uint32_t offset = size >= BITMAP_HEADER_SIZE ? Load32(block + kPixelOffset) : 0;
    const int32_t width = size >= BITMAP_HEADER_SIZE ? int32_t(Load32(block + kWidth)) : 0;
    const int32_t height = size >= BITMAP_HEADER_SIZE ? int32_t(Load32(block + kHeight)) : 0;
    if (offset < BITMAP_HEADER_SIZE + 2 || !Image_SizeIsValid(width, height) ||
        uint64_t(offset - 2) + uint64_t(width) * uint64_t(height) * 4 > size) {
        MemoryManager::Free(block);
        return;
    }
    MemoryManager::Free(m_block);
    m_block = block;
    m_blockSize = size;
    m_width = width;
    m_height = height;
    m_format = BITMAP_32BIT;
    m_pitch = width * 4;
    m_pixels = block + offset - 2;
    ++m_changes;
}

// The image must begin at the start of the stream's data, because ReadBMP measures from there and
// not from the read position.
void TBitmap::LoadFromStream(MemoryStream* stream)
{
    if (!stream || stream->Remaining() <= 0)
        return;
    char magic[2] = {};
    if (stream->Read(magic, 2) == 2 && magic[0] == 'B' && magic[1] == 'M')
        ReadBMP(stream);
}

// Reads the whole stream as a BMP file: rows come out top first and packed,
// 8-bit images are expanded through their palette to 32 bits. A damaged file
// leaves the bitmap as it was.
bool TBitmap::ReadBMP(MemoryStream* stream)
{
    const int64_t length = stream->GetSize();
    if (length < 2 + int64_t(BITMAP_HEADER_SIZE) || length > 0x7FFFFFFF)
        return false;
    const uint32_t size = uint32_t(length - 2);
    // Skips the magic bytes so that the block offsets above fit the file too.
    const uint8_t* file = stream->GetData() + 2;
    const uint32_t infoSize = Load32(file + kInfoSize);
    const uint32_t offset = Load32(file + kPixelOffset);
    const int32_t width = int32_t(Load32(file + kWidth));
    const int32_t rawHeight = int32_t(Load32(file + kHeight));
    const uint32_t bits = Load32(file + 24) >> 16;
    const uint32_t compression = Load32(file + kCompression);
    const bool topDown = rawHeight < 0;
    // Widened: the lowest 32-bit height has no 32-bit negation (the size check refuses it).
    const int64_t storedHeight = topDown ? -int64_t(rawHeight) : rawHeight;
    // The order counts: once infoSize is known to fit in the file, infoSize + 14 cannot wrap, and
    // once offset has passed that test, offset - 2 cannot go below zero.
    if (infoSize < 40 || uint64_t(infoSize) + 12 > size || offset < infoSize + 14 || offset - 2 > size ||
        !Image_SizeIsValid(width, storedHeight) || (bits != 8 && bits != 24 && bits != 32) ||
        !(compression == 0 || (compression == 3 && bits == 32)))
        return false;
    const int32_t height = int32_t(storedHeight);
    const int32_t format = FormatOfBitCount(bits);
    const int64_t pitch = PitchOf(format, width);
    // File rows are padded to four bytes: 5 pixels at 24 bits are 120 bits, rounded up to 16
    // bytes.
    const int64_t stride = ((int64_t(width) * bits + 31) / 32) * 4;
    const uint32_t pixelStart = offset - 2;
    if (int64_t(pixelStart) + stride * height > size)
        return false;

    // The stream is marked as used up only after the checks pass; a refused file leaves it just
    // behind the magic.
    stream->SetPosition(stream->GetSize());
    const uint32_t outBits = bits == 8 ? 32 : bits;
    const int64_t outPitch = PitchOf(FormatOfBitCount(outBits), width);
    uint32_t blockSize = 0;
    uint8_t* block = MakeBlock(width, height, FormatOfBitCount(outBits), uint32_t(outPitch * height), &blockSize);
    uint8_t* pixels = block + BITMAP_HEADER_SIZE;
    // The palette of an 8-bit image follows the information header.
    const uint32_t paletteStart = 12 + infoSize;
    // The palette length comes from the gap before the pixels, not from a header field: with a
    // 40-byte information header and pixels at 1076, (1076 - 52) / 4 gives 256 entries.
    const uint32_t paletteEntries = pixelStart > paletteStart ? (pixelStart - paletteStart) / 4 : 0;
    for (int32_t y = 0; y < height; ++y) {
        // Files with a positive height store the bottom row first, so for height 3 output row 0
        // reads stored row 2.
        const uint8_t* row = file + pixelStart + stride * (topDown ? y : height - 1 - y);
        uint8_t* out = pixels + outPitch * y;
        if (bits != 8) {
            std::memcpy(out, row, size_t(pitch));
            continue;
        }
        for (int32_t x = 0; x < width; ++x) {
            // An index beyond the palette stays opaque black. Entries are stored blue, green, red;
            // their fourth byte is ignored and alpha is 255.
            uint32_t argb = 0xFF000000u;
            if (row[x] < paletteEntries) {
                const uint8_t* entry = file + paletteStart + 4 * row[x];
                argb |= uint32_t(entry[2]) << 16 | uint32_t(entry[1]) << 8 | entry[0];
            }
            Store32(out + 4 * x, argb);
        }
    }
    // The old block goes only now, when the new one is complete and no failure exit remains.
    MemoryManager::Free(m_block);
    m_block = block;
    m_blockSize = blockSize;
    m_pixels = pixels;
    m_width = width;
    m_height = height;
    m_format = FormatOfBitCount(outBits);
    UpdatePitch();
    ++m_changes;
    return true;
}

// Copies the caller's pixels, so they may be freed afterwards. Null pixels or a refused size leave
// the loader without a block, and CreateBitmap then returns null.
BitmapLoader::BitmapLoader(const uint32_t* pixels, int32_t width, int32_t height)
{
    if (!pixels || !Image_SizeIsValid(width, height))
        return;
    const uint32_t bytes = uint32_t(width) * uint32_t(height) * 4;
    m_block = MakeBlock(width, height, BITMAP_32BIT, bytes, &m_blockSize);
    std::memcpy(m_block + BITMAP_HEADER_SIZE, pixels, bytes);
}

BitmapLoader::~BitmapLoader()
{
    MemoryManager::Free(m_block);
}

BitmapLoader* BitmapLoader_Create(const uint32_t* pixels, int32_t width, int32_t height)
{
    return new BitmapLoader(pixels, width, height);
}

// Index 0 is the one image there is. The block is duplicated because TakeBlock takes ownership,
// while the loader keeps its own for further calls; the caller owns the new bitmap.
TBitmap* BitmapLoader::CreateBitmap(int32_t index)
{
    if (index != 0 || !m_block)
        return nullptr;
    auto* copy = static_cast<uint8_t*>(MemoryManager::Alloc(m_blockSize, __FILE__, __LINE__, false));
    std::memcpy(copy, m_block, m_blockSize);
    auto* bitmap = new TBitmap;
    bitmap->TakeBlock(copy, m_blockSize);
    return bitmap;
}
