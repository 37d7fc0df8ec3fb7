// Procedural meshes: counts, bounds, consistent winding against the normals, tube rings.
#include "platform/render/mesh_builder.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

namespace boleia {
namespace {

// Every triangle faces the way its vertex normals point: front faces wind clockwise seen from
// outside in the engine's left-handed space, which makes cross(b - a, c - a) point outwards.
int BackwardTriangles(const Mesh& mesh) {
    int bad = 0;
    const auto& v = mesh.vertices();
    const auto& n = mesh.normals();
    const auto& idx = mesh.indices();
    // The i + 2 bound keeps the loop from reading past the end if the index count is not a
    // multiple of three.
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        Vector3 face = glm::cross(v[idx[i + 1]] - v[idx[i]], v[idx[i + 2]] - v[idx[i]]);
        // The sum is left unnormalised because just the sign of the dot product matters.
        Vector3 normal = n[idx[i]] + n[idx[i + 1]] + n[idx[i + 2]];
        // A triangle with no area has a zero cross product, so the <= counts it as bad too.
        bad += glm::dot(face, normal) <= 0;
    }
    return bad;
}

struct BuilderCase {
    const char* name;
    std::shared_ptr<Mesh> mesh;
    int vertices, triangles, subMeshes;
    Vector3 min, max;
};

TEST(MeshBuilder, ShapesHaveTheirCountsBoundsAndOutwardWinding) {
    const Vector3 path[] = {{0, 0, 0}, {0, 0, 10}, {5, 0, 20}};
    // Counts follow from the segments. A box has 4 vertices for each of 6 faces, 24 in all. The
    // 8-sided cylinder has 2 * (8 + 1) = 18 side vertices and 9 for each cap. The 2 by 2 plane has
    // 3 * 3 = 9 vertices and 4 * 2 = 8 triangles. The ribbon's last segment runs along (5, 0, 10),
    // so its right is (0.894, 0, -0.447); with half the width of 2 that puts the far corners at x
    // = 5.894 and z = 20.447.
    const BuilderCase cases[] = {
        {"box", MeshBuilder::Box({2, 4, 6}), 24, 12, 1, {-1, -2, -3}, {1, 2, 3}},
        {"offset box",
         MeshBuilder::Box({1, 1, 1}, {0, 0.5f, 0}),
         24,
         12,
         1,
         {-0.5f, 0, -0.5f},
         {0.5f, 1, 0.5f}},
        {"cylinder",
         MeshBuilder::Cylinder(0.5f, 2, 8),
         18 + 2 * 9,
         16 + 16,
         1,
         {-0.5f, -1, -0.5f},
         {0.5f, 1, 0.5f}},
        {"wheel",
         MeshBuilder::Wheel(0.5f, 0.3f, 12),
         26 + 2 * (24 + 13),
         24 + 2 * 24 + 2 * 12,
         2,
         {-0.15f, -0.5f, -0.5f},
         {0.15f, 0.5f, 0.5f}},
        {"plane", MeshBuilder::Plane(10, 4, 2, 2), 9, 8, 1, {-5, 0, -2}, {5, 0, 2}},
        {"ribbon", MeshBuilder::Ribbon(path, 2), 6, 4, 1, {-1, 0, 0}, {5.894f, 0, 20.447f}},
    };
    for (const BuilderCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Mesh& m = *c.mesh;
        std::string error;
        EXPECT_TRUE(m.Validate(&error)) << error;
        EXPECT_EQ(m.vertexCount(), c.vertices);
        EXPECT_EQ(m.triangleCount(), c.triangles);
        EXPECT_EQ(m.subMeshCount(), c.subMeshes);
        EXPECT_EQ(m.uv().size(), m.vertices().size());
        // Bounds and counts would still match if a face were wound inwards, so winding is checked
        // separately.
        EXPECT_EQ(BackwardTriangles(m), 0);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(m.bounds().min()[axis], c.min[axis], 0.05f) << axis;
            EXPECT_NEAR(m.bounds().max()[axis], c.max[axis], 0.05f) << axis;
        }
    }
}

TEST(MeshBuilder, RibbonFacesUpAndMeasuresDistanceAlong) {
    const Vector3 path[] = {{0, 0, 0}, {0, 0, 3}, {4, 0, 6}};
    auto road = MeshBuilder::Ribbon(path, 7);
    for (const Vector3& n : road->normals()) EXPECT_GT(n.y, 0.99f);
    // The second leg moves 4 in x and 3 in z, which is where the length of 5 comes from; v is in
    // world units, not scaled to 0..1.
    EXPECT_FLOAT_EQ(road->uv().back().y, 8);  // 3 + 5 metres
    EXPECT_EQ(road->uv()[0].x, 0);
    EXPECT_EQ(road->uv()[1].x, 1);
    const Vector3 one[] = {{1, 2, 3}};
    // A single point gives no direction to lay the width across, so the result is an empty mesh
    // rather than a failure.
    EXPECT_EQ(MeshBuilder::Ribbon(one, 7)->vertexCount(), 0);
}

