// The texture-slot table and the ways slots are made and freed.
#include "Graphics_API/Graphics_Texture.h"

#include "Graphics_API/Graphics_Bitmap.h"
#include "Graphics_API/Graphics_ImageDecode.h"
#include "Graphics_API/Graphics_TexturePage.h"
#include "Graphics_API/Graphics_TextureObject.h"
#include "Platform/MemoryManager.h"

#include <vector>

namespace {

// Records are allocated one by one and the vector holds pointers, so a TextureSlot* from
// Texture_GetSlot stays valid when the table grows. The index in the vector is the texture id.
std::vector<TextureSlot*> g_slots;
// -1 stands for no white texture; Texture_GetSlot rejects negative ids, so it can be passed on
// unchecked.
int32_t g_whiteSlot = -1;
bool g_cornerIds = false;

float Inverse(int32_t side)
{
    // A side of zero or less gives 1, which avoids a division by zero.
    return side > 0 ? 1.0f / float(side) : 1.0f;
}

// Fills a slot taken by TextureSlot_Alloc.
int32_t Fill(int32_t id, TextureObject* texture, int32_t width, int32_t height, float inverseWidth,
             float inverseHeight)
{
    // The inverses come in separately because the device texture can be larger than the image: a
    // 100 pixel wide image in a 128 wide texture stores width 100 and inverse 1/128.
    TextureSlot* slot = g_slots[size_t(id)];
    slot->inUse = true;
    slot->width = int16_t(width);
    slot->height = int16_t(height);
    slot->inverseWidth = inverseWidth;
    slot->inverseHeight = inverseHeight;
    slot->texture = texture;
    return id;
}

} // namespace

int32_t TextureSlot_Alloc()
{
    // The slot found is not marked as used until Fill runs, so a second call before Fill returns
    // the same id.
    for (size_t i = 0; i < g_slots.size(); ++i)
        if (!g_slots[i]->inUse)
            return int32_t(i);
    g_slots.push_back(new TextureSlot);
    return int32_t(g_slots.size() - 1);
}

int32_t Texture_Create(int32_t width, int32_t height, const void* data, uint32_t byteCount)
{
    if (!data)
        return -1;
    const int32_t id = TextureSlot_Alloc();
    ImageInfo info;
    TextureObject* texture = nullptr;
    // The product is taken in 64 bits so that large sides cannot wrap round to a matching byte
    // count. A 2 × 2 image with 16 bytes counts as raw pixels; with any other count the data goes
    // to the image decoder.
    if (width > 0 && height > 0 && uint64_t(width) * uint64_t(height) * 4 == byteCount)
        texture = TextureObject_CreateFromPixels(static_cast<const uint32_t*>(data), width, height, &info);
    else
        texture = Texture_CreateFromMemory(static_cast<const uint8_t*>(data), byteCount, &info, TEXFMT_A8R8G8B8);
    // A failed load still fills the slot, with a null texture; the requested size then stands in
    // for the texture size.
    if (!texture)
        info.width = width, info.height = height;
    return Fill(id, texture, width, height, Inverse(info.width), Inverse(info.height));
}

int32_t Texture_CreateFromImageData(const uint8_t* data, uint32_t byteCount)
{
    if (!data)
        return -1;
    const int32_t id = TextureSlot_Alloc();
    ImageInfo info;
    TextureObject* texture = Texture_CreateFromMemory(data, byteCount, &info, TEXFMT_A8R8G8B8);
    // A failed load leaves a slot of size 0 × 0, which Texture_DrawExt later turns into 8 × 8.
    const int32_t width = texture ? int32_t(uint16_t(info.width)) : 0;
    const int32_t height = texture ? int32_t(uint16_t(info.height)) : 0;
    return Fill(id, texture, width, height, Inverse(width), Inverse(height));
}

int32_t Texture_CreateFromBitmap(const CBitmap32* bitmap)
{
    if (!bitmap)
        return -1;
    return Texture_Create(bitmap->GetWidth(), bitmap->GetHeight(), bitmap->GetData(),
                          uint32_t(bitmap->GetWidth()) * uint32_t(bitmap->GetHeight()) * 4);
}

int32_t Texture_CreateEmpty(int32_t width, int32_t height, bool renderTarget, bool depth, int32_t formatSelector)
{
    const int32_t id = TextureSlot_Alloc();
    // The depth request counts only together with renderTarget.
    const uint32_t flags =
        renderTarget ? (depth ? uint32_t(TEXCREATE_RENDER_TARGET | TEXCREATE_DEPTH) : uint32_t(TEXCREATE_RENDER_TARGET)) : 0u;
    const uint32_t code = formatSelector == 1 ? 12u : formatSelector == 2 ? 13u : uint32_t(TEXFMT_A8R8G8B8);
    TextureObject* texture = TextureObject_Create(width, height, flags, code);
    // The inverse comes from the object, not the arguments, because TextureObject_Create may round
    // the sides up, for example 100 to 128.
    return Fill(id, texture, width, height, texture ? Inverse(texture->Width()) : 1.0f,
                texture ? Inverse(texture->Height()) : 1.0f);
}

