// Posing: bone world transforms, skins and attachments, the animation state
// with its tracks and mixes, and the bounds of the bounding boxes.
#include "Skeleton/Skeleton_Runtime.h"

#include "Skeleton/Skeleton_Math.h"

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------
// Bones and the skeleton.

void SkeletonBone::SetToSetupPose()
{
    // Only the local pose is copied. The world transform keeps its old values until
    // Skeleton::UpdateWorldTransform runs.
    x = data->x;
    y = data->y;
    rotation = data->rotation;
    scaleX = data->scaleX;
    scaleY = data->scaleY;
    shearX = data->shearX;
    shearY = data->shearY;
}

// The bone's x axis in world space is the matrix column (a, c), and its direction is the angle, in
// degrees from -180 to 180 with y up. With a = 0 and c = 1 the result is 90.
float SkeletonBone::WorldRotation() const
{
    return std::atan2(c, a) * kSkeletonRadDeg;
}

// A column's length carries no sign, so a root bone with scaleX -2 reports 2.
float SkeletonBone::WorldScaleX() const
{
    return std::sqrt(a * a + c * c);
}

float SkeletonBone::WorldScaleY() const
{
    return std::sqrt(b * b + d * d);
}

// Bones and slots keep pointers into the bones vector, so it gets its full size before an address
// is taken and must not be resized afterwards. The skeleton data is referenced rather than copied
// and has to outlive the skeleton.
Skeleton::Skeleton(const SkeletonData* skeletonData) : data(skeletonData)
{
    bones.resize(data->bones.size());
    for (size_t i = 0; i < bones.size(); ++i) {
        bones[i].data = &data->bones[i];
        const int32_t parent = data->bones[i].parent;
        bones[i].parent = parent >= 0 ? &bones[size_t(parent)] : nullptr;
    }
    slots.resize(data->slots.size());
    for (size_t i = 0; i < slots.size(); ++i) {
        slots[i].data = &data->slots[i];
        slots[i].bone = &bones[size_t(data->slots[i].bone)];
    }
    SetToSetupPose();
}

// Turns each local pose into a world transform. It has to run after a pose change and before
// WorldVertices or SkeletonBounds::Update, which read the results.
void Skeleton::UpdateWorldTransform()
{
    // Bones come after their parents, so one pass in order suffices.
    for (SkeletonBone& bone : bones) {
        // rx and ry are the directions of the local x and y axes, 90 degrees apart unless sheared;
        // (la, lc) and (lb, ld) are those axes after scaling. A rotation of 90 with scale 1 gives
        // la = 0, lc = 1, lb = -1, ld = 0.
        const float rx = (bone.rotation + bone.shearX) * kSkeletonDegRad;
        const float ry = (bone.rotation + 90 + bone.shearY) * kSkeletonDegRad;
        const float la = std::cos(rx) * bone.scaleX, lb = std::cos(ry) * bone.scaleY;
        const float lc = std::sin(rx) * bone.scaleX, ld = std::sin(ry) * bone.scaleY;
        const SkeletonBone* p = bone.parent;
        // The skeleton's position and flips enter at root bones only, and children take them on
        // through the parent's transform. The bone's y is subtracted because bone space points up
        // while the screen points down.
        if (p == nullptr) {
            const float fx = flipX ? -1.0f : 1.0f, fy = flipY ? -1.0f : 1.0f;
            bone.a = la * fx;
            bone.b = lb * fx;
            bone.c = lc * fy;
            bone.d = ld * fy;
            bone.worldX = x + bone.x * fx;
            bone.worldY = y - bone.y * fy;
            continue;
        }
        // The origin passes through the parent as a point and the axes as the product parent ×
        // local, so the parent's scale and shear carry down too.
        p->LocalToWorld(bone.x, bone.y, bone.worldX, bone.worldY);
        bone.a = p->a * la + p->b * lc;
        bone.b = p->a * lb + p->b * ld;
        bone.c = p->c * la + p->d * lc;
        bone.d = p->c * lb + p->d * ld;
    }
}

void Skeleton::SetToSetupPose()
{
    SetBonesToSetupPose();
    SetSlotsToSetupPose();
}

