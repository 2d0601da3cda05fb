// One instance's skeleton animation: posing by engine frames, the animation,
// skin and attachment choices, bone values through maps, and attachments
// made from sprite frames.
#include "Skeleton/Skeleton_Animation.h"

#include "Platform/Console.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Graphics_TexturePage.h"
#include "Object/Object_CurrentRoom.h"
#include "Option/Option_Header.h"
#include "Platform/GameClock.h"
#include "Sprite/Sprite_Main.h"
#include "Support/Support_DsPool.h"

#include <cmath>

// Zero-filled, so Pose skips the animation-update event until the event module sets the pointer.
SkeletonHooks g_skeletonHooks = {};

namespace {

constexpr int32_t kEventOther = 7;
constexpr int32_t kOtherAnimationUpdate = 58;

bool HasName(const char* name)
{
    return name != nullptr && name[0] != '\0';
}

// The frame rate that turns engine frames into animation time.
double FrameRate()
{
    // From major version 2 the rate comes from the game clock; below that it is the current room's
    // speed, or 30 when no room speed can be had.
    if (g_GameHeader.major >= 2) return g_GameClock.GetFPS();
    int32_t speed = 0;
    return CurrentRoom_Speed(&speed) ? double(speed) : 30.0;
}

// The remainder in C++ takes the sign of the dividend, so negative frames need lifting: -3 % 10 is
// -3, which becomes 7. The divisor must be above 0.
int32_t PositiveModulo(int32_t value, int32_t divisor)
{
    const int32_t m = value % divisor;
    return m < 0 ? m + divisor : m;
}

// A text, when given, is stored in place of the number, so callers pass 0 along with it.
void MapSet(CDS_Map& map, const char* key, double real, const char* text = nullptr)
{
    RValue k, v;
    ValueMakeString(k, key);
    if (text != nullptr)
        ValueMakeString(v, text);
    else
        ValueMakeReal(v, real);
    map.Set(k, v);
    ValueFree(k);
    ValueFree(v);
}

// A number stored under the key; false (out untouched) when there is none.
bool MapGet(const CDS_Map& map, const char* key, float& out)
{
    RValue k;
    ValueMakeString(k, key);
    DsMapEntry* entry = map.Find(k);
    ValueFree(k);
    if (entry == nullptr) return false;
    const uint32_t kind = ValueKind(entry->value);
    if (kind != VALUE_REAL && kind != VALUE_INT32 && kind != VALUE_INT64 && kind != VALUE_BOOL) return false;
    out = float(ValueToReal(entry->value));
    return true;
}

} // namespace

// Members are initialised in the order the class declares them: m_assets has to stay before
// m_data, m_data before m_skeleton, and m_stateData before m_state, which keeps its address. The
// data needs at least one bone, since the root's setup scale is read here for Pose to multiply by.
SkeletonAnimation::SkeletonAnimation(std::shared_ptr<SkeletonAssets> assets)
    : m_assets(std::move(assets)), m_data(m_assets->data.get()), m_skeleton(m_data), m_state(&m_stateData)
{
    const SkeletonData* data = m_data;
    rootScaleX = data->bones[0].scaleX;
    rootScaleY = data->bones[0].scaleY;
    if (!data->animations.empty()) SetCurrent(&data->animations[0], 0);
    if (data->defaultSkin != nullptr) m_skeleton.SetSkin(data->defaultSkin);
    m_skeleton.SetSlotsToSetupPose();
}

// Starts a looping animation on a track. Only track 0 sets m_current, which gives Pose its loop
// length, and puts the frame counter back to 0; other tracks leave both alone.
void SkeletonAnimation::SetCurrent(const SkeletonAnimationData* animation, int32_t track)
{
    m_state.SetAnimation(track, animation, true);
    if (track == 0) {
        m_current = animation;
        frame = 0;
    }
}

