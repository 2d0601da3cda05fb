// The skeleton runtime's shared data: texture atlases (pages and regions),
// and the skeleton data read from a skeleton's JSON text: bones, slots, skins
// of attachments (regions, meshes, bounding boxes), events and animations
// made of timelines. Read once per skeleton sprite and shared, read-only, by
// every posed skeleton made from it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// Atlas.

struct AtlasPage {
    std::string name;
    int32_t width = 0, height = 0;
    int32_t textureSlot = -1; // the page's texture slot, -1 for none
    // Texture coordinates per pixel of the page's texture (0: from the size).
    float inverseWidth = 0, inverseHeight = 0;
};

struct AtlasRegion {
    std::string name;
    int32_t page = 0; // index into the atlas's pages
    int32_t x = 0, y = 0, width = 0, height = 0; // on the page, unrotated size
    int32_t originalWidth = 0, originalHeight = 0;
    float offsetX = 0, offsetY = 0; // of the packed part inside the original, y up
    bool rotate = false;            // turned 90 degrees clockwise on the page
    float u = 0, v = 0, u2 = 0, v2 = 0;
};

class SkeletonAtlas {
public:
    // Reads the atlas text; false with the reason in `error`.
    bool Read(const char* text, size_t length, std::string* error);
    // Texture coordinates of every region from its page's size.
    void ComputeCoordinates();
    const AtlasRegion* FindRegion(const std::string& name) const;

    std::vector<AtlasPage> pages;
    std::vector<AtlasRegion> regions;
};

// ---------------------------------------------------------------------------
// Skeleton data.

struct BoneData {
    std::string name;
    int32_t index = 0;
    int32_t parent = -1;
    float length = 0, x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
};

struct SkeletonColour {
    float r = 1, g = 1, b = 1, a = 1;
};

struct SlotData {
    std::string name;
    int32_t index = 0;
    int32_t bone = 0;
    SkeletonColour colour;
    std::string attachment; // the setup attachment's name, "" for none
};

enum class AttachmentKind { Region, Mesh, BoundingBox };

// Vertices of meshes and bounding boxes: plain (x, y pairs on the slot's bone)
// or weighted (per vertex: bone count, then bone index, x, y, weight each).
struct AttachmentVertices {
    bool weighted = false;
    int32_t count = 0;
    std::vector<int32_t> bones;   // weighted: per vertex the count, then the indices
    std::vector<float> values;    // plain: x, y pairs; weighted: x, y, weight triples
};

struct Attachment {
    AttachmentKind kind = AttachmentKind::Region;
    std::string name; // the name slots and skins know it by
    std::string path; // the atlas region's name
    SkeletonColour colour;
    // The region's page texture slot (read at draw time through the atlas page).
    const AtlasPage* page = nullptr;
    // Region: placement on the bone and the four corner offsets (bottom-left,
    // upper-left, upper-right, bottom-right as x, y pairs) and their texture
    // coordinates.
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;
    std::array<float, 8> offset{};
    std::array<float, 8> uvs{};
    // Mesh and bounding box.
    AttachmentVertices vertices;
    std::vector<float> meshUvs;        // per vertex, on the page
    std::vector<uint16_t> triangles;

    // The corner offsets from the placement and the region.
    void UpdateOffset(const AtlasRegion& region);
    // The texture coordinates of the region's corners.
    void SetRegionUvs(const AtlasRegion& region);
};

struct Skin {
    std::string name;
    // (slot index, attachment name) -> attachment.
    std::map<std::pair<int32_t, std::string>, std::unique_ptr<Attachment>> attachments;

    const Attachment* Find(int32_t slot, const std::string& name) const;
};

struct EventData {
    std::string name;
    int32_t intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

struct SkeletonEvent {
    const EventData* data = nullptr;
    float time = 0;
    int32_t intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

// How a key's value eases towards the next key.
struct Curve {
    enum Kind : uint8_t { Linear, Stepped, Bezier } kind = Linear;
    float cx1 = 0, cy1 = 0, cx2 = 1, cy2 = 1;
    // The eased fraction for a fraction of the time between two keys.
    float Apply(float fraction) const;
};

enum class TimelineKind { Rotate, Translate, Scale, Shear, Colour, Attachment, Event };

struct Timeline {
    TimelineKind kind = TimelineKind::Rotate;
    int32_t target = 0; // bone index, or slot index for colour and attachment
    std::vector<float> times;
    std::vector<std::array<float, 4>> values; // rotate: angle; translate, scale, shear: x, y; colour: r, g, b, a
    std::vector<Curve> curves;
    std::vector<std::string> names;       // attachment keys ("" clears)
    std::vector<bool> hasName;            // attachment keys: false for a null name
    std::vector<SkeletonEvent> events;    // event keys

    // The interpolated values at a time (the key values before the first key).
    std::array<float, 4> ValuesAt(float time) const;
    // The index of the last key at or before the time, -1 before the first.
    int32_t KeyAt(float time) const;
};

struct SkeletonAnimationData {
    std::string name;
    float duration = 0;
    std::vector<Timeline> timelines;
};

class SkeletonData {
public:
    const BoneData* FindBone(const std::string& name) const;
    const SlotData* FindSlot(const std::string& name) const;
    const Skin* FindSkin(const std::string& name) const;
    const SkeletonAnimationData* FindAnimation(const std::string& name) const;
    const EventData* FindEvent(const std::string& name) const;

    std::vector<BoneData> bones;
    std::vector<SlotData> slots;
    std::vector<std::unique_ptr<Skin>> skins;
    const Skin* defaultSkin = nullptr;
    std::vector<EventData> events;
    std::vector<SkeletonAnimationData> animations;
};

// Reads skeleton JSON text, resolving region attachments in the atlas; null
// with the reason in `error` when the text is not a skeleton.
std::unique_ptr<SkeletonData> SkeletonJson_Read(const char* text, size_t length, const SkeletonAtlas& atlas,
                                                std::string* error);

// An atlas and the skeleton data read with it, shared by the sprite and by
// every posed skeleton made from it; the last holder frees the page textures.
struct SkeletonAssets {
    SkeletonAssets() = default;
    ~SkeletonAssets();
    SkeletonAssets(const SkeletonAssets&) = delete;
    SkeletonAssets& operator=(const SkeletonAssets&) = delete;

    SkeletonAtlas atlas;
    std::unique_ptr<SkeletonData> data;
};
