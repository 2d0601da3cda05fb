// A path: control points {x, y, speed} (speed in percent of the follower's
// path speed) turned into a polyline, straight or smoothed, measured, and
// answered by fraction of its length. Every change rebuilds the polyline and
// its measures.
#pragma once

#include <cstdint>
#include <vector>

struct PathPoint {
    float x, y, speed;
};

class PathRecord {
public:
    static constexpr int32_t KIND_STRAIGHT = 0, KIND_SMOOTH = 1;
    static constexpr int32_t MAX_PRECISION = 8;

    // Reads a record of the "PATH" chunk at a file offset (its point count
    // checked against the chunk); false when it does not fit.
    bool Load(uint32_t offset, uint32_t chunkEnd);
    // Kind, closed, precision and a copy of the control points of another path.
    void Assign(const PathRecord& source);
    void ClearPoints();
    int32_t AddPoint(float x, float y, float speed);
    void InsertPoint(int32_t index, float x, float y, float speed);
    void ChangePoint(int32_t index, float x, float y, float speed);
    void DeletePoint(int32_t index);
    void Append(const PathRecord& other);
    void SetKind(int32_t kind);
    void SetClosed(bool closed);
    void SetPrecision(int32_t precision);

    float GetLength() const { return m_length; }
    float GetTime() const { return m_time; }
    int32_t GetNumber() const { return static_cast<int32_t>(m_points.size()); }
    int32_t GetKind() const { return m_kind; }
    bool GetClosed() const { return m_closed; }
    int32_t GetPrecision() const { return m_precision; }
    // The control point, or (0, 0, 1) out of range.
    PathPoint GetPoint(int32_t index) const;
    // Position and speed at a fraction of the length.
    PathPoint GetPosition(float t) const;
    float GetX(float t) const { return GetPosition(t).x; }
    float GetY(float t) const { return GetPosition(t).y; }
    float GetSpeed(float t) const { return GetPosition(t).speed; }

    void Shift(float dx, float dy);
    void Mirror();
    void Flip();
    void Rotate(float angle);
    void Rescale(float sx, float sy);
    void Reverse();
    // A line strip of the path, moved so that its start lies at (x, y), or at
    // its own coordinates when absolute.
    void Draw(float x, float y, bool absolute) const;

    // The polyline with each point's cumulative length (for tests and drawing).
    struct PolylinePoint {
        float x, y, speed, length;
    };
    const std::vector<PolylinePoint>& Polyline() const { return m_polyline; }

private:
    void Rebuild();
    void BuildStraight();
    void BuildSmooth();
    void Subdivide(int32_t depth, PathPoint s, PathPoint c, PathPoint e);
    void Measure();
    // Maps every control point relative to the centre of their box.
    template <class Map>
    void AboutCentre(Map map);

    std::vector<PathPoint> m_points;
    std::vector<PolylinePoint> m_polyline;
    int32_t m_kind = KIND_STRAIGHT;
    bool m_closed = true;
    int32_t m_precision = 4;
    float m_length = 0;
    float m_time = 0;
};
