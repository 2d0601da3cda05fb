// Collision masks of sprites (one byte per pixel, 0 or 1) and the precise
// collision tests that walk them.
#include "Base/ProfileMarkers.h"
#include "Graphics_API/Graphics_Bitmap.h"
#include "Sprite/Sprite_Class.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kPi = 3.1415927f;

// Brings a frame number into 0 to count - 1, also for negative ones: with 4 frames, 9 gives 1 and
// -1 gives 3. A count below 1 returns the frame unchanged, which avoids a division by zero.
int32_t WrapBy(int32_t frame, int32_t count)
{
    if (count < 1) return frame;
    const int32_t f = frame % count;
    return f < 0 ? f + count : f;
}

// Maps room points into a frame: the point tests' mapping (floor of the
// inverse transform, computed in double precision from float inputs and
// rounded to a float before the floor).
class PointMapper {
public:
    PointMapper(const CSprite& sprite, int32_t x, int32_t y, float xscale, float yscale, float angle)
        : m_x(float(x)), m_y(float(y)), m_xscale(xscale), m_yscale(yscale), m_ox(float(sprite.m_xOrigin)),
          m_oy(float(sprite.m_yOrigin)), m_rotated(std::fabs(angle) >= 0.0001f),
          m_plain(xscale == 1.0f && yscale == 1.0f && std::fabs(angle) < 0.0001f), m_shiftX(sprite.m_xOrigin - x),
          m_shiftY(sprite.m_yOrigin - y)
    {
        // The angle is negated because this is the inverse turn. At 90 degrees s is -1 and c about
        // 0, so a point 5 pixels above the position lands 5 pixels along the frame's x axis. Both
        // are computed even for an unturned sprite, so ForceRotated can switch the branch
        // afterwards.
        const float a = -angle * kPi / 180.0f;
        m_s = float(std::sin(double(a)));
        m_c = float(std::cos(double(a)));
    }
    // Forces the rotated form (segments that are not axis-aligned).
    void ForceRotated() { m_rotated = true; }

    void Map(float px, float py, int32_t& lx, int32_t& ly) const
    {
        const double dx = double(px) - m_x, dy = double(py) - m_y;
        double fx, fy;
        if (!m_rotated) {
            fx = dx / m_xscale + m_ox;
            fy = dy / m_yscale + m_oy;
        } else {
            fx = (dy * m_s + dx * m_c) / m_xscale + m_ox;
            fy = (dy * m_c - dx * m_s) / m_yscale + m_oy;
        }
        // Floor rather than a plain cast: -0.3 must become -1, which is outside the frame, while
        // truncation would make it column 0.
        lx = static_cast<int32_t>(std::floor(float(fx)));
        ly = static_cast<int32_t>(std::floor(float(fy)));
    }

    // Maps the room pixel (px, py): a whole-pixel shift by the origin while
    // the sprite is neither scaled nor turned.
    void MapPixel(int32_t px, int32_t py, int32_t& lx, int32_t& ly) const
    {
        // With origin 8 and the sprite at 100, room column 103 becomes 8 - 100 + 103 = 11, with no
        // floating-point step.
        if (m_plain) {
            lx = m_shiftX + px;
            ly = m_shiftY + py;
        } else {
            Map(float(px), float(py), lx, ly);
        }
    }

private:
    float m_x, m_y, m_xscale, m_yscale, m_ox, m_oy;
    float m_s = 0, m_c = 1;
    // Not the opposite of m_plain: a sprite that is scaled but not turned has both flags false and
    // takes the dividing branch of Map.
    bool m_rotated;
    bool m_plain;
    int32_t m_shiftX, m_shiftY;
};