int32_t SkeletonAnimation::FramesPerLoop() const
{
    if (m_current == nullptr) return 0;
    // Adding 0.5 before truncating rounds to the nearest frame: 1.25 seconds at 30 frames a second
    // is 37.5, which gives 38. A very short animation can give 0, and Pose then does not advance
    // it.
    return int32_t(std::trunc(FrameRate() * double(m_current->duration) + 0.5));
}

// Turns the change of frame number into a step of animation time, then places the root bone. With
// an instance the event and the world transforms run on every call, even when nothing changed,
// because the event may move bones; without one an unchanged pose returns early.
void SkeletonAnimation::Pose(int32_t newFrame, float x, float y, float xscale, float yscale, float angle,
                             CInstance* instance)
{
    const float sx = std::fabs(xscale * rootScaleX), sy = std::fabs(rootScaleY * yscale);
    SkeletonBone& root = m_skeleton.bones[0];
    const bool changed = newFrame != frame || m_skeleton.x != x || m_skeleton.y != y || root.scaleX != sx ||
                         root.scaleY != sy || root.rotation != angle;
    if (changed) {
        const int32_t loop = FramesPerLoop();
        if (loop > 0) {
            const int32_t now = PositiveModulo(newFrame, loop), last = PositiveModulo(frame, loop);
            // Time only moves forward, so a frame that lies earlier in the loop counts as having
            // passed the end. In a 30-frame loop, going from 28 to 3 advances 3 + 30 - 28 = 5
            // frames, and going from 10 back to 8 advances 28.
            const int32_t advance = now + (now < last ? loop : 0) - last;
            // Scaling by the loop length instead of the frame rate makes a full loop of frames add
            // up to the duration, although FramesPerLoop is rounded. Five frames of 30 in a
            // 2-second animation advance it by a third of a second.
            m_state.Update(float(advance) / float(loop) * m_current->duration);
            // Applied before the root is placed below, since an animation that moves the root bone
            // would otherwise overwrite the placement.
            m_state.Apply(m_skeleton);
        }
        frame = newFrame;
        m_skeleton.x = x;
        m_skeleton.y = y;
        // The sign of the scale goes to the flip flags and its size to the root bone: an xscale of
        // -2 with a root scale of 0.5 gives flipX and a scale of 1.
        m_skeleton.flipX = xscale * rootScaleX < 0;
        m_skeleton.flipY = rootScaleY * yscale < 0;
        root.scaleX = sx;
        root.scaleY = sy;
        root.rotation = angle;
    } else if (instance == nullptr) {
        return;
    }
    // The instance's animation-update event may move bones before the world
    // transforms are made.
    if (instance != nullptr && g_skeletonHooks.performEvent)
        g_skeletonHooks.performEvent(instance, instance, kEventOther, kOtherAnimationUpdate);
    m_skeleton.UpdateWorldTransform();
    // The bounds follow the posed bones, so they are updated only after the world transforms.
    m_bounds.Update(m_skeleton);
}

// Converts a time to the nearest frame and lets Pose do the rest: 0.5 seconds into a 2-second
// animation of 60 frames is frame 15. Times past the end give frames past the loop, which Pose
// wraps. With no animation, or one of no length, the frame is 0. No instance is passed, so no
// event runs.
void SkeletonAnimation::PoseTime(float time, float x, float y, float xscale, float yscale, float angle)
{
    const float duration = m_current != nullptr ? m_current->duration : 0.0f;
    const int32_t at = duration > 0 ? int32_t(std::trunc(float(FramesPerLoop()) * time / duration + 0.5f)) : 0;
    Pose(at, x, y, xscale, yscale, angle, nullptr);
}

bool SkeletonAnimation::SetAnimation(const char* name, int32_t track)
{
    const SkeletonAnimationData* animation = nullptr;
    if (!HasName(name))
        animation = m_data->animations.empty() ? nullptr : &m_data->animations[0];
    else
        animation = m_data->FindAnimation(name);
    // An unknown name or a negative track leaves the playing animation as it was.
    if (animation == nullptr || track < 0) return false;
    SetCurrent(animation, track);
    return true;
}

