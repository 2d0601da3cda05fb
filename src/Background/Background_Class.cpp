/*
 * Keeps one image that can be drawn either from a rectangle on a shared texture page or from a
 * bitmap it owns with a texture built from it. Loading a record sets the page entry, while the
 * file, pixel, colour and gradient paths make a bitmap and finish in RebuildTexture. Encoded
 * images go from DecodeImage through LoadFromPixels to CreateFromBitmap, which replaces the old
 * contents. The drawing calls test the page entry first, so it wins over the own texture, and
 * reading the pixels back turns the first form into the second.
 */
#include "Background/Background_Class.h"

#include "Platform/Console.h"
#include "Support/Support_SaveArea.h"
#include "Graphics_API/Graphics_Bitmap.h"
#include "Graphics_API/Graphics_ImageDecode.h"
#include "Graphics_API/Graphics_Readback.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Graphics_TextureObject.h"
#include "Graphics_API/Graphics_TexturePage.h"
#include "Option/Option_Header.h"
#include "Platform/MemoryManager.h"
#include "Support/Support_DataFile.h"

#include <algorithm>
#include <memory>

namespace {

constexpr float kDegreesToRadians = 3.1415927f / 180.0f;
constexpr uint32_t kEntryField = 16;
constexpr uint32_t kOldRecordSize = 20;
// The tile frame table starts right after these 64 bytes, so this is both the size to check and
// the offset of the table.
constexpr uint32_t kTileSetRecordSize = 64;

// Subtracts the offset from the end instead of adding the length to it, and tests offset <= end
// first so the subtraction can't wrap. With a chunk of 100 to 200, offset 180 and length 20 pass
// and length 24 fails. An offset equal to the end passes with length 0, which admits an empty
// frame table at the very end of the chunk.
bool InChunk(uint64_t offset, uint64_t length, uint32_t start, uint32_t end)
{
    if (offset >= start && offset <= end && length <= end - offset) return true;
    DataFile_Damaged("a background record lies outside its chunk");
    return false;
}

int32_t Word(const uint8_t* record, uint32_t at)
{
    return static_cast<int32_t>(DataFile_LoadU32(record + at));
}

} // namespace

Background::~Background()
{
    Clear();
}

void Background::FreeTexture()
{
    // A negative slot means there is no own texture; storing -1 afterwards makes a second call do
    // nothing.
    if (m_texture >= 0) Texture_Free(m_texture);
    m_texture = -1;
}

void Background::Clear()
{
    delete m_image;
    m_image = nullptr;
    m_width = m_height = 0;
    m_transparent = m_smooth = m_preload = false;
    // The entry is only forgotten, not deleted: it points into the loaded data file, while the
    // image above belongs to this object.
    m_entry = nullptr;
    FreeTexture();
    m_tileWidth = m_tileHeight = m_borderX = m_borderY = m_tileColumns = 0;
}

