// Readback works straight on the device surfaces: every render target and
// texture of the device can be read (and written through its texture), so
// no temporary lockable target or stretch copy is needed.
#include "Graphics_API/Graphics_Readback.h"

#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_Bitmap.h"
#include "Graphics_API/Graphics_Device.h"
#include "Graphics_API/Graphics_Surface.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Graphics_TextureObject.h"
#include "Graphics_API/Graphics_Transform.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kSource = "Files/Graphics_API/Win32/Graphics_FunctionsM";

// A rectangle clipped to a source of the given size: x and y below 0 become
// 0, width and height stop at the source's edge.
struct Clip {
    int32_t x, y, width, height;
    // A start beyond the source's edge leaves a negative size, so the test covers more than zero.
    bool Empty() const { return width <= 0 || height <= 0; }
};

// Moving a negative start to 0 does not shorten the size: in a source 100 wide, x -5 with width 20
// becomes 0 and 20. At x 90 the width is cut to 10, and at x 120 it becomes -20, which counts as
// empty.
Clip ClipTo(int32_t x, int32_t y, int32_t width, int32_t height, int32_t sourceWidth, int32_t sourceHeight)
{
    x = std::max(x, 0);
    y = std::max(y, 0);
    return Clip{x, y, int32_t(std::min<int64_t>(width, int64_t(sourceWidth) - x)),
                int32_t(std::min<int64_t>(height, int64_t(sourceHeight) - y))};
}

// A negative start on either side moves both starts on and shortens the length.
void ShiftNegativeStart(int64_t* a, int64_t* b, int64_t* length)
{
    // Starts of -3 and 2 with length 10 shift by 3 and become 0, 5 and 7, so both sides still
    // refer to the same pixels. The 64-bit values let even the lowest 32-bit start be negated.
    int64_t shift = std::max({int64_t(0), -*a, -*b});
    *a += shift;
    *b += shift;
    *length -= shift;
}

// The device, when its display mode can be read.
HostDevice* ReadyDevice()
{
    DeviceState& s = g_deviceState;
    HostDisplayMode mode{};
    // The mode itself is not used; only the success of reading it counts.
    if (!s.device || !s.direct3d || s.direct3d->GetAdapterDisplayMode(0, &mode) != D3D_OK)
        return nullptr;
    return s.device;
}

uint32_t* AllocPixels(int32_t width, int32_t height)
{
    // The sizes are widened before multiplying so that large areas do not overflow 32 bits.
    // Whoever receives the block releases it with MemoryManager::Free.
    return static_cast<uint32_t*>(
        MemoryManager::Alloc(size_t(width) * size_t(height) * 4, kSource, __LINE__, true));
}

// The surface of a texture object holding its current pixels, made on demand.
HostSurface* ObjectSurface(TextureObject* object)
{
    if (!object)
        return nullptr;
    // This has to come before the fields are looked at, as it may be what fills them.
    TextureObject_EnsureDevice(object);
    if (object->surface)
        return object->surface;
    return object->texture ? object->texture->GetSurface() : nullptr;
}

// The surface that is render target 0 (null for the back buffer).
TextureObject* CurrentSurfaceObject()
{
    // Null also results when the target's id leads to no surface, so callers must check the id
    // before they take null to mean the back buffer.
    const Surface* surface = Surface_Get(Surface_CurrentTarget(0));
    return surface ? Texture_Get(surface->textureSlot) : nullptr;
}

} // namespace

// Width and height go in as the wanted size and come back as the size read, which is also the row
// length of the result. The caller frees the block; null means nothing was read, and the sizes may
// have been changed even then.
uint32_t* Graphics_ReadTargetPixels(int32_t targetWidth, int32_t targetHeight, int32_t x, int32_t y, int32_t* width,
                                    int32_t* height)
{
    // Drawing still held in the batch would otherwise be absent from the pixels read.
    GraphicsFlush();
    Clip clip = ClipTo(x, y, *width, *height, targetWidth, targetHeight);
    HostDevice* device = ReadyDevice();
    if (clip.Empty() || !device)
        return nullptr;
    HostSurface* source = nullptr;
    int32_t sourceWidth = g_deviceState.screen.width, sourceHeight = g_deviceState.screen.height;
    if (TextureObject* object = CurrentSurfaceObject()) {
        source = ObjectSurface(object);
        sourceWidth = object->Width();
        sourceHeight = object->Height();
    } else if (Surface_CurrentTarget(0) < 0) {
        // Only a negative id selects the back buffer. Any other id without a texture object leaves
        // the source null and the read fails, instead of returning pixels of the wrong surface.
        source = device->GetBackBuffer();
    }
    if (!source)
        return nullptr;
    // The caller's target size can be larger than the real surface. With 800 claimed, 640 real, x
    // 600 and width 100, the first clip keeps 100 and this one cuts it to 40.
    clip = ClipTo(clip.x, clip.y, clip.width, clip.height, sourceWidth, sourceHeight);
    if (clip.Empty())
        return nullptr;
    *width = clip.width;
    *height = clip.height;
    uint32_t* pixels = AllocPixels(clip.width, clip.height);
    if (pixels && device->ReadSurfacePixels(source, clip.x, clip.y, clip.width, clip.height, pixels) != D3D_OK) {
        MemoryManager::Free(pixels);
        return nullptr;
    }
    return pixels;
}