// Both names must be given and found; an empty one does not fall back to the first animation as it
// does in SetAnimation.
bool SkeletonAnimation::SetMix(const char* from, const char* to, float duration)
{
    const SkeletonAnimationData* a = HasName(from) ? m_data->FindAnimation(from) : nullptr;
    const SkeletonAnimationData* b = HasName(to) ? m_data->FindAnimation(to) : nullptr;
    if (a == nullptr || b == nullptr) return false;
    m_stateData.SetMix(a, b, duration);
    return true;
}

bool SkeletonAnimation::SetSkin(const char* name)
{
    const Skin* skin = HasName(name) ? m_data->FindSkin(name) : m_data->defaultSkin;
    // Only a name that is not found fails. Without a name, a missing default skin is passed on as
    // null and leaves the skeleton with no skin.
    if (skin == nullptr && HasName(name)) return false;
    m_skeleton.SetSkin(skin);
    m_skeleton.SetSlotsToSetupPose();
    return true;
}

const Attachment* SkeletonAnimation::FindCreated(const std::string& name) const
{
    // The newest attachment of a name wins.
    for (auto c = m_created.rbegin(); c != m_created.rend(); ++c)
        if ((*c)->name == name) return (*c)->attachment.get();
    return nullptr;
}

bool SkeletonAnimation::SetAttachment(const char* slotName, const char* name)
{
    SkeletonSlot* slot = slotName != nullptr ? m_skeleton.FindSlot(slotName) : nullptr;
    if (slot == nullptr) return false;
    if (!HasName(name)) {
        slot->attachment = nullptr;
        return true;
    }
    // Every skin is searched in data order, not just the one in use, and created attachments come
    // last. A created attachment therefore cannot replace a skin's attachment of the same name on
    // that slot.
    const Attachment* found = nullptr;
    for (const auto& skin : m_data->skins)
        if ((found = skin->Find(slot->data->index, name)) != nullptr) break;
    if (found == nullptr) found = FindCreated(name);
    if (found == nullptr) return false;
    // The slot gets a plain pointer into the shared assets or m_created, so neither may drop the
    // attachment while a slot holds it.
    slot->attachment = found;
    return true;
}

void SkeletonAnimation::ClearTrack(int32_t track)
{
    m_state.ClearTrack(track);
}

std::string SkeletonAnimation::SkinName() const
{
    return m_skeleton.skin != nullptr ? m_skeleton.skin->name : "";
}

std::string SkeletonAnimation::AnimationName(int32_t track) const
{
    const TrackEntry* entry = m_state.GetCurrent(track);
    return entry != nullptr ? entry->animation->name : "";
}

// An empty text stands both for an unknown slot and for a slot that holds nothing.
std::string SkeletonAnimation::AttachmentName(const char* slotName) const
{
    for (const SkeletonSlot& slot : m_skeleton.slots)
        if (slotName != nullptr && slot.data->name == slotName)
            return slot.attachment != nullptr ? slot.attachment->name : "";
    return "";
}

float SkeletonAnimation::AnimationDuration(const char* name) const
{
    const SkeletonAnimationData* animation = name != nullptr ? m_data->FindAnimation(name) : nullptr;
    if (animation == nullptr) {
        g_runnerConsole->Output("WARNING: Could not find animation \"%s\"\n", name != nullptr ? name : "");
        return 0;
    }
    return animation->duration;
}

// Both outputs are written even on failure, and either may then be null, so callers test the
// result before using them.
bool SkeletonAnimation::BoneAndMap(const char* boneName, int32_t map, SkeletonBone*& bone, CDS_Map*& target)
{
    bone = boneName != nullptr ? m_skeleton.FindBone(boneName) : nullptr;
    target = DsMap_Get(map);
    return bone != nullptr && target != nullptr;
}