void Skeleton::SetBonesToSetupPose()
{
    for (SkeletonBone& bone : bones) bone.SetToSetupPose();
}

// Names are looked up through the current skin, so the same setup pose can show other attachments
// after SetSkin. A slot ends up bare when its setup name is empty or is not found.
void Skeleton::SetSlotsToSetupPose()
{
    for (SkeletonSlot& slot : slots) {
        slot.colour = slot.data->colour;
        slot.attachment = slot.data->attachment.empty() ? nullptr : GetAttachment(slot.data->index, slot.data->attachment);
    }
}

// Swaps attachments by name. A slot whose name the new skin lacks keeps what it shows, even if
// that came from the previous skin. Null changes no slot, only later lookups.
void Skeleton::SetSkin(const Skin* newSkin)
{
    if (newSkin != nullptr) {
        for (SkeletonSlot& slot : slots) {
            // A bare slot is looked up by its setup name, so it can gain an attachment here.
            const std::string& name = slot.attachment != nullptr ? slot.attachment->name : slot.data->attachment;
            if (name.empty()) continue;
            if (const Attachment* replacement = newSkin->Find(slot.data->index, name)) slot.attachment = replacement;
        }
    }
    skin = newSkin;
}

const Attachment* Skeleton::GetAttachment(int32_t slot, const std::string& name) const
{
    if (skin != nullptr)
        if (const Attachment* found = skin->Find(slot, name)) return found;
    return data->defaultSkin != nullptr ? data->defaultSkin->Find(slot, name) : nullptr;
}

SkeletonBone* Skeleton::FindBone(const std::string& name)
{
    for (SkeletonBone& bone : bones)
        if (bone.data->name == name) return &bone;
    return nullptr;
}

SkeletonSlot* Skeleton::FindSlot(const std::string& name)
{
    for (SkeletonSlot& slot : slots)
        if (slot.data->name == name) return &slot;
    return nullptr;
}

// Replaces the contents of `out` with x, y pairs: 8 floats for a region, otherwise two for each
// vertex.
void Skeleton::WorldVertices(const SkeletonSlot& slot, const Attachment& attachment, std::vector<float>& out) const
{
    out.clear();
    if (attachment.kind == AttachmentKind::Region) {
        out.resize(8);
        for (size_t i = 0; i < 8; i += 2) slot.bone->LocalToWorld(attachment.offset[i], attachment.offset[i + 1], out[i], out[i + 1]);
        return;
    }
    const AttachmentVertices& v = attachment.vertices;
    out.resize(size_t(v.count) * 2);
    if (!v.weighted) {
        for (size_t i = 0; i < out.size(); i += 2) slot.bone->LocalToWorld(v.values[i], v.values[i + 1], out[i], out[i + 1]);
        return;
    }
    // For each vertex, v.bones holds a bone count and then that many bone indices, while v.values
    // holds x, y and weight for each of those bones. Both cursors run on from vertex to vertex.
    // With bones {2, 0, 3} and weights 0.75 and 0.25, the vertex lies at 0.75 of its place on bone
    // 0 plus 0.25 of its place on bone 3. The slot's own bone plays no part.
    size_t b = 0, w = 0;
    for (size_t i = 0; i < out.size(); i += 2) {
        float wx = 0, wy = 0;
        const int32_t count = v.bones[b++];
        for (int32_t k = 0; k < count; ++k, w += 3) {
            float px, py;
            bones[size_t(v.bones[b++])].LocalToWorld(v.values[w], v.values[w + 1], px, py);
            wx += px * v.values[w + 2];
            wy += py * v.values[w + 2];
        }
        out[i] = wx;
        out[i + 1] = wy;
    }
}

// ---------------------------------------------------------------------------
// Mixes and tracks.

void AnimationStateData::SetMix(const SkeletonAnimationData* from, const SkeletonAnimationData* to, float duration)
{
    // The pair is ordered: a mix from walk to run says nothing about run to walk.
    m_mixes[{from, to}] = duration;
}

float AnimationStateData::GetMix(const SkeletonAnimationData* from, const SkeletonAnimationData* to) const
{
    // A pair without an entry gives 0, which SetAnimation treats as an immediate change.
    const auto found = m_mixes.find({from, to});
    return found != m_mixes.end() ? found->second : 0.0f;
}