bool Background::LoadRecord(uint32_t record, uint32_t chunkStart, uint32_t chunkEnd)
{
    // Starts from an empty background, so a record without an entry or tile set leaves no image,
    // size or tile dimensions from earlier use.
    Clear();
    if (!InChunk(record, kOldRecordSize, chunkStart, chunkEnd)) return false;
    const uint8_t* p = g_DataFile.base + record;
    m_transparent = Word(p, 4) != 0;
    m_smooth = Word(p, 8) != 0;
    m_preload = Word(p, 12) != 0;
    // An entry offset of 0 is valid: the background then has no page entry and keeps size 0 by 0.
    const uint32_t entry = DataFile_LoadU32(p + kEntryField);
    if (entry != 0) {
        if (!DataFile_CheckArray(entry, 1, sizeof(TexturePageEntry), "background's texture page entry")) return false;
        m_entry = reinterpret_cast<TexturePageEntry*>(g_DataFile.base + entry);
        m_width = m_entry->boundingWidth;
        m_height = m_entry->boundingHeight;
    }
    // The tile set: only in data files of major version 2 and above, and only
    // when the record's tile-set version is 2 or more.
    if (!g_NewBehaviour) return true;
    // The size check grows in steps: 20 bytes for the old fields, 24 to read the tile-set version
    // at offset 20, and 64 only once that version shows the tile fields exist. Checking 64 at once
    // would reject a short record at the end of the chunk.
    if (!InChunk(record, kOldRecordSize + 4, chunkStart, chunkEnd)) return false;
    if (Word(p, 20) < 2) return true;
    if (!InChunk(record, kTileSetRecordSize, chunkStart, chunkEnd)) return false;
    m_tileWidth = Word(p, 24);
    m_tileHeight = Word(p, 28);
    m_borderX = Word(p, 32);
    m_borderY = Word(p, 36);
    m_tileColumns = Word(p, 40);
    m_framesPerTile = Word(p, 44);
    m_tileCount = Word(p, 48);
    // Joins two 32-bit words, the low one first: words 1 and 2 give 0x200000001. The high word is
    // widened before the shift, because shifting a 32-bit value by 32 is undefined.
    m_frameTime = static_cast<int64_t>(uint64_t(DataFile_LoadU32(p + 56)) | uint64_t(DataFile_LoadU32(p + 60)) << 32);
    // Negative counts are refused before the conversion to unsigned would turn them into huge
    // values. Two non-negative 32-bit counts multiplied together and by 4 still fit in 64 bits, so
    // the product can't wrap and pass the check by accident. For example, 3 frames of 10 tiles
    // need 120 bytes after the fixed part.
    if (m_framesPerTile < 0 || m_tileCount < 0 ||
        !InChunk(uint64_t(record) + kTileSetRecordSize, uint64_t(m_framesPerTile) * uint64_t(m_tileCount) * 4,
                 chunkStart, chunkEnd)) {
        DataFile_Damaged("a background's tile set lists %d frames of %d tiles outside its chunk", m_framesPerTile,
                         m_tileCount);
        return false;
    }
    // Points into the data file rather than at a copy, so it is valid only as long as the data at
    // g_DataFile.base stays in place.
    m_tileFrames = p + kTileSetRecordSize;
    return true;
}

int32_t Background::GetTexture() const
{
    return m_entry != nullptr ? TexturePageEntry_Handle(m_entry) : m_texture;
}

void Background::RebuildTexture()
{
    // Frees the old slot before the handle is overwritten, so this can be called again after each
    // change to the image. The image is kept, which lets SetAlphaFromBackground edit it and build
    // the texture anew.
    FreeTexture();
    m_texture = Texture_CreateFromBitmap(m_image);
    if (m_preload && m_texture >= 0) Texture_Preload(m_texture);
}

void Background::Assign(const Background& source)
{
    // Source must be another object: clearing first would wipe the values about to be copied.
    // Background_Assign makes that test. The page entry is shared by pointer, but an own image is
    // duplicated because each background deletes its own.
    Clear();
    m_width = source.m_width;
    m_height = source.m_height;
    m_transparent = source.m_transparent;
    m_smooth = source.m_smooth;
    m_preload = source.m_preload;
    m_entry = source.m_entry;
    if (source.m_image != nullptr) m_image = CBitmap32::ConstructCopy(*source.m_image);
    RebuildTexture();
}

bool Background::ReadBackBitmap()
{
    // Only a background that still draws from its page has something to read back; one with an own
    // image returns false unchanged. If no pixels come back, the entry stays and drawing goes on
    // from the page.
    if (m_image != nullptr || m_entry == nullptr) return false;
    const TexturePageEntry& e = *m_entry;
    uint32_t* pixels = TextureObject_GetPixels(Texture_Get(e.texture), e.sourceX, e.sourceY, e.sourceWidth,
                                               e.sourceHeight);
    if (pixels == nullptr) return false;
    m_image = CBitmap32::ConstructFromPixels(pixels, e.sourceWidth, e.sourceHeight);
    // The entry has to go, because GetTexture and the drawing calls would otherwise keep choosing
    // it over the new texture.
    m_entry = nullptr;
    RebuildTexture();
    return true;
}

