/*
 * Turns a list of control points into a polyline that can be sampled by fraction of its length.
 * Methods that change the points or settings finish in Rebuild, which refills the polyline,
 * straight or smoothed, and then measures it. GetPosition and Draw read those derived results
 * alone, so a new method that edits the points must call Rebuild too or they go on answering for
 * the old shape.
 */
#include "Path/Path_Class.h"

#include "Graphics_API/Graphics_UserPrimitive.h"
#include "Support/Support_DataFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kPi = 3.1415927f;
constexpr int32_t PRIMITIVE_LINE_STRIP = 3;

// Speed is averaged along with the coordinates, so it blends smoothly along a curve.
PathPoint Mid(const PathPoint& a, const PathPoint& b)
{
    return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.speed + b.speed) / 2};
}

// Does no range check of its own: Load has to prove that the point lies inside the chunk first.
// The bits go through memcpy because reading an integer through a float pointer is undefined.
float Word(uint32_t at)
{
    float f;
    const uint32_t bits = DataFile_LoadU32(g_DataFile.base + at);
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

} // namespace

// The record holds kind, closed, precision and count at bytes 4 to 16, then 12 bytes per point
// from byte 20. A failed check returns before a member is changed.
bool PathRecord::Load(uint32_t offset, uint32_t chunkEnd)
{
    uint32_t kind, closed, precision, count;
    if (!DataFile_U32(uint64_t(offset) + 4, kind, "path") || !DataFile_U32(uint64_t(offset) + 8, closed, "path") ||
        !DataFile_U32(uint64_t(offset) + 12, precision, "path") || !DataFile_U32(uint64_t(offset) + 16, count, "path"))
        return false;
    const uint64_t first = uint64_t(offset) + 20;
    // The first test keeps the unsigned subtraction from wrapping, and dividing instead of
    // multiplying keeps a huge count from overflowing. With 30 bytes left, 30 / 12 allows 2 points
    // and a count of 3 is refused.
    if (first > chunkEnd || count > (chunkEnd - first) / 12) {
        DataFile_CountDoesNotFit("path point count", count, 12, first <= chunkEnd ? chunkEnd - first : 0);
        return false;
    }
    m_kind = kind == 1 ? KIND_SMOOTH : KIND_STRAIGHT;
    m_closed = closed != 0;
    // The smoothing depth doubles the polyline with each step: kept to the
    // range a script may set.
    m_precision = std::clamp(int32_t(precision), 0, MAX_PRECISION);
    m_points.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        // The check above keeps the points below chunkEnd, a 32-bit offset, so the narrowing loses
        // nothing.
        const uint32_t at = uint32_t(first + 12ull * i);
        m_points[i] = {Word(at), Word(at + 4), Word(at + 8)};
    }
    Rebuild();
    return true;
}

void PathRecord::Assign(const PathRecord& source)
{
    m_kind = source.m_kind;
    m_closed = source.m_closed;
    m_precision = source.m_precision;
    m_points = source.m_points;
    Rebuild();
}

// Kind, closed flag and precision stay. Length and time drop to 0, and GetPosition answers (0, 0,
// 100).
void PathRecord::ClearPoints()
{
    m_points.clear();
    Rebuild();
}

int32_t PathRecord::AddPoint(float x, float y, float speed)
{
    m_points.push_back({x, y, speed});
    Rebuild();
    return GetNumber() - 1;
}

// An index equal to the number of points is valid and appends; beyond that, or negative, the call
// does nothing.
void PathRecord::InsertPoint(int32_t index, float x, float y, float speed)
{
    if (index < 0 || index > GetNumber()) return;
    m_points.insert(m_points.begin() + index, {x, y, speed});
    Rebuild();
}

void PathRecord::ChangePoint(int32_t index, float x, float y, float speed)
{
    if (index < 0 || index >= GetNumber()) return;
    m_points[size_t(index)] = {x, y, speed};
    Rebuild();
}

void PathRecord::DeletePoint(int32_t index)
{
    if (index < 0 || index >= GetNumber()) return;
    m_points.erase(m_points.begin() + index);
    Rebuild();
}

// Takes over the points alone; this path keeps its own kind, closed flag and precision.
void PathRecord::Append(const PathRecord& other)
{
    if (other.m_points.empty()) return;
    const std::vector<PathPoint> copy = other.m_points; // the other may be this path
    m_points.insert(m_points.end(), copy.begin(), copy.end());
    Rebuild();
}

