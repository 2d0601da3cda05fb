// Loading skeleton sprites (data-file records and file pairs), the page
// textures, and drawing posed skeletons and their bounds.
#include "Skeleton/Skeleton_Resource.h"

#include "Platform/Console.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_ImageDecode.h"
#include "Graphics_API/Graphics_Primitives.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Graphics_Transform.h"
#include "Support/Support_SaveArea.h"
#include "Object/Object_Instance.h"
#include "Platform/MemoryManager.h"
#include "Skeleton/Skeleton_Animation.h"
#include "Skeleton/Skeleton_Scramble.h"

#include <algorithm>
#include <cmath>

// Builds a shared set of skeleton assets from atlas text, JSON text and page images, and draws
// posed skeletons as textured triangles. Data-file records and file pairs take separate routes
// that meet in Load, which reads the atlas, creates the page textures, computes coordinates and
// only then reads the JSON against that atlas. Drawing poses either the instance's own animation
// or a temporary one, then DrawSkeleton turns its slots into vertices. Two variables carry state
// between calls: g_pendingPage hands an embedded image to the page loader, and
// Draw_CurrentInstance tells DrawSprite whose skeleton to use.
CInstance* Draw_CurrentInstance = nullptr;

namespace {

// The page image of the skeleton sprite being read from the data file.
struct PendingPageImage {
    // Borrowed from the caller's buffer. A non-null pointer is what makes
    // Skeleton_PageTextureCreate use this image instead of reading a file.
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
    int32_t width = 0, height = 0;
};
// Set only while LoadFromData is inside Load; at other times it must be empty, or loading from
// files would pick up the wrong image.
PendingPageImage g_pendingPage;

bool HasName(const char* name)
{
    return name != nullptr && name[0] != '\0';
}

// A texture slot for PNG bytes; -1 when they do not decode.
int32_t TextureFromPng(const uint8_t* bytes, uint32_t length, int32_t* width, int32_t* height)
{
    // The decoded pixels belong to this function and are freed once the texture has been created
    // from them.
    uint32_t* pixels = Png_DecodeToArray(bytes, length, width, height);
    if (pixels == nullptr) return -1;
    const int32_t slot = Texture_Create(*width, *height, pixels, uint32_t(*width) * uint32_t(*height) * 4);
    MemoryManager::Free(pixels);
    return slot;
}

// Multiplies slot, skeleton and draw colours and swaps the channel order: the incoming colour has
// red in its low byte, the result has red in bits 16 to 23 and alpha on top. With white slot and
// skeleton colours and alpha 1, 0x0000FF becomes 0xFFFF0000.
uint32_t VertexColour(const SkeletonColour& slot, const SkeletonColour& skeleton, uint32_t colour, float alpha)
{
    // Clamping comes before the cast, so a product above 1 cannot spill into the neighbouring
    // channel. The cast truncates: 0.5 gives 127.
    const auto channel = [](float value) { return uint32_t(std::clamp(value, 0.0f, 1.0f) * 255.0f); };
    const float r = float(colour & 0xFF) / 255.0f, g = float((colour >> 8) & 0xFF) / 255.0f,
                b = float((colour >> 16) & 0xFF) / 255.0f;
    return channel(slot.a * skeleton.a * alpha) << 24 | channel(slot.r * skeleton.r * r) << 16 |
           channel(slot.g * skeleton.g * g) << 8 | channel(slot.b * skeleton.b * b);
}

// The attachment's vertex `index`: its position and texture coordinates.
VertexPosColourUV AttachmentVertex(const float* positions, const float* uvs, size_t index, float z, uint32_t colour)
{
    const size_t k = index * 2;
    return VertexPosColourUV{positions[k], positions[k + 1], z, colour, uvs[k], uvs[k + 1]};
}

// Triangles of one attachment: positions and texture coordinates by index.
void WriteTriangles(TextureObject* texture, const float* positions, const float* uvs, const uint16_t* indices,
                    size_t count, uint32_t colour)
{
    const float z = g_transformState.depth;
    // The piece size must stay a multiple of 3 (65535 = 3 * 21845), or a triangle would be split
    // between two reservations. For example, 70002 indices go out as 65535 and then 4467.
    constexpr size_t kPiece = 65535; // whole triangles per reservation
    for (size_t first = 0; first < count; first += kPiece) {
        const size_t n = std::min(kPiece, count - first);
        VertexPosColourUV* v = Batch_ReserveVertices<VertexPosColourUV>(PRIM_TRIANGLELIST, texture, int32_t(n));
        for (size_t i = 0; i < n; ++i)
            v[i] = AttachmentVertex(positions, uvs, indices[first + i], z, colour);
    }
}

// A region attachment as one quad: its corners 1 (upper left), 2 (upper
// right), 3 (bottom right) and 0 (bottom left).
void WriteRegion(TextureObject* texture, const float* positions, const float* uvs, uint32_t colour)
{
    static constexpr uint16_t kCorners[4] = {1, 2, 3, 0};
    const float z = g_transformState.depth;
    VertexPosColourUV* v = Batch_ReserveQuadVertices<VertexPosColourUV>(texture, 1);
    for (size_t i = 0; i < 4; ++i)
        v[i] = AttachmentVertex(positions, uvs, kCorners[i], z, colour);
}

} // namespace