uint32_t Graphics_GetPixel(int32_t x, int32_t y)
{
    int32_t targetWidth = g_deviceState.screen.width, targetHeight = g_deviceState.screen.height;
    if (TextureObject* object = CurrentSurfaceObject()) {
        targetWidth = object->Width();
        targetHeight = object->Height();
    }
    int32_t width = 1, height = 1;
    // Clipping would move a negative position to 0 and return an edge pixel, so it is refused
    // here. The result 0 also stands for a failed read and cannot be told from a pixel whose value
    // is 0.
    if (x < 0 || y < 0)
        return 0;
    uint32_t* pixels = Graphics_ReadTargetPixels(targetWidth, targetHeight, x, y, &width, &height);
    if (!pixels)
        return 0;
    uint32_t word = pixels[0];
    MemoryManager::Free(pixels);
    // Exchanges red and blue to give a colour value with the alpha still on top: 0x80102030
    // becomes 0x80302010.
    return (word & 0xFF00FF00u) | ((word >> 16) & 0xFFu) | ((word & 0xFFu) << 16);
}

// The bitmap is returned at the requested size even when there are no pixels or the lock fails; it
// is then simply not filled. The caller owns it either way.
TBitmap* Graphics_NewBitmap32(int32_t width, int32_t height, const uint32_t* pixels, int32_t pixelsWidth,
                              int32_t pixelsHeight)
{
    TBitmap* bitmap = TBitmap_Create();
    bitmap->SetWidth(width);
    bitmap->SetHeight(height);
    bitmap->SetFormat(BITMAP_32BIT);
    uint8_t* row = nullptr;
    int32_t pitch = 0;
    uint8_t* base = pixels ? bitmap->Lock(0, &row, &pitch) : nullptr;
    if (!base)
        return bitmap;
    // Only the area common to both sizes is copied. Rows are stepped separately because the
    // bitmap's pitch is in bytes and the source's row length in pixels.
    int32_t rows = std::min(height, pixelsHeight);
    size_t rowBytes = size_t(std::min(width, pixelsWidth)) * 4;
    for (int32_t y = 0; y < rows; ++y)
        std::memcpy(base + size_t(y) * size_t(pitch), pixels + size_t(y) * size_t(pixelsWidth), rowBytes);
    bitmap->Unlock(base);
    return bitmap;
}

TBitmap* Graphics_ScreenGrab(int32_t x, int32_t y, int32_t width, int32_t height)
{
    const IntRect& bounds = g_transformState.viewBounds;
    int32_t boundsWidth = bounds.right - bounds.left, boundsHeight = bounds.bottom - bounds.top;
    Clip clip = ClipTo(x, y, width, height, boundsWidth, boundsHeight);
    if (clip.Empty())
        return nullptr;
    // Separate copies, because the read may reduce them and they then describe the rows of the
    // returned block. The bitmap keeps the clipped size, and anything beyond the pixels read is
    // not written.
    int32_t readWidth = clip.width, readHeight = clip.height;
    uint32_t* pixels = Graphics_ReadTargetPixels(boundsWidth, boundsHeight, clip.x, clip.y, &readWidth, &readHeight);
    TBitmap* bitmap = Graphics_NewBitmap32(clip.width, clip.height, pixels, readWidth, readHeight);
    MemoryManager::Free(pixels);
    return bitmap;
}

