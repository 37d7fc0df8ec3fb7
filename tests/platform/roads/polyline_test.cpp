// Road polylines: the spline passes through its control points at the asked spacing.
#include "platform/roads/polyline.h"

#include <gtest/gtest.h>

namespace boleia::roads {
namespace {

TEST(Polyline, CatmullRomPassesThroughControlPointsAtTheSpacing) {
    std::vector<Vector3> control{{0, 0, 0}, {100, 5, 30}, {180, 2, 160}, {200, 0, 400}};
    std::vector<Vector3> dense;
    CatmullRom(control, 10, dense);
    for (const Vector3& c : control) {
        float best = INFINITY;
        // Keeps the distance to the nearest sample, so each control point must itself appear in
        // the output to within a thousandth of a unit.
        for (const Vector3& p : dense) best = std::min(best, glm::length(p - c));
        EXPECT_LT(best, 1e-3) << c.x;
    }
    for (size_t i = 1; i < dense.size(); ++i)
        EXPECT_LE(glm::length(dense[i] - dense[i - 1]), 12.f) << i;  // a little over on bends
    // The curve passes through the same points as the straight legs, and its bends make it longer.
    EXPECT_GT(PolylineLength(dense), PolylineLength(control));
}

TEST(Polyline, StraightControlStaysStraightAndShortInputCopiesThrough) {
    std::vector<Vector3> control{{0, 0, 0}, {0, 0, 50}, {0, 0, 100}};
    std::vector<Vector3> dense;
    CatmullRom(control, 10, dense);
    // A length of 100 at spacing 10 gives 10 steps and 11 points; the middle control point, shared
    // by both spans, appears once.
    EXPECT_EQ(dense.size(), 11u);
    for (const Vector3& p : dense) EXPECT_NEAR(p.x, 0, 1e-4);
    EXPECT_NEAR(PolylineLength(dense), 100, 1e-3);
    std::vector<Vector3> single{{1, 2, 3}};
    // The output still holds 11 points here, so a size of 1 also shows that it is replaced, not
    // extended.
    CatmullRom(single, 10, dense);
    EXPECT_EQ(dense.size(), 1u);
}

TEST(Polyline, PointAtDistanceAndDistanceToLine) {
    std::vector<Vector3> pts{{0, 0, 0}, {100, 0, 0}, {100, 10, 100}};
    PolylineSample s = PointAtDistance(pts, 50);
    EXPECT_NEAR(s.point.x, 50, 1e-4);
    EXPECT_NEAR(s.tangent.x, 1, 1e-4);
    EXPECT_EQ(s.segment, 0);
    // Distances past the end stop at the last point, and negative ones at the first.
    s = PointAtDistance(pts, 1e6f);
    EXPECT_NEAR(glm::length(s.point - pts.back()), 0, 1e-4);
    s = PointAtDistance(pts, -5);
    EXPECT_NEAR(glm::length(s.point), 0, 1e-4);
    // The height of 99 is ignored, leaving the 7 units in z.
    EXPECT_NEAR(HorizontalDistanceToPolyline(pts, {50, 99, 7}), 7, 1e-4);
    // The nearest place is the end point, at the root of 9 + 16, or 5; extending the segment would
    // give 4.
    EXPECT_NEAR(HorizontalDistanceToPolyline(pts, {-3, 0, -4}), 5, 1e-4);
    EXPECT_NEAR(RightOf({1, 0, 0}).z, -1, 1e-6);  // heading east, the right is south
    EXPECT_NEAR(RightOf({0, 0, 1}).x, 1, 1e-6);
}

}  // namespace
}  // namespace boleia::roads
