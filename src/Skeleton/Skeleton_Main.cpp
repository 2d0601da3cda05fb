// The skeleton services that instances reach through their hook table: a
// skeleton made for an instance of a skeleton sprite, copied with the
// instance and freed with it, and its frame count.
#include "Object/Object_Instance.h"
#include "Skeleton/Skeleton_Animation.h"
#include "Skeleton/Skeleton_Resource.h"
#include "Sprite/Sprite_Main.h"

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

} // namespace

void Skeleton_RegisterModule()
{
    g_instanceHooks.skeletonCreate = CreateForSprite;
    g_instanceHooks.skeletonCopy = Copy;
    g_instanceHooks.skeletonDelete = Delete;
    g_instanceHooks.skeletonFrameCount = FrameCount;
}
