// Skeleton sprites: the skeleton data and atlas of a sprite of type 2, read
// from the data file (scrambled texts and the atlas page's PNG) or from an
// ".atlas" and ".json" pair of files, and the drawing of posed skeletons and
// of their bounds. Main thread only.
#pragma once

#include "Skeleton/Skeleton_Data.h"

#include <cstdint>
#include <memory>
#include <string>

class CInstance;
class SkeletonAnimation;

class SkeletonResource {
public:
    SkeletonResource() = default;
    SkeletonResource(const SkeletonResource&) = delete;
    SkeletonResource& operator=(const SkeletonResource&) = delete;

    // The bytes of a type-2 sprite record: the scrambled JSON text, then the
    // scrambled atlas text, then the page's PNG of `imageLength` bytes, whose
    // size is width × height.
    bool LoadFromData(const uint8_t* bytes, uint32_t jsonLength, uint32_t atlasLength, uint32_t imageLength,
                      int32_t width, int32_t height);
    // "<folder>/<name>.json": loads "<folder>/<name>.atlas" and the JSON.
    bool LoadFromPath(const char* path);
    bool LoadFromFiles(const std::string& name, const std::string& directory);
    bool IsValid() const { return m_assets != nullptr; }
    void Free() { m_assets.reset(); }

    SkeletonData* Data() const { return m_assets != nullptr ? m_assets->data.get() : nullptr; }
    const std::shared_ptr<SkeletonAssets>& Assets() const { return m_assets; }

    // draw_skeleton: the instance's skeleton when it has one, else a
    // temporary one; names may be null (the first animation, the default skin).
    void Draw(const char* animation, const char* skin, int32_t frame, float x, float y, float xscale, float yscale,
              float angle, uint32_t colour, float alpha, CInstance* instance);
    // draw_skeleton_time: always a temporary skeleton, posed at a time.
    void DrawTime(const char* animation, const char* skin, float time, float x, float y, float xscale, float yscale,
                  float angle, uint32_t colour, float alpha);
    // draw_skeleton_collision: the bounds of a temporary skeleton.
    void DrawCollision(const char* animation, int32_t frame, float x, float y, float xscale, float yscale,
                       float angle, uint32_t colour);
    // A frame of the sprite: the skeleton of the instance being drawn (which
    // runs its animation-update event) when it has one.
    void DrawSprite(int32_t frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                    float alpha);

    // The posed skeleton into the vertex batch; colour red in the low byte.
    static void DrawSkeleton(const SkeletonAnimation& animation, uint32_t colour, float alpha);
    // The box and every bounding polygon as lines in the colour.
    static void DrawBounds(const SkeletonAnimation& animation, uint32_t colour);

private:
    // Reads the atlas (making its page textures from `directory`) and the
    // JSON; `announce` prints the first region and page and the default skin.
    bool Load(const std::string& atlasText, const std::string& jsonText, const std::string& directory, bool announce);
    // The instance's skeleton when it was made from these assets, else null.
    SkeletonAnimation* SkeletonOf(CInstance* instance) const;

    std::shared_ptr<SkeletonAssets> m_assets;
};

// The runtime's callbacks: a page's texture (the pending page image of a
// data-file load, else the image file at the path, looked for in the save
// area and then the game's folder), its release, and whole-file reads (null
// when the file cannot be opened; MemoryManager::Free).
void Skeleton_PageTextureCreate(AtlasPage& page, const std::string& path);
void Skeleton_PageTextureDispose(AtlasPage& page);
uint8_t* Skeleton_ReadFile(const std::string& path, int64_t* length);

// The instance whose own sprite the room drawing or draw_self is drawing (its
// skeleton is posed and its animation-update event runs), else null.
extern CInstance* Draw_CurrentInstance;
