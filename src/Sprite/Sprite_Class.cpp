/*
 * Fills a sprite from its data-file record, derives the radius, bounding box, textures and page
 * entries, and answers lookups by frame. LoadRecord resets the sprite, reads the fixed words, then
 * passes the rest to LoadVector, LoadSkeletonData or LoadFrameData by type. Bitmap frames come in
 * two forms: entries pointing into the g_DataFile block, or own images in m_bitmaps with
 * m_textures and m_entries running parallel to them. m_entriesOwned tells the two apart and
 * decides what may be deleted. For own images CreateTextures has to run before BuildOwnEntries,
 * which copies the texture slots.
 */
#include "Sprite/Sprite_Class.h"

#include "Graphics_API/Graphics_Bitmap.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Graphics_TexturePage.h"
#include "Option/Option_Header.h"
#include "Sprite/Sprite_Vector.h"
#include "Support/Support_DataFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Record fields (byte offsets of 32-bit words).
enum : uint32_t {
    kWidth = 4,
    kHeight = 8,
    // The file orders the box left, right, bottom, top, unlike SpriteRect, so the four words
    // cannot be copied as one block.
    kLeft = 12,
    kRight = 16,
    kBottom = 20,
    kTop = 24,
    kTransparent = 28,
    kSmooth = 32,
    kPreload = 36,
    kBoxMode = 40,
    kPrecise = 44,
    kXOrigin = 48,
    kYOrigin = 52,
    kFrameCount = 56,
    // Frame data starts here unless the frame count is -1; then it starts after the type word at
    // 68, or at 72 when a speed word follows.
    kOldFrameData = 60,
    kType = 64,
    kSpeed = 68,
};

// Reads the record's words after checking that they lie in the chunk.
class RecordReader {
public:
    RecordReader(uint32_t chunkStart, uint32_t chunkEnd) : m_start(chunkStart), m_end(chunkEnd) {}

    // The offset is compared with m_end first, so m_end - offset cannot wrap. In a chunk from 100
    // to 200, 10 bytes at 190 fit and 11 do not.
    bool Fits(uint64_t offset, uint64_t length, const char* what) const
    {
        if (offset >= m_start && offset <= m_end && length <= m_end - offset) return true;
        DataFile_Damaged("the sprite's %s lies outside its chunk", what);
        return false;
    }
    bool Word(uint64_t offset, int32_t& value, const char* what) const
    {
        if (!Fits(offset, 4, what)) return false;
        value = static_cast<int32_t>(DataFile_LoadU32(g_DataFile.base + offset));
        return true;
    }

private:
    uint32_t m_start, m_end;
};

// dx² + dy² with 32-bit integer squares (wrapping as the 32-bit machine does),
// each taken as a float, and the distance rounded up; a distance that is no
// number or leaves the 32-bit range gives the machine's answer, INT32_MIN.
int32_t CornerDistance(int32_t dx, int32_t dy)
{
    // Multiplied unsigned because signed overflow is undefined: 65536 squared wraps to 0, 46341
    // squared to -2147479015.
    const auto square = [](int32_t v) {
        return static_cast<float>(static_cast<int32_t>(static_cast<uint32_t>(v) * static_cast<uint32_t>(v)));
    };
    const float distance = std::ceil(std::sqrt(square(dx) + square(dy)));
    // A negative sum has NaN as its root, which fails the first comparison; the upper bound keeps
    // the cast defined. Sides 16 and 16 give 22.6, rounded up to 23.
    return distance >= 0.0f && distance < 2147483648.0f ? static_cast<int32_t>(distance) : INT32_MIN;
}

// a - b wrapping as the 32-bit machine does (origins may be anything a file holds).
int32_t WrappingDifference(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

} // namespace

CSprite::CSprite()
{
    Reset();
}

CSprite::~CSprite()
{
    Reset();
}

// Data-file entries lie inside the file's block and are only dropped from the list; own ones came
// from new in BuildOwnEntries. The handle is released while the entry still exists.
void CSprite::FreeOwnEntries()
{
    if (m_entriesOwned) {
        for (TexturePageEntry* entry : m_entries) {
            TexturePageEntry_ReleaseHandle(entry);
            delete entry;
        }
    }
    m_entries.clear();
    m_entriesOwned = false;
}

void CSprite::FreeBitmaps()
{
    for (CBitmap32* bitmap : m_bitmaps) delete bitmap;
    m_bitmaps.clear();
}

