// Skeleton sprites: the skeleton part of a data-file record, and ".json"
// files added at run time. Their frames are poses, so the frame count is the
// largest integer.
#include "Platform/Console.h"
#include "Sprite/Sprite_Class.h"
#include "Support/Support_DataFile.h"

SpriteHooks g_spriteHooks = {};


bool CSprite::LoadSkeletonData(uint32_t at, uint32_t chunkEnd)
{
    constexpr uint32_t kHeader = 24; // a word that is not read, then five
    if (at > chunkEnd || chunkEnd - at < kHeader) {
        DataFile_Damaged("the sprite's skeleton data lies outside its chunk");
        return false;
    }
    const uint8_t* p = g_DataFile.base + at;
    const uint32_t jsonLength = DataFile_LoadU32(p + 4), atlasLength = DataFile_LoadU32(p + 8);
    const uint32_t imageLength = DataFile_LoadU32(p + 12);
    const auto width = static_cast<int32_t>(DataFile_LoadU32(p + 16));
    const auto height = static_cast<int32_t>(DataFile_LoadU32(p + 20));
    if (uint64_t(jsonLength) + atlasLength + imageLength > chunkEnd - at - kHeader) {
        DataFile_Damaged("the sprite's skeleton data lies outside its chunk");
        return false;
    }
    m_numFrames = SPRITE_SKELETON_FRAMES;
    // A skeleton that does not load leaves the sprite without one (the
    // reason is on the runner's console); the data file itself is sound.
    SkeletonResource* skeleton =
        g_spriteHooks.skeletonLoadData
            ? g_spriteHooks.skeletonLoadData(p + kHeader, jsonLength, atlasLength, imageLength, width, height)
            : nullptr;
    if (skeleton != nullptr) m_skeleton = skeleton;
    return true;
}

bool CSprite::LoadSkeletonFile(const char* path)
{
    SkeletonResource* skeleton = g_spriteHooks.skeletonLoadFile ? g_spriteHooks.skeletonLoadFile(path) : nullptr;
    if (skeleton == nullptr) return false;
    Reset();
    m_type = SPRITE_SKELETON;
    m_numFrames = SPRITE_SKELETON_FRAMES;
    m_skeleton = skeleton;
    return true;
}

void CSprite::FreeSkeleton()
{
    if (m_skeleton != nullptr && g_spriteHooks.skeletonFree) g_spriteHooks.skeletonFree(m_skeleton);
    m_skeleton = nullptr;
}