void Background::CreateFromBitmap(TBitmap* bitmap, bool transparent, bool smooth, bool preload, bool keepAlpha)
{
    Clear();
    m_transparent = transparent;
    m_smooth = smooth;
    m_preload = preload;
    m_width = bitmap->GetWidth();
    m_height = bitmap->GetHeight();
    const int32_t maximum = Texture_GetMaxSize();
    if (maximum < m_width || maximum < m_height) {
        g_runnerConsole->Output(
            "Error creating background: image width or height exceeds maximum texture size of %d\n", maximum);
        // Each side is limited separately: with a maximum of 4096, a 5000 by 300 bitmap becomes a
        // filled image of 4096 by 300. The bitmap's own pixels are not used in this case.
        m_width = std::min(m_width, maximum);
        m_height = std::min(m_height, maximum);
        m_image = CBitmap32::ConstructFilled(m_width, m_height, 0xFFFF0000u);
    } else {
        m_image = keepAlpha ? CBitmap32::ConstructWithAlpha(bitmap, transparent, smooth)
                            : CBitmap32::ConstructOpaque(bitmap, transparent, smooth);
    }
    RebuildTexture();
}

void Background::CreateColour(int32_t width, int32_t height, uint32_t colour, bool preload)
{
    Clear();
    m_preload = preload;
    m_image = CBitmap32::ConstructFilled(width, height, colour);
    // The size is taken from the finished image instead of the arguments, so the fields match what
    // was really made. The transparent and smooth flags stay false after Clear.
    m_width = m_image->GetWidth();
    m_height = m_image->GetHeight();
    RebuildTexture();
}

void Background::CreateGradient(int32_t width, int32_t height, uint32_t colour1, uint32_t colour2, int32_t kind,
                                bool preload)
{
    Clear();
    m_preload = preload;
    m_image = CBitmap32::ConstructGradient(width, height, colour1, colour2, kind);
    m_width = m_image->GetWidth();
    m_height = m_image->GetHeight();
    RebuildTexture();
}

void Background::SetAlphaFromBackground(const Background& other)
{
    // A background that draws from a texture page has no own image. Background_Duplicate gives its
    // copy one through ReadBackBitmap, hence the wording of the message.
    if (m_image == nullptr || other.m_image == nullptr) {
        g_runnerConsole->Output("Both bitmaps need to be duplicated first\n");
        return;
    }
    m_image->SetAlphaFromBitmap(*other.m_image);
    RebuildTexture();
}

bool Background::LoadFromFile(const char* path, bool transparent, bool smooth, bool preload, bool keepAlpha)
{
    int64_t size = 0;
    uint8_t* bytes = File_ReadWhole(path, &size);
    FreeTexture();
    if (bytes == nullptr) return false;
    // The file buffer belongs to this method and is freed whether or not decoding succeeds. The
    // path doubles as the name in the failure message.
    const bool decoded = DecodeImage(path, bytes, size, transparent, smooth, preload, keepAlpha);
    MemoryManager::Free(bytes);
    return decoded;
}

bool Background::DecodeImage(const char* name, const uint8_t* bytes, uint32_t size, bool transparent, bool smooth,
                             bool preload, bool keepAlpha)
{
    int32_t width = 0, height = 0;
    // Captures by reference because the decoders fill in width and height only after this lambda
    // is made. A null result leaves the background as it was.
    const auto take = [&](uint32_t* pixels) {
        if (pixels == nullptr) return false;
        LoadFromPixels(pixels, width, height, transparent, smooth, preload, keepAlpha);
        return true;
    };
    bool loaded = false;
    // The length is tested before the bytes are read, so very short or empty data matches no
    // format. The three signatures differ in their first byte, so at most one decoder runs.
    if (size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
        uint32_t* pixels = JpegDecode(bytes, size, &width, &height);
        loaded = take(pixels);
        MemoryManager::Free(pixels);
    }
    if (!loaded && size >= 4 && bytes[0] == 'G' && bytes[1] == 'I' && bytes[2] == 'F' && bytes[3] == '8') {
        uint32_t* pixels = GifDecode(bytes, size, &width, &height);
        loaded = take(pixels);
        MemoryManager::Free(pixels);
    }
    if (!loaded && size >= 4 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G') {
        uint32_t* pixels = Png_Decode(bytes, size, &width, &height);
        loaded = take(pixels);
        // PNG pixels are given back through the decoder's own release call, not
        // MemoryManager::Free, and only after take has finished with them.
        if (pixels != nullptr) Png_Release();
    }
    if (!loaded) g_runnerConsole->Output("Failed to decode background data in %s\n", name);
    return loaded;
}