// The data is released while the atlas pages still exist, because its attachments hold page
// pointers. The textures need explicit freeing, since a page only stores a slot number.
SkeletonAssets::~SkeletonAssets()
{
    data.reset();
    for (AtlasPage& page : atlas.pages) Skeleton_PageTextureDispose(page);
}

// With a pending image the path is ignored. On failure the page keeps the size it already had, and
// no error is returned, so Load carries on and DrawSkeleton skips attachments whose texture slot
// cannot be found.
void Skeleton_PageTextureCreate(AtlasPage& page, const std::string& path)
{
    int32_t width = 0, height = 0;
    if (g_pendingPage.bytes != nullptr) {
        page.textureSlot = TextureFromPng(g_pendingPage.bytes, g_pendingPage.length, &width, &height);
        // The size given with the record replaces the decoded one as the page size.
        width = g_pendingPage.width;
        height = g_pendingPage.height;
    } else {
        int64_t length = 0;
        uint8_t* bytes = Skeleton_ReadFile(path, &length);
        if (bytes == nullptr) return;
        page.textureSlot = TextureFromPng(bytes, uint32_t(length), &width, &height);
        MemoryManager::Free(bytes);
    }
    if (page.textureSlot < 0) return;
    const TextureSlot* slot = Texture_GetSlot(page.textureSlot);
    page.width = width;
    page.height = height;
    // The inverse sizes come from the texture slot rather than from page.width and page.height,
    // which may hold the record's size instead.
    page.inverseWidth = slot != nullptr ? slot->inverseWidth : 0;
    page.inverseHeight = slot != nullptr ? slot->inverseHeight : 0;
}

void Skeleton_PageTextureDispose(AtlasPage& page)
{
    if (page.textureSlot >= 0) Texture_Free(page.textureSlot);
    // Resetting the slot makes a second dispose of the same page do nothing.
    page.textureSlot = -1;
}

// The caller owns the returned buffer and releases it with MemoryManager::Free; null means the
// read failed.
uint8_t* Skeleton_ReadFile(const std::string& path, int64_t* length)
{
    return File_ReadWhole(path, length);
}

bool SkeletonResource::LoadFromData(const uint8_t* bytes, uint32_t jsonLength, uint32_t atlasLength,
                                    uint32_t imageLength, int32_t width, int32_t height)
{
    // The texts are unscrambled into copies: the data file stays as it was
    // read, so a restart reads it again the same way.
    std::string json(reinterpret_cast<const char*>(bytes), jsonLength);
    // The three blocks lie back to back: JSON, atlas, image. With lengths 1000 and 200, the atlas
    // starts at byte 1000 and the image at 1200.
    std::string atlas(reinterpret_cast<const char*>(bytes) + jsonLength, atlasLength);
    Skeleton_Unscramble(reinterpret_cast<uint8_t*>(json.data()), json.size());
    Skeleton_Unscramble(reinterpret_cast<uint8_t*>(atlas.data()), atlas.size());
    // The image is not copied here, so the bytes must stay valid until Load returns.
    g_pendingPage = PendingPageImage{bytes + jsonLength + atlasLength, imageLength, width, height};
    const bool ok = Load(atlas, json, "", false);
    // Cleared on success and failure alike, so that a later load from files reads its own page
    // images.
    g_pendingPage = PendingPageImage{};
    return ok;
}

// Splits the path into folder and base name, dropping the last extension, so either file of the
// pair may be named: "a/b/hero.json" gives "a/b/" and "hero". The dot is looked for only after the
// last separator, which leaves dots in folder names alone. A null path is treated as empty.
bool SkeletonResource::LoadFromPath(const char* path)
{
    const std::string text = path != nullptr ? path : "";
    const size_t separator = text.find_last_of("/\\");
    const std::string directory = separator == std::string::npos ? "" : text.substr(0, separator + 1);
    std::string name = text.substr(directory.size());
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) name.resize(dot);
    return LoadFromFiles(name, directory);
}

