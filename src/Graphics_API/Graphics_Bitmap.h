// Bitmaps: TBitmap, an image over a memory block in BMP layout (seven pixel
// formats), used to pass images between the engine's parts; BitmapLoader,
// which hands a decoded image out as TBitmap copies; and CBitmap32, the plain
// 32-bit ARGB image that sprites and backgrounds keep, with its editing
// operations. Pixels are ARGB words (bytes blue, green, red, alpha), rows top
// first and packed.
#pragma once

#include <cstdint>

class MemoryStream;

// Pixel formats of a TBitmap.
enum : int32_t {
    BITMAP_1BIT = 1,
    BITMAP_4BIT = 2,
    BITMAP_8BIT = 3,
    BITMAP_15BIT = 4,
    BITMAP_16BIT = 5,
    BITMAP_24BIT = 6,
    BITMAP_32BIT = 7,
};

// Bytes before the pixels of a block made in memory (the BMP header without
// its two magic bytes).
constexpr uint32_t BITMAP_HEADER_SIZE = 52;

class IBitmap {
public:
    virtual ~IBitmap() = default;
    virtual void LoadFromStream(MemoryStream* stream) = 0;
    virtual void SetWidth(int32_t width) = 0;
    virtual int32_t GetWidth() = 0;
    virtual void SetHeight(int32_t height) = 0;
    virtual int32_t GetHeight() = 0;
    virtual void SetFormat(int32_t format) = 0;
    virtual int32_t GetFormat() = 0;
    virtual uint8_t* Lock(int32_t row, uint8_t** rowPointer, int32_t* pitch) = 0;
    virtual void Unlock(uint8_t* lockResult) = 0;
    virtual void CopyFrom(IBitmap* other) = 0;
    virtual void Free() = 0;
    virtual int32_t GetFlag() = 0;
    virtual void TakeBlock(uint8_t* block, uint32_t size) = 0;
};

class TBitmap final : public IBitmap {
public:
    TBitmap();
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    // Reads a BMP when the stream's next two bytes are "BM"; a stream at its
    // end, another magic or a damaged file leave the bitmap unchanged.
    void LoadFromStream(MemoryStream* stream) override;
    void SetWidth(int32_t width) override;
    int32_t GetWidth() override { return m_width; }
    void SetHeight(int32_t height) override;
    int32_t GetHeight() override { return m_height; }
    void SetFormat(int32_t format) override;
    int32_t GetFormat() override { return m_format; }
    // Makes the block on first use; the pixels, with the row's pointer and
    // the pitch. Null when the size is not usable.
    uint8_t* Lock(int32_t row, uint8_t** rowPointer, int32_t* pitch) override;
    void Unlock(uint8_t*) override {}
    void CopyFrom(IBitmap* other) override;
    void Free() override;
    int32_t GetFlag() override { return m_flag; }
    // Adopts a 32-bit BMP-layout block (taking ownership of the memory).
    void TakeBlock(uint8_t* block, uint32_t size) override;

    int32_t GetPitch() const { return m_pitch; }
    uint8_t* GetPixels() const { return m_pixels; }
    const uint8_t* GetBlock() const { return m_block; }
    uint32_t GetBlockSize() const { return m_blockSize; }
    int32_t GetChangeCount() const { return m_changes; }

private:
    bool ReadBMP(MemoryStream* stream);
    void UpdatePitch();

    uint8_t* m_block = nullptr;
    int32_t m_flag = 0;
    uint32_t m_blockSize = 0;
    uint8_t* m_pixels = nullptr;
    int32_t m_width = 0, m_height = 0;
    int32_t m_pitch = 0;
    int32_t m_format = BITMAP_32BIT;
    int32_t m_spare = -1;
    int32_t m_changes = -1;
};

TBitmap* TBitmap_Create();

class IBitmapLoader {
public:
    virtual ~IBitmapLoader() = default;
    virtual bool HasSeveral() = 0;
    virtual int32_t GetCount() = 0;
    virtual TBitmap* CreateBitmap(int32_t index) = 0;
};

class BitmapLoader final : public IBitmapLoader {
public:
    BitmapLoader(const uint32_t* pixels, int32_t width, int32_t height);
    ~BitmapLoader() override;
    BitmapLoader(const BitmapLoader&) = delete;
    BitmapLoader& operator=(const BitmapLoader&) = delete;
    bool HasSeveral() override { return false; }
    int32_t GetCount() override { return 1; }
    // A new TBitmap with a copy of the image for index 0; null otherwise.
    TBitmap* CreateBitmap(int32_t index) override;

private:
    uint8_t* m_block = nullptr;
    uint32_t m_blockSize = 0;
};

BitmapLoader* BitmapLoader_Create(const uint32_t* pixels, int32_t width, int32_t height);

class CBitmap32 {
public:
    CBitmap32() = default;
    virtual ~CBitmap32();
    CBitmap32(const CBitmap32&) = delete;
    CBitmap32& operator=(const CBitmap32&) = delete;

    static CBitmap32* ConstructCopy(const CBitmap32& other);
    // Valid only when the other is valid and the rectangle lies inside it.
    static CBitmap32* ConstructPart(const CBitmap32& other, int32_t x, int32_t y, int32_t width, int32_t height);
    // Sides at least 1; the colour value made opaque.
    static CBitmap32* ConstructFilled(int32_t width, int32_t height, uint32_t colour);
    static CBitmap32* ConstructWithAlpha(TBitmap* bitmap, bool removeBackground, bool smooth);
    static CBitmap32* ConstructOpaque(TBitmap* bitmap, bool removeBackground, bool smooth);
    static CBitmap32* ConstructFromTBitmap(TBitmap* bitmap, bool removeBackground, bool smooth, bool keepAlpha);
    // Kinds 0 horizontal, 1 vertical, 2 rectangle, 3 ellipse, 4 and 5 double.
    static CBitmap32* ConstructGradient(int32_t width, int32_t height, uint32_t colour1, uint32_t colour2,
                                        int32_t kind);
    // Takes ownership of width × height ARGB pixels (from the memory manager).
    static CBitmap32* ConstructFromPixels(uint32_t* pixels, int32_t width, int32_t height);

    void Assign(const CBitmap32& other);
    void SetAlphaFromBitmap(const CBitmap32& other);
    void Stretch(int32_t width, int32_t height);
    void RemoveBackground();
    void BleedIntoTransparent();
    void SmoothEdges();
    // {left, top, right, bottom} of the pixels with alpha above 0 (new[]; the caller deletes it).
    int32_t* GetOpaqueBounds() const;
    // Format 7 with the bytes red, green, blue, alpha (the PNG writer's order).
    TBitmap* ToTBitmap() const;

    bool IsValid() const { return m_valid; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    int32_t GetByteSize() const { return m_byteSize; }
    uint32_t* GetData() const { return m_pixels; }

private:
    void Reset(int32_t width, int32_t height);
    static CBitmap32* ConstructFromRGB(TBitmap* bitmap);

    bool m_valid = false;
    int32_t m_width = 0, m_height = 0;
    int32_t m_byteSize = 0;
    uint32_t* m_pixels = nullptr;
};