// A looping entry of duration 2 at track time 5 gives 1, while one that does not loop stays at 2.
// The early return keeps fmod from dividing by zero.
float TrackEntry::AnimationTime() const
{
    const float duration = animation->duration;
    if (duration <= 0) return 0;
    return loop ? std::fmod(trackTime, duration) : std::min(trackTime, duration);
}

TrackEntry* AnimationState::SetAnimation(int32_t track, const SkeletonAnimationData* animation, bool loop)
{
    if (track < 0 || animation == nullptr) return nullptr;
    // Tracks skipped over by a high index stay null, which Update and Apply pass over.
    if (track >= TrackCount()) m_tracks.resize(size_t(track) + 1);
    auto entry = std::make_unique<TrackEntry>();
    entry->animation = animation;
    entry->loop = loop;
    std::unique_ptr<TrackEntry>& slot = m_tracks[size_t(track)];
    if (slot != nullptr) {
        const float mix = m_data->GetMix(slot->animation, animation);
        if (mix > 0) {
            // Only one level of mixing is kept. Replacing an animation that is itself still mixing
            // drops the older one at once.
            slot->mixingFrom.reset();
            entry->mixingFrom = std::move(slot);
            entry->mixDuration = mix;
        }
    }
    slot = std::move(entry);
    return slot.get();
}

// The track's place remains, so TrackCount and the other indices do not change. The skeleton keeps
// the pose it was last given.
void AnimationState::ClearTrack(int32_t track)
{
    if (track >= 0 && track < TrackCount()) m_tracks[size_t(track)].reset();
}

void AnimationState::ClearTracks()
{
    m_tracks.clear();
}

TrackEntry* AnimationState::GetCurrent(int32_t track) const
{
    return track >= 0 && track < TrackCount() ? m_tracks[size_t(track)].get() : nullptr;
}

void AnimationState::Update(float delta)
{
    for (auto& entry : m_tracks) {
        if (entry == nullptr) continue;
        // A finished mix is dropped one update late, so that an Apply can still run with alpha 1
        // and bring the values only the old animation moved fully back to setup. With a mix of 0.2
        // and steps of 0.1, the second step reaches alpha 1 and the third drops the entry.
        if (entry->mixingFrom != nullptr && entry->mixTime >= entry->mixDuration) entry->mixingFrom.reset();
        entry->trackTime += delta;
        if (entry->mixingFrom != nullptr) {
            entry->mixingFrom->trackTime += delta;
            entry->mixTime += delta;
        }
    }
}