TEST(MeshBuilder, TubeRingsSitAcrossThePathAtTheRadius) {
    const Vector3 path[] = {{0, 0, 0}, {0, 0, 1}, {0, 1, 2}, {0, 2, 2}};
    const int sides = 5;
    auto tube = MeshBuilder::Tube(path, 0.1f, sides);
    // Each ring repeats its first vertex to close the texture seam, giving 6 vertices for 5 sides
    // and 4 * 6 = 24 in all.
    ASSERT_EQ(tube->vertexCount(), 4 * (sides + 1));
    EXPECT_EQ(tube->triangleCount(), 3 * sides * 2);
    EXPECT_EQ(BackwardTriangles(*tube), 0);
    for (size_t p = 0; p < 4; ++p) {
        Vector3 dir(0);
        // The expected ring direction is the average of the unit directions of the segments that
        // meet at the point; the two end points have one segment each.
        if (p > 0) dir += glm::normalize(path[p] - path[p - 1]);
        if (p < 3) dir += glm::normalize(path[p + 1] - path[p]);
        dir = glm::normalize(dir);
        for (int s = 0; s <= sides; ++s) {
            // The offset must have the radius as its length and be perpendicular to that
            // direction. The loop runs to s == sides so that the seam vertex is checked as well.
            Vector3 offset = tube->vertices()[p * (sides + 1) + size_t(s)] - path[p];
            EXPECT_NEAR(glm::length(offset), 0.1f, 1e-5f);
            EXPECT_NEAR(glm::dot(offset, dir), 0, 1e-5f);
        }
        // Along the tube v counts path points, not distance: point 2 lies 1 + 1.414 from the
        // start, yet its v is 2.
        EXPECT_FLOAT_EQ(tube->uv()[p * (sides + 1)].y, float(p));
    }
    // Fewer than three sides are raised to three; rebuilding in place replaces the data.
    Mesh reused;
    MeshBuilder::BuildTube(reused, path, 0.1f, 1);
    EXPECT_EQ(reused.vertexCount(), 4 * 4);
    // The same mesh now gets just two path points. It must end with 2 * 4 = 8 vertices, not 8
    // added to the earlier 16.
    MeshBuilder::BuildTube(reused, std::span<const Vector3>(path, 2), 0.1f, 3);
    EXPECT_EQ(reused.vertexCount(), 2 * 4);
}

TEST(Mesh, ValidateReportsDataThatCannotBeDrawn) {
    Mesh m;
    m.name = "broken";
    m.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    // Three vertices allow indices 0 to 2, so 3 is the first one out of range.
    m.SetTriangles({0, 1, 3});
    std::string error;
    EXPECT_FALSE(m.Validate(&error));
    EXPECT_NE(error.find("index 3 out of range"), std::string::npos) << error;
    // The indices are mended first so that the normal count is the one fault left to report.
    m.SetTriangles({0, 1, 2});
    m.SetNormals({{0, 0, 1}});
    EXPECT_FALSE(m.Validate(&error));
    EXPECT_NE(error.find("1 normals for 3 vertices"), std::string::npos) << error;
    // Recalculating replaces the single normal with one for each vertex, which makes the mesh
    // valid again.
    m.RecalculateNormals();
    EXPECT_TRUE(m.Validate(&error)) << error;
    EXPECT_NEAR(glm::length(m.normals()[0]), 1, 1e-6f);
}

TEST(Mesh, TransformedBoundsContainTheTurnedBox) {
    Bounds unit{{0, 0, 0}, {1, 0.5f, 2}};
    // The matrices apply from right to left. Extents (1, 0.5, 2) are scaled to (2, 1, 4), the
    // quarter turn about Y swaps x and z to give (4, 1, 2), and the translation moves the centre
    // alone.
    Matrix4 m = glm::translate(Matrix4(1), Vector3(10, 0, 0)) *
                glm::rotate(Matrix4(1), glm::radians(90.f), Vector3(0, 1, 0)) *
                glm::scale(Matrix4(1), Vector3(2));
    Bounds b = unit.Transformed(m);
    EXPECT_NEAR(b.center.x, 10, 1e-5f);
    EXPECT_NEAR(b.extents.x, 4, 1e-5f);  // the long side turned across
    EXPECT_NEAR(b.extents.y, 1, 1e-5f);
    EXPECT_NEAR(b.extents.z, 2, 1e-5f);
}

}  // namespace
}  // namespace boleia
