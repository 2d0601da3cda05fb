/*
 * Makes, fills and releases the device textures behind the slots, together with the data they can
 * be rebuilt from. Normally the device texture is made at creation; with the onDemand setting,
 * loaders just note the source, and SetupD3DTexture builds the texture when it is needed. That
 * source is either the caller's encoded bytes, which are referenced and not copied, or the
 * object's own pixel copy. Pixels reach the device through UploadRows, which also records which
 * texels are opaque, or through TextureObject_UpdateRect, which drops that record. NewObject puts
 * objects on one shared list and TextureObject_Free takes them off.
 */
#include "Graphics_API/Graphics_TextureObject.h"

#include "Platform/Console.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_Device.h"
#include "Graphics_API/Graphics_ImageDecode.h"
#include "Graphics_API/Graphics_ImagePrefetch.h"
#include "Graphics_API/Graphics_RenderTarget.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstring>

TextureSettings g_textureSettings;

namespace {

TextureObject* g_objects = nullptr; // newest first
int64_t g_resolves = 0;
// Borrowed memory: BuiltInImage_SetTable stores the pointer and nothing here frees it.
const uint8_t* g_builtInTable = nullptr;
uint32_t g_builtInLength = 0;

// The header is the tag "RAW ", then width at byte 4, height at byte 8 and the pixel kind at byte
// 12; the pixels follow.
constexpr uint32_t kRawHeader = 16;

uint32_t Load32(const uint8_t* p)
{
    // Reading byte by byte works at any alignment and fixes the order as little-endian: 10 02 00
    // 00 in hex gives 0x210.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t DeviceFormat(uint32_t code)
{
    // Codes without a case pass through unchanged, so a device format value can itself be used as
    // the code.
    switch (code) {
    case TEXFMT_NONE:
    case TEXFMT_A8R8G8B8: return D3DFMT_A8R8G8B8;
    case 1: return D3DFMT_DXT1;
    case 2: return D3DFMT_DXT2;
    case 3: return D3DFMT_DXT3;
    case 4: return D3DFMT_DXT4;
    case TEXFMT_DXT5: return D3DFMT_DXT5;
    case TEXFMT_D32: return D3DFMT_D32;
    case TEXFMT_D24S8: return D3DFMT_D24S8;
    case TEXFMT_R16F: return D3DFMT_R16F;
    case TEXFMT_R32F: return D3DFMT_R32F;
    case TEXFMT_A4R4G4B4: return D3DFMT_A4R4G4B4;
    default: return code;
    }
}

uint32_t PoolFlags()
{
    // This tests the same setting as DevicePool, so an object's upload flag and the pool of its
    // device texture agree.
    return g_deviceState.legacyInterface ? TEXOBJ_LOCKED_UPLOAD : TEXOBJ_STAGED_UPLOAD;
}

uint32_t DevicePool()
{
    return g_deviceState.legacyInterface ? D3DPOOL_MANAGED : D3DPOOL_DEFAULT;
}

bool SideIsValid(int32_t side)
{
    return side >= 1 && side <= TEXTURE_MAX_SIDE;
}

void Link(TextureObject* object)
{
    object->next = g_objects;
    g_objects = object;
}

void Unlink(TextureObject* object)
{
    // Walking the links themselves, not the objects, lets the head of the list be removed like any
    // other entry.
    for (TextureObject** at = &g_objects; *at; at = &(*at)->next) {
        if (*at == object) {
            *at = object->next;
            break;
        }
    }
    object->next = nullptr;
}

TextureObject* NewObject(int32_t width, int32_t height, int32_t levels, uint32_t code)
{
    // The object is on the list from here on, so even a half-made one must go through
    // TextureObject_Free.
    auto* object = new TextureObject;
    object->SetSize(width, height, levels);
    object->formatCode = code;
    Link(object);
    return object;
}

// The zero-filled pixel copy of the object's size.
bool MakePixelCopy(TextureObject* object)
{
    // Four bytes per pixel are reserved whatever the format; the 16 extra bytes leave room to
    // align the start.
    const size_t bytes = size_t(object->Width()) * size_t(object->Height()) * 4 + 16;
    object->ownedBlock = MemoryManager::Alloc(bytes, __FILE__, __LINE__, true);
    if (!object->ownedBlock)
        return false;
    // Rounds up to a multiple of 16, so a block at 0x1008 gives a copy at 0x1010. Only ownedBlock
    // may be passed to the memory manager, because pixelCopy may point inside the block.
    uintptr_t at = (reinterpret_cast<uintptr_t>(object->ownedBlock) + 15) & ~uintptr_t(15);
    object->pixelCopy = reinterpret_cast<uint8_t*>(at);
    return true;
}

void ReleaseDevice(TextureObject* object)
{
    if (object->texture)
        object->texture->Release();
    // The two surface pointers are just cleared along with the texture they were taken from; no
    // Release is called on them here.
    object->texture = nullptr;
    object->surface = nullptr;
    object->depthStencil = nullptr;
}

// Device texture of the object's size and format; for render targets also
// its target and depth-stencil surfaces. Prints the failure with `message`.
bool MakeDeviceTexture(TextureObject* object, const char* message)
{
    HostDevice* device = g_deviceState.device;
    HostTexture* texture = nullptr;
    // This start value makes a missing device report as a failed call, by the same path as a real
    // error.
    int32_t result = D3DERR_INVALIDCALL;
    if (device)
        result = device->CreateTexture(uint32_t(object->Width()), uint32_t(object->Height()),
                                       object->renderTarget ? 1u : uint32_t(object->MipLevels()),
                                       object->renderTarget ? D3DUSAGE_RENDERTARGET : 0u,
                                       DeviceFormat(object->formatCode),
                                       object->renderTarget ? uint32_t(D3DPOOL_DEFAULT) : DevicePool(), &texture);
    if (result != D3D_OK) {
        g_runnerConsole->Output(message, static_cast<unsigned>(result));
        return false;
    }
    object->texture = texture;
    if (object->renderTarget) {
        object->surface = texture->GetSurface();
        object->depthStencil = texture->GetDepthStencil();
    }
    return true;
}

size_t OpaqueWordsPerRow(const TextureObject* object)
{
    // Every row starts on a new 64-bit word: a width of 100 needs (100 + 63) / 64 = 2 words.
    return (size_t(object->Width()) + 63) / 64;
}

// The opaque bits of a 32-bit texture's whole pixels (alpha in each word's top byte).
void FindOpaqueTexels(TextureObject* object, const uint8_t* source)
{
    // Clearing first means that a texture which does not qualify ends up with no bits, which
    // TextureObject_IsOpaque reads as not known to be opaque.
    object->opaqueBits.clear();
    if (object->formatCode != TEXFMT_A8R8G8B8 || object->renderTarget || object->MipLevels() != 1)
        return;
    const int32_t w = object->Width(), h = object->Height();
    const size_t words = OpaqueWordsPerRow(object);
    object->opaqueBits.assign(words * size_t(h), 0);
    const auto* pixels = reinterpret_cast<const uint32_t*>(source);
    for (int32_t y = 0; y < h; ++y) {
        // Bit x % 64 of word x / 64 stands for pixel x, so pixel 70 is bit 6 of the second word.
        // Only an alpha of exactly 0xFF sets it.
        uint64_t* row = object->opaqueBits.data() + size_t(y) * words;
        for (int32_t x = 0; x < w; ++x)
            if (pixels[size_t(y) * size_t(w) + size_t(x)] >> 24 == 0xFF)
                row[x / 64] |= uint64_t(1) << (x % 64);
    }
}

// Copies the pixel copy (or another source of the object's layout) to the device texture.
bool UploadRows(TextureObject* object, const uint8_t* source)
{
    if (!object->texture || !source)
        return false;
    // The bits come from the very pixels being uploaded, so they describe the new content and not
    // the previous one.
    FindOpaqueTexels(object, source);
    // The source must have rows exactly as wide as the object, with no padding, because the row
    // pitch is worked out from the object's width.
    const int32_t bpp = object->BytesPerPixel();
    return object->texture->Update(0, 0, 0, object->Width(), object->Height(), source, object->Width() * bpp) ==
           D3D_OK;
}

// A "RAW " block's pixels converted to the object's layout in a new copy
// (the block itself, normally inside the data file, is never written).
// Null for an unknown kind or a block shorter than its pixels.
uint8_t* ConvertRaw(const uint8_t* bytes, uint32_t count, int32_t* width, int32_t* height, uint32_t* kind)
{
    // This must come before the header reads, and it also keeps the subtraction of kRawHeader
    // further down from wrapping.
    if (count < kRawHeader)
        return nullptr;
    const uint32_t w = Load32(bytes + 4), h = Load32(bytes + 8);
    *kind = Load32(bytes + 12);
    // Sides are capped before the cast to a signed type, so a huge value stays huge and fails the
    // range check.
    if (*kind > 1 || !SideIsValid(int32_t(std::min<uint32_t>(w, 0x7FFFFFFF))) ||
        !SideIsValid(int32_t(std::min<uint32_t>(h, 0x7FFFFFFF))))
        return nullptr;
    const uint64_t bytesPerPixel = *kind == 0 ? 4 : 2;
    const uint64_t size = uint64_t(w) * h * bytesPerPixel;
    if (size > count - kRawHeader)
        return nullptr;
    // The caller owns the result and releases it with MemoryManager::Free.
    auto* out = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(size), __FILE__, __LINE__, false));
    const uint8_t* in = bytes + kRawHeader;
    if (*kind == 0) {
        // Red, green, blue, alpha to blue, green, red, alpha.
        for (uint64_t i = 0; i < size; i += 4) {
            // Red and blue change places: bytes 11 22 33 44 become 33 22 11 44.
            out[i] = in[i + 2];
            out[i + 1] = in[i + 1];
            out[i + 2] = in[i];
            out[i + 3] = in[i + 3];
        }
    } else {
        for (uint64_t i = 0; i < size; i += 2) {
            const uint16_t v = uint16_t(in[i] | in[i + 1] << 8);
            // Reverses the order of the four 4-bit channels: 0x1234 becomes 0x4321.
            const uint16_t r = uint16_t((v & 0xF) << 12 | (v & 0xF0) << 4 | (v & 0xF00) >> 4 | (v & 0xF000) >> 12);
            out[i] = uint8_t(r);
            out[i + 1] = uint8_t(r >> 8);
        }
    }
    *width = int32_t(w);
    *height = int32_t(h);
    return out;
}