void Background::LoadFromPixels(const uint32_t* pixels, int32_t width, int32_t height, bool transparent, bool smooth,
                                bool preload, bool keepAlpha)
{
    // The bitmap is declared after the loader and is therefore destroyed before it. When no bitmap
    // is made, the background keeps its former contents.
    std::unique_ptr<BitmapLoader> loader(BitmapLoader_Create(pixels, width, height));
    std::unique_ptr<TBitmap> bitmap(loader->CreateBitmap(0));
    if (bitmap != nullptr) CreateFromBitmap(bitmap.get(), transparent, smooth, preload, keepAlpha);
}

// ---------------------------------------------------------------------------
// Drawing: the entry's forms when there is an entry, else the own texture's.

void Background::Draw(float x, float y)
{
    if (m_entry != nullptr) TexturePageEntry_Draw(m_entry, x, y);
    else Texture_Draw(m_texture, x, y);
}

void Background::DrawExt(float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha)
{
    const float radians = angle * kDegreesToRadians;
    if (m_entry != nullptr) TexturePageEntry_DrawExt(m_entry, 0, 0, x, y, xscale, yscale, radians, colour, alpha);
    else Texture_DrawExt(m_texture, 0, 0, x, y, xscale, yscale, radians, colour, alpha);
}

void Background::DrawStretched(float x, float y, float width, float height, uint32_t colour, float alpha)
{
    // Guards the divisions below: a background without a size draws nothing, and neither does an
    // empty or negative target. Stretching a width of 50 to 200 gives a horizontal scale of 4.
    if (width <= 0 || height <= 0 || m_width <= 0 || m_height <= 0) return;
    const float xscale = width / float(m_width), yscale = height / float(m_height);
    if (m_entry != nullptr) TexturePageEntry_DrawExt(m_entry, 0, 0, x, y, xscale, yscale, 0, colour, alpha);
    else Texture_DrawExt(m_texture, 0, 0, x, y, xscale, yscale, 0, colour, alpha);
}

void Background::DrawPart(float left, float top, float width, float height, float x, float y, float xscale,
                          float yscale, uint32_t colour, float alpha)
{
    if (m_entry != nullptr)
        TexturePageEntry_DrawPart(m_entry, left, top, width, height, x, y, xscale, yscale, 0, colour, alpha);
    else
        Texture_DrawPart(m_texture, left, top, width, height, x, y, xscale, yscale, 0, colour, alpha);
}

void Background::DrawGeneral(float left, float top, float width, float height, float x, float y, float xscale,
                             float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                             float alpha)
{
    // Callers give degrees and the texture functions receive radians, so 90 becomes about 1.5708.
    const float radians = angle * kDegreesToRadians;
    if (m_entry != nullptr)
        TexturePageEntry_DrawGeneral(m_entry, left, top, width, height, x, y, xscale, yscale, radians, c1, c2, c3, c4,
                                     alpha);
    else
        Texture_DrawGeneral(m_texture, left, top, width, height, x, y, xscale, yscale, radians, c1, c2, c3, c4,
                            alpha);
}

void Background::DrawTiled(float x, float y, float xscale, float yscale, bool horizontal, bool vertical,
                           float regionX, float regionY, float regionWidth, float regionHeight, uint32_t colour,
                           float alpha)
{
    if (m_entry != nullptr)
        TexturePageEntry_DrawTiled(m_entry, 0, 0, x, y, xscale, yscale, horizontal, vertical, colour, alpha);
    else
        Texture_DrawTiled(m_texture, 0, 0, x, y, xscale, yscale, horizontal, vertical, regionX, regionY,
                          regionWidth, regionHeight, colour, alpha);
}