namespace {

// A target is a slot index for some kinds and a bone index for others, so the index means nothing
// unless the kinds match.
bool SameTarget(const Timeline& a, const Timeline& b)
{
    return a.kind == b.kind && a.target == b.target;
}

// Moves one timeline's values towards `to` by alpha (1 replaces them).
void Blend(const Timeline& t, const std::array<float, 4>& to, Skeleton& s, float alpha)
{
    // Colour keys are absolute, unlike the bone kinds below, whose keys are relative to the setup
    // pose.
    if (t.kind == TimelineKind::Colour) {
        SkeletonColour& c = s.slots[size_t(t.target)].colour;
        c.r += (to[0] - c.r) * alpha;
        c.g += (to[1] - c.g) * alpha;
        c.b += (to[2] - c.b) * alpha;
        c.a += (to[3] - c.a) * alpha;
        return;
    }
    SkeletonBone& bone = s.bones[size_t(t.target)];
    const BoneData& setup = *bone.data;
    switch (t.kind) {
    case TimelineKind::Rotate:
        // The wrap applies to the difference before alpha scales it, so a partial mix turns along
        // the wrapped difference.
        bone.rotation += Skeleton_WrapDegrees(setup.rotation + to[0] - bone.rotation) * alpha;
        break;
    case TimelineKind::Translate:
        bone.x += (setup.x + to[0] - bone.x) * alpha;
        bone.y += (setup.y + to[1] - bone.y) * alpha;
        break;
    case TimelineKind::Scale:
        // Scale keys multiply the setup scale: a setup of 2 with a key of 1.5 aims at 3. That is
        // why SetupValues gives 1 for scale and 0 for the additive kinds.
        bone.scaleX += (setup.scaleX * to[0] - bone.scaleX) * alpha;
        bone.scaleY += (setup.scaleY * to[1] - bone.scaleY) * alpha;
        break;
    case TimelineKind::Shear:
        bone.shearX += (setup.shearX + to[0] - bone.shearX) * alpha;
        bone.shearY += (setup.shearY + to[1] - bone.shearY) * alpha;
        break;
    default: break;
    }
}

// The values a timeline holds in the setup pose.
std::array<float, 4> SetupValues(const Timeline& t, const Skeleton& s)
{
    if (t.kind == TimelineKind::Colour) {
        const SkeletonColour& c = s.data->slots[size_t(t.target)].colour;
        return {c.r, c.g, c.b, c.a};
    }
    return t.kind == TimelineKind::Scale ? std::array<float, 4>{1, 1, 0, 0} : std::array<float, 4>{0, 0, 0, 0};
}

// Attachments cannot be blended, so they switch at once whatever alpha is. Event timelines pose
// nothing and are left to FireEvents.
void ApplyTimeline(const Timeline& t, float time, Skeleton& s, float alpha)
{
    switch (t.kind) {
    case TimelineKind::Event: return;
    case TimelineKind::Attachment: {
        const int32_t key = t.KeyAt(time);
        // A negative key leaves the slot's attachment as it is, whereas a key without a name
        // clears it.
        if (key < 0) return;
        SkeletonSlot& slot = s.slots[size_t(t.target)];
        slot.attachment = t.hasName[size_t(key)] ? s.GetAttachment(t.target, t.names[size_t(key)]) : nullptr;
        return;
    }
    default: Blend(t, t.ValuesAt(time), s, alpha);
    }
}

} // namespace

// Changes the local pose, slot colours and attachments, but not the world transforms. Nothing is
// reset first: each track blends over what earlier tracks and earlier calls left behind.
void AnimationState::Apply(Skeleton& skeleton)
{
    for (size_t track = 0; track < m_tracks.size(); ++track) {
        TrackEntry* entry = m_tracks[track].get();
        if (entry == nullptr) continue;
        const std::vector<Timeline>& timelines = entry->animation->timelines;
        float alpha = 1;
        if (const TrackEntry* from = entry->mixingFrom.get()) {
            // The entry mixed out poses fully; what only it animates then goes
            // back towards the setup pose as the mix advances.
            alpha = entry->mixDuration > 0 ? std::min(1.0f, entry->mixTime / entry->mixDuration) : 1.0f;
            const float fromTime = from->AnimationTime();
            for (const Timeline& t : from->animation->timelines) {
                ApplyTimeline(t, fromTime, skeleton, 1);
                const bool shared =
                    std::any_of(timelines.begin(), timelines.end(), [&](const Timeline& o) { return SameTarget(o, t); });
                // With setup x 0, an old animation holding x at 10 and alpha 0.25, x becomes 7.5.
                // Shared targets are skipped because the new animation's own timelines blend them
                // below.
                if (!shared && t.kind != TimelineKind::Attachment && t.kind != TimelineKind::Event)
                    Blend(t, SetupValues(t, skeleton), skeleton, alpha);
            }
        }
        const float time = entry->AnimationTime();
        for (const Timeline& t : timelines) ApplyTimeline(t, time, skeleton, alpha);
        // Only the current entry fires events; the one being mixed out stays silent.
        FireEvents(int32_t(track), *entry);
        entry->lastTime = entry->trackTime;
    }
}

