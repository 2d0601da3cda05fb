// Collision tests of a posed skeleton: its bounding polygons against points,
// lines, rectangles, ellipses, another skeleton and a sprite's frame.
#include "Skeleton/Skeleton_Animation.h"

#include "Skeleton/Skeleton_Math.h"
#include "Sprite/Sprite_Class.h"

#include <algorithm>
#include <cmath>

namespace {

int32_t RoundHalfUp(float v)
{
    return int32_t(std::trunc(v + 0.5f));
}

} // namespace

// Poses the skeleton first, as the other tests here do, because m_bounds is read as the result of
// that pose. With no bounds, `box` is left untouched and the answer is false.
bool SkeletonAnimation::GetBoundingBox(int32_t box[4], const Placement& at)
{
    Pose(at.frame, at.x, at.y, at.xscale, at.yscale, at.angle, nullptr);
    if (m_bounds.Empty()) return false;
    box[0] = RoundHalfUp(m_bounds.minX);
    box[1] = RoundHalfUp(m_bounds.minY);
    box[2] = RoundHalfUp(m_bounds.maxX);
    box[3] = RoundHalfUp(m_bounds.maxY);
    return true;
}

bool SkeletonAnimation::CollisionPoint(const Placement& at, float px, float py)
{
    Pose(at.frame, at.x, at.y, at.xscale, at.yscale, at.angle, nullptr);
    return m_bounds.ContainsPoint(px, py);
}

bool SkeletonAnimation::CollisionLine(const Placement& at, float x1, float y1, float x2, float y2)
{
    Pose(at.frame, at.x, at.y, at.xscale, at.yscale, at.angle, nullptr);
    return m_bounds.IntersectsSegment(x1, y1, x2, y2);
}

bool SkeletonAnimation::CollisionRectangle(const Placement& at, float x1, float y1, float x2, float y2)
{
    Pose(at.frame, at.x, at.y, at.xscale, at.yscale, at.angle, nullptr);
    // The diagonal, then the top, right, bottom and left edges.
    const float segments[5][4] = {{x1, y1, x2, y2}, {x1, y1, x2, y1}, {x2, y1, x2, y2}, {x2, y2, x1, y2}, {x1, y2, x1, y1}};
    // One edge or the diagonal meeting the bounds is enough, so the loop ends at the first hit.
    for (const auto& s : segments)
        if (m_bounds.IntersectsSegment(s[0], s[1], s[2], s[3])) return true;
    return false;
}

// Tests whole pixels: a pixel that lies both in the ellipse and in a bounding polygon is a hit.
// The corners may come in either order.
bool SkeletonAnimation::CollisionEllipse(const Placement& at, float x1, float y1, float x2, float y2)
{
    Pose(at.frame, at.x, at.y, at.xscale, at.yscale, at.angle, nullptr);
    if (m_bounds.Empty()) return false;
    const int32_t left = int32_t(std::min(x1, x2)), right = int32_t(std::max(x1, x2));
    const int32_t top = int32_t(std::min(y1, y2)), bottom = int32_t(std::max(y1, y2));
    // Centre and radii are whole numbers: corners at x 10 and 20 give centre 15 and radius 5, so
    // pixel 10 has u = -1 and still counts as inside.
    const int32_t cx = (left + right) / 2, cy = (top + bottom) / 2;
    const float rx = float((right - left) / 2), ry = float((bottom - top) / 2);
    // An ellipse less than two pixels wide or high has a radius of 0, which would be divided by
    // below.
    if (rx <= 0 || ry <= 0) return false;
    // Scans just the overlap of the ellipse's box and the skeleton's bounds. When they are apart,
    // from exceeds to and the loops don't run.
    const int32_t fromX = std::max(left, int32_t(std::floor(m_bounds.minX)));
    const int32_t toX = std::min(right, int32_t(std::ceil(m_bounds.maxX)));
    const int32_t fromY = std::max(top, int32_t(std::floor(m_bounds.minY)));
    const int32_t toY = std::min(bottom, int32_t(std::ceil(m_bounds.maxY)));
    for (int32_t y = fromY; y <= toY; ++y) {
        for (int32_t x = fromX; x <= toX; ++x) {
            const float u = float(x - cx) / rx, v = float(y - cy) / ry;
            if (u * u + v * v <= 1 && m_bounds.ContainsPoint(float(x), float(y))) return true;
        }
    }
    return false;
}