bool IsRaw(const uint8_t* bytes, uint32_t count)
{
    return count >= 4 && std::memcmp(bytes, "RAW ", 4) == 0;
}

bool IsPng(const uint8_t* bytes, uint32_t count)
{
    return count >= 4 && bytes[0] == 0x89 && std::memcmp(bytes + 1, "PNG", 3) == 0;
}

// "-compresstextures": encoded images load as DXT5 textures, so they show
// what DXT5 keeps of them.
void CompressIfAsked(uint32_t* pixels, int32_t width, int32_t height)
{
    // Works in place on the decoded pixels. Both the loader and SetupD3DTexture call it, so a
    // rebuilt texture looks like the first one.
    if (g_textureSettings.compress)
        Dxt5_Requantise(pixels, width, height);
}

} // namespace

void TextureObject::SetSize(int32_t width, int32_t height, int32_t levels)
{
    // Each value is stored less one, so that the largest side still fits its field: 13 bits for
    // each side and 6 for the levels. A 256 × 128 object with one level packs 255, 127 and 0. The
    // packing needs TEXTURE_MAX_SIDE to be no more than 8192.
    const uint32_t w = uint32_t(std::clamp(width, 1, TEXTURE_MAX_SIDE) - 1);
    const uint32_t h = uint32_t(std::clamp(height, 1, TEXTURE_MAX_SIDE) - 1);
    const uint32_t l = uint32_t(std::clamp(levels, 1, 64) - 1);
    packedSize = w | h << 13 | l << 26;
}