// Fires keys in the half-open span (lastTime, trackTime], so a key on the boundary between two
// applies fires once. The initial lastTime of -1 lets a key at time 0 fire on the first apply.
void AnimationState::FireEvents(int32_t track, const TrackEntry& entry)
{
    const float duration = entry.animation->duration;
    float from = entry.lastTime, to = entry.trackTime;
    // Once an entry that does not loop has passed its end, both times clamp to the duration, the
    // span is empty and the last keys do not fire again.
    if (!entry.loop || duration <= 0) {
        from = std::min(from, duration);
        to = std::min(to, duration);
    }
    if (!listener || to <= from) return;
    // Key times repeat every loop: at k + n × duration.
    const int64_t firstLoop = duration > 0 && from > 0 ? int64_t(from / duration) : 0;
    const int64_t lastLoop = duration > 0 && entry.loop ? int64_t(to / duration) : 0;
    // With duration 1, a span from 0.9 to 1.2 covers loops 0 and 1, and a key at 0.1 fires at 1.1.
    // Loops beyond the limit are lost, because Apply then moves lastTime up to the track time.
    for (int64_t n = firstLoop; n <= lastLoop && n < firstLoop + kMaxEventLoops; ++n) {
        for (const Timeline& t : entry.animation->timelines) {
            if (t.kind != TimelineKind::Event) continue;
            for (const SkeletonEvent& e : t.events) {
                if (entry.loop && duration > 0 && e.time >= duration) continue; // the next loop's start
                const float at = float(n) * duration + e.time;
                if (at > from && at <= to) listener(track, e);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Bounds.

void SkeletonBounds::Update(const Skeleton& skeleton)
{
    polygons.clear();
    // The box starts inside out, so the first vertex sets all four sides.
    minX = minY = 1e30f;
    maxX = maxY = -1e30f;
    std::vector<float> vertices;
    for (const SkeletonSlot& slot : skeleton.slots) {
        if (slot.attachment == nullptr || slot.attachment->kind != AttachmentKind::BoundingBox) continue;
        skeleton.WorldVertices(slot, *slot.attachment, vertices);
        for (size_t i = 0; i < vertices.size(); i += 2) {
            minX = std::min(minX, vertices[i]);
            maxX = std::max(maxX, vertices[i]);
            minY = std::min(minY, vertices[i + 1]);
            maxY = std::max(maxY, vertices[i + 1]);
        }
        polygons.push_back(vertices);
    }
    if (polygons.empty()) minX = minY = maxX = maxY = 0;
}

// The box rejects most far points cheaply; each polygon is then tested by the even-odd rule.
bool SkeletonBounds::ContainsPoint(float x, float y) const
{
    if (polygons.empty() || x < minX || x > maxX || y < minY || y > maxY) return false;
    for (const std::vector<float>& p : polygons) {
        bool inside = false;
        const size_t n = p.size();
        // j trails i by one point and starts at the last one, so the closing edge is tested too.
        for (size_t i = 0, j = n - 2; i < n; j = i, i += 2) {
            const float yi = p[i + 1], yj = p[j + 1];
            // An edge counts when exactly one end lies below y, which also keeps yj - yi from
            // being zero, and when it crosses that height left of x. For a square from 0 to 10 and
            // the point (5, 5), only the edge at x = 0 counts, so the point is inside.
            if ((yi < y) != (yj < y) && p[i] + (y - yi) / (yj - yi) * (p[j] - p[i]) < x) inside = !inside;
        }
        if (inside) return true;
    }
    return false;
}

// Tests edges only, so a segment lying wholly inside a polygon gives false.
bool SkeletonBounds::IntersectsSegment(float x1, float y1, float x2, float y2) const
{
    const auto cross = [](float ax, float ay, float bx, float by) { return ax * by - ay * bx; };
    for (const std::vector<float>& p : polygons) {
        const size_t n = p.size();
        for (size_t i = 0, j = n - 2; i < n; j = i, i += 2) {
            const float ex = p[i] - p[j], ey = p[i + 1] - p[j + 1];
            const float sx = x2 - x1, sy = y2 - y1;
            const float denominator = cross(sx, sy, ex, ey);
            if (denominator == 0) continue;
            // t is the place along the segment and u the place along the edge, each from 0 to 1.
            // The segment (0, 5) to (10, 5) against an edge (4, 0) to (4, 10) has denominator 100,
            // t = 0.4 and u = 0.5, a hit. Parallel lines were skipped above.
            const float t = cross(p[j] - x1, p[j + 1] - y1, ex, ey) / denominator;
            const float u = cross(p[j] - x1, p[j + 1] - y1, sx, sy) / denominator;
            if (t >= 0 && t <= 1 && u >= 0 && u <= 1) return true;
        }
    }
    return false;
}
