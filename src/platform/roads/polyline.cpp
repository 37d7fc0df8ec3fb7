// Catmull-Rom densification and arc-length helpers for road polylines.
#include "platform/roads/polyline.h"

#include <algorithm>
#include <cmath>

namespace boleia::roads {

// Turns sparse control points into dense polylines and measures along or beside them. CatmullRom
// produces the points; the other functions only read a span and keep no state, so they work on any
// polyline.
void CatmullRom(std::span<const Vector3> control, float spacing, std::vector<Vector3>& out) {
    out.clear();
    const size_t n = control.size();
    if (n < 2) {
        out.assign(control.begin(), control.end());
        return;
    }
    // Keeps zero or negative spacing out of the division below.
    spacing = std::max(spacing, 0.01f);
    for (size_t i = 0; i + 1 < n; ++i) {
        const Vector3& p0 = control[i > 0 ? i - 1 : 0];
        const Vector3& p1 = control[i];
        const Vector3& p2 = control[i + 1];
        const Vector3& p3 = control[std::min(i + 2, n - 1)];
        // A 25 m segment at spacing 10 gives ceil(2.5) = 3 pieces, at t = 0, 1/3 and 2/3.
        // Coincident controls still give one.
        int pieces = std::max(1, int(std::ceil(glm::length(p2 - p1) / spacing)));
        // Stops short of t = 1, since that point is the next segment's t = 0; the last control is
        // added after the loop.
        for (int k = 0; k < pieces; ++k) {
            float t = float(k) / float(pieces), t2 = t * t, t3 = t2 * t;
            out.push_back(0.5f *
                          (2.f * p1 + (p2 - p0) * t + (2.f * p0 - 5.f * p1 + 4.f * p2 - p3) * t2 +
                           (-p0 + 3.f * p1 - 3.f * p2 + p3) * t3));
        }
    }
    out.push_back(control[n - 1]);
}

float PolylineLength(std::span<const Vector3> points) {
    float total = 0;
    for (size_t i = 1; i < points.size(); ++i) total += glm::length(points[i] - points[i - 1]);
    return total;
}

PolylineSample PointAtDistance(std::span<const Vector3> points, float distance) {
    PolylineSample s;
    if (points.empty()) return s;
    s.point = points.front();
    if (points.size() < 2) return s;
    float walked = 0;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        Vector3 d = points[i + 1] - points[i];
        float len = glm::length(d);
        // Dividing by a near-zero length would spoil the tangent.
        if (len < 1e-6f) continue;
        s.tangent = d / len;
        s.segment = int(i);
        // For points at 0, 10 and 30 m, distance 15 lands in the second segment at t = (15 - 10) /
        // 20 = 0.25. The last segment also takes anything beyond the end.
        if (walked + len >= distance || i + 2 == points.size()) {
            float t = std::clamp((distance - walked) / len, 0.f, 1.f);
            s.point = points[i] + d * t;
            return s;
        }
        walked += len;
    }
    // Reached when the final segment was skipped as too short; the tangent stays that of the last
    // usable one.
    s.point = points.back();
    return s;
}

float HorizontalDistanceToPolyline(std::span<const Vector3> points, const Vector3& p) {
    float best = INFINITY;
    Vector2 q(p.x, p.z);
    for (size_t i = 0; i < points.size(); ++i) {
        Vector2 a(points[i].x, points[i].z);
        if (i + 1 == points.size()) {
            best = std::min(best, glm::length(q - a));
            break;
        }
        Vector2 b(points[i + 1].x, points[i + 1].z), ab = b - a;
        float len2 = glm::dot(ab, ab);
        // A vertical or repeated segment has no horizontal length, so its first point is measured.
        float t = len2 > 0 ? std::clamp(glm::dot(q - a, ab) / len2, 0.f, 1.f) : 0.f;
        best = std::min(best, glm::length(q - (a + ab * t)));
    }
    return best;
}

}  // namespace boleia::roads