int32_t Texture_GetMaxSize()
{
    const HostCaps& caps = g_deviceState.caps;
    // A zero in either device limit leaves TEXTURE_MAX_SIDE as the limit.
    if (caps.maxTextureWidth && caps.maxTextureHeight)
        return int32_t(std::min({caps.maxTextureWidth, caps.maxTextureHeight, uint32_t(TEXTURE_MAX_SIDE)}));
    return TEXTURE_MAX_SIDE;
}

int32_t TextureObject_RoundSide(int32_t side)
{
    // Gives the next power of two, so 100 becomes 128 and 64 stays 64. Once doubling passes the
    // limit, the limit itself is returned: with a limit of 2048, a side of 3000 gives 2048.
    const int32_t limit = Texture_GetMaxSize();
    int32_t p = 1;
    while (p < side) {
        p *= 2;
        if (p > limit)
            return limit;
    }
    return p;
}

TextureObject* TextureObject_Create(int32_t width, int32_t height, uint32_t flags, uint32_t formatCode)
{
    const bool renderTarget = (flags & TEXCREATE_RENDER_TARGET) != 0;
    const bool onDemand = g_textureSettings.onDemand;
    if (!SideIsValid(width) || !SideIsValid(height)) {
        g_runnerConsole->Output("CreateTexture failed - %08x\n", static_cast<unsigned>(D3DERR_INVALIDCALL));
        return nullptr;
    }
    // Render targets and on-demand textures keep the exact size asked for. Callers that need the
    // real size must read it back from the object.
    if (!renderTarget && !onDemand) {
        width = TextureObject_RoundSide(width);
        height = TextureObject_RoundSide(height);
    }
    TextureObject* object = NewObject(width, height, 1, formatCode);
    object->renderTarget = renderTarget;
    // An on-demand render target gets no copy; SetupD3DTexture relies on that absence to recognise
    // it as a target.
    if (!(renderTarget && onDemand))
        MakePixelCopy(object);
    // TextureObject_Free also takes the object off the list and releases its pixel copy.
    if (!onDemand && !MakeDeviceTexture(object, "CreateTexture failed - %08x\n")) {
        TextureObject_Free(object);
        return nullptr;
    }
    object->flags |= PoolFlags();
    return object;
}