// The block has the requested width and height even where the rectangle leaves the texture. At x
// 60 with width 10 in a texture 64 wide, each row of 10 receives 4 pixels and the others are not
// written here. The caller frees it.
uint32_t* TextureObject_ReadPixels(TextureObject* object, int32_t x, int32_t y, int32_t width, int32_t height)
{
    GraphicsFlush();
    x = std::max(x, 0);
    y = std::max(y, 0);
    HostDevice* device = ReadyDevice();
    if (width <= 0 || height <= 0 || !device)
        return nullptr;
    HostSurface* source = ObjectSurface(object);
    if (!source)
        return nullptr;
    Clip clip = ClipTo(x, y, width, height, object->Width(), object->Height());
    if (clip.Empty())
        return nullptr;
    uint32_t* pixels = AllocPixels(width, height);
    if (!pixels)
        return nullptr;
    // The part inside the texture goes to the top-left corner, rows width words apart.
    std::vector<uint32_t> rows(size_t(clip.width) * size_t(clip.height));
    // The read packs its rows clip.width apart, while the result needs them width apart, hence the
    // intermediate buffer.
    if (device->ReadSurfacePixels(source, clip.x, clip.y, clip.width, clip.height, rows.data()) != D3D_OK) {
        MemoryManager::Free(pixels);
        return nullptr;
    }
    for (int32_t row = 0; row < clip.height; ++row)
        std::memcpy(pixels + size_t(row) * size_t(width), rows.data() + size_t(row) * size_t(clip.width),
                    size_t(clip.width) * 4);
    return pixels;
}

uint32_t* TextureObject_GetPixels(TextureObject* object, int32_t x, int32_t y, int32_t width, int32_t height)
{
    return TextureObject_ReadPixels(object, x, y, width, height);
}

// Returns false for bad arguments or a failed update, but true when the rectangle lies wholly
// outside and there is nothing to write.
bool TextureObject_WritePixels(const uint32_t* pixels, TextureObject* object, int32_t x, int32_t y, int32_t width,
                               int32_t height)
{
    GraphicsFlush();
    if (!pixels || !object || width <= 0 || height <= 0 || !ReadyDevice())
        return false;
    TextureObject_EnsureDevice(object);
    if (!object->texture)
        return false;
    TextureObject_ForgetOpaque(object);
    // The rectangle's start moves with x and y below 0; the rows keep their stride.
    int32_t skipX = std::max(0, -x), skipY = std::max(0, -y);
    // ClipTo does not shorten for a negative start, so the skipped part is taken off beforehand.
    // With x -3 and width 10, seven columns are written at 0, beginning with source column 3.
    Clip clip = ClipTo(x, y, width - skipX, height - skipY, object->Width(), object->Height());
    if (clip.Empty())
        return true;
    const uint32_t* first = pixels + size_t(skipY) * size_t(width) + size_t(skipX);
    // The stride is the full source row in bytes, not the clipped width, or each later row would
    // start too early.
    if (object->texture->Update(0, clip.x, clip.y, clip.width, clip.height, first, width * 4) != D3D_OK)
        return false;
    object->flags |= TEXOBJ_RENDERED_INTO;
    return true;
}

// Copies through memory. The whole source area is read before anything is written, so overlapping
// areas of one texture copy correctly.
bool TextureObject_CopyRect(TextureObject* destination, int32_t destinationX, int32_t destinationY,
                            TextureObject* source, int32_t sourceX, int32_t sourceY, int32_t width, int32_t height)
{
    GraphicsFlush();
    HostDevice* device = ReadyDevice();
    HostSurface* from = ObjectSurface(source);
    if (!device || !from || !destination)
        return false;
    TextureObject_EnsureDevice(destination);
    if (!destination->texture)
        return false;
    TextureObject_ForgetOpaque(destination);
    int64_t toX = destinationX, toY = destinationY, fromX = sourceX, fromY = sourceY, w = width, h = height;
    ShiftNegativeStart(&toX, &fromX, &w);
    ShiftNegativeStart(&toY, &fromY, &h);
    // The length is limited by the room left on both sides. A start past either edge gives zero or
    // less, which counts as success with nothing copied.
    w = std::min({w, destination->Width() - toX, source->Width() - fromX});
    h = std::min({h, destination->Height() - toY, source->Height() - fromY});
    if (w <= 0 || h <= 0)
        return true;
    // Neither value can exceed the int32 it started from, so narrowing loses nothing.
    width = int32_t(w), height = int32_t(h);
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    if (device->ReadSurfacePixels(from, int(fromX), int(fromY), width, height, pixels.data()) != D3D_OK ||
        destination->texture->Update(0, int(toX), int(toY), width, height, pixels.data(), width * 4) != D3D_OK)
        return false;
    destination->flags |= TEXOBJ_RENDERED_INTO;
    return true;
}
