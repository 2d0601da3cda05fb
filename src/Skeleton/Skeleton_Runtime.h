// The posed side of the skeleton runtime: a skeleton made from skeleton data
// (bones with their local pose and world transform, slots with colour and
// attachment, the current skin), the animation state that plays animations
// on tracks and mixes between them, and the bounds made of the bounding-box
// attachments. World positions are screen positions (y pointing down); the
// bone matrices keep the data's sense (y up), so a positive angle turns
// counter-clockwise on the screen.
#pragma once

#include "Skeleton/Skeleton_Data.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct SkeletonBone {
    const BoneData* data = nullptr;
    SkeletonBone* parent = nullptr;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    // World transform: a, b, c, d in the data's sense, worldX and worldY on
    // the screen.
    float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;

    void SetToSetupPose();
    float WorldRotation() const;
    float WorldScaleX() const;
    float WorldScaleY() const;
    // A point in the bone's space onto the screen.
    void LocalToWorld(float lx, float ly, float& wx, float& wy) const
    {
        wx = worldX + a * lx + b * ly;
        wy = worldY - (c * lx + d * ly);
    }
};

struct SkeletonSlot {
    const SlotData* data = nullptr;
    SkeletonBone* bone = nullptr;
    SkeletonColour colour;
    const Attachment* attachment = nullptr;
};

class Skeleton {
public:
    explicit Skeleton(const SkeletonData* data);

    void UpdateWorldTransform();
    void SetToSetupPose();
    void SetBonesToSetupPose();
    void SetSlotsToSetupPose();
    // Null selects no skin.
    void SetSkin(const Skin* skin);
    // The named attachment of a slot in the current skin, else the default skin.
    const Attachment* GetAttachment(int32_t slot, const std::string& name) const;

    SkeletonBone* FindBone(const std::string& name);
    SkeletonSlot* FindSlot(const std::string& name);
    // The screen positions of an attachment's vertices on its slot (regions
    // four corners: bottom-left, upper-left, upper-right, bottom-right).
    void WorldVertices(const SkeletonSlot& slot, const Attachment& attachment, std::vector<float>& out) const;

    const SkeletonData* data;
    std::vector<SkeletonBone> bones;
    std::vector<SkeletonSlot> slots;
    const Skin* skin = nullptr;
    SkeletonColour colour;
    float x = 0, y = 0;
    bool flipX = false, flipY = false;
};

// Mix durations between pairs of animations.
class AnimationStateData {
public:
    void SetMix(const SkeletonAnimationData* from, const SkeletonAnimationData* to, float duration);
    float GetMix(const SkeletonAnimationData* from, const SkeletonAnimationData* to) const;
    const std::map<std::pair<const SkeletonAnimationData*, const SkeletonAnimationData*>, float>& Mixes() const
    {
        return m_mixes;
    }

private:
    std::map<std::pair<const SkeletonAnimationData*, const SkeletonAnimationData*>, float> m_mixes;
};

struct TrackEntry {
    const SkeletonAnimationData* animation = nullptr;
    bool loop = true;
    float trackTime = 0;
    float lastTime = -1; // the animation time events were fired up to (-1 before the first apply)
    // The entry mixed out, the time mixed so far and the whole mix time.
    std::unique_ptr<TrackEntry> mixingFrom;
    float mixTime = 0, mixDuration = 0;

    // The animation time of the track time (wrapped when looping).
    float AnimationTime() const;
};

class AnimationState {
public:
    explicit AnimationState(const AnimationStateData* data) : m_data(data) {}

    // Sets the animation on a track; the entry it replaces is mixed out over
    // the state data's mix duration for the pair.
    TrackEntry* SetAnimation(int32_t track, const SkeletonAnimationData* animation, bool loop);
    void ClearTrack(int32_t track);
    void ClearTracks();
    TrackEntry* GetCurrent(int32_t track) const;
    int32_t TrackCount() const { return int32_t(m_tracks.size()); }

    void Update(float delta);
    // Poses the skeleton's animated values from every track, in track order,
    // and hands each event key passed since the last apply to the listener.
    void Apply(Skeleton& skeleton);

    // Receives the events an apply passes.
    std::function<void(int32_t track, const SkeletonEvent& event)> listener;

private:
    // Event keys passed from the entry's last apply up to its track time, at
    // most this many loops of them.
    static constexpr int64_t kMaxEventLoops = 64;
    void FireEvents(int32_t track, const TrackEntry& entry);

    const AnimationStateData* m_data;
    std::vector<std::unique_ptr<TrackEntry>> m_tracks;
};

// The bounding polygons of the skeleton's bounding-box attachments in screen
// space, with their box.
class SkeletonBounds {
public:
    void Update(const Skeleton& skeleton);
    bool ContainsPoint(float x, float y) const;
    // A segment crosses an edge of one of the polygons.
    bool IntersectsSegment(float x1, float y1, float x2, float y2) const;
    bool Empty() const { return polygons.empty(); }

    std::vector<std::vector<float>> polygons; // x, y pairs
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
};