TextureObject* TextureObject_CreateFromPixels(const uint32_t* pixels, int32_t width, int32_t height,
                                              ImageInfo* info)
{
    if (!pixels || !SideIsValid(width) || !SideIsValid(height))
        return nullptr;
    const bool onDemand = g_textureSettings.onDemand;
    // The same rounding as in TextureObject_Create, repeated so that the reported size matches the
    // texture. The slot's inverse sizes are taken from it.
    const int32_t w = onDemand ? width : TextureObject_RoundSide(width);
    const int32_t h = onDemand ? height : TextureObject_RoundSide(height);
    if (info)
        *info = ImageInfo{w, h, 32, 0, TEXFMT_A8R8G8B8, -1, 6};
    // The unrounded size is passed, since the callee rounds it. In on-demand mode the upload that
    // follows builds the device texture straight away, so the pixels are not needed after return.
    TextureObject* object = TextureObject_Create(width, height, 0, TEXFMT_A8R8G8B8);
    if (object)
        TextureObject_Upload(object, 0, width, height, pixels);
    return object;
}

TextureObject* Texture_CreateFromMemory(const uint8_t* bytes, uint32_t count, ImageInfo* info, uint32_t formatCode)
{
    ImageInfo unused;
    // Gives the code below somewhere to write, so it need not test for null again.
    if (!info)
        info = &unused;
    if (!bytes || count == 0)
        return nullptr;
    const bool onDemand = g_textureSettings.onDemand;
    if (IsRaw(bytes, count)) {
        int32_t width = 0, height = 0;
        uint32_t kind = 0;
        // On-demand loading converts the block too, to check it and learn its size; the pixels are
        // then dropped and made again by SetupD3DTexture.
        uint8_t* pixels = ConvertRaw(bytes, count, &width, &height, &kind);
        if (!pixels)
            return nullptr;
        const uint32_t code = kind == 1 ? TEXFMT_A4R4G4B4 : TEXFMT_A8R8G8B8;
        *info = ImageInfo{width, height, kind == 1 ? 16 : 32, 0, code, -1, int32_t(code)};
        TextureObject* object = nullptr;
        if (onDemand) {
            object = NewObject(width, height, 1, code);
            // Only the pointer is kept, so the caller's bytes must outlive the object.
            object->encoded = bytes;
            object->encodedSize = count;
            object->flags |= PoolFlags();
        } else {
            // Made at the image's own size, which the reported size (and so
            // the slot's texture coordinates) assumes.
            object = NewObject(width, height, 1, code);
            MakePixelCopy(object);
            if (MakeDeviceTexture(object, "CreateTexture failed - %08x\n"))
                TextureObject_Upload(object, 0, width, height, pixels);
            object->flags |= PoolFlags();
        }
        MemoryManager::Free(pixels);
        return object;
    }
    // Decoded images are 32-bit pixels whatever format was asked for.
    (void)formatCode;
    const uint32_t code = TEXFMT_A8R8G8B8;
    if (onDemand) {
        int32_t width = -1, height = -1;
        // For a PNG only the size is asked for here, which puts off decoding; other images are
        // decoded in full to learn their size, and the pixels are discarded.
        if (IsPng(bytes, count)) {
            if (!Png_GetSize(bytes, count, &width, &height))
                g_runnerConsole->Output("an error occured\n");
        } else {
            uint32_t* pixels = Image_Decode(bytes, count, &width, &height);
            MemoryManager::Free(pixels);
            if (!pixels)
                return nullptr;
        }
        // Sides still at -1 are raised to 1, so an object is made even when the PNG size could not
        // be read.
        TextureObject* object = NewObject(std::max(width, 1), std::max(height, 1), 1, code);
        object->encoded = bytes;
        object->encodedSize = count;
        object->flags |= PoolFlags();
        *info = ImageInfo{object->Width(), object->Height(), code == TEXFMT_A8R8G8B8 ? 32 : 16, 0, code, 0, 0};
        return object;
    }
    int32_t width = -1, height = -1;
    // Pixels already decoded for these bytes are used if there are any; otherwise they are decoded
    // now. Either way they belong to this function and are freed at its end.
    uint32_t* pixels = ImagePrefetch_Take(bytes, count, &width, &height);
    if (!pixels)
        pixels = Image_Decode(bytes, count, &width, &height);
    if (!pixels)
        return nullptr;
    CompressIfAsked(pixels, width, height);
    *info = ImageInfo{width, height, 32, 1, code, 0, IsPng(bytes, count) ? 3 : 0};
    // The image keeps its own size: the reported size is the texture size.
    // Like every library-made texture it has no pixel copy.
    TextureObject* object = NewObject(width, height, 1, code);
    // Kept here too, because with no pixel copy these bytes are the only source SetupD3DTexture
    // could rebuild from.
    object->encoded = bytes;
    object->encodedSize = count;
    // If the device refuses, the object is still returned without a device texture, and
    // TextureObject_EnsureDevice can try again later.
    if (MakeDeviceTexture(object, "CreateTexture failed - %08x\n")) {
        UploadRows(object, reinterpret_cast<const uint8_t*>(pixels));
        object->flags |= PoolFlags();
    }
    MemoryManager::Free(pixels);
    return object;
}

