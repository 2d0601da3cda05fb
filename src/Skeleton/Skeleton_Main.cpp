// The skeleton services that instances reach through their hook table: a
// skeleton made for an instance of a skeleton sprite, copied with the
// instance and freed with it, and its frame count; and those that sprites
// reach through theirs: a skeleton sprite's resource loaded, freed and drawn.
#include "Object/Object_Instance.h"
#include "Skeleton/Skeleton_Animation.h"
#include "Skeleton/Skeleton_Resource.h"
#include "Sprite/Sprite_Main.h"

#include <memory>

namespace {

void* CreateForSprite(int32_t sprite)
{
    const CSprite* record = Sprite_ByIndex(sprite);
    if (record == nullptr || record->m_skeleton == nullptr || !record->m_skeleton->IsValid()) return nullptr;
    return new SkeletonAnimation(record->m_skeleton->Assets());
}

void* Copy(void* skeleton)
{
    return SkeletonAnimation::CopyFrom(*static_cast<SkeletonAnimation*>(skeleton)).release();
}

void Delete(void* skeleton)
{
    delete static_cast<SkeletonAnimation*>(skeleton);
}

int32_t FrameCount(void* skeleton)
{
    return static_cast<SkeletonAnimation*>(skeleton)->FramesPerLoop();
}

SkeletonResource* LoadSpriteData(const uint8_t* bytes, uint32_t jsonLength, uint32_t atlasLength, uint32_t imageLength,
                                 int32_t width, int32_t height)
{
    auto skeleton = std::make_unique<SkeletonResource>();
    if (!skeleton->LoadFromData(bytes, jsonLength, atlasLength, imageLength, width, height)) return nullptr;
    return skeleton.release();
}

SkeletonResource* LoadSpriteFile(const char* path)
{
    auto skeleton = std::make_unique<SkeletonResource>();
    if (!skeleton->LoadFromPath(path)) return nullptr;
    return skeleton.release();
}

} // namespace

void Skeleton_RegisterModule()
{
    g_instanceHooks.skeletonCreate = CreateForSprite;
    g_instanceHooks.skeletonCopy = Copy;
    g_instanceHooks.skeletonDelete = Delete;
    g_instanceHooks.skeletonFrameCount = FrameCount;
    g_spriteHooks.skeletonLoadData = LoadSpriteData;
    g_spriteHooks.skeletonLoadFile = LoadSpriteFile;
    g_spriteHooks.skeletonFree = [](SkeletonResource* skeleton) { delete skeleton; };
    g_spriteHooks.skeletonDrawSprite = [](SkeletonResource* skeleton, int32_t frame, float x, float y, float xscale,
                                          float yscale, float angle, uint32_t colour, float alpha) {
        skeleton->DrawSprite(frame, x, y, xscale, yscale, angle, colour, alpha);
    };
}
