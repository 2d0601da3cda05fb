// The sprite resource: frames (texture-page entries of the data file, or
// images the sprite owns with their textures and entries), origin, bounding
// box and collision radius, collision masks, and the drawing forms. Main
// thread only.
#pragma once

#include <cstdint>
#include <vector>

class CBitmap32;
class IBitmapLoader;
class SkeletonResource;
class TBitmap;
struct TexturePageEntry;
struct VectorData;

enum : int32_t { SPRITE_BITMAP = 0, SPRITE_VECTOR = 1, SPRITE_SKELETON = 2 };
enum : int32_t { BBOX_AUTOMATIC = 0, BBOX_FULL = 1, BBOX_MANUAL = 2 };
constexpr int32_t SPRITE_SKELETON_FRAMES = 2147483647;

// {left, top, right, bottom}, inclusive.
struct SpriteRect {
    int32_t left, top, right, bottom;
};

class CSprite {
public:
    CSprite();
    virtual ~CSprite();
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;

    // Frees everything the sprite owns and returns to the empty state (the
    // file masks and the playback speed stay).
    void Reset();
    // Reads one "SPRT" record at a file offset of the data block; the record,
    // its entry list and its packed masks must lie inside [chunkStart,
    // chunkEnd). False (the data file marked damaged) when they do not.
    bool LoadRecord(uint32_t recordOffset, uint32_t chunkStart, uint32_t chunkEnd);