bool SetupD3DTexture(TextureObject* object)
{
    // Null gives false, and an object that already has its device texture gives true with no work
    // done.
    if (!object || object->texture)
        return object != nullptr;
    uint8_t* source = nullptr;
    bool owned = false;
    if (object->encoded) {
        int32_t width = 0, height = 0;
        uint32_t kind = 0;
        if (IsRaw(object->encoded, object->encodedSize)) {
            source = ConvertRaw(object->encoded, object->encodedSize, &width, &height, &kind);
        } else {
            uint32_t* decoded = Image_Decode(object->encoded, object->encodedSize, &width, &height);
            if (decoded)
                CompressIfAsked(decoded, width, height);
            source = reinterpret_cast<uint8_t*>(decoded);
        }
        owned = true;
        // UploadRows reads as many bytes as the object's size calls for, so a source of another
        // size must be turned away before it is read.
        if (!source || width != object->Width() || height != object->Height()) {
            MemoryManager::Free(source);
            g_runnerConsole->Output("SetupD3DTexture failed - %08x\n", static_cast<unsigned>(D3DERR_INVALIDCALL));
            return false;
        }
    } else if (object->pixelCopy) {
        source = object->pixelCopy;
    } else {
        // With neither encoded bytes nor a pixel copy, the object is treated as a render target,
        // and its texture is made with nothing uploaded.
        object->renderTarget = true;
    }
    bool made = MakeDeviceTexture(object, "SetupD3DTexture failed - %08x\n");
    if (made && source)
        UploadRows(object, source);
    // Only converted or decoded pixels are freed; a pixel copy stays with the object.
    if (owned)
        MemoryManager::Free(source);
    return made;
}