// Whether a set mask pixel of the frame lies under a room pixel of both the
// box and the rectangle that `inside` accepts.
template <typename Inside>
bool AnyMaskPixel(const CSprite& sprite, int32_t frame, const SpriteRect& box, const SpriteRect& rect,
                  const PointMapper& mapper, Inside inside)
{
    // Both rectangles include their right and bottom edges, hence the <= in the loops. Where they
    // do not overlap, left exceeds right or top exceeds bottom, no pixel is visited and the result
    // is false.
    const int32_t left = std::max(box.left, rect.left), right = std::min(box.right, rect.right);
    const int32_t top = std::max(box.top, rect.top), bottom = std::min(box.bottom, rect.bottom);
    for (int32_t py = top; py <= bottom; ++py) {
        for (int32_t px = left; px <= right; ++px) {
            // Tested in room coordinates before the mapping, so a rejected pixel costs no
            // transform.
            if (!inside(px, py)) continue;
            int32_t lx, ly;
            mapper.MapPixel(px, py, lx, ly);
            // The mapped point may lie outside the frame; MaskAt answers 0 there, so no bounds
            // test is needed here.
            if (sprite.MaskAt(frame, lx, ly)) return true;
        }
    }
    return false;
}

// One sprite's side of the sprite-against-sprite test.
struct PreciseSide {
    const CSprite* sprite;
    const uint8_t* mask; // null: solid wherever it is
    int32_t x, y;
    float ix, iy; // inverse scales
    float s, c;
    float ox, oy;

    PreciseSide(const CSprite* sp, int32_t frame, int32_t px, int32_t py, float xscale, float yscale, float angle)
        : sprite(sp), mask(nullptr), x(px), y(py), ix(1.0f / xscale), iy(1.0f / yscale), s(0), c(1),
          ox(float(sp->m_xOrigin)), oy(float(sp->m_yOrigin))
    {
        // Points into the sprite's own mask storage. UnpackMasks has to run before this
        // constructor, and the masks must not be freed or rebuilt while the side is in use.
        if (sp->HasMasks()) mask = sp->m_masks[WrapBy(frame, int32_t(sp->m_masks.size()))].data();
        // Compares with exactly 0, unlike PointMapper's 0.0001 threshold; for angle 0 the initial
        // s = 0 and c = 1 already describe no turn.
        if (angle != 0.0f) {
            const float a = -angle * kPi / 180.0f;
            s = std::sin(a);
            c = std::cos(a);
        }
    }
    // Has to be asked before At, which indexes the mask without a check of its own. It also bounds
    // a sprite without a mask, which is solid only within its frame.
    bool Inside(int32_t lx, int32_t ly) const
    {
        return lx >= 0 && ly >= 0 && lx < sprite->m_width && ly < sprite->m_height;
    }
    uint8_t At(int32_t lx, int32_t ly) const { return mask[ly * sprite->m_width + lx]; }
};

} // namespace

