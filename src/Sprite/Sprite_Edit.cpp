// Sprites changed at run time: frames from screen or surface images, frames
// appended from another sprite, alpha taken from another sprite. Each edit
// leaves the sprite with own frames and ends with the finishing sequence.
#include "Platform/Console.h"
#include "Base/Error.h"
#include "Graphics_API/Graphics_Bitmap.h"
#include "Graphics_API/Graphics_TextureObject.h"
#include "Sprite/Sprite_Class.h"

#include <algorithm>
#include <cstdio>
#include <memory>

bool Sprite_ImageFitsDevice(int32_t width, int32_t height, const char* routine)
{
    const int32_t limit = Texture_GetMaxSize();
    if (width <= limit && height <= limit) return true;
    g_runnerConsole->Output("%s :: an image of %d x %d is larger than the device's limit of %d\n", routine, width,
                            height, limit);
    return false;
}

void CSprite::FinishFrames()
{
    CreateTextures();
    BuildOwnEntries();
    ComputeBoundingBox();
    BuildMasks();
}

void CSprite::CreateFromBitmap(TBitmap* bitmap, bool precise, bool transparent, bool smooth, bool preload,
                               int32_t xorigin, int32_t yorigin, bool keepAlpha)
{
    Reset();
    if (bitmap == nullptr || !Sprite_ImageFitsDevice(bitmap->GetWidth(), bitmap->GetHeight(), "CSprite::CreateFromBitmap"))
        return;
    m_width = bitmap->GetWidth();
    m_height = bitmap->GetHeight();
    m_transparent = transparent;
    m_smooth = smooth;
    m_preload = preload;
    m_precise = precise;
    m_xOrigin = xorigin;
    m_yOrigin = yorigin;
    m_bboxMode = BBOX_AUTOMATIC;
    m_numFrames = 1;
    m_bitmaps.push_back(CBitmap32::ConstructFromTBitmap(bitmap, transparent, smooth, keepAlpha));
    FinishFrames();
}

void CSprite::AddFrameFromBitmap(TBitmap* bitmap, bool transparent, bool smooth, bool keepAlpha)
{
    if (bitmap == nullptr) return;
    // A sprite drawn from the data file's pages first reads its frames back,
    // so that they stay beside the new one (the file's entries stay untouched).
    if (UsesFileEntries()) {
        if (!ReadBackFrames()) return;
        m_entries.clear();
        m_entriesOwned = false;
    }
    if (m_numFrames <= 0) {
        if (!Sprite_ImageFitsDevice(bitmap->GetWidth(), bitmap->GetHeight(), "CSprite::AddFrameFromBitmap")) return;
        m_width = bitmap->GetWidth();
        m_height = bitmap->GetHeight();
    }
    CBitmap32* frame = CBitmap32::ConstructFromTBitmap(bitmap, transparent, smooth, keepAlpha);
    frame->Stretch(m_width, m_height);
    m_bitmaps.resize(size_t(std::max(m_numFrames, 0)), nullptr);
    m_bitmaps.push_back(frame);
    FreeOwnEntries();
    m_numFrames = static_cast<int32_t>(m_bitmaps.size());
    FinishFrames();
}

void CSprite::Merge(const CSprite& other)
{
    if (m_numFrames <= 0) {
        m_width = other.m_width;
        m_height = other.m_height;
    }
    // Both sprites must hold their frames as images: a sprite drawn from the
    // data file's pages has none to copy or to append to.
    if (m_bitmaps.empty()) {
        Error_ReportRuntime("sprite_merge() requires the destination sprite to have been duplicated", false);
        return;
    }
    if (other.m_bitmaps.empty()) {
        Error_ReportRuntime("sprite_merge() requires the source sprite to have been duplicated", false);
        return;
    }
    const size_t appended = other.m_bitmaps.size();
    for (size_t i = 0; i < appended; ++i) {
        const CBitmap32* image = other.m_bitmaps[i];
        CBitmap32* copy = image != nullptr ? CBitmap32::ConstructCopy(*image) : nullptr;
        if (copy != nullptr) copy->Stretch(m_width, m_height);
        m_bitmaps.push_back(copy);
    }
    m_numFrames += other.m_numFrames;
    FinishFrames();
}

void CSprite::SetAlphaFromSprite(const CSprite& other)
{
    if (other.m_numFrames <= 0) return;
    if (UsesFileEntries()) {
        Error_ReportRuntime("sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated",
                            false);
        return;
    }
    if (other.UsesFileEntries()) {
        Error_ReportRuntime("sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated",
                            false);
        return;
    }
    const int32_t sources = static_cast<int32_t>(other.m_bitmaps.size());
    if (sources == 0) return;
    for (size_t i = 0; i < m_bitmaps.size(); ++i) {
        const CBitmap32* source = other.m_bitmaps[i % size_t(sources)];
        if (m_bitmaps[i] != nullptr && source != nullptr) m_bitmaps[i]->SetAlphaFromBitmap(*source);
    }
    CreateTextures();
    BuildOwnEntries();
}