void TextureObject_EnsureDevice(TextureObject* object)
{
    if (object && !object->texture)
        SetupD3DTexture(object);
}

void TextureObject_Prefetch(TextureObject* object)
{
    // Without onDemand this does nothing, even when the device texture is missing.
    if (g_textureSettings.onDemand)
        TextureObject_EnsureDevice(object);
}

bool TextureObject_Upload(TextureObject* object, int32_t level, int32_t width, int32_t height, const void* pixels)
{
    if (!object || !pixels || width <= 0 || height <= 0 || level != 0)
        return false;
    if (object->pixelCopy) {
        const int32_t w = object->Width(), h = object->Height();
        const auto* in = static_cast<const uint8_t*>(pixels);
        if (object->formatCode == TEXFMT_A4R4G4B4) {
            // These 2-byte pixels are copied as one run, which relies on source rows being as wide
            // as the object, as the RAW loader passes them.
            const int64_t bytes = std::min<int64_t>(int64_t(width) * height, int64_t(w) * h) * 2;
            std::memcpy(object->pixelCopy, in, size_t(bytes));
        } else {
            // Rows are copied one at a time because the two widths can differ. For 100 × 60 pixels
            // in a 128 × 64 object, 60 rows of 400 bytes land 512 bytes apart, and the rest of the
            // copy is left as it was.
            const int32_t rows = std::min(height, h), columns = std::min(width, w);
            for (int32_t y = 0; y < rows; ++y)
                std::memcpy(object->pixelCopy + size_t(y) * w * 4, in + size_t(y) * width * 4, size_t(columns) * 4);
        }
    }
    // The new device texture is filled as it is built, so no second upload is needed.
    if (g_textureSettings.onDemand && !object->texture)
        return SetupD3DTexture(object);
    return object->pixelCopy ? UploadRows(object, object->pixelCopy) : false;
}

bool TextureObject_UpdateRect(TextureObject* object, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!object || !object->pixelCopy)
        return false;
    // Comes before the early returns because the pixel copy may already have changed, even when
    // nothing is sent to the device.
    TextureObject_ForgetOpaque(object);
    // This counts as success: when the device texture is built from the copy, it takes in the
    // change.
    if (!object->texture)
        return true;
    const int32_t w = object->Width(), h = object->Height();
    const int32_t left = std::max(x, 0), top = std::max(y, 0);
    // The sums are made in 64 bits so that a large width cannot overflow. With x = -5 and width
    // 20, the columns sent are 0 to 15, the end not included.
    const int32_t right = std::min<int64_t>(int64_t(x) + width, w), bottom = std::min<int64_t>(int64_t(y) + height, h);
    if (right <= left || bottom <= top)
        return true;
    const int32_t bpp = object->BytesPerPixel();
    // The source starts at the rectangle's first pixel, but the pitch is that of a whole row of
    // the copy.
    return object->texture->Update(0, left, top, right - left, bottom - top,
                                   object->pixelCopy + (size_t(top) * w + left) * bpp, w * bpp) == D3D_OK;
}