int32_t Texture_CreateFromObject(TextureObject* object, int32_t width, int32_t height)
{
    // The slot takes over the object: Texture_Free releases it. The inverses assume that the given
    // size is the object's own size.
    return Fill(TextureSlot_Alloc(), object, width, height, Inverse(width), Inverse(height));
}

int32_t Texture_CreateFromCoverage(int32_t width, int32_t height, const uint8_t* coverage)
{
    if (!coverage || !Image_SizeIsValid(width, height))
        return -1;
    const int32_t id = Texture_CreateEmpty(width, height, false, false, 0);
    TextureObject* texture = Texture_Get(id);
    const size_t count = size_t(width) * size_t(height);
    auto* pixels = static_cast<uint32_t*>(MemoryManager::Alloc(count * 4, __FILE__, __LINE__, false));
    // Coverage 0x80 becomes 0x80FFFFFF, half transparent white.
    for (size_t i = 0; i < count; ++i)
        pixels[i] = 0x00FFFFFFu | uint32_t(coverage[i]) << 24;
    const bool uploaded = texture && TextureObject_Upload(texture, 0, width, height, pixels);
    MemoryManager::Free(pixels);
    // Freeing the slot also releases its texture, so a failed upload leaves no used slot behind.
    if (!uploaded) {
        Texture_Free(id);
        return -1;
    }
    return id;
}

TextureSlot* Texture_GetSlot(int32_t id)
{
    if (id < 0 || size_t(id) >= g_slots.size() || !g_slots[size_t(id)]->inUse)
        return nullptr;
    return g_slots[size_t(id)];
}

bool Texture_Exists(int32_t id)
{
    // This holds even for a slot whose texture is null, where Texture_Get returns null.
    return Texture_GetSlot(id) != nullptr;
}

TextureObject* Texture_Get(int32_t id)
{
    TextureSlot* slot = Texture_GetSlot(id);
    return slot ? slot->texture : nullptr;
}

void Texture_Free(int32_t id)
{
    TextureSlot* slot = Texture_GetSlot(id);
    if (!slot)
        return;
    // The record stays in the table so that higher ids keep their meaning; clearing inUse makes
    // this id available again.
    TextureObject_Free(slot->texture);
    slot->texture = nullptr;
    slot->inUse = false;
    // Without this, a later texture given the same id would be taken for the white one.
    if (id == g_whiteSlot)
        g_whiteSlot = -1;
}

float Texture_GetWidthFraction(int32_t id)
{
    TextureSlot* slot = Texture_GetSlot(id);
    // An image 100 wide in a 128 wide texture gives 100 / 128 = 0.78125.
    return slot ? float(slot->width) * slot->inverseWidth : 1.0f;
}

float Texture_GetHeightFraction(int32_t id)
{
    TextureSlot* slot = Texture_GetSlot(id);
    return slot ? float(slot->height) * slot->inverseHeight : 1.0f;
}

void Texture_Preload(int32_t id)
{
    TextureObject_EnsureDevice(Texture_Get(id));
}

void Texture_SetPriority(int32_t, int32_t)
{
    // OpenGL keeps every texture resident; there is no priority to set.
}

void Texture_FlushAll()
{
    // Flushing releases device textures but leaves the list as it is, so following next afterwards
    // works.
    for (TextureObject* object = TextureObject_First(); object; object = object->next)
        TextureObject_Flush(object);
}

void Texture_ResetTable()
{
    for (TextureSlot* slot : g_slots)
        delete slot;
    g_slots.clear();
    g_whiteSlot = -1;
}

void Texture_FreeAll()
{
    // Textures go before their records, since the records hold the only pointers used here to
    // reach them.
    for (TextureSlot* slot : g_slots) {
        if (slot->inUse)
            TextureObject_Free(slot->texture);
        delete slot;
    }
    g_slots.clear();
    g_whiteSlot = -1;
    TexturePageEntry_ClearHandles();
}

void Texture_Shutdown()
{
    Texture_FreeAll();
}

int32_t Texture_SlotCount()
{
    return int32_t(g_slots.size());
}

TextureObject* Texture_White()
{
    return Texture_Get(g_whiteSlot);
}

int32_t Texture_WhiteSlot()
{
    return g_whiteSlot;
}

void Texture_EnsureWhite()
{
    if (Texture_White())
        return;
    const uint32_t white = 0xFFFFFFFFu;
    // Four bytes match 1 × 1 × 4, so the value is taken as one raw pixel.
    g_whiteSlot = Texture_Create(1, 1, &white, 4);
}

void Texture_FreeWhite()
{
    Texture_Free(g_whiteSlot);
    g_whiteSlot = -1;
}

void Texture_SetCornerIds(bool on)
{
    g_cornerIds = on;
}

bool Texture_GetCornerIds()
{
    return g_cornerIds;
}