bool SkeletonAnimation::BoneDataGet(const char* boneName, int32_t map)
{
    SkeletonBone* bone;
    CDS_Map* m;
    if (!BoneAndMap(boneName, map, bone, m)) return false;
    const BoneData& d = *bone->data;
    MapSet(*m, "length", d.length);
    MapSet(*m, "x", d.x);
    MapSet(*m, "y", d.y);
    MapSet(*m, "angle", d.rotation);
    MapSet(*m, "xscale", d.scaleX);
    MapSet(*m, "yscale", d.scaleY);
    // A negative parent index marks a bone without a parent. No "parent" key is written then, and
    // one already in the map stays.
    if (d.parent >= 0) MapSet(*m, "parent", 0, m_data->bones[size_t(d.parent)].name.c_str());
    return true;
}

bool SkeletonAnimation::BoneDataSet(const char* boneName, int32_t map)
{
    SkeletonBone* bone;
    CDS_Map* m;
    if (!BoneAndMap(boneName, map, bone, m)) return false;
    // The setup values live in the sprite's shared data.
    BoneData& d = m_data->bones[size_t(bone->data->index)];
    // A key that is missing or not a number leaves its setup value unchanged, so a map may hold
    // only the values to change. The "parent" key that BoneDataGet writes is not read back.
    MapGet(*m, "length", d.length);
    MapGet(*m, "x", d.x);
    MapGet(*m, "y", d.y);
    MapGet(*m, "angle", d.rotation);
    MapGet(*m, "xscale", d.scaleX);
    MapGet(*m, "yscale", d.scaleY);
    return true;
}

bool SkeletonAnimation::BoneStateGet(const char* boneName, int32_t map)
{
    SkeletonBone* bone;
    CDS_Map* m;
    if (!BoneAndMap(boneName, map, bone, m)) return false;
    MapSet(*m, "x", bone->x);
    MapSet(*m, "y", bone->y);
    MapSet(*m, "angle", bone->rotation);
    MapSet(*m, "xscale", bone->scaleX);
    MapSet(*m, "yscale", bone->scaleY);
    // The world values date from the last UpdateWorldTransform, so changes made through
    // BoneStateSet do not show in them until the transforms are made again.
    MapSet(*m, "worldX", bone->worldX);
    MapSet(*m, "worldY", bone->worldY);
    MapSet(*m, "worldAngle", bone->WorldRotation());
    MapSet(*m, "worldScaleX", bone->WorldScaleX());
    MapSet(*m, "worldScaleY", bone->WorldScaleY());
    if (bone->parent != nullptr) MapSet(*m, "parent", 0, bone->parent->data->name.c_str());
    return true;
}

// Changes local values only and ignores the world keys. Called from the animation-update event,
// the changes enter the world transforms that Pose makes right after it; a later Pose that applies
// the animation may overwrite them.
bool SkeletonAnimation::BoneStateSet(const char* boneName, int32_t map)
{
    SkeletonBone* bone;
    CDS_Map* m;
    if (!BoneAndMap(boneName, map, bone, m)) return false;
    MapGet(*m, "x", bone->x);
    MapGet(*m, "y", bone->y);
    MapGet(*m, "angle", bone->rotation);
    MapGet(*m, "xscale", bone->scaleX);
    MapGet(*m, "yscale", bone->scaleY);
    return true;
}