bool TextureObject_IsOpaque(const TextureObject* object, int32_t x, int32_t y, int32_t width, int32_t height)
{
    // False means not known to be opaque, so a rectangle reaching outside the texture or one
    // without recorded bits gets the same answer as a transparent one.
    if (!object || object->opaqueBits.empty() || object->renderTarget || width <= 0 || height <= 0 || x < 0 ||
        y < 0 || int64_t(x) + width > object->Width() || int64_t(y) + height > object->Height())
        return false;
    const size_t words = OpaqueWordsPerRow(object);
    for (int32_t row = y; row < y + height; ++row) {
        const uint64_t* bits = object->opaqueBits.data() + size_t(row) * words;
        for (int32_t left = x; left < x + width;) {
            const int32_t shift = left % 64, count = std::min(64 - shift, x + width - left);
            // Tests up to 64 pixels at once. For x = 60 and width 10, the first mask covers bits
            // 60 to 63 and the next covers bits 0 to 5 of the following word. A count of 64 is
            // handled apart because shifting a 64-bit value by 64 is undefined.
            const uint64_t wanted = (count == 64 ? ~uint64_t(0) : (uint64_t(1) << count) - 1) << shift;
            if ((bits[left / 64] & wanted) != wanted)
                return false;
            left += count;
        }
    }
    return true;
}

void TextureObject_ForgetOpaque(TextureObject* object)
{
    if (object)
        object->opaqueBits.clear();
}

void TextureObject_SetPool(TextureObject* object, int32_t pool)
{
    if (!object)
        return;
    // Both flags are cleared first so that at most one is set; a pool other than 0 or 1 leaves
    // neither. An existing device texture is not touched.
    object->flags &= ~uint32_t(TEXOBJ_STAGED_UPLOAD | TEXOBJ_LOCKED_UPLOAD);
    if (pool == 0)
        object->flags |= TEXOBJ_STAGED_UPLOAD;
    else if (pool == 1)
        object->flags |= TEXOBJ_LOCKED_UPLOAD;
}

void TextureObject_Resolve(TextureObject* object)
{
    // Targets are drawn straight into their texture, so there is nothing to copy.
    if (!object)
        return;
    object->flags &= ~uint32_t(TEXOBJ_RENDERED_INTO);
    ++g_resolves;
}

int64_t TextureObject_ResolveCount()
{
    return g_resolves;
}

void TextureObject_Flush(TextureObject* object)
{
    // Device textures are dropped only in on-demand mode, where SetupD3DTexture makes them again.
    // A render target without a pixel copy comes back without its former content.
    if (!object || !g_textureSettings.onDemand)
        return;
    Batch_ForgetTexture(object);
    RenderTarget_ForgetObject(object);
    ReleaseDevice(object);
}

void TextureObject_Free(TextureObject* object)
{
    if (!object)
        return;
    // The batch and the render-target state are told to let go before the device texture is
    // released, while the object still exists.
    Batch_ForgetTexture(object);
    RenderTarget_ForgetObject(object);
    ReleaseDevice(object);
    // The aligned pixelCopy lies inside this block and goes with it. The encoded bytes are not
    // freed, as they belong to the caller.
    MemoryManager::Free(object->ownedBlock);
    Unlink(object);
    delete object;
}

TextureObject* TextureObject_First()
{
    return g_objects;
}

void BuiltInImage_SetTable(const uint8_t* table, uint32_t length)
{
    // The table is not copied, so it must stay in memory while images are made from it and while
    // their textures still refer to it.
    g_builtInTable = table;
    g_builtInLength = length;
}

TextureObject* BuiltInImage_CreateTexture(int32_t index)
{
    const uint8_t* t = g_builtInTable;
    if (!t || g_builtInLength < 4 || index < 0)
        return nullptr;
    const uint32_t count = Load32(t);
    // The table starts with a count, followed by 8 bytes for each image. The 64-bit sum checks
    // that all those entries fit before one is read.
    if (uint32_t(index) >= count || 4 + 8 * uint64_t(count) > g_builtInLength)
        return nullptr;
    // Each entry holds the size and then the offset, so for index 2 they are read from bytes 20
    // and 24.
    const uint32_t size = Load32(t + 4 + 8 * index), offset = Load32(t + 8 + 8 * index);
    // Offsets count from the start of the table, and the sum is made in 64 bits so that it cannot
    // wrap.
    if (uint64_t(offset) + size > g_builtInLength)
        return nullptr;
    return Texture_CreateFromMemory(t + offset, size, nullptr, TEXFMT_NONE);
}