// Both skeletons are posed before any test, since each pose sets up its own m_bounds. Then every
// edge of the other's polygons is tried against this skeleton's bounds.
bool SkeletonAnimation::CollisionSkeleton(const Placement& at, SkeletonAnimation& other, const Placement& otherAt)
{
    Pose(at.frame, at.x, at.y, at.xscale, at.yscale, at.angle, nullptr);
    other.Pose(otherAt.frame, otherAt.x, otherAt.y, otherAt.xscale, otherAt.yscale, otherAt.angle, nullptr);
    for (const std::vector<float>& p : other.m_bounds.polygons)
        for (size_t i = 0, j = p.size() - 2; i < p.size(); j = i, i += 2)
            if (m_bounds.IntersectsSegment(p[j], p[j + 1], p[i], p[i + 1])) return true;
    return false;
}

// Walks the pixels shared by `box` (left, top, right, bottom, edges included) and the skeleton's
// bounds, and maps each one back into the sprite's frame to see whether the sprite covers it.
bool SkeletonAnimation::CollisionSprite(const Placement& at, const CSprite& sprite, const Placement& spriteAt,
                                        const int32_t box[4])
{
    Pose(at.frame, at.x, at.y, at.xscale, at.yscale, at.angle, nullptr);
    // A scale of zero is refused because the mapping below divides by it.
    if (m_bounds.Empty() || spriteAt.xscale == 0 || spriteAt.yscale == 0) return false;
    const int32_t fromX = std::max(box[0], int32_t(std::floor(m_bounds.minX)));
    const int32_t toX = std::min(box[2], int32_t(std::ceil(m_bounds.maxX)));
    const int32_t fromY = std::max(box[1], int32_t(std::floor(m_bounds.minY)));
    const int32_t toY = std::min(box[3], int32_t(std::ceil(m_bounds.maxY)));
    const float c = std::cos(spriteAt.angle * kSkeletonDegRad), s = std::sin(spriteAt.angle * kSkeletonDegRad);
    for (int32_t y = fromY; y <= toY; ++y) {
        for (int32_t x = fromX; x <= toX; ++x) {
            // Into the frame: undo the turn (counter-clockwise on the screen), the scale and the origin.
            const float dx = float(x) - spriteAt.x, dy = float(y) - spriteAt.y;
            // At 90 degrees c is 0 and s is 1, so a pixel 10 above the sprite's position (dy =
            // -10) gives fx = 10 before scale and origin: the frame's right side points up.
            const float fx = (dx * c - dy * s) / spriteAt.xscale + float(sprite.m_xOrigin);
            const float fy = (dx * s + dy * c) / spriteAt.yscale + float(sprite.m_yOrigin);
            // floor, not a plain cast: -0.5 becomes -1 and is rejected, where a cast would make it
            // 0 and widen the frame by a pixel.
            const int32_t px = int32_t(std::floor(fx)), py = int32_t(std::floor(fy));
            if (px < 0 || py < 0 || px >= sprite.m_width || py >= sprite.m_height) continue;
            // The range check above comes first, so MaskAt gets coordinates inside the frame.
            // Without m_precise the whole frame rectangle counts as solid.
            if (sprite.m_precise && !sprite.MaskAt(spriteAt.frame, px, py)) continue;
            if (m_bounds.ContainsPoint(float(x), float(y))) return true;
        }
    }
    return false;
}
