// Polylines for roads: spline densification and arc-length look-ups.
//
// Road data keeps a few control points per highway; CatmullRom turns them into points about
// `spacing` metres apart that pass through every control point, so grades and curves read
// from the data hold on the built road. Typical spacing 10 m (a curve of radius 100 m then
// bends about 6 degrees between points).
#pragma once

#include <span>
#include <vector>

#include "platform/core/math.h"

namespace boleia::roads {

// Uniform Catmull-Rom through every control point (ends repeated), segments split into
// ceil(length / spacing) pieces. Fills out (cleared first); fewer than two points copy through.
void CatmullRom(std::span<const Vector3> control, float spacing, std::vector<Vector3>& out);

float PolylineLength(std::span<const Vector3> points);

struct PolylineSample {
    Vector3 point{0};
    Vector3 tangent{0, 0, 1};  // unit, along increasing distance
    int segment = 0;           // index of the segment's first point
};
// The point `distance` metres along (clamped to the ends).
PolylineSample PointAtDistance(std::span<const Vector3> points, float distance);

// Shortest distance from p to the polyline, measured in the horizontal plane (XZ).
float HorizontalDistanceToPolyline(std::span<const Vector3> points, const Vector3& p);

// Right-hand side of travel along a horizontal direction (Y up, +Z forward, +X right).
inline Vector3 RightOf(const Vector3& direction) {
    Vector3 flat(direction.x, 0, direction.z);
    float len = glm::length(flat);
    if (len < 1e-6f) return Vector3(1, 0, 0);
    flat /= len;
    return Vector3(flat.z, 0, -flat.x);
}

}  // namespace boleia::roads