bool SkeletonResource::LoadFromFiles(const std::string& name, const std::string& directory)
{
    const auto read = [](const std::string& path, std::string& text) {
        int64_t length = 0;
        uint8_t* bytes = Skeleton_ReadFile(path, &length);
        if (bytes == nullptr) return false;
        text.assign(reinterpret_cast<const char*>(bytes), size_t(length));
        MemoryManager::Free(bytes);
        return true;
    };
    std::string atlas, json;
    const std::string base = directory + name;
    // Both texts are read before Load is called, so a missing file leaves the assets loaded
    // earlier in place.
    if (!read(base + ".atlas", atlas)) {
        g_runnerConsole->Output("Error: %s\n", ("cannot read " + base + ".atlas").c_str());
        return false;
    }
    if (!read(base + ".json", json)) {
        g_runnerConsole->Output("Error: %s\n", ("cannot read " + base + ".json").c_str());
        return false;
    }
    return Load(atlas, json, directory, true);
}

bool SkeletonResource::Load(const std::string& atlasText, const std::string& jsonText, const std::string& directory,
                            bool announce)
{
    // The old assets are dropped first, so a failed load leaves m_assets null, which the drawing
    // methods check for.
    m_assets.reset();
    auto assets = std::make_shared<SkeletonAssets>();
    std::string error;
    if (!assets->atlas.Read(atlasText.data(), atlasText.size(), &error)) {
        g_runnerConsole->Output("Error: %s\n", error.c_str());
        return false;
    }
    for (AtlasPage& page : assets->atlas.pages) {
        // The page name comes from the atlas text, so it is checked before being joined to the
        // directory. Returning here also frees the textures of earlier pages, through the
        // destructor of the local assets.
        if (!File_IsNameInside(page.name.c_str())) {
            g_runnerConsole->Output("Error: %s\n", ("the atlas page \"" + page.name + "\" lies outside its folder").c_str());
            return false;
        }
        Skeleton_PageTextureCreate(page, directory + page.name);
    }
    // Must follow the page loop, which sets the page sizes and inverse sizes, and precede the
    // JSON, which is read against this atlas.
    assets->atlas.ComputeCoordinates();
    if (announce) {
        if (!assets->atlas.regions.empty()) {
            const AtlasRegion& r = assets->atlas.regions.front();
            g_runnerConsole->Output("First region name: %s, x: %d, y: %d\n", r.name.c_str(), r.x, r.y);
        }
        const AtlasPage& p = assets->atlas.pages.front();
        g_runnerConsole->Output("First page name: %s, size: %d, %d\n", p.name.c_str(), p.width, p.height);
    }
    assets->data = SkeletonJson_Read(jsonText.data(), jsonText.size(), assets->atlas, &error);
    if (assets->data == nullptr) {
        g_runnerConsole->Output("Error: %s\n", error.c_str());
        return false;
    }
    if (announce) {
        const Skin* skin = assets->data->defaultSkin;
        g_runnerConsole->Output("Default skin name: %s\n", skin != nullptr ? skin->name.c_str() : "");
    }
    // Published only after every step that can fail the load has succeeded.
    m_assets = std::move(assets);
    return true;
}

SkeletonAnimation* SkeletonResource::SkeletonOf(CInstance* instance) const
{
    if (instance == nullptr || m_assets == nullptr) return nullptr;
    auto* skeleton = static_cast<SkeletonAnimation*>(instance->GetSkeleton());
    // Compares asset pointers, so an instance whose skeleton was made from another sprite, or from
    // assets since replaced, yields null and callers pose a temporary instead.
    return skeleton != nullptr && skeleton->Assets() == m_assets.get() ? skeleton : nullptr;
}

// When the instance's own skeleton matches, it is changed in place: the animation, skin and pose
// set here stay with it after the call. A null or empty name clears the animation or skin, and a
// name already in use is not set again.
void SkeletonResource::Draw(const char* animation, const char* skin, int32_t frame, float x, float y, float xscale,
                            float yscale, float angle, uint32_t colour, float alpha, CInstance* instance)
{
    if (m_assets == nullptr) return;
    SkeletonAnimation* posed = SkeletonOf(instance);
    std::unique_ptr<SkeletonAnimation> temporary;
    if (posed == nullptr) {
        // The temporary is declared outside this block because posed points to it until drawing is
        // done.
        temporary = std::make_unique<SkeletonAnimation>(m_assets);
        posed = temporary.get();
    }
    if (!HasName(animation))
        posed->SetAnimation(nullptr, 0);
    else if (posed->AnimationName(0) != animation)
        posed->SetAnimation(animation, 0);
    if (!HasName(skin))
        posed->SetSkin(nullptr);
    else if (posed->SkinName() != skin)
        posed->SetSkin(skin);
    posed->Pose(frame, x, y, xscale, yscale, angle, nullptr);
    DrawSkeleton(*posed, colour, alpha);
}