    void ComputeRadius();
    void ComputeBoundingBox();
    void SetBoundingBoxMode(int32_t mode);
    void SetBoundingBox(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void SetPrecise(bool precise);

    // Own frames: one texture slot per own image, and one entry per image.
    void CreateTextures();
    void BuildOwnEntries();
    void FreeTextures();
    // True when the frames are the data file's entries.
    bool UsesFileEntries() const { return !m_entries.empty() && !m_entriesOwned; }

    // The script handle of the frame's data-file entry, or the frame's own
    // texture slot; -1 for a vector sprite or no frames.
    int32_t GetTexture(int32_t frame) const;
    TexturePageEntry* GetEntry(int32_t frame) const;
    // A copy of an own frame image, or null.
    TBitmap* GetFrameBitmap(int32_t frame) const;
    // The frame's rectangle inside the frame area (all 0 out of range).
    SpriteRect GetFrameRect(int32_t frame) const;
    // frame mod frame count, made non-negative; the frame when there are none.
    int32_t WrapFrame(int32_t frame) const;

    // Masks (Sprite_Mask.cpp).
    void UnpackMasks();
    void FreeMasks();
    void BuildMasks();
    void SetCollisionMask(bool separate, int32_t boxMode, SpriteRect box, int32_t kind, uint32_t tolerance);
    void BuildFrameMask(const std::vector<uint8_t>* other, std::vector<uint8_t>& target, const CBitmap32* image,
                        const SpriteRect& box, int32_t kind, uint32_t tolerance) const;
    // Masks from run bytes: per mask a byte array and its count.
    void UnpackVectorMasks(const uint8_t* const* runs, const int32_t* runCounts, int32_t count);
    // Sprite against sprite over the overlap of the two boxes; positions are
    // the instances' positions as integers, angles in degrees.
    bool PreciseCollision(int32_t frame1, const SpriteRect& box1, int32_t x1, int32_t y1, float xscale1,
                          float yscale1, float angle1, CSprite* other, int32_t frame2, const SpriteRect& box2,
                          int32_t x2, int32_t y2, float xscale2, float yscale2, float angle2);
    bool PointCollision(int32_t frame, const SpriteRect& box, int32_t x, int32_t y, float xscale, float yscale,
                        float angle, int32_t px, int32_t py);
    bool RectangleCollision(int32_t frame, const SpriteRect& box, int32_t x, int32_t y, float xscale, float yscale,
                            float angle, const SpriteRect& rect);
    bool EllipseCollision(int32_t frame, const SpriteRect& box, int32_t x, int32_t y, float xscale, float yscale,
                          float angle, const SpriteRect& rect);
    bool LineCollision(int32_t frame, const SpriteRect& box, int32_t x, int32_t y, float xscale, float yscale,
                       float angle, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    bool HasMasks() const { return m_masksUnpacked && !m_masks.empty(); }
    // Mask byte of a frame at (x, y) of the frame; 0 outside or without masks.
    uint8_t MaskAt(int32_t frame, int32_t x, int32_t y) const;

    // Drawing (Sprite_Draw.cpp); colours are colour values, angles degrees.
    // Draws the frame through its entry, or its own texture when it has no
    // entries; logs the failure of either.
    template <class EntryForm, class SlotForm>
    void DrawFrame(int32_t frame, EntryForm entryForm, SlotForm slotForm) const;
    void DrawStretched(int32_t frame, float x, float y, float width, float height, uint32_t colour, float alpha);
    void DrawPart(int32_t frame, float left, float top, float width, float height, float x, float y, float xscale,
                  float yscale, uint32_t colour, float alpha);
    void DrawGeneral(int32_t frame, float left, float top, float width, float height, float x, float y, float xscale,
                     float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
    void DrawPos(int32_t frame, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                 uint32_t colour, float alpha);
    void DrawTiled(int32_t frame, float x, float y, float xscale, float yscale, bool horizontal, bool vertical,
                   float regionX, float regionY, float regionWidth, float regionHeight, uint32_t colour, float alpha);

    // Run-time images (Sprite_Load.cpp). Keep alpha: the image's alpha stays,
    // else it is made opaque.
    bool LoadFromFile(const char* path, int32_t frames, bool precise, bool transparent, bool smooth, bool preload,
                      int32_t xorigin, int32_t yorigin, bool keepAlpha);
    // Image bytes that are JPEG, GIF or PNG by their first bytes (anything
    // else is refused).
    bool LoadFromData(const uint8_t* bytes, uint32_t size, int32_t frames, bool precise, bool transparent,
                      bool smooth, int32_t xorigin, int32_t yorigin, bool keepAlpha);
    bool LoadFromPixels(const uint32_t* pixels, int32_t width, int32_t height, int32_t frames, bool precise,
                        bool transparent, bool smooth, int32_t xorigin, int32_t yorigin, bool keepAlpha);
    // This sprite becomes a copy of a bitmap sprite (shared data-file entries,
    // copied own images; no data-file masks).
    void Assign(const CSprite& other);
    // Reads the data-file frames back from their pages into own images
    // (bounding size, the stored part at its target place); false when a page
    // cannot be read (the frames read so far stay).
    bool ReadBackFrames();
    // Drops the data-file entries for own textures and entries made from the
    // own images.
    void MakeFramesOwn();

    // Run-time edits (Sprite_Edit.cpp). One frame from an image (screen or
    // surface grab).
    void CreateFromBitmap(TBitmap* bitmap, bool precise, bool transparent, bool smooth, bool preload,
                          int32_t xorigin, int32_t yorigin, bool keepAlpha);
    // Appends a frame made from the image, resized to the sprite's size.
    void AddFrameFromBitmap(TBitmap* bitmap, bool transparent, bool smooth, bool keepAlpha);
    // Appends copies of the other sprite's frame images, resized to this size.
    void Merge(const CSprite& other);
    // Each frame's alpha becomes the lower of it and the grey level of the
    // other sprite's frame (frames taken in turn); box and masks stay.
    void SetAlphaFromSprite(const CSprite& other);
    // Textures, own entries, bounding box and masks made again.
    void FinishFrames();

    // Vector frames (Sprite_VectorLoad.cpp, Sprite_VectorDraw.cpp). A stream
    // that does not fit its size is refused (false, the reason logged).
    bool LoadVector(const uint8_t* stream, uint32_t size, int32_t xorigin, int32_t yorigin);
    // A ".kws" file; on success the sprite becomes a vector sprite.
    bool LoadVectorFile(const char* path, int32_t xorigin, int32_t yorigin);
    void FreeVectorData();
    // Draws one frame (wrapped) with its origin at (x, y); angle in degrees.
    void DrawVector(int32_t frame, float xorigin, float yorigin, float x, float y, float xscale, float yscale,
                    float angle, uint32_t colour, float alpha);

    int32_t m_bboxMode = BBOX_AUTOMATIC;
    SpriteRect m_bbox{0, 0, 0, 0};
    int32_t m_numFrames = 0;
    int32_t m_width = 1, m_height = 1;
    int32_t m_xOrigin = 0, m_yOrigin = 0;
    int32_t m_radius = 0;
    bool m_precise = true;
    bool m_masksUnpacked = false;
    bool m_transparent = true;
    bool m_smooth = false;
    bool m_preload = true;
    bool m_entriesOwned = false;
    std::vector<std::vector<uint8_t>> m_masks;  // width × height bytes each, 0 or 1
    std::vector<CBitmap32*> m_bitmaps;          // own frame images, owned
    std::vector<int32_t> m_textures;            // own texture slot per own frame, -1 none
    std::vector<TexturePageEntry*> m_entries;   // one per frame (own ones owned when m_entriesOwned)
    SkeletonResource* m_skeleton = nullptr; // skeleton sprites, owned
    const char* m_name = nullptr; // the table's copy
    int32_t m_index = 0;
    int32_t m_fileMaskCount = 0;
    const uint8_t* m_fileMasks = nullptr; // packed masks inside the data file
    int32_t m_fileMaskWidth = 0, m_fileMaskHeight = 0; // the frame size they were checked for
    float m_playbackSpeed = 30.0f;
    int32_t m_type = SPRITE_BITMAP;
    bool m_vectorFlag = false;
    VectorData* m_vector = nullptr; // owned

private:
    void FreeOwnEntries();
    void FreeBitmaps();
    bool LoadFrameData(uint32_t at, uint32_t chunkEnd);
    // The skeleton part of a record: one word, five lengths and sizes, then
    // the texts and the page image, all inside the chunk.
    bool LoadSkeletonData(uint32_t at, uint32_t chunkEnd);
    // A ".json" file (and its ".atlas" beside it); false leaves no skeleton.
    bool LoadSkeletonFile(const char* path);
    void FreeSkeleton();
    // The loader's first image cut into frames side by side; false when the
    // loader has no image.
    bool LoadStrip(IBitmapLoader* loader, bool transparent, bool smooth, int32_t frames, bool keepAlpha);
};

// What sprites need of the modules above them; each owner fills its entries
// at start-up, and a null entry answers neutrally (no skeleton, nothing
// drawn, no perspective camera).
struct SpriteHooks {
    // Skeleton module: a sprite's skeleton from the bytes of its record (the
    // arguments of SkeletonResource::LoadFromData) or from a ".json" file,
    // null when it does not load; its freeing; a frame of it drawn.
    SkeletonResource* (*skeletonLoadData)(const uint8_t* bytes, uint32_t jsonLength, uint32_t atlasLength,
                                          uint32_t imageLength, int32_t width, int32_t height);
    SkeletonResource* (*skeletonLoadFile)(const char* path);
    void (*skeletonFree)(SkeletonResource* skeleton);
    void (*skeletonDrawSprite)(SkeletonResource* skeleton, int32_t frame, float x, float y, float xscale,
                               float yscale, float angle, uint32_t colour, float alpha);
    // Cameras: true when the active camera has a perspective projection.
    bool (*perspectiveCameraActive)();
};
extern SpriteHooks g_spriteHooks;

// True when an image of that size fits the device's textures; otherwise the
// refusal goes to the runner's log, naming the routine.
bool Sprite_ImageFitsDevice(int32_t width, int32_t height, const char* routine);

// The frame with its origin at (x, y), scaled and turned about the origin;
// skipped when it lies outside the visible rectangle (angle in degrees).
void SpriteDraw(CSprite* sprite, int32_t frame, float x, float y, float xscale, float yscale, float angle,
                uint32_t colour, float alpha);
// Marks for the room's backgrounds of this view the pixels that the frame,
// drawn later with these arguments at alpha 1 in the normal blend mode,
// certainly covers opaquely (see Graphics_BackgroundMask.h); true when any.
bool SpriteMarkOpaque(CSprite* sprite, int32_t frame, float x, float y, float xscale, float yscale, float angle);
// The frame unscaled and unturned, white in the draw alpha.
void SpriteDrawSimple(CSprite* sprite, int32_t frame, float x, float y);
