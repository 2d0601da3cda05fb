// Lookups of the skeleton data, key interpolation of the timelines and the
// corner geometry of region attachments.
#include "Skeleton/Skeleton_Data.h"

#include "Skeleton/Skeleton_Math.h"

#include <algorithm>
#include <cmath>

namespace {

// Searches in order, so the first of several equal names wins. The result points into the vector
// and is good only until that vector changes.
template <class T>
const T* FindNamed(const std::vector<T>& items, const std::string& name)
{
    for (const T& item : items)
        if (item.name == name) return &item;
    return nullptr;
}

// One coordinate of a cubic Bezier from 0 to 1 with inner points p1 and p2.
float BezierAt(float t, float p1, float p2)
{
    const float u = 1 - t;
    return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}

} // namespace

const BoneData* SkeletonData::FindBone(const std::string& name) const
{
    return FindNamed(bones, name);
}

const SlotData* SkeletonData::FindSlot(const std::string& name) const
{
    return FindNamed(slots, name);
}

const SkeletonAnimationData* SkeletonData::FindAnimation(const std::string& name) const
{
    return FindNamed(animations, name);
}

const EventData* SkeletonData::FindEvent(const std::string& name) const
{
    return FindNamed(events, name);
}

const Skin* SkeletonData::FindSkin(const std::string& name) const
{
    // Skins are held by pointer, so the result stays valid when the list of skins grows.
    for (const auto& skin : skins)
        if (skin->name == name) return skin.get();
    return nullptr;
}

const Attachment* Skin::Find(int32_t slot, const std::string& name) const
{
    const auto found = attachments.find({slot, name});
    return found != attachments.end() ? found->second.get() : nullptr;
}

// Linear returns the fraction itself and Stepped returns 0, which holds the earlier key's value
// until the next key is reached.
float Curve::Apply(float fraction) const
{
    switch (kind) {
    case Linear: return fraction;
    case Stepped: return 0;
    case Bezier: break;
    }
    // The curve's x grows with t: find the t whose x is the fraction.
    float low = 0, high = 1;
    // Halves the span 24 times, leaving t within about 6e-8. This needs x to grow with t, which
    // holds while cx1 and cx2 lie in 0..1. With inner points (0, 0) and (1, 0), fraction 0.5 gives
    // t = 0.5 and an eased value of 0.125.
    for (int i = 0; i < 24; ++i) {
        const float mid = (low + high) / 2;
        (BezierAt(mid, cx1, cx2) < fraction ? low : high) = mid;
    }
    return BezierAt((low + high) / 2, cy1, cy2);
}

int32_t Timeline::KeyAt(float time) const
{
    // upper_bound finds the first key later than the time, so the one before it is wanted. Among
    // keys at equal times the last wins: times 0, 0.5, 0.5, 1 at 0.5 give key 2.
    const auto after = std::upper_bound(times.begin(), times.end(), time);
    return int32_t(after - times.begin()) - 1;
}

// Needs at least one key, which the JSON reader makes sure of. Before the first key its values
// hold, and from the last key on the last values hold.
std::array<float, 4> Timeline::ValuesAt(float time) const
{
    const int32_t key = KeyAt(time);
    if (key < 0) return values.front();
    if (key + 1 >= int32_t(times.size())) return values[size_t(key)];
    const float span = times[size_t(key) + 1] - times[size_t(key)];
    const float fraction = curves[size_t(key)].Apply(span > 0 ? (time - times[size_t(key)]) / span : 0);
    const std::array<float, 4>& a = values[size_t(key)];
    const std::array<float, 4>& b = values[size_t(key) + 1];
    std::array<float, 4> out;
    for (size_t i = 0; i < 4; ++i) out[i] = a[i] + (b[i] - a[i]) * fraction;
    // Replaces the plain blend of the angle: the difference is wrapped before it is eased, while
    // the other three values stay as blended.
    if (kind == TimelineKind::Rotate) out[0] = a[0] + Skeleton_WrapDegrees(b[0] - a[0]) * fraction;
    return out;
}

void Attachment::UpdateOffset(const AtlasRegion& region)
{
    // Attachment units per original pixel. With width 100, original width 50 and scaleX 1 this is
    // 2; an offsetX of 5 then puts left at -50 + 10 = -40, and a packed width of 40 puts right at
    // 40. Without an original size the plain scale is used, which avoids dividing by zero.
    const float regionScaleX = region.originalWidth > 0 ? width / float(region.originalWidth) * scaleX : scaleX;
    const float regionScaleY = region.originalHeight > 0 ? height / float(region.originalHeight) * scaleY : scaleY;
    const float left = -width / 2 * scaleX + region.offsetX * regionScaleX;
    const float bottom = -height / 2 * scaleY + region.offsetY * regionScaleY;
    const float right = left + float(region.width) * regionScaleX;
    const float top = bottom + float(region.height) * regionScaleY;
    const float c = std::cos(rotation * kSkeletonDegRad), s = std::sin(rotation * kSkeletonDegRad);
    const float corners[8] = {left, bottom, left, top, right, top, right, bottom};
    // Turns each corner about the attachment's own centre and then moves it by x, y. The corner
    // order must stay the same as in SetRegionUvs.
    for (int i = 0; i < 8; i += 2) {
        offset[size_t(i)] = corners[i] * c - corners[i + 1] * s + x;
        offset[size_t(i) + 1] = corners[i] * s + corners[i + 1] * c + y;
    }
}

// Copies the region's u, v, u2 and v2, so the atlas's ComputeCoordinates has to run before
// attachments are read; a later change there does not reach them.
void Attachment::SetRegionUvs(const AtlasRegion& r)
{
    // Corners bottom-left, upper-left, upper-right, bottom-right; the page's
    // v grows downwards. A region turned clockwise on the page has its upper
    // edge along the page's right side.
    if (r.rotate)
        uvs = {r.u, r.v, r.u2, r.v, r.u2, r.v2, r.u, r.v2};
    else
        uvs = {r.u, r.v2, r.u, r.v, r.u2, r.v, r.u2, r.v2};
}