void SkeletonResource::DrawTime(const char* animation, const char* skin, float time, float x, float y, float xscale,
                                float yscale, float angle, uint32_t colour, float alpha)
{
    if (m_assets == nullptr) return;
    // Works on a fresh animation, so no instance's pose is disturbed.
    SkeletonAnimation posed(m_assets);
    posed.SetAnimation(animation, 0);
    posed.SetSkin(skin);
    posed.PoseTime(time, x, y, xscale, yscale, angle);
    DrawSkeleton(posed, colour, alpha);
}

void SkeletonResource::DrawCollision(const char* animation, int32_t frame, float x, float y, float xscale,
                                     float yscale, float angle, uint32_t colour)
{
    if (m_assets == nullptr) return;
    SkeletonAnimation posed(m_assets);
    posed.SetAnimation(animation, 0);
    posed.Pose(frame, x, y, xscale, yscale, angle, nullptr);
    DrawBounds(posed, colour);
}

void SkeletonResource::DrawSprite(int32_t frame, float x, float y, float xscale, float yscale, float angle,
                                  uint32_t colour, float alpha)
{
    SkeletonAnimation* posed = SkeletonOf(Draw_CurrentInstance);
    if (posed == nullptr) {
        // No usable skeleton on the current instance: draws through a temporary with animation and
        // skin cleared.
        Draw(nullptr, nullptr, frame, x, y, xscale, yscale, angle, colour, alpha, nullptr);
        return;
    }
    posed->Pose(frame, x, y, xscale, yscale, angle, Draw_CurrentInstance);
    DrawSkeleton(*posed, colour, alpha);
    // The outline takes the current drawing colour without its top byte, not the sprite's blend
    // colour.
    if (posed->drawCollision) DrawBounds(*posed, Draw_GetColour() & 0xFFFFFF);
}

void SkeletonResource::DrawSkeleton(const SkeletonAnimation& animation, uint32_t colour, float alpha)
{
    const Skeleton& skeleton = animation.GetSkeleton();
    // One buffer serves all slots; WorldVertices refills it for each attachment.
    std::vector<float> world;
    for (const SkeletonSlot& slot : skeleton.slots) {
        const Attachment* a = slot.attachment;
        if (a == nullptr || a->kind == AttachmentKind::BoundingBox || a->page == nullptr) continue;
        const TextureSlot* page = Texture_GetSlot(a->page->textureSlot);
        if (page == nullptr) continue;
        const uint32_t vertexColour = VertexColour(slot.colour, skeleton.colour, colour, alpha);
        skeleton.WorldVertices(slot, *a, world);
        if (a->kind == AttachmentKind::Region)
            WriteRegion(page->texture, world.data(), a->uvs.data(), vertexColour);
        else
            WriteTriangles(page->texture, world.data(), a->meshUvs.data(), a->triangles.data(), a->triangles.size(),
                           vertexColour);
    }
}

void SkeletonResource::DrawBounds(const SkeletonAnimation& animation, uint32_t colour)
{
    const SkeletonBounds& b = animation.Bounds();
    if (b.Empty()) return;
    const auto line = [colour](float x1, float y1, float x2, float y2) { Draw_LineColour(x1, y1, x2, y2, colour, colour); };
    line(b.minX, b.minY, b.minX, b.maxY);
    line(b.minX, b.maxY, b.maxX, b.maxY);
    line(b.maxX, b.maxY, b.maxX, b.minY);
    line(b.maxX, b.minY, b.minX, b.minY);
    // Each polygon is a flat list of x, y pairs. Starting j at the last point makes the first line
    // close the outline: with 6 floats, the lines run from 4 to 0, 0 to 2 and 2 to 4. An empty
    // polygon draws nothing, as the loop condition fails before j is used.
    for (const std::vector<float>& p : b.polygons)
        for (size_t i = 0, j = p.size() - 2; i < p.size(); j = i, i += 2) line(p[j], p[j + 1], p[i], p[i + 1]);
}