void CSprite::Reset()
{
    FreeSkeleton();
    FreeVectorData();
    FreeOwnEntries();
    FreeBitmaps();
    FreeTextures();
    // FreeTextures keeps the list's length and sets its slots to -1, so the list is emptied
    // separately.
    m_textures.clear();
    FreeMasks();
    m_numFrames = 0;
    m_bbox = SpriteRect{0, 0, 0, 0};
    m_width = 1;
    m_height = 1;
    m_transparent = true;
    m_smooth = false;
    m_preload = true;
    m_bboxMode = BBOX_AUTOMATIC;
    m_precise = true;
    m_xOrigin = 0;
    m_yOrigin = 0;
    m_radius = 0;
    m_name = nullptr;
    m_index = 0;
    m_type = SPRITE_BITMAP;
    m_vectorFlag = false;
}

bool CSprite::LoadRecord(uint32_t record, uint32_t chunkStart, uint32_t chunkEnd)
{
    Reset();
    const RecordReader r(chunkStart, chunkEnd);
    // These 60 bytes cover every word up to the frame count, so the lambda below reads without
    // checks of its own.
    if (!r.Fits(record, kOldFrameData, "record")) return false;
    const uint8_t* p = g_DataFile.base + record;
    const auto word = [p](uint32_t at) { return static_cast<int32_t>(DataFile_LoadU32(p + at)); };
    m_width = word(kWidth);
    m_height = word(kHeight);
    m_bbox = SpriteRect{word(kLeft), word(kTop), word(kRight), word(kBottom)};
    m_transparent = word(kTransparent) != 0;
    m_smooth = word(kSmooth) != 0;
    m_preload = word(kPreload) != 0;
    m_bboxMode = word(kBoxMode);
    m_precise = word(kPrecise) != 0;
    m_xOrigin = word(kXOrigin);
    m_yOrigin = word(kYOrigin);
    // LoadFrameData casts both to uint64_t for the mask size, where a negative value would turn
    // into a huge one.
    if (m_width < 0 || m_height < 0) {
        DataFile_Damaged("a sprite record gives the frame size %d x %d", m_width, m_height);
        return false;
    }
    const int32_t frames = word(kFrameCount);
    uint32_t at = record + kOldFrameData;
    if (frames >= 0) {
        m_numFrames = frames;
    } else if (frames == -1) {
        // m_numFrames stays 0 from Reset here, which makes LoadFrameData take the count from the
        // frame data under g_NewBehaviour.
        if (!r.Word(record + kType, m_type, "type")) return false;
        at = record + kType + 4;
        if (g_NewBehaviour) {
            if (!r.Fits(record + kSpeed, 4, "playback speed")) return false;
            std::memcpy(&m_playbackSpeed, p + kSpeed, sizeof(float));
            at += 4;
        }
    } else {
        DataFile_Damaged("a sprite record gives %d frames", frames);
        return false;
    }
    if (m_type == SPRITE_VECTOR) {
        // One word, then the vector stream up to the chunk's end.
        if (!r.Fits(at, 4, "vector stream")) return false;
        m_vectorFlag = true;
        // The size cannot wrap, because the word before the stream was just found to end inside
        // the chunk.
        if (!LoadVector(g_DataFile.base + at + 4, chunkEnd - at - 4, m_xOrigin, m_yOrigin)) {
            DataFile_Damaged("a vector sprite's stream does not fit its chunk");
            return false;
        }
        return true;
    }
    if (m_type == SPRITE_SKELETON) return LoadSkeletonData(at, chunkEnd);
    if (m_type != SPRITE_BITMAP) {
        DataFile_Damaged("a sprite record has the unknown type %d", m_type);
        return false;
    }
    if (!LoadFrameData(at, chunkEnd)) return false;
    // The record holds no radius, so it is computed; the bounding box stays as the record gave it.
    ComputeRadius();
    return true;
}

