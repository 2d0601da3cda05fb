// Device textures: a TextureObject owns one device texture with its target
// surface (render targets), a system-memory copy of its pixels and the source
// it was made from (raw pixels, a "RAW " block or an encoded image). Objects
// are made at once, or in on-demand mode only when first used. Texture slots
// and surfaces hold them. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

class HostTexture;
struct HostSurface;

// Format codes.
enum : uint32_t {
    TEXFMT_NONE = 0,
    TEXFMT_DXT1 = 1,
    TEXFMT_DXT5 = 5,
    TEXFMT_A8R8G8B8 = 6,
    TEXFMT_D32 = 7,
    TEXFMT_D24S8 = 8,
    TEXFMT_R16F = 9,
    TEXFMT_R32F = 10,
    TEXFMT_A4R4G4B4 = 11,
};

// Creation flags (the depth flag asks for nothing more: every target has a depth buffer).
enum : uint32_t { TEXCREATE_RENDER_TARGET = 2, TEXCREATE_DEPTH = 8 };

// Object flags.
enum : uint32_t {
    TEXOBJ_RENDERED_INTO = 1,
    TEXOBJ_STAGED_UPLOAD = 0x10000, // default pool
    TEXOBJ_LOCKED_UPLOAD = 0x20000, // managed pool
};

// Largest side of any texture.
constexpr int32_t TEXTURE_MAX_SIDE = 8192;

struct ImageInfo {
    int32_t width = 0, height = 0;
    int32_t bitsPerPixel = 0;
    int32_t mipLevels = 0;
    uint32_t formatCode = 0;
    int32_t resourceKind = -1;
    int32_t fileFormat = 0;
};

struct TextureObject {
    uint32_t formatCode = 0;
    // Bits 0-12 width - 1, 13-25 height - 1, 26-31 mip levels - 1.
    uint32_t packedSize = 0;
    uint32_t flags = 0;
    HostTexture* texture = nullptr;
    HostSurface* surface = nullptr;      // render-target surface (null for other textures)
    HostSurface* depthStencil = nullptr; // of a render target
    void* ownedBlock = nullptr;
    uint8_t* pixelCopy = nullptr; // 16-byte aligned, rows of the texture width
    const uint8_t* encoded = nullptr; // not owned
    uint32_t encodedSize = 0;
    bool renderTarget = false;
    TextureObject* next = nullptr;
    // One bit per texel, rows of whole 64-bit words, set where the alpha is
    // 255: made when all of a 32-bit texture's pixels are uploaded, dropped
    // when any part is written otherwise; empty when not known.
    std::vector<uint64_t> opaqueBits;

    int32_t Width() const { return int32_t(packedSize & 0x1FFF) + 1; }
    int32_t Height() const { return int32_t((packedSize >> 13) & 0x1FFF) + 1; }
    int32_t MipLevels() const { return int32_t(packedSize >> 26) + 1; }
    void SetSize(int32_t width, int32_t height, int32_t levels);
    // Bytes per pixel of the pixel copy (2 for A4R4G4B4, else 4).
    int32_t BytesPerPixel() const { return formatCode == TEXFMT_A4R4G4B4 ? 2 : 4; }
};

// Module settings.
struct TextureSettings {
    bool onDemand = false;      // "CreateTexturesOnDemand"
    bool compress = false;      // "-compresstextures"
    int32_t globalScale = 1;    // power of two
};
extern TextureSettings g_textureSettings;

// The side a texture of the requested side gets: the next power of two,
// capped at the device's largest texture side (8192 when unknown).
int32_t TextureObject_RoundSide(int32_t side);
// Null after "CreateTexture failed - %08x\n".
TextureObject* TextureObject_Create(int32_t width, int32_t height, uint32_t flags, uint32_t formatCode);
// A format-6 object holding the pixels (ARGB words); info reports the texture size.
TextureObject* TextureObject_CreateFromPixels(const uint32_t* pixels, int32_t width, int32_t height,
                                              ImageInfo* info);
// An object from a "RAW " block or an encoded image (PNG, JPEG, GIF, BMP);
// null when it cannot be read. The bytes must outlive the object in on-demand
// mode (they normally lie in the loaded data file); nothing is written to them.
TextureObject* Texture_CreateFromMemory(const uint8_t* bytes, uint32_t count, ImageInfo* info,
                                        uint32_t formatCode);
bool SetupD3DTexture(TextureObject* object);
void TextureObject_EnsureDevice(TextureObject* object);
void TextureObject_Prefetch(TextureObject* object);
// Copies pixels (rows width × bytes-per-pixel apart) into the copy and the device texture.
bool TextureObject_Upload(TextureObject* object, int32_t level, int32_t width, int32_t height, const void* pixels);
// Copies a rectangle of the pixel copy to the device texture.
bool TextureObject_UpdateRect(TextureObject* object, int32_t x, int32_t y, int32_t width, int32_t height);
// True when every texel of the rectangle is known to have alpha 255 (and
// the texture has one level and is no render target); false for a rectangle
// that leaves the texture or is empty.
bool TextureObject_IsOpaque(const TextureObject* object, int32_t x, int32_t y, int32_t width, int32_t height);
// Forgets which texels are opaque (a write other than a whole upload).
void TextureObject_ForgetOpaque(TextureObject* object);
void TextureObject_SetPool(TextureObject* object, int32_t pool);
// A render target's surface into its texture; clears the rendered-into flag.
void TextureObject_Resolve(TextureObject* object);
// On-demand mode: releases the device resources, keeping the source.
void TextureObject_Flush(TextureObject* object);
void TextureObject_Free(TextureObject* object);
// Every object, newest first (the list the objects are linked in).
TextureObject* TextureObject_First();
int32_t Texture_GetMaxSize();
// Resolves done since start (a test and debug counter).
int64_t TextureObject_ResolveCount();

// Images built into the program: a 32-bit count, then a size and an offset
// from the table's start per image, then the images.
void BuiltInImage_SetTable(const uint8_t* table, uint32_t length);
TextureObject* BuiltInImage_CreateTexture(int32_t index);