bool SkeletonAnimation::CreateAttachment(const char* name, int32_t spriteIndex, int32_t spriteFrame, float x, float y,
                                         float xscale, float yscale, float rotation)
{
    const CSprite* sprite = Sprite_ByIndex(spriteIndex);
    if (sprite == nullptr) return false;
    const TexturePageEntry* entry = sprite->m_entries.empty() ? nullptr : sprite->GetEntry(spriteFrame);
    const TextureSlot* slot = entry != nullptr ? Texture_GetSlot(entry->texture) : nullptr;
    if (slot == nullptr) {
        g_runnerConsole->Output("ERROR: Sprite '%s' is not valid for use as an attachment\n",
                                sprite->m_name != nullptr ? sprite->m_name : "");
        return false;
    }
    // Held by pointer so that the record never moves: the attachment keeps the address of the page
    // inside it, which must stay valid when m_created grows.
    auto created = std::make_unique<CreatedAttachment>();
    *created = CreatedAttachment{name != nullptr ? name : "", spriteIndex, spriteFrame, x, y, xscale, yscale, rotation,
                                 AtlasPage{sprite->m_name != nullptr ? sprite->m_name : "", slot->width, slot->height,
                                           entry->texture, slot->inverseWidth, slot->inverseHeight},
                                 std::make_unique<Attachment>()};
    AtlasRegion region;
    region.name = created->name;
    region.width = region.originalWidth = sprite->m_width;
    region.height = region.originalHeight = sprite->m_height;
    // Turns page pixels into texture coordinates. With an inverse width of 1/256, a frame 32
    // pixels wide at x 64 runs from u 0.25 to 0.375.
    region.u = float(entry->sourceX) * slot->inverseWidth;
    region.v = float(entry->sourceY) * slot->inverseHeight;
    region.u2 = float(entry->sourceX + entry->sourceWidth) * slot->inverseWidth;
    region.v2 = float(entry->sourceY + entry->sourceHeight) * slot->inverseHeight;
    Attachment& a = *created->attachment;
    a.name = created->name;
    a.path = created->page.name;
    a.page = &created->page;
    a.x = x;
    a.y = y;
    a.scaleX = xscale;
    a.scaleY = yscale;
    a.rotation = rotation;
    a.width = float(sprite->m_width);
    a.height = float(sprite->m_height);
    // Comes after position, scale, rotation and size are set, because the corner offsets are
    // worked out from them.
    a.UpdateOffset(region);
    a.SetRegionUvs(region);
    m_created.push_back(std::move(created));
    return true;
}

// Builds a new animation on the same shared assets and repeats the other's choices on it. Created
// attachments are made anew, so the copy's slots never point at something the other owns and may
// delete first.
std::unique_ptr<SkeletonAnimation> SkeletonAnimation::CopyFrom(const SkeletonAnimation& other)
{
    auto copy = std::make_unique<SkeletonAnimation>(other.m_assets);
    if (other.m_current != nullptr) copy->SetCurrent(other.m_current, 0);
    copy->m_skeleton.SetSkin(other.m_skeleton.skin);
    copy->m_skeleton.SetToSetupPose();
    // The original order is kept, so the newest attachment of a name wins in the copy as well.
    // Nameless ones are left out, since SetAttachment takes an empty name as a request to clear
    // the slot.
    for (const auto& c : other.m_created)
        if (!c->name.empty())
            copy->CreateAttachment(c->name.c_str(), c->sprite, c->frame, c->x, c->y, c->xscale, c->yscale, c->rotation);
    // Both skeletons come from the same data, so slot i is the same slot in each. Looking
    // attachments up by name makes created ones resolve to the copy's own.
    for (size_t i = 0; i < other.m_skeleton.slots.size(); ++i) {
        const Attachment* held = other.m_skeleton.slots[i].attachment;
        SkeletonSlot& slot = copy->m_skeleton.slots[i];
        if (held == nullptr)
            slot.attachment = nullptr;
        else
            copy->SetAttachment(slot.data->name.c_str(), held->name.c_str());
    }
    // Assigned in place: the copy's m_state points at its own m_stateData and so sees the copied
    // mixes.
    copy->m_stateData = other.m_stateData;
    copy->drawCollision = other.drawCollision;
    // Posed like the other.
    copy->frame = other.frame;
    copy->rootScaleX = other.rootScaleX;
    copy->rootScaleY = other.rootScaleY;
    Skeleton& s = copy->m_skeleton;
    const Skeleton& o = other.m_skeleton;
    s.x = o.x;
    s.y = o.y;
    s.flipX = o.flipX;
    s.flipY = o.flipY;
    s.bones[0].scaleX = o.bones[0].scaleX;
    s.bones[0].scaleY = o.bones[0].scaleY;
    s.bones[0].rotation = o.bones[0].rotation;
    s.UpdateWorldTransform();
    copy->m_bounds.Update(s);
    return copy;
}