// Entry offsets, then the packed masks, each checked against the chunk (the
// masks) or the data file (the entries, which live in the texture-page chunk).
bool CSprite::LoadFrameData(uint32_t at, uint32_t chunkEnd)
{
    const RecordReader r(at, chunkEnd);
    if (g_NewBehaviour && m_numFrames == 0) {
        if (!r.Word(at, m_numFrames, "frame count")) return false;
        at += 4;
        if (m_numFrames < 0) {
            DataFile_Damaged("a sprite record gives %d frames", m_numFrames);
            return false;
        }
    }
    // The extra 4 bytes are the mask count behind the list, so reading it below cannot fail and
    // its result is not tested. Three frames need 16 bytes.
    if (!r.Fits(at, uint64_t(m_numFrames) * 4 + 4, "frame list")) return false;
    m_entries.assign(static_cast<size_t>(m_numFrames), nullptr);
    for (int32_t i = 0; i < m_numFrames; ++i, at += 4) {
        const uint32_t entry = DataFile_LoadU32(g_DataFile.base + at);
        // A zero offset leaves a null entry in the list, so that later frames keep their index.
        if (entry == 0) continue;
        if (!DataFile_CheckArray(entry, 1, sizeof(TexturePageEntry), "sprite frame's texture page entry")) {
            m_entries.clear();
            return false;
        }
        m_entries[i] = reinterpret_cast<TexturePageEntry*>(g_DataFile.base + entry);
    }
    int32_t maskCount = 0;
    r.Word(at, maskCount, "mask count");
    at += 4;
    // Each mask row is padded to whole bytes: a 10 x 5 frame takes 2 bytes a row, 10 bytes a mask.
    const uint64_t maskBytes = uint64_t(m_height) * ((uint64_t(m_width) + 7) / 8);
    if (maskCount < 0 || !r.Fits(at, maskBytes * uint64_t(maskCount), "collision masks")) {
        if (maskCount < 0) DataFile_Damaged("a sprite record gives %d collision masks", maskCount);
        m_entries.clear();
        return false;
    }
    m_fileMaskCount = maskCount;
    // The masks are not copied, so this pointer is good only while the data block stays in memory.
    m_fileMasks = maskCount > 0 ? g_DataFile.base + at : nullptr;
    m_fileMaskWidth = m_width;
    m_fileMaskHeight = m_height;
    return true;
}

// The radius is the distance from the origin to the farthest corner, so a circle around the origin
// holds the frame at any angle. A 32 x 32 frame with origin (16, 16) gets 23.
void CSprite::ComputeRadius()
{
    const int32_t right = WrappingDifference(m_width, m_xOrigin), bottom = WrappingDifference(m_height, m_yOrigin);
    m_radius = std::max({CornerDistance(m_xOrigin, m_yOrigin), CornerDistance(right, m_yOrigin),
                         CornerDistance(m_xOrigin, bottom), CornerDistance(right, bottom)});
}

void CSprite::ComputeBoundingBox()
{
    // Done before the manual-mode return, since the radius depends on size and origin and not on
    // the box mode.
    ComputeRadius();
    if (m_bboxMode == BBOX_MANUAL) return;
    const SpriteRect full{0, 0, m_width - 1, m_height - 1};
    if (m_type == SPRITE_VECTOR) {
        // The full frame when asked for, nothing without frames, and over
        // both the shapes' overall bounds.
        if (!m_transparent || m_bboxMode == BBOX_FULL) m_bbox = full;
        if (m_numFrames <= 0) m_bbox = SpriteRect{0, 0, 0, 0};
        if (m_vector != nullptr) m_bbox = m_vector->WholePixels();
        return;
    }
    if (m_numFrames <= 0) {
        m_bbox = SpriteRect{0, 0, 0, 0};
        return;
    }
    if (!m_transparent || m_bboxMode == BBOX_FULL || m_type != SPRITE_BITMAP) {
        m_bbox = full;
        return;
    }
    // Starts inside out, {31, 31, 0, 0} for a 32 x 32 frame, so that the first image with opaque
    // pixels sets all four sides; later ones can only widen the box.
    SpriteRect box{m_width - 1, m_height - 1, 0, 0};
    for (const CBitmap32* image : m_bitmaps) {
        if (image == nullptr) continue;
        const int32_t* bounds = image->GetOpaqueBounds();
        if (bounds == nullptr) continue;
        if (bounds[2] >= bounds[0] && bounds[3] >= bounds[1]) {
            box.left = std::min(box.left, bounds[0]);
            box.top = std::min(box.top, bounds[1]);
            box.right = std::max(box.right, bounds[2]);
            box.bottom = std::max(box.bottom, bounds[3]);
        }
        // GetOpaqueBounds hands over a new array for each call, which has to be freed even when
        // its bounds are empty.
        delete[] bounds;
    }
    m_bbox = box;
}

// An unknown or unchanged mode does nothing. Changing to manual keeps the current box as the
// starting point for SetBoundingBox.
void CSprite::SetBoundingBoxMode(int32_t mode)
{
    if (mode < BBOX_AUTOMATIC || mode > BBOX_MANUAL || mode == m_bboxMode) return;
    m_bboxMode = mode;
    ComputeBoundingBox();
}

void CSprite::SetBoundingBox(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // In the other modes the box is derived, and ComputeBoundingBox would overwrite a given one.
    if (m_bboxMode == BBOX_MANUAL) m_bbox = SpriteRect{left, top, right, bottom};
}

void CSprite::SetPrecise(bool precise)
{
    if (precise == m_precise) return;
    m_precise = precise;
    if (m_type == SPRITE_BITMAP) BuildMasks();
}

