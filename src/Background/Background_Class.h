// A background: one image, either a texture-page entry of the data file or an
// image of its own (made at run time) with its own texture, and in data files
// of major version 2 and above a tile set. Main thread only.
#pragma once

#include <cstdint>

class CBitmap32;
class TBitmap;
struct TexturePageEntry;

class Background {
public:
    Background() = default;
    ~Background();
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    // Reads one "BGND" record at a file offset; the record and its tile frame
    // table must lie inside [chunkStart, chunkEnd). False (the data file
    // marked damaged) when they do not.
    bool LoadRecord(uint32_t recordOffset, uint32_t chunkStart, uint32_t chunkEnd);
    void Clear();

    // The entry's script handle when there is an entry, else the own texture slot.
    int32_t GetTexture() const;
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    bool GetTransparent() const { return m_transparent; }
    bool GetSmooth() const { return m_smooth; }
    bool GetPreload() const { return m_preload; }
    TexturePageEntry* GetEntry() const { return m_entry; }
    const CBitmap32* GetImage() const { return m_image; }

    void RebuildTexture();
    void Assign(const Background& source);
    // Reads the entry's pixels back from its page into an own image.
    bool ReadBackBitmap();
    // Clamped to the largest texture side (an image of that size filled with
    // the colour value 0xFFFF0000 replaces one that is too large).
    void CreateFromBitmap(TBitmap* bitmap, bool transparent, bool smooth, bool preload, bool keepAlpha);
    void CreateColour(int32_t width, int32_t height, uint32_t colour, bool preload);
    void CreateGradient(int32_t width, int32_t height, uint32_t colour1, uint32_t colour2, int32_t kind,
                        bool preload);
    void SetAlphaFromBackground(const Background& other);
    // False when the file cannot be read or decoded.
    bool LoadFromFile(const char* path, bool transparent, bool smooth, bool preload, bool keepAlpha);
    // JPEG, GIF and PNG by their first bytes; "Failed to decode background
    // data in %s\n" and false when none decodes.
    bool DecodeImage(const char* name, const uint8_t* bytes, uint32_t size, bool transparent, bool smooth,
                     bool preload, bool keepAlpha);
    void LoadFromPixels(const uint32_t* pixels, int32_t width, int32_t height, bool transparent, bool smooth,
                        bool preload, bool keepAlpha);

    // Drawing (colours are colour values, angles degrees); nothing is reported.
    void Draw(float x, float y);
    void DrawExt(float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha);
    void DrawStretched(float x, float y, float width, float height, uint32_t colour, float alpha);
    void DrawPart(float left, float top, float width, float height, float x, float y, float xscale, float yscale,
                  uint32_t colour, float alpha);
    void DrawGeneral(float left, float top, float width, float height, float x, float y, float xscale, float yscale,
                     float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
    void DrawTiled(float x, float y, float xscale, float yscale, bool horizontal, bool vertical, float regionX,
                   float regionY, float regionWidth, float regionHeight, uint32_t colour, float alpha);

    int32_t m_width = 0, m_height = 0;
    bool m_transparent = false, m_smooth = false, m_preload = false;
    int32_t m_texture = -1;
    CBitmap32* m_image = nullptr;
    TexturePageEntry* m_entry = nullptr;
    int32_t m_tileWidth = 0, m_tileHeight = 0;
    int32_t m_borderX = 0, m_borderY = 0;
    int32_t m_tileColumns = 0;
    int32_t m_framesPerTile = 0;
    int32_t m_tileCount = 0;
    int64_t m_frameTime = 0;
    const uint8_t* m_tileFrames = nullptr; // frames per tile × tile count 32-bit words in the data file

private:
    void FreeTexture();
};