// Expands the packed file masks to one byte per pixel on first use. The collision tests call it
// each time; once m_masksUnpacked is set it returns at once, which also keeps masks made by
// BuildMasks, SetCollisionMask or UnpackVectorMasks from being overwritten.
void CSprite::UnpackMasks()
{
    if (m_masksUnpacked || m_fileMaskCount <= 0 || m_fileMasks == nullptr) return;
    // The packed masks were checked for the frame size they were read with.
    if (m_width != m_fileMaskWidth || m_height != m_fileMaskHeight) return;
    // Rows are padded to whole bytes: a width of 10 takes 2 bytes.
    const int32_t stride = (m_width + 7) / 8;
    m_masks.assign(static_cast<size_t>(m_fileMaskCount), std::vector<uint8_t>(size_t(m_width) * m_height));
    const uint8_t* packed = m_fileMasks;
    for (std::vector<uint8_t>& mask : m_masks) {
        for (int32_t y = 0; y < m_height; ++y) {
            const uint8_t* row = packed + size_t(y) * stride;
            uint8_t* out = mask.data() + size_t(y) * m_width;
            // The leftmost pixel is the highest bit. For x = 10 the byte is 10 >> 3 = 1 and the
            // shift 7 - 2 = 5.
            for (int32_t x = 0; x < m_width; ++x) out[x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
        }
        // The masks follow each other directly, each stride * height bytes long.
        packed += size_t(stride) * m_height;
    }
    m_masksUnpacked = true;
}

// Drops only the unpacked copy. As the flag is cleared too and m_fileMasks is kept, the next
// collision test can unpack the file's masks again.
void CSprite::FreeMasks()
{
    m_masks.clear();
    m_masksUnpacked = false;
}

// Reads one mask pixel, with the frame wrapped and 0 for a point outside the frame or a sprite
// without masks. It does not unpack anything, so callers run UnpackMasks first.
uint8_t CSprite::MaskAt(int32_t frame, int32_t x, int32_t y) const
{
    if (!HasMasks() || x < 0 || y < 0 || x >= m_width || y >= m_height) return 0;
    return m_masks[WrapBy(frame, int32_t(m_masks.size()))][size_t(y) * m_width + x];
}

// Derives the masks from the alpha of the frame bitmaps.
void CSprite::BuildMasks()
{
    // Freed before the checks, so a sprite that fails one of them does not keep masks from an
    // earlier state.
    FreeMasks();
    if (!m_precise || !m_transparent || m_numFrames <= 0 || m_type != SPRITE_BITMAP) return;
    if (UsesFileEntries()) return;
    m_masks.assign(static_cast<size_t>(m_numFrames), std::vector<uint8_t>(size_t(m_width) * m_height));
    // The masks start zeroed, so a frame without a bitmap keeps an empty mask and is not hit in
    // the precise tests.
    for (int32_t f = 0; f < m_numFrames && f < int32_t(m_bitmaps.size()); ++f) {
        const CBitmap32* image = m_bitmaps[f];
        if (image == nullptr) continue;
        // An image may differ in size from the sprite. Only the common area is read, and the rest
        // of the mask stays 0.
        const int32_t w = std::min(m_width, image->GetWidth()), h = std::min(m_height, image->GetHeight());
        for (int32_t y = 0; y < h; ++y) {
            const uint32_t* row = image->GetData() + size_t(y) * image->GetWidth();
            uint8_t* out = m_masks[f].data() + size_t(y) * m_width;
            // Above 0x00FFFFFF means that the alpha byte is not zero: 0x01000000 gives 1,
            // 0x00FFFFFF gives 0.
            for (int32_t x = 0; x < w; ++x) out[x] = row[x] > 0x00FFFFFFu ? 1 : 0;
        }
    }
    m_masksUnpacked = true;
}

// Fills one frame's mask by kind: 0 from the image's alpha, 1 the whole box, 2 an ellipse in it, 3
// a diamond in it; another kind sets nothing. The target must already hold m_width * m_height
// bytes, since it is cleared but not resized.
void CSprite::BuildFrameMask(const std::vector<uint8_t>* other, std::vector<uint8_t>& target, const CBitmap32* image,
                             const SpriteRect& box, int32_t kind, uint32_t tolerance) const
{
    std::fill(target.begin(), target.end(), 0);
    const auto set = [&](int32_t x, int32_t y) { target[size_t(y) * m_width + x] = 1; };
    if (kind == 0) {
        if (image != nullptr) {
            const int32_t w = std::min(m_width, image->GetWidth()), h = std::min(m_height, image->GetHeight());
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    if ((image->GetData()[size_t(y) * image->GetWidth() + x] & 0xFF000000u) > tolerance) set(x, y);
        }
    } else if (kind >= 1 && kind <= 3) {
        // Only the loop limits are cut to the frame. The centre and radii below come from the
        // uncut box, so a box reaching past the frame keeps its shape and merely loses the outer
        // part.
        const int32_t left = std::max(box.left, 0), top = std::max(box.top, 0);
        const int32_t right = std::min(box.right, m_width - 1), bottom = std::min(box.bottom, m_height - 1);
        const int32_t cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
        // The extra half pixel lets the edge pixels count. A box from 0 to 8 has centre 4 and
        // radius 4.5, so at x = 0 u is -4 / 4.5 = -0.89, which is inside on the centre row.
        const float rx = float(cx - box.left) + 0.5f, ry = float(cy - box.top) + 0.5f;
        for (int32_t y = top; y <= bottom; ++y) {
            for (int32_t x = left; x <= right; ++x) {
                const float u = (float(x) - float(cx)) / rx, v = (float(y) - float(cy)) / ry;
                if (kind == 1) set(x, y);
                else if (rx > 0 && ry > 0 && kind == 2 && u * u + v * v < 1.0f) set(x, y);
                else if (rx > 0 && ry > 0 && kind == 3 && std::fabs(u) + std::fabs(v) < 1.0f) set(x, y);
            }
        }
    }
    // Only adds pixels: those set in the other mask join the ones drawn above, and none is
    // cleared.
    if (other != nullptr)
        for (size_t i = 0; i < target.size() && i < other->size(); ++i)
            if ((*other)[i]) target[i] = 1;
}

// Replaces the masks and, depending on boxMode, the bounding box of a bitmap sprite. A sprite for
// which UsesFileEntries() holds only has its unpacked masks freed; its box stays as it is.
void CSprite::SetCollisionMask(bool separate, int32_t boxMode, SpriteRect box, int32_t kind, uint32_t tolerance)
{
    if (m_type != SPRITE_BITMAP) return;
    FreeMasks();
    if (UsesFileEntries()) return;
    m_masks.assign(static_cast<size_t>(std::max(m_numFrames, 0)), std::vector<uint8_t>(size_t(m_width) * m_height));
    if (boxMode == BBOX_AUTOMATIC || boxMode == BBOX_FULL) {
        // Right and bottom are inclusive, hence the - 1. The box has to be settled before the loop
        // below, because BuildFrameMask draws its shapes into it. A boxMode not handled here keeps
        // the current box.
        m_bbox = SpriteRect{0, 0, m_width - 1, m_height - 1};
    } else if (boxMode == BBOX_MANUAL) {
        m_bbox = SpriteRect{std::clamp(box.left, 0, m_width - 1), std::clamp(box.top, 0, m_height - 1),
                            std::clamp(box.right, 0, m_width - 1), std::clamp(box.bottom, 0, m_height - 1)};
    }
    // A frame past the end of m_bitmaps gets a null image, from which kind 0 makes an empty mask.
    const auto image = [this](int32_t f) { return f < int32_t(m_bitmaps.size()) ? m_bitmaps[f] : nullptr; };
    for (int32_t f = 0; f < m_numFrames; ++f) {
        // Frame 0 has to be built first: without separate masks, later frames add its finished
        // pixels to their own.
        const std::vector<uint8_t>* united = separate || f == 0 ? nullptr : &m_masks[0];
        BuildFrameMask(united, m_masks[f], image(f), m_bbox, kind, tolerance);
    }
    m_masksUnpacked = true;
}

// Expands run-length coded masks, one run list per mask. Null lists leave the present masks alone,
// while a sprite that is not precise, or a count of 0, ends up with none.
void CSprite::UnpackVectorMasks(const uint8_t* const* runs, const int32_t* runCounts, int32_t count)
{
    if (runs == nullptr || runCounts == nullptr) return;
    FreeMasks();
    if (!m_precise || count <= 0) return;
    const size_t size = size_t(m_width) * m_height;
    m_masks.assign(static_cast<size_t>(count), std::vector<uint8_t>(size));
    for (int32_t i = 0; i < count; ++i) {
        // A run list that would cover more than the mask is cut at its end.
        size_t at = 0;
        for (int32_t r = 0; r < runCounts[i] && at < size; ++r) {
            // Bit 7 is the pixel value and the low seven bits the length less one: 0x83 writes
            // four ones, 0x04 five zeros. Runs may cross row ends, as the mask is one flat array;
            // a list that ends early leaves the rest 0.
            const uint8_t b = runs[i][r];
            const size_t length = std::min<size_t>((b & 0x7F) + 1, size - at);
            std::memset(m_masks[i].data() + at, b >> 7, length);
            at += length;
        }
    }
    m_masksUnpacked = true;
}

// Looks for a room pixel in the overlap of both boxes that is solid in both sprites, mapping it
// back into each frame. The boxes are in room coordinates with inclusive edges.
bool CSprite::PreciseCollision(int32_t frame1, const SpriteRect& box1, int32_t x1, int32_t y1, float xscale1,
                               float yscale1, float angle1, CSprite* other, int32_t frame2, const SpriteRect& box2,
                               int32_t x2, int32_t y2, float xscale2, float yscale2, float angle2)
{
    ProfilePhase profile(PHASE_PRECISE_COLLISION);
    if (other == nullptr || m_numFrames < 1 || other->m_numFrames < 1) return false;
    // Both sprites are unpacked before the sides are built, because PreciseSide keeps a raw
    // pointer to the mask. If other is this same sprite, the second call changes nothing.
    UnpackMasks();
    other->UnpackMasks();
    const PreciseSide a(this, frame1, x1, y1, xscale1, yscale1, angle1);
    const PreciseSide b(other, frame2, x2, y2, xscale2, yscale2, angle2);
    const int32_t left = std::max(box1.left, box2.left), right = std::min(box1.right, box2.right);
    const int32_t top = std::max(box1.top, box2.top), bottom = std::min(box1.bottom, box2.bottom);
    const bool unscaled = a.ix == 1.0f && a.iy == 1.0f && b.ix == 1.0f && b.iy == 1.0f;
    const bool unturned = angle1 == 0.0f && angle2 == 0.0f;
    const auto local = [&](const PreciseSide& p, int32_t x, int32_t y, int32_t& lx, int32_t& ly) {
        // Whole-number arithmetic for the common case; it needs both sprites to be unscaled and
        // unturned, as the flags cover the pair.
        if (unscaled && unturned) {
            lx = p.sprite->m_xOrigin + x - p.x;
            ly = p.sprite->m_yOrigin + y - p.y;
        } else if (unturned) {
            // The cast truncates toward zero: -0.4 becomes column 0 here, while PointMapper's
            // floor gives -1.
            lx = static_cast<int32_t>(float(x - p.x) * p.ix + p.ox);
            ly = static_cast<int32_t>(float(y - p.y) * p.iy + p.oy);
        } else {
            const float dx = float(x - p.x), dy = float(y - p.y);
            lx = static_cast<int32_t>((dy * p.s + dx * p.c) * p.ix + p.ox);
            ly = static_cast<int32_t>((dy * p.c - dx * p.s) * p.iy + p.oy);
        }
    };
    for (int32_t x = left; x <= right; ++x) {
        for (int32_t y = top; y <= bottom; ++y) {
            int32_t lx1, ly1, lx2, ly2;
            local(a, x, y, lx1, ly1);
            // The first sprite is tested completely before the second one is mapped, so its empty
            // pixels cost only one transform.
            if (!a.Inside(lx1, ly1) || (a.mask != nullptr && a.At(lx1, ly1) == 0)) continue;
            local(b, x, y, lx2, ly2);
            if (!b.Inside(lx2, ly2)) continue;
            if (b.mask == nullptr || b.At(lx2, ly2) != 0) return true;
        }
    }
    return false;
}

bool CSprite::PointCollision(int32_t frame, const SpriteRect&, int32_t x, int32_t y, float xscale, float yscale,
                             float angle, int32_t px, int32_t py)
{
    UnpackMasks();
    // Without masks the answer is true for any point. No box test is made here, and the box
    // parameter is not used.
    if (!HasMasks()) return true;
    if (m_numFrames < 1) return false;
    int32_t lx, ly;
    PointMapper(*this, x, y, xscale, yscale, angle).Map(float(px), float(py), lx, ly);
    return MaskAt(frame, lx, ly) != 0;
}

bool CSprite::RectangleCollision(int32_t frame, const SpriteRect& box, int32_t x, int32_t y, float xscale,
                                 float yscale, float angle, const SpriteRect& rect)
{
    UnpackMasks();
    if (!HasMasks()) return true;
    if (m_numFrames < 1) return false;
    return AnyMaskPixel(*this, frame, box, rect, PointMapper(*this, x, y, xscale, yscale, angle),
                        [](int32_t, int32_t) { return true; });
}

bool CSprite::EllipseCollision(int32_t frame, const SpriteRect& box, int32_t x, int32_t y, float xscale,
                               float yscale, float angle, const SpriteRect& rect)
{
    UnpackMasks();
    if (!HasMasks()) return true;
    if (m_numFrames < 1) return false;
    // The halves are whole numbers: a rectangle from 10 to 20 gives centre 15 and radius 5, and
    // both end columns count on the centre row because the test is <= 1.
    const float ecx = float((rect.left + rect.right) / 2), erx = float((rect.right - rect.left) / 2);
    const float ecy = float((rect.top + rect.bottom) / 2), ery = float((rect.bottom - rect.top) / 2);
    return AnyMaskPixel(*this, frame, box, rect, PointMapper(*this, x, y, xscale, yscale, angle),
                        [&](int32_t px, int32_t py) {
                            const float u = (float(px) - ecx) / erx, v = (float(py) - ecy) / ery;
                            return u * u + v * v <= 1.0f;
                        });
}

bool CSprite::LineCollision(int32_t frame, const SpriteRect& box, int32_t x, int32_t y, float xscale, float yscale,
                            float angle, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    UnpackMasks();
    if (!HasMasks()) return true;
    if (m_numFrames < 1) return false;
    if (x1 == x2 || y1 == y2)
        return RectangleCollision(frame, box, x, y, xscale, yscale, angle,
                                  SpriteRect{x1, std::min(y1, y2), x2, std::max(y1, y2)});
    PointMapper mapper(*this, x, y, xscale, yscale, angle);
    mapper.ForceRotated();
    const auto hit = [&](float px, float py) {
        int32_t lx, ly;
        mapper.Map(px, py, lx, ly);
        return MaskAt(frame, lx, ly) != 0;
    };
    // Walks the longer axis one pixel at a time, so the sampled points leave no gaps; equal
    // lengths go to the horizontal walk below.
    if (std::abs(x2 - x1) < std::abs(y2 - y1)) {
        const bool firstLower = y1 < y2;
        const int32_t ya = firstLower ? y1 : y2, xa = firstLower ? x1 : x2;
        const int32_t yb = firstLower ? y2 : y1, xb = firstLower ? x2 : x1;
        // yb - ya cannot be 0, as this branch needs the y distance to be the larger one. From (0,
        // 0) to (2, 8) the slope is 0.25, so row 4 is tested at x = 1.
        const float slope = float(xb - xa) / float(yb - ya);
        // The box limits only the rows. A point beside the frame is rejected by MaskAt.
        for (int32_t py = std::max(box.top, ya); py <= std::min(box.bottom, yb); ++py)
            if (hit(float(py - ya) * slope + float(xa), float(py))) return true;
        return false;
    }
    // The ends are swapped as pairs so that the loop can count upward in x.
    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const float slope = float(y2 - y1) / float(x2 - x1);
    for (int32_t px = std::max(box.left, x1); px <= std::min(box.right, x2); ++px)
        if (hit(float(px), float(px - x1) * slope + float(y1))) return true;
    return false;
}