void CSprite::CreateTextures()
{
    FreeTextures();
    // Frames in file entries are drawn from their texture pages and need no slots of their own.
    if (UsesFileEntries()) return;
    m_textures.assign(m_bitmaps.size(), -1);
    for (size_t i = 0; i < m_bitmaps.size(); ++i) {
        m_textures[i] = Texture_CreateFromBitmap(m_bitmaps[i]);
        if (m_preload && m_textures[i] >= 0) Texture_Preload(m_textures[i]);
    }
}

// Gives each own image an entry covering the whole image. A null image still gets one, of size 0,
// so that entry, image and slot share an index. The value-initialised entry leaves the target
// position at (0, 0).
void CSprite::BuildOwnEntries()
{
    if (UsesFileEntries()) return;
    FreeOwnEntries();
    for (size_t i = 0; i < m_bitmaps.size(); ++i) {
        auto* entry = new TexturePageEntry{};
        const CBitmap32* image = m_bitmaps[i];
        const int16_t w = image != nullptr ? static_cast<int16_t>(image->GetWidth()) : 0;
        const int16_t h = image != nullptr ? static_cast<int16_t>(image->GetHeight()) : 0;
        entry->sourceWidth = entry->targetWidth = entry->boundingWidth = w;
        entry->sourceHeight = entry->targetHeight = entry->boundingHeight = h;
        entry->texture = static_cast<int16_t>(i < m_textures.size() ? m_textures[i] : -1);
        m_entries.push_back(entry);
    }
    m_entriesOwned = true;
}

void CSprite::FreeTextures()
{
    for (int32_t& slot : m_textures) {
        if (slot >= 0) Texture_Free(slot);
        // Marking the slot as -1 keeps a second call from freeing it again.
        slot = -1;
    }
}

int32_t CSprite::WrapFrame(int32_t frame) const
{
    if (m_numFrames <= 0) return frame;
    // The remainder takes the sign of the frame: with 4 frames, -1 stays -1 and becomes 3, while 5
    // becomes 1.
    int32_t f = frame % m_numFrames;
    return f < 0 ? f + m_numFrames : f;
}

TexturePageEntry* CSprite::GetEntry(int32_t frame) const
{
    if (m_numFrames <= 0) return nullptr;
    const int32_t f = WrapFrame(frame);
    // The list can be shorter than m_numFrames, for instance after LoadFrameData failed and
    // cleared it.
    return f < static_cast<int32_t>(m_entries.size()) ? m_entries[f] : nullptr;
}

int32_t CSprite::GetTexture(int32_t frame) const
{
    if (m_type == SPRITE_VECTOR || m_numFrames <= 0) return -1;
    const int32_t f = WrapFrame(frame);
    if (UsesFileEntries()) return TexturePageEntry_Handle(f < int32_t(m_entries.size()) ? m_entries[f] : nullptr);
    return f < static_cast<int32_t>(m_textures.size()) ? m_textures[f] : -1;
}

// Frames are not wrapped here, unlike in GetEntry and GetTexture: an index out of range gives
// null.
TBitmap* CSprite::GetFrameBitmap(int32_t frame) const
{
    if (m_type != SPRITE_BITMAP || frame < 0 || frame >= m_numFrames) return nullptr;
    if (frame >= static_cast<int32_t>(m_bitmaps.size()) || m_bitmaps[frame] == nullptr) return nullptr;
    return m_bitmaps[frame]->ToTBitmap();
}

SpriteRect CSprite::GetFrameRect(int32_t frame) const
{
    if (frame < 0 || frame >= m_numFrames) return SpriteRect{0, 0, 0, 0};
    // An entry takes precedence over the image, so the opaque bounds serve only frames without
    // one.
    if (frame < static_cast<int32_t>(m_entries.size()) && m_entries[frame] != nullptr) {
        const TexturePageEntry* e = m_entries[frame];
        return SpriteRect{e->targetX, e->targetY, e->targetX + e->targetWidth, e->targetY + e->targetHeight};
    }
    if (m_type == SPRITE_BITMAP && frame < static_cast<int32_t>(m_bitmaps.size()) && m_bitmaps[frame] != nullptr) {
        const int32_t* b = m_bitmaps[frame]->GetOpaqueBounds();
        if (b == nullptr) return SpriteRect{0, 0, 0, 0};
        const SpriteRect rect{b[0], b[1], b[2], b[3]};
        delete[] b;
        return rect;
    }
    if (m_type == SPRITE_VECTOR && m_vector != nullptr && frame < static_cast<int32_t>(m_vector->frames.size()))
        return m_vector->frames[frame].WholePixels();
    return SpriteRect{0, 0, 0, 0};
}
