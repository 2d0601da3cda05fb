// Sprites made from image files at run time, and copies of sprites: each ends
// with own frame images, their textures and entries, the bounding box and the
// masks made again.
#include "Platform/Console.h"
#include "Support/Support_SaveArea.h"
#include "Graphics_API/Graphics_Bitmap.h"
#include "Graphics_API/Graphics_ImageDecode.h"
#include "Graphics_API/Graphics_Readback.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Graphics_TexturePage.h"
#include "Platform/MemoryManager.h"
#include "Sprite/Sprite_Class.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <strings.h>

namespace {

enum class ImageKind { Png, Jpeg, Gif };

// The size is tested before the bytes, so a short buffer is not read past its end. Png is the
// answer for unknown bytes too, so a caller that needs a real PNG has to test the signature
// itself, as LoadFromData does.
ImageKind KindOf(const uint8_t* bytes, uint32_t size)
{
    if (size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return ImageKind::Jpeg;
    if (size >= 4 && bytes[0] == 'G' && bytes[1] == 'I' && bytes[2] == 'F' && bytes[3] == '8') return ImageKind::Gif;
    return ImageKind::Png;
}

// Decodes with one decoder; the pixels (freed by `release`) or null.
struct Decoded {
    uint32_t* pixels = nullptr;
    int32_t width = 0, height = 0;
    ImageKind kind = ImageKind::Png;
    // The kind decides how the pixels are given back: PNG pixels through the decoder's own
    // release, JPEG and GIF pixels as a block of the memory manager.
    ~Decoded()
    {
        if (pixels == nullptr) return;
        if (kind == ImageKind::Png) Png_Release();
        else MemoryManager::Free(pixels);
    }
};

void Decode(Decoded& d, ImageKind kind, const uint8_t* bytes, uint32_t size)
{
    // Stored together with the pixels, because the destructor picks the matching release by it.
    d.kind = kind;
    switch (kind) {
    case ImageKind::Png: d.pixels = Png_Decode(bytes, size, &d.width, &d.height); break;
    case ImageKind::Jpeg: d.pixels = JpegDecode(bytes, size, &d.width, &d.height); break;
    case ImageKind::Gif: d.pixels = GifDecode(bytes, size, &d.width, &d.height); break;
    }
}

// The image one decoder gives, loaded into the sprite.
bool LoadDecoded(CSprite& sprite, const uint8_t* bytes, uint32_t size, ImageKind kind, int32_t frames, bool precise,
                 bool transparent, bool smooth, int32_t xorigin, int32_t yorigin, bool keepAlpha)
{
    // Lives until the function returns, so the pixels stay readable for the whole of
    // LoadFromPixels and are released on success and failure alike.
    Decoded image;
    Decode(image, kind, bytes, size);
    return image.pixels != nullptr && sprite.LoadFromPixels(image.pixels, image.width, image.height, frames, precise,
                                                            transparent, smooth, xorigin, yorigin, keepAlpha);
}

} // namespace

bool CSprite::LoadFromFile(const char* path, int32_t frames, bool precise, bool transparent, bool smooth, bool,
                           int32_t xorigin, int32_t yorigin, bool keepAlpha)
{
    // A ".json" name is a skeleton; one that does not load is tried as an image.
    const size_t length = std::strlen(path);
    // More than four characters means that stepping back five stays inside the string: for
    // "a.json" (6 characters) the comparison starts at index 1.
    if (length > 4 && strcasecmp(path + length - 5, ".json") == 0 && LoadSkeletonFile(path)) {
        // Of the arguments only the origin applies to a skeleton; frame count and flags are not
        // used on this path.
        m_xOrigin = xorigin;
        m_yOrigin = yorigin;
        return true;
    }
    int64_t size = 0;
    uint8_t* bytes = File_ReadWhole(path, &size);
    if (bytes == nullptr) return false;
    // JPEG and GIF by their first bytes; PNG for everything else and as the
    // last try after a failed JPEG or GIF.
    const ImageKind first = KindOf(bytes, size);
    bool loaded = false;
    // For a JPEG the list is Jpeg, Png. For a PNG it is Png twice, and the break below ends the
    // loop after the first, so the same bytes are not decoded as PNG a second time.
    for (ImageKind kind : {first, ImageKind::Png}) {
        loaded = LoadDecoded(*this, bytes, size, kind, frames, precise, transparent, smooth, xorigin, yorigin,
                             keepAlpha);
        if (loaded || kind == ImageKind::Png) break;
    }
    // Freed only after the loop, since both tries decode from the same bytes.
    MemoryManager::Free(bytes);
    return loaded;
}

bool CSprite::LoadFromData(const uint8_t* bytes, uint32_t size, int32_t frames, bool precise, bool transparent,
                           bool smooth, int32_t xorigin, int32_t yorigin, bool keepAlpha)
{
    // Stricter than LoadFromFile: bytes that are not JPEG, GIF or signed as PNG are refused before
    // the sprite is changed, and there is no second try with another decoder.
    const bool png = size >= 4 && bytes[0] == 0x89 && std::memcmp(bytes + 1, "PNG", 3) == 0;
    const ImageKind kind = KindOf(bytes, size);
    if (kind == ImageKind::Png && !png) return false;
    return LoadDecoded(*this, bytes, size, kind, frames, precise, transparent, smooth, xorigin, yorigin, keepAlpha);
}

bool CSprite::LoadFromPixels(const uint32_t* pixels, int32_t width, int32_t height, int32_t frames, bool precise,
                             bool transparent, bool smooth, int32_t xorigin, int32_t yorigin, bool keepAlpha)
{
    // One frame is measured, not the strip: 4096 x 64 with 8 frames is checked as 512 x 64. The
    // max keeps a frame count of zero or less out of the division. A refusal here comes before
    // LoadStrip resets the sprite, so its old frames stay.
    if (!Sprite_ImageFitsDevice(width / std::max(frames, 1), height, "CSprite::LoadFromPixels")) return false;
    std::unique_ptr<BitmapLoader> loader(BitmapLoader_Create(pixels, width, height));
    if (!LoadStrip(loader.get(), transparent, smooth, frames, keepAlpha)) return false;
    // Set after LoadStrip, which resets the sprite, and before FinishFrames, which computes the
    // bounding box and masks.
    m_xOrigin = xorigin;
    m_yOrigin = yorigin;
    m_precise = precise;
    m_bboxMode = BBOX_AUTOMATIC;
    m_preload = true;
    FinishFrames();
    return true;
}

bool CSprite::LoadStrip(IBitmapLoader* loader, bool transparent, bool smooth, int32_t frames, bool keepAlpha)
{
    std::unique_ptr<TBitmap> bitmap(loader != nullptr ? loader->CreateBitmap(0) : nullptr);
    // From here the old frames are gone; a failure below leaves the sprite with a frame count of
    // 0.
    Reset();
    m_transparent = transparent;
    m_smooth = smooth;
    m_numFrames = frames;
    if (bitmap == nullptr) {
        g_runnerConsole->Output("CSprite::LoadStrip :: Unable to load sprite data\n");
        m_numFrames = 0;
        return false;
    }
    if (m_numFrames < 1) m_numFrames = 1;
    // With keepAlpha the image is built with both flags off, while m_transparent and m_smooth
    // still hold what the caller asked for.
    std::unique_ptr<CBitmap32> whole(keepAlpha ? CBitmap32::ConstructWithAlpha(bitmap.get(), false, false)
                                               : CBitmap32::ConstructOpaque(bitmap.get(), transparent, smooth));
    if (whole == nullptr || !whole->IsValid()) {
        g_runnerConsole->Output("CSprite::LoadStrip :: Unable to load sprite data\n");
        m_numFrames = 0;
        return false;
    }
    // Whole division: a strip 100 wide with 3 frames gives frames of 33, starting at 0, 33 and 66,
    // and the last column is left out.
    m_width = whole->GetWidth() / m_numFrames;
    m_height = whole->GetHeight();
    for (int32_t i = 0; i < m_numFrames; ++i)
        m_bitmaps.push_back(CBitmap32::ConstructPart(*whole, i * m_width, 0, m_width, m_height));
    return true;
}

void CSprite::Assign(const CSprite& other)
{
    // A source of another type leaves this sprite as it was.
    if (other.m_type != SPRITE_BITMAP) return;
    // Runs before anything is copied, so the source must be a different sprite; Sprite_Assign
    // checks for that.
    Reset();
    m_width = other.m_width;
    m_height = other.m_height;
    m_bbox = other.m_bbox;
    m_transparent = other.m_transparent;
    m_smooth = other.m_smooth;
    m_preload = other.m_preload;
    m_bboxMode = other.m_bboxMode;
    m_precise = other.m_precise;
    m_xOrigin = other.m_xOrigin;
    m_yOrigin = other.m_yOrigin;
    m_numFrames = other.m_numFrames;
    m_radius = other.m_radius;
    if (other.UsesFileEntries()) m_entries = other.m_entries;
    // A null image is copied as null, so that frame numbers stay the same in both sprites.
    for (const CBitmap32* image : other.m_bitmaps)
        m_bitmaps.push_back(image != nullptr ? CBitmap32::ConstructCopy(*image) : nullptr);
    CreateTextures();
    // Entries taken over from the data file stay in use. A source with own entries, or with none,
    // gets new ones built for the copied images. The bounding box was copied above, so only the
    // masks are made again.
    if (other.m_entries.empty() || other.m_entriesOwned) BuildOwnEntries();
    BuildMasks();
}

// Turns page entries into own images but leaves m_entries alone, so the caller has to switch over
// afterwards. It stops with false at the first frame without an entry or pixels, with the frames
// before it already in m_bitmaps.
bool CSprite::ReadBackFrames()
{
    if (m_type != SPRITE_BITMAP) return false;
    FreeBitmaps();
    for (int32_t f = 0; f < m_numFrames; ++f) {
        const TexturePageEntry* e = f < int32_t(m_entries.size()) ? m_entries[f] : nullptr;
        if (e == nullptr) return false;
        uint32_t* read = TextureObject_GetPixels(Texture_Get(e->texture), e->sourceX, e->sourceY, e->sourceWidth,
                                                 e->sourceHeight);
        if (read == nullptr) return false;
        // At least 1 x 1, so an entry with an empty bounding size still gives an image.
        const int32_t width = std::max<int32_t>(e->boundingWidth, 1), height = std::max<int32_t>(e->boundingHeight, 1);
        auto* pixels = static_cast<uint32_t*>(
            MemoryManager::Alloc(size_t(width) * size_t(height) * 4, __FILE__, __LINE__, true));
        // Puts the part stored on the page at its place in the full frame and skips what falls
        // outside: 10 columns at targetX 3 in a frame 12 wide cover 3 to 12, and column 12 is
        // dropped.
        for (int32_t y = 0; y < e->sourceHeight; ++y) {
            const int32_t ty = e->targetY + y;
            if (ty < 0 || ty >= height) continue;
            for (int32_t x = 0; x < e->sourceWidth; ++x) {
                const int32_t tx = e->targetX + x;
                if (tx >= 0 && tx < width) pixels[size_t(ty) * width + tx] = read[size_t(y) * e->sourceWidth + x];
            }
        }
        MemoryManager::Free(read);
        m_bitmaps.push_back(CBitmap32::ConstructFromPixels(pixels, width, height));
    }
    return true;
}

// Needs m_bitmaps filled first, as by ReadBackFrames. The entry pointers are dropped without
// freeing the entries, which belong to the data file. Bounding box and masks are kept, unlike in
// FinishFrames.
void CSprite::MakeFramesOwn()
{
    m_entries.clear();
    m_entriesOwned = false;
    CreateTextures();
    BuildOwnEntries();
}