void PathRecord::SetKind(int32_t kind)
{
    m_kind = kind == KIND_SMOOTH ? KIND_SMOOTH : KIND_STRAIGHT;
    Rebuild();
}

void PathRecord::SetClosed(bool closed)
{
    m_closed = closed;
    Rebuild();
}

// At 0 Subdivide adds nothing, so a smooth open path is left with its two end points and a smooth
// closed one with an empty polyline.
void PathRecord::SetPrecision(int32_t precision)
{
    m_precision = std::clamp(precision, 0, MAX_PRECISION);
    Rebuild();
}

PathPoint PathRecord::GetPoint(int32_t index) const
{
    if (index < 0 || index >= GetNumber()) return {0, 0, 1};
    return m_points[size_t(index)];
}

// Finds the segment that holds the distance m_length * t and interpolates position and speed
// inside it; t outside 0 to 1 is held to the ends.
PathPoint PathRecord::GetPosition(float t) const
{
    if (m_polyline.empty()) return {0, 0, 100};
    const PolylinePoint& first = m_polyline.front();
    // Returning here for a single point also guarantees that the segment search below has two
    // points to work with.
    if (m_polyline.size() == 1 || m_length == 0 || t <= 0) return {first.x, first.y, first.speed};
    if (t >= 1) {
        const PolylinePoint& last = m_polyline.back();
        return {last.x, last.y, last.speed};
    }
    const float s = m_length * t;
    // Stops at the last segment at the latest, so i + 1 stays a valid index. For cumulative
    // lengths 0, 10, 30 and t = 0.5, s is 15, i ends at 1 and f is (15 - 10) / 20 = 0.25.
    size_t i = 0;
    while (i + 2 < m_polyline.size() && m_polyline[i + 1].length <= s) ++i;
    const PolylinePoint& a = m_polyline[i];
    const PolylinePoint& b = m_polyline[i + 1];
    const float segment = b.length - a.length;
    // Repeated points make a segment of length 0, which the next line would divide by.
    if (segment == 0) return {a.x, a.y, a.speed};
    const float f = (s - a.length) / segment;
    return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.speed + (b.speed - a.speed) * f};
}

// The builders append, so the polyline is emptied first; they store length 0 in their points, so
// Measure has to come last.
void PathRecord::Rebuild()
{
    m_polyline.clear();
    if (m_kind == KIND_SMOOTH) BuildSmooth();
    else BuildStraight();
    Measure();
}

void PathRecord::BuildStraight()
{
    for (const PathPoint& p : m_points) m_polyline.push_back({p.x, p.y, p.speed, 0});
    // Repeating the first point makes the way back to the start an ordinary segment, counted in
    // length and time.
    if (m_closed && !m_points.empty()) m_polyline.push_back(m_polyline.front());
}

// Treats a control point as the middle of a quadratic curve that runs between the midpoints to its
// two neighbours. Adjacent curves meet at those midpoints, so the line bends towards the inner
// control points without having to pass through them.
void PathRecord::BuildSmooth()
{
    const int32_t c = GetNumber();
    if (c == 0) return;
    if (!m_closed) m_polyline.push_back({m_points[0].x, m_points[0].y, m_points[0].speed, 0});
    // With 4 points an open path has curves around points 1 and 2, and its ends are added
    // separately. A closed one runs i to 4, where the remainders give points 3, 0 and 1, so each
    // point is the middle of one curve.
    const int32_t last = m_closed ? c : c - 2;
    for (int32_t i = 1; i <= last; ++i) {
        const PathPoint& p = m_points[size_t((i - 1) % c)];
        const PathPoint& q = m_points[size_t(i % c)];
        const PathPoint& r = m_points[size_t((i + 1) % c)];
        Subdivide(m_precision, Mid(p, q), q, Mid(q, r));
    }
    if (!m_closed) {
        const PathPoint& end = m_points[size_t(c - 1)];
        m_polyline.push_back({end.x, end.y, end.speed, 0});
    } else if (!m_polyline.empty()) {
        m_polyline.push_back(m_polyline.front());
    }
}

