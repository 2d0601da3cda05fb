// The skeleton animation state of one instance (or of a single draw): the
// posed skeleton, its animation state and mixes, its bounds, the attachments
// made from sprite frames, and the engine's frame counter turned into
// animation time. Main thread only.
#pragma once

#include "Skeleton/Skeleton_Runtime.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDS_Map;
class CInstance;
class CSprite;

class SkeletonAnimation {
public:
    explicit SkeletonAnimation(std::shared_ptr<SkeletonAssets> assets);
    SkeletonAnimation(const SkeletonAnimation&) = delete;
    SkeletonAnimation& operator=(const SkeletonAnimation&) = delete;

    // A copy of another instance's state: animation, skin, created
    // attachments, slot attachments, mixes, flag and pose.
    static std::unique_ptr<SkeletonAnimation> CopyFrom(const SkeletonAnimation& other);

    // Poses for an engine frame at a place, scale and angle (degrees); with an
    // instance, its animation-update event runs before the world transforms.
    void Pose(int32_t frame, float x, float y, float xscale, float yscale, float angle, CInstance* instance);
    void PoseTime(float time, float x, float y, float xscale, float yscale, float angle);
    // Frames of one loop of the current animation at the game's frame rate.
    int32_t FramesPerLoop() const;

    // Null names: the first animation, the default skin, no attachment.
    bool SetAnimation(const char* name, int32_t track);
    bool SetMix(const char* from, const char* to, float duration);
    bool SetSkin(const char* name);
    bool SetAttachment(const char* slot, const char* attachment);
    void ClearTrack(int32_t track);
    std::string SkinName() const;
    std::string AnimationName(int32_t track) const;
    std::string AttachmentName(const char* slot) const;
    // 0 (and a warning) for a missing animation.
    float AnimationDuration(const char* name) const;

    // Bone values through ds_map indexes; false when the bone or map is missing.
    bool BoneDataGet(const char* bone, int32_t map);
    bool BoneDataSet(const char* bone, int32_t map);
    bool BoneStateGet(const char* bone, int32_t map);
    bool BoneStateSet(const char* bone, int32_t map);

    // A region attachment made from a sprite frame; false (logged) when the
    // sprite has no texture-page frames.
    bool CreateAttachment(const char* name, int32_t sprite, int32_t frame, float x, float y, float xscale,
                          float yscale, float rotation);

    // Where and how a collision test poses the skeleton first.
    struct Placement {
        int32_t frame;
        float x, y, xscale, yscale, angle; // angle in degrees
    };
    // {left, top, right, bottom} of the posed bounds; false without bounds.
    bool GetBoundingBox(int32_t box[4], const Placement& at);
    bool CollisionPoint(const Placement& at, float px, float py);
    bool CollisionLine(const Placement& at, float x1, float y1, float x2, float y2);
    bool CollisionRectangle(const Placement& at, float x1, float y1, float x2, float y2);
    bool CollisionEllipse(const Placement& at, float x1, float y1, float x2, float y2);
    // An edge of the other's bounding polygons crosses one of these.
    bool CollisionSkeleton(const Placement& at, SkeletonAnimation& other, const Placement& otherAt);
    // A whole pixel of the overlap of the bounds' box and `box` lies inside a
    // bounding polygon and inside the other sprite's frame placed at
    // (x, y) (and in its collision mask when the sprite is precise).
    bool CollisionSprite(const Placement& at, const CSprite& sprite, const Placement& spriteAt, const int32_t box[4]);

    const Skeleton& GetSkeleton() const { return m_skeleton; }
    Skeleton& GetSkeleton() { return m_skeleton; }
    const SkeletonBounds& Bounds() const { return m_bounds; }
    AnimationState& State() { return m_state; }

    int32_t frame = 0;
    bool drawCollision = false;
    float rootScaleX = 1, rootScaleY = 1;

private:
    struct CreatedAttachment {
        std::string name;
        int32_t sprite, frame;
        float x, y, xscale, yscale, rotation;
        AtlasPage page; // the one-page atlas of the sprite frame
        std::unique_ptr<Attachment> attachment;
    };

    void SetCurrent(const SkeletonAnimationData* animation, int32_t track);
    const Attachment* FindCreated(const std::string& name) const;
    // The bone and map an index names; false when either is missing.
    bool BoneAndMap(const char* bone, int32_t map, SkeletonBone*& outBone, CDS_Map*& outMap);

public:
    // The assets it was made from (a skeleton serves only its own sprite).
    const SkeletonAssets* Assets() const { return m_assets.get(); }

private:
    std::shared_ptr<SkeletonAssets> m_assets;
    SkeletonData* m_data;
    Skeleton m_skeleton;
    SkeletonBounds m_bounds;
    const SkeletonAnimationData* m_current = nullptr;
    AnimationStateData m_stateData;
    AnimationState m_state;
    std::vector<std::unique_ptr<CreatedAttachment>> m_created;
};

// The instances' skeleton services (creation for a sprite, copy, deletion and
// the frame count), the skeleton's part of the sprite record (loading,
// freeing and drawing a sprite's skeleton), and the start and end of the
// module.
void Skeleton_RegisterModule();

// What skeletons need of the event module, which fills the table at its
// start-up; a null entry does nothing.
struct SkeletonHooks {
    // Runs the event (type, sub) of self's object with self and other.
    void (*performEvent)(CInstance* self, CInstance* other, int32_t type, int32_t sub);
};
extern SkeletonHooks g_skeletonHooks;
