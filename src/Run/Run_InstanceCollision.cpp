// The bounding box of an instance from its mask sprite (or its skeleton's
// posed bounds), and the point, rectangle, ellipse, line and instance tests
// built on it: the box decides first, then the sprite's pixel mask (or the
// skeleton's bounding polygons) when a precise test is asked for and the
// sprite is precise; and the body made for an instance of a physics object.
#include "Run/Run_Collision.h"

#include "Base/Error.h"
#include "Object/Object_Class.h"
#include "Room/Room_Class.h"

#include "Object/Object_Instance.h"
#include "Run/Run_Dispatch.h"
#include "Skeleton/Skeleton_Animation.h"
#include "Sprite/Sprite_Main.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

constexpr float kPi = 3.1415927f;

// Real to int32, saturating, so that far-off or non-finite positions give
// far-off boxes instead of undefined conversions.
int32_t Saturate(double v)
{
    // NaN is the one value not equal to itself. It has to be caught first, because both range
    // checks below are false for it and the cast would be undefined.
    if (!(v == v)) return 0;
    if (v <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (v >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(v);
}

int32_t Round(float v)
{
    return Saturate(std::nearbyint(double(v)));
}

// Drops the fraction towards zero, so -1.5 gives -1, not -2.
int32_t Trunc(float v)
{
    return Saturate(std::trunc(double(v)));
}

// Truncated with the collision index on, rounded otherwise.
int32_t Convert(float v)
{
    return Collision_IndexOn() ? Trunc(v) : Round(v);
}

// The mask sprite takes precedence, and a negative mask_index falls back to the drawn sprite. The
// result can be null, so callers check it before use.
CSprite* MaskSprite(const CInstance* i)
{
    return Sprite_ByIndex(i->mask_index >= 0 ? i->mask_index : i->sprite_index);
}

bool HasFrames(const CSprite* sprite)
{
    return sprite != nullptr && sprite->m_numFrames > 0;
}

// One less, staying in range.
int32_t Less1(int32_t v)
{
    // The guard keeps the subtraction from overflowing when a saturated edge already sits at the
    // lowest int32.
    return v == std::numeric_limits<int32_t>::min() ? v : v - 1;
}

SpriteRect BoxOf(const CInstance* i)
{
    return SpriteRect{i->bbox_left, i->bbox_top, i->bbox_right, i->bbox_bottom};
}

// The animation position is fractional, so 2.9 still tests against frame 2.
int32_t Frame(const CInstance* i)
{
    return Trunc(i->image_index);
}

// The boxes' rejection shared by the rectangle, ellipse and line tests.
bool OutsideRectangle(const CInstance* i, float x1, float y1, float x2, float y2)
{
    // Box edges are inclusive pixels, so the far side lies at bbox_right + 1: a box ending at 9 is
    // missed by a rectangle starting at 10. The 1 is added after the conversion to float, so a
    // saturated edge cannot overflow. Corners may come in either order.
    return float(i->bbox_right) + 1 <= std::min(x1, x2) || float(i->bbox_left) > std::max(x1, x2) ||
           float(i->bbox_bottom) + 1 <= std::min(y1, y2) || float(i->bbox_top) > std::max(y1, y2) ||
           i->m_markedForDeletion;
}

SpriteRect RoundedRectangle(float x1, float y1, float x2, float y2)
{
    return SpriteRect{Round(std::min(x1, x2)), Round(std::min(y1, y2)), Round(std::max(x1, x2)),
                      Round(std::max(y1, y2))};
}

// Both boxes have inclusive edges, so sharing a single pixel column or row counts: a right edge of
// 9 meets a left edge of 9 but not one of 10.
bool BoxesMeet(const CInstance* a, const CInstance* b)
{
    return b->bbox_left <= a->bbox_right && a->bbox_left <= b->bbox_right && b->bbox_top <= a->bbox_bottom &&
           a->bbox_top <= b->bbox_bottom;
}

SkeletonAnimation* SkeletonOf(CInstance* i)
{
    return static_cast<SkeletonAnimation*>(i->GetSkeleton());
}

// The position goes in unrounded here, unlike the sprite mask tests, which take whole pixels.
SkeletonAnimation::Placement PlacementOf(const CInstance* i)
{
    return {Frame(i), i->x, i->y, i->image_xscale, i->image_yscale, i->image_angle};
}

// An instance with a skeleton takes the box of its posed bounds (when it has
// bounding polygons), which counts as precise.
void TakeSkeletonBox(CInstance* i)
{
    SkeletonAnimation* skeleton = SkeletonOf(i);
    int32_t box[4];
    // Without a skeleton, or when it gives no box, nothing is touched and the sprite's box stays
    // in force.
    if (skeleton == nullptr || !skeleton->GetBoundingBox(box, PlacementOf(i))) return;
    // The key must be taken before the edges change, since the index update at the end needs the
    // instance's former box.
    const RTreeRect old = Collision_Key(i);
    i->bbox_left = box[0];
    i->bbox_top = box[1];
    i->bbox_right = box[2];
    i->bbox_bottom = box[3];
    // With the flag cleared, the refresh that follows in RefreshForTest does not replace this box
    // with the sprite's.
    i->m_bboxDirty = 0;
    i->precise = 1;
    Collision_UpdateInstance(i, old);
}

// The box of every test: the skeleton's, else the sprite's when it is out of date.
void RefreshForTest(CInstance* i)
{
    // The skeleton goes first: if it supplies a box, the second call finds nothing out of date.
    TakeSkeletonBox(i);
    Collision_RefreshBox(i);
}

// The instance test when `a` has a skeleton: its bounding polygons against
// the other's skeleton or the other's sprite frame.
bool SkeletonCollision(CInstance* a, SkeletonAnimation& skeleton, CInstance* b, bool precise)
{
    RefreshForTest(a);
    RefreshForTest(b);
    if (!BoxesMeet(a, b)) return false;
    CSprite* sa = MaskSprite(a);
    CSprite* sb = MaskSprite(b);
    // Only the other instance must have a sprite with frames. The mask sprite of `a` may be null,
    // since its shape comes from the skeleton.
    if (!HasFrames(sb)) return false;
    // The box hit is the answer when no precise test is asked for or neither sprite is precise.
    // One precise sprite is enough to go on to the polygons.
    if (!precise || ((sa == nullptr || !sa->m_precise) && !sb->m_precise)) return true;
    if (SkeletonAnimation* other = SkeletonOf(b)) return skeleton.CollisionSkeleton(PlacementOf(a), *other, PlacementOf(b));
    const int32_t box[4] = {b->bbox_left, b->bbox_top, b->bbox_right, b->bbox_bottom};
    return skeleton.CollisionSprite(PlacementOf(a), *sb, PlacementOf(b), box);
}

} // namespace

// Recomputes the inclusive box from the mask sprite's own box, origin, scale and angle, then
// clears the out-of-date flag. With updateIndex false the collision index is left alone, so its
// entry may still hold the former box.
void Compute_BoundingBox(CInstance* i, bool updateIndex)
{
    ProfilePhase profile(PHASE_COMPUTE_BOUNDING_BOX);
    const RTreeRect old = Collision_Key(i);
    const CSprite* sprite = MaskSprite(i);
    if (sprite == nullptr) {
        // With no sprite the box shrinks to the single pixel under the position, truncated whether
        // or not the index is on.
        i->bbox_left = i->bbox_right = Trunc(i->x);
        i->bbox_top = i->bbox_bottom = Trunc(i->y);
        i->precise = 0;
    } else if (i->image_angle == 0.0f) {
        const SpriteRect& s = sprite->m_bbox;
        // Example: a sprite box of 0 to 15, origin 8, scale 2 and x 100 give left (0 - 8) * 2 +
        // 100 = 84 and right 16 * 2 + 84 = 116, stored as the inclusive 84 to 115.
        int32_t left = Convert(float(s.left - sprite->m_xOrigin) * i->image_xscale + i->x);
        // The far edge is measured from the converted near edge, so the width does not vary with
        // the fraction of the position.
        int32_t right = Convert(float(s.right - s.left + 1) * i->image_xscale + float(left));
        int32_t top = Convert(float(s.top - sprite->m_yOrigin) * i->image_yscale + i->y);
        int32_t bottom = Convert(float(s.bottom - s.top + 1) * i->image_yscale + float(top));
        // A negative scale puts the edges in reverse order. With scale -1 in the example above,
        // left is 108 and right 92, which become the box 92 to 107.
        if (left > right) std::swap(left, right);
        if (top > bottom) std::swap(top, bottom);
        i->bbox_left = left;
        i->bbox_right = Less1(right);
        i->bbox_top = top;
        i->bbox_bottom = Less1(bottom);
        i->precise = sprite->m_precise;
    } else {
        const SpriteRect& s = sprite->m_bbox;
        const float ox = float(sprite->m_xOrigin), oy = float(sprite->m_yOrigin);
        // Scaled distances of the sprite box's edges from the origin, the point the sprite turns
        // about. The far edges get + 1 to cover the whole last pixel.
        const float x0 = (float(std::min(s.left, s.right)) - ox) * i->image_xscale;
        const float x1 = (float(std::max(s.left, s.right)) - ox + 1) * i->image_xscale;
        const float y0 = (float(std::min(s.top, s.bottom)) - oy) * i->image_yscale;
        const float y1 = (float(std::max(s.top, s.bottom)) - oy + 1) * i->image_yscale;
        const float r = i->image_angle * kPi / 180.0f;
        const float c = std::cos(r), sn = std::sin(r);
        // Angles turn counter-clockwise while y grows downwards, so a corner lands at x + c*dx +
        // sn*dy and y + c*dy - sn*dx. Taking the extreme of each term separately gives the
        // extremes over all four corners. Example: at 90 degrees and position 100,100, offsets x
        // -8 to 8 and y 0 to 4 give a box of 100 to 103 across and 92 to 107 down.
        i->bbox_left = Convert(i->x + std::min(c * x0, c * x1) + std::min(sn * y0, sn * y1));
        i->bbox_right = Less1(Convert(i->x + std::max(c * x0, c * x1) + std::max(sn * y0, sn * y1)));
        i->bbox_top = Convert(std::min(c * y0, c * y1) + i->y - std::max(sn * x0, sn * x1));
        i->bbox_bottom = Less1(Convert(i->y + std::max(c * y0, c * y1) - std::min(sn * x0, sn * x1)));
        i->precise = sprite->m_precise;
    }
    i->m_bboxDirty = 0;
    if (updateIndex) Collision_UpdateInstance(i, old);
}

// Does the work only when the box is marked out of date, so it is cheap to call before every test.
// It also brings the index up to date.
void Collision_RefreshBox(CInstance* instance)
{
    if (instance->m_bboxDirty) Compute_BoundingBox(instance, true);
}

bool CInstance::CollisionPoint(float px, float py, bool preciseTest)
{
    RefreshForTest(this);
    // The point must lie from the near edge up to, but not including, the far edge + 1, so a box
    // of 0 to 9 takes 9.5 and refuses 10.
    if (px >= float(bbox_right) + 1 || px < float(bbox_left) || py >= float(bbox_bottom) + 1 || py < float(bbox_top) ||
        m_markedForDeletion)
        return false;
    CSprite* sprite = MaskSprite(this);
    // Even a plain box hit needs a sprite with frames here, whereas the rectangle, ellipse and
    // line tests answer from the box before looking at the sprite.
    if (!HasFrames(sprite)) return false;
    if (!preciseTest || !sprite->m_precise) return true;
    if (SkeletonAnimation* skeleton = SkeletonOf(this)) return skeleton->CollisionPoint(PlacementOf(this), px, py);
    return sprite->PointCollision(Frame(this), BoxOf(this), Round(x), Round(y), image_xscale, image_yscale,
                                  image_angle, Round(px), Round(py));
}

bool CInstance::CollisionRectangle(float x1, float y1, float x2, float y2, bool preciseTest)
{
    RefreshForTest(this);
    if (OutsideRectangle(this, x1, y1, x2, y2)) return false;
    // This reads the instance's own flag, not the sprite's. Taking a skeleton box sets it to 1, so
    // such an instance goes on to the polygon test even when its sprite is not precise.
    if (!preciseTest || precise != 1) return true;
    CSprite* sprite = MaskSprite(this);
    if (!HasFrames(sprite)) return false;
    if (SkeletonAnimation* skeleton = SkeletonOf(this))
        return skeleton->CollisionRectangle(PlacementOf(this), x1, y1, x2, y2);
    return sprite->RectangleCollision(Frame(this), BoxOf(this), Round(x), Round(y), image_xscale, image_yscale,
                                      image_angle, RoundedRectangle(x1, y1, x2, y2));
}

bool CInstance::CollisionEllipse(float x1, float y1, float x2, float y2, bool preciseTest)
{
    RefreshForTest(this);
    if (OutsideRectangle(this, x1, y1, x2, y2)) return false;
    // An ellipse that rounds to no width or no height is tested as a rectangle, with the corners
    // as they were passed.
    if (Round(x1) == Round(x2) || Round(y1) == Round(y2)) return CollisionRectangle(x1, y1, x2, y2, preciseTest);
    const SpriteRect e = RoundedRectangle(x1, y1, x2, y2);
    // These are integer halves: edges 10 and 21 give centre 15 and radius 5.
    const float cx = float((e.left + e.right) / 2), rx = float((e.right - e.left) / 2);
    const float cy = float((e.top + e.bottom) / 2), ry = float((e.bottom - e.top) / 2);
    const auto inEllipse = [&](float a, float b) {
        const float u = (a - cx) / rx, v = (b - cy) / ry;
        return u * u + v * v <= 1.0f;
    };
    // The bounding rectangles already overlap. If the centre lies within the box's columns or
    // rows, the ellipse therefore reaches the box. Otherwise the box lies diagonally from the
    // centre and its nearest point is a corner, so testing the four corners settles it.
    const float centreX = (x1 + x2) / 2, centreY = (y1 + y2) / 2;
    const float l = float(bbox_left), t = float(bbox_top), r = float(bbox_right), b = float(bbox_bottom);
    const bool meets = (centreX >= l && centreX <= r) || (centreY >= t && centreY <= b) || inEllipse(l, t) ||
                       inEllipse(l, b) || inEllipse(r, t) || inEllipse(r, b);
    if (!meets) return false;
    if (!preciseTest || !precise) return true;
    CSprite* sprite = MaskSprite(this);
    if (!HasFrames(sprite)) return false;
    if (SkeletonAnimation* skeleton = SkeletonOf(this))
        return skeleton->CollisionEllipse(PlacementOf(this), float(e.left), float(e.top), float(e.right), float(e.bottom));
    return sprite->EllipseCollision(Frame(this), BoxOf(this), Round(x), Round(y), image_xscale, image_yscale,
                                    image_angle, e);
}

// Clips the line to the box's columns and checks the heights at the two cut ends, then hands only
// the clipped piece to the precise test.
bool CInstance::CollisionLine(float x1, float y1, float x2, float y2, bool preciseTest)
{
    RefreshForTest(this);
    if (OutsideRectangle(this, x1, y1, x2, y2)) return false;
    // Both coordinates are swapped together, so the line stays the same and merely runs from left
    // to right.
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const float left = float(bbox_left), right = float(bbox_right) + 1;
    // The division is by a non-zero width whenever this is called: the rejection above leaves only
    // lines that reach the box, so an end beyond one side implies x1 < x2. A vertical line never
    // gets here.
    const auto yAt = [&](float at) { return y1 + (y2 - y1) * (at - x1) / (x2 - x1); };
    float ya = y1, yb = y2;
    // Example: for a line from 0,0 to 100,50 and a box of 20 to 39 across, the cuts fall at 20 and
    // 40, with heights 10 and 20.
    if (left > x1) ya = yAt(left);
    if (right < x2) yb = yAt(right);
    // The ends move only after both heights are known, because yAt reads x1 and x2 by reference.
    if (left > x1) x1 = left;
    if (right < x2) x2 = right;
    // The piece misses only when both ends are above the box or both below it. One end on each
    // side means it crosses.
    if ((ya < float(bbox_top) && yb < float(bbox_top)) ||
        (ya >= float(bbox_bottom) + 1 && yb >= float(bbox_bottom) + 1))
        return false;
    if (!preciseTest || !precise) return true;
    CSprite* sprite = MaskSprite(this);
    if (!HasFrames(sprite)) return false;
    if (SkeletonAnimation* skeleton = SkeletonOf(this)) return skeleton->CollisionLine(PlacementOf(this), x1, ya, x2, yb);
    return sprite->LineCollision(Frame(this), BoxOf(this), Round(x), Round(y), image_xscale, image_yscale,
                                 image_angle, Round(x1), Round(ya), Round(x2), Round(yb));
}

bool Collision_Instance(CInstance* a, CInstance* b, bool precise)
{
    ProfilePhase profile(PHASE_COLLISION_INSTANCE);
    // An instance never meets itself, and one marked for deletion no longer takes part.
    if (a == b || a->m_markedForDeletion || b->m_markedForDeletion) return false;
    if (SkeletonAnimation* skeleton = SkeletonOf(a)) return SkeletonCollision(a, *skeleton, b, precise);
    // With a skeleton only on `b` the pair is swapped, since SkeletonCollision wants the
    // skeleton's owner first.
    if (SkeletonAnimation* skeleton = SkeletonOf(b)) return SkeletonCollision(b, *skeleton, a, precise);
    Collision_RefreshBox(a);
    Collision_RefreshBox(b);
    if (!BoxesMeet(a, b)) return false;
    CSprite* sa = MaskSprite(a);
    CSprite* sb = MaskSprite(b);
    if (!HasFrames(sa) || !HasFrames(sb)) return false;
    // One precise sprite is enough to require the pixel test; the boxes decide only when neither
    // is.
    if (!precise || (!sa->m_precise && !sb->m_precise)) return true;
    // Positions are converted the same way as the box edges, truncated with the index on, where
    // the point, rectangle, ellipse and line tests round them.
    return sa->PreciseCollision(Frame(a), BoxOf(a), Convert(a->x), Convert(a->y), a->image_xscale, a->image_yscale,
                                a->image_angle, sb, Frame(b), BoxOf(b), Convert(b->x), Convert(b->y),
                                b->image_xscale, b->image_yscale, b->image_angle);
}

// Fills a shape request from the object's physics settings and passes it to the hook that binds
// it. Nothing happens unless the object uses physics, the instance has a sprite, the room has a
// physics world and the hook is set.
void CInstance::CreatePhysicsFixture(RoomObject* room)
{
    const ObjectRecord* o = m_object;
    if (o == nullptr || !o->m_usesPhysics || Sprite_ByIndex(sprite_index) == nullptr || room == nullptr ||
        room->m_physicsWorld == nullptr || g_instanceHooks.bindPhysicsShape == nullptr)
        return;
    PhysicsShapeRequest shape;
    char text[1024];
    if (o->m_physicsShape == 0) {
        // The circle's centre and a point on its rim.
        if (o->m_physicsPointCount < 2) {
            std::snprintf(text, sizeof text, "Corrupt shape data for %s\n", o->m_name != nullptr ? o->m_name : "");
            Error_Report(text, false);
            return;
        }
        float scale = image_xscale;
        // One radius cannot follow two scales, so differing ones are reported and the circle keeps
        // its unscaled size: scales 2 and 1 give 1.
        if (std::fabs(image_xscale - image_yscale) >= 0.0001f) {
            std::snprintf(text, sizeof text,
                          "Image scale for physics object using circle collision should not vary across axes: %s\n",
                          o->m_name != nullptr ? o->m_name : "");
            Error_Report(text, false);
            scale = 1;
        }
        shape.kind = PhysicsShapeRequest::CIRCLE;
        shape.scale = scale;
        // The offset is the circle's centre negated and scaled: a centre at 16 with scale 2 gives
        // -32.
        shape.offsetX = -o->m_physicsPoints[0] * scale;
        shape.offsetY = -o->m_physicsPoints[1] * scale;
    } else if (o->m_physicsShape == 1 || o->m_physicsShape == 2) {
        shape.kind = PhysicsShapeRequest::POLYGON;
        shape.xscale = image_xscale;
        shape.yscale = image_yscale;
        // A mirrored instance keeps the points' winding.
        shape.reversed = image_xscale * image_yscale < 0;
    }
    g_instanceHooks.bindPhysicsShape(this, room->m_physicsWorld, shape);
}

// Drops the present body and makes one for the current object and scale. The instance ends up
// without a body when CreatePhysicsFixture declines, for example after a change to an object that
// does not use physics.
void CInstance::RebuildPhysicsFixture(RoomObject* room)
{
    if (m_physicsBody != nullptr && g_instanceHooks.destroyPhysicsBody) g_instanceHooks.destroyPhysicsBody(this);
    // Cleared even when no destroy hook is set, so the old pointer never outlives this call.
    m_physicsBody = nullptr;
    CreatePhysicsFixture(room);
}