// Splits the curve at its halfway point m and recurses into both halves. Pushing m between the two
// calls keeps the points in travel order. The ends s and e are not pushed, and one curve yields at
// most 2^depth - 1 points: 15 at depth 4, 255 at depth 8.
void PathRecord::Subdivide(int32_t depth, PathPoint s, PathPoint c, PathPoint e)
{
    if (depth == 0) return;
    const PathPoint m{(s.x + 2 * c.x + e.x) / 4, (s.y + 2 * c.y + e.y) / 4, (s.speed + 2 * c.speed + e.speed) / 4};
    const auto far = [](const PathPoint& a, const PathPoint& b) {
        const float dx = a.x - b.x, dy = a.y - b.y;
        // Compares squared distances, so a half is refined further while its end lies more than 4
        // units from the control point: offsets (4, 1) give 17 and go on, (3, 2) give 13 and stop.
        return dx * dx + dy * dy > 16;
    };
    if (far(c, s)) Subdivide(depth - 1, s, Mid(s, c), m);
    m_polyline.push_back({m.x, m.y, m.speed, 0});
    if (far(c, e)) Subdivide(depth - 1, m, Mid(c, e), e);
}

// Stores the running length in each point, which GetPosition relies on to be ascending, and sums
// the time needed at a path speed of 1.
void PathRecord::Measure()
{
    m_length = 0;
    m_time = 0;
    for (size_t i = 0; i < m_polyline.size(); ++i) {
        if (i == 0) {
            m_polyline[i].length = 0;
            continue;
        }
        const PolylinePoint& a = m_polyline[i - 1];
        PolylinePoint& b = m_polyline[i];
        const float dx = b.x - a.x, dy = b.y - a.y;
        const float segment = std::sqrt(dx * dx + dy * dy);
        m_length += segment;
        b.length = m_length;
        // Speeds are percentages, averaged over the segment: 60 units between speeds 100 and 50
        // take 60 / 0.75 = 80.
        m_time += segment / ((a.speed + b.speed) / 2 / 100);
    }
}

// The centre is that of the bounding box, not the mean of the points. For x values 0 and 10 it is
// 5, so Mirror turns 0 into -5, then 5, then 10.
template <class Map>
void PathRecord::AboutCentre(Map map)
{
    // The starting bounds assume coordinates within plus or minus 1e8.
    float minX = 1e8f, minY = 1e8f, maxX = -1e8f, maxY = -1e8f;
    for (const PathPoint& p : m_points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const float cx = m_points.empty() ? 0 : (minX + maxX) / 2, cy = m_points.empty() ? 0 : (minY + maxY) / 2;
    for (PathPoint& p : m_points) {
        float x = p.x - cx, y = p.y - cy;
        map(x, y);
        p.x = cx + x;
        p.y = cy + y;
    }
    Rebuild();
}

void PathRecord::Shift(float dx, float dy)
{
    for (PathPoint& p : m_points) {
        p.x += dx;
        p.y += dy;
    }
    Rebuild();
}

void PathRecord::Mirror()
{
    AboutCentre([](float& x, float&) { x = -x; });
}

void PathRecord::Flip()
{
    AboutCentre([](float&, float& y) { y = -y; });
}

// Takes degrees. At 90 the offset (1, 0) becomes (0, -1), which is counter-clockwise where y grows
// downwards.
void PathRecord::Rotate(float angle)
{
    const float r = angle * kPi / 180.0f, c = std::cos(r), s = std::sin(r);
    AboutCentre([c, s](float& x, float& y) {
        // Both results are computed before either is stored, as each needs the old x and y.
        const float nx = c * x + s * y, ny = c * y - s * x;
        x = nx;
        y = ny;
    });
}

// A factor of 0 flattens the path onto its centre line, and a negative one mirrors it as well.
void PathRecord::Rescale(float sx, float sy)
{
    AboutCentre([sx, sy](float& x, float& y) {
        x *= sx;
        y *= sy;
    });
}

void PathRecord::Reverse()
{
    std::reverse(m_points.begin(), m_points.end());
    Rebuild();
}

// Samples the path about every 4 units of length instead of using the polyline's own points, so a
// sharp corner between two samples is cut.
void PathRecord::Draw(float x, float y, bool absolute) const
{
    const PathPoint start = GetPosition(0);
    const float ox = absolute ? x : x - start.x, oy = absolute ? y : y - start.y;
    // Under the default rounding a length of 18 gives 4.5, rounded to the even 4, hence 5
    // vertices. A length of 2 or less gives 0 and nothing is drawn.
    const int32_t steps = static_cast<int32_t>(std::nearbyint(m_length / 4));
    if (steps <= 0) return;
    Draw_PrimitiveBegin(PRIMITIVE_LINE_STRIP, -1);
    for (int32_t i = 0; i <= steps; ++i) {
        const PathPoint p = GetPosition(float(i) / float(steps));
        Draw_Vertex(p.x + ox, p.y + oy);
    }
    Draw_PrimitiveEnd();
}
